#pragma once

// The main of a benchmark program that needs widgets: a QApplication (offscreen
// unless a platform is set, on an Xvfb of its own with JRBENCH_DISPLAY=xvfb), then the registered benchmarks, judged as every
// benchmark here is (BenchmarkMain.h: an error or a measure without its anchor
// fails the program).
#include "bench/BenchmarkMain.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

namespace jrbench {

// With JRBENCH_DISPLAY=xvfb the benchmarks run on a real display, as the app does on a
// desktop: an Xvfb of their own (a 1280x1024 screen), through the xcb platform. Without
// it, offscreen unless QT_QPA_PLATFORM says otherwise. False when Xvfb would not start.
inline bool useDisplayAsked()
{
    static bool s_asked = false;
    if (std::exchange(s_asked, true) || qEnvironmentVariable("JRBENCH_DISPLAY") != QLatin1String("xvfb"))
        return true;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t server = fork();
    if (server == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (server < 0)
        return false;
    // It writes its display's number once it takes connections.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        return false;
    }
    static pid_t s_server = server;
    std::atexit([] {
        kill(s_server, SIGTERM);
        waitpid(s_server, nullptr, 0);
    });
    qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(number));
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::fprintf(stderr, "jrbench: on Xvfb display :%s\n", number.c_str());
    return true;
}

// A frame of a list: its viewport painted whole into a picture of its pixels.
class ViewportFrame {
public:
    void paint(QAbstractScrollArea *area)
    {
        const qreal dpr = area->devicePixelRatio();
        const QSize pixels = area->viewport()->size() * dpr;
        if (m_image.size() != pixels) {
            m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_image.setDevicePixelRatio(dpr);
        }
        QPainter painter(&m_image);
        area->viewport()->render(&painter);
    }
    const uchar *constBits() const { return m_image.constBits(); }

private:
    QImage m_image;
};

} // namespace jrbench

// ready: run once the application exists, before the first benchmark.
inline int runGuiBenchmarks(int argc, char **argv, const std::function<void()> &ready = {})
{
    if (!jrbench::useDisplayAsked()) {
        std::fputs("jrbench: Xvfb did not start\n", stderr);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (ready)
        ready();
    return jrbench::runBenchmarks(argc, argv);
}
