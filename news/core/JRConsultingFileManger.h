#pragma once

#include "news/core/ConsultingItem.h"

#include <QList>
#include <QString>

class QMutex;

// The first articles of the news list, kept in "ConsultingDataFile.dat" under the
// cache folder so the news tab has rows before the first reply and without network.
// Class-level only; reads and writes of the file never overlap (one lock per file).
class JRConsultingFileManger {
public:
    JRConsultingFileManger() = delete;

    // Replaces the file with the given articles; false when it could not be written.
    static bool saveConsultingData(const QList<ConsultingItemPtr> &items);
    // The archived articles in archived order. A missing, unreadable or foreign file
    // gives an empty list.
    static QList<ConsultingItemPtr> initDataFromFile();
    static void delPIDataFile();
    static QMutex &getFileLock();
    static QString getFilePath();
};

// The same for the carousel articles, in "ConsultingFocusFile.dat".
class JRConsultingFocusFileManger {
public:
    JRConsultingFocusFileManger() = delete;

    static bool saveConsultingFocusData(const QList<ConsultingItemPtr> &items);
    static QList<ConsultingItemPtr> initDataFromFile();
    static void delPIDataFile();
    static QMutex &getFileLock();
    static QString getFilePath();
};
