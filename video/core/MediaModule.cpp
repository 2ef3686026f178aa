#include "video/core/MediaModule.h"

#include "platform/core/LateModule.h"
#include "platform/core/NetworkAccess.h"
#include "platform/core/NetworkModule.h"

namespace jr::video {

namespace {

jr::LateModule<JRMediaModule> &late()
{
    // Loaded into the global scope: the module's wrapper of the framework's seek
    // has to stand before the framework's own (see StreamSeek.cpp).
    static jr::LateModule<JRMediaModule> module(JR_MEDIA_MODULE_FILE, "JR_MEDIA_MODULE",
                                                QLibrary::ExportExternalSymbolsHint);
    return module;
}

// What a player gets when there is no framework: every source is invalid.
class NoMediaBackend : public MediaBackend {
public:
    using MediaBackend::MediaBackend;

    void setSource(const QUrl &url) override
    {
        m_source = url;
        m_status = url.isEmpty() ? Status::NoMedia : Status::Invalid;
        Q_EMIT statusChanged(m_status);
        if (!url.isEmpty())
            Q_EMIT errorOccurred(QStringLiteral("media module unavailable: %1").arg(mediaModuleError()));
    }
    QUrl source() const override { return m_source; }
    void play() override {}
    void pause() override {}
    void stop() override {}
    State state() const override { return State::Stopped; }
    Status status() const override { return m_status; }
    qint64 positionMs() const override { return 0; }
    void setPositionMs(qint64) override {}
    qint64 durationMs() const override { return 0; }
    float volume() const override { return m_volume; }
    void setVolume(float volume) override { m_volume = volume; }
    void setVideoOutput(QObject *) override {}

private:
    QUrl m_source;
    Status m_status = Status::NoMedia;
    float m_volume = 1.0f;
};

} // namespace

JRMediaModule *mediaModule()
{
    return late().get();
}

bool isMediaModuleLoaded()
{
    return late().isLoaded();
}

QString mediaModuleError()
{
    return late().error();
}

MediaBackend *createMediaBackend(QObject *parent)
{
    if (JRMediaModule *module = mediaModule()) {
        static const bool routed = [module] {
            // A stream follows the proxy rules of the app's other requests. They are asked
            // from the engine's threads, which cannot load the network module: loaded here.
            jr::networkModule();
            module->setStreamProxy([](const QUrl &address) { return jr::NetworkAccess::proxyFor(address); });
            module->setStreamOpener([](const jr::HttpRequest &request) { return jr::NetworkAccess::get(request); });
            return true;
        }();
        Q_UNUSED(routed);
        return module->createBackend(parent);
    }
    return new NoMediaBackend(parent);
}

} // namespace jr::video
