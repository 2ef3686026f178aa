#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace jr::PrivateFiles {

namespace {
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerDir = kOwnerFile | QFileDevice::ExeOwner;
}

bool makeDir(const QString &dir)
{
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, kOwnerDir);
}

bool makeFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    makeDir(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        // Created closed, so there is no moment the contents are open to others.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile) && !QFileInfo::exists(path))
            return false;
    }
    return restrict(path);
}

bool restrict(const QString &path)
{
    return QFile::setPermissions(path, kOwnerFile);
}

} // namespace jr::PrivateFiles
