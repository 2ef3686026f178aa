// The news list at 10,000 rows: time per painted frame while scrolling, beside a
// plain QListView of the same rows (picture and texts, 82 high, so as many rows on
// screen), both as a forced whole paint and as a natural scroll (the bar moved every
// 16 ms, the window painting what the scroll exposed); paging the news tab from the
// stand-in to 10,240 articles, page by page, beside a plain QListView paged from the
// same service, with the memory each list holds at the end; filling the list, beside
// filling the plain one from the same records; a
// frame of the carousel's slide over real banner pictures, beside plain labels
// showing the same pictures; and the time from launching a process to its first
// painted list, beside the same screen in plain Qt widgets, both launched by this
// same run. Every measure and its anchor take turns at going first, round by round;
// the counters give each one's min, median and max and the per-round ratios.
#include "bench/GuiBenchmarkMain.h"
#include "bench/PlainFirstScreen.h"
#include "bench/StandInProcess.h"
#include "bench/WheelSteps.h"
#include "net/AFWebServiceClient.h"
#include "platform/widgets/ImageLoader.h"
#include "news/core/ConsultingItem.h"
#include "news/core/JRConsultingFileManger.h"
#include "news/screens/JRConsultingCell.h"
#include "news/screens/JRAspectImageView.h"
#include "news/screens/JRConsultingController.h"
#include "ui/views/JRScrollPane.h"
#include "ui/views/JRTopScrollView.h"
#include "platform/core/FirstFrame.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRUINavigationBar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest/QTest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <malloc.h>

namespace {

constexpr int kRows = 10000;

QString encode(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64()).replace('+', '_').replace('/', '*').replace('=', '%');
}

QString g_pictures; // a folder of thumbnails, read through file:// like any URL

QString g_pictureServer; // with it, each article shows its own picture from the stand-in

QString articlePicture(int i)
{
    if (!g_pictureServer.isEmpty())
        return QStringLiteral("%1/images/news/%2.png").arg(g_pictureServer).arg(i + 1);
    return QUrl::fromLocalFile(QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i % 16))).toString();
}

QList<ConsultingItemPtr> articles(int count)
{
    static const QStringList titles{
        QStringLiteral("2026年证券从业资格考试报名时间公布"), QStringLiteral("基金从业《证券投资基金基础知识》高频考点：资产配置"),
        QStringLiteral("银行业专业人员职业资格备考经验：如何攻克风险管理"), QStringLiteral("期货投资分析知识点精讲"),
    };
    QList<ConsultingItemPtr> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<ConsultingItem>();
        item->setInfoId(QString::number(i + 1));
        item->setTitle(encode(titles.at(i % titles.size()) + QStringLiteral("（%1）").arg(i + 1)));
        item->setDescription(encode(QStringLiteral("考生应当重点掌握本章的核心概念，结合历年真题理解命题思路，"
                                                   "做到知识点与题型一一对应，考前再通读一遍教材要点。")));
        item->setPubDate(QStringLiteral("2025-12-%1 09:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        item->setHits(QString::number(100 + (i * 37) % 5000));
        if (!g_pictures.isEmpty() || !g_pictureServer.isEmpty())
            item->setImage(encode(articlePicture(i)));
        items << item;
    }
    return items;
}

// The texts as a plain program would read them from the server's records.
QString decode(const QString &encoded)
{
    QString base64 = encoded;
    base64.replace('_', '+').replace('*', '/').replace('%', '=');
    return QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1()));
}

QList<plainscreen::Row> plainRows(const QList<ConsultingItemPtr> &items)
{
    QList<plainscreen::Row> rows;
    rows.reserve(items.size());
    for (const ConsultingItemPtr &item : items)
        rows << plainscreen::Row{decode(item->Title()), decode(item->Description()), item->Hits(), item->PubDate()};
    return rows;
}

QString picture(int i)
{
    return QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i));
}

void makePictures()
{
    static QTemporaryDir dir;
    g_pictures = dir.path();
    static const QRgb palette[] = {0x2660AC, 0x2E8B57, 0xC0504D, 0x8064A2, 0xF79646, 0x4BACC6, 0x9BBB59};
    for (int i = 0; i < 16; ++i) {
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(palette[i % 7]);
        image.save(picture(i));
    }
}

using jrbench::micros;

struct ListRig {
    JRConsultingListView view;
    JRConsultingListModel model;
    QWidget carousel;
    jrbench::ViewportFrame frame;

    // pictureServer: each article shows its own picture from there.
    explicit ListRig(const QString &pictureServer = {})
    {
        model.setHeaderHeight(JRConsultingController::kCarouselHeight);
        g_pictureServer = pictureServer;
        model.setItems(articles(kRows));
        g_pictureServer.clear();
        view.setModel(&model);
        view.setItemDelegate(new JRConsultingCell(&view));
        carousel.setFixedHeight(JRConsultingController::kCarouselHeight);
        view.setHeaderWidget(&carousel);
        view.addPullToRefreshWithActionHandler([] {});
        view.addInfiniteScrollingWithActionHandler([] {});
        view.resize(375, 603);
        view.show();
        QCoreApplication::processEvents();
    }
};

