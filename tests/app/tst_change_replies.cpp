// What every change tells the user for each kind of reply, and what it sends next:
// done only on "Result" "1", refused only where the server plainly did nothing, of
// unknown outcome for anything else once the request went out; an unknown change is
// read back where a read can tell, and never sent a second time unasked while it may
// still reach the server. Against the stand-in, with the screens driven as a user does.
#include "tests/account_screens/ScreenFixture.h"
#include "tests/support/TypeText.h"

#include "account/core/JRUserManger.h"
#include "account/screens/JRChangeEmailController.h"
#include "account/screens/JRChangePasswordController.h"
#include "account/screens/JRChangePhoneController.h"
#include "account/screens/JRChangeUserInfoController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "net/LostChanges.h"
#include "news/core/ConsultingItem.h"
#include "news/screens/JRCommentToolBar.h"
#include "news/screens/JRCommentsController.h"
#include "settings/screens/JRFeedBackController.h"
#include "ui/views/JRTextView.h"
#include "video/screens/ClassCommentSending.h"

#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>

using jr::test::TestServer;

namespace {

// Each value is one change a row makes. method() gives its server method, open() fills in its
// screen and press() sends it, in that order, because press() uses m_screen, m_typed and the class
// fields that open() set; stored() then counts what the server kept.
enum Change { ArticleComment, ClassComment, Feedback, NickName, Password, Avatar, PhoneCode, EmailBinding };

// A proxy that wants credentials nobody gave it: every request is answered 407.
class DemandingProxy : public QTcpServer {
public:
    // Every accepted client is answered once with a 407 that demands Basic credentials, and then
    // the connection is closed. No request is ever forwarded, so nothing behind this proxy is
    // reached.
    DemandingProxy()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection()) {
                connect(client, &QTcpSocket::readyRead, client, [this, client] {
                    // The "answered" property makes sure a request that arrives over several
                    // readyRead calls gets one reply, not one per chunk. The empty-read check
                    // keeps a readyRead with nothing to read from counting.
                    if (!client->readAll().isEmpty() && !client->property("answered").toBool()) {
                        client->setProperty("answered", true);
                        ++asked;
                        client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                      "Proxy-Authenticate: Basic realm=\"office\"\r\n"
                                      "Content-Length: 0\r\nConnection: close\r\n\r\n");
                        client->disconnectFromHost();
                    }
                });
                // Each socket is freed once its peer or the proxy closes it, so a row that opens
                // several connections leaves none behind.
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    // Counts the clients answered; the "proxy 407" row expects exactly one, proving the client
    // tried once and did not retry.
    int asked = 0;
};

} // namespace

// One test object drives every row through the same screen fixture. init() builds a fresh tree and
// logs in the demo user, and cleanup() tears it down, so rows share no screens or server state.
class TstChangeReplies : public QObject {
    Q_OBJECT

    jr::test::ScreenFixture f;
    // The HUD titles seen since the last press, in order.
    QStringList m_told;
    // Polled every 5 ms (see initTestCase), it turns HUD changes into m_told; a title shown for
    // less than one poll can be missed.
    QTimer m_watch;
    QString m_typed; // what the row's change asks for, unique to the row
    // A QPointer, so a screen deleted under the test reads as null and press() fails with QVERIFY
    // instead of touching freed memory.
    QPointer<jr::ViewController> m_screen;
    // Set only by open(ClassComment) and read by press(ClassComment), which sends the class
    // comment directly.
    QString m_classPackage, m_classCourse;

    // The name is the key for the server's lastRequest() and setFault() calls, so a row's fault
    // hits only its own method.
    static QString method(Change change)
    {
        switch (change) {
        case ArticleComment: return QStringLiteral("SubInfoComment");
        case ClassComment: return QStringLiteral("SubInfoCourseComment");
        case Feedback: return QStringLiteral("InsertSuggest");
        case NickName: return QStringLiteral("UpdateUser");
        case Password: return QStringLiteral("ChangePassword");
        case Avatar: return QStringLiteral("UpUserHeadImage");
        case PhoneCode: return QStringLiteral("smsSend");
        case EmailBinding: return QStringLiteral("BindEmail");
        }
        // Reached only for an int outside the enum, such as a bad data-column value; an empty name
        // then matches no request.
        return {};
    }

