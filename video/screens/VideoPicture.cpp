#include "video/screens/VideoPicture.h"

#include "platform/core/LateModule.h"
#include "video/core/MediaModule.h"

#include <QPainter>

namespace {

jr::LateModule<JRMediaViewModule> &late()
{
    static jr::LateModule<JRMediaViewModule> module(JR_MEDIA_VIEW_MODULE_FILE, "JR_MEDIA_VIEW_MODULE");
    return module;
}

class BlackPicture : public VideoPicture {
public:
    explicit BlackPicture(QWidget *parent) : VideoPicture(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAccessibleName(QStringLiteral("视频画面"));
    }
    QVideoSink *videoSink() const override { return nullptr; }
    int framesShown() const override { return 0; }
    QImage currentImage() override { return {}; }
    QRect pictureRect() const override { return {}; }
    void clear() override {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::black); }
};

} // namespace

VideoPicture *VideoPicture::create(QWidget *parent)
{
    // The engine's module first: its wrapper of the framework's seek has to be in
    // place before a picture's sink brings the framework in, or seeks in a stream
    // never land for the rest of the run.
    jr::video::mediaModule();
    if (JRMediaViewModule *module = late().get())
        return module->createPicture(parent);
    return new BlackPicture(parent);
}
