// The comment list of an article against the stand-in server: paging, the empty
// state, the comment bar, sending (blank text refused, one post per press), and the
// login gate.
#include "NewsScreenTestSupport.h"

#include <QClipboard>
#include <QMenu>

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "news/core/JRCommentManger.h"
#include "news/core/NewsText.h"
#include "news/screens/JRCommentToolBar.h"
#include "news/screens/JRCommentsController.h"
#include "news/screens/JRConsultingCommentCell.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/views/JREmptyStateViews.h"
#include "ui/views/JRTextView.h"

#include "tests/support/AccessibleCheck.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TypeText.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>

using namespace newstest;

class TstNewsComments : public QObject {
    Q_OBJECT

private:
    // The test server, started once in initTestCase and shared by every test; tests read its
    // request log and set or clear its per-endpoint faults through this pointer.
    std::unique_ptr<TestServer> m_server;
    // Ids that articleWith has already handed out, so no later test or data row reuses an article
    // whose comment count an earlier one changed.
    QSet<int> m_used;
    // Articles without comments past the seed's, for the tests that each take a fresh one.
    static constexpr int kMoreArticles = 20;

    // The number in "key":"<n>" of a reply body.
    static int replyNumber(const QByteArray &body, const char *key)
    {
        // Matches the key, a colon, an optional opening quote, then digits, so both
        // "InfoCount":"7" and "InfoCount":7 yield 7; the key is inserted as plain text.
        const QRegularExpression re(QStringLiteral("\"%1\":\"?(\\d+)").arg(QLatin1String(key)));
        const auto m = re.match(QString::fromUtf8(body));
        // -1 when the key is absent, which no real count can equal, so callers comparing with 0 or
        // a positive count fail rather than pass.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // Asks for page 1 with page size 10 and reads the InfoCount field of the reply; -1 if the
    // reply lacks it.
    int commentCount(int infoId)
    {
        const auto reply = m_server->get(
            QStringLiteral("/NewsAndInfosManagement.asmx/GetInfoCommentList?InfoId=%1&pageIndex=1&pageSize=10&time=").arg(infoId));
        return replyNumber(reply.body, "InfoCount");
    }

    // Posts a comment as user 1 without going through any screen, used to seed articles with a
    // known number of comments.
    bool postDirectly(int infoId, const QString &text)
    {
        // The text is Base64 of its UTF-8 and then percent-encoded, because Base64's '+', '/' and
        // '=' would otherwise be read as form syntax; for example "a" becomes "YQ==" and then
        // "YQ%3D%3D".
        const QByteArray body = "userId=1&infoId=" + QByteArray::number(infoId) + "&sourceId=1&content="
            + QUrl::toPercentEncoding(QString::fromLatin1(text.toUtf8().toBase64()));
        const auto reply = m_server->post(QStringLiteral("/NewsAndInfosManagement.asmx/SubInfoComment"), body);
        // Success is a 200 status with Result "1", accepted whether the reply carries the JSON
        // escaped inside a string or written plainly.
        return reply.status == 200 && reply.body.contains("\\\"Result\\\":\\\"1\\\"") | reply.body.contains("\"Result\":\"1\"");
    }

    // An article nobody has commented on yet, given `comments` comments now.
    ConsultingItemPtr articleWith(int comments)
    {
        // Scans ids 1 to 260, the 240 the server starts with plus the 20 added in initTestCase;
        // each id not yet used costs one list request to learn its comment count.
        for (int id = 1; id <= 240 + kMoreArticles; ++id) {
            if (m_used.contains(id) || commentCount(id) != 0)
                continue;
            // The id is marked used before posting, so even a failed seeding never hands the same
            // article out twice.
            m_used.insert(id);
            // Comments are posted numbered from 1 in order, so the newest is numbered `comments`;
            // with 3 the list shows 3, 2, 1 from the top.
            for (int i = 0; i < comments; ++i)
                if (!postDirectly(id, QStringLiteral("第%1条评论").arg(i + 1)))
                    return nullptr;
            auto item = std::make_shared<ConsultingItem>();
            item->setInfoId(QString::number(id));
            item->setTitle(QString::fromLatin1(QStringLiteral("测试文章").toUtf8().toBase64()));
            // The item's remark count starts at the seeded number, so sending tests can watch it
            // go from, for example, "2" to "3" locally.
            item->setRemarkCount(QString::number(comments));
            return item;
        }
        // Null once every id is used or already commented on; callers QVERIFY the result and stop
        // there.
        return nullptr;
    }

    // Loading is finished only when pull-to-refresh and infinite scrolling are both stopped and
    // the manager is not loading; tests wait on this together with currentPage so a count check
    // cannot race a request still in flight.
    static bool idle(JRCommentsController *c)
    {
        return c->tableView()->pullToRefreshState() == jr::RefreshableListView::Stopped
            && c->tableView()->infiniteScrollingState() == jr::RefreshableListView::Stopped
            && !c->consultingCommentsManger()->isLoading();
    }

    // Scrolls to the bottom and then sends one downward notch (delta -120) at viewport point
    // 100,100; the paging tests rely on this to ask for the next page.
    static void wheelToEnd(JRCommentsController *c)
    {
        QScrollBar *bar = c->tableView()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QWidget *vp = c->tableView()->viewport();
        QWheelEvent wheel(QPointF(100, 100), vp->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(vp, &wheel);
    }

    // The comment list pushed over a plain screen, loaded once.
    struct Screen {
        // Owns the window and navigation the comment list lives in; it is destroyed with the
        // Screen at the end of each test.
        std::unique_ptr<Stage> stage;
        // Points at the controller pushed onto stage's navigation, so it is used only while stage
        // is alive.
        JRCommentsController *comments = nullptr;
    };
    // Builds a stage on a plain root controller and pushes the comment list without animation; the
    // first page loads on its own and callers wait for currentPage() to reach 2.
    Screen open(const ConsultingItemPtr &item)
    {
        Screen s;
        s.stage = std::make_unique<Stage>(new JRBaseController);
        s.comments = new JRCommentsController;
        s.comments->setConsultingItem(item);
        s.stage->nav->pushViewController(s.comments, false);
        // Activating the window both ways lets focus checks such as hasFocus and focusWidget, and
        // key clicks, see this window as the active one.
        s.stage->window.activateWindow();
        QApplication::setActiveWindow(&s.stage->window);
        return s;
    }

    // Opens the bar by clicking the collapsed field at 40,15, requires it to expand and give the
    // text view focus, then types; a failed QVERIFY here returns only from this helper, and the
    // caller keeps running.
    static void typeComment(JRCommentsController *c, const QString &text)
    {
        QTest::mouseClick(c->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
        QVERIFY(c->toolBar()->isExpanded());
        QTRY_VERIFY(c->toolBar()->textView()->hasFocus());
        jr::test::typeText(c->toolBar()->textView(), text);
    }


    // Sets the shared account record; init logs out before each test, so only tests calling
    // login(true) post without meeting the login screen.
    static void login(bool in)
    {
        // The stand-in's demo user, as the list names the author.
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1"));
        JRCenterInfo::sharedInstance().setUserName(QStringLiteral("demo"));
        JRCenterInfo::sharedInstance().setNickName(QString::fromUtf8("小金"));
        JRCenterInfo::sharedInstance().setIsLogin(in);
    }

    static QString hudDetail()
    {
        // An empty string when no HUD is up, so comparisons fail instead of dereferencing null.
        jr::ProgressHUD *hud = JRHUDManager::sharedInstance()->progressHUD();
        return hud ? hud->detailsLabelText() : QString();
    }

private Q_SLOTS:
    // Runs once before all tests, starting the server and adding the articles articleWith scans
    // beyond the seeded 240.
    void initTestCase()
    {
        m_server = startServer();
        QVERIFY2(m_server->isRunning(), "the stand-in server did not start");
        // The returned count must exceed 240, confirming the extra ids up to 260 exist for
        // articleWith.
        QVERIFY(m_server->addArticles(kMoreArticles) > 240);
    }

    // Clears any fault a previous test left on the server and the toasts it raised, so toasts()
    // comparisons see only this test's messages, then logs out.
    void init()
    {
        QVERIFY(m_server->clearFaults());
        clearToasts();
        login(false);
    }

    // Undoes any reachability state a test forced, such as the network toggling in
    // failedAvatarsComeBack.
    void cleanupTestCase() { JRReachabilityManger::setForcedStatusForTesting(std::nullopt); }

    void pagingToTheEnd_data()
    {
        // 0 shows the empty state, 7 fits one page of 10, and 25 needs three pages of 10, 10 and
        // 5.
        QTest::addColumn<int>("comments");
        QTest::newRow("none") << 0;
        QTest::newRow("one page") << 7;
        QTest::newRow("three pages") << 25;
    }

    void pagingToTheEnd()
    {
        QFETCH(int, comments);
        const ConsultingItemPtr item = articleWith(comments);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        // After page 1 arrives the page counter points at the next page to ask for, so 2 means
        // exactly one page has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        // The first page holds at most 10 rows: 7 gives 7, 25 gives 10.
        QCOMPARE(c->listModel()->rowCount(), qMin(comments, 10));
        // The request must name this article and a page size of 10, which the page arithmetic
        // below assumes.
        QCOMPARE(queryValue(m_server->lastRequest("GetInfoCommentList"), "InfoId"), item->InfoId());
        QCOMPARE(queryValue(m_server->lastRequest("GetInfoCommentList"), "pageSize"), QStringLiteral("10"));
        // The empty state, and no paging, only for an article without comments.
        QCOMPARE(JRNoDataShow::pictureIn(c->tableView()) != nullptr, comments == 0);
        // Infinite scrolling is offered only when there are comments to page through.
        QCOMPARE(c->tableView()->showsInfiniteScrolling(), comments > 0);
        if (comments == 0)
            return;
        // Newest first, as the server sends them.
        QCOMPARE(c->listModel()->index(0).data().toString(), QStringLiteral("第%1条评论").arg(comments));

        // Rounds up: 25 gives 34 / 10 = 3 pages; 7 gives 16 / 10 = 1, so the loop below does not
        // run.
        const int pages = (comments + 9) / 10;
        for (int page = 2; page <= pages; ++page) {
            wheelToEnd(c);
            // Once page p has loaded the counter reads p + 1; for 25 comments the loop waits for 3
            // and then 4.
            QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == quint32(page + 1) && idle(c), 10000);
        }
        QCOMPARE(c->listModel()->rowCount(), comments);
        const QString lastAsked = queryValue(m_server->lastRequest("GetInfoCommentList"), "pageIndex");
        // The last page asked for is the final one, "3" for 25 comments.
        QCOMPARE(lastAsked, QString::number(pages));
        // Old toasts are cleared so only the message from the extra scroll below is compared.
        clearToasts();
        wheelToEnd(c);
        QTRY_COMPARE(toasts(), QStringList{QString::fromUtf8("没有更多数据！")});
        QTRY_VERIFY(idle(c));
        // After one more scroll past the end, the last pageIndex asked is unchanged, so no request
        // for a page beyond the last went out, and the rows stay as they were.
        QCOMPARE(queryValue(m_server->lastRequest("GetInfoCommentList"), "pageIndex"), lastAsked);
        QCOMPARE(c->listModel()->rowCount(), comments);
    }

    void commentMenuCopies_data()
    {
        // A keyboard request must find its row from the current index; a mouse request finds it
        // from the point under the cursor.
        QTest::addColumn<bool>("fromKeys");
        QTest::newRow("right click") << false;
        QTest::newRow("Menu key") << true;
    }

    // A comment's menu copies its words.
    void commentMenuCopies()
    {
        QFETCH(bool, fromKeys);
        const ConsultingItemPtr item = articleWith(3);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        jr::RefreshableListView *list = c->tableView();
        const QModelIndex second = c->listModel()->index(1);
        // Emptied first, so a stale clipboard text cannot satisfy the comparison below.
        QGuiApplication::clipboard()->clear();
        if (fromKeys) {
            list->setFocus();
            // With a keyboard request the menu's row comes from this current index, not from the
            // event's point.
            list->setCurrentIndex(second);
            requestContextMenu(list, QPoint(5, 5), QContextMenuEvent::Keyboard);
        } else {
            // The point is the centre of row 1's rectangle, in viewport coordinates as the
            // viewport receives mouse events.
            requestContextMenu(list->viewport(), list->visualRect(second).center(), QContextMenuEvent::Mouse);
        }
        QTRY_VERIFY(list->rowMenu());
        const QList<QAction *> actions = list->rowMenu()->actions();
        // Exactly one action, the copy entry, is expected.
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first()->text(), QString::fromUtf8("复制"));
        actions.first()->trigger();
        // Newest first: the second row is the second newest of three.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("第2条评论"));
    }

    // A screen reader names the list and reads each row by its words.
    void listIsNamed()
    {
        const ConsultingItemPtr item = articleWith(2);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        // The list's accessible interface is read as a screen reader would reach it.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(c->tableView());
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QString::fromUtf8("资讯评论列表"));
        // At least one child per seeded comment.
        QVERIFY(list->childCount() >= 2);
        QStringList rows;
        // Only children without a backing QObject are kept, which leaves out child widgets such as
        // the scroll bars and keeps the item rows.
        for (int i = 0; i < list->childCount(); ++i)
            if (QAccessibleInterface *row = list->child(i); row && !row->object())
                rows << row->text(QAccessible::Name);
        // A row's name is the author's nickname, a full-width colon and the comment; on failure
        // every collected name is printed, separated by '|'.
        QVERIFY2(rows.contains(QString::fromUtf8("小金：第2条评论")), qPrintable(rows.join(u'|')));
    }

