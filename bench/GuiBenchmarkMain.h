#pragma once

// The main of a benchmark program that needs widgets: a QApplication (offscreen
// unless a platform is set), then the registered benchmarks, judged as every
// benchmark here is (BenchmarkMain.h: an error or a measure without its anchor
// fails the program).
#include "bench/BenchmarkMain.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <functional>

namespace jrbench {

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (ready)
        ready();
    return jrbench::runBenchmarks(argc, argv);
}
