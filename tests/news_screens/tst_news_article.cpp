// The article page in its web view against the stand-in server: opening from the
// list, the header and the read count, text sizing through the page script, links
// kept out of the view, the push of an article, and the no-network cover.
#include "NewsScreenTestSupport.h"

#include "news/core/ConsultingManger.h"
#include "news/core/JRConsultingFileManger.h"
#include "news/core/NewsText.h"
#include "news/screens/JRArticlePage.h"
#include "news/screens/JRAspectImageView.h"
#include "news/screens/JRCommentToolBar.h"
#include "ui/views/JRTextView.h"
#include "ui/views/JRFormField.h"
#include "account/core/JRCenterInfo.h"
#include "tests/support/TypeText.h"
#include "news/screens/JRCommentsController.h"
#include "news/screens/JRConsultingCell.h"
#include "news/screens/JRConsultingController.h"
#include "news/screens/JRConsultingDetailController.h"
#include "platform/core/Analytics.h"

#include "tests/support/FocusWalk.h"
#include "tests/support/TestIsolation.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QMenu>
#include <optional>
#include <QDir>
#include <QSet>
#include <QLabel>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include "ui/widgets/JRHUDManager.h"
#include "platform/widgets/ProgressHUD.h"
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

using namespace newstest;

namespace {

// Runs the script and waits for its result by spinning the event loop for up to 10 s. On timeout
// it returns the string "<no answer>", so a caller's comparison fails with a readable value
// instead of blocking. The result slot is shared with the callback, so a reply that arrives after
// this function has returned writes into memory that is still alive.
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    // The answer may come after a timeout; it must not land on a dead frame.
    auto answer = std::make_shared<std::optional<QVariant>>();
    // ApplicationWorld shares the DOM with the page but not its JavaScript globals, so a page
    // script cannot redefine what the query sees.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant &v) { *answer = v; });
    // qWaitFor processes events while it waits, and that is what lets the engine deliver the
    // callback at all.
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, 10000))
        return QStringLiteral("<no answer>");
    return **answer;
}

// Builds the text form that the tests hand to ConsultingItem setters. It is Base64 of the UTF-8
// bytes with '+', '/' and '=' swapped for '_', '*' and '%'. For example, "ab?" becomes "YWI/" and
// then "YWI*", and "a" becomes "YQ==" and then "YQ%%".
QString encode(const QString &text)
{
    // Base64 output never contains '_', '*' or '%', so the three replacements cannot collide with
    // each other.
    return QString::fromLatin1(text.toUtf8().toBase64()).replace('+', '_').replace('/', '*').replace('=', '%');
}

// Returns the last tab-separated field of every analytics log line that contains a tab followed by
// id. For example, the line "x\tFontResize\tA" yields "A". If the log cannot be opened, the list
// is empty, so counts on it read 0.
QStringList analyticsEvents(const QString &id)
{
    QFile f(jr::Analytics::logFilePath());
    QStringList found;
    if (!f.open(QIODevice::ReadOnly))
        return found;
    // The whole log is read on every call, and its lines add up across tests. Callers therefore
    // compare against a count taken earlier rather than against an absolute number.
    for (const QString &line : QString::fromUtf8(f.readAll()).split('\n'))
        if (line.contains(QLatin1Char('\t') + id))
            found << line.section(QLatin1Char('\t'), -1);
    return found;
}

// An article page with the given body, pushed on a stage of its own.
struct ArticleStage {
    // Declared first, so it is built before the stage and destroyed after it. The detail
    // controller keeps a pointer to it for the whole life of the stage.
    ConsultingManger manager;
    // The stage's root is a bare controller, so the article is the second entry on the navigation
    // stack. The back tests wait for the stack to drop to one.
    Stage stage{new JRBaseController};
    // Created in its initializer, so it already exists when the constructor body configures it.
    JRConsultingDetailController *detail = new JRConsultingDetailController;

    // The item has only an id, a title and a body: no hits and no date. It is pushed without
    // animation, so the article is the top controller as soon as construction ends.
    ArticleStage(const QString &id, const QString &title, const QString &bodyHtml)
    {
        auto item = std::make_shared<ConsultingItem>();
        item->setInfoId(id);
        item->setTitle(encode(title));
        item->setContent(encode(bodyHtml));
        detail->setConsultingItem(item);
        detail->setConsultingManger(&manager);
        stage.nav->pushViewController(detail, false);
    }
};

} // namespace

// Every slot starts from the state that init() resets: no server faults, Wi-Fi reachability, no
// recorded link openings and no toasts.
class TstNewsArticle : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and shared by all slots; init() only clears its faults between
    // them.
    std::unique_ptr<TestServer> m_server;
    // Receives the URLs passed to the article page's link opener instead of anything being
    // launched, so the tests can check which links left the view.
    QList<QUrl> m_opened;

    // An article counts as shown once its web view exists and reports a body height above 1 px,
    // that is, once the page has been laid out with content. Almost every test uses this as its
    // wait condition.
    static bool shown(JRConsultingDetailController *d) { return d->webView() && d->bodyHeight() > 1; }

