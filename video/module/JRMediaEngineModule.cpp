// The media module: with the picture's module, the only code of the app that links
// Qt Multimedia. The program loads it the first time a player opens
// (video/core/MediaModule.h).
#include "video/core/MediaModule.h"
#include "video/core/QtMediaBackend.h"
#include "video/module/StreamRoute.h"

#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// One opening of the file; *endedEarly when the engine told the end before any frame
// was taken.
QImage frameOnce(const QString &path, double time, QString *error, bool *endedEarly)
{
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoSink(&sink);
    QImage image;
    QString failure;
    QEventLoop loop;
    const qint64 wanted = qint64(time * 1000);
    bool seeked = false;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia) {
            failure = player.errorString();
            loop.quit();
        } else if (status == QMediaPlayer::EndOfMedia && seeked) {
            *endedEarly = true;
            failure = QStringLiteral("the video ends before that time");
            loop.quit();
        } else if ((status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) && !seeked) {
            seeked = true;
            // A frame of the first seconds is played to: a seek as the file opens can
            // lock a busy engine.
            if (wanted > 2000)
                player.setPosition(wanted);
            player.play();
        }
    });
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &loop, [&](const QVideoFrame &frame) {
        if (!seeked || !frame.isValid() || frame.startTime() / 1000 < wanted - 100)
            return;
        image = frame.toImage();
        loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, [&](QMediaPlayer::Error, const QString &text) {
        failure = text;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, [&] {
        failure = QStringLiteral("no frame in time");
        loop.quit();
    });
    player.setSource(QUrl::fromLocalFile(path));
    loop.exec();
    player.stop();
    if (image.isNull() && error)
        *error = failure.isEmpty() ? QStringLiteral("no frame") : failure;
    return image;
}

QImage frameOf(const QString &path, double time, QString *error)
{
    // A busy engine may tell a file's end as it starts playing, with no frame shown:
    // the file is opened again a few times before its end is believed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool endedEarly = false;
        QImage image = frameOnce(path, time, error, &endedEarly);
        if (!image.isNull() || !endedEarly)
            return image;
    }
    return {};
}

} // namespace

class JRMediaEngineModule : public QObject, public JRMediaModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID JRMediaModule_iid)
    Q_INTERFACES(JRMediaModule)

public:
    jr::video::MediaBackend *createBackend(QObject *parent) override
    {
        auto *backend = new jr::video::QtMediaBackend(parent);
        // The framework is in once a player is made.
        if (m_proxyFor) {
            jr::video::routeStreams(m_proxyFor);
            backend->setProxyFor(m_proxyFor);
        }
        backend->setStreamOpener(m_open);
        return backend;
    }
    void setStreamProxy(std::function<QUrl(const QUrl &address)> proxyFor) override { m_proxyFor = std::move(proxyFor); }
    void setStreamOpener(std::function<jr::HttpReply *(const jr::HttpRequest &)> open) override
    {
        m_open = std::move(open);
    }
    QImage frameAt(const QString &path, double seconds, QString *error) override
    {
        return frameOf(path, seconds, error);
    }

private:
    std::function<QUrl(const QUrl &)> m_proxyFor;
    std::function<jr::HttpReply *(const jr::HttpRequest &)> m_open;
};

#include "JRMediaEngineModule.moc"
