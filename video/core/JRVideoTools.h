#pragma once

#include <QImage>
#include <QString>

// Times and video files for both players.
class JRVideoTools {
public:
    // "HH:MM:SS" of whole seconds; whole days are dropped (86400 gives "00:00:00"),
    // negative values give "00:00:00".
    static QString formatSecondsToString(int seconds);

    // Size in bytes of the file, 64-bit so files of 2 GiB and more keep their size;
    // -1 with the reason in *error when the file cannot be read.
    static qint64 getFileSizeWithPath(const QString &path, QString *error = nullptr);

    // The frame of a video file at `time` sixtieths of a second (whole ones); a null image when
    // there is no path or no frame, with the reason in *error for the latter.
    static QImage getImage(const QString &path, double time, QString *error = nullptr);

    // Writes the frame at 1 s as PNG; true only when the frame was taken and the file written.
    static bool saveVideoThumbnailWithVideoPath(const QString &videoPath, const QString &toFile,
                                                QString *error = nullptr);
};
