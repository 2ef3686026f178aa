// The anchor of the video benchmarks: the least a Qt program does to show a video,
// a QMediaPlayer and a QVideoWidget, nothing of the app. One line on stdout:
//   open <url>                  open_ms=N         player and picture made, to the first frame
//   seek <url> <ms>             open_ms=N seek_ms=N (or -1: no frame there in 20 s)
//   cpu <url> <seconds> <WxH>   open_ms=N cpu_percent=X  while playing
//   paused <url> <seconds>      open_ms=N cpu_percent=X  paused on its first frame
// With --sink, a bare QVideoSink takes the frames in place of the widget; with --cold
// the measured player is the process's first (the framework starts up within it).
// The seek is QMediaPlayer::setPosition on the playing stream; this program carries
// the wrapper of the framework's seek without which no seek lands in a stream over
// HTTP on this Qt (video/core/StreamSeek.cpp), and nothing else of the app. Like the
// app's player, the measured one plays its sound through an audio output when the
// machine has a sound device (without one, an output fails the stream; the app's
// player then plays the picture silent, and so does this one), asked on the clock as
// the app asks it.
#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <cstdio>
#include <memory>
#include <ctime>

namespace {
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool bareSink = args.removeAll(QStringLiteral("--sink")) > 0;
    const bool cold = args.removeAll(QStringLiteral("--cold")) > 0;
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1);
    // A player of its own warms the framework up, then goes; the measured one is new.
    auto *warmPlayer = new QMediaPlayer;
    auto *warmSink = new QVideoSink;
    warmPlayer->setVideoOutput(warmSink);
    QSize size(375, 210);
    if (mode == QLatin1String("cpu") && args.size() > 4) {
        const QStringList wh = args.at(4).split(QLatin1Char('x'));
        size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
    }
    // The measured player and its picture are made on the clock, as the app makes its
    // screen's on its own: from nothing for this video to its first frame.
    std::unique_ptr<QVideoWidget> widget;
    std::unique_ptr<QVideoSink> sink;
    std::unique_ptr<QAudioOutput> sound;
    std::unique_ptr<QMediaPlayer> player;  // goes before its picture and sound
    QElapsedTimer clock;
    double openMs = -1, seekMs = -1;  // fractions of a millisecond: the app is timed so too
    qint64 seekTarget = -1;
    QElapsedTimer seekClock;
    const auto onFrame = [&](const QVideoFrame &frame) {
        if (openMs < 0) {
            openMs = clock.nsecsElapsed() / 1e6;
            if (mode == QLatin1String("open")) {
                std::printf("open_ms=%.3f\n", openMs);
                app.quit();
            } else if (mode == QLatin1String("seek")) {
                QTimer::singleShot(1000, &app, [&] {
                    seekTarget = args.value(3).toLongLong();
                    seekClock.start();
                    player->setPosition(seekTarget);
                });
            } else {
                // CPU over the given seconds, once playing has settled (or paused on the frame).
                const bool paused = mode == QLatin1String("paused");
                if (paused)
                    player->pause();
                QTimer::singleShot(paused ? 300 : 1500, &app, [&] {
                    const double c0 = cpuSeconds();
                    QElapsedTimer wall;
                    wall.start();
                    QTimer::singleShot(int(args.value(3).toDouble() * 1000), &app, [&, c0, wall] {
                        std::printf("open_ms=%.3f cpu_percent=%.2f\n", openMs, 100.0 * (cpuSeconds() - c0) / (wall.elapsed() / 1000.0));
                        app.quit();
                    });
                });
            }
            return;
        }
        const qint64 at = frame.startTime() / 1000;
        if (seekTarget >= 0 && seekMs < 0 && at >= seekTarget - 2000 && at < seekTarget + 10000) {
            seekMs = seekClock.nsecsElapsed() / 1e6;
            std::printf("open_ms=%.3f seek_ms=%.3f\n", openMs, seekMs);
            app.quit();
        }
    };
    const auto start = [&] {
        clock.start();
        player = std::make_unique<QMediaPlayer>();
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            sound = std::make_unique<QAudioOutput>();
            player->setAudioOutput(sound.get());
        }
        std::printf("audio=%d\n", sound ? 1 : 0);
        QVideoSink *frames = nullptr;
        if (bareSink) {
            sink = std::make_unique<QVideoSink>();
            frames = sink.get();
            player->setVideoOutput(frames);
        } else {
            widget = std::make_unique<QVideoWidget>();
            widget->resize(size);
            widget->show();
            player->setVideoOutput(widget.get());
            frames = widget->videoSink();
        }
        QObject::connect(frames, &QVideoSink::videoFrameChanged, &app, onFrame);
        player->setSource(QUrl(args.at(2)));
        player->play();
    };
    QTimer::singleShot(mode == QLatin1String("cpu") || mode == QLatin1String("paused") ? 60000 : 25000, &app, [&] {
        std::printf("open_ms=%.3f seek_ms=-1\n", openMs);
        app.quit();
    });
    QObject::connect(warmSink, &QVideoSink::videoFrameChanged, &app, [&] {
        if (!warmPlayer)
            return;
        warmPlayer->deleteLater();
        warmSink->deleteLater();
        warmPlayer = nullptr;
        QTimer::singleShot(100, &app, start);
    });
    if (cold) {
        delete warmPlayer;
        delete warmSink;
        warmPlayer = nullptr;
        start();
    } else {
        warmPlayer->setSource(QUrl(args.at(2)));
        warmPlayer->play();
    }
    return app.exec();
}
