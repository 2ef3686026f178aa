// The open-class list of a category and the package grid of the online-study tab, each
// beside a plain QListView of the same rows (same heights, texts and picture sizes, in
// the same window) in the same run, taking turns at going first round by round:
//  - natural scrolling: the bar moved every 16 ms and the posted updates sent, so the
//    window paints what a scroll leaves to paint (a moved picture and the strip coming
//    into view where the rows can be moved, all of the list where they cannot);
//  - whole frames: the list moved and its viewport repainted whole, every frame;
//  - a page of ten open classes added at the end of a list of 10 and of 10,000 rows,
//    both in the same run, and what the page at row 10,000 costs over the one at 10;
//  - the grid's first showing: the tap on the tab's page to its first packages
//    painted, with 10,000 more classes (six a package) in the stand-in.
// Pictures are read through file:// like any address (the grid's from the stand-in).
#include "account/core/JRCenterInfo.h"
#include "bench/GuiBenchmarkMain.h"
#include "bench/WheelSteps.h"
#include "course/core/CourseResult.h"
#include "course/core/JRLearningManger.h"
#include "course/screens/JRLearnClassViewController.h"
#include "course/screens/JROpenClassController.h"
#include "course/screens/JROpenClassMenuController.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestServer.h"
#include "ui/core/JRStringCipher.h"
#include "ui/widgets/JRUINavigationBar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFrameMs = 16;
constexpr int kFramesPerRound = 40;
QString g_pictures;

QString pictureFile(int i)
{
    return QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i % 24));
}

QString pictureAddress(int i)
{
    return QUrl::fromLocalFile(pictureFile(i)).toString();
}

void makePictures()
{
    static QTemporaryDir dir;
    g_pictures = dir.path();
    static const QRgb colours[] = {0x2660AC, 0x2E8B57, 0xC0504D, 0x8064A2, 0xF79646, 0x4BACC6, 0x9BBB59};
    for (int i = 0; i < 24; ++i) {
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(colours[i % 7]);
        image.save(pictureFile(i));
    }
}

using jrbench::micros;

// ---- scrolling ------------------------------------------------------------------

// One frame of natural scrolling: the bar moved, the updates this posted sent (the
// window paints and flushes what the move left to paint), then what arrived meanwhile.
void naturalFrame(QAbstractScrollArea *list, int value)
{
    list->verticalScrollBar()->setValue(value);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// One frame painted whole: the bar moved and the viewport repainted through the window.
void wholeFrame(QAbstractScrollArea *list, int value)
{
    list->verticalScrollBar()->setValue(value);
    list->viewport()->repaint();
    QCoreApplication::processEvents();
}

// Scrolls a list from top to bottom once, three screens a frame: what is prepared when a
// row is first shown (its picture fitted, its texts laid out) is then in place, as the
// anchor's pictures are.
void scrollThroughOnce(QAbstractScrollArea *list)
{
    QScrollBar *bar = list->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += list->viewport()->height() * 3)
        wholeFrame(list, value);
    wholeFrame(list, 0);
}

// Rounds of frames of two lists (0: ours, 1: the anchor): each round starts both at the
// same place (a different one every round) and moves them `step` a frame, a frame every
// 16 ms when `natural`, every frame painted whole otherwise. A round's figure is the mean
// frame in microseconds; the per-round ratios are reported with their spread.
void scrollRounds(benchmark::State &state, QAbstractScrollArea *ours, QAbstractScrollArea *plain, int step,
                  bool natural, const std::function<void()> &afterOurs = {})
{
    const int maximum = qMin(ours->verticalScrollBar()->maximum(), plain->verticalScrollBar()->maximum());
    if (maximum <= step * kFramesPerRound) {
        jrbench::fail(state, "the lists are too short to scroll");
        return;
    }
    jrbench::Rounds rounds(2);
    int round = 0;
    std::vector<double> worst(2, 0);
    for (auto _ : state) {
        // Spread over the whole list, the same places for both.
        const int from = int((qint64(round) * 7919 * step) % (maximum - step * kFramesPerRound));
        ++round;
        rounds.run([&](int which) {
            QAbstractScrollArea *list = which == 0 ? ours : plain;
            list->verticalScrollBar()->setValue(from);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            double total = 0;
            for (int frame = 1; frame <= kFramesPerRound; ++frame) {
                QElapsedTimer clock;
                clock.start();
                const double took = micros([&] {
                    if (natural)
                        naturalFrame(list, from + frame * step);
                    else
                        wholeFrame(list, from + frame * step);
                    if (which == 0 && afterOurs)
                        afterOurs();
                });
                total += took;
                worst[size_t(which)] = std::max(worst[size_t(which)], took);
                if (natural && clock.elapsed() < kFrameMs)
                    QThread::msleep(ulong(kFrameMs - clock.elapsed()));
            }
            return total / kFramesPerRound;
        });
    }
    rounds.reportSpread(state, 0, "ours_us");
    rounds.reportSpread(state, 1, "qlistview_us");
    rounds.reportRatio(state, 0, 1);
    state.counters["worst_ratio"] = jrbench::ratioOf(worst[0], worst[1]);
    state.counters["goal_ms"] = kFrameMs;
}

