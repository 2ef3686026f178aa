// Downloads one video and prints every progress step, so a test can kill it halfway.
//
//   download_child <media base URL> <video id> <file> [<application name> <course id>]
//
// Given an application name and a course id, it keeps the version its bytes came
// from in that profile's download database, as the download queue does.
#include "download/core/JRDownloadStores.h"
#include "download/core/VideoCloudDownloader.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 6)
        return 2;
    VideoCloudDownloader::setMediaBaseUrl(QUrl(QString::fromLocal8Bit(argv[1])));
    VideoCloudDownloader downloader(QString(), QString::fromLocal8Bit(argv[2]), QString(),
                                    QString::fromLocal8Bit(argv[3]));
    if (argc == 6) {
        QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[4]));
        downloader.setVersionHandler([id = QString::fromLocal8Bit(argv[5])](const jr::download::FileVersion &v) {
            JRDownloadFileVersionCacheTool::setFileVersion(id, v);
        });
    }
    downloader.setProgressHandler([](float, qint64 received, qint64 total) {
        std::printf("bytes %lld %lld\n", static_cast<long long>(received), static_cast<long long>(total));
        std::fflush(stdout);
    });
    downloader.setFinishHandler([] { QCoreApplication::exit(0); });
    downloader.setFailHandler([](const JRDownloadError &) { QCoreApplication::exit(1); });
    downloader.start();
    return app.exec();
}