private Q_SLOTS:
    // The analytics key is set before any screen opens, so the reading and font events land in the
    // log that analyticsEvents reads.
    void initTestCase()
    {
        m_server = startServer();
        QVERIFY2(m_server->isRunning(), "the stand-in server did not start");
        jr::Analytics::shared().startWithAppKey(QStringLiteral("news-test"));
        // The opener captures this; the test object lives in main for the whole run, past every
        // slot.
        JRArticlePage::setLinkOpener([this](const QUrl &url) { m_opened << url; });
    }

    void init()
    {
        // clearFaults reports success, and a failure there stops the slot before a stale fault can
        // skew it.
        QVERIFY(m_server->clearFaults());
        // Forcing Wi-Fi makes the screens behave as online whatever the host's network is; the
        // no-network test overrides this for its own run.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        m_opened.clear();
        clearToasts();
    }

    // Passing nullopt drops the forced status, so reachability goes back to its real source after
    // the last test.
    void cleanupTestCase() { JRReachabilityManger::setForcedStatusForTesting(std::nullopt); }

    // Opening a row fetches the body with hitNum 1, shows the header with the hit count plus one,
    // logs the visit and refreshes the row. Returning from comments builds the page again and
    // counts a second reading through UpdateInfoClick.
    void rowOpensItsArticleAndEveryVisitCountsAReading()
    {
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        // The first load must bring ten articles and the pull-to-refresh must have stopped before
        // row geometry is read. Otherwise the click could land on a moving row.
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(tab->tableView()->pullToRefreshState() == jr::RefreshableListView::Stopped);
        const ConsultingItemPtr item = tab->listModel()->itemAtRow(2);
        QVERIFY(item->Content().isEmpty()); // the list reply has no bodies
        // Taken before the visit. If the list says 41 hits, the label must read " 42" after
        // opening and " 43" after coming back from comments.
        const int hits = item->Hits().toInt();
        // Watches the list model, so the test can tell that the row was told about the changed
        // item.
        QSignalSpy rowChanged(tab->listModel(), &QAbstractItemModel::dataChanged);

        const QRect row = tab->tableView()->visualRect(tab->listModel()->index(2));
        QTest::mouseClick(tab->tableView()->viewport(), Qt::LeftButton, {}, row.center());
        auto *detail = qobject_cast<JRConsultingDetailController *>(stage.nav->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->consultingItem(), item);
        // 0 marks an article opened from the list; pushOpensItsArticle expects 1 for one opened
        // from a push.
        QCOMPARE(detail->comeFromType(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        QVERIFY(stage.nav->isNavigationBarHidden());
        // The body request is the last GetInfo the server saw. It names the item's InfoId and asks
        // for one hit.
        const auto fetch = m_server->lastRequest("GetInfo");
        QCOMPARE(queryValue(fetch, "InfoId"), item->InfoId());
        QCOMPARE(queryValue(fetch, "hitNum"), QStringLiteral("1"));
        QVERIFY(!item->Content().isEmpty());
        QCOMPARE(detail->topView()->labelTitle()->text(), jr::news::decodeServerText(item->Title()));
        QCOMPARE(detail->topView()->leftDesLabel()->text(), item->PubDate());
        // The label carries a leading space before the number, as the format shows.
        QCOMPARE(detail->topView()->rightDesLabel()->text(), QStringLiteral(" %1").arg(hits + 1));
        QVERIFY(analyticsEvents("ConsultingDetail").contains(jr::news::decodeServerText(item->Title())));
        QVERIFY(!rowChanged.isEmpty());
        // The body is the server's text, sized to its content inside the page.
        const QString text = evaluate(detail->webView()->page(), "document.body.innerText").toString();
        QVERIFY(text.contains(jr::news::decodeServerText(item->Title())));
        // The page a screen reader lands on is named by the article.
        QCOMPARE(evaluate(detail->webView()->page(), "document.title").toString(),
                 jr::news::decodeServerText(item->Title()));
        // The web view is as tall as its content, so the page never scrolls inside itself; the
        // surrounding scroll view does all the scrolling.
        QVERIFY(detail->bodyHeight() > 100);
        QCOMPARE(detail->webView()->height(), detail->bodyHeight());

        // To the comments and back: the page is built again with one more reading.
        const int builds = detail->builds();
        QTest::mouseClick(detail->toolBar()->commentButton(), Qt::LeftButton);
        auto *comments = qobject_cast<JRCommentsController *>(stage.nav->topViewController());
        QVERIFY(comments);
        QCOMPARE(comments->consultingItem(), item);
        QVERIFY(!stage.nav->isNavigationBarHidden());
        // Waits until the comments screen's currentPage reads 2 before going back.
        QTRY_VERIFY_WITH_TIMEOUT(comments->currentPage() == 2, 10000);
        // Cleared here, so the check below sees only changes made after the return.
        rowChanged.clear();
        stage.nav->popViewControllerAnimated(false);
        // builds() must grow: going back rebuilds the page rather than only showing the old one.
        QTRY_VERIFY(detail->builds() > builds);
        // The reading is counted on its own request, which may still be on its way.
        QTRY_COMPARE(queryValue(m_server->lastRequest("UpdateInfoClick"), "infoId"), item->InfoId());
        // Two readings now: the one from the list click and the one counted on return.
        QCOMPARE(detail->topView()->rightDesLabel()->text(), QStringLiteral(" %1").arg(hits + 2));
        QVERIFY(!rowChanged.isEmpty());
        // The back button of the lower bar leaves the page.
        QTest::mouseClick(detail->toolBar()->returnButton(), Qt::LeftButton);
        // The cast gives both sides the same pointer type, as QTRY_COMPARE needs.
        QTRY_COMPARE(stage.nav->topViewController(), static_cast<jr::ViewController *>(tab));
    }

    // One row per direction: the bound the size must stop at, and the label logged for each press.
    // Starting from 100, four steps of 10 reach 140 or 60.
    void textSizeAtBothEnds_data()
    {
        QTest::addColumn<bool>("enlarge");
        QTest::addColumn<float>("bound");
        QTest::addColumn<QString>("label");
        // A fifth press leaves 140 unchanged and only disables the button.
        QTest::newRow("A+") << true << 140.0f << QString::fromUtf8("放大字体");
        QTest::newRow("A-") << false << 60.0f << QString::fromUtf8("缩小字体");
    }

    void textSizeAtBothEnds()
    {
        QFETCH(bool, enlarge);
        QFETCH(float, bound);
        QFETCH(QString, label);
        auto item = std::make_shared<ConsultingItem>();
        item->setInfoId(QStringLiteral("3"));
        item->setTitle(encode(QString::fromUtf8("字号")));
        item->setContent(encode(QString::fromUtf8("<p>正文一段，用来看字号。</p>")));
        ConsultingManger manager;
        auto *detail = new JRConsultingDetailController;
        detail->setConsultingItem(item);
        detail->setConsultingManger(&manager);
        Stage stage(new JRBaseController);
        stage.nav->pushViewController(detail, false);
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        // The computed font size before any change, in CSS pixels, serves as the base for the
        // scaled check below.
        const double base = evaluate(detail->webView()->page(),
                                     "parseFloat(getComputedStyle(document.body).fontSize)").toDouble();
        QVERIFY(base > 0);
        // Counted before the presses, because the log keeps events from earlier rows and tests.
        const int eventsBefore = analyticsEvents("FontResize").count(label);

        QTest::mouseClick(detail->toolBar()->fontButton(), Qt::LeftButton);
        // The enlarge and shrink buttons live on the tip, so it must be up before they are
        // pressed.
        QTRY_VERIFY(detail->fontTip() && detail->fontTip()->isVisible());
        QAbstractButton *press = enlarge ? detail->fontEnlargerButton() : detail->fontShrinkButton();
        QAbstractButton *other = enlarge ? detail->fontShrinkButton() : detail->fontEnlargerButton();
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(press, Qt::LeftButton);
        // After exactly four presses the size is at the bound.
        QCOMPARE(detail->fontSize(), bound);
        QVERIFY(press->isEnabled()); // greyed only by one more press
        QVERIFY(other->isEnabled());
        QTest::mouseClick(press, Qt::LeftButton);
        QCOMPARE(detail->fontSize(), bound);
        QVERIFY(!press->isEnabled());
        // Five events for five presses: the press that hit the bound is logged too, even though
        // the size did not change.
        QTRY_COMPARE(analyticsEvents("FontResize").count(label), eventsBefore + 5);

        // fontSizeScript is static and only builds text. The %f formatting gives six decimals, so
        // 140 appears as "140.000000" inside the text-size adjust setting.
        const QString script = JRConsultingDetailController::fontSizeScript(bound);
        QVERIFY(script.contains(QStringLiteral("webkitTextSizeAdjust='%1%'").arg(enlarge ? "140.000000" : "60.000000")));
        // The body's inline size is written as a whole percent, such as "140%", and may arrive a
        // little after the click.
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(detail->webView()->page(), "document.body.style.fontSize").toString(),
                                  QStringLiteral("%1%").arg(int(bound)), 10000);
        const double sized = evaluate(detail->webView()->page(),
                                      "parseFloat(getComputedStyle(document.body).fontSize)").toDouble();
        // The size must scale linearly within 0.6 px. A 16 px base at 140% is 22.4 px, so anything
        // from 21.8 to 23.0 passes.
        QVERIFY2(qAbs(sized - base * bound / 100.0) < 0.6, qPrintable(QStringLiteral("%1 vs %2").arg(sized).arg(base)));
        // The size belongs to the page: it stays through the next build.
        detail->onNetworkView();
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(detail->webView()->page(), "document.body.style.fontSize").toString(),
                                  QStringLiteral("%1%").arg(int(bound)), 10000);
    }

    // The body tries to leave in three ways, a meta refresh, a script redirect and an iframe, all
    // aimed at the server's share path. Each of its three links, a web link, a mailto link and a
    // _blank link, must reach the link opener unchanged while the view stays on the article.
    void linksLeaveForTheSystemBrowser()
    {
        const QString frameUrl = m_server->baseUrl() + QStringLiteral("/share/news/1");
        const QString html = QStringLiteral(
            "<meta http-equiv=\"refresh\" content=\"0;url=%1\">"
            "<p><a id=\"web\" href=\"https://example.org/exam?id=7\">考试公告</a></p>"
            "<p><a id=\"mail\" href=\"mailto:service@example.org\">联系我们</a></p>"
            "<p><a id=\"blank\" target=\"_blank\" href=\"http://example.org/new\">新窗口</a></p>"
            "<iframe id=\"frame\" src=\"%1\" width=\"200\" height=\"100\"></iframe>"
            "<script>location.href='%1';</script>").arg(frameUrl);
        ArticleStage article(QStringLiteral("4"), QString::fromUtf8("链接"), html);
        JRConsultingDetailController *detail = article.detail;
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        QWebEnginePage *page = detail->webView()->page();
        // Captured once the article is shown; every later check compares against this address.
        const QUrl pageUrl = page->url();
        QTest::qWait(800); // time for the refresh and the script, were they allowed
        // The address is unchanged, so neither the refresh nor the script navigated the view.
        QCOMPARE(page->url(), pageUrl);
        // The document still holds the first link, so the article's own content is what is loaded.
        QCOMPARE(evaluate(page, "document.getElementById('web') !== null").toBool(), true);

        const QList<QPair<QString, QUrl>> links{
            {QStringLiteral("web"), QUrl(QStringLiteral("https://example.org/exam?id=7"))},
            {QStringLiteral("mail"), QUrl(QStringLiteral("mailto:service@example.org"))},
            {QStringLiteral("blank"), QUrl(QStringLiteral("http://example.org/new"))},
        };
        // The focus proxy is the widget that actually receives input for the web view, so
        // synthetic clicks and keys go to it.
        QWidget *input = detail->webView()->focusProxy();
        QVERIFY(input);
        for (const auto &link : links) {
            // Into view, then a real click on it.
            const QVariantList box = evaluate(page, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                                    ".getBoundingClientRect();return [r.left+r.width/2,"
                                                                    "r.top+r.height/2];})()").arg(link.first)).toList();
            QCOMPARE(box.size(), 2);
            const QPoint inView(int(box.at(0).toDouble()), int(box.at(1).toDouble()));
            // The scroll view works in content coordinates, so the link point is offset by the web
            // view's position inside it.
            detail->scrollView()->ensureVisible(detail->webView()->x() + inView.x(), detail->webView()->y() + inView.y());
            // Emptied per link, so each click must produce exactly one URL: its own href.
            m_opened.clear();
            QTest::mouseClick(input, Qt::LeftButton, {}, inView);
            QTRY_COMPARE_WITH_TIMEOUT(m_opened, QList<QUrl>{link.second}, 10000);
            // Gives a navigation that would follow the click time to start, before the address is
            // checked again.
            QTest::qWait(200);
            QCOMPARE(page->url(), pageUrl);
        }
        // The remote frame never loaded anything.
        QCOMPARE(evaluate(page, "(function(){var f=document.getElementById('frame');"
                                "try{return f.contentDocument?f.contentDocument.body.innerText:'';}catch(e){return 'x';}})()")
                     .toString(),
                 QString());
    }

    // A long body: the wheel over it and the scrolling keys after a click in it
    // move the page; the open comment bar's top row and the toast stay drawn over it;
    // on a wide window the text keeps a readable line length.
    void longBodyScrollsAndStaysUnderWhatIsOverIt()
    {
        // Forty paragraphs make the body well over 2000 px tall, enough for wheel, paging and
        // end-of-page checks.
        QString html;
        for (int i = 0; i < 40; ++i)
            html += QStringLiteral("<p>第%1段：考生应当重点掌握本章的核心概念，结合历年真题理解命题思路，做到知识点与题型一一对应。</p>").arg(i + 1);
        ArticleStage article(QStringLiteral("6"), QString::fromUtf8("长文"), html);
        JRConsultingDetailController *detail = article.detail;
        Stage &stage = article.stage;
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail) && detail->bodyHeight() > 2000, 30000);
        QScrollBar *bar = detail->scrollView()->verticalScrollBar();
        // The outer scroll bar starts at the top; every later value is measured from there.
        QCOMPARE(bar->value(), 0);

        // The wheel over the body's own input widget.
        QWidget *input = detail->webView()->focusProxy();
        QVERIFY(input);
        // A point 40 px down the body, horizontally centred.
        const QPoint inBody(input->width() / 2, 40);
        for (int i = 0; i < 3; ++i) {
            // Each event is one notch down (angle delta -120). It is sent straight to the proxy,
            // and the outer bar must move because the page itself never scrolls.
            QWheelEvent wheel(inBody, input->mapToGlobal(inBody), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(input, &wheel);
        }
        QVERIFY(bar->value() > 0);
        const int wheeled = bar->value();

        // A click in the body, then the keys.
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(input->width() / 2, bar->value() + 20));
        QTest::keyClick(input, Qt::Key_Down);
        QVERIFY(bar->value() > wheeled);
        QTest::keyClick(input, Qt::Key_PageDown);
        const int paged = bar->value();
        // PageDown must move at least one page step beyond where the wheel left the bar.
        QVERIFY(paged >= wheeled + bar->pageStep());
        QTest::keyClick(input, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(input, Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(input, Qt::Key_Space);
        // From the top, Space moves exactly one page step.
        QCOMPARE(bar->value(), bar->pageStep());

        // What the screen shows where the open bar's top row lies is the bar itself.
        QTest::qWait(300);
        // Opens the comment bar over the body; showUnderToolBarView below closes it again.
        detail->showUpToolBarView();
        QTRY_VERIFY(detail->toolBar()->isExpanded());
        QTest::qWait(400); // the bar's move, and a frame of the body under it
        QWidget *toolBar = detail->toolBar();
        // The bar's top 40 px row, in its own coordinates.
        const QRect topRow(0, 0, toolBar->width(), 40);
        QScreen *screen = stage.window.screen();
        const QImage onScreen = screen->grabWindow(stage.window.winId()).toImage().copy(
            QRect(toolBar->mapTo(&stage.window, topRow.topLeft()), topRow.size()));
        const QImage own = toolBar->grab(topRow).toImage();
        // The pixels on screen must match the bar's own rendering, which shows that no web content
        // is composited over that row.
        QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32), own.convertToFormat(QImage::Format_RGB32));
        detail->showUnderToolBarView();

        // The toast after a comment: its box is drawn over the text, not the text over it.
        JRHUDManager::sharedInstance()->showHUDOnView(detail, QString::fromUtf8("发表评论成功！"), [] {});
        jr::ProgressHUD *toast = nullptr;
        // The assignment inside the condition keeps the found toast for the pixel checks below.
        QTRY_VERIFY((toast = stage.window.findChild<jr::ProgressHUD *>()) && toast->isVisible());
        QTest::qWait(500); // faded in
        const QImage screenNow = screen->grabWindow(stage.window.winId()).toImage();
        const QPoint middle = toast->mapTo(&stage.window, toast->rect().center());
        // The box's band above its text: dark all along, where the body has text.
        int dark = 0;
        // Samples 21 points, from -60 to +60 in steps of 6, on a row 22 px above the toast's
        // centre. All of them must be darker than gray 100 for the box to be over the text.
        for (int dx = -60; dx <= 60; dx += 6)
            dark += qGray(screenNow.pixel(middle + QPoint(dx, -22))) < 100;
        QVERIFY2(dark == 21, qPrintable(QString::number(dark)));

        // A wide window: the body stays a readable column, in the middle.
        stage.window.resize(1600, 900);
        QTRY_COMPARE(detail->width(), 1600);
        // 45 × 17 = 765 px is the widest the web view may be.
        QTRY_VERIFY(detail->webView()->width() <= 45 * 17); // at most ~45 characters of 17 px a line
        const int left = detail->webView()->x();
        const int right = detail->scrollView()->viewport()->width() - detail->webView()->geometry().right() - 1;
        // The left and right margins may differ by at most 1 px.
        QVERIFY(qAbs(left - right) <= 1);
        stage.window.resize(375, 667);
        // Back on a phone-sized window, the body spans the viewport less 20 px, that is 10 px a
        // side.
        QTRY_COMPARE(detail->webView()->width(), detail->scrollView()->viewport()->width() - 20);
    }

    // Whatever has the keys, the page's own included, the back keys leave the article.
    void backKeysLeaveFromInsideThePage_data()
    {
        // Each row names how the back request is made: Escape, Alt+Left, or the mouse's back
        // button.
        QTest::addColumn<QString>("input");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Alt+Left") << "altLeft";
        QTest::newRow("mouse back button") << "mouse";
    }
    void backKeysLeaveFromInsideThePage()
    {
        QFETCH(QString, input);
        ArticleStage article(QStringLiteral("6"), QString::fromUtf8("键盘"), QStringLiteral("<p>第一段</p><p>第二段</p>"));
        JRConsultingDetailController *detail = article.detail;
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        QWidget *page = detail->webView()->focusProxy();
        // A click 10 px into the body gives the page's proxy the keyboard focus before the key is
        // sent.
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() / 2, 10));
        QTRY_VERIFY(page->hasFocus());
        if (input == QLatin1String("escape")) {
            QTest::keyClick(page, Qt::Key_Escape);
        } else if (input == QLatin1String("altLeft")) {
            QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
        } else {
            const QPointF at(page->width() / 2.0, 10);
            // The back button is sent as an explicit press and release, whose button states mark
            // it held and then released.
            QMouseEvent press(QEvent::MouseButtonPress, at, page->mapToGlobal(at), Qt::BackButton, Qt::BackButton, Qt::NoModifier);
            QApplication::sendEvent(page, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, page->mapToGlobal(at), Qt::BackButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(page, &release);
        }
        // One controller left means the article was popped back to the root.
        QTRY_COMPARE(article.stage.nav->viewControllers().size(), 1);
    }

    // Tab goes through the page's links, then on to the bar's buttons and back.
    void tabLeavesThePage()
    {
        ArticleStage article(QStringLiteral("6"), QString::fromUtf8("键盘"),
                             QStringLiteral("<p>第一段</p><p><a href=\"http://example.com/a\">链接</a></p>"));
        JRConsultingDetailController *detail = article.detail;
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        // The window is made active so keyboard focus moves as it would for a user.
        QApplication::setActiveWindow(&article.stage.window);
        QWidget *page = detail->webView()->focusProxy();
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() / 2, 10));
        QTRY_VERIFY(page->hasFocus());
        QStringList stops;
        // Twelve Tab presses. Consecutive repeats of the same stop are merged, because while the
        // page moves among its own links the application focus stays on the proxy.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::qWait(100); // the page moves its own focus in its own time
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now);
            // The proxy is recorded as "page"; every other stop is recorded by its accessible
            // name.
            const QString name = now == page ? QStringLiteral("page")
                                             : QAccessible::queryAccessibleInterface(now)->text(QAccessible::Name);
            if (stops.isEmpty() || stops.last() != name)
                stops << name;
        }
        // Every stop says what it is; the page around the body is no stop of its own.
        QVERIFY2(!stops.contains(QString()), qPrintable(stops.join(QLatin1Char(','))));
        // All five of the bar's controls must be reached.
        for (const char *name : {"返回", "来说点什么吧", "评论", "字体大小", "分享"})
            QVERIFY2(stops.contains(QString::fromUtf8(name)), qPrintable(stops.join(QLatin1Char(','))));
        // Round and back into the page: the bar's controls in the order they are seen.
        const int back = int(stops.indexOf(QString::fromUtf8("返回")));
        // Starting at the back button, the next five stops are the bar's controls in their
        // on-screen order.
        QCOMPARE(stops.mid(back, 5), QStringList({QString::fromUtf8("返回"), QString::fromUtf8("来说点什么吧"),
                                                  QString::fromUtf8("评论"), QString::fromUtf8("字体大小"),
                                                  QString::fromUtf8("分享")}));
        // After the bar, Tab goes around into the page again.
        QVERIFY(stops.mid(back).contains(QStringLiteral("page")));

        // From the bar, Shift+Tab and Escape work as from anywhere.
        detail->toolBar()->commentButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(detail->toolBar()->commentButton(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
                 QString::fromUtf8("来说点什么吧"));
        // The field look-alike opens the comment bar from the keys too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(detail->toolBar()->isExpanded());
        QTRY_VERIFY(detail->toolBar()->textView()->hasFocus());
        // Escape in the open bar's text only collapses the bar; the next step shows that the
        // article stays.
        QTest::keyClick(detail->toolBar()->textView(), Qt::Key_Escape);
        QTRY_VERIFY(!detail->toolBar()->isExpanded());
        detail->toolBar()->shareButton()->setFocus(Qt::TabFocusReason);
        // Escape from a bar button leaves the article, as the back keys do from the page.
        QTest::keyClick(detail->toolBar()->shareButton(), Qt::Key_Escape);
        QTRY_COMPARE(article.stage.nav->viewControllers().size(), 1);
    }

    // The body's text can be selected whole and copied from its menu.
    void bodyMenuCopiesAndSelectsAll()
    {
        ArticleStage article(QStringLiteral("6"), QString::fromUtf8("菜单"),
                             QStringLiteral("<p>第一段文字</p><p>第二段文字</p>"));
        JRConsultingDetailController *detail = article.detail;
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        QWidget *page = detail->webView()->focusProxy();
        // Right-clicks 12 px into the body and reports whether the controller's menu appeared
        // within 10 s.
        auto openMenu = [&] {
            QTest::mouseClick(page, Qt::RightButton, {}, QPoint(page->width() / 2, 12));
            return QTest::qWaitFor([&] { return detail->bodyMenu() != nullptr; }, 10000);
        };
        // Finds a menu entry by its exact text, or returns nullptr when none matches.
        auto action = [&](const char *text) -> QAction * {
            for (QAction *a : detail->bodyMenu()->actions())
                if (a->text() == QString::fromUtf8(text))
                    return a;
            return nullptr;
        };
        QVERIFY(openMenu());
        QStringList texts;
        for (QAction *a : detail->bodyMenu()->actions())
            texts << a->text();
        // The menu has exactly two entries in this order, and nothing else.
        QCOMPARE(texts, QStringList({QString::fromUtf8("复制"), QString::fromUtf8("全选")}));
        QVERIFY(!action("复制")->isEnabled()); // nothing selected yet
        // Selects all and closes the menu, so the next opening shows the copy entry's new state.
        action("全选")->trigger();
        detail->bodyMenu()->close();
        // Cleared first, so the text found afterwards can only come from this copy.
        QGuiApplication::clipboard()->clear();
        // The menu is reopened until copy is enabled, since the selection reaches the menu only
        // after a round trip to the page.
        QTRY_VERIFY_WITH_TIMEOUT(openMenu() && action("复制")->isEnabled(), 10000);
        action("复制")->trigger();
        detail->bodyMenu()->close();
        QTRY_VERIFY(QGuiApplication::clipboard()->text().contains(QString::fromUtf8("第一段文字")));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QString::fromUtf8("第二段文字")));
    }

    // A news row's menu opens the article or copies the address it is shared under.
    void rowMenuOpensOrCopiesTheLink()
    {
        // A row's menu has two entries: open, and copy the share address. It can be reached from
        // the mouse or, through the keys, for the current row.
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(tab->tableView()->pullToRefreshState() == jr::RefreshableListView::Stopped);
        jr::RefreshableListView *list = tab->tableView();
        const ConsultingItemPtr item = tab->listModel()->itemAtRow(2);
        const QRect row = list->visualRect(tab->listModel()->index(2));
        // A mouse-reason request at the centre of row 2.
        requestContextMenu(list->viewport(), row.center(), QContextMenuEvent::Mouse);
        QTRY_VERIFY(list->rowMenu());
        QStringList texts;
        for (QAction *a : list->rowMenu()->actions())
            texts << a->text();
        QCOMPARE(texts, QStringList({QString::fromUtf8("打开"), QString::fromUtf8("复制链接")}));
        // The second entry copies the address under which the row's article is shared: the
        // server's base URL, then /share/news/, then the item's InfoId.
        list->rowMenu()->actions().at(1)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("%1/share/news/%2").arg(m_server->baseUrl(), item->InfoId()));
        QCOMPARE(stage.nav->viewControllers().size(), 1); // copying opens nothing

        // From the keys: the current row's menu, whose first entry opens it.
        list->setFocus();
        // The current index decides which row a keyboard-reason menu is for; the point given with
        // it is not on row 2.
        list->setCurrentIndex(tab->listModel()->index(2));
        requestContextMenu(list, QPoint(5, 5), QContextMenuEvent::Keyboard);
        QTRY_VERIFY(list->rowMenu());
        // The first entry opens the article at once, so the top controller is checked with no
        // wait.
        list->rowMenu()->actions().at(0)->trigger();
        auto *detail = qobject_cast<JRConsultingDetailController *>(stage.nav->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->consultingItem(), item);
    }

    void articleIsOneColumn_data()
    {
        // Two phone sizes and one wide window, which sit on either side of the 700 px layout
        // threshold below.
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }

    // The picture, the header and the body line up: across a phone, and as one column
    // in the middle of a wide window (the picture no wider than the text under it).
    void articleIsOneColumn()
    {
        QFETCH(QSize, size);
        ArticleStage article(QStringLiteral("6"), QString::fromUtf8("版面"), QStringLiteral("<p>正文第一段。</p>"));
        article.stage.window.resize(size);
        JRConsultingDetailController *detail = article.detail;
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        QTRY_COMPARE(detail->width(), size.width());
        // The layout is measured against the scroll viewport's width, not the window's.
        const int W = detail->scrollView()->viewport()->width();
        const QRect picture = detail->pictureView()->geometry();
        const QRect header = detail->topView()->geometry();
        const QRect body = detail->webView()->geometry();
        QCOMPARE(header.left(), picture.left());
        QCOMPARE(header.width(), picture.width());
        QVERIFY(body.left() >= picture.left() && body.right() <= picture.right());
        // The body is inset equally from both sides of the picture.
        QCOMPARE(body.left() - picture.left(), picture.right() - body.right());
        // Up to 700 px wide, the picture spans the viewport and is 220 px tall, and the body is 20
        // px narrower. With W 375 that gives a picture of 375×220 and a body of 355. Wider, both
        // are fixed at 700 and 680 and are centred.
        if (W <= 700) {
            QCOMPARE(picture, QRect(0, 0, W, 220));
            QCOMPARE(body.width(), W - 20);
        } else {
            QCOMPARE(picture.width(), 700);
            QCOMPARE(body.width(), 680);
            QVERIFY(qAbs(picture.left() - (W - picture.right() - 1)) <= 1);
        }
    }

    void pushOpensItsArticle()
    {
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        // A push with relation id "5" puts the article on top synchronously, so it is checked
        // without waiting.
        tab->skipToConsultingDetailWithRelationId(QStringLiteral("5"));
        auto *detail = qobject_cast<JRConsultingDetailController *>(stage.nav->topViewController());
        QVERIFY(detail);
        // 1 marks an article opened from a push, against 0 from the list.
        QCOMPARE(detail->comeFromType(), 1);
        QCOMPARE(detail->infoId(), QStringLiteral("5"));
        // A pushed article gets no delegate.
        QVERIFY(!detail->delegate());
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        // The body comes through GetPushInfo with the relation id, not through GetInfo.
        QCOMPARE(queryValue(m_server->lastRequest("GetPushInfo"), "relationId"), QStringLiteral("5"));
        const ConsultingItemPtr item = detail->consultingItem();
        QVERIFY(!item->Title().isEmpty());
        QCOMPARE(detail->topView()->labelTitle()->text(), jr::news::decodeServerText(item->Title()));
        // A pushed article counts no reading on the device.
        QCOMPARE(detail->topView()->rightDesLabel()->text(), QStringLiteral(" %1").arg(item->Hits().toInt()));
        // The pushed item is not added to the tab's manager, whose lookup returns -1 for it.
        QCOMPARE(tab->consultingManger()->getConsultingIndexWithItem(item), -1);
    }

    // The text-size tip from the keys: opened from its button, its buttons are the
    // next stops and are in the window's accessibility tree; Escape closes it only.
    void textSizeTipByKeys()
    {
        ArticleStage article(QStringLiteral("7"), QString::fromUtf8("字号键"), QStringLiteral("<p>正文</p>"));
        JRConsultingDetailController *detail = article.detail;
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        QApplication::setActiveWindow(&article.stage.window);
        QAbstractButton *font = detail->toolBar()->fontButton();
        font->setFocus(Qt::TabFocusReason);
        // Space on the font button opens the tip and moves focus to its shrink button.
        QTest::keyClick(font, Qt::Key_Space);
        QTRY_VERIFY(detail->fontTip() && detail->fontTip()->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(detail->fontShrinkButton()));
        QVERIFY(jr::test::isOnScreen(detail->fontTip()));
        // The focused button is drawn with its ring: its edge is not the tip's white.
        {
            // Samples the middle of the button's second pixel row, where the focus ring would be
            // drawn. It must be darker than gray 230.
            const QImage ring = detail->fontShrinkButton()->grab().toImage();
            const QRgb edge = ring.pixel(ring.width() / 2, 1);
            QVERIFY2(qGray(edge) < 230, qPrintable(QString::number(qGray(edge))));
        }

        // Both buttons are reached from the window's tree, by their names.
        QStringList names;
        // Walks the accessibility tree depth-first, down to depth 40, and collects the names of
        // every interface not marked invisible.
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *iface, int depth) {
            if (!iface || depth > 40)
                return;
            if (!iface->state().invisible)
                names << iface->text(QAccessible::Name);
            for (int i = 0; i < iface->childCount(); ++i)
                walk(iface->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(&article.stage.window), 0);
        QVERIFY2(names.contains(QString::fromUtf8("放大字体")), qPrintable(names.join(u',')));
        QVERIFY(names.contains(QString::fromUtf8("缩小字体")));

        // From the shrink button, Tab goes next to the enlarge button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(detail->fontEnlargerButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // One press from 100 gives 110.
        QCOMPARE(detail->fontSize(), 110.0f);
        // Left goes back to the shrink button, and Return presses it, bringing the size back to
        // 100.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(detail->fontShrinkButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(detail->fontSize(), 100.0f);

        // Escape closes only the tip: it is gone, focus returns to the font button, and the
        // article stays on the stack.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!detail->fontTip());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(font));
        QCOMPARE(article.stage.nav->viewControllers().size(), 2);
        // A press outside closes it too.
        QTest::mouseClick(font, Qt::LeftButton);
        QTRY_VERIFY(detail->fontTip() && detail->fontTip()->isVisible());
        // A press at (1,1) on the comment button's parent, outside the tip, closes it.
        QTest::mouseClick(detail->toolBar()->commentButton()->parentWidget(), Qt::LeftButton, {}, QPoint(1, 1));
        QTRY_VERIFY(!detail->fontTip());
    }

    // Ctrl with plus, minus and 0 size the text from the page, as in other readers.
    void textSizeKeys_data()
    {
        // Each step is 10, clamped to 60–140. Two Ctrl+= give 120, six Ctrl+plus stop at 140, not
        // 160, and Ctrl+0 resets to 100 whatever came before.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<float>("size");
        QTest::newRow("Ctrl+plus") << QList<int>{Qt::Key_Plus} << 110.0f;
        QTest::newRow("Ctrl+= (plus without Shift)") << QList<int>{Qt::Key_Equal, Qt::Key_Equal} << 120.0f;
        QTest::newRow("Ctrl+minus") << QList<int>{Qt::Key_Minus} << 90.0f;
        QTest::newRow("to the top") << QList<int>(6, Qt::Key_Plus) << 140.0f;
        QTest::newRow("Ctrl+0 after changes") << QList<int>{Qt::Key_Minus, Qt::Key_Minus, Qt::Key_0} << 100.0f;
    }
    void textSizeKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(float, size);
        ArticleStage article(QStringLiteral("8"), QString::fromUtf8("字号快捷键"), QStringLiteral("<p>正文一段</p>"));
        JRConsultingDetailController *detail = article.detail;
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        QApplication::setActiveWindow(&article.stage.window);
        QWidget *page = detail->webView()->focusProxy();
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(page->width() / 2, 10));
        QTRY_VERIFY(page->hasFocus());
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(detail->fontSize(), size);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(detail->webView()->page(), "document.body.style.fontSize").toString(),
                                  QStringLiteral("%1%").arg(int(size)), 10000);
        // No size key leaves the article.
        QCOMPARE(article.stage.nav->viewControllers().size(), 2);
    }

    // The three screens as a reader sees them, with the seeded articles. The pictures
    // go to $JR_SCREENSHOT_DIR when it is set.
    void screensShowTheirContent()
    {
        // When unset, the screenshots are taken and checked but not written.
        const QString dir = qEnvironmentVariable("JR_SCREENSHOT_DIR");
        // Grabs the widget, writes it under name when a directory is given, and returns the image
        // either way.
        auto save = [&](QWidget *w, const QString &name) {
            const QImage image = w->grab().toImage();
            if (!dir.isEmpty())
                image.save(QDir(dir).filePath(name));
            return image;
        };
        // Counts distinct colours on a grid of every 7th pixel. More than 20 is taken as real
        // content drawn, not a blank or single-colour screen.
        auto colours = [](const QImage &image) {
            QSet<QRgb> seen;
            for (int y = 0; y < image.height(); y += 7)
                for (int x = 0; x < image.width(); x += 7)
                    seen.insert(image.pixel(x, y));
            return seen.size();
        };
        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QTRY_COMPARE_WITH_TIMEOUT(tab->listModel()->articleCount(), 10, 15000);
        QTRY_VERIFY(tab->tableView()->pullToRefreshState() == jr::RefreshableListView::Stopped);
        // Gives the list's pictures time to arrive before the grab.
        QTest::qWait(600); // pictures
        QVERIFY(colours(save(&stage.window, QStringLiteral("news-list.png"))) > 20);

        // Opens row 1's article through openArticle with true, then checks the top controller.
        tab->openArticle(tab->listModel()->itemAtRow(1), true);
        auto *detail = qobject_cast<JRConsultingDetailController *>(stage.nav->topViewController());
        QVERIFY(detail);
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        QTest::qWait(800);
        QVERIFY(colours(save(&stage.window, QStringLiteral("news-article.png"))) > 20);
        QTest::mouseClick(detail->toolBar()->fontButton(), Qt::LeftButton);
        QTRY_VERIFY(detail->fontTip() && detail->fontTip()->isVisible());
        if (!dir.isEmpty())
            detail->fontTip()->grab().save(QDir(dir).filePath(QStringLiteral("news-font-tip.png")));
        // The tip is closed before moving on, so it is not left over the comments screen.
        detail->fontTip()->close();

        QTest::mouseClick(detail->toolBar()->commentButton(), Qt::LeftButton);
        auto *comments = qobject_cast<JRCommentsController *>(stage.nav->topViewController());
        QVERIFY(comments);
        QTRY_VERIFY_WITH_TIMEOUT(comments->currentPage() == 2, 10000);
        QTest::qWait(600);
        save(&stage.window, QStringLiteral("news-comments.png"));
        // A click at (40,15) on the entry opens the comment bar for the last screenshot.
        QTest::mouseClick(comments->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
        QTest::qWait(100);
        save(&stage.window, QStringLiteral("news-comments-bar.png"));
    }

    // The comment bar closes over a live page as a screen reader has it: the keys
    // go back to the bar's entry and on into the page, whose engine asks for its
    // parts' accessible interfaces, with every factory of the app installed (a form
    // field installs its own).
    void commentBarClosesOverThePageWithAScreenReader_data()
    {
        // Each row closes the bar one way: with its close button, or by posting.
        QTest::addColumn<bool>("post");
        QTest::newRow("关闭") << false;
        QTest::newRow("发表") << true;
    }
    void commentBarClosesOverThePageWithAScreenReader()
    {
        QFETCH(bool, post);
        JRFormTextField field;
        // Turns accessibility on, so interfaces are created as they would be for a screen reader.
        QAccessible::setActive(true);
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
        JRCenterInfo::sharedInstance().setIsLogin(true);
        // Switches accessibility off and logs out on every exit from the slot, including a failed
        // check that returns early.
        const auto restore = qScopeGuard([] {
            QAccessible::setActive(false);
            JRCenterInfo::sharedInstance().setIsLogin(false);
        });
        ArticleStage article(QStringLiteral("6"), QString::fromUtf8("读屏"), QStringLiteral("<p>第一段</p>"));
        JRConsultingDetailController *detail = article.detail;
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        QApplication::setActiveWindow(&article.stage.window);
        QTest::mouseClick(detail->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
        // Checked with no wait: the click expands the bar at once.
        QVERIFY(detail->toolBar()->isExpanded());
        QTRY_VERIFY(detail->toolBar()->textView()->hasFocus());
        if (post) {
            jr::test::typeText(detail->toolBar()->textView(), QString::fromUtf8("好文"));
            QTest::mouseClick(detail->toolBar()->upSendButton(), Qt::LeftButton);
            // Posting is confirmed by the toast's text before the bar is checked closed.
            QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("发表评论成功！"), 10000);
        } else {
            QTest::mouseClick(detail->toolBar()->xButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(!detail->toolBar()->isExpanded());
        // The keys are back on the entry that opened the box, a control in sight...
        QTRY_COMPARE(QApplication::focusWidget(), detail->toolBar()->sendView());
        QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Name),
                 QString::fromUtf8("来说点什么吧"));
        // ... and Shift+Tab takes them on into the page.
        for (int i = 0; i < 10 && !detail->webView()->focusProxy()->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(detail->webView()->focusProxy()->hasFocus());
    }

    void noNetworkCoversThePageUntilATapRetries_data()
    {
        // Each row pairs a failure, either no network or a 500 from GetInfo, with the text the
        // cover must show for it.
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("said");
        QTest::newRow("no network") << false << QString::fromUtf8("网络不可用，请检查网络连接后再试");
        QTest::newRow("the server failed") << true << QString::fromUtf8("服务器出错了（500），请稍后重试");
    }

    // The cover says what happened: no network, or the server's failure.
    void noNetworkCoversThePageUntilATapRetries()
    {
        QFETCH(bool, network);
        QFETCH(QString, said);
        // A server fault keeps the network up but fails the body request; otherwise reachability
        // is forced off.
        if (network)
            QVERIFY(m_server->setFault(QStringLiteral("GetInfo"), TestServer::FaultServerError));
        else
            JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        // The item has only an id, so the article must fetch its body and fails at that point.
        auto item = std::make_shared<ConsultingItem>();
        item->setInfoId(QStringLiteral("6"));
        ConsultingManger manager;
        auto *detail = new JRConsultingDetailController;
        detail->setConsultingItem(item);
        detail->setConsultingManger(&manager);
        Stage stage(new JRBaseController);
        stage.nav->pushViewController(detail, false);
        QTRY_VERIFY_WITH_TIMEOUT(detail->networkView(), 15000);
        // The reason label is found by its object name inside the cover.
        auto *reason = detail->networkView()->findChild<QLabel *>(QStringLiteral("noNetworkReason"));
        QVERIFY(reason);
        QCOMPARE(reason->text(), said);
        QVERIFY(!detail->webView()); // no engine started for nothing
        // The bar stays above the cover, so the way back works.
        QVERIFY(detail->toolBar()->isVisible());
        const QPoint barPoint = detail->toolBar()->geometry().center();
        // Hit-testing the bar's centre must land on the bar or one of its children, in the
        // article's own window, so the cover does not sit over it.
        QCOMPARE(detail->childAt(barPoint)->window(), detail->window());
        QVERIFY(detail->toolBar()->isAncestorOf(detail->childAt(barPoint)) || detail->childAt(barPoint) == detail->toolBar());

        // Network and server are restored before the tap, so the retry can succeed.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        QVERIFY(m_server->clearFaults());
        // A tap anywhere on the cover, here at (100,100), retries the load.
        QTest::mouseClick(detail->networkView(), Qt::LeftButton, {}, QPoint(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(shown(detail), 30000);
        // Once the article is shown, the cover is gone and the item has its body.
        QVERIFY(!detail->networkView());
        QVERIFY(!item->Content().isEmpty());
    }
};

int main(int argc, char **argv)
{
    // Created before the application, so the isolation is in place before anything reads settings
    // or writes logs.
    jr::test::IsolatedEnvironment isolation;
    // Qt WebEngine needs shared OpenGL contexts, and the attribute only takes effect when set
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    TstNewsArticle tc;
    // Runs every private slot in declaration order; _data slots supply rows to the test of the
    // same name.
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_news_article.moc"
