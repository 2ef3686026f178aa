// Starts every lesson of a box through the download queue, as the chooser hands them
// over, in the profile of the test that runs it; the test kills it halfway.
//
//   download_queue_child <application name> <media base URL> <user id> <box id>
#include "account/core/JRCenterInfo.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    // The same data folder, so the same database and Downloads folder, as the test.
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    VideoCloudDownloader::setMediaBaseUrl(QUrl(QString::fromLocal8Bit(argv[2])));
    JRCenterInfo::sharedInstance().setUserId(QString::fromLocal8Bit(argv[3]));
    for (const JRDownloadCourseModelPtr &record :
         JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(QString::fromLocal8Bit(argv[4]))) {
        ZSShareDownloadOperation::addStoredDownloadTask(record);
        JRDownloadCourseCacheTool::updateDownloadDetailModel(record);
    }
    std::printf("started %d\n", ZSShareDownloadOperation::downloadTaskCount());
    std::fflush(stdout);
    return app.exec();
}
