// The news tab against the stand-in server: pull, paging, failures, the archive of
// the last run, the carousel and its timer. No article page is opened here (that
// starts the web engine; see tst_news_article).
#include "NewsScreenTestSupport.h"

#include "news/core/ConsultingManger.h"
#include "news/core/JRConsultingFileManger.h"
#include "news/core/NewsText.h"
#include "news/screens/JRAspectImageView.h"
#include "news/screens/JRConsultingCell.h"
#include "news/screens/JRConsultingController.h"

#include "tests/support/HeldThreadPool.h"
#include "tests/support/HoldingRelay.h"
#include "tests/support/TestIsolation.h"

#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/RefreshableListView.h"

#include <QAccessible>
#include <QListView>
#include <QPaintEngine>
#include <QPointer>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QThreadPool>

#include <algorithm>

using namespace newstest;

// The texts a paint draws, run by run in the order drawn: a paint device that keeps
// the text items it is handed and draws nothing.
class DrawnTexts : public QPaintDevice {
public:
    QString joined() const { return m_engine.runs.join(QString()); }
    void clear() { m_engine.runs.clear(); }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 2000;
        case PdmHeight:
            return 200;
        case PdmWidthMM:
        case PdmHeightMM:
            return 500;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    struct Engine : QPaintEngine {
        QStringList runs;
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { runs << item.text(); }
        Type type() const override { return QPaintEngine::User; }
    };
    mutable Engine m_engine;
};

