/*
 * Formats playback times and reads file sizes, single frames and PNG thumbnails for video files,
 * taking frames from the shared media module.
 */
#include "video/core/JRVideoTools.h"

#include "video/core/MediaModule.h"

#include "platform/core/PrivateFiles.h"

#include <QFileInfo>
#include <QBuffer>
#include <QUrl>

#include <cmath>

QString JRVideoTools::formatSecondsToString(int seconds)
{
    if (seconds < 0)
        return QStringLiteral("00:00:00");
    // Whole days are dropped: 90061 gives 3661, which formats as "01:01:01".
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
    // A directory or an empty path counts as missing, so -1 means no readable regular file.
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        if (error)
            *error = QStringLiteral("no such file: %1").arg(path);
        return -1;
    }
    return info.size();
}

QImage JRVideoTools::getImage(const QString &path, double time, QString *error)
{
    // Only a null path returns early; an empty but non-null one goes on to the media module.
    if (path.isNull())
        return {};
    JRMediaModule *module = jr::video::mediaModule();
    if (!module) {
        if (error)
            *error = jr::video::mediaModuleError();
        return {};
    }
    // The time's whole part counts sixtieths of a second: 1.0 is the frame at 1/60 s,
    // which also keeps a thumbnail within a clip of a second or less.
    return module->frameAt(path, std::trunc(time) / 60.0, error);
}

bool JRVideoTools::saveVideoThumbnailWithVideoPath(const QString &videoPath, const QString &toFile, QString *error)
{
    QString failure;
    // A local string, so a null frame with no reason from the module is reported as "no frame".
    const QImage image = getImage(videoPath, 1.0, &failure);
    if (image.isNull()) {
        if (error)
            *error = failure.isEmpty() ? QStringLiteral("no frame") : failure;
        return false;
    }
    // Encoded in memory first, so a failed encode writes nothing to toFile.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("no PNG");
        return false;
    }
    if (!jr::PrivateFiles::writeRegular(toFile, png)) {
        if (error)
            *error = QStringLiteral("cannot write: %1").arg(toFile);
        return false;
    }
    return true;
}