    // Copies of the change the server holds.
    int stored(Change change)
    {
        // Posts are counted by their exact text in their table, feedback by every suggestion row,
        // and the other changes by the requests their method received, since they leave no row to
        // count.
        switch (change) {
        case ArticleComment:
            return f.server->dbValue(QStringLiteral("SELECT COUNT(*) FROM article_comments WHERE content = ?"), {m_typed}).toInt();
        case ClassComment:
            return f.server->dbValue(QStringLiteral("SELECT COUNT(*) FROM course_comments WHERE content = ?"), {m_typed}).toInt();
        case Feedback:
            return f.server->dbValue(QStringLiteral("SELECT COUNT(*) FROM suggestions")).toInt();
        default:
            return f.server->lastRequest(method(change)).count;
        }
    }

    // The screen of the change, filled in as a user does, ready for its press.
    void open(Change change, const QString &tag)
    {
        const QString unique = QString::number(qHash(tag) % 100000);
        switch (change) {
        case ArticleComment: {
            m_typed = QString::fromUtf8("评论 %1").arg(tag);
            auto item = std::make_shared<ConsultingItem>();
            item->setInfoId(QStringLiteral("3"));
            // The item's title is given as Base64 of its UTF-8 bytes, held in a Latin-1 string.
            item->setTitle(QString::fromLatin1(QStringLiteral("测试文章").toUtf8().toBase64()));
            item->setRemarkCount(QStringLiteral("0"));
            auto *c = new JRCommentsController;
            c->setConsultingItem(item);
            f.push(c);
            // A click inside the send view expands the toolbar. The text is set only after
            // QTRY_VERIFY sees it expanded, so it lands in the visible text view.
            QTest::mouseClick(c->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
            QTRY_VERIFY(c->toolBar()->isExpanded());
            c->toolBar()->textView()->setText(m_typed);
            m_screen = c;
            break;
        }
        case ClassComment: {
            m_typed = QString::fromUtf8("课程评论 %1").arg(tag);
            m_classCourse = QStringLiteral("101");
            // Course 101's package comes from the server's own table. If it is empty, the QVERIFY
            // leaves open() early, and replyKinds stops through currentTestFailed().
            m_classPackage = f.server->dbValue(QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 101")).toString();
            QVERIFY(!m_classPackage.isEmpty());
            // A class comment has no form to fill in; a plain pushed controller is the screen that
            // press() hands to sendClassComment.
            m_screen = new jr::ViewController;
            f.push(m_screen);
            break;
        }
        case Feedback: {
            m_typed = QString::fromUtf8("意见 %1").arg(tag);
            auto *screen = new JRFeedBackController;
            f.push(screen);
            jr::test::typeText(screen->textView(), m_typed);
            jr::test::typeText(screen->emailTextField()->textField(), QStringLiteral("wang@example.cn"));
            m_screen = screen;
            break;
        }
        case NickName: {
            m_typed = QStringLiteral("nick%1").arg(unique);
            // The editor starts from the user's current nickname, and the row's new one is typed
            // over it.
            auto *editor = new JRChangeUserInfoController(0, {});
            editor->setStr(JRCenterInfo::sharedInstance().NickName());
            f.push(editor);
            f.type(editor->contentView(), m_typed);
            m_screen = editor;
            break;
        }
        case Password: {
            auto *screen = new JRChangePasswordController;
            f.push(screen);
            // The old password is typed, then the same new value twice, so the two new fields
            // match.
            f.type(screen->oldPasswordTextField(), QStringLiteral("demo2026"));
            f.type(screen->newPasswordTextField(), QStringLiteral("next2026"));
            f.type(screen->repeatpasswordFieldView(), QStringLiteral("next2026"));
            m_screen = screen;
            break;
        }
        case Avatar: {
            auto *centre = new JRPersonalCenterController;
            f.push(centre);
            // Its opening refresh lands before the picture goes.
            QTRY_VERIFY(f.server->lastRequest(QStringLiteral("GetUserExtInfo")).valid);
            // Waiting until no progress HUD is shown keeps the refresh's HUD from being recorded
            // as the avatar's title after press() clears m_told.
            QTRY_VERIFY(!JRHUDManager::sharedInstance()->progressHUD());
            m_screen = centre;
            break;
        }
        case PhoneCode: {
            // Pads the number to 8 digits behind "137", giving an 11-digit phone number unique to
            // the row.
            m_typed = QStringLiteral("137%1").arg(unique.toInt(), 8, 10, QLatin1Char('0'));
            auto *screen = new JRChangePhoneController;
            screen->setCurrentPhone(JRCenterInfo::sharedInstance().Mobile());
            f.push(screen);
            f.type(screen->phoneTextField(), m_typed);
            m_screen = screen;
            break;
        }
        case EmailBinding: {
            // Opening the binding already fetches a code: the tap, the "获取验证成功" title and the
            // typed latestCode all happen here. The BindEmail count that replyKinds takes
            // afterwards therefore covers only the press.
            m_typed = QStringLiteral("bind%1@jrstudy.cn").arg(unique);
            auto *screen = new JRChangeEmailController;
            screen->setCurrentEmailNum(JRCenterInfo::sharedInstance().Email());
            f.push(screen);
            f.type(screen->emailTextField(), m_typed);
            f.tap(screen->captchaBtn());
            QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("获取验证成功"), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!screen->codeTextField()->isHidden(), 5000);
            f.type(screen->codeTextField(), f.server->latestCode(m_typed));
            // The code request's HUD must be gone before press(), or its titles would mix with the
            // binding's.
            QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 10000);
            m_screen = screen;
            break;
        }
        }
    }

