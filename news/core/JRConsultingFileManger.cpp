/*
 * Writes and reads the two article archives (list and carousel) in the cache directory through
 * KeyedArchiver, each file guarded by its own function-static mutex. Records become archive maps
 * on save and are rebuilt on load, and parts that cannot be read are treated as absent.
 */
#include "news/core/JRConsultingFileManger.h"

#include "platform/core/KeyedArchiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {

QString cachePath(const QString &fileName)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(fileName);
}

// Null records are skipped. The maps are built before the lock is taken, and the lock covers only
// creating the directory and writing the file.
bool save(const QList<ConsultingItemPtr> &items, const QString &path, QMutex &lock)
{
    QVariantList list;
    list.reserve(items.size());
    for (const auto &item : items) {
        if (item)
            list.append(item->archiveDict());
    }
    QMutexLocker locker(&lock);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return jr::KeyedArchiver::archiveRootObject(list, path);
}

QList<ConsultingItemPtr> load(const QString &path, QMutex &lock)
{
    QVariant root;
    {
        QMutexLocker locker(&lock);
        // A missing file reads as an empty list, not as a failure.
        if (!QFile::exists(path))
            return {};
        root = jr::KeyedArchiver::unarchiveObjectWithFile(path);
    }
    // Whatever cannot be read as a list of article records counts as no cache.
    if (root.typeId() != QMetaType::QVariantList)
        return {};
    QList<ConsultingItemPtr> items;
    for (const QVariant &entry : root.toList()) {
        // Entries that fromArchiveDict cannot rebuild are dropped while the rest load.
        if (auto item = ConsultingItem::fromArchiveDict(entry))
            items.append(item);
    }
    return items;
}

} // namespace

bool JRConsultingFileManger::saveConsultingData(const QList<ConsultingItemPtr> &items)
{
    return save(items, getFilePath(), getFileLock());
}

QList<ConsultingItemPtr> JRConsultingFileManger::initDataFromFile()
{
    return load(getFilePath(), getFileLock());
}

void JRConsultingFileManger::delPIDataFile()
{
    // Removes the file without taking its lock.
    QFile::remove(getFilePath());
}

QMutex &JRConsultingFileManger::getFileLock()
{
    // Function-static, so every caller for this file shares one mutex, separate from the carousel
    // file's.
    static QMutex lock;
    return lock;
}

QString JRConsultingFileManger::getFilePath()
{
    return cachePath(QStringLiteral("ConsultingDataFile.dat"));
}

bool JRConsultingFocusFileManger::saveConsultingFocusData(const QList<ConsultingItemPtr> &items)
{
    return save(items, getFilePath(), getFileLock());
}

QList<ConsultingItemPtr> JRConsultingFocusFileManger::initDataFromFile()
{
    return load(getFilePath(), getFileLock());
}

void JRConsultingFocusFileManger::delPIDataFile()
{
    QFile::remove(getFilePath());
}

QMutex &JRConsultingFocusFileManger::getFileLock()
{
    static QMutex lock;
    return lock;
}

QString JRConsultingFocusFileManger::getFilePath()
{
    return cachePath(QStringLiteral("ConsultingFocusFile.dat"));
}
