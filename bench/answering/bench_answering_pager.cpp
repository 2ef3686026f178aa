// The real exercise screen (window, outer stack with its bar, the screen with its
// card item, case pages, the 250 ms slide) on a 500-question paper of every kind:
// main-thread CPU of a page turn (median and p99), the time from creating the
// screen to its first painted page, and the widgets it keeps, against a bare Qt
// window that slides two labels the same way in the same run; and a click on an
// option (the answer kept included) on papers of 10, 500 and 1,000 questions against
// a click on a bare window's radio button.
// Goals: a turn <= 8 ms of main-thread CPU, open to first page <= 0.3 s, widgets
// independent of the paper's length, the worst of 200 answers <= 2 ms of main-thread
// CPU (also counted over the answers no other thread took the core from). Runs
// offscreen unless a platform is set.
#include "bench/GuiBenchmarkMain.h"

#include "account/core/JRCenterInfo.h"
#include "answering/core/JRRunAutosave.h"
#include "answering/core/JRTopicAccess.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "answering/screens/MainTopicView.h"
#include "answering/screens/OptionView.h"
#include "answering/screens/TopicView.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Window.h"
#include "tests/answering/PaperBuilder.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRUINavigationBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <functional>

namespace {

constexpr int kTurns = 120;

// How often the thread was taken off its core against its will so far: an answer during
// which that happened counts the scheduler's time (another program's turn, an interrupt)
// as well as its own.
long preemptions()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs the loop, sleeping between events, until done() or the time-out; false on
// time-out. A 10 ms tick wakes it to look again.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QTimer tick;
    tick.start(10);
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// 500 topics in the paper's order: judgement, single, multiple, indefinite, then
// 100 cases of three sub-questions.
jr::answering::PaperJsonPtr paperOf(int topics)
{
    jr::test::PaperMix mix;
    mix.judge = mix.single = mix.multi = mix.indefinite = topics / 5;
    mix.cases = QList<int>(topics / 5, 3);
    return jr::answering::paperFromJson(jr::test::paper(mix));
}

struct App {
    jr::Window *window = nullptr;
    jr::NavigationController *nav = nullptr;
    App()
    {
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
        JRCenterInfo::sharedInstance().setIsLogin(true);
        window = new jr::Window;
        nav = new jr::NavigationController(new jr::ViewController, &JRUINavigationBar::create);
        nav->setNavigationBarHidden(true);
        JRAppContext::setNavigationController(nav);
        window->setRootViewController(nav);
        window->resize(375, 667);
        window->makeKeyAndVisible();
        spinUntil([this] { return window->isVisible(); });
    }
};
App *g_app = nullptr;

struct Opened {
    JRMainExerciseViewController *screen = nullptr;
    MainTopicView *pager = nullptr;
    double cpuMs = 0;
    double wallMs = 0;
};

// Creates the screen, pushes it and waits until its first page has been painted.
Opened open(int topics)
{
    const jr::answering::PaperJsonPtr paper = paperOf(topics);
    auto item = PaperItem::initWithDict(QJsonObject{{"PaperId", "500"}, {"PaperName", "大卷"}, {"IsAnswer", "0"}});
    Opened o;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = threadCpuMs();
    o.screen = new JRMainExerciseViewController;
    o.screen->setPaperJson(paper);
    o.screen->setPaperItem(item);
    o.screen->setProductId(QStringLiteral("1"));
    o.screen->setProductType(QStringLiteral("1"));
    g_app->nav->pushViewController(o.screen, false);
    spinUntil([&] {
        o.pager = o.screen->topicView();
        TopicView *page = o.pager ? o.pager->pageAt(0) : nullptr;
        return page && page->isVisible();
    });
    QApplication::processEvents(); // the paint of that page
    o.cpuMs = threadCpuMs() - cpu0;
    o.wallMs = double(wall.nsecsElapsed()) / 1e6;
    return o;
}

void close(Opened &o)
{
    o.screen->storeProgress(); // nothing answered: what leaving stores
    g_app->nav->popToRootViewControllerAnimated(false);
    spinUntil([] { return g_app->nav->topViewController() == g_app->nav->viewControllers().first(); });
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int widgetCount() { return int(QApplication::allWidgets().size()); }

struct TurnFigures {
    double median = 0, p99 = 0;
};

TurnFigures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {};
    return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(v.size() * 0.99))]};
}