class TstNewsTab : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestServer> m_server;

    void freshServer()
    {
        if (!m_server || !m_server->isRunning())
            m_server = startServer();
        QVERIFY2(m_server->isRunning(), "the stand-in server did not start");
        QVERIFY(m_server->clearFaults());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    }

    // The web services reached through `relay`, every picture asked for afresh.
    static bool throughRelay(jr::test::HoldingRelay &relay)
    {
        if (!relay.start())
            return false;
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(relay.baseUrl()));
        jr::ImageLoader::shared()->clearMemoryCache();
        jr::ImageLoader::shared()->clearDiskCache();
        return true;
    }

    static void dropArchives()
    {
        JRConsultingFileManger::delPIDataFile();
        JRConsultingFocusFileManger::delPIDataFile();
    }

    static bool idle(JRConsultingController *tab)
    {
        return tab->tableView()->pullToRefreshState() == jr::RefreshableListView::Stopped
            && tab->tableView()->infiniteScrollingState() == jr::RefreshableListView::Stopped
            && !tab->consultingManger()->isLoadingList();
    }

    // Scrolls the list to its end the way a reader does, with the wheel.
    static void wheelToEnd(JRConsultingController *tab)
    {
        QScrollBar *bar = tab->tableView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QWidget *vp = tab->tableView()->viewport();
        QWheelEvent wheel(QPointF(100, 200), vp->mapToGlobal(QPointF(100, 200)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(vp, &wheel);
    }

    // At the top of the list the wheel pulls, as a reader does on a touchpad.
    static void wheelPull(JRConsultingController *tab)
    {
        tab->tableView()->verticalScrollBar()->setValue(0);
        QWidget *vp = tab->tableView()->viewport();
        for (int notch = 0; notch < 4; ++notch) {
            QWheelEvent wheel(QPointF(100, 200), vp->mapToGlobal(QPointF(100, 200)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(vp, &wheel);
        }
    }

    static QStringList shownIds(JRConsultingController *tab)
    {
        QStringList ids;
        for (int i = 0; i < tab->listModel()->articleCount(); ++i)
            ids << tab->listModel()->itemAtRow(tab->listModel()->rowOfArticle(i))->InfoId();
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        freshServer();
        dropArchives();
        clearToasts();
    }

    void cleanupTestCase()
    {
        JRReachabilityManger::setForcedStatusForTesting(std::nullopt);
    }

    // The carousel's picture is scaled to its page as the page is shown, before its paint,
    // on one of Qt's pooled threads: the paint neither scales it nor waits for the pool
    // (every thread of which is held busy here), and shows its middle, smoothly scaled.
    void carouselPictureIsScaledBeforeItsPaint_data()
    {
        QTest::addColumn<bool>("poolBusy");
        QTest::newRow("the pool free as the page shows") << false;
        // The scale still queued at the paint: the paint makes it, and the queued one
        // does nothing when its turn comes.
        QTest::newRow("the pool busy as the page shows") << true;
    }

    void carouselPictureIsScaledBeforeItsPaint()
    {
        QFETCH(bool, poolBusy);
        QImage banner(750, 360, QImage::Format_RGB32);
        for (int y = 0; y < banner.height(); ++y)
            for (int x = 0; x < banner.width(); ++x)
                banner.setPixelColor(x, y, QColor((x * 7) % 256, (y * 3) % 256, (x + 2 * y) % 256));
        const QImage expected = banner.copy(QRect(66, 0, 619, 360))
                                    .scaled(QSize(361, 210), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        QThreadPool *pool = QThreadPool::globalInstance();
        QVERIFY(pool->waitForDone(10000));
        if (poolBusy) {
            jr::test::HeldThreadPool held(300);
            QVERIFY(held.holding());
            JRAspectImageView page;
            page.setPlaceholder([banner] { return banner; });
            page.resize(361, 210);
            page.show();
            QCOMPARE(page.grab().toImage().convertToFormat(QImage::Format_RGB32), expected);
            QVERIFY(pool->waitForDone(10000));
            return;
        }
        JRAspectImageView page;
        page.setPlaceholder([banner] { return banner; });
        page.resize(361, 210);
        page.show();
        QVERIFY(pool->waitForDone(10000));

        jr::test::HeldThreadPool held(5000);
        QVERIFY(held.holding());
        QElapsedTimer clock;
        clock.start();
        const QImage painted = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QStringLiteral("the paint waited %1 ms").arg(clock.elapsed())));
        QCOMPARE(painted, expected);
    }

    // A thumbnail that arrives repaints its own row, and a wheel notch with the carousel
    // in view paints the strip it uncovers: the rows and the carousel are moved, not
    // painted again. 30 articles, each with its own picture from the stand-in.
    void listPaintsOnlyWhatChanged()
    {
        jr::ImageLoader::shared()->clearMemoryCache();
        jr::ImageLoader::shared()->clearDiskCache();
        const auto encode = [](const QString &text) {
            return QString::fromLatin1(text.toUtf8().toBase64()).replace('+', '_').replace('/', '*').replace('=', '%');
        };
        QList<ConsultingItemPtr> items;
        for (int i = 1; i <= 30; ++i) {
            auto item = std::make_shared<ConsultingItem>();
            item->setInfoId(QString::number(i));
            item->setTitle(encode(QStringLiteral("2026年证券从业资格考试报名时间公布（%1）").arg(i)));
            item->setDescription(encode(QStringLiteral("考生应当重点掌握本章的核心概念。")));
            item->setPubDate(QStringLiteral("2025-12-10 09:00:00"));
            item->setHits(QStringLiteral("1626"));
            item->setImage(encode(QStringLiteral("%1/images/news/%2.png").arg(m_server->baseUrl()).arg(99000 + i)));
            items << item;
        }
        JRConsultingListView view;
        JRConsultingListModel model;
        model.setHeaderHeight(JRConsultingController::kCarouselHeight);
        model.setItems(items);
        view.setModel(&model);
        auto *cell = new JRConsultingCell(&view);
        view.setItemDelegate(cell);
        QWidget carousel;
        carousel.setAutoFillBackground(true);
        carousel.setFixedHeight(JRConsultingController::kCarouselHeight);
        view.setHeaderWidget(&carousel);
        view.resize(375, 603);
        Arrivals arrived(m_server->baseUrl() + QStringLiteral("/images/news/99"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(cell->thumbnailRequests() >= 4);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), cell->thumbnailRequests(), 15000);

        // Rows further down, painted at once: their pictures are asked for by this paint
        // and can only come after it.
        const int shownFirst = cell->thumbnailRequests();
        PaintLog rows(view.viewport());
        view.scrollTo(model.index(20), QAbstractItemView::PositionAtTop);
        view.viewport()->repaint();
        const int coming = cell->thumbnailRequests() - shownFirst;
        QVERIFY(coming >= 4);
        rows.regions.clear();
        arrived.clear();
        // Each paint covers no more than the rows of the pictures that came since the last.
        QList<int> cameBefore;
        PaintLog stamps(view.viewport(), [&] { cameBefore << arrived.count(); });
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), coming, 15000);
        QTRY_VERIFY(!cameBefore.isEmpty() && cameBefore.last() == coming);
        const qint64 rowArea = qint64(view.viewport()->width()) * JRConsultingCell::kRowHeight;
        for (int i = 0; i < stamps.regions.size(); ++i) {
            const int came = cameBefore.at(i) - (i > 0 ? cameBefore.at(i - 1) : 0);
            const qint64 area = PaintLog::areaOf(stamps.regions.at(i));
            QVERIFY2(area <= came * rowArea, qPrintable(QStringLiteral("%1 px for %2 pictures").arg(area).arg(came)));
        }

        // Back at the top the rows show the thumbnails they had: none is asked for again.
        view.verticalScrollBar()->setValue(0);
        view.viewport()->repaint();
        QCOMPARE(cell->thumbnailRequests(), shownFirst + coming);

        // The carousel in view: one notch moves the list 72 points.
        PaintLog header(&carousel);
        rows.regions.clear();
        wheelNotchDown(view.viewport());
        QCOMPARE(view.verticalScrollBar()->value(), 72);
        QTRY_VERIFY(!rows.regions.isEmpty());
        const qint64 strip = 72LL * view.viewport()->width();
        QVERIFY2(rows.area() + header.area() <= strip,
                 qPrintable(QStringLiteral("%1 px for a strip of %2").arg(rows.area() + header.area()).arg(strip)));
    }

    // The wheel over the tab: each notch paints the strip it uncovers and the bar, not
    // the screen behind the list; the rows coming in show pictures asked for before
    // they came, so no picture arriving repaints a row. 40 articles, each with its own
    // picture from the stand-in.
    void aNotchPaintsTheStripItUncovers()
    {
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_VERIFY_WITH_TIMEOUT(tab->listModel()->articleCount() > 0 && idle(tab), 15000);
        tab->removeTimer();
        jr::ImageLoader *loader = jr::ImageLoader::shared();
        loader->clearMemoryCache();
        loader->clearDiskCache();
        const auto encode = [](const QString &text) {
            return QString::fromLatin1(text.toUtf8().toBase64()).replace('+', '_').replace('/', '*').replace('=', '%');
        };
        QList<ConsultingItemPtr> items;
        for (int i = 1; i <= 40; ++i) {
            auto item = std::make_shared<ConsultingItem>();
            item->setInfoId(QString::number(i));
            item->setTitle(encode(QStringLiteral("2026年证券从业资格考试报名时间公布（%1）").arg(i)));
            item->setDescription(encode(QStringLiteral("考生应当重点掌握本章的核心概念。")));
            item->setPubDate(QStringLiteral("2025-12-10 09:00:00"));
            item->setHits(QStringLiteral("1626"));
            item->setImage(encode(QStringLiteral("%1/images/news/%2.png").arg(m_server->baseUrl()).arg(98000 + i)));
            items << item;
        }
        const int askedBefore = tab->cellDelegate()->thumbnailRequests();
        tab->listModel()->setItems(items);
        JRConsultingListView *list = tab->tableView();
        QWidget *rows = list->viewport();
        // The first pull's header has slid back, and the rows then in view have their
        // pictures (the server's own rows asked for theirs before these came).
        QTRY_COMPARE(rows->y(), 0);
        QTRY_VERIFY(tab->cellDelegate()->thumbnailRequests() > askedBefore);
        QTRY_COMPARE_WITH_TIMEOUT(loader->picturesInFlight(), 0, 15000);

        PaintLog screen(tab);
        PaintLog bar(list->verticalScrollBar());
        const qint64 strip = 72LL * rows->width();
        for (int notch = 1; notch <= 8; ++notch) {
            PaintLog painted(rows);
            wheelNotchDown(rows);
            QCOMPARE(list->verticalScrollBar()->value(), 72 * notch);
            QTRY_VERIFY(!painted.regions.isEmpty());
            // The pictures this notch asked for are in, and what they repaint is painted.
            QTRY_COMPARE_WITH_TIMEOUT(loader->picturesInFlight(), 0, 15000);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QVERIFY2(painted.area() <= strip,
                     qPrintable(QStringLiteral("notch %1: %2 px for a strip of %3").arg(notch).arg(painted.area()).arg(strip)));
        }
        QVERIFY(!bar.regions.isEmpty());
        QCOMPARE(screen.area(), 0);
    }

    void firstStartPullsCarouselThenFirstPage()
    {
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        QCOMPARE(tab->currentPage(), 2u);
        QCOMPARE(tab->scrollView()->pageControl()->numberOfPages(), 4);
        QCOMPARE(queryValue(m_server->lastRequest("GetInfoListAboutFocus"), "ShowCount"), QStringLiteral("4"));
        const auto page = m_server->lastRequest("GetInfomationList");
        QCOMPARE(queryValue(page, "pageIndex"), QStringLiteral("1"));
        QCOMPARE(queryValue(page, "pageSize"), QStringLiteral("10"));
        QCOMPARE(queryValue(page, "time"), QString());
        // Rows show the decoded server text, in the server's order.
        const ConsultingItemPtr first = tab->consultingManger()->getConsultingItemWithIndex(0);
        const QModelIndex row = tab->listModel()->index(tab->listModel()->rowOfArticle(0));
        QCOMPARE(row.data(JRConsultingListModel::TitleRole).toString(), jr::news::decodeServerText(first->Title()));
        QVERIFY(!row.data(JRConsultingListModel::TitleRole).toString().isEmpty());
        QCOMPARE(tab->scrollView()->desLabel()->text(),
                 jr::news::decodeServerText(tab->consultingManger()->getAboutFocusConsultingItemWithIndex(0)->Title()));
        QVERIFY(toasts().isEmpty());
        // A screen reader reads the list by its name, and its rows by their titles.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(tab->tableView());
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QString::fromUtf8("资讯列表"));
        QCOMPARE(list->child(row.row())->text(QAccessible::Name), row.data(JRConsultingListModel::TitleRole).toString());
    }

    void dragDownReloadsFromPageOne()
    {
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        wheelToEnd(tab);
        QTRY_COMPARE(tab->listModel()->articleCount(), 20);
        QTRY_VERIFY(idle(tab));
        QCOMPARE(tab->currentPage(), 3u);

        // Back at the top, a drag down past the threshold and release reloads.
        tab->tableView()->verticalScrollBar()->setValue(0);
        QWidget *vp = tab->tableView()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(180, 300));
        for (int y = 310; y <= 470; y += 20)
            QTest::mouseMove(vp, QPoint(180, y));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(180, 470));
        QTRY_COMPARE(tab->tableView()->pullToRefreshState(), jr::RefreshableListView::Loading);
        QTRY_VERIFY_WITH_TIMEOUT(idle(tab), 15000);
        QCOMPARE(tab->listModel()->articleCount(), 10);
        QCOMPARE(tab->currentPage(), 2u);
        QCOMPARE(queryValue(m_server->lastRequest("GetInfomationList"), "pageIndex"), QStringLiteral("1"));
    }

    void pagingToTheLastPageThenNoMoreWithoutRequest()
    {
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        const quint32 pages = tab->consultingManger()->PageCount();
        QVERIFY(pages > 2);
        for (quint32 page = 2; page <= pages; ++page) {
            wheelToEnd(tab);
            QTRY_COMPARE_WITH_TIMEOUT(tab->currentPage(), page + 1, 10000);
            QTRY_VERIFY(idle(tab));
        }
        const int total = tab->listModel()->articleCount();
        QCOMPARE(total, int(tab->consultingManger()->InfoCount()));
        // Only the rows painted so far asked for their pictures: the reader jumped
        // from end to end, so rows in between never did.
        QVERIFY2(tab->cellDelegate()->thumbnailRequests() < total,
                 qPrintable(QString::number(tab->cellDelegate()->thumbnailRequests())));
        const QString lastAsked = queryValue(m_server->lastRequest("GetInfomationList"), "pageIndex");
        QCOMPARE(lastAsked, QString::number(pages));
        const int rowsHeight = tab->tableView()->viewport()->height();

        clearToasts();
        wheelToEnd(tab);
        QTRY_COMPARE(toasts(), QStringList{QString::fromUtf8("没有更多数据！")});
        QTRY_VERIFY(idle(tab));
        QCOMPARE(queryValue(m_server->lastRequest("GetInfomationList"), "pageIndex"), lastAsked);
        QCOMPARE(tab->listModel()->articleCount(), total);
        QCOMPARE(tab->currentPage(), pages + 1);
        // The end is answered each time it is reached.
        clearToasts();
        wheelToEnd(tab);
        QTRY_COMPARE(toasts(), QStringList{QString::fromUtf8("没有更多数据！")});

        // The toast hides no part of the last row: the list moves it up clear of the
        // toast while it shows, and back once it has gone.
        QWidget *window = tab->window();
        jr::ProgressHUD *toast = nullptr;
        for (auto *hud : window->findChildren<jr::ProgressHUD *>())
            if (hud->isShowing() && hud->detailsLabelText() == QString::fromUtf8("没有更多数据！"))
                toast = hud;
        QVERIFY(toast);
        const QRect panel = toast->panelRect().translated(toast->mapTo(window, QPoint(0, 0)));
        jr::RefreshableListView *list = tab->tableView();
        QWidget *rows = list->viewport();
        const QRect last = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
        const QRect lastShown(rows->mapTo(window, last.topLeft()), last.size());
        QVERIFY2(!lastShown.intersects(panel), qPrintable(QStringLiteral("row %1,%2 %3x%4, toast %5,%6 %7x%8")
                                                              .arg(lastShown.x()).arg(lastShown.y()).arg(lastShown.width())
                                                              .arg(lastShown.height()).arg(panel.x()).arg(panel.y())
                                                              .arg(panel.width()).arg(panel.height())));
        QVERIFY(rows->rect().contains(last));
        QTRY_VERIFY_WITH_TIMEOUT(toasts().isEmpty(), 15000);
        QTRY_COMPARE(rows->height(), rowsHeight);
    }

    // The keys alone, in a phone-sized window: End down to the last page, then End once
    // more. The toast hides no part of the last row while it shows, whatever the
    // loading footer did meanwhile.
    void endKeyToTheLastPageKeepsTheLastRowClearOfTheToast()
    {
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QCOMPARE(stage.window.size(), QSize(375, 667));
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        jr::RefreshableListView *list = tab->tableView();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        const quint32 pages = tab->consultingManger()->PageCount();
        QVERIFY(pages > 2);
        for (quint32 page = 2; page <= pages; ++page) {
            QTest::keyClick(list, Qt::Key_End);
            QTRY_COMPARE_WITH_TIMEOUT(tab->currentPage(), page + 1, 10000);
            QTRY_VERIFY(idle(tab));
        }
        const int rowsHeight = list->viewport()->height();

        clearToasts();
        QTest::keyClick(list, Qt::Key_End);
        QTRY_COMPARE(toasts(), QStringList{QString::fromUtf8("没有更多数据！")});
        QWidget *window = tab->window();
        QPointer<jr::ProgressHUD> toast;
        for (auto *hud : window->findChildren<jr::ProgressHUD *>())
            if (hud->isShowing() && hud->detailsLabelText() == QString::fromUtf8("没有更多数据！"))
                toast = hud;
        QVERIFY(toast);
        QWidget *rows = list->viewport();
        const auto clash = [&]() -> QString {
            if (!toast || !toast->isShowing())
                return {};
            const QRect panel = toast->panelRect().translated(toast->mapTo(window, QPoint(0, 0)));
            const QRect last = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
            const QRect shown(rows->mapTo(window, last.topLeft()), last.size());
            if (!rows->rect().contains(last))
                return QStringLiteral("last row %1..%2 out of the rows' %3").arg(last.top()).arg(last.bottom()).arg(rows->height());
            if (shown.intersects(panel))
                return QStringLiteral("last row %1..%2 under the toast %3..%4")
                    .arg(shown.top()).arg(shown.bottom()).arg(panel.top()).arg(panel.bottom());
            return {};
        };
        // Looked at every few turns of the loop for as long as the toast shows.
        QString seen;
        while (toast && toast->isShowing() && seen.isEmpty()) {
            seen = clash();
            QTest::qWait(20);
        }
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        QTRY_VERIFY_WITH_TIMEOUT(toasts().isEmpty(), 15000);
        QTRY_COMPARE(rows->height(), rowsHeight);
    }

    // The wheel reaches the end again in the moment between a page's reply and the
    // raise of the page number: nothing more is asked, no row shows twice.
    void wheelBetweenAReplyAndThePageNumber()
    {
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        QVERIFY(tab->consultingManger()->PageCount() > 3);

        bool armed = false;
        int wheelsInTheGap = 0;
        auto gap = connect(tab->tableView(), &jr::RefreshableListView::infiniteScrollingStateChanged, tab,
                           [&](int state) {
                               if (!armed || state != jr::RefreshableListView::Stopped)
                                   return;
                               armed = false;
                               ++wheelsInTheGap;
                               wheelToEnd(tab);
                           });
        armed = true;
        wheelToEnd(tab);
        QTRY_COMPARE_WITH_TIMEOUT(wheelsInTheGap, 1, 10000);
        // A second request would have gone out in the gap, before the number rose:
        // the list is idle at page 3 only once it has landed too.
        QTRY_VERIFY_WITH_TIMEOUT(idle(tab) && tab->currentPage() >= 3, 10000);
        disconnect(gap);
        QCOMPARE(tab->consultingManger()->numbersOfInfoCount(), 20);
        QTRY_COMPARE(tab->listModel()->articleCount(), 20);
        QCOMPARE(tab->currentPage(), 3u);
        QSet<QString> ids;
        for (int i = 0; i < tab->listModel()->articleCount(); ++i)
            ids.insert(tab->consultingManger()->getConsultingItemWithIndex(i)->InfoId());
        QCOMPARE(ids.size(), 20);

        // The next reach of the end goes on with page 3.
        wheelToEnd(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->currentPage(), 4u, 10000);
        QTRY_VERIFY(idle(tab));
        QCOMPARE(queryValue(m_server->lastRequest("GetInfomationList"), "pageIndex"), QStringLiteral("3"));
        QCOMPARE(tab->listModel()->articleCount(), 30);
    }

    // The first screen's pictures (carousel and rows) come from a server that holds
    // every one of them open. They take no connection the web services need: a login
    // asked meanwhile reaches the stand-in and is answered.
    void loginPassesPicturesHeldOpen()
    {
        jr::test::HoldingRelay relay(m_server->port(), "/images/");
        QVERIFY(throughRelay(relay));
        const auto back = qScopeGuard([this] { AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl())); });
        jr::ImageLoader *pictures = jr::ImageLoader::shared();
        // Held for as long as the test runs: the login must not wait for a picture to give up.
        const int transfer = pictures->transferTimeoutMs();
        const int deadline = pictures->deadlineMs();
        pictures->setTimeouts(0, 0);
        const auto timeouts = qScopeGuard([=] { pictures->setTimeouts(transfer, deadline); });

        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        // Six a host is all the connections the client opens: every one holds a picture.
        QTRY_COMPARE_WITH_TIMEOUT(relay.held(), 6, 15000);

        std::optional<jr::WebServiceResult> login;
        AFWebServiceClient::sharedClient()->validateUserWithUserName(
            QStringLiteral("demo"), QStringLiteral("demo2026"), [&](const jr::WebServiceResult &r) { login = r; });
        QTRY_VERIFY_WITH_TIMEOUT(login.has_value(), 15000);
        QVERIFY2(login->ok(), qPrintable(login->ok() ? QString() : login->error().toString()));
        QCOMPARE(login->reply().result(), QStringLiteral("1"));
        QCOMPARE(m_server->lastRequest("ValidateUser").path, QStringLiteral("/UsersManagement.asmx/ValidateUser"));
        QCOMPARE(relay.held(), 6);
    }

    // The carousel's pictures come from a server that answers 404 for every one. Each
    // is asked for once however often the pages turn, not again at every turn.
    void failedCarouselPictureIsNotAskedAtEveryTurn()
    {
        jr::test::HoldingRelay relay(m_server->port(), "/images/focus/", jr::test::HoldingRelay::Taken::NotFound);
        QVERIFY(throughRelay(relay));
        const auto back = qScopeGuard([this] { AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl())); });
        jr::ImageLoader *pictures = jr::ImageLoader::shared();

        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->scrollView()->pageControl()->numberOfPages(), 4, 15000);
        QTRY_VERIFY(idle(tab));
        QSet<QUrl> focus;
        for (int i = 0; i < 4; ++i)
            focus << QUrl(tab->consultingManger()->getAboutFocusConsultingItemWithIndex(i)->HotImage());
        QCOMPARE(focus.size(), 4);
        const auto settled = [&] {
            return std::none_of(focus.cbegin(), focus.cend(), [&](const QUrl &u) { return pictures->isDownloading(u); });
        };
        // Two rounds of the four pages, each turn once its pictures have failed.
        JRScrollView *pager = tab->scrollView()->scrollView();
        for (int turn = 1; turn <= 8; ++turn) {
            QTRY_VERIFY(settled());
            pager->setActiveIndex(turn % 4);
        }
        QTRY_VERIFY(settled());
        QCOMPARE(relay.heldInAll(), 4);
    }

    // The rows' and the carousel's pictures fail at first (404), then the server has
    // them again. A pull, the network coming back, or the failures' time running out
    // (shortened here from its minute) brings them into view, with no restart.
    void failedPicturesComeBack_data() { addComebackRows(); }
    void failedPicturesComeBack()
    {
        QFETCH(QString, when);
        jr::test::HoldingRelay relay(m_server->port(), "/images/", jr::test::HoldingRelay::Taken::NotFound);
        const PicturesThrough through(*m_server, relay, when);
        jr::ImageLoader *pictures = jr::ImageLoader::shared();
        QSignalSpy loaded(pictures, &jr::ImageLoader::imageLoaded);

        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        QWidget *rows = tab->tableView()->viewport();
        const QModelIndex first = tab->listModel()->index(tab->listModel()->rowOfArticle(0));
        const QUrl thumb = first.data(JRConsultingListModel::ImageUrlRole).toUrl();
        const QUrl focus(tab->consultingManger()->getAboutFocusConsultingItemWithIndex(0)->HotImage());
        QTRY_VERIFY_WITH_TIMEOUT(pictureFailed(loaded, thumb) && pictureFailed(loaded, focus), 15000);
        const QColor served = servedColour(*m_server, thumb);
        QSet<QRgb> carouselColours;
        for (int i = 0; i < 4; ++i)
            carouselColours << servedColour(*m_server, QUrl(tab->consultingManger()->getAboutFocusConsultingItemWithIndex(i)->HotImage())).rgb();
        const auto thumbnailShown = [&] {
            const QRect row = tab->tableView()->visualRect(first);
            const QPoint middle = row.topLeft() + JRConsultingCell::layoutForWidth(row.width()).image.center().toPoint();
            return sameColour(paintedColour(rows, middle), served);
        };
        QWidget *carousel = tab->scrollView();
        const auto carouselShown = [&] {
            const QColor c = paintedColour(carousel, QPoint(carousel->width() / 2, carousel->height() / 3));
            return std::any_of(carouselColours.cbegin(), carouselColours.cend(), [&](QRgb rgb) { return sameColour(c, rgb); });
        };
        QVERIFY(!thumbnailShown());
        QVERIFY(!carouselShown());

        relay.setHeldPrefix({});
        if (when == QLatin1String("pull")) {
            wheelPull(tab);
            QTRY_VERIFY_WITH_TIMEOUT(idle(tab), 15000);
        } else if (when == QLatin1String("network")) {
            networkGoesAndComesBack();
        }
        QTRY_VERIFY_WITH_TIMEOUT(thumbnailShown(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(carouselShown(), 15000);
    }

    // The reader reaches the end (page 2 is asked), wheels back to the top and pulls;
    // page 2 lands while the pull's carousel is still on its way. The pull then asks
    // page 1, not page 2 again: the first ten rows, each once, and paging goes on
    // from page 2.
    void pullWhileAScrolledPageLoads()
    {
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        const QStringList firstPage = shownIds(tab);

        // Page 2 comes 1.5 s after it is asked, the pull's carousel 4.5 s after the pull.
        QVERIFY(m_server->setFault(QStringLiteral("GetInfomationList"), TestServer::FaultDelay, 1500));
        QVERIFY(m_server->setFault(QStringLiteral("GetInfoListAboutFocus"), TestServer::FaultDelay, 4500));
        wheelToEnd(tab);
        QTRY_COMPARE(queryValue(m_server->lastRequest("GetInfomationList"), "pageIndex"), QStringLiteral("2"));
        wheelPull(tab);
        QTRY_COMPARE(tab->tableView()->pullToRefreshState(), jr::RefreshableListView::Loading);

        QTRY_COMPARE_WITH_TIMEOUT(queryValue(m_server->lastRequest("GetInfomationList"), "pageIndex"),
                                  QStringLiteral("1"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(tab), 20000);
        QCOMPARE(shownIds(tab), firstPage);
        QCOMPARE(tab->consultingManger()->numbersOfInfoCount(), 10);
        QCOMPARE(tab->currentPage(), 2u);

        QVERIFY(m_server->clearFaults());
        wheelToEnd(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->currentPage(), 3u, 10000);
        QTRY_VERIFY(idle(tab));
        QCOMPARE(queryValue(m_server->lastRequest("GetInfomationList"), "pageIndex"), QStringLiteral("2"));
        const QStringList twoPages = shownIds(tab);
        QCOMPARE(twoPages.size(), 20);
        QCOMPARE(QSet<QString>(twoPages.cbegin(), twoPages.cend()).size(), 20);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("pageAsked");       // the page request went out
        QTest::addColumn<bool>("infiniteAfter");   // infinite scrolling still on
        QTest::newRow("carousel: server error") << "GetInfoListAboutFocus" << TestServer::FaultServerError << false << true;
        QTest::newRow("carousel: not a reply") << "GetInfoListAboutFocus" << TestServer::FaultHtml << false << true;
        QTest::newRow("page: server error") << "GetInfomationList" << TestServer::FaultServerError << true << false;
        QTest::newRow("page: cut reply") << "GetInfomationList" << TestServer::FaultTruncatedJson << true << false;
    }

    void failures()
    {
        QFETCH(QString, method);
        QFETCH(QString, fault);
        QFETCH(bool, pageAsked);
        QFETCH(bool, infiniteAfter);
        // A first good pull, so the rows to keep are there.
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        const ConsultingItemPtr firstRow = tab->listModel()->itemAtRow(1);
        // A page-1 request clears the paging stamp before it goes out.
        QVERIFY(!tab->consultingManger()->time().isEmpty());

        QVERIFY(m_server->setFault(method, fault));
        clearToasts();
        tab->tableView()->triggerPullToRefresh();
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{QString::fromUtf8("获取资讯列表失败！")}, 10000);
        QTRY_VERIFY(idle(tab));
        QCOMPARE(tab->listModel()->articleCount(), 10);
        QCOMPARE(tab->listModel()->itemAtRow(1), firstRow);
        QCOMPARE(tab->currentPage(), 2u); // the page after those shown
        QCOMPARE(tab->consultingManger()->time().isEmpty(), pageAsked);
        QCOMPARE(tab->tableView()->showsInfiniteScrolling(), infiniteAfter);
    }

    // A pull that cannot be read leaves the pages shown and the next one after them:
    // the end of the list asked page 1 again, and thirty articles fell back to ten.
    void aFailedPullKeepsThePagesShown_data()
    {
        QTest::addColumn<bool>("serverGone");
        QTest::newRow("the carousel fails") << false;
        QTest::newRow("no server answers") << true;
    }
    void aFailedPullKeepsThePagesShown()
    {
        QFETCH(bool, serverGone);
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        for (int shown = 20; shown <= 30; shown += 10) {
            wheelToEnd(tab);
            QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), shown, 15000);
            QTRY_VERIFY(idle(tab));
        }
        const ConsultingItemPtr last = tab->listModel()->itemAtRow(tab->listModel()->rowOfArticle(29));

        const auto outage = m_server->outage(QStringLiteral("GetInfoListAboutFocus"), serverGone);
        QVERIFY(outage.taken());
        clearToasts();
        tab->tableView()->triggerPullToRefresh();
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{QString::fromUtf8("获取资讯列表失败！")}, 15000);
        QTRY_VERIFY(idle(tab));
        QCOMPARE(tab->listModel()->articleCount(), 30);
        QCOMPARE(tab->currentPage(), 4u);

        if (serverGone)
            QVERIFY(m_server->restartOnSamePort());
        else
            QVERIFY(m_server->clearFaults());
        wheelToEnd(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 40, 15000);
        QTRY_VERIFY(idle(tab));
        QCOMPARE(queryValue(m_server->lastRequest("GetInfomationList"), "pageIndex"), QStringLiteral("4"));
        QCOMPARE(tab->listModel()->itemAtRow(tab->listModel()->rowOfArticle(29)), last);
    }

    void archiveShowsTheLastRunWithTheServerDown()
    {
        QStringList titles;
        {
            auto *tab = new JRConsultingController;
            Stage stage(tab);
            QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
            QTRY_VERIFY(idle(tab));
            for (int i = 0; i < 10; ++i)
                titles << tab->listModel()->index(tab->listModel()->rowOfArticle(i))
                              .data(JRConsultingListModel::TitleRole).toString();
        }
        m_server->stop();

        auto *tab = new JRConsultingController;
        tab->resize(375, 603);
        tab->loadViewIfNeeded();
        // Before any reply: the archived rows and carousel pages.
        QCOMPARE(tab->listModel()->articleCount(), 10);
        QCOMPARE(tab->scrollView()->pageControl()->numberOfPages(), 4);
        Stage stage(tab);
        QStringList shown;
        for (int i = 0; i < 10; ++i)
            shown << tab->listModel()->index(tab->listModel()->rowOfArticle(i)).data(JRConsultingListModel::TitleRole).toString();
        QCOMPARE(shown, titles);
        // The pull fails and leaves them on screen.
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{QString::fromUtf8("获取资讯列表失败！")}, 15000);
        QTRY_VERIFY(idle(tab));
        QCOMPARE(tab->listModel()->articleCount(), 10);
        QCOMPARE(tab->scrollView()->pageControl()->numberOfPages(), 4);
    }

    void layoutForTheWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }

    // Rows and carousel are as wide as the window on a phone, and on a wide window a
    // column as wide as an article's body in its middle; never a stretched row.
    void layoutForTheWidth()
    {
        QFETCH(QSize, size);
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        stage.window.resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        QTRY_COMPARE(tab->width(), size.width());
        jr::RefreshableListView *list = tab->tableView();
        const int bar = list->verticalScrollBar()->width();
        const QRect rowRect = list->visualRect(tab->listModel()->index(1));
        const QRect row(list->viewport()->mapTo(tab, rowRect.topLeft()), rowRect.size());
        const QRect carousel(tab->scrollView()->mapTo(tab, QPoint()), tab->scrollView()->size());
        if (size.width() < 680 + bar) {
            QCOMPARE(row.left(), 0);
            QCOMPARE(row.width(), size.width() - bar);
        } else {
            QCOMPARE(row.width(), 680);
            QCOMPARE(row.left(), (size.width() - 680) / 2);
            // Beside the column, the list's grey.
            const QImage shot = stage.window.grab().toImage();
            QCOMPARE(shot.pixelColor(row.left() / 2, tab->mapTo(&stage.window, row.center()).y()),
                     QColor(0xf0, 0xf0, 0xf0));
        }
        QCOMPARE(carousel.left(), row.left());
        QCOMPARE(carousel.width(), row.width());
        // The caption keeps its dark band and white text in the column too.
        QWidget *footer = tab->scrollView()->findChild<QWidget *>(QStringLiteral("footerView"));
        QVERIFY(footer);
        QCOMPARE(footer->palette().color(footer->backgroundRole()), QColor(0, 0, 0, 128));
        auto *caption = footer->findChild<QLabel *>();
        QVERIFY(caption);
        QCOMPARE(caption->palette().color(caption->foregroundRole()), QColor(Qt::white));
    }

    void aRowShowsItsTextAtItsWidth_data()
    {
        QTest::addColumn<int>("firstWidth");
        QTest::addColumn<int>("secondWidth");
        QTest::addColumn<bool>("textChanges");
        QTest::newRow("a phone, then the wide column") << 375 << 680 << false;
        QTest::newRow("the wide column, then a phone") << 680 << 375 << false;
        QTest::newRow("the text changes") << 375 << 375 << true;
        QTest::newRow("the text changes on a narrower row") << 375 << 320 << true;
    }

    // A row keeps its title and summary laid out between paints: painted again at
    // another width, or after its article changed, it shows the text it now has, as a
    // row painted for the first time does, never the lines it showed before.
    void aRowShowsItsTextAtItsWidth()
    {
        QFETCH(int, firstWidth);
        QFETCH(int, secondWidth);
        QFETCH(bool, textChanges);
        const auto encode = [](const QString &text) {
            return QString::fromLatin1(text.toUtf8().toBase64()).replace('+', '_').replace('/', '*').replace('=', '%');
        };
        const QString title = QStringLiteral("2026年证券从业资格考试报名时间公布及考前注意事项");
        const QString summary = QStringLiteral("考生应当重点掌握本章的核心概念，结合历年真题理解命题思路，"
                                               "做到知识点与题型一一对应，考前再通读一遍教材要点。");
        const QString newTitle = QStringLiteral("基金从业资格考试成绩查询入口已经开通");
        const QString newSummary = QStringLiteral("成绩合格的考生可以登录报名系统查询并打印成绩单。");
        auto item = std::make_shared<ConsultingItem>();
        item->setInfoId(QStringLiteral("1"));
        item->setTitle(encode(title));
        item->setDescription(encode(summary));
        item->setPubDate(QStringLiteral("2025-12-10 09:00:00"));
        item->setHits(QStringLiteral("1626"));
        JRConsultingListModel model;
        model.setItems({item});
        QListView view;
        view.setModel(&model);
        auto *cell = new JRConsultingCell(&view);
        // What a row at `width` shows, painted by `by`.
        const auto drawn = [&](JRConsultingCell *by, int width) {
            DrawnTexts device;
            QPainter painter(&device);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, width, JRConsultingCell::kRowHeight);
            option.state = QStyle::State_Enabled;
            by->paint(&painter, option, model.index(0));
            painter.end();
            return device.joined();
        };
        // A row painted for the first time: nothing kept from before.
        const auto fresh = [&](int width) {
            QListView other;
            JRConsultingCell first(&other);
            return drawn(&first, width);
        };

        const QString before = drawn(cell, firstWidth);
        QCOMPARE(before, fresh(firstWidth));
        QVERIFY2(before.startsWith(title.left(10)), qPrintable(before));
        // On a phone the title and the summary are cut, each ending in "…".
        if (firstWidth == 375)
            QCOMPARE(before.count(QStringLiteral("…")), 2);
        if (textChanges) {
            item->setTitle(encode(newTitle));
            item->setDescription(encode(newSummary));
            QVERIFY(model.refreshItem(item));
        }
        const QString after = drawn(cell, secondWidth);
        QCOMPARE(after, fresh(secondWidth));
        if (textChanges) {
            // The new title and the whole of the short new summary; nothing of the old texts.
            QVERIFY2(after.startsWith(newTitle.left(10)), qPrintable(after));
            QVERIFY2(after.contains(newSummary), qPrintable(after));
            QVERIFY2(!after.contains(title.left(6)) && !after.contains(summary.left(6)), qPrintable(after));
        } else if (secondWidth == 680) {
            // The wide column has room for the whole title and summary.
            QVERIFY2(after.startsWith(title + summary), qPrintable(after));
            QVERIFY2(!after.contains(QStringLiteral("…")), qPrintable(after));
        } else {
            QCOMPARE(after.count(QStringLiteral("…")), 2);
        }
        QCOMPARE(after.endsWith(QStringLiteral("2025-12-10 09:00:00")), true);
    }

    // A list of 10,240 articles (the stand-in's 240 and 10,000 older ones) paged to
    // the end: its far rows read and speak as the first ones do, the keys reach its
    // end and its top, and the reader's passing leaves no picture of a passed row in
    // memory.
    void tenThousandRows()
    {
        auto server = startServer();
        QVERIFY2(server->isRunning(), "the stand-in server did not start");
        QCOMPARE(server->addArticles(10000), 10240);
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(idle(tab));
        tab->removeTimer();
        // The reader pages to the end; each page is appended, the rows before it stay.
        JRConsultingListModel *model = tab->listModel();
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        const ConsultingItemPtr first = model->itemAtRow(1);
        // The pictures the rows painted on the way showed.
        QSet<QUrl> rowPictures;
        QObject::connect(jr::ImageLoader::shared(), &jr::ImageLoader::imageLoaded, tab,
                         [&](const QUrl &url, bool ok) {
                             if (ok && url.path().startsWith(QLatin1String("/images/news/")))
                                 rowPictures.insert(url);
                         });
        while (model->articleCount() < 10240) {
            const int before = model->articleCount();
            wheelToEnd(tab);
            QVERIFY(QTest::qWaitFor([&] { return model->articleCount() > before && idle(tab); }, 10000));
        }
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model->itemAtRow(1), first);
        QCOMPARE(model->articleCount(), 10240);
        QCOMPARE(model->rowCount(), 10241); // the carousel's row first

        // Every row shows and speaks its own article, the last as the first.
        for (const int article : {0, 9, 10, 5000, 10239}) {
            const QModelIndex row = model->index(model->rowOfArticle(article));
            const ConsultingItemPtr item = model->itemAtRow(row.row());
            QCOMPARE(item, tab->consultingManger()->InfoList().at(article));
            const QString title = jr::news::decodeServerText(item->Title());
            QVERIFY(!title.isEmpty());
            QCOMPARE(row.data(Qt::DisplayRole).toString(), title);
            QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), title);
            const QString said = row.data(Qt::AccessibleDescriptionRole).toString();
            QVERIFY2(said.contains(QStringLiteral("阅读%1次").arg(item->Hits())), qPrintable(said));
            QVERIFY2(said.endsWith(QString::fromUtf8("，") + item->PubDate()), qPrintable(said));
            QCOMPARE(row.data(JRConsultingListModel::IsLastRole).toBool(), article == 10239);
        }

        // The keys reach the end; what the list speaks follows them.
        JRConsultingListView *list = tab->tableView();
        list->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down); // the first key takes the first article
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentIndex().row(), 10240);
        QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 10239);
        QAccessibleInterface *listFace = QAccessible::queryAccessibleInterface(list);
        QVERIFY(listFace);
        QAccessibleInterface *cell = listFace->child(10239);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), model->index(10239).data(Qt::DisplayRole).toString());
        QVERIFY(cell->text(QAccessible::Description).contains(QString::fromUtf8("阅读")));
        QVERIFY(cell->state().focused);
        // Home, from the end: the first article, with the carousel above it in view
        // (the carousel's own row is none to stand on).
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(list->currentIndex().row(), 1);
        QTRY_COMPARE(list->verticalScrollBar()->value(), 0);
        QTRY_COMPARE(tab->scrollView()->geometry().top(), 0);

        // Off the disk, the picture of a row the reader passed is nowhere: the row
        // keeps its thumbnail only, not the picture for every row once painted.
        QCoreApplication::processEvents();
        QVERIFY2(rowPictures.size() > 1000, qPrintable(QString::number(rowPictures.size())));
        jr::ImageLoader *loader = jr::ImageLoader::shared();
        loader->clearDiskCache();
        int kept = 0;
        for (const QUrl &url : std::as_const(rowPictures))
            kept += loader->cachedImage(url).isNull() ? 0 : 1;
        QCOMPARE(kept, 0);
    }

    // A page arriving at the end of 10,000 rows measures its own rows, not the list's:
    // the line the former last row takes under it repaints that row only.
    void aPageAtRowTenThousandMeasuresItsOwnRows()
    {
        struct CountingCell : JRConsultingCell {
            using JRConsultingCell::JRConsultingCell;
            mutable int measured = 0;
            QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
            {
                ++measured;
                return JRConsultingCell::sizeHint(option, index);
            }
        };
        QList<ConsultingItemPtr> records;
        for (int i = 1; i <= 10010; ++i) {
            auto item = std::make_shared<ConsultingItem>();
            item->setInfoId(QString::number(i));
            item->setTitle(QString::fromLatin1(QStringLiteral("基金从业考点（%1）").arg(i).toUtf8().toBase64()));
            item->setPubDate(QStringLiteral("2025-12-10 09:00:00"));
            item->setHits(QStringLiteral("1626"));
            records << item;
        }
        JRConsultingListView view;
        JRConsultingListModel model;
        model.setHeaderHeight(JRConsultingController::kCarouselHeight);
        model.setItems(records.mid(0, 10000));
        view.setModel(&model);
        auto *cell = new CountingCell(&view);
        view.setItemDelegate(cell);
        view.addInfiniteScrollingWithActionHandler([] {});
        view.resize(375, 603);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        view.triggerInfiniteScrolling();
        QCOMPARE(view.infiniteScrollingState(), jr::RefreshableListView::Loading);
        const QRect formerLast = view.visualRect(model.index(10000));

        cell->measured = 0;
        view.stopAnimating();
        model.setItems(records);
        view.viewport()->repaint();
        QCOMPARE(model.rowCount(), 10011);
        QVERIFY2(cell->measured < 100, qPrintable(QString::number(cell->measured)));
        // The page lies right under the rows before it, which stay where they were.
        QCOMPARE(view.visualRect(model.index(10000)), formerLast);
        QCOMPARE(view.visualRect(model.index(10001)).top(), formerLast.bottom() + 1);
        QVERIFY(!model.index(10000).data(JRConsultingListModel::IsLastRole).toBool());
        QVERIFY(model.index(10010).data(JRConsultingListModel::IsLastRole).toBool());
    }

    void carouselScrollsWithTheListAndItsTimerFollowsTheTab()
    {
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->scrollView()->pageControl()->numberOfPages(), 4, 15000);
        QTRY_VERIFY(idle(tab));
        QVERIFY(tab->isTimerRunning());
        QVERIFY(tab->scrollView()->isTimerRunning());
        // Once the pull strip has slid away, the carousel is at the top.
        QTRY_COMPARE(tab->scrollView()->geometry().top(), 0);
        QCOMPARE(tab->scrollView()->height(), JRConsultingController::kCarouselHeight);
        // The first article row sits right under the carousel and both move together.
        const QModelIndex firstRow = tab->listModel()->index(1);
        QCOMPARE(tab->tableView()->visualRect(firstRow).top(), JRConsultingController::kCarouselHeight);
        tab->tableView()->verticalScrollBar()->setValue(100);
        QCOMPARE(tab->scrollView()->geometry().top(), -100);
        QCOMPARE(tab->tableView()->visualRect(firstRow).top(), JRConsultingController::kCarouselHeight - 100);

        tab->removeTimer(); // the app went to the background
        QVERIFY(!tab->isTimerRunning());
        QVERIFY(!tab->scrollView()->isTimerRunning());
        tab->addTimer(); // and became active again
        QVERIFY(tab->scrollView()->isTimerRunning());
        // A screen pushed over the tab stops it; coming back starts it again.
        auto *over = new JRBaseController;
        stage.nav->pushViewController(over, false);
        QTRY_VERIFY(!tab->scrollView()->isTimerRunning());
        stage.nav->popViewControllerAnimated(false);
        QTRY_VERIFY(tab->scrollView()->isTimerRunning());
    }
};

int main(int argc, char **argv)
{
    jr::test::IsolatedEnvironment isolation;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    TstNewsTab tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_news_tab.moc"
