#pragma once

// Lists scrolled as users scroll them: a wheel notch every 16 ms, each moving the rows
// 72 points (three lines of the bar's 24-point step). A step costs all the process does
// from one notch to the next, on every thread: the wheel event, its paint, replies,
// pictures downloaded, decoded and arrived, posted updates (the main thread's share
// beside it). The plain anchors are stock lists with their pictures in
// place: fetched from the same addresses, decoded and fitted on a worker thread and set
// on their rows before the rounds, so that a row is painted once as it comes into view,
// as the app's are (a picture set on a row in view painted it a second time).
#include "bench/GuiBenchmarkMain.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <benchmark/benchmark.h>

#include <ctime>
#include <unistd.h>
#include <functional>
#include <memory>
#include <malloc.h>

namespace jrbench {

// Milliseconds of processor time the calling thread has used.
inline double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Milliseconds of processor time every thread of the process has used: pictures are
// fetched and decoded on threads of their own, and the user pays for those too.
inline double processMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Processor milliseconds each of the process's threads has used, by thread name.
inline QHash<QString, double> threadsMs()
{
    QHash<QString, double> out;
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        out[QString::fromUtf8(line.mid(open + 1, close - open - 1))] += (fields[11].toDouble() + fields[12].toDouble()) * tick;
    }
    return out;
}

// Where each list's processor time went, thread by thread (by name), over a benchmark:
// printed with JRBENCH_THREADS set, to find what runs beside the main thread.
inline QHash<QString, double> &timeByThread()
{
    static QHash<QString, double> tally;
    return tally;
}

// Bytes the process's heap holds now.
inline qint64 heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// Runs events for `ms`, sleeping while there are none.
inline void runEventsFor(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Where each window's pixels went, widget by widget (class and object name), over a
// benchmark: printed by wheelRounds when JRBENCH_PAINTS is set, to find what paints.
inline QHash<QString, QPair<qint64, qint64>> &paintsByWidget()
{
    static QHash<QString, QPair<qint64, qint64>> tally; // pixels, paints
    return tally;
}

// The pixels every widget of one window paints.
class WindowPaint : public QObject {
public:
    explicit WindowPaint(QWidget *inWindow, QString label = {})
        : m_window(inWindow->window()), m_label(std::move(label)), m_tally(qEnvironmentVariableIsSet("JRBENCH_PAINTS"))
    {
        qApp->installEventFilter(this);
    }
    ~WindowPaint() override { qApp->removeEventFilter(this); }
    qint64 pixels = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            qint64 area = 0;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                area += qint64(r.width()) * r.height();
            pixels += area;
            if (m_tally) {
                const QWidget *w = static_cast<QWidget *>(watched);
                QString name = m_label + QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className());
                if (!w->objectName().isEmpty())
                    name += QLatin1Char('#') + w->objectName();
                if (w->parentWidget())
                    name += QLatin1String(" in ") + QString::fromLatin1(w->parentWidget()->metaObject()->className());
                auto &entry = paintsByWidget()[name];
                entry.first += area;
                entry.second += 1;
            }
        }
        return false;
    }

private:
    QWidget *m_window;
    QString m_label;
    bool m_tally;
};

// The tally of paintsByWidget(), largest first, per notch, to standard error.
inline void printPaintsByWidget(const char *benchmark, qint64 notches)
{
    auto &tally = paintsByWidget();
    if (tally.isEmpty())
        return;
    QList<QPair<QString, QPair<qint64, qint64>>> rows;
    for (auto it = tally.cbegin(); it != tally.cend(); ++it)
        rows.append({it.key(), it.value()});
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second.first > b.second.first; });
    std::fprintf(stderr, "%s: pixels and paints per notch, by widget\n", benchmark);
    for (const auto &row : rows)
        std::fprintf(stderr, "  %10.0f px %7.3f paints  %s\n", double(row.second.first) / double(qMax<qint64>(1, notches)),
                     double(row.second.second) / double(qMax<qint64>(1, notches)), qPrintable(row.first));
    tally.clear();
}

constexpr int kStepMs = 16;
constexpr int kNotchPoints = 72;