// ---- the open-class list ----------------------------------------------------------

// A class's picture: a local file, or with `server` the stand-in's picture of the class.
QString openClassPicture(int i, const QString &server)
{
    return server.isEmpty() ? pictureAddress(i) : QStringLiteral("%1/images/class/%2.png").arg(server).arg(100000 + i);
}

QVariantList openClassRecords(int from, int count, const QString &server = {})
{
    QVariantList records;
    records.reserve(count);
    for (int i = from; i < from + count; ++i) {
        const QString name = QStringLiteral("银行从业：个人理财核心考点精讲（第%1讲）").arg(i + 1);
        records << QVariantMap{
            {"CourseId", QString::number(100000 + i)},
            {"CourseName", JRStringCipher::encodeText(name)},
            {"Description", JRStringCipher::encodeText(QStringLiteral("带你掌握核心考点"))},
            {"Image", openClassPicture(i, server)},
            {"PublishDate", QStringLiteral("2026-%1-15").arg(1 + i % 12, 2, 10, QLatin1Char('0'))},
            {"Hours", QString::number(30 + 5 * (i % 6))},
            {"IsFree", i % 4 == 3 ? QStringLiteral("2") : QStringLiteral("1")},
        };
    }
    return records;
}

JROpenClassCourseItemPtr category(int classes, const QString &server = {})
{
    auto item = std::make_shared<JROpenClassCourseItem>();
    item->setSubjectId(QStringLiteral("1"));
    item->addOpenClassCoursesWithSubjectId(QStringLiteral("1"), openClassRecords(0, classes, server));
    return item;
}

