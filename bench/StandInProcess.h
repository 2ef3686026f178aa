#pragma once

// A jrserver process for a benchmark: its own data folder, a free loopback port.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

struct StandInProcess {
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
    QByteArray token;  // of the control calls

    // JR_SERVER_BIN, else the built server the benchmark names.
    bool start(const char *defaultBin)
    {
        QByteArray bin = qgetenv("JR_SERVER_BIN");
        if (bin.isEmpty())
            bin = defaultBin;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QString::fromLocal8Bit(bin), {"--port", "0", "--data", dir.path()});
        if (!process.waitForStarted(10000))
            return false;
        QByteArray line;
        QElapsedTimer clock;
        clock.start();
        while (line.count('\n') < 2 && clock.elapsed() < 20000) {
            process.waitForReadyRead(500);
            line += process.readAllStandardOutput();
        }
        // The first line is the address; the control token follows on the next.
        const QByteArray first = line.left(line.indexOf('\n')).trimmed();
        const QByteArray prefix = "listening on http://127.0.0.1:";
        if (!first.startsWith(prefix))
            return false;
        port = first.mid(prefix.size()).toInt();
        const QByteArray second = line.mid(line.indexOf('\n') + 1).trimmed();
        const QByteArray tokenPrefix = "control token ";
        if (second.startsWith(tokenPrefix))
            token = second.mid(tokenPrefix.size()).trimmed();
        return port > 0;
    }

    void stop()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }

    ~StandInProcess() { stop(); }
};
