// The picture's module: frames of Qt Multimedia turned into pixels with libyuv. The
// program loads it with the first player (video/screens/VideoPicture.h).
#include "video/screens/VideoPictureView.h"

class JRMediaViewPlugin : public QObject, public JRMediaViewModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID JRMediaViewModule_iid)
    Q_INTERFACES(JRMediaViewModule)

public:
    VideoPicture *createPicture(QWidget *parent) override { return new VideoPictureView(parent); }
};

#include "JRMediaViewModule.moc"