// The anchor: the same rows in a plain list view of the same size, with the stock
// delegate: each row's picture, title, summary, read count and date, 82 high under
// a header row as high as the carousel, so both show as many rows and scroll as far.
struct PlainListRig {
    QListView view;
    QStandardItemModel model;
    jrbench::ViewportFrame frame;

    // fetched: no pictures at first; see jrbench::PlainPictures.
    explicit PlainListRig(bool fetched = false)
    {
        QList<QIcon> pictures;
        for (int i = 0; i < 16 && !fetched; ++i)
            pictures << QIcon(QPixmap::fromImage(QImage(picture(i)).scaled(plainscreen::kThumbnail)));
        plainscreen::fillList(&view, &model, plainRows(articles(kRows)), pictures);
        view.resize(375, 603);
        view.show();
        QCoreApplication::processEvents();
    }
};

// One frame of a list scrolled to `value`: the events that follow the scroll (its
// window's repaint, pictures that finished loading), then its viewport painted whole.
void scrollFrame(QAbstractScrollArea *list, jrbench::ViewportFrame &frame, int value)
{
    list->verticalScrollBar()->setValue(value);
    QCoreApplication::processEvents();
    frame.paint(list);
}

// Steady scrolling (a third of a row, or three screens, per frame), wrapping at the
// end; every frame is painted whole, pictures arriving as they load. Both lists
// scroll to the same place each round and paint it the same way; "worst_ratio" sets
// the slowest frame of each side against the other's.
void BM_NewsListScrollFrame(benchmark::State &state)
{
    ListRig rig;
    PlainListRig plain;
    const int maximum = qMin(rig.view.verticalScrollBar()->maximum(), plain.view.verticalScrollBar()->maximum());
    const int step = int(state.range(0));
    int value = 0;
    jrbench::Rounds rounds(2);
    for (auto _ : state) {
        value += step;
        if (value >= maximum)
            value = 0;
        rounds.run([&](int which) {
            if (which == 1)
                return micros([&] { scrollFrame(&plain.view, plain.frame, value); });
            return micros([&] {
                scrollFrame(&rig.view, rig.frame, value);
                rig.view.stopAnimating();
            });
        });
        benchmark::DoNotOptimize(rig.frame.constBits());
        benchmark::DoNotOptimize(plain.frame.constBits());
    }
    state.counters["rows"] = kRows;
    state.counters["goal_ms"] = 16;
    rounds.reportSpread(state, 0, "list_us");
    rounds.reportSpread(state, 1, "qlistview_us");
    rounds.reportRatio(state, 0, 1);
    const auto worst = [&](int which) { return *std::max_element(rounds.of(which).begin(), rounds.of(which).end()); };
    if (!rounds.empty())
        state.counters["worst_ratio"] = jrbench::ratioOf(worst(0), worst(1));
}
BENCHMARK(BM_NewsListScrollFrame)->Arg(27)->Arg(1800)->Unit(benchmark::kMillisecond);