    void press(Change change)
    {
        // Clearing m_told first means every title checked after a press belongs to that press
        // alone.
        m_told.clear();
        QVERIFY(m_screen);
        switch (change) {
        case ArticleComment:
            f.tap(static_cast<JRCommentsController *>(m_screen.data())->toolBar()->upSendButton());
            break;
        case ClassComment: {
            // The progress HUD for a class comment is made here on the navigation view and passed
            // in with the screen. sendClassComment reports on that HUD, as a real send from the
            // class page would.
            QWidget *hudView = f.nav;
            const auto sending = JRHUDManager::sharedInstance()->progressHUDOnView(hudView, nullptr, 0,
                                                                                    QStringLiteral("正在发表"), QString());
            jr::video::sendClassComment(sending, {m_screen.data(), hudView}, m_classPackage, m_classCourse, m_typed, {}, {});
            break;
        }
        case Feedback:
            f.tap(static_cast<JRFeedBackController *>(m_screen.data())->sendButton());
            break;
        case NickName:
            f.tap(static_cast<JRChangeUserInfoController *>(m_screen.data())->saveButton());
            break;
        case Password:
            f.tap(static_cast<JRChangePasswordController *>(m_screen.data())->submitButton());
            break;
        case Avatar: {
            // A 64×64 solid picture goes straight into didFinishPickingImage, skipping the system
            // picker, so the upload is the same on every run.
            QImage picture(64, 64, QImage::Format_RGB32);
            picture.fill(QColor(0x26, 0x60, 0xac));
            static_cast<JRPersonalCenterController *>(m_screen.data())->didFinishPickingImage(picture);
            break;
        }
        case PhoneCode:
            f.tap(static_cast<JRChangePhoneController *>(m_screen.data())->captchaBtn());
            break;
        case EmailBinding:
            f.tap(static_cast<JRChangeEmailController *>(m_screen.data())->captchaBtn());
            break;
        }
    }