// The anchor: a bare window whose two labels slide by one width in 250 ms.
struct BarePager {
    QWidget window;
    QWidget *content = nullptr;
    QVariantAnimation slide;
    BarePager()
    {
        window.resize(375, 667);
        content = new QWidget(&window);
        content->setGeometry(0, 0, 375 * 2, 667);
        for (int i = 0; i < 2; ++i) {
            auto *l = new QLabel(QStringLiteral("第%1题的题干").arg(i + 1), content);
            l->setGeometry(i * 375, 0, 375, 667);
            l->setAutoFillBackground(true);
        }
        slide.setDuration(250);
        slide.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&slide, &QVariantAnimation::valueChanged, content,
                         [this](const QVariant &v) { content->move(-v.toInt(), 0); });
        window.show();
        spinUntil([this] { return window.isVisible(); });
    }
    double turn(int i)
    {
        const double cpu0 = threadCpuMs();
        slide.setStartValue(i % 2 ? 375 : 0);
        slide.setEndValue(i % 2 ? 0 : 375);
        slide.start();
        spinUntil([this] { return slide.state() == QAbstractAnimation::Stopped; });
        return threadCpuMs() - cpu0;
    }
};

// Turns forward from the indefinite questions into the case pages and on, as a
// user reading through would: a flick's slide, then the next page settles. Each
// turn alternates with a slide of the bare window.
void BM_ExerciseScreenTurn(benchmark::State &state)
{
    BarePager bare;
    Opened o = open(500);
    if (!o.pager) {
        state.SkipWithError("the exercise screen did not open");
        return;
    }
    o.pager->setCurrentShowTopic(340);
    spinUntil([&] { return !o.pager->isAnimating(); });
    std::vector<double> turns, bareTurns;
    int i = 0;
    for (auto _ : state) {
        const double cpu0 = threadCpuMs();
        if (!o.pager->flickPage(1)) {
            state.SkipWithError("no page to turn to");
            break;
        }
        spinUntil([&] { return !o.pager->isAnimating(); });
        QApplication::processEvents();
        const double ms = threadCpuMs() - cpu0;
        turns.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        bareTurns.push_back(bare.turn(i++));
    }
    const TurnFigures f = figures(turns);
    const TurnFigures b = figures(bareTurns);
    jrbench::reportAgainst(state, "bare_cpu_median_ms", b.median, "cpu_median_ms", f.median);
    state.counters["bare_cpu_p99_ms"] = b.p99;
    state.counters["cpu_p99_ms"] = f.p99;
    state.counters["widgets"] = widgetCount();
    close(o);
}
BENCHMARK(BM_ExerciseScreenTurn)->UseManualTime()->Iterations(kTurns)->Unit(benchmark::kMillisecond);

// The anchor of opening: a bare window showing one label, to its first paint.
double bareWindowOpenMs()
{
    QElapsedTimer wall;
    wall.start();
    QWidget window;
    window.resize(375, 667);
    auto *label = new QLabel(QStringLiteral("第1题的题干"), &window);
    label->setGeometry(0, 0, 375, 667);
    window.show();
    spinUntil([&] { return label->isVisible(); });
    QApplication::processEvents();
    return double(wall.nsecsElapsed()) / 1e6;
}

void BM_ExerciseScreenOpen(benchmark::State &state)
{
    const int topics = int(state.range(0));
    std::vector<double> cpu, wall, bare;
    int widgets = 0;
    for (auto _ : state) {
        bare.push_back(bareWindowOpenMs());
        const int before = widgetCount();
        Opened o = open(topics);
        if (!o.pager) {
            state.SkipWithError("the exercise screen did not open");
            return;
        }
        widgets = widgetCount() - before;
        cpu.push_back(o.cpuMs);
        wall.push_back(o.wallMs);
        state.SetIterationTime(o.wallMs / 1e3);
        close(o);
    }
    jrbench::reportAgainst(state, "bare_window_ms", figures(bare).median, "wall_median_ms", figures(wall).median);
    state.counters["cpu_median_ms"] = figures(cpu).median;
    state.counters["widgets"] = widgets;
}
BENCHMARK(BM_ExerciseScreenOpen)->Arg(50)->Arg(500)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A click as the window hands it to a widget: press and release at one point.
void click(QWidget *w, QPoint at)
{
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
}

