#pragma once

#include <QString>
#include <QVariant>

// A data file in the app's documents folder (AppDataLocation/Documents).
class JRFileManage {
public:
    static QString documentsDirectory();
    static QString applicationDataFilePath(const QString &fileName);
    // The value archived in the named file, invalid when missing or unreadable.
    static QVariant readApplicationData(const QString &fileName);
    // Archives data into the named file; false when it could not be written.
    static bool writeApplicationData(const QVariant &data, const QString &fileName);
    static bool applicationDataFileExistsAtPath(const QString &path);
};