// One notch of the wheel over the list's rows, as the window system hands it over.
inline void wheelNotch(QAbstractScrollArea *list, int direction)
{
    QWidget *rows = list->viewport();
    const QPointF at(rows->width() / 2.0, rows->height() / 2.0);
    QWheelEvent notch(at, rows->mapToGlobal(at), QPoint(), QPoint(0, -120 * direction), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(rows, &notch);
}

// What a stretch of notches cost: the process's milliseconds (every thread), pixels
// painted and the main thread's milliseconds, per notch.
struct StepCost {
    double cpuMs = 0;
    double pixels = 0;
    double mainMs = 0;
};

// A list the wheel goes over: what to do after each of its notches, and whether work it
// started (pictures on their way) is still to come.
struct WheelList {
    QAbstractScrollArea *list = nullptr;
    std::function<void()> afterNotch = {};
    std::function<bool()> busy = {};
    QString label = {}; // in the paint tally
    // Before the rounds: readies the rows down to `bottom` points from the top of the
    // list (an anchor's pictures set on them); false when it could not.
    std::function<bool(int bottom)> prepare = {};
};

// `notches` notches (down when direction is 1), one every 16 ms, then `settleMs` and
// until the list's own work is in (at most 5 s more); all of it counted. What a stretch
// started is done within it: it would be counted in the next stretch, of either list,
// as both windows share the thread.
inline StepCost wheelStretch(const WheelList &subject, int notches, int direction, int settleMs = 200)
{
    QAbstractScrollArea *list = subject.list;
    WindowPaint painted(list, subject.label);
    QElapsedTimer pace;
    pace.start();
    const bool byThread = qEnvironmentVariableIsSet("JRBENCH_THREADS");
    const QHash<QString, double> threadsBefore = byThread ? threadsMs() : QHash<QString, double>();
    const double start = processMs();
    const double mainStart = threadMs();
    for (int i = 0; i < notches; ++i) {
        wheelNotch(list, direction);
        if (subject.afterNotch)
            subject.afterNotch();
        runEventsFor(int((i + 1) * kStepMs - pace.elapsed()));
    }
    runEventsFor(settleMs);
    for (int waited = 0; subject.busy && subject.busy() && waited < 5000; waited += 20)
        runEventsFor(20);
    // Taken before the tally by thread: reading every thread's figures would weigh on
    // both lists alike and draw their ratio towards 1.
    const StepCost cost{(processMs() - start) / notches, double(painted.pixels) / notches, (threadMs() - mainStart) / notches};
    if (byThread) {
        const QHash<QString, double> after = threadsMs();
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            timeByThread()[subject.label + QLatin1Char(' ') + it.key()] += it.value() - threadsBefore.value(it.key());
    }
    return cost;
}

// Notches a round, in legs: a round weighs what a few flicks of a reader do, not the
// few milliseconds another process took from it, and the two lists take turns leg by
// leg, so that both see the machine as it was in the same second.
constexpr int kRoundNotches = 60;
constexpr int kRoundLegs = 12;

// The two lists made ready for the wheel: a notch moves both 72 points, both lie under
// one pointer, the anchor's rows down to `reach` points are readied (see
// WheelList::prepare) and what either started (the first screen's pictures) is in.
// False, the benchmark failed, when one is not.
inline bool readyForTheWheel(benchmark::State &state, const WheelList &ours, const WheelList &plain, int reach)
{
    plain.list->verticalScrollBar()->setSingleStep(kNotchPoints / QApplication::wheelScrollLines());
    // Its bar paints all it covers, as ours does: left see-through, every move of it
    // repainted the list's frame and the bar's holder under it too, pixels ours never paints.
    plain.list->verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    if (ours.list->verticalScrollBar()->singleStep() * QApplication::wheelScrollLines() != kNotchPoints) {
        fail(state, "a notch does not move the list 72 points");
        return false;
    }
    // One pointer over the middle of both lists' rows, as a user's is over the list the
    // wheel turns: a row coming under it is the hovered one, in either list. The two
    // windows stand in one place, so that it needs no moving between them.
    ours.list->window()->move(0, 0);
    plain.list->window()->move(0, 0);
    QCoreApplication::processEvents();
    const QPoint middle = ours.list->viewport()->mapToGlobal(ours.list->viewport()->rect().center());
    if (!plain.list->viewport()->rect().contains(plain.list->viewport()->mapFromGlobal(middle))) {
        fail(state, "the lists' rows do not lie under one pointer");
        return false;
    }
    QCursor::setPos(middle);
    QCoreApplication::processEvents();
    // The rows the rounds pass over, warm-up round included, and a screen below them.
    for (const WheelList *subject : {&ours, &plain}) {
        if (subject->prepare && !subject->prepare(reach + subject->list->viewport()->height())) {
            fail(state, "a list's rows were not ready before the rounds");
            return false;
        }
    }
    for (const WheelList *subject : {&ours, &plain}) {
        for (int waited = 0; subject->busy && subject->busy() && waited < 5000; waited += 20)
            runEventsFor(20);
    }
    return true;
}

// One round: legs of a few notches, the two lists taking turns at them (A/B/A/B), the
// one going first changing round by round; each one's microseconds (every thread, and
// the main thread's) and pixels a notch.
inline void wheelLegs(const WheelList &ours, const WheelList &plain, int first, int direction, int notches,
                      std::vector<double> &us, std::vector<double> &mainUs, std::vector<double> &px)
{
    us.assign(2, 0);
    mainUs.assign(2, 0);
    px.assign(2, 0);
    for (int leg = 0; leg < kRoundLegs; ++leg) {
        const int legNotches = notches / kRoundLegs + (leg < notches % kRoundLegs ? 1 : 0);
        for (int k = 0; k < 2; ++k) {
            const int which = (first + k + leg) % 2;
            const StepCost cost = wheelStretch(which == 0 ? ours : plain, legNotches, direction, 100);
            px[size_t(which)] += cost.pixels * legNotches / notches;
            us[size_t(which)] += cost.cpuMs * 1000.0 * legNotches / notches;
            mainUs[size_t(which)] += cost.mainMs * 1000.0 * legNotches / notches;
        }
    }
}

// The wheel's counters: each one's microseconds a step, every thread's ("step") and the
// main thread's ("main_step"), and pixels, with the ratios round by round.
inline void reportWheel(benchmark::State &state, const Rounds &cpu, const Rounds &mainCpu, const Rounds &pixels)
{
    cpu.reportSpread(state, 0, "ours_step_us");
    cpu.reportSpread(state, 1, "qlistview_step_us");
    cpu.reportRatio(state, 0, 1, "step_ratio");
    cpu.reportEachRatio(state, 0, 1, "step_ratio");
    mainCpu.reportSpread(state, 0, "ours_main_step_us");
    mainCpu.reportSpread(state, 1, "qlistview_main_step_us");
    mainCpu.reportRatio(state, 0, 1, "main_step_ratio");
    pixels.reportSpread(state, 0, "ours_px");
    pixels.reportSpread(state, 1, "qlistview_px");
    pixels.reportRatio(state, 0, 1, "pixel_ratio");
    pixels.reportEachRatio(state, 0, 1, "pixel_ratio");
    state.counters["pixel_goal"] = 1.0;
}

// Rounds of `notches` notches over two lists (0: ours, 1: the anchor), in legs the two
// take turns at (the one going first changing round by round): the first half of the
// rounds down the list, the second half back up over the same stretch. Reports each
// one's microseconds (every thread's, and the main thread's) and pixels per step, with
// the per-round ratios' spread; `step_ratio`, `main_step_ratio` and `pixel_ratio`.
inline void wheelRounds(benchmark::State &state, WheelList ours, WheelList plain, int notches = kRoundNotches)
{
    if (ours.label.isEmpty())
        ours.label = QStringLiteral("ours");
    if (plain.label.isEmpty())
        plain.label = QStringLiteral("qlistview");
    const int rounds = int(state.max_iterations);
    // The counted rounds and the warm-up round before them.
    const int reach = notches * kNotchPoints * ((rounds + 1) / 2 + 1);
    if (qMin(ours.list->verticalScrollBar()->maximum(), plain.list->verticalScrollBar()->maximum()) < reach) {
        fail(state, "the lists are too short for the stretch");
        return;
    }
    if (!readyForTheWheel(state, ours, plain, reach))
        return;
    std::vector<double> px, us, mainUs;
    const auto round = [&](int first, int direction) { wheelLegs(ours, plain, first, direction, notches, us, mainUs, px); };
    // A warm-up round, not counted: what either list does once only (its first glyphs,
    // caches filled, the first scroll of a window) is not a step of the wheel.
    round(0, 1);
    Rounds cpu(2), mainCpu(2), pixels(2);
    int counted = 0;
    for (auto _ : state) {
        const int direction = counted < (rounds + 1) / 2 ? 1 : -1;
        const int before[2] = {ours.list->verticalScrollBar()->value(), plain.list->verticalScrollBar()->value()};
        round(counted % 2, direction);
        ++counted;
        // A list the wheel did not move, or that painted nothing, measured nothing.
        if (ours.list->verticalScrollBar()->value() == before[0] || plain.list->verticalScrollBar()->value() == before[1]) {
            fail(state, "the wheel did not move a list");
            return;
        }
        if (px[0] <= 0 || px[1] <= 0 || us[0] <= 0 || us[1] <= 0) {
            fail(state, "a list painted nothing as the wheel turned");
            return;
        }
        // Each round's figures as it ends, with JRBENCH_ROUNDS set: which list moved when.
        if (qEnvironmentVariableIsSet("JRBENCH_ROUNDS"))
            std::fprintf(stderr, "round %d dir %d ours %.0f us %.0f px  plain %.0f us %.0f px  ratio %.2f\n", counted,
                         direction, us[0], px[0], us[1], px[1], us[0] / us[1]);
        cpu.run([&](int which) { return us[size_t(which)]; });
        mainCpu.run([&](int which) { return mainUs[size_t(which)]; });
        pixels.run([&](int which) { return px[size_t(which)]; });
    }
    reportWheel(state, cpu, mainCpu, pixels);
    state.counters["step_goal"] = 1.0; // in every round
    printPaintsByWidget("the wheel", qint64(counted + 1) * notches);
}

// A list made afresh for a first pass: what owns it, its wheel, and whether its first
// screen is in (its first page and that page's pictures come).
struct FreshList {
    std::shared_ptr<void> owner;
    WheelList wheel;
    std::function<bool()> ready = {};
};

// The first pass down a list, as a reader makes it who has just opened its screen. Each
// round, after `reset` (the pictures' memory and disk emptied), makes both lists afresh:
// make(0) ours, whose pages come from the server and whose pictures download and decode
// as the wheel goes down; make(1) the anchor, a stock list of the same rows, its pictures
// decoded before the round (WheelList::prepare). Once both show their first screen the
// wheel turns `notches` notches down, in legs the two take turns at; every thread's time
// counts (ours's busy() must cover a page on its way, so that its arrival is counted in
// ours's leg). A first round goes uncounted. Reports as wheelRounds does, the goal 0.9
// in every round ("step_ratio_rNN", the worst "step_ratio_max").
inline void wheelFirstPass(benchmark::State &state, const std::function<FreshList(int which)> &make,
                           const std::function<void()> &reset = {}, int notches = kRoundNotches)
{
    Rounds cpu(2), mainCpu(2), pixels(2);
    const auto pass = [&](int first, std::vector<double> &us, std::vector<double> &mainUs, std::vector<double> &px) {
        if (reset)
            reset();
        FreshList ours = make(0);
        FreshList plain = make(1);
        ours.wheel.label = QStringLiteral("ours");
        plain.wheel.label = QStringLiteral("qlistview");
        for (const FreshList *made : {&ours, &plain}) {
            if (!made->wheel.list || !QTest::qWaitForWindowExposed(made->wheel.list->window())) {
                fail(state, "a list was not shown");
                return false;
            }
            for (int waited = 0; made->ready && !made->ready(); waited += 20) {
                if (waited > 20000) {
                    fail(state, "a list's first screen did not come");
                    return false;
                }
                runEventsFor(20);
            }
        }
        const int reach = notches * kNotchPoints;
        if (plain.wheel.list->verticalScrollBar()->maximum() < reach) {
            fail(state, "the anchor is too short for the stretch");
            return false;
        }
        if (!readyForTheWheel(state, ours.wheel, plain.wheel, reach))
            return false;
        wheelLegs(ours.wheel, plain.wheel, first, 1, notches, us, mainUs, px);
        if (ours.wheel.list->verticalScrollBar()->value() < reach / 2 || plain.wheel.list->verticalScrollBar()->value() == 0) {
            fail(state, "the wheel did not take a list down");
            return false;
        }
        if (px[0] <= 0 || px[1] <= 0 || us[0] <= 0 || us[1] <= 0) {
            fail(state, "a list painted nothing as the wheel turned");
            return false;
        }
        return true;
    };
    std::vector<double> us, mainUs, px;
    if (!pass(0, us, mainUs, px))
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int counted = 0;
    for (auto _ : state) {
        if (!pass(counted % 2, us, mainUs, px))
            return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++counted;
        if (qEnvironmentVariableIsSet("JRBENCH_ROUNDS"))
            std::fprintf(stderr, "first pass %d ours %.0f us (main %.0f) %.0f px  plain %.0f us (main %.0f) %.0f px  ratio %.2f\n",
                         counted, us[0], mainUs[0], px[0], us[1], mainUs[1], px[1], us[0] / us[1]);
        cpu.run([&](int which) { return us[size_t(which)]; });
        mainCpu.run([&](int which) { return mainUs[size_t(which)]; });
        pixels.run([&](int which) { return px[size_t(which)]; });
    }
    reportWheel(state, cpu, mainCpu, pixels);
    state.counters["step_goal"] = 0.9; // in every round, every thread counted
    const std::vector<double> ratios = cpu.ratios(0, 1);
    if (!ratios.empty())
        holdTo(state, "step_ratio_max", *std::max_element(ratios.begin(), ratios.end()), 0.9);
    printPaintsByWidget("the first pass", qint64(counted + 1) * notches);
    for (auto it = timeByThread().cbegin(); it != timeByThread().cend(); ++it)
        std::fprintf(stderr, "  %8.0f ms  %s\n", it.value(), qPrintable(it.key()));
    timeByThread().clear();
}

// A list made for the memory measure: the list, what owns it, and its work on the way.
struct MadeList {
    std::shared_ptr<void> owner;
    WheelList wheel;
};

// The heap each list holds after 300 notches (150 down, 150 back up) and what a second
// pass over the same stretch adds. Each list is made (make(0): ours, make(1): the
// anchor), scrolled and measured alone, `reset` run before it is made; its heap is what
// it holds over the heap before it was made. `heap_ratio`, with the goal of 1.5.
inline void wheelMemory(benchmark::State &state, const std::function<MadeList(int which)> &make,
                        const std::function<void()> &reset = {})
{
    const auto pass = [](const WheelList &list) {
        wheelStretch(list, 150, 1);
        wheelStretch(list, 150, -1);
    };
    for (auto _ : state) {
        double held[2] = {0, 0}, second[2] = {0, 0};
        for (int which = 0; which < 2; ++which) {
            if (reset)
                reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            malloc_trim(0);
            const qint64 before = heapBytes();
            {
                MadeList made = make(which);
                if (!made.wheel.list || !QTest::qWaitForWindowExposed(made.wheel.list->window())) {
                    fail(state, "a list was not shown");
                    return;
                }
                made.wheel.list->verticalScrollBar()->setSingleStep(24);
                pass(made.wheel);
                held[which] = double(heapBytes() - before) / 1024.0;
                pass(made.wheel);
                second[which] = double(heapBytes() - before) / 1024.0 - held[which];
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        reportAgainst(state, "qlistview_heap_kib", held[1], "ours_heap_kib", held[0], "heap_ratio");
        state.counters["ours_second_pass_kib"] = second[0];
        state.counters["qlistview_second_pass_kib"] = second[1];
        state.counters["heap_goal"] = 1.5;
    }
}

// A plain list's pictures: each row coming into view asks for its pictures (`addresses`)
// once, or every row of a stretch at once (askForRowsTo); each arrives, is decoded and
// fitted to its size (`sizes`, filling it with its middle) on a worker thread, as the
// app's loader does, and the fitted picture is handed to `arrived` (row, which of its
// pictures, the picture) on the main thread, which sets it on the row. Nothing is let go.
class PlainPictures : public QObject {
public:
    using Addresses = std::function<QList<QUrl>(int row)>;
    using Sizes = std::function<QSize(int row, int which)>;
    using Arrived = std::function<void(int row, int which, const QImage &picture)>;

    PlainPictures(QListView *list, Addresses addresses, Sizes sizes, Arrived arrived)
        : m_list(list), m_addresses(std::move(addresses)), m_sizes(std::move(sizes)), m_arrived(std::move(arrived))
    {
        m_following = connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { askForRowsInView(); });
        QTimer::singleShot(0, this, [this] { askForRowsInView(); });
    }
    ~PlainPictures() override { m_decoder.waitForDone(); }
    int pending() const { return m_pending; }
    int asked() const { return m_asked; }
    int failed() const { return m_failed; }

    void askForRowsInView()
    {
        QAbstractItemModel *model = m_list->model();
        if (!model)
            return;
        const int rows = model->rowCount();
        int lo = 0, hi = rows;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (m_list->visualRect(model->index(mid, 0)).bottom() < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        const int bottom = m_list->viewport()->height();
        for (int r = lo; r < rows && m_list->visualRect(model->index(r, 0)).top() < bottom; ++r)
            ask(r);
    }

    // Every row from the top of the list down to `bottom` points asks for its pictures now,
    // and the list no longer asks as it scrolls: a stock list whose pictures are set before
    // it is shown. True once they are all in (at most a minute), none failed.
    bool askForRowsTo(int bottom)
    {
        disconnect(m_following);
        QAbstractItemModel *model = m_list->model();
        if (!model)
            return false;
        const int top = m_list->verticalScrollBar()->value();
        for (int r = 0; r < model->rowCount() && m_list->visualRect(model->index(r, 0)).top() + top < bottom; ++r)
            ask(r);
        QElapsedTimer waited;
        waited.start();
        while (m_pending > 0 && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
        return m_pending == 0 && m_failed == 0;
    }

private:
    void ask(int r)
    {
        if (m_seen.contains(r))
            return;
        m_seen.insert(r);
        const QList<QUrl> urls = m_addresses(r);
        for (int k = 0; k < urls.size(); ++k) {
            ++m_pending;
            ++m_asked;
            const QSize size = m_sizes(r, k);
            QNetworkReply *reply = m_nam.get(QNetworkRequest(urls.at(k)));
            connect(reply, &QNetworkReply::finished, this, [this, reply, r, k, size] {
                reply->deleteLater();
                const QByteArray bytes = reply->readAll();
                QPointer<PlainPictures> self(this);
                m_decoder.start([self, bytes, r, k, size] {
                    QImage fitted = QImage::fromData(bytes);
                    if (!fitted.isNull() && size.isValid())
                        fitted = fitted.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                    if (fitted.size() != size && fitted.width() >= size.width() && fitted.height() >= size.height())
                        fitted = fitted.copy((fitted.width() - size.width()) / 2, (fitted.height() - size.height()) / 2,
                                             size.width(), size.height());
                    QMetaObject::invokeMethod(
                        qApp,
                        [self, fitted, r, k] {
                            if (!self)
                                return;
                            --self->m_pending;
                            if (fitted.isNull())
                                ++self->m_failed;
                            self->m_arrived(r, k, fitted);
                        },
                        Qt::QueuedConnection);
                });
            });
        }
    }

private:
    QListView *m_list;
    Addresses m_addresses;
    Sizes m_sizes;
    Arrived m_arrived;
    QNetworkAccessManager m_nam;
    QThreadPool m_decoder;
    QSet<int> m_seen;
    QMetaObject::Connection m_following;
    int m_pending = 0;
    int m_asked = 0;
    int m_failed = 0;
};

} // namespace jrbench
