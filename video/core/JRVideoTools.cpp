#include "video/core/JRVideoTools.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

QString JRVideoTools::formatSecondsToString(int seconds)
{
    if (seconds < 0)
        return QStringLiteral("00:00:00");
    const int hours = (seconds % 86400) / 3600;
    const int minutes = (seconds % 3600) / 60;
    const int secs = seconds % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

qint64 JRVideoTools::getFileSizeWithPath(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        if (error)
            *error = QStringLiteral("no such file: %1").arg(path);
        return -1;
    }
    return info.size();
}

QImage JRVideoTools::getImage(const QString &path, double time, QString *error)
{
    if (path.isNull())
        return {};
    QMediaPlayer player;
    QVideoSink sink;
    player.setVideoSink(&sink);
    QImage image;
    QString failure;
    QEventLoop loop;
    const qint64 wanted = qint64(time) * 1000;
    bool seeked = false;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia) {
            failure = player.errorString();
            loop.quit();
        } else if ((status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) && !seeked) {
            seeked = true;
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

bool JRVideoTools::saveVideoThumbnailWithVideoPath(const QString &videoPath, const QString &toFile, QString *error)
{
    QString failure;
    const QImage image = getImage(videoPath, 1.0, &failure);
    if (image.isNull()) {
        if (error)
            *error = failure.isEmpty() ? QStringLiteral("no frame") : failure;
        return false;
    }
    QSaveFile file(toFile);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
