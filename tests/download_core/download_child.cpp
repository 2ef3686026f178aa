// Downloads one video and prints every progress step, so a test can kill it halfway.
#include "download/core/VideoCloudDownloader.h"

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    VideoCloudDownloader::setMediaBaseUrl(QUrl(QString::fromLocal8Bit(argv[1])));
    VideoCloudDownloader downloader(QString(), QString::fromLocal8Bit(argv[2]), QString(),
                                    QString::fromLocal8Bit(argv[3]));
    downloader.setProgressHandler([](float, qint64 received, qint64 total) {
        std::printf("bytes %lld %lld\n", static_cast<long long>(received), static_cast<long long>(total));
        std::fflush(stdout);
    });
    downloader.setFinishHandler([] { QCoreApplication::exit(0); });
    downloader.setFailHandler([](const JRDownloadError &) { QCoreApplication::exit(1); });
    downloader.start();
    return app.exec();
}