// Counts what a widget paints, in pixels.
struct PaintedArea : QObject {
    qint64 pixels = 0;
    explicit PaintedArea(QWidget *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

// A natural scroll: the bar moves by `step` pixels every 16 ms (turning back at
// either end) and the posted updates are sent, so each window paints as it would on
// screen: the rows blitted, the strip the move exposed painted. Pictures load
// between frames. Both lists of 10,000 rows in windows of the same size.
void BM_NewsListNaturalScroll(benchmark::State &state)
{
    ListRig rig;
    PlainListRig plain;
    rig.view.setWindowTitle(QStringLiteral("news"));
    if (!QTest::qWaitForWindowExposed(&rig.view) || !QTest::qWaitForWindowExposed(&plain.view)) {
        jrbench::fail(state, "a list was not shown");
        return;
    }
    PaintedArea listPaint(rig.view.viewport());
    PaintedArea plainPaint(plain.view.viewport());
    QScrollBar *bars[2] = {rig.view.verticalScrollBar(), plain.view.verticalScrollBar()};
    const int maximum = qMin(bars[0]->maximum(), bars[1]->maximum());
    const int step = int(state.range(0));
    int value = 0;
    int direction = 1;
    QElapsedTimer pace;
    pace.start();
    qint64 frames = 0;
    jrbench::Rounds rounds(2);
    for (auto _ : state) {
        const qint64 due = (frames + 1) * 16;
        if (pace.elapsed() < due)
            QTest::qWait(int(due - pace.elapsed()));
        ++frames;
        if (value + direction * step > maximum || value + direction * step < 0)
            direction = -direction;
        value += direction * step;
        rounds.run([&](int which) {
            return micros([&] {
                bars[which]->setValue(value);
                QCoreApplication::sendPostedEvents();
            });
        });
    }
    rig.view.stopAnimating();
    state.counters["rows"] = kRows;
    state.counters["goal_ms"] = 16;
    state.counters["list_painted_px"] = double(listPaint.pixels) / double(qMax<qint64>(1, frames));
    state.counters["qlistview_painted_px"] = double(plainPaint.pixels) / double(qMax<qint64>(1, frames));
    rounds.reportSpread(state, 0, "list_us");
    rounds.reportSpread(state, 1, "qlistview_us");
    rounds.reportRatio(state, 0, 1);
}
BENCHMARK(BM_NewsListNaturalScroll)->Arg(8)->Arg(60)->Iterations(300)->Unit(benchmark::kMillisecond);

// ---- paging from the stand-in ------------------------------------------------

constexpr int kMoreArticles = 10000;

StandInProcess *standIn();
struct TabRig;
std::unique_ptr<TabRig> newsTab(int port);
JRConsultingListView *tabList(TabRig &tab);

// The news list over 10,000 articles, each with its own thumbnail from the stand-in, the
// carousel on top.
struct WheelNews : ListRig {
    explicit WheelNews(const QString &server) : ListRig(server) { carousel.setAutoFillBackground(true); }
    jrbench::WheelList wheel()
    {
        return {&view, [this] { view.stopAnimating(); }, [] { return jr::ImageLoader::shared()->picturesInFlight() > 0; }};
    }
};

// Its anchor: the plain list with the same pictures, fetched, fitted and set on its rows
// before the rounds (see jrbench::WheelList::prepare); in the memory measure, each
// fetched and fitted as its row first shows. Row 0 is the carousel's row in both lists.
struct WheelPlainNews {
    PlainListRig plain{true};
    jrbench::PlainPictures pictures;
    explicit WheelPlainNews(const QString &server)
        : pictures(
              &plain.view,
              [server](int row) {
                  return row == 0 ? QList<QUrl>()
                                  : QList<QUrl>{QUrl(QStringLiteral("%1/images/news/%2.png").arg(server).arg(row))};
              },
              [](int, int) { return plainscreen::kThumbnail; },
              [this](int row, int, const QImage &picture) {
                  plain.model.item(row)->setIcon(QIcon(QPixmap::fromImage(picture)));
              })
    {
    }
    jrbench::WheelList wheel()
    {
        return {&plain.view, {}, [this] { return pictures.pending() > 0; }, {},
                [this](int bottom) { return pictures.askForRowsTo(bottom); }};
    }
};

struct TabRig;

// The wheel over the news tab as the app shows it (its window, bar, carousel and list of
// 10,000 articles, each with its own thumbnail from the stand-in) beside the plain list
// of the same size with the same pictures set before the rounds; every pixel either
// window paints counts.
// See bench/WheelSteps.h. The stretch is passed down and back up.
void BM_NewsListWheel(benchmark::State &state)
{
    StandInProcess *server = standIn();
    if (!server) {
        jrbench::fail(state, "the stand-in did not start with 10,000 more articles");
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server->port);
    std::unique_ptr<TabRig> tab = newsTab(server->port);
    if (!tab) {
        jrbench::fail(state, "the news tab did not load its first page");
        return;
    }
    WheelPlainNews plain(base);
    JRConsultingListView *list = tabList(*tab);
    plain.plain.view.resize(list->size());
    if (!QTest::qWaitForWindowExposed(list->window()) || !QTest::qWaitForWindowExposed(&plain.plain.view)) {
        jrbench::fail(state, "a list was not shown");
        return;
    }
    jrbench::wheelRounds(state,
                         {list, [list] { list->stopAnimating(); },
                          [] { return jr::ImageLoader::shared()->picturesInFlight() > 0; }},
                         plain.wheel());
    auto *cell = static_cast<JRConsultingCell *>(list->itemDelegate());
    state.counters["rows"] = list->model()->rowCount();
    state.counters["ours_pictures_asked"] = cell->thumbnailRequests();
    state.counters["qlistview_pictures_asked"] = plain.pictures.asked();
}
BENCHMARK(BM_NewsListWheel)->Iterations(20)->Unit(benchmark::kMillisecond);

// The heap each list holds after 300 notches over the articles, and what a second pass
// adds; see jrbench::wheelMemory.
void BM_NewsListWheelMemory(benchmark::State &state)
{
    StandInProcess *server = standIn();
    if (!server) {
        jrbench::fail(state, "the stand-in did not start with 10,000 more articles");
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server->port);
    jrbench::wheelMemory(
        state,
        [&](int which) {
            if (which == 0) {
                auto ours = std::make_shared<WheelNews>(base);
                return jrbench::MadeList{ours, ours->wheel()};
            }
            auto plain = std::make_shared<WheelPlainNews>(base);
            return jrbench::MadeList{plain, plain->wheel()};
        },
        [] { jr::ImageLoader::shared()->clearMemoryCache(); });
}
BENCHMARK(BM_NewsListWheelMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

StandInProcess *standIn()
{
    static StandInProcess *server = [] {
        auto *s = new StandInProcess;
        if (!s->start(JR_SERVER_BIN_DEFAULT)) {
            delete s;
            return static_cast<StandInProcess *>(nullptr);
        }
        // The seed's articles and 10,000 older ones: 10,240 rows, 1,024 pages.
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/__control/seed").arg(s->port)));
        request.setRawHeader("X-Control-Token", s->token);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        QNetworkReply *reply = nam.post(request, QByteArray("articles=") + QByteArray::number(kMoreArticles));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const bool ok = reply->error() == QNetworkReply::NoError;
        delete reply;
        if (!ok) {
            delete s;
            return static_cast<StandInProcess *>(nullptr);
        }
        return s;
    }();
    // Stopped while the application is still there to wait for it.
    static const bool stopsAtExit = [] {
        qAddPostRoutine([] { delete server; });
        return true;
    }();
    Q_UNUSED(stopsAtExit);
    return server;
}

using jrbench::heapBytes;
using jrbench::threadMs;

// Runs events, waiting, until `done` or the deadline; false on the deadline.
template<typename Done>
bool waitFor(Done &&done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// What the frame after a page's arrival does: the delayed layout and the paint.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The news tab as the app shows it, at the stand-in.
struct TabRig {
    jr::Window *window = new jr::Window;
    JRConsultingController *tab = new JRConsultingController;

    explicit TabRig(int port)
    {
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        auto *nav = new jr::NavigationController(tab, &JRUINavigationBar::create);
        window->setRootViewController(nav);
        window->resize(375, 667);
        tab->loadViewIfNeeded();
        window->makeKeyAndVisible();
    }
    ~TabRig() { delete window; }
    int rows() const { return tab->listModel()->articleCount(); }
    bool idle() const
    {
        return tab->tableView()->infiniteScrollingState() == jr::RefreshableListView::Stopped
            && tab->tableView()->pullToRefreshState() == jr::RefreshableListView::Stopped
            && !tab->consultingManger()->isLoadingList();
    }
    // The reader scrolls to the end, which asks for the next page.
    bool nextPage()
    {
        const int before = rows();
        QScrollBar *bar = tab->tableView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        if (idle())
            tab->tableView()->triggerInfiniteScrolling();
        return waitFor([&] { return rows() > before && idle(); });
    }
    bool waitForPictures()
    {
        return waitFor([] { return jr::ImageLoader::shared()->picturesInFlight() == 0; });
    }
};

// The tab at the stand-in, its first page in, then showing 10,000 articles (each with
// its own thumbnail from there), the carousel standing still; nullptr when the first
// page did not come.
std::unique_ptr<TabRig> newsTab(int port)
{
    JRConsultingFileManger::delPIDataFile();
    JRConsultingFocusFileManger::delPIDataFile();
    auto tab = std::make_unique<TabRig>(port);
    tab->tab->removeTimer();
    if (!waitFor([&] { return tab->rows() >= 10 && tab->idle(); }))
        return nullptr;
    g_pictureServer = QStringLiteral("http://127.0.0.1:%1").arg(port);
    tab->tab->listModel()->setItems(articles(kRows));
    g_pictureServer.clear();
    QCoreApplication::processEvents();
    return tab;
}

JRConsultingListView *tabList(TabRig &tab)
{
    return tab.tab->tableView();
}

// The first pass down the news tab, as a reader who has just opened it makes it: the tab
// made afresh at the stand-in (10,240 articles), its pages arriving as the wheel goes
// down and each row's picture downloaded and decoded as it comes, beside the plain list
// of the same size and rows, its pictures decoded before the round. Every thread's time
// counts; see jrbench::wheelFirstPass.
void BM_NewsListFirstPass(benchmark::State &state)
{
    StandInProcess *server = standIn();
    if (!server) {
        jrbench::fail(state, "the stand-in did not start with 10,000 more articles");
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server->port);
    QSize listSize;
    const int downloads = jr::ImageLoader::shared()->downloadsStarted();
    jrbench::wheelFirstPass(
        state,
        [&](int which) -> jrbench::FreshList {
            if (which == 0) {
                JRConsultingFileManger::delPIDataFile();
                JRConsultingFocusFileManger::delPIDataFile();
                auto tab = std::make_shared<TabRig>(server->port);
                tab->tab->removeTimer();
                TabRig *rig = tab.get();
                JRConsultingListView *list = tabList(*rig);
                listSize = list->size();
                jr::ImageLoader *loader = jr::ImageLoader::shared();
                return {tab,
                        {list, {}, [rig, loader] { return loader->picturesInFlight() > 0 || !rig->idle(); }},
                        [rig, loader] { return rig->rows() >= 10 && rig->idle() && loader->picturesInFlight() == 0; }};
            }
            auto plain = std::make_shared<WheelPlainNews>(base);
            plain->plain.view.resize(listSize);
            return {plain, plain->wheel()};
        },
        [] {
            jr::ImageLoader::shared()->clearMemoryCache();
            jr::ImageLoader::shared()->clearDiskCache();
        });
    // Pictures ours downloaded a round, the uncounted first one included.
    state.counters["ours_downloads"] =
        double(jr::ImageLoader::shared()->downloadsStarted() - downloads) / double(state.iterations() + 1);
}
BENCHMARK(BM_NewsListFirstPass)->Iterations(7)->Unit(benchmark::kMillisecond);

// The anchor: a stock QListView of the same rows (see PlainListRig) paged from the
// same web method by a plain QNetworkAccessManager, the reply read and decoded and
// its rows appended; the rows in view fetch their pictures from the stand-in, decode
// them and keep them, as a plain list does.
struct PlainPagingRig {
    QListView view;
    QStandardItemModel model;
    QNetworkAccessManager nam;
    int port;
    QString stamp;
    int page = 1;
    QList<QUrl> pictureUrls; // of each row, the header's none
    jrbench::PlainPictures pictures;

    explicit PlainPagingRig(int port)
        : port(port)
        , pictureUrls{QUrl()}
        , pictures(
              &view,
              [this](int row) {
                  const QUrl url = pictureUrls.value(row);
                  return url.isValid() ? QList<QUrl>{url} : QList<QUrl>();
              },
              [](int, int) { return plainscreen::kThumbnail; },
              [this](int row, int, const QImage &picture) {
                  model.item(row)->setIcon(QIcon(QPixmap::fromImage(picture)));
              })
    {
        plainscreen::fillList(&view, &model, {}, {});
        view.resize(375, 603);
        view.show();
    }
    // The rows' pictures asked for are in.
    bool picturesIn() const { return pictures.pending() == 0; }
    int rows() const { return model.rowCount() - 1; }
    // The reader scrolls to the end; the next page is asked for.
    bool nextPage()
    {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("pageIndex"), QString::number(page));
        query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("10"));
        query.addQueryItem(QStringLiteral("time"), stamp);
        QUrl url(QStringLiteral("http://127.0.0.1:%1/NewsAndInfosManagement.asmx/GetInfomationList").arg(port));
        url.setQuery(query);
        QNetworkReply *reply = nam.get(QNetworkRequest(url));
        bool read = false;
        QObject::connect(reply, &QNetworkReply::finished, &view, [&, reply] {
            QXmlStreamReader xml(reply->readAll());
            reply->deleteLater();
            while (!xml.atEnd() && !xml.isStartElement())
                xml.readNext();
            const QJsonObject root = QJsonDocument::fromJson(xml.readElementText().toUtf8()).object();
            if (stamp.isEmpty())
                stamp = root.value(QStringLiteral("time")).toString();
            const QJsonArray list = root.value(QStringLiteral("Data")).toArray().first().toObject()
                                        .value(QStringLiteral("InfoList")).toArray();
            for (const QJsonValue &v : list) {
                const QJsonObject o = v.toObject();
                model.appendRow(plainscreen::rowItem(
                    plainscreen::Row{decode(o.value(QStringLiteral("Title")).toString()),
                                     decode(o.value(QStringLiteral("Description")).toString()),
                                     o.value(QStringLiteral("Hits")).toString(), o.value(QStringLiteral("PubDate")).toString()},
                    QIcon()));
                pictureUrls << QUrl(decode(o.value(QStringLiteral("Image")).toString()));
            }
            ++page;
            read = true;
        });
        if (!waitFor([&] { return read; }))
            return false;
        pictures.askForRowsInView();
        return true;
    }
    bool waitForPictures() { return waitFor([&] { return picturesIn(); }); }
};

// Paging to 10,240 articles as a reader does, one page per round: the main thread's
// processor time from reaching the end to the new rows laid out and painted, beside
// the plain list's for the same page. Then the heap each list holds (what deleting
// it gives back), rows and records included, and of it what the rows after the
// first page hold (the tab's first page has the carousel and its banners too).
void BM_NewsListPaging10000(benchmark::State &state)
{
    StandInProcess *server = standIn();
    if (!server) {
        jrbench::fail(state, "the stand-in did not start with 10,000 more articles");
        return;
    }
    JRConsultingFileManger::delPIDataFile();
    JRConsultingFocusFileManger::delPIDataFile();
    for (auto _ : state) {
        const qint64 heapAtStart = heapBytes();
        auto *tab = new TabRig(server->port);
        tab->tab->removeTimer();
        if (!waitFor([&] { return tab->rows() == 10 && tab->idle(); })) {
            jrbench::fail(state, "the first page did not come");
            return;
        }
        QTest::qWait(500); // the carousel's and the rows' pictures
        const qint64 tabAtFirstPage = heapBytes() - heapAtStart;
        const qint64 heapBeforePlain = heapBytes();
        auto *plain = new PlainPagingRig(server->port);
        if (!plain->nextPage() || !plain->waitForPictures()) {
            jrbench::fail(state, "the first page did not come");
            return;
        }
        settle();
        const qint64 plainAtFirstPage = heapBytes() - heapBeforePlain;
        jrbench::Rounds rounds(2);
        int pages = 1;
        while (tab->rows() < 240 + kMoreArticles) {
            bool ok = rounds.run([&](int which) {
                settle();
                const double start = threadMs();
                const bool arrived = which == 0 ? tab->nextPage() : plain->nextPage();
                settle();
                const double took = threadMs() - start;
                // The pictures of the rows in view come in before the other list's turn.
                const bool pictured = which == 0 ? tab->waitForPictures() : plain->waitForPictures();
                return arrived && pictured ? took : -1.0;
            });
            if (!ok) {
                jrbench::fail(state, "a page did not come");
                return;
            }
            ++pages;
        }
        state.SetIterationTime(0);
        // The first and the last tenth of the pages: rows 10 to 1,000 and 9,200 to 10,240.
        const auto medianOf = [&](int which, bool late) {
            const std::vector<double> &v = rounds.of(which);
            const size_t n = std::max<size_t>(1, v.size() / 10);
            return jrbench::median(late ? std::vector<double>(v.end() - n, v.end()) : std::vector<double>(v.begin(), v.begin() + n));
        };
        double totals[2] = {0, 0};
        for (int which = 0; which < 2; ++which) {
            for (double ms : rounds.of(which))
                totals[which] += ms;
        }
        state.counters["pages"] = pages;
        state.counters["rows"] = tab->rows();
        rounds.reportSpread(state, 0, "list_page_ms");
        rounds.reportSpread(state, 1, "qlistview_page_ms");
        rounds.reportRatio(state, 0, 1, "page_ratio");
        state.counters["list_first_tenth_ms"] = medianOf(0, false);
        state.counters["list_last_tenth_ms"] = medianOf(0, true);
        state.counters["qlistview_first_tenth_ms"] = medianOf(1, false);
        state.counters["qlistview_last_tenth_ms"] = medianOf(1, true);
        state.counters["list_last_over_first"] = jrbench::ratioOf(medianOf(0, true), medianOf(0, false));
        state.counters["qlistview_last_over_first"] = jrbench::ratioOf(medianOf(1, true), medianOf(1, false));
        state.counters["list_total_ms"] = totals[0];
        state.counters["qlistview_total_ms"] = totals[1];
        state.counters["total_ratio"] = jrbench::ratioOf(totals[0], totals[1]);

        // The decoded pictures the shared loader keeps in memory after the paging.
        const qint64 withPictures = heapBytes();
        jr::ImageLoader::shared()->clearMemoryCache();
        state.counters["pictures_in_memory_kib"] = double(withPictures - heapBytes()) / 1024.0;
        // The heap each list holds: what deleting it gives back.
        const qint64 withBoth = heapBytes();
        delete tab;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 withPlain = heapBytes();
        delete plain;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 after = heapBytes();
        const double listKiB = double(withBoth - withPlain) / 1024.0;
        const double plainKiB = double(withPlain - after) / 1024.0;
        // The tab with its first page: carousel, bars, the first rows and their pictures.
        state.counters["list_heap_first_page_kib"] = double(tabAtFirstPage) / 1024.0;
        state.counters["qlistview_heap_first_page_kib"] = double(plainAtFirstPage) / 1024.0;
        jrbench::reportAgainst(state, "qlistview_heap_kib", plainKiB, "list_heap_kib", listKiB, "heap_ratio");
        // What the 10,230 rows after the first page hold, each list beside the other.
        const double listRowsKiB = listKiB - double(tabAtFirstPage) / 1024.0;
        const double plainRowsKiB = plainKiB - double(plainAtFirstPage) / 1024.0;
        jrbench::reportAgainst(state, "qlistview_rows_heap_kib", plainRowsKiB, "list_rows_heap_kib", listRowsKiB,
                               "rows_heap_ratio");
    }
}
BENCHMARK(BM_NewsListPaging10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Filling the list with 10,000 articles (decoding their texts) and laying them out
// once, beside filling the plain list from the same records (decoded the same way)
// and laying it out.
void BM_NewsListFill(benchmark::State &state)
{
    const QList<ConsultingItemPtr> items = articles(kRows);
    jrbench::Rounds rounds(2);
    for (auto _ : state) {
        rounds.run([&](int which) {
            if (which == 0) {
                return micros([&] {
                    JRConsultingListView view;
                    JRConsultingListModel model;
                    model.setHeaderHeight(JRConsultingController::kCarouselHeight);
                    view.setModel(&model);
                    view.setItemDelegate(new JRConsultingCell(&view));
                    view.resize(375, 603);
                    model.setItems(items);
                    view.doItemsLayout();
                    benchmark::DoNotOptimize(view.verticalScrollBar()->maximum());
                });
            }
            return micros([&] {
                QListView view;
                QStandardItemModel model;
                view.resize(375, 603);
                plainscreen::fillList(&view, &model, plainRows(items), {});
                view.doItemsLayout();
                benchmark::DoNotOptimize(view.verticalScrollBar()->maximum());
            });
        });
    }
    rounds.reportSpread(state, 0, "list_us");
    rounds.reportSpread(state, 1, "qlistview_us");
    rounds.reportRatio(state, 0, 1);
}
BENCHMARK(BM_NewsListFill)->Unit(benchmark::kMillisecond);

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

// The news list of `rows` articles shown at its end, waiting for the next page (the
// footer showing), beside a plain list of as many rows; both take pages of ten as the
// tab does: the records so far and the page after them handed to the model.
struct NewsPageRig {
    JRConsultingListView view;
    JRConsultingListModel model;
    QWidget carousel;
    QListView plainView;
    QStandardItemModel plainModel;
    QList<ConsultingItemPtr> records;
    QList<ConsultingItemPtr> pool; // the articles pages are taken from
    const int rows;
    int next[2]; // the next page's first article: plain, ours

    explicit NewsPageRig(int rows) : pool(articles(rows + 10 * 400)), rows(rows), next{rows, rows}
    {
        records = pool.mid(0, rows);
        model.setHeaderHeight(JRConsultingController::kCarouselHeight);
        model.setItems(records);
        view.setModel(&model);
        view.setItemDelegate(new JRConsultingCell(&view));
        carousel.setFixedHeight(JRConsultingController::kCarouselHeight);
        view.setHeaderWidget(&carousel);
        view.addInfiniteScrollingWithActionHandler([] {});
        view.resize(375, 603);
        view.show();
        plainscreen::fillList(&plainView, &plainModel, plainRows(records), {});
        plainView.resize(375, 603);
        plainView.show();
        QCoreApplication::processEvents();
    }
    QAbstractScrollArea *area(bool ours) { return ours ? static_cast<QAbstractScrollArea *>(&view) : &plainView; }

    // Back to the rows the rig was made with, both lists.
    void restart()
    {
        records = pool.mid(0, rows);
        model.setItems(records);
        plainModel.removeRows(rows, plainModel.rowCount() - rows);
        next[0] = next[1] = rows;
        settle();
    }

    // Main-thread microseconds from the page's arrival to its rows laid out and the
    // window painted; -1 when nothing was painted.
    double addPage(bool ours)
    {
        QAbstractScrollArea *list = area(ours);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        if (ours)
            view.triggerInfiniteScrolling();
        settle();
        const int from = next[ours];
        next[ours] += 10;
        const QList<ConsultingItemPtr> page = pool.mid(from, 10);
        if (page.size() < 10)
            return -1;
        PaintCount painted;
        list->viewport()->installEventFilter(&painted);
        const double start = threadMs();
        if (ours) {
            view.stopAnimating();
            records.append(page);
            model.setItems(records);
        } else {
            for (const plainscreen::Row &row : plainRows(page))
                plainModel.appendRow(plainscreen::rowItem(row, QIcon()));
        }
        settle();
        const double took = (threadMs() - start) * 1000;
        list->viewport()->removeEventFilter(&painted);
        return painted.paints > 0 ? took : -1;
    }
};

// A page of ten articles arriving at the end of a list of 10 and of 10,000 rows, each
// beside ten rows appended to a plain list as long. "page_ratio" (the page at row
// 10,000 over the page at row 10, round by round) tells whether a page costs what it
// holds or what the list holds; the plain list's is beside it.
// The four take turns page by page, kPageTries pages each a round; a round counts the
// median of each one's pages and the worst beside it ("page_ratio_rNN" and
// "page_ratio_worst_rNN" give every round's). The short lists start each round at 10
// rows again (see jrbench::pagesAdded).
constexpr int kPageTries = 15;
void BM_NewsListPageAdded(benchmark::State &state)
{
    NewsPageRig shortList(10);
    NewsPageRig longList(kRows);
    jrbench::pagesAdded(state, shortList, longList, kPageTries);
}
BENCHMARK(BM_NewsListPageAdded)->Iterations(21)->Unit(benchmark::kMillisecond);

// A banner as the server sends them: a 1920x1080 photograph-like picture (noise
// over a gradient, so no scaler takes a short cut).
QImage bannerPicture(int seed)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(48));
            line[x] = qRgb((x / 8 + n + seed * 40) & 0xff, (y / 5 + n) & 0xff, (x / 12 + y / 12 + n) & 0xff);
        }
    }
    return image;
}