    // The row tag joins change and kind, as in "nickname, slow". secondPress defaults to false and
    // is true only where a slow row's change reads back first.
    static void addRow(const char *change, Change which, const char *kind, const QString &told, int received,
                       bool secondPress = false)
    {
        QTest::addRow("%s, %s", change, kind) << int(which) << QString::fromLatin1(kind) << told << received << secondPress;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Only a non-empty title that differs from the last one recorded is added. m_told is
        // therefore the order of distinct titles shown, not one entry per poll.
        connect(&m_watch, &QTimer::timeout, this, [this] {
            const QString now = f.hudText();
            if (!now.isEmpty() && (m_told.isEmpty() || m_told.constLast() != now))
                m_told << now;
        });
        m_watch.start(5);
    }

    void init()
    {
        // Every row begins on a new tree with the demo user logged in, so screens that need an
        // account open directly.
        f.setUp();
        f.buildTree();
        QVERIFY(!f.loginDemo().isEmpty());
    }

    void cleanup()
    {
        // These resets also run when a row fails midway and skips its own restore steps, so the
        // proxy variable and short timeouts never reach the next row.
        qunsetenv("http_proxy");
        AFWebServiceClient::sharedClient()->setTimeoutMs(30000);
        AFWebServiceClient::sharedClient()->setDeadlineMs(90000);
        f.tearDownTree();
        f.server.reset();
    }

