// jrserver --port N --data DIR: the local stand-in of the app's web services.
#include "server/StandInServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: jrserver [--port N] [--data DIR] [--threads N]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int port = 8765;
    int threads = 64;
    QString data = QDir::current().filePath(QStringLiteral("jrserver-data"));
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--port") && hasValue)
            port = args.at(++i).toInt(&ok);
        else if (a == QLatin1String("--data") && hasValue)
            data = args.at(++i);
        else if (a == QLatin1String("--threads") && hasValue)
            threads = args.at(++i).toInt(&ok);
        else
            return usage();
        if (!ok || port < 0 || port > 65535 || threads < 1)
            return usage();
    }

    // Request bodies of a few MB come and go: allocate them apart from the heap so
    // each goes back to the system when freed, and keep the workers to a few arenas,
    // so memory does not settle at the high-water mark of a burst.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 4);
    // Each compressed reply takes and frees some hundreds of KB of compressor state:
    // an arena keeps that much free rather than handing it back to the system and
    // faulting it in again on the next reply.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
    // A client that hangs up mid-reply must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    // Signals are taken by one thread so the server stops cleanly on SIGTERM/SIGINT.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<jr::server::StandInServer> server;
    try {
        server = std::make_unique<jr::server::StandInServer>(data, threads);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "jrserver: cannot open data folder %s: %s\n", qPrintable(data), e.what());
        return 1;
    }
    const int bound = server->bind(port);
    if (bound <= 0) {
        std::fprintf(stderr, "jrserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%d\n", bound);
    // Tests read it here; the /__control/ calls refuse anyone without it.
    std::printf("control token %s\n", qPrintable(server->controlToken()));
    std::fflush(stdout);

    std::atomic<bool> finished{false};
    std::thread waiter([&server, &finished, signals] {
        int sig = 0;
        sigwait(&signals, &sig);
        if (finished)
            return;
        server->stop();
        // Workers that sit on idle keep-alive connections would hold the exit up for
        // seconds. Every acknowledged write is already committed and synced, so a
        // quick exit loses nothing.
        for (int i = 0; i < 20 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
    });
    const bool ok = server->run();
    finished = true;
    // run() also ends when the listener fails; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return ok ? 0 : 1;
}