struct Banners : JRTopScrollViewDataSource {
    QList<QImage> pictures;
    int numberOfViewControllerInJRTopScrollView(JRTopScrollView *) override { return int(pictures.size()); }
    QWidget *topScrollViewContentViewAtIndex(JRTopScrollView *, int index) override
    {
        auto *page = new JRAspectImageView;
        page->setPlaceholder(pictures.at(index));
        return page;
    }
    QString topScrollViewDescriptionForIndex(JRTopScrollView *, int index) override
    {
        return QStringLiteral("2026年证券从业资格考试报名时间公布，考生须在规定时间内完成网上报名与缴费（%1）").arg(index + 1);
    }
};

// One 300 ms slide of the news carousel, frame by frame as the screen sees it
// (19 frames, the page changing half-way), over four real-size banners. The
// anchor slides two plain labels holding the same pictures, scaled once, under
// a plain caption strip, and paints the same 19 frames.
void BM_CarouselSlide(benchmark::State &state)
{
    constexpr int kFrames = 19;
    const QSize size(375, JRConsultingController::kCarouselHeight);
    Banners banners;
    for (int i = 0; i < 4; ++i)
        banners.pictures << bannerPicture(i);
    JRTopScrollView carousel(QRect(QPoint(0, 0), size), &banners, nullptr);
    carousel.removeTimer();
    carousel.show();
    QTest::qWait(400); // the first advance ends
    JRScrollPane *row = carousel.scrollView()->scrollView();

    QWidget plain;
    plain.resize(size);
    QLabel *pages[2];
    for (int i = 0; i < 2; ++i) {
        pages[i] = new QLabel(&plain);
        pages[i]->setPixmap(QPixmap::fromImage(banners.pictures.at(i).scaled(size, Qt::KeepAspectRatioByExpanding,
                                                                               Qt::SmoothTransformation)));
        pages[i]->setGeometry(i * size.width(), 0, size.width(), size.height());
    }
    auto *strip = new QLabel(banners.topScrollViewDescriptionForIndex(nullptr, 0), &plain);
    strip->setGeometry(0, size.height() - 30, size.width(), 30);
    strip->setAutoFillBackground(true);

    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    jrbench::Rounds rounds(2);
    for (auto _ : state) {
        rounds.run([&](int which) {
            if (which == 1) {
                return micros([&] {
                    for (int f = 1; f <= kFrames; ++f) {
                        const int x = -size.width() * f / kFrames;
                        pages[0]->move(x, 0);
                        pages[1]->move(x + size.width(), 0);
                        plain.render(&frame);
                    }
                });
            }
            return micros([&] {
                for (int f = 1; f <= kFrames; ++f) {
                    row->rebaseContentOffset(QPointF(size.width() * (1.0 + qreal(f) / kFrames), 0));
                    carousel.render(&frame);
                }
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            });
        });
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["frames"] = kFrames;
    rounds.reportSpread(state, 0, "carousel_slide_us");
    rounds.reportSpread(state, 1, "plain_slide_us");
    rounds.reportRatio(state, 0, 1);
}
BENCHMARK(BM_CarouselSlide)->Unit(benchmark::kMillisecond);

// A launch of a child process of this program until its first paint, in
// milliseconds (-1 when it never painted).
double launchToFirstPaint(const QString &mode)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--child=") + mode});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start();
    bool painted = false;
    while (!painted && child.waitForReadyRead(20000))
        painted = child.readAll().contains("painted");
    const double ms = clock.nsecsElapsed() / 1e6;
    child.waitForFinished(10000);
    return painted ? ms : -1;
}