    // Each kind of reply against each change: what the user is told last, how many
    // requests the method received, and that a second press after an unknown outcome
    // stores no second copy.
    void replyKinds_data()
    {
        // change is stored as int because QTest columns need a registered type; replyKinds turns
        // it back into Change.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("received");
        QTest::addColumn<bool>("secondPress");
        // Shared wording for a plain refusal; nickname, avatar and e-mail binding use their own
        // "failed" text instead.
        const QString refusedText = QString::fromUtf8("服务器拒绝了该请求");
        struct Texts {
            const char *name;
            Change change;
            // foundLater is the title once a read-back settles an unclear reply; notYet is the
            // title a slow reply gets while it may still arrive.
            QString done, refused, failed, foundLater, notYet;
            bool readBack; // a second press looks first
        };
        const Texts changes[] = {
            {"article comment", ArticleComment, QString::fromUtf8("发表评论成功！"), refusedText,
             QString::fromUtf8("发表评论失败！"), QString::fromUtf8("发表评论成功！"), QString::fromUtf8("评论结果未知"), true},
            {"class comment", ClassComment, QString::fromUtf8("发表评论成功！"), refusedText,
             QString::fromUtf8("发表评论失败！"), QString::fromUtf8("发表评论成功！"), QString::fromUtf8("评论结果未知"), true},
            {"feedback", Feedback, QString::fromUtf8("发送成功"), refusedText, QString::fromUtf8("意见反馈失败！"),
             QString::fromUtf8("意见反馈结果未知"), QString::fromUtf8("意见反馈结果未知"), true},
            {"nickname", NickName, QString::fromUtf8("修改成功"), QString::fromUtf8("修改失败"),
             QString::fromUtf8("修改失败"), QString::fromUtf8("修改成功"), QString::fromUtf8("修改结果未知"), true},
            {"password", Password, QString::fromUtf8("修改成功"), refusedText, QString::fromUtf8("修改失败"),
             QString::fromUtf8("修改结果未知"), QString::fromUtf8("修改结果未知"), false},
            {"avatar", Avatar, QString::fromUtf8("修改头像成功"), QString::fromUtf8("修改头像失败"),
             QString::fromUtf8("修改头像失败"), QString::fromUtf8("修改头像成功"), QString::fromUtf8("修改头像结果未知"), false},
            {"phone code", PhoneCode, QString::fromUtf8("获取验证成功"), refusedText, QString::fromUtf8("获取验证码失败"),
             QString::fromUtf8("验证码可能已发送"), QString::fromUtf8("验证码可能已发送"), false},
            {"e-mail binding", EmailBinding, QString::fromUtf8("修改成功"), QString::fromUtf8("修改失败"),
             QString::fromUtf8("修改失败"), QString::fromUtf8("修改成功"), QString::fromUtf8("修改结果未知"), true},
        };
        // The preprocessor picks which changes this build's rows cover; every change that stays
        // gets the same ten kinds of reply below.
        for (const Texts &c : changes) {
            // Two programs share the table: the posts, and the account's changes.
            const bool post = c.change == ArticleComment || c.change == ClassComment || c.change == Feedback;
#ifdef JR_ACCOUNT_CHANGES
            // The account's changes in two programs again, each well inside its time on
            // a busy machine: the e-mail binding's (JR_EMAIL_BINDING), the others'.
#ifdef JR_EMAIL_BINDING
            if (c.change != EmailBinding)
                continue;
#else
            if (post || c.change == EmailBinding)
                continue;
            // And the others' in two: the picture's and the code's (JR_AVATAR_AND_CODE).
#ifdef JR_AVATAR_AND_CODE
            if (c.change != Avatar && c.change != PhoneCode)
                continue;
#else
            if (c.change == Avatar || c.change == PhoneCode)
                continue;
#endif
#endif
#else
            if (!post)
                continue;
            // The posts in two: the class comments' with the records of a post
            // (JR_CHANGE_REPLIES_LATER), the others'.
#ifdef JR_CHANGE_REPLIES_LATER
            if (c.change != ClassComment)
                continue;
#else
            if (c.change == ClassComment)
                continue;
#endif
#endif
            // received is the rise in the method's request count: 1 where the request reached the
            // server, 0 where it could not.
            addRow(c.name, c.change, "done", c.done, 1);
            addRow(c.name, c.change, "refused", c.refused, 1);
            addRow(c.name, c.change, "400", c.failed, 1);
            // The proxy's words, not the change's own: only they say what to do.
            addRow(c.name, c.change, "proxy 407", QString::fromUtf8("代理服务器需要验证身份，请检查代理设置"), 0);
            // A closed port means the request never left, so the change's own failure text is
            // expected and the count stays the same.
            addRow(c.name, c.change, "never sent", c.failed, 0);
            // These four kinds are passed to setFault by name (see below); each returns a reply
            // that proves nothing, so the outcome is settled by a later read.
            addRow(c.name, c.change, "504", c.foundLater, 1);
            addRow(c.name, c.change, "truncated", c.foundLater, 1);
            addRow(c.name, c.change, "oddResult", c.foundLater, 1);
            addRow(c.name, c.change, "hangUp", c.foundLater, 1);
            // Only slow rows can take a second press, and only where the change reads back before
            // sending again.
            addRow(c.name, c.change, "slow", c.notYet, 1, c.readBack);
        }
    }
    // Opens and fills the screen, records the baselines, sets up the row's reply kind, presses,
    // then checks the title, the absence of any "failed" title and the request count. Slow rows
    // then go on to a second press.
    void replyKinds()
    {
        QFETCH(int, change);
        QFETCH(QString, kind);
        QFETCH(QString, told);
        QFETCH(int, received);
        QFETCH(bool, secondPress);
        const Change which = Change(change);
        // The tag feeds open(), so each row's text or value is unique and its stored copies can be
        // counted apart from other rows.
        open(which, QString::fromLatin1(QTest::currentDataTag()));
        if (QTest::currentTestFailed())
            return;
        const QString name = method(which);
        const int before = f.server->lastRequest(name).count;
        const int storedBefore = stored(which);
        // Both servers are declared outside the branches so the proxy keeps listening until the
        // row ends.
        DemandingProxy proxy;
        QTcpServer closed;
        if (kind == QLatin1String("proxy 407")) {
            // The services at an address only the proxy could reach, as an office's are.
            QVERIFY(proxy.listen(QHostAddress::LocalHost));
            // Clearing every other proxy variable leaves http_proxy as the only route the client
            // can take.
            for (const char *other : {"https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"})
                qunsetenv(other);
            qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.serverPort()).toLatin1());
            // A .invalid host never resolves, so the request can only go through the proxy, which
            // answers 407 and sends nothing on.
            AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://services.invalid:%1").arg(f.server->port())));
        } else if (kind == QLatin1String("never sent")) {
            // The port is taken from a listener that is then closed, so a connection to it is
            // refused and the request never goes out.
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        } else if (kind == QLatin1String("slow")) {
            // The server acts after the client gave up, and before the change can no longer arrive.
            AFWebServiceClient::sharedClient()->setTimeoutMs(400);
            // With a 400 ms timeout and a 1500 ms delay, the client gives up about 1.1 s before
            // the server acts on the request.
            QVERIFY(f.server->setFault(name, TestServer::FaultDelay, 1500));
        } else if (kind == QLatin1String("refused")) {
            QVERIFY(f.server->setFault(name, TestServer::FaultRefused));
        } else if (kind != QLatin1String("done")) {
            // Every kind not handled above, such as "504" or "hangUp", is a fault name the server
            // knows.
            QVERIFY(f.server->setFault(name, kind));
        }
        // The titles are gathered by the timer while the row waits; the match may come anywhere in
        // m_told, since later titles can follow it.
        press(which);
        QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(told), qPrintable(m_told.join(u'|')), 15000);
        // The route and timeout are restored before the count checks, so the reads and second
        // presses that follow reach the server directly.
        qunsetenv("http_proxy");
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(f.server->baseUrl()));
        AFWebServiceClient::sharedClient()->setTimeoutMs(30000);
        if (kind == QLatin1String("proxy 407"))
            QCOMPARE(proxy.asked, 1);
        // Never told as failed once it may have been made.
        if (received == 1 && kind != QLatin1String("done") && kind != QLatin1String("refused")
            && kind != QLatin1String("400")) {
            for (const QString &t : std::as_const(m_told))
                QVERIFY2(!t.contains(QString::fromUtf8("失败")), qPrintable(m_told.join(u'|')));
        }
        // An unknown comment also tells the user in its details to refresh the list later.
        if (told.contains(QString::fromUtf8("未知")) && (which == ArticleComment || which == ClassComment))
            QTRY_COMPARE(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(),
                         QString::fromUtf8("请稍后刷新评论列表查看"));
        // The count is retried for up to 5 s, as a slow request can reach the server after the
        // title shows.
        QTRY_COMPARE_WITH_TIMEOUT(f.server->lastRequest(name).count, before + received, 5000);
        if (!secondPress)
            return;

        // The slow server stores it at last; a second press finds it, or asks first.
        if (which == NickName || which == EmailBinding) {
            const QString column = which == NickName ? QStringLiteral("nickname") : QStringLiteral("email");
            QTRY_COMPARE_WITH_TIMEOUT(
                f.server->dbValue(QStringLiteral("SELECT %1 FROM users WHERE username = 'demo'").arg(column)).toString(),
                m_typed, 10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(stored(which), storedBefore + 1, 10000);
        }
        // Faults are cleared before the second press, so any read-back or resend gets normal
        // replies.
        QVERIFY(f.server->clearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 15000);
        press(which);
        // Feedback asks the user instead of reading back; closing the alert sends nothing.
        if (which == Feedback) {
            QTRY_COMPARE(f.alertTitle(), QString::fromUtf8("这条反馈可能已经送达"));
            f.closeAlerts();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_told.contains(which == ArticleComment || which == ClassComment
                                                         ? QString::fromUtf8("发表评论成功！")
                                                         : QString::fromUtf8("修改成功")),
                                     10000);
        }
        // The second press added no request to the method: the change was found, or the user was
        // asked, instead of being sent again.
        QCOMPARE(f.server->lastRequest(name).count, before + 1);
        // Posts are checked by stored copies too, so exactly one copy stands after both presses.
        if (which == ArticleComment || which == ClassComment || which == Feedback)
            QCOMPARE(stored(which), storedBefore + 1);
    }