// A plain list in a window of the phone's size, `top` points under the window's top as
// the tab holds its own list.
struct PhoneWindow {
    QWidget window;
    QListView *view;
    QStandardItemModel model;
    explicit PhoneWindow(int top, QListView *list = nullptr) : view(list ? list : new QListView)
    {
        auto *box = new QVBoxLayout(&window);
        box->setContentsMargins(0, top, 0, 0);
        box->addWidget(view);
        window.resize(375, 603);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
};

QList<QIcon> &plainPictures()
{
    static QList<QIcon> icons = [] {
        QList<QIcon> out;
        for (int i = 0; i < 24; ++i)
            out << QIcon(QPixmap::fromImage(
                QImage(pictureFile(i)).scaled(145, 95, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
        return out;
    }();
    return icons;
}

QStandardItem *plainOpenClassRow(int i, bool picture = true)
{
    auto *row = new QStandardItem(picture ? plainPictures().at(i % 24) : QIcon(),
                                  QStringLiteral("银行从业：个人理财核心考点精讲（第%1讲）\n2026-%2-15 | %3 分钟")
                                      .arg(i + 1)
                                      .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                      .arg(30 + 5 * (i % 6)));
    row->setSizeHint(QSize(375, JROpenClassCell::kRowHeight));
    return row;
}

// The anchor: the same rows in a plain list with the stock delegate, as high as ours,
// with the same picture size and the same texts (name, date, length).
struct PlainList : PhoneWindow {
    explicit PlainList(int classes, bool pictures = true) : PhoneWindow(6)
    {
        for (int i = 0; i < classes; ++i)
            model.appendRow(plainOpenClassRow(i, pictures));
        view->setIconSize(QSize(145, 95));
        view->setWordWrap(true);
        view->setUniformItemSizes(true);
        view->setModel(&model);
        window.show();
    }
};

struct OpenClassRig {
    JROpenClassMenuController screen;
    PlainList plain;
    explicit OpenClassRig(int classes) : plain(classes)
    {
        screen.resize(375, 603);
        screen.setCourseItem(category(classes));
        screen.show();
        QCoreApplication::processEvents();
        scrollThroughOnce(screen.openClassList());
        screen.openClassList()->stopAnimating();
        scrollThroughOnce(plain.view);
    }
};

// Natural scrolling, a finger's pace (12 points a frame), at 35 and 10,000 rows.
void BM_OpenClassListNaturalScroll(benchmark::State &state)
{
    OpenClassRig rig(int(state.range(0)));
    jr::RefreshableListView *list = rig.screen.openClassList();
    scrollRounds(state, list, rig.plain.view, 12, true, [list] { list->stopAnimating(); });
    state.counters["rows"] = rig.screen.listModel()->rowCount();
}
BENCHMARK(BM_OpenClassListNaturalScroll)->Arg(35)->Arg(10000)->Iterations(9)->Unit(benchmark::kMillisecond);

// Every frame painted whole (a third of a row, or three screens, a frame).
void BM_OpenClassListWholeFrames(benchmark::State &state)
{
    OpenClassRig rig(int(state.range(1)));
    jr::RefreshableListView *list = rig.screen.openClassList();
    scrollRounds(state, list, rig.plain.view, int(state.range(0)), false, [list] { list->stopAnimating(); });
    state.counters["rows"] = rig.screen.listModel()->rowCount();
}
BENCHMARK(BM_OpenClassListWholeFrames)
    ->Args({35, 10000})
    ->Args({1800, 10000})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

// Runs what is pending, timers and the updates they post included.
void settle()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Counts the paints of a widget.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A list of `rows` classes shown at its end waiting for the next page (the footer
// showing), beside a plain list of as many rows.
struct PageRig {
    OpenClassRig rig;
    const int rows;
    int next[2]; // the first row of the next page: plain, ours
    explicit PageRig(int rows) : rig(rows), rows(rows), next{rows, rows}
    {
        // The page is handed over below, as the reply would.
        rig.screen.openClassList()->addInfiniteScrollingWithActionHandler([] {});
    }
    QAbstractScrollArea *area(bool ours) const
    {
        return ours ? static_cast<QAbstractScrollArea *>(rig.screen.openClassList()) : rig.plain.view;
    }
    // Back to the rows the rig was made with, both lists.
    void restart()
    {
        rig.screen.setCourseItem(category(rows));
        rig.plain.model.removeRows(rows, rig.plain.model.rowCount() - rows);
        next[0] = next[1] = rows;
        settle();
    }
    // Microseconds of the main thread's processor time from the page's arrival to its
    // rows laid out and the window painted; -1 when nothing was painted.
    double addPage(bool ours)
    {
        QAbstractScrollArea *list = area(ours);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        if (ours)
            rig.screen.openClassList()->triggerInfiniteScrolling();
        settle();
        const int from = next[ours];
        next[ours] += 10;
        const QVariantList records = openClassRecords(from, 10);
        PaintCount painted;
        list->viewport()->installEventFilter(&painted);
        const double start = jrbench::threadMs();
        if (ours) {
            // What the screen does with a page that came.
            rig.screen.openClassList()->stopAnimating();
            rig.screen.courseItem()->addOpenClassCoursesWithSubjectId(QStringLiteral("1"), records);
            rig.screen.listModel()->reload();
        } else {
            for (int i = from; i < from + 10; ++i)
                rig.plain.model.appendRow(plainOpenClassRow(i));
        }
        settle();
        const double took = (jrbench::threadMs() - start) * 1000;
        list->viewport()->removeEventFilter(&painted);
        return painted.paints > 0 ? took : -1;
    }
};

// A page of ten classes arriving at the end of a list of 10 and of 10,000 rows, each
// beside ten rows appended to a plain list as long. The page ratio (the page at row
// 10,000 over the page at row 10, round by round) tells whether a page costs what
// the page holds or what the list holds; the plain list's is beside it.
// The four take turns page by page, kPageTries pages each a round; a round counts the
// median of each one's pages and the worst beside it ("page_ratio_rNN" and
// "page_ratio_worst_rNN" give every round's). The short lists start each round at 10
// rows again (see jrbench::pagesAdded).
constexpr int kPageTries = 15;
void BM_OpenClassPageAdded(benchmark::State &state)
{
    PageRig shortList(10);
    PageRig longList(10000);
    if (!jrbench::pagesAdded(state, shortList, longList, kPageTries))
        return;
    state.counters["rows"] = longList.rig.screen.listModel()->rowCount();
}
BENCHMARK(BM_OpenClassPageAdded)->Iterations(21)->Unit(benchmark::kMillisecond);

jr::test::TestServer &standIn();

// The open-class screen over 10,010 classes, each with its own picture from the stand-in.
struct OpenClassScreen {
    static constexpr int kClasses = 10010;
    JROpenClassMenuController screen;
    explicit OpenClassScreen(const QString &server)
    {
        screen.resize(375, 603);
        screen.setCourseItem(category(kClasses, server));
        screen.show();
    }
    jrbench::WheelList wheel()
    {
        jr::RefreshableListView *list = screen.openClassList();
        return {list, [list] { list->stopAnimating(); }, [] { return jr::ImageLoader::shared()->picturesInFlight() > 0; }};
    }
};

// Its anchor: the plain list with the same pictures, fetched, fitted and set on its rows
// before the rounds (see jrbench::WheelList::prepare); in the memory measure, each
// fetched and fitted as its row first shows.
struct PlainOpenClasses {
    PlainList plain;
    jrbench::PlainPictures pictures;
    explicit PlainOpenClasses(const QString &server)
        : plain(OpenClassScreen::kClasses, false),
          pictures(
              plain.view, [server](int row) { return QList<QUrl>{QUrl(openClassPicture(row, server))}; },
              [](int, int) { return QSize(145, 95); },
              [this](int row, int, const QImage &picture) {
                  plain.model.item(row)->setIcon(QIcon(QPixmap::fromImage(picture)));
              })
    {
    }
    jrbench::WheelList wheel()
    {
        return {plain.view, {}, [this] { return pictures.pending() > 0; }, {},
                [this](int bottom) { return pictures.askForRowsTo(bottom); }};
    }
};

// The wheel over 10,010 open classes, each with its own picture from the stand-in,
// beside the plain list with the same pictures set before the rounds; see
// bench/WheelSteps.h.
void BM_OpenClassListWheel(benchmark::State &state)
{
    jr::test::TestServer &server = standIn();
    if (!server.isRunning()) {
        jrbench::fail(state, "the stand-in did not start");
        return;
    }
    OpenClassScreen ours(server.baseUrl());
    PlainOpenClasses plain(server.baseUrl());
    if (!QTest::qWaitForWindowExposed(&ours.screen) || !QTest::qWaitForWindowExposed(&plain.plain.window)) {
        jrbench::fail(state, "a list was not shown");
        return;
    }
    jrbench::wheelRounds(state, ours.wheel(), plain.wheel());
    state.counters["rows"] = ours.screen.listModel()->rowCount();
    state.counters["ours_pictures_asked"] = ours.screen.cell()->pictureRequests();
    state.counters["qlistview_pictures_asked"] = plain.pictures.asked();
}
BENCHMARK(BM_OpenClassListWheel)->Iterations(20)->Unit(benchmark::kMillisecond);

// The open-class tab as the app shows it (its window, bar and category), at the stand-in.
struct OpenClassTab {
    jr::Window window;
    JROpenClassController *tab = new JROpenClassController;
    OpenClassTab()
    {
        window.setRootViewController(new jr::NavigationController(tab, &JRUINavigationBar::create));
        window.resize(375, 667);
        tab->loadViewIfNeeded();
        window.makeKeyAndVisible();
    }
    jr::RefreshableListView *list() const
    {
        return tab->menuController() ? tab->menuController()->openClassList() : nullptr;
    }
    // A page or a picture on its way.
    bool busy() const
    {
        jr::RefreshableListView *l = list();
        return jr::ImageLoader::shared()->picturesInFlight() > 0 || !l
            || l->infiniteScrollingState() != jr::RefreshableListView::Stopped
            || l->pullToRefreshState() != jr::RefreshableListView::Stopped;
    }
};

// The first pass down 公开课, as a reader who has just opened it makes it: the tab made
// afresh at the stand-in (10,014 classes in its first category), its pages arriving as
// the wheel goes down and each row's picture downloaded and decoded as it comes, beside
// the plain list of the same size and rows, its pictures decoded before the round. Every
// thread's time counts; see jrbench::wheelFirstPass.
void BM_OpenClassListFirstPass(benchmark::State &state)
{
    jr::test::TestServer &server = standIn();
    if (!server.isRunning()) {
        jrbench::fail(state, "the stand-in did not start or take the classes");
        return;
    }
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(server.baseUrl()));
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    QSize listSize;
    const int downloads = jr::ImageLoader::shared()->downloadsStarted();
    jrbench::wheelFirstPass(
        state,
        [&](int which) -> jrbench::FreshList {
            if (which == 1) {
                auto plain = std::make_shared<PlainOpenClasses>(server.baseUrl());
                plain->plain.window.resize(plain->plain.window.size() + listSize - plain->plain.view->size());
                return {plain, plain->wheel()};
            }
            auto tab = std::make_shared<OpenClassTab>();
            OpenClassTab *rig = tab.get();
            for (int waited = 0; !rig->list() && waited < 20000; waited += 20)
                jrbench::runEventsFor(20);
            if (!rig->list())
                return {tab, {}};
            listSize = rig->list()->size();
            return {tab, {rig->list(), {}, [rig] { return rig->busy(); }},
                    [rig] { return rig->list()->model()->rowCount() >= 10 && !rig->busy(); }};
        },
        [] {
            jr::ImageLoader::shared()->clearMemoryCache();
            jr::ImageLoader::shared()->clearDiskCache();
        });
    // Pictures ours downloaded a round, the uncounted first one included.
    state.counters["ours_downloads"] =
        double(jr::ImageLoader::shared()->downloadsStarted() - downloads) / double(state.iterations() + 1);
}
BENCHMARK(BM_OpenClassListFirstPass)->Iterations(7)->Unit(benchmark::kMillisecond);

// The heap each list holds after 300 notches over the open classes, and what a second
// pass adds; see jrbench::wheelMemory.
void BM_OpenClassListWheelMemory(benchmark::State &state)
{
    jr::test::TestServer &server = standIn();
    if (!server.isRunning()) {
        jrbench::fail(state, "the stand-in did not start");
        return;
    }
    jrbench::wheelMemory(
        state,
        [&](int which) {
            if (which == 0) {
                auto ours = std::make_shared<OpenClassScreen>(server.baseUrl());
                return jrbench::MadeList{ours, ours->wheel()};
            }
            auto plain = std::make_shared<PlainOpenClasses>(server.baseUrl());
            return jrbench::MadeList{plain, plain->wheel()};
        },
        [] { jr::ImageLoader::shared()->clearMemoryCache(); });
}
BENCHMARK(BM_OpenClassListWheelMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the package grid -------------------------------------------------------------

// Packages of 0 to 6 classes each, as the centre's demo account has them, `classes` in all.
QList<JRLearningClassItemPtr> packages(int classes, const QString &server = {})
{
    QList<JRLearningClassItemPtr> out;
    int made = 0;
    for (int p = 0; made < classes; ++p) {
        auto package = std::make_shared<JRLearningClassItem>();
        package->setProductId(QString::number(9000 + p));
        package->setProductName(QStringLiteral("2026年银行从业资格全科通关班（第%1期）").arg(p + 1));
        package->setValidateDate(QStringLiteral("2027-06-30"));
        QVariantList list;
        for (int c = 0; c < p % 7 && made < classes; ++c, ++made)
            list << QVariantMap{{"ClassId", QString::number(p * 10 + c)},
                                {"ClassName", JRStringCipher::encodeText(QStringLiteral("个人理财核心考点精讲（%1）").arg(c + 1))},
                                {"Image", server.isEmpty() ? pictureAddress(made)
                                                           : QStringLiteral("%1/images/class/%2.jpg").arg(server).arg(made)}};
        package->addlearningClassCoursesWithProductName(package->ProductName(), list);
        out << package;
    }
    return out;
}

// The anchor of the grid: a plain list of its lines, each as high as the grid's: a
// package's name and date on its header line; a card line showing its classes' pictures
// at their card sizes side by side (one picture of the line) with their names under them.
// With `fetched`, a line starts without pictures and each class's picture is drawn on
// its line as it arrives from its address (see fetchPictures).
// A stock list whose rows take no notice of the pointer, as the grid's cards take none:
// a row moved under it is not repainted as the hovered one (two rows, twice the strip a
// notch exposes), so a scroll paints what it exposes, as the grid's does.
class UnhoveredList : public QListView {
protected:
    void verticalScrollbarValueChanged(int) override {}
};

struct PlainLines : PhoneWindow {
    QHash<QString, QPixmap> strips;
    QHash<int, QStringList> lineAddresses;
    QHash<int, QList<QSizeF>> lineSizes;
    QPixmap blank; // every fetched line's until its pictures come
    std::unique_ptr<jrbench::PlainPictures> fetcher;

    explicit PlainLines(JRLearnClassViewController &grid, bool fetched = false) : PhoneWindow(0, new UnhoveredList)
    {
        const QAbstractItemModel *rows = grid.collectionView()->model();
        const int width = grid.collectionView()->viewport()->width();
        QHash<QString, JRLearningClassItemPtr> byName;
        for (const JRLearningClassItemPtr &package : JRLearningManger::sharedInstance().packages())
            byName.insert(package->ProductName(), package);
        QHash<QString, QImage> pictures;
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QModelIndex index = rows->index(r, 0);
            const int height = index.data(Qt::SizeHintRole).toSize().height();
            const QString names = index.data(Qt::AccessibleTextRole).toString();
            const QString about = index.data(Qt::AccessibleDescriptionRole).toString();
            if (about.startsWith(QString::fromUtf8("有效期:"))) {
                auto *title = new QStandardItem(names + QStringLiteral("  ") + about);
                title->setSizeHint(QSize(width, height));
                model.appendRow(title);
                continue;
            }
            // The classes of this line: those of its package whose names it lists.
            QStringList addresses;
            QList<int> types;
            if (const JRLearningClassItemPtr package = byName.value(about)) {
                const auto &classes = package->learningClassCourses();
                const QStringList shown = names.split(QStringLiteral("、"));
                for (int c = 0; c < classes.size(); ++c) {
                    if (shown.contains(classes.at(c)->className()) && addresses.size() < shown.size()) {
                        addresses << classes.at(c)->classImageUrl();
                        types << JRLearningManger::sizeTypeOfCount(int(classes.size()), c);
                    }
                }
            }
            if (fetched) {
                QList<QSizeF> sizes;
                for (int k = 0; k < addresses.size(); ++k)
                    sizes << JRLearnClassViewController::cardSizeOfType(types.at(k), width);
                lineAddresses.insert(r, addresses);
                lineSizes.insert(r, sizes);
                if (blank.isNull()) {
                    blank = QPixmap(width, 100);
                    blank.fill(view->palette().color(QPalette::Base));
                }
                auto *row = new QStandardItem(QIcon(blank), names);
                row->setSizeHint(QSize(width, height));
                model.appendRow(row);
                continue;
            }
            const QString key = addresses.join(u'|');
            if (!strips.contains(key)) {
                QPixmap strip(width, 100);
                strip.fill(view->palette().color(QPalette::Base));
                QPainter p(&strip);
                qreal x = 10;
                for (int k = 0; k < addresses.size(); ++k) {
                    if (!pictures.contains(addresses.at(k)))
                        pictures.insert(addresses.at(k), QImage(QUrl(addresses.at(k)).toLocalFile()));
                    const QSizeF size = JRLearnClassViewController::cardSizeOfType(types.at(k), width);
                    p.drawImage(QRectF(QPointF(x, 0), size), pictures.value(addresses.at(k)));
                    x += size.width() + 5;
                }
                p.end();
                strips.insert(key, strip);
            }
            auto *row = new QStandardItem(QIcon(strips.value(key)), names);
            row->setSizeHint(QSize(width, height));
            model.appendRow(row);
        }
        view->setViewMode(QListView::IconMode);
        view->setFlow(QListView::TopToBottom);
        view->setWrapping(false);
        view->setMovement(QListView::Static);
        view->setIconSize(QSize(width, 100));
        view->setModel(&model);
        if (fetched)
            fetchPictures();
        window.show();
    }

    void fetchPictures()
    {
        fetcher = std::make_unique<jrbench::PlainPictures>(
            view,
            [this](int row) {
                QList<QUrl> urls;
                for (const QString &address : lineAddresses.value(row))
                    urls << QUrl(address);
                return urls;
            },
            [this](int row, int which) { return lineSizes.value(row).at(which).toSize(); },
            [this](int row, int which, const QImage &picture) {
                QStandardItem *line = model.item(row);
                QPixmap strip = line->icon().pixmap(view->iconSize());
                QPainter p(&strip);
                qreal x = 10;
                const QList<QSizeF> sizes = lineSizes.value(row);
                for (int k = 0; k < which; ++k)
                    x += sizes.at(k).width() + 5;
                p.drawImage(QRectF(QPointF(x, 0), sizes.at(which)), picture);
                p.end();
                line->setIcon(QIcon(strip));
            });
    }
};

// The grid showing `classes` classes, and its anchor.
struct GridRig {
    JRLearnClassViewController grid;
    std::unique_ptr<PlainLines> plain;
    explicit GridRig(int classes)
    {
        JRLearningManger::sharedInstance().si1()->setDataSourceArray(packages(classes));
        grid.resize(375, 603);
        grid.show();
        QCoreApplication::processEvents();
        plain = std::make_unique<PlainLines>(grid);
        QCoreApplication::processEvents();
        scrollThroughOnce(grid.collectionView());
        scrollThroughOnce(plain->view);
    }
    ~GridRig() { JRLearningManger::sharedInstance().clearLearnningInfoData(); }
};

void BM_PackageGridNaturalScroll(benchmark::State &state)
{
    GridRig rig(int(state.range(0)));
    if (!rig.grid.cardAt(1, 0)) {
        jrbench::fail(state, "the grid built no card");
        return;
    }
    scrollRounds(state, rig.grid.collectionView(), rig.plain->view, 12, true);
    state.counters["rows"] = rig.grid.collectionView()->model()->rowCount();
}
BENCHMARK(BM_PackageGridNaturalScroll)->Arg(900)->Arg(10000)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_PackageGridWholeFrames(benchmark::State &state)
{
    GridRig rig(int(state.range(1)));
    if (!rig.grid.cardAt(1, 0)) {
        jrbench::fail(state, "the grid built no card");
        return;
    }
    scrollRounds(state, rig.grid.collectionView(), rig.plain->view, int(state.range(0)), false);
    state.counters["rows"] = rig.grid.collectionView()->model()->rowCount();
}
BENCHMARK(BM_PackageGridWholeFrames)->Args({35, 10000})->Args({1800, 10000})->Iterations(9)->Unit(benchmark::kMillisecond);

// The wheel over the grid of 10,000 more classes, each card with its own picture from
// the stand-in, beside the plain list of its lines with the same pictures drawn on its
// lines before the rounds.
void BM_PackageGridWheel(benchmark::State &state)
{
    jr::test::TestServer &server = standIn();
    if (!server.isRunning()) {
        jrbench::fail(state, "the stand-in did not start");
        return;
    }
    JRLearningManger::sharedInstance().si1()->setDataSourceArray(packages(10000, server.baseUrl()));
    JRLearnClassViewController grid;
    grid.resize(375, 603);
    grid.show();
    QCoreApplication::processEvents();
    PlainLines plain(grid, true);
    if (!QTest::qWaitForWindowExposed(&grid) || !QTest::qWaitForWindowExposed(&plain.window) || !grid.cardAt(1, 0)) {
        jrbench::fail(state, "the grid was not shown");
        JRLearningManger::sharedInstance().clearLearnningInfoData();
        return;
    }
    jrbench::wheelRounds(state, {grid.collectionView(), {}, [] { return jr::ImageLoader::shared()->picturesInFlight() > 0; }},
                         {plain.view, {}, [&plain] { return plain.fetcher->pending() > 0; }, {},
                          [&plain](int bottom) { return plain.fetcher->askForRowsTo(bottom); }});
    state.counters["rows"] = grid.collectionView()->model()->rowCount();
    state.counters["qlistview_pictures_asked"] = plain.fetcher->asked();
    JRLearningManger::sharedInstance().clearLearnningInfoData();
}
BENCHMARK(BM_PackageGridWheel)->Iterations(20)->Unit(benchmark::kMillisecond);

// The heap each list holds after 300 notches over the grid, and what a second pass
// adds; see jrbench::wheelMemory.
void BM_PackageGridWheelMemory(benchmark::State &state)
{
    jr::test::TestServer &server = standIn();
    if (!server.isRunning()) {
        jrbench::fail(state, "the stand-in did not start");
        return;
    }
    jrbench::wheelMemory(
        state,
        [](int which) {
            auto grid = std::make_shared<JRLearnClassViewController>();
            grid->resize(375, 603);
            grid->show();
            QCoreApplication::processEvents();
            if (which == 0) {
                return jrbench::MadeList{grid, {grid->collectionView(), {}, [] {
                                                    return jr::ImageLoader::shared()->picturesInFlight() > 0;
                                                }}};
            }
            // The anchor's lines are the grid's: it is made from it, then the grid goes.
            auto plain = std::make_shared<PlainLines>(*grid, true);
            grid.reset();
            PlainLines *lines = plain.get();
            return jrbench::MadeList{plain, {lines->view, {}, [lines] { return lines->fetcher->pending() > 0; }}};
        },
        [&server] {
            JRLearningManger::sharedInstance().si1()->setDataSourceArray(packages(10000, server.baseUrl()));
            jr::ImageLoader::shared()->clearMemoryCache();
        });
    JRLearningManger::sharedInstance().clearLearnningInfoData();
}
BENCHMARK(BM_PackageGridWheelMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the grid's first showing -----------------------------------------------------

jr::test::TestServer &standIn()
{
    // 10,000 more classes, six a package.
    static jr::test::TestServer *server = [] {
        auto *s = new jr::test::TestServer;
        // And 10,000 more open classes in the first category.
        if (s->isRunning() && (!s->addClasses(10000, 6) || !s->addOpenClasses(10000)))
            s->stop();
        return s;
    }();
    return *server;
}

// From the request to the packages painted: the grid asks the stand-in (10,000 more
// classes), reads the reply, builds its lines and paints the window; the anchor makes
// the same request through the same client, reads the names and dates from the reply
// itself into a plain list's lines (a picture line per two classes) and paints it.
void BM_PackageGridFirstShow(benchmark::State &state)
{
    jr::test::TestServer &server = standIn();
    if (!server.isRunning()) {
        jrbench::fail(state, "the stand-in did not start or take the classes");
        return;
    }
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(server.baseUrl()));
    AFWebServiceClient::setLoggedInUserProvider(
        [] { return std::optional<jr::WebServiceUser>(jr::WebServiceUser{QStringLiteral("1"), QStringLiteral("demo")}); });
    JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    jrbench::Rounds rounds(2);
    int packagesShown = 0;
    for (auto _ : state) {
        const bool ran = rounds.run([&](int which) -> double {
            JRLearningManger::sharedInstance().clearLearnningInfoData();
            QElapsedTimer clock;
            clock.start();
            if (which == 0) {
                JRLearnClassViewController grid;
                grid.resize(375, 603);
                grid.loadViewIfNeeded();
                grid.show();
                grid.loadDataSource();
                while (!grid.cardAt(0, 0) && clock.elapsed() < 60000)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                const double took = double(clock.nsecsElapsed()) / 1e3;
                packagesShown = JRLearningManger::sharedInstance().learnningInfoCount();
                return grid.cardAt(0, 0) ? took : -1;
            }
            PhoneWindow plain(0);
            bool done = false;
            AFWebServiceClient::sharedClient()->getProductListWithUserId(
                QStringLiteral("1"), [&](const jr::WebServiceResult &result) {
                    for (const QVariant &entry : jr::course::dataList(jr::course::replyMap(result))) {
                        const QVariantMap package = entry.toMap();
                        auto *title = new QStandardItem(
                            JRStringCipher::decodeText(package.value(QStringLiteral("PackageName")).toString())
                            + QStringLiteral("  有效期:") + package.value(QStringLiteral("ValidateDate")).toString());
                        title->setSizeHint(QSize(375, 40));
                        plain.model.appendRow(title);
                        const QVariantList classes = package.value(QStringLiteral("InfoList")).toList();
                        for (int c = 0; c < classes.size(); c += 2) {
                            QStringList names;
                            for (int k = c; k < qMin<int>(c + 2, int(classes.size())); ++k)
                                names << JRStringCipher::decodeText(
                                    classes.at(k).toMap().value(QStringLiteral("ClassName")).toString());
                            auto *line = new QStandardItem(plainPictures().at(c % 24), names.join(QStringLiteral("  ")));
                            line->setSizeHint(QSize(375, 108));
                            plain.model.appendRow(line);
                        }
                    }
                    plain.view->setModel(&plain.model);
                    plain.window.show();
                    done = true;
                });
            while (!done && clock.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return done ? double(clock.nsecsElapsed()) / 1e3 : -1;
        });
        if (!ran) {
            jrbench::fail(state, "a list did not show the packages within a minute");
            break;
        }
    }
    JRLearningManger::sharedInstance().clearLearnningInfoData();
    rounds.reportSpread(state, 0, "ours_us");
    rounds.reportSpread(state, 1, "qlistview_us");
    rounds.reportRatio(state, 0, 1);
    state.counters["packages"] = packagesShown;
    // Shown within a second, in every round.
    if (!rounds.empty()) {
        const std::vector<double> &shows = rounds.of(0);
        jrbench::holdTo(state, "ours_us_max", *std::max_element(shows.begin(), shows.end()), 1e6);
    }
}
BENCHMARK(BM_PackageGridFirstShow)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!jrbench::useDisplayAsked())
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("JR_SERVER_BIN"))
        qputenv("JR_SERVER_BIN", JR_SERVER_BIN_DEFAULT);
    QTemporaryDir profile;
    qputenv("HOME", profile.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (profile.path() + QStringLiteral("/cache")).toLocal8Bit());
    return runGuiBenchmarks(argc, argv, makePictures);
}