    void pageFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("toast");
        // 0 means the failure view is clicked; otherwise it holds the key code pressed once Tab
        // has reached the view.
        QTest::addColumn<int>("key"); // 0: a click
        QTest::newRow("server error, click") << TestServer::FaultServerError << QString::fromUtf8("获取资讯评论列表失败！") << 0;
        QTest::newRow("not a reply, Return") << TestServer::FaultHtml << QString::fromUtf8("获取资讯评论列表失败！") << int(Qt::Key_Return);
    }

    void pageFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, toast);
        QFETCH(int, key);
        const ConsultingItemPtr item = articleWith(3);
        QVERIFY(item);
        // Set before the screen opens, so the very first page load fails.
        QVERIFY(m_server->setFault("GetInfoCommentList", fault));
        Screen s = open(item);
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{toast}, 15000);
        QTRY_VERIFY(idle(s.comments));
        // A failed load leaves the counter at 1, so the retry asks for page 1 again.
        QCOMPARE(s.comments->currentPage(), 1u);
        // No paging is offered on top of a failed first page.
        QVERIFY(!s.comments->tableView()->showsInfiniteScrolling());
        // A failure is not "no comments": the reason shows, with a way to retry.
        QVERIFY(!JRNoDataShow::pictureIn(s.comments->tableView()));
        QLabel *failure = s.comments->loadFailureView();
        QVERIFY(failure && failure->isVisible());
        QCOMPARE(failure->text(), toast + QStringLiteral("\n点击重新加载"));
        // The label is at least as tall as its wrapped text at its current width, so neither line
        // is clipped.
        QVERIFY(failure->height() >= failure->heightForWidth(failure->width()));
        // A tap, or its keys once Tab has reached it, asks for page 1
        // again and works.
        QVERIFY(m_server->clearFaults());
        if (key) {
            // Tabs from whatever holds focus, or from the window if nothing does, at most 20
            // times; the cap ends a broken tab chain, and the comparison after it reports the
            // failure.
            for (int i = 0; i < 20 && QApplication::focusWidget() != failure; ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : failure->window(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), failure);
            QTest::keyClick(failure, Qt::Key(key));
        } else {
            QTest::mouseClick(failure, Qt::LeftButton);
        }
        // The failure view is gone once the retry is under way.
        QTRY_VERIFY(!s.comments->loadFailureView());
        // Three rows, the comments articleWith seeded.
        QTRY_VERIFY_WITH_TIMEOUT(s.comments->listModel()->rowCount() == 3 && idle(s.comments), 10000);
        QVERIFY(s.comments->tableView()->showsInfiniteScrolling());
    }

    // The commenters' avatars fail at first (404), then the server has them again: a
    // pull or the network coming back brings them into the rows, with no restart.
    void failedAvatarsComeBack_data() { addComebackRows(false); }
    // `when` comes from addComebackRows; "pull" recovers by pulling to refresh and any other value
    // by the network going away and returning.
    void failedAvatarsComeBack()
    {
        // This test uses a seeded article and adds nothing to it, so it is not marked used.
        QFETCH(QString, when);
        // An article the stand-in came with comments on: the others' tests need those without.
        ConsultingItemPtr item;
        // Takes the first seeded id with at least three comments, the ones the server starts with.
        for (int id = 1; id <= 240 && !item; ++id) {
            if (commentCount(id) < 3)
                continue;
            item = std::make_shared<ConsultingItem>();
            item->setInfoId(QString::number(id));
            item->setTitle(QString::fromLatin1(QStringLiteral("测试文章").toUtf8().toBase64()));
        }
        QVERIFY(item);
        // A relay in front of the server that answers 404 for paths under /images/ while that
        // prefix is held.
        jr::test::HoldingRelay relay(m_server->port(), "/images/", jr::test::HoldingRelay::Taken::NotFound);
        const PicturesThrough through(*m_server, relay, when);
        jr::ImageLoader *pictures = jr::ImageLoader::shared();
        // Records every picture load the shared loader reports, so pictureFailed can find the
        // failed load of this avatar's URL.
        QSignalSpy loaded(pictures, &jr::ImageLoader::imageLoaded);

        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->listModel()->rowCount() >= 3 && idle(c), 15000);
        const QModelIndex first = c->listModel()->index(0);
        // The first row's avatar URL must go through the held /images/ path, or the 404 would
        // never apply.
        const QUrl avatar(c->listModel()->itemAtRow(0)->HeadImg());
        QVERIFY2(avatar.path().startsWith(QStringLiteral("/images/")), qPrintable(avatar.toString()));
        // Waits for the avatar's load to be reported failed, so the later check proves recovery
        // rather than a slow first load.
        QTRY_VERIFY_WITH_TIMEOUT(pictureFailed(loaded, avatar), 15000);
        // The colour the server serves for this picture, compared against the pixels painted in
        // the row.
        const QColor served = servedColour(*m_server, avatar);
        const auto shown = [&] {
            const QRect row = c->tableView()->visualRect(first);
            // The avatar's centre within the row comes from the cell's own layout at the row's
            // width, offset by the row's top-left.
            const QPointF middle = JRConsultingCommentCell::layoutFor(c->listModel()->itemAtRow(0).get(), row.width()).avatar.center();
            return sameColour(paintedColour(c->tableView()->viewport(), row.topLeft() + middle.toPoint()), served);
        };
        // While held, the avatar must not be painted in the served colour.
        QVERIFY(!shown());

        // An empty prefix holds nothing, so the next request for the avatar gets the real picture.
        relay.setHeldPrefix({});
        if (when == QLatin1String("pull")) {
            // Scrolled to the top, then four upward notches (+120 each) pull the list down to
            // refresh it.
            c->tableView()->verticalScrollBar()->setValue(0);
            QWidget *vp = c->tableView()->viewport();
            for (int notch = 0; notch < 4; ++notch) {
                QWheelEvent wheel(QPointF(100, 100), vp->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(vp, &wheel);
            }
            QTRY_VERIFY_WITH_TIMEOUT(idle(c), 15000);
        } else {
            networkGoesAndComesBack();
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 15000);
    }

    void sending_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("posted");
        QTest::newRow("words") << QString::fromUtf8("讲得很清楚，谢谢") << true;
        // Inner blanks are kept as typed, while text of blanks alone is refused.
        QTest::newRow("blanks between words") << QStringLiteral("a  b c") << true;
        QTest::newRow("only blanks") << QStringLiteral("   ") << false;
    }

    void sending()
    {
        QFETCH(QString, text);
        QFETCH(bool, posted);
        login(true);
        const ConsultingItemPtr item = articleWith(2);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        // A snapshot of the last post, so "nothing was sent" can be checked as an unchanged body.
        const auto before = m_server->lastRequest("SubInfoComment");

        typeComment(c, text);
        // Blank text is refused on the press, not by disabling the button.
        QVERIFY(c->toolBar()->upSendButton()->isEnabled()); // blanks count as text here
        QTest::mouseClick(c->toolBar()->upSendButton(), Qt::LeftButton);
        if (!posted) {
            QTRY_COMPARE(hudText(), QString::fromUtf8("请输入评论"));
            // A 100 ms grace period before checking, so a post sent late would show up in the body
            // comparison.
            QTest::qWait(100);
            QCOMPARE(m_server->lastRequest("SubInfoComment").body, before.body);
            QVERIFY(c->toolBar()->isExpanded());
            // The refused text is kept as the pending text and the bar stays open.
            QCOMPARE(c->preSendText(), text);
            // The server still holds only the two seeded comments.
            QCOMPARE(commentCount(item->InfoId().toInt()), 2);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("发表评论成功！"), 10000);
        const auto request = m_server->lastRequest("SubInfoComment");
        QCOMPARE(request.verb, QStringLiteral("POST"));
        // The form's content is decoded from Base64 back to UTF-8 and must equal the typed text
        // exactly, inner blanks included.
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(formValue(request, "content").toLatin1())), text);
        QCOMPARE(formValue(request, "userId"), QStringLiteral("1"));
        QCOMPARE(formValue(request, "infoId"), item->InfoId());
        QVERIFY(!c->toolBar()->isExpanded());
        QCOMPARE(c->preSendText(), QString());
        // The item's count is raised locally from "2" to "3".
        QCOMPARE(item->RemarkCount(), QStringLiteral("3"));
        // The list reloads from page 1 with the new comment on top.
        QTRY_VERIFY_WITH_TIMEOUT(c->listModel()->rowCount() == 3 && idle(c), 10000);
        QCOMPARE(c->listModel()->index(0).data().toString(), text);
        // The bar opens empty again.
        QTest::mouseClick(c->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
        QCOMPARE(c->toolBar()->text(), QString());
        // Send starts disabled while the text is empty.
        QVERIFY(!c->toolBar()->upSendButton()->isEnabled());
    }

    void sendIsDisabledWhilePosting()
    {
        login(true);
        const ConsultingItemPtr item = articleWith(0);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        // Delays the post's reply by 1500 ms, so the test can act while the post is in flight.
        QVERIFY(m_server->setFault("SubInfoComment", TestServer::FaultDelay, 1500));
        typeComment(c, QStringLiteral("只发一次"));
        QAbstractButton *send = c->toolBar()->upSendButton();
        QTest::mouseClick(send, Qt::LeftButton);
        // Disabled right after the press, before any reply arrives.
        QVERIFY(!send->isEnabled());
        // A second click and a keystroke while the post is in flight must not send again; the
        // count of 1 below proves it.
        QTest::mouseClick(send, Qt::LeftButton);
        QTest::keyClick(c->toolBar()->textView(), Qt::Key_X); // typing does not enable it either
        QVERIFY(!send->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("发表评论成功！"), 10000);
        // One comment on the server means exactly one post was stored.
        QCOMPARE(commentCount(item->InfoId().toInt()), 1);
        // The item's count goes from "0" to "1".
        QCOMPARE(item->RemarkCount(), QStringLiteral("1"));
    }

    void failedPostKeepsTheText()
    {
        login(true);
        const ConsultingItemPtr item = articleWith(0);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        // The fault makes the post fail, so the bar must keep the text for another try.
        QVERIFY(m_server->setFault("SubInfoComment", TestServer::FaultSilentRefusal));
        typeComment(c, QStringLiteral("再试一次"));
        QTest::mouseClick(c->toolBar()->upSendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("发表评论失败！"), 10000);
        QVERIFY(c->toolBar()->isExpanded());
        QCOMPARE(c->toolBar()->text(), QStringLiteral("再试一次"));
        QVERIFY(c->toolBar()->upSendButton()->isEnabled());
        // The item's count stays "0" because the post did not succeed.
        QCOMPARE(item->RemarkCount(), QStringLiteral("0"));
    }

    // The answer to a post is cut after the server stored it. The list says what it
    // holds: the post is told as made and the bar closes as after a success. When the
    // list cannot be read either the outcome is told as unknown, and the same text sent
    // again is looked for first: it is not stored twice.
    void lostAnswerIsLookedForInTheList_data()
    {
        QTest::addColumn<bool>("listReadable");
        QTest::newRow("list read after the cut") << true;
        QTest::newRow("list unreadable, then the same text again") << false;
    }
    void lostAnswerIsLookedForInTheList()
    {
        QFETCH(bool, listReadable);
        login(true);
        const ConsultingItemPtr item = articleWith(1);
        QVERIFY(item);
        const int id = item->InfoId().toInt();
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        // The number of posts logged so far, so exactly one more can be proved at the end.
        const int sent = m_server->lastRequest("SubInfoComment").count;
        // Hangs up on the post after the server has stored the comment.
        QVERIFY(m_server->setFault("SubInfoComment", TestServer::FaultHangUp));
        // The read is slow enough that the screen is seen waiting for it.
        QVERIFY(m_server->setFault("GetInfoCommentList",
                                   listReadable ? TestServer::FaultDelay : TestServer::FaultServerError, 800));
        const QString text = QString::fromUtf8("断线也只发一次");
        typeComment(c, text);
        QTest::mouseClick(c->toolBar()->upSendButton(), Qt::LeftButton);
        // The HUD first reports the outcome as unknown, with a detail saying the list is being
        // read.
        QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("评论结果未知"), 10000);
        QCOMPARE(hudDetail(), QString::fromUtf8("未收到确切答复，正在读取评论"));
        if (listReadable) {
            QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("发表评论成功！"), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!c->toolBar()->isExpanded(), 5000);
            // Finding the text in the list counts as success, so the item's count goes from "1" to
            // "2".
            QCOMPARE(item->RemarkCount(), QStringLiteral("2"));
            QTRY_VERIFY_WITH_TIMEOUT(c->listModel()->rowCount() == 2 && idle(c), 10000);
            // Faults are cleared before commentCount so its own list read is neither delayed nor
            // refused.
            QVERIFY(m_server->clearFaults());
            QCOMPARE(c->listModel()->index(0).data().toString(), text);
            QCOMPARE(commentCount(id), 2);
            // sent + 1: only the hung-up post reached the server.
            QCOMPARE(m_server->lastRequest("SubInfoComment").count, sent + 1);
            return;
        }
        // When the list cannot be read, the detail changes to ask for a later refresh while the
        // title stays unknown.
        QTRY_COMPARE_WITH_TIMEOUT(hudDetail(), QString::fromUtf8("请稍后刷新评论列表查看"), 10000);
        QCOMPARE(hudText(), QString::fromUtf8("评论结果未知"));
        QVERIFY(c->toolBar()->isExpanded());
        QCOMPARE(c->toolBar()->text(), text);
        // The count stays "1" because success was not confirmed.
        QCOMPARE(item->RemarkCount(), QStringLiteral("1"));
        QVERIFY(m_server->clearFaults());
        QCOMPARE(commentCount(id), 2); // the server has it all the same
        // Waits until send is enabled and the HUD is gone, so the next press is a real second
        // attempt.
        QTRY_VERIFY_WITH_TIMEOUT(c->toolBar()->upSendButton()->isEnabled()
                                     && !JRHUDManager::sharedInstance()->progressHUD(), 10000);
        // The same text pressed again is found already stored and reported as success without a
        // second post: the server still has 2 comments and the post log grew by one only.
        QTest::mouseClick(c->toolBar()->upSendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("发表评论成功！"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->toolBar()->isExpanded(), 5000);
        QCOMPARE(commentCount(id), 2);
        QCOMPARE(m_server->lastRequest("SubInfoComment").count, sent + 1);
        QCOMPARE(item->RemarkCount(), QStringLiteral("2"));
    }

    // A post refused, or lost before it went out, is a failure: said so, and the same
    // text goes out again at the next press.
    void postThatNeverWentOutIsSentAgain()
    {
        login(true);
        const ConsultingItemPtr item = articleWith(0);
        QVERIFY(item);
        const int id = item->InfoId().toInt();
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        // The server rejects the post, so it was not stored and must be sent again at the next
        // press.
        QVERIFY(m_server->setFault("SubInfoComment", TestServer::FaultBadRequest));
        typeComment(c, QStringLiteral("第二次才发出"));
        QTest::mouseClick(c->toolBar()->upSendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("发表评论失败！"), 10000);
        QVERIFY(m_server->clearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(c->toolBar()->upSendButton()->isEnabled()
                                     && !JRHUDManager::sharedInstance()->progressHUD(), 10000);
        QTest::mouseClick(c->toolBar()->upSendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("发表评论成功！"), 10000);
        // One comment on the server: the rejected first press stored nothing and the second stored
        // one.
        QCOMPARE(commentCount(id), 1);
    }

    void loginGateKeepsTheText()
    {
        const ConsultingItemPtr item = articleWith(1);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        const auto before = m_server->lastRequest("SubInfoComment");
        typeComment(c, QStringLiteral("登录后再发"));
        QTest::mouseClick(c->toolBar()->upSendButton(), Qt::LeftButton);
        // The press while logged out pushes the login screen on top of the list instead of
        // posting.
        auto *loginScreen = qobject_cast<JRLoginController *>(s.stage->nav->topViewController());
        QVERIFY(loginScreen);
        QCOMPARE(loginScreen->controllerTag(), 3);
        // Nothing was posted and the typed text is kept as pending.
        QCOMPARE(m_server->lastRequest("SubInfoComment").body, before.body);
        QCOMPARE(c->preSendText(), QStringLiteral("登录后再发"));
        // Back on the list: the bar is open again with the text, nothing sent.
        s.stage->nav->popViewControllerAnimated(false);
        QTRY_VERIFY(c->toolBar()->isExpanded());
        QCOMPARE(c->toolBar()->text(), QStringLiteral("登录后再发"));
        // Send is enabled because the restored text is not empty.
        QVERIFY(c->toolBar()->upSendButton()->isEnabled());
        QCOMPARE(m_server->lastRequest("SubInfoComment").body, before.body);
    }

    // The open bar's close button shows on the bar's white.
    void closeButtonIsSeen()
    {
        const ConsultingItemPtr item = articleWith(0);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        // Only waits for loading to end, since there are no comments to page through.
        QTRY_VERIFY_WITH_TIMEOUT(idle(c), 15000);
        QTest::mouseClick(c->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
        QTRY_VERIFY(c->toolBar()->isExpanded());
        QAbstractButton *close = c->toolBar()->xButton();
        QVERIFY(close->isVisible());
        // As on screen: the bar's panel under the button.
        const QImage shot = c->toolBar()->grab(QRect(close->mapTo(c->toolBar(), QPoint()), close->size())).toImage();
        // Counts pixels darker than grey level 200; at least 40 of them means the button's mark
        // stands out from the white panel.
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ink += qGray(shot.pixel(x, y)) < 200;
        QVERIFY2(ink >= 40, qPrintable(QString::number(ink)));
    }

    void theInvitationIsInTheSystemsFaceAndGrey_data()
    {
        QTest::addColumn<QSize>("size");
        // A narrow and a wide window, so the invitation must fit at both.
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }

    // The collapsed bar invites in the system font at 18, in the system's grey (half
    // white), read whole inside its field.
    void theInvitationIsInTheSystemsFaceAndGrey()
    {
        QFETCH(QSize, size);
        const ConsultingItemPtr item = articleWith(0);
        QVERIFY(item);
        Screen s = open(item);
        s.stage->window.resize(size);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(idle(c), 15000);
        QLabel *invite = c->toolBar()->inviteLabel();
        QTRY_VERIFY(invite->isVisible());
        QCOMPARE(invite->text(), QString::fromUtf8("来说点什么吧"));
        QCOMPARE(invite->font().pixelSize(), 18);
        QCOMPARE(invite->font().family(), QApplication::font().family());
        // The expected grey is 0x80 on every channel.
        QCOMPARE(invite->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
        // The invitation's text fits both the label's width and its height, so it is not clipped.
        QVERIFY(invite->fontMetrics().horizontalAdvance(invite->text()) <= invite->width());
        QVERIFY(invite->fontMetrics().height() <= invite->height());
        const QRect field(QPoint(), c->toolBar()->sendView()->size());
        // The label's rectangle, mapped into the collapsed field, lies wholly inside it.
        QVERIFY(field.contains(QRect(invite->mapTo(c->toolBar()->sendView(), QPoint()), invite->size())));
    }

    void barKeepsAColumn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }

    // The bar spans the window; its field and buttons stay over the rows' column.
    void barKeepsAColumn()
    {
        QFETCH(QSize, size);
        const ConsultingItemPtr item = articleWith(2);
        QVERIFY(item);
        Screen s = open(item);
        s.stage->window.resize(size);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        // The bar spans the window's full width.
        QTRY_COMPARE(c->toolBar()->width(), size.width());
        // The column is the window's width up to 680 and is centred: at 320 it is 320 wide
        // starting at 0; at 1280 it is 680 wide starting at 300.
        const int column = qMin(size.width(), 680);
        const int left = (size.width() - column) / 2;
        auto span = [&](QWidget *w) { return QRect(w->mapTo(c, QPoint()), w->size()); };
        // The collapsed field is inset 10 on each side and is 34 high: at 1280 it starts at x 310
        // and is 660 wide.
        QCOMPARE(span(c->toolBar()->sendView()), QRect(left + 10, span(c->toolBar()->sendView()).y(), column - 20, 34));
        QTest::mouseClick(c->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
        QTRY_VERIFY(c->toolBar()->isExpanded());
        const QRect text = span(c->toolBar()->textView());
        // The open text view is inset 15 on each side: at 1280 it starts at x 315 and is 650 wide.
        QCOMPARE(text.left(), left + 15);
        QCOMPARE(text.width(), column - 30);
        // The close and send buttons stay inside the column.
        QVERIFY(span(c->toolBar()->xButton()).left() >= left);
        QVERIFY(span(c->toolBar()->upSendButton()).right() < left + column);
        // Under it, the rows keep the same column.
        const QRect row = c->tableView()->visualRect(c->listModel()->index(0));
        // The first row starts at the column's left edge, like the bar.
        QCOMPARE(c->tableView()->viewport()->mapTo(c, row.topLeft()).x(), left);
    }

    void barCollapses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close button") << "close";
        QTest::newRow("touch above the bar") << "cover";
        QTest::newRow("focus moves elsewhere") << "focus";
    }

    void barCollapses()
    {
        QFETCH(QString, how);
        const ConsultingItemPtr item = articleWith(1);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        // A second focusable widget on the list, used by the "focus" row to take focus away from
        // the bar.
        QLineEdit elsewhere(c);
        elsewhere.setGeometry(0, 0, 10, 10);
        elsewhere.show();
        typeComment(c, QStringLiteral("写了一半"));
        JRCommentToolBar *bar = c->toolBar();
        // Expanded height with the bar's bottom on the controller's last pixel row; QRect's
        // bottom() is inclusive, hence height - 1.
        QCOMPARE(bar->height(), JRCommentToolBar::kExpandedHeight);
        QCOMPARE(bar->geometry().bottom(), c->height() - 1);
        if (how == "escape")
            QTest::keyClick(bar->textView(), Qt::Key_Escape);
        else if (how == "close")
            QTest::mouseClick(bar->xButton(), Qt::LeftButton);
        else if (how == "cover")
            QTest::mousePress(bar->toolBarBackgroundView(), Qt::LeftButton, {}, QPoint(100, 100));
        else
            elsewhere.setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!bar->isExpanded());
        // Collapsed, the bar shrinks but stays anchored to the bottom.
        QCOMPARE(bar->height(), JRCommentToolBar::kCollapsedHeight);
        QCOMPARE(bar->geometry().bottom(), c->height() - 1);
        // Closing by any of the four ways keeps the unsent text.
        QCOMPARE(c->preSendText(), QStringLiteral("写了一半"));
        // Reopened with the text and send enabled.
        QTest::mouseClick(bar->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
        QVERIFY(bar->isExpanded());
        QCOMPARE(bar->text(), QStringLiteral("写了一半"));
        QVERIFY(bar->upSendButton()->isEnabled());
    }

    // Open, the panel dims the screen above it with a cover that closes it on a press: a
    // screen reader meets it as a button that says so, not as a nameless one.
    void theDimAreaSaysItCloses()
    {
        const ConsultingItemPtr item = articleWith(1);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(idle(c), 15000);
        typeComment(c, QStringLiteral("读屏"));
        // The cover that dims the screen above the open bar.
        QAbstractButton *cover = c->toolBar()->toolBarBackgroundView();
        QVERIFY(cover);
        QTRY_VERIFY(cover->isVisible());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(cover);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QString::fromUtf8("关闭评论框"));
        // No control in the window lacks an accessible name; on failure the unnamed ones are
        // listed.
        QVERIFY2(jr::test::unnamedControls(c->window()).isEmpty(),
                 qPrintable(jr::test::unnamedControls(c->window()).join(QStringLiteral("; "))));
        // Pressed as a screen reader presses it, it closes the panel.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!c->toolBar()->isExpanded());
    }

    void keysLandOnTheBarsEntry_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("posted") << "post";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("关闭 by Shift+Tab and Space") << "close";
        QTest::newRow("touch above the bar") << "cover";
        QTest::newRow("focus moves elsewhere") << "focus";
    }

    // The bar closing with the keys in it hands them to the entry that opened it, a
    // named control in sight; when the user took them elsewhere they stay there.
    void keysLandOnTheBarsEntry()
    {
        QFETCH(QString, how);
        login(true);
        const ConsultingItemPtr item = articleWith(0);
        QVERIFY(item);
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(idle(c), 15000);
        QLineEdit elsewhere(c);
        // Named so that the check on focus after closing can tell it by name.
        elsewhere.setAccessibleName(QString::fromUtf8("别处"));
        elsewhere.setGeometry(0, 0, 10, 10);
        elsewhere.show();
        JRCommentToolBar *bar = c->toolBar();
        typeComment(c, QString::fromUtf8("键盘去哪儿"));
        if (how == "post") {
            QTest::mouseClick(bar->upSendButton(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("发表评论成功！"), 10000);
        } else if (how == "escape") {
            QTest::keyClick(bar->textView(), Qt::Key_Escape);
        } else if (how == "close") {
            // Shift+Tab from the text view must land on the close button, which Space then
            // presses.
            QTest::keyClick(bar->textView(), Qt::Key_Backtab, Qt::ShiftModifier);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(bar->xButton()));
            QTest::keyClick(bar->xButton(), Qt::Key_Space);
        } else if (how == "cover") {
            QTest::mousePress(bar->toolBarBackgroundView(), Qt::LeftButton, {}, QPoint(100, 100));
        } else {
            elsewhere.setFocus(Qt::MouseFocusReason);
        }
        QTRY_VERIFY(!bar->isExpanded());
        // After closing, focus must return to the collapsed field, except when the user moved it
        // elsewhere, where it stays.
        QWidget *keys = how == "focus" ? static_cast<QWidget *>(&elsewhere) : bar->sendView();
        QTRY_COMPARE(QApplication::focusWidget(), keys);
        QVERIFY(keys->isVisible());
        // The collapsed field's accessible name is its invitation text.
        QCOMPARE(QAccessible::queryAccessibleInterface(keys)->text(QAccessible::Name),
                 how == "focus" ? QString::fromUtf8("别处") : QString::fromUtf8("来说点什么吧"));
        if (how == "focus")
            return;
        // From there Return opens the bar again.
        QTest::keyClick(bar->sendView(), Qt::Key_Return);
        QTRY_VERIFY(bar->isExpanded());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(bar->textView()));
    }

    void rowsFollowTheWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whileHidden");
        QTest::newRow("to 320x480") << QSize(320, 480) << false;
        QTest::newRow("to 1280x900") << QSize(1280, 900) << false;
        QTest::newRow("to 320x480 while hidden") << QSize(320, 480) << true;
        QTest::newRow("to 1280x900 while hidden") << QSize(1280, 900) << true;
    }

    // Rows of long comments are as high as their text at the width the list has
    // now, after a resize that changes only the width too; none reaches the next.
    void rowsFollowTheWidth()
    {
        QFETCH(QSize, size);
        QFETCH(bool, whileHidden);
        const ConsultingItemPtr item = articleWith(0);
        QVERIFY(item);
        const int id = item->InfoId().toInt();
        // A one-character comment, a long sentence repeated six times, and a long unbroken
        // URL-like string that can only wrap mid-word.
        for (const QString &text : QStringList{QStringLiteral("好"), QStringLiteral("这篇解读把存款保险的赔付范围讲清楚了，").repeated(6),
                                    QStringLiteral("https://example.com/") + QStringLiteral("abcdefghij").repeated(12)})
            QVERIFY(postDirectly(id, text));
        // Set by hand because these comments were posted directly, not through articleWith.
        item->setRemarkCount(QStringLiteral("3"));
        Screen s = open(item);
        JRCommentsController *c = s.comments;
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && idle(c), 15000);
        QCOMPARE(c->listModel()->rowCount(), 3);
        // The same height: only the width changes.
        const QSize target(size.width(), s.stage->window.height());
        if (whileHidden) {
            // Resizes while another controller covers the list, then returns to it, so the list
            // must take up the new width only on coming back.
            s.stage->nav->pushViewController(new JRBaseController, false);
            s.stage->window.resize(target);
            QTRY_COMPARE(s.stage->window.size(), target);
            s.stage->nav->popViewControllerAnimated(false);
        } else {
            s.stage->window.resize(target);
        }
        // The controller has taken the new width before the rows are measured.
        QTRY_COMPARE(c->width(), target.width());
        // A short wait lets any relayout that follows the resize run before the rows are read.
        QTest::qWait(20);
        jr::RefreshableListView *list = c->tableView();
        const int width = list->viewport()->width();
        QRect previous;
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = c->listModel()->index(row);
            const QRect r = list->visualRect(index);
            // Each row's height must equal the cell's computed height at the viewport's current
            // width, rounded up.
            const qreal wanted = JRConsultingCommentCell::heightOfConsultingComment(c->listModel()->itemAtRow(row), width);
            QCOMPARE(r.height(), int(std::ceil(wanted)));
            if (row > 0)
                QVERIFY(r.top() > previous.bottom());
            previous = r;
        }
    }

    void commentRowHeight_data()
    {
        QTest::addColumn<QString>("remark");
        // Kinds 0 to 3 are the cases checked by the branches below.
        QTest::addColumn<int>("kind"); // 0 short: 67; 1 measured + 43; 2 clamped: 443; 3 two lines
        QTest::newRow("no text") << QString() << 0;
        QTest::newRow("one line") << QString::fromUtf8("好") << 0;
        QTest::newRow("two lines") << QString::fromUtf8("这节课讲得非常清楚，").repeated(2) << 3;
        QTest::newRow("several lines") << QString::fromUtf8("这节课讲得非常清楚，").repeated(8) << 1;
        QTest::newRow("very long") << QString::fromUtf8("考点总结得很到位。").repeated(200) << 2;
    }

    void commentRowHeight()
    {
        QFETCH(QString, remark);
        QFETCH(int, kind);
        auto item = std::make_shared<ConsultingCommentItem>();
        if (!remark.isNull())
            item->setRemark(QString::fromLatin1(remark.toUtf8().toBase64()).replace('+', '_').replace('/', '*').replace('=', '%'));
        item->setUserName(QString::fromLatin1(QStringLiteral("小金").toUtf8().toBase64()));
        // A fixed date, so the date's width check below is stable.
        item->setCreateDate(QStringLiteral("2026-01-02 10:20:30"));
        const qreal W = 320;
        const qreal h = JRConsultingCommentCell::heightOfConsultingComment(item, W);
        const QFontMetricsF fm(JRConsultingCommentCell::textFont());
        // The text is wrapped at W - 76 = 244, the text width the layout reports below, within a
        // box 400 high.
        const qreal measured = std::ceil(fm.boundingRect(QRectF(0, 0, W - 76, 400), Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                                         remark).height());
        if (kind == 0)
            QCOMPARE(h, 67.0);
        else if (kind == 1) {
            QVERIFY(measured > 49 && measured < 400);
            // Taller text gets its measured height plus 43.
            QCOMPARE(h, measured + 43);
        }
        else if (kind == 3) {
            // Two lines measure under the avatar's 49 but end below a 67-point row
            // (the text starts at 33): the row grows with them so none is cut.
            QVERIFY2(measured > 24 && measured <= 49, qPrintable(QString::number(measured)));
            QCOMPARE(h, measured + 43);
            QVERIFY(h > 67);
        }
        else
            QCOMPARE(h, 443.0);

        JRConsultingCommentCell cell;
        // A real cell is sized to the computed row and given the item, so painting and layout run
        // at that height.
        cell.resize(int(W), int(h));
        cell.setItem(item);
        const auto l = JRConsultingCommentCell::layoutFor(item.get(), W);
        // The name starts at 66,8 and ends where the date begins.
        QCOMPARE(l.name.topLeft(), QPointF(66, 8));
        QCOMPARE(l.name.right(), l.date.left());
        // The date ends 10 points before the right edge of the 320-point row.
        QCOMPARE(l.date.right(), 310.0);
        // The date's box is wide enough for the whole date string in the name font.
        QVERIFY(l.date.width() >= QFontMetricsF(JRConsultingCommentCell::nameFont()).horizontalAdvance(item->CreateDate()));
        QCOMPARE(l.text.width(), 244.0);
        // The text box stays at most 300 high, even for the very long comment.
        QVERIFY(l.text.height() <= 300);
        // The separator line and the text both end within the row's height.
        QVERIFY(l.line.bottom() <= h);
        QVERIFY(l.text.bottom() <= h);
        QCOMPARE(JRConsultingCommentCell::nameText(item.get()), QStringLiteral("小金"));
        // A null remark reads back as an empty string; any other reads back unchanged.
        QCOMPARE(JRConsultingCommentCell::remarkText(item.get()), remark.isNull() ? QString() : remark);
    }
};

int main(int argc, char **argv)
{
    // Created before the application object and kept alive until main returns, so the whole run is
    // covered.
    jr::test::IsolatedEnvironment isolation;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    TstNewsComments tc;
    // The test object is run with the command-line arguments, so QTest's own options such as
    // choosing single tests or data rows apply.
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_news_comments.moc"
