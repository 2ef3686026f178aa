#pragma once

#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace jr::test {

// A link planted while the app runs where it keeps the file at `path`: as the file
// itself ("file"), or as the folder holding it ("folder", the app's folder moved away),
// pointing elsewhere, where a file of the same name holds what the user keeps there.
// Gone again, with what was set aside and made in its place, when this goes.
class PlantedLink {
public:
    PlantedLink(const QString &path, const QString &where)
        : m_path(path)
        , m_folder(QFileInfo(path).absolutePath())
        , m_victim(m_elsewhere.filePath(QFileInfo(path).fileName()))
    {
        QFile victim(m_victim);
        if (!victim.open(QIODevice::WriteOnly) || victim.write(kOwn) != kOwn.size())
            return;
        victim.close();
        if (where == QLatin1String("file")) {
            QFile::remove(m_path);
            m_planted = QFile::link(m_victim, m_path);
        } else {
            PrivateFiles::makeDir(m_folder);
            m_planted = QFile::rename(m_folder, m_folder + QStringLiteral(".moved"))
                && QFile::link(m_elsewhere.path(), m_folder);
        }
    }
    ~PlantedLink()
    {
        removeLink(m_path + QStringLiteral(".unreadable"));
        removeLink(m_folder + QStringLiteral(".unreadable"));
        removeLink(m_folder);
        const QString moved = m_folder + QStringLiteral(".moved");
        if (QFileInfo::exists(moved)) {
            QDir(m_folder).removeRecursively();
            QFile::rename(moved, m_folder);
        }
    }
    bool planted() const { return m_planted; }
    // Nothing was written where the link points: the one file there, as it was.
    bool untouched() const
    {
        QFile victim(m_victim);
        return QDir(m_elsewhere.path()).entryList(QDir::Files | QDir::Hidden) == QStringList{QFileInfo(m_path).fileName()}
            && victim.open(QIODevice::ReadOnly) && victim.readAll() == kOwn;
    }

private:
    static void removeLink(const QString &path)
    {
        if (QFileInfo(path).isSymLink())
            QFile::remove(path);
    }
    static inline const QByteArray kOwn = QByteArrayLiteral("the user's own");
    QString m_path;
    QString m_folder;
    QTemporaryDir m_elsewhere;
    QString m_victim;
    bool m_planted = false;
};

} // namespace jr::test
