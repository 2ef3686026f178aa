#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

// The process-wide table of running download tasks, keyed by course id.
class ZSShareDownloadOperation {
public:
    static QHash<QString, QPointer<QObject>> &downloadTasks();
    // Empties the table without pausing the tasks (a logout forgets them).
    static void removeAllDownloadTask();
};
