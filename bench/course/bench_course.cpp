// An open-class category of 5,000 classes: time per painted frame of its list while
// scrolling (goal: under 16 ms), pictures read through file:// like any address,
// beside a plain QListView of the same rows (name, date and picture) scrolled and
// painted the same way in the same loop.
#include "bench/GuiBenchmarkMain.h"
#include "course/screens/JROpenClassMenuController.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/core/JRStringCipher.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kClasses = 5000;
QString g_pictures;

void makePictures()
{
    static QTemporaryDir dir;
    g_pictures = dir.path();
    static const QRgb colours[] = {0x2660AC, 0x2E8B57, 0xC0504D, 0x8064A2, 0xF79646, 0x4BACC6, 0x9BBB59};
    for (int i = 0; i < 24; ++i) {
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(colours[i % 7]);
        image.save(QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i)));
    }
}

JROpenClassCourseItemPtr category()
{
    auto item = std::make_shared<JROpenClassCourseItem>();
    item->setSubjectId(QStringLiteral("1"));
    QVariantList records;
    records.reserve(kClasses);
    for (int i = 0; i < kClasses; ++i) {
        const QString name = QStringLiteral("银行从业：个人理财核心考点精讲（第%1讲）").arg(i + 1);
        records << QVariantMap{
            {"CourseId", QString::number(100000 + i)},
            {"CourseName", JRStringCipher::encodeText(name)},
            {"Description", JRStringCipher::encodeText(QStringLiteral("带你掌握核心考点"))},
            {"Image", QUrl::fromLocalFile(QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i % 24))).toString()},
            {"PublishDate", QStringLiteral("2026-%1-15").arg(1 + i % 12, 2, 10, QLatin1Char('0'))},
            {"Hours", QString::number(30 + 5 * (i % 6))},
            {"IsFree", i % 4 == 3 ? QStringLiteral("2") : QStringLiteral("1")},
        };
    }
    item->addOpenClassCoursesWithSubjectId(QStringLiteral("1"), records);
    return item;
}

// The anchor: the same rows in a plain list with the stock delegate.
struct PlainList {
    QStandardItemModel model;
    QListView view;
    PlainList()
    {
        QList<QIcon> icons;
        for (int i = 0; i < 24; ++i)
            icons << QIcon(QPixmap::fromImage(QImage(QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i))).scaled(120, 68)));
        for (int i = 0; i < kClasses; ++i) {
            auto *row = new QStandardItem(icons.at(i % 24),
                                          QStringLiteral("银行从业：个人理财核心考点精讲（第%1讲）\n2026-%2-15")
                                              .arg(i + 1)
                                              .arg(1 + i % 12, 2, 10, QLatin1Char('0')));
            model.appendRow(row);
        }
        view.setIconSize(QSize(120, 68));
        view.setUniformItemSizes(true);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setModel(&model);
        view.resize(375, 603);
        view.show();
    }
};

// Scrolls a list one step (wrapping at the end) and paints its viewport whole.
void scrollAndPaint(QAbstractScrollArea *list, jrbench::ViewportFrame &frame, int step, int &value)
{
    QScrollBar *bar = list->verticalScrollBar();
    value += step;
    if (value >= bar->maximum())
        value = 0;
    bar->setValue(value);
    QCoreApplication::processEvents(); // pictures that finished loading
    frame.paint(list);
}

// Steady scrolling (a third of a row, or three screens, per frame), wrapping at the end;
// every frame is painted whole.
void BM_OpenClassListScrollFrame(benchmark::State &state)
{
    JROpenClassMenuController screen;
    screen.resize(375, 603);
    screen.setCourseItem(category());
    screen.show();
    PlainList plain;
    QCoreApplication::processEvents();
    jr::RefreshableListView *list = screen.openClassList();
    jrbench::ViewportFrame frame, plainFrame;
    // The plain list's rows are lower (ours are 104 px): it scrolls by the same share of a row.
    const int step = int(state.range(0));
    const int plainStep = std::max(1, step * plain.view.sizeHintForRow(0) / 104);
    int value = 0, plainValue = 0;
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.subject([&] {
            scrollAndPaint(list, frame, step, value);
            list->stopAnimating();
        });
        clock.anchor([&] { scrollAndPaint(&plain.view, plainFrame, plainStep, plainValue); });
        benchmark::DoNotOptimize(frame.constBits());
        benchmark::DoNotOptimize(plainFrame.constBits());
    }
    clock.report(state, "plain_list_ms", "ours_ms");
    state.counters["plain_list_ms"] = clock.anchorMicros() / 1e3;
    state.counters["ours_ms"] = clock.subjectMicros() / 1e3;
    state.counters["rows"] = screen.listModel()->rowCount();
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_OpenClassListScrollFrame)->Arg(35)->Arg(1800)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir profile;
    qputenv("HOME", profile.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (profile.path() + QStringLiteral("/cache")).toLocal8Bit());
    return runGuiBenchmarks(argc, argv, makePictures);
}
