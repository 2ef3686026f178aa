/*
 * Maps a file name onto the Documents folder under Qt's per-app data location and reads or writes
 * one QVariant there through jr::KeyedArchiver; read and write refuse an empty name rather than
 * acting on the folder itself.
 */
#include "ui/core/JRFileManage.h"

#include "platform/core/KeyedArchiver.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString JRFileManage::documentsDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Documents"));
}

QString JRFileManage::applicationDataFilePath(const QString &fileName)
{
    return QDir(documentsDirectory()).filePath(fileName);
}

QVariant JRFileManage::readApplicationData(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    return jr::KeyedArchiver::unarchiveObjectWithFile(applicationDataFilePath(fileName));
}

bool JRFileManage::writeApplicationData(const QVariant &data, const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    return jr::KeyedArchiver::archiveRootObject(data, applicationDataFilePath(fileName));
}

bool JRFileManage::applicationDataFileExistsAtPath(const QString &path)
{
    // Takes a full path, not a file name as the others do; an empty path is false without asking
    // the file system.
    return !path.isEmpty() && QFileInfo::exists(path);
}