// The anchor of an answer: a bare window of four radio buttons, a click on one to
// its paint.
struct BareChoice {
    QWidget window;
    QList<QRadioButton *> rows;
    BareChoice()
    {
        window.resize(375, 667);
        for (int i = 0; i < 4; ++i) {
            auto *row = new QRadioButton(QStringLiteral("选项%1：关于金融市场基本要素的说法").arg(QChar(u'A' + i)), &window);
            row->setGeometry(10, 200 + i * 60, 355, 50);
            rows << row;
        }
        window.show();
        spinUntil([this] { return window.isVisible(); });
        QApplication::processEvents();
    }
    double answer(int i, bool *preempted)
    {
        const long before = preemptions();
        const double cpu0 = threadCpuMs();
        click(rows.at(i % 4), QPoint(10, 10));
        QApplication::processEvents();
        const double ms = threadCpuMs() - cpu0;
        *preempted = preemptions() != before;
        return ms;
    }
};

// A click on an option of the real exercise screen on a paper of range(0) topics,
// the autosave's part and the page's paint included: main-thread CPU from the press
// to the end of the events it left, over 200 answers as a candidate makes them
// (judgement and single questions, each moving on to the next; the visit's first
// answer, which reads the time stored before, among them). Against a click on a bare
// window's radio button in the same run. Goal: the worst <= 2 ms.
void BM_ExerciseScreenAnswer(benchmark::State &state)
{
    const int topics = int(state.range(0));
    BareChoice bare;
    // The paper list has read the exam cache before a paper opens (its rows' marks).
    JRExaminationCacheTool::allTopicsWithProductId(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("500"),
                                                   QStringLiteral("1"));
    Opened o = open(topics);
    if (!o.pager) {
        state.SkipWithError("the exercise screen did not open");
        return;
    }
    // Judgement questions come first, then the single ones: each answer moves on.
    const int span = 2 * (topics / 5);
    const int first = qMax(0, topics / 5 - 20);
    std::vector<double> answers, bareAnswers;
    std::vector<double> unpreempted, bareUnpreempted; // the answers no other thread interrupted
    int i = 0;
    for (auto _ : state) {
        const int page = first + i % qMax(1, span - first);
        if (o.pager->currentIndex() != page)
            o.pager->setCurrentShowTopic(page);
        spinUntil([&] { return o.pager->isUserInteractionEnabled() && !o.pager->isAnimating(); });
        QApplication::processEvents();
        TopicView *shown = o.pager->pageAt(page);
        if (!shown || shown->optionView()->rows().size() < 2) {
            state.SkipWithError("no option to choose");
            break;
        }
        OptionBtn *row = shown->optionView()->rows().at(i % 2);
        const long before = preemptions();
        const double cpu0 = threadCpuMs();
        click(row, QPoint(10, 10));
        QApplication::processEvents();
        const double ms = threadCpuMs() - cpu0;
        answers.push_back(ms);
        if (preemptions() == before)
            unpreempted.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        bool barePreempted = false;
        bareAnswers.push_back(bare.answer(i, &barePreempted));
        if (!barePreempted)
            bareUnpreempted.push_back(bareAnswers.back());
        ++i;
        // The move to the next question is not the click's.
        spinUntil([&] { return o.pager->isUserInteractionEnabled() && !o.pager->isAnimating(); });
    }
    jr::answering::RunAutosave::flush();
    const double worst = answers.empty() ? 0 : *std::max_element(answers.begin(), answers.end());
    const double bareWorst = bareAnswers.empty() ? 0 : *std::max_element(bareAnswers.begin(), bareAnswers.end());
    jrbench::reportAgainst(state, "bare_worst_ms", bareWorst, "worst_ms", worst);
    // The same, over the answers the scheduler left alone: what the work itself costs at worst.
    const auto worstOf = [](const std::vector<double> &v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
    jrbench::reportAgainst(state, "bare_worst_own_ms", worstOf(bareUnpreempted), "worst_own_ms", worstOf(unpreempted),
                           "worst_own_ratio");
    state.counters["preempted"] = double(answers.size() - unpreempted.size());
    state.counters["bare_preempted"] = double(bareAnswers.size() - bareUnpreempted.size());
    jrbench::reportAgainst(state, "bare_median_ms", figures(bareAnswers).median, "median_ms", figures(answers).median,
                           "median_ratio");
    jrbench::holdTo(state, "worst_ms", worst, 2);
    close(o);
}
BENCHMARK(BM_ExerciseScreenAnswer)->Arg(10)->Arg(500)->Arg(1000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    return runGuiBenchmarks(argc, argv, [] { g_app = new App; });
}
