// Asks the image loader for a large picture and ends the application while it is
// being decoded (or, given an address, while it is being downloaded), then hands work
// to the main thread with no application left.
// Prints "off the main thread" when the picture's completion ran on another thread,
// "ran without an application" when the work ran at all, "clean" otherwise.
// Argument: the picture file, or its http address.
#include "platform/core/Dispatch.h"
#include "platform/widgets/ImageLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    static std::atomic<bool> wrongThread{false};
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    {
        QApplication app(argc, argv);
        auto *context = new QObject; // outlives the application, as a screen's cell may seem to
        const QString where = QString::fromLocal8Bit(argv[1]);
        const QUrl url = where.startsWith(QLatin1String("http")) ? QUrl(where) : QUrl::fromLocalFile(where);
        jr::ImageLoader::shared()->loadImage(url, context,
                                             [mainThread](const QImage &, const QUrl &) {
                                                 if (QThread::currentThreadId() != mainThread)
                                                     wrongThread = true;
                                             });
        // Long enough for the file to be read and its decoding begun, not ended; or for
        // the request to be on its way.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < (url.isLocalFile() ? 30 : 300))
            app.processEvents(QEventLoop::AllEvents, 5);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    static std::atomic<bool> ran{false};
    // What a decoding thread does with its picture once the application is gone.
    std::thread([] { jr::Dispatch::mainAsync([] { ran = true; }); }).join();
    std::puts(wrongThread ? "off the main thread" : ran ? "ran without an application" : "clean");
    return 0;
}