#if !defined(JR_ACCOUNT_CHANGES) && defined(JR_CHANGE_REPLIES_LATER)
    // The first post's answer lost, another post to the same place made meanwhile: the
    // first made again is looked for or asked about, and stored once.
    void anotherPostBetweenKeepsTheFirstsRecord_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("article comment") << int(ArticleComment);
    }
    void anotherPostBetweenKeepsTheFirstsRecord()
    {
        QFETCH(int, change);
        const Change which = Change(change);
        const QString name = method(which);
        // Matches stored(): comments are counted by text in their own table.
        const QString table = which == ArticleComment ? QStringLiteral("article_comments")
                            : which == ClassComment   ? QStringLiteral("course_comments")
                                                      : QStringLiteral("suggestions");
        const auto copies = [&](const QString &text) {
            return f.server->dbValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE content = ?").arg(table), {text}).toInt();
        };
        const QString firstTag = QStringLiteral("%1 first").arg(QString::fromLatin1(QTest::currentDataTag()));
        // Both presses of the first post and the second post's one must add exactly two requests
        // from here.
        const int before = f.server->lastRequest(name).count;

        // The server stores the first after the client gave up on it.
        open(which, firstTag);
        const QString first = m_typed;
        AFWebServiceClient::sharedClient()->setTimeoutMs(400);
        QVERIFY(f.server->setFault(name, TestServer::FaultDelay, 1500));
        press(which);
        QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(which == Feedback ? QString::fromUtf8("意见反馈结果未知")
                                                                    : QString::fromUtf8("评论结果未知")),
                                  qPrintable(m_told.join(u'|')), 10000);
        AFWebServiceClient::sharedClient()->setTimeoutMs(30000);
        // The first post is now stored once, while the client still has it as unknown.
        QTRY_COMPARE_WITH_TIMEOUT(copies(first), 1, 10000);
        QVERIFY(f.server->clearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 15000);

        // A second post to the same item goes normally and is stored, so the server holds a newer
        // post when the first is pressed again.
        open(which, QStringLiteral("%1 second").arg(QString::fromLatin1(QTest::currentDataTag())));
        const QString second = m_typed;
        press(which);
        QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(which == Feedback ? QString::fromUtf8("发送成功")
                                                                    : QString::fromUtf8("发表评论成功！")),
                                  qPrintable(m_told.join(u'|')), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(copies(second), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 15000);

        // Reopening the first post's text and pressing again must be settled by the read-back, not
        // confused by the second post.
        open(which, firstTag);
        QCOMPARE(m_typed, first);
        press(which);
        if (which == Feedback) {
            QTRY_COMPARE_WITH_TIMEOUT(f.alertTitle(), QString::fromUtf8("这条反馈可能已经送达"), 10000);
            f.closeAlerts(); // "取消"
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(QString::fromUtf8("发表评论成功！")), qPrintable(m_told.join(u'|')),
                                      10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 15000);
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        // Two requests in all, the first post and the second, so the repeated first was found and
        // not sent.
        QCOMPARE(f.server->lastRequest(name).count, before + 2);
        QCOMPARE(copies(first), 1);
    }

    // A comment the server did not store, its answer an error after it went out: not
    // finding it settles nothing while it may still arrive. A second press then asks,
    // the safe "取消" with the keys; only past that time does not finding it let the
    // same text go again unasked.
    void notFoundSettlesOnlyOnceItCanNoLongerArrive_data()
    {
        // "wait" presses cancel on the alert and sends only after the deadline; "again" takes the
        // alert's second button straight away.
        QTest::addColumn<QString>("then");
        QTest::newRow("取消, then past the time") << "wait";
        QTest::newRow("再次发表 at once") << "again";
    }
    void notFoundSettlesOnlyOnceItCanNoLongerArrive()
    {
        QFETCH(QString, then);
        // The deadline is read back from the client rather than assumed to be 6000, and is used as
        // the window after the press.
        AFWebServiceClient::sharedClient()->setDeadlineMs(6000);
        const int deadline = AFWebServiceClient::sharedClient()->changeDeadlineMs();
        open(ArticleComment, QString::fromLatin1(QTest::currentDataTag()));
        auto *c = static_cast<JRCommentsController *>(m_screen.data());
        const int before = f.server->lastRequest(method(ArticleComment)).count;
        // A server error after the request went out leaves nothing stored but does not prove the
        // comment can no longer arrive.
        QVERIFY(f.server->setFault(method(ArticleComment), TestServer::FaultServerError));
        // Taken just before the press, so pressedAt + deadline is the moment the comment can no
        // longer reach the server.
        const qint64 pressedAt = jr::LostChanges::now();
        press(ArticleComment);
        QTRY_COMPARE_WITH_TIMEOUT(JRHUDManager::sharedInstance()->progressHUD()
                                      ? JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText()
                                      : QString(),
                                  QString::fromUtf8("请稍后刷新评论列表查看"), 10000);
        // Besides the unknown title, the toolbar stays open with the text kept, so the user can
        // press again without retyping.
        QCOMPARE(f.hudText(), QString::fromUtf8("评论结果未知"));
        QVERIFY2(!m_told.contains(QString::fromUtf8("发表评论失败！")), qPrintable(m_told.join(u'|')));
        QVERIFY(c->toolBar()->isExpanded());
        QCOMPARE(c->toolBar()->text(), m_typed);
        QVERIFY(f.server->clearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 15000);
        // The HUD must close inside the window, or the second press would fall past the deadline
        // and skip the alert being tested.
        QVERIFY2(jr::LostChanges::now() < pressedAt + deadline, "the HUD outlasted the time to arrive");

        // Within the window, not finding the comment leads to a question instead of a resend.
        press(ArticleComment);
        QTRY_COMPARE(f.alertTitle(), QString::fromUtf8("这条评论可能已经发表"));
        QCOMPARE(f.alertMessage(), QString::fromUtf8("确定再发表一次吗？"));
        jr::AlertView *alert = jr::AlertView::visibleAlerts().constLast();
        // Focus must rest on the cancel button, so Return or a hasty key press declines the
        // repeat.
        QTRY_VERIFY(QApplication::focusWidget() && alert->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), QString::fromUtf8("取消"));
        if (then == QLatin1String("again")) {
            // Button 1 is the one that sends again at once, as the row tag says.
            alert->clickButtonAtIndex(1);
        } else {
            // Return triggers the focused cancel: no alert, no new request, and the send button
            // usable again.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
            QCOMPARE(f.server->lastRequest(method(ArticleComment)).count, before + 1);
            QVERIFY(c->toolBar()->upSendButton()->isEnabled());
            // Waits past the deadline, with 1000 ms spare, so the next press falls outside the
            // window and sends without asking.
            QVERIFY(QTest::qWaitFor([&] { return jr::LostChanges::now() > pressedAt + deadline; }, deadline + 1000));
            press(ArticleComment);
        }
        // Either path ends in one successful resend: two requests, and one stored copy, since the
        // first was never stored.
        QTRY_VERIFY_WITH_TIMEOUT(m_told.contains(QString::fromUtf8("发表评论成功！")), 10000);
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(f.server->lastRequest(method(ArticleComment)).count, before + 2);
        QCOMPARE(stored(ArticleComment), 1);
    }
#endif
};

JR_TEST_GUI_MAIN(TstChangeReplies)
#include "tst_change_replies.moc"