// Each round launches the news tab in its window showing the archived articles (the
// server address leads nowhere, as when offline) and the same screen in plain Qt
// widgets, in turns, each until its list first paints.
void BM_LaunchToFirstPaint(benchmark::State &state)
{
    jrbench::Rounds rounds(2);
    for (auto _ : state) {
        if (!rounds.run([](int which) { return launchToFirstPaint(which == 0 ? QStringLiteral("list") : QStringLiteral("plain")); })) {
            jrbench::fail(state, "a child never painted");
            return;
        }
        state.SetIterationTime(rounds.of(0).back() / 1000);
    }
    rounds.reportSpread(state, 0, "list_ms");
    rounds.reportSpread(state, 1, "plain_ms");
    rounds.reportRatio(state, 0, 1);
}
BENCHMARK(BM_LaunchToFirstPaint)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// Says "painted" once the watched widget has finished its first paint, then quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

int runChild(const QString &mode, int argc, char **argv)
{
    QApplication app(argc, argv);
    if (mode == QLatin1String("plain")) {
        const plainscreen::Screen screen =
            plainscreen::make(plainRows(articles(10)), plainscreen::appPictures(QStringLiteral(JR_IMAGES_DIR), false));
        FirstPaint watch(screen.list->viewport());
        screen.window->show();
        return app.exec();
    }
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
    // As in the app, the tab's first requests wait for its first frame.
    jr::holdUntilFirstFrame();
    jr::Window window;
    auto *tab = new JRConsultingController;
    auto *nav = new jr::NavigationController(tab, &JRUINavigationBar::create);
    window.setRootViewController(nav);
    window.resize(375, 667);
    tab->loadViewIfNeeded();
    FirstPaint watch(tab->tableView()->viewport());
    window.makeKeyAndVisible();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (!jrbench::useDisplayAsked())
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--child=")))
            return runChild(arg.mid(8), argc, argv);
    }
    // A profile of its own, inherited by the children: the archive they show is ours.
    QTemporaryDir profile;
    qputenv("HOME", profile.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (profile.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (profile.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (profile.path() + QStringLiteral("/data")).toLocal8Bit());
    return runGuiBenchmarks(argc, argv, [] {
        makePictures();
        JRConsultingFileManger::saveConsultingData(articles(10));
    });
}
