#include "download/core/ZSShareDownloadOperation.h"

QHash<QString, QPointer<QObject>> &ZSShareDownloadOperation::downloadTasks()
{
    static QHash<QString, QPointer<QObject>> tasks;
    return tasks;
}

void ZSShareDownloadOperation::removeAllDownloadTask()
{
    downloadTasks().clear();
}
