// A change whose answer had not come when the app was killed or quit: the next start
// reads the server, or asks, before the same change goes again, until it can no longer
// reach the server. Another start of the app (change_peer) makes the change against
// the stand-in and is ended; this program is the start after, driven as a user does.
// Two programs share this source: the restarts, and (JR_CHANGE_RECORDS) the record of
// each change across other changes and clocks, and where its outcome is told.
#include "tests/account_screens/ScreenFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Toasts.h"
#include "tests/support/TypeText.h"

#include "account/screens/JRChangeUserInfoController.h"
#include "net/LostChanges.h"
#include "news/core/ConsultingItem.h"
#include "news/screens/JRCommentToolBar.h"
#include "news/screens/JRCommentsController.h"
#include "settings/screens/JRFeedBackController.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRChangeOutcome.h"
#include "video/screens/ClassCommentSending.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>

#include <csignal>

using jr::test::TestServer;

namespace {

enum Change { ArticleComment, ClassComment, Feedback, NickName };

const char *nameOf(Change change)
{
    switch (change) {
    case ArticleComment: return "article comment";
    case ClassComment: return "class comment";
    case Feedback: return "feedback";
    case NickName: return "nickname";
    }
    return "";
}

QString method(Change change)
{
    switch (change) {
    case ArticleComment: return QStringLiteral("SubInfoComment");
    case ClassComment: return QStringLiteral("SubInfoCourseComment");
    case Feedback: return QStringLiteral("InsertSuggest");
    case NickName: return QStringLiteral("UpdateUser");
    }
    return {};
}

} // namespace

class TstChangeRestart : public QObject {
    Q_OBJECT

    jr::test::ScreenFixture f;
    QPointer<jr::ViewController> m_screen;
    QString m_classPackage;
    const QString m_classCourse = QStringLiteral("101");
    QStringList m_told; // HUD titles since the last press
    QTimer m_watch;

    // Copies of the change the server holds.
    int stored(Change change, const QString &text)
    {
        switch (change) {
        case ArticleComment:
            return f.server->dbValue(QStringLiteral("SELECT COUNT(*) FROM article_comments WHERE content = ?"), {text}).toInt();
        case ClassComment:
            return f.server->dbValue(QStringLiteral("SELECT COUNT(*) FROM course_comments WHERE content = ?"), {text}).toInt();
        case Feedback:
            return f.server->dbValue(QStringLiteral("SELECT COUNT(*) FROM suggestions WHERE content = ?"), {text}).toInt();
        case NickName:
            return f.server->dbValue(QStringLiteral("SELECT COUNT(*) FROM users WHERE nickname = ?"), {text}).toInt();
        }
        return -1;
    }

    // The other start makes the change as `user` and is ended by `signal` once the
    // server has it (and, with `toldFirst`, once its HUD said that).
    void changeInAnotherStart(Change change, const QString &text, int signal, const QString &toldFirst = {},
                              const QString &user = QStringLiteral("demo"),
                              const QString &password = QStringLiteral("demo2026"))
    {
        const int sent = f.server->lastRequest(method(change)).count;
        QProcess peer;
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QByteArray said;
        connect(&peer, &QProcess::readyReadStandardOutput, this, [&] { said += peer.readAllStandardOutput(); });
        QStringList args{QCoreApplication::applicationName(), f.server->baseUrl(), QString::fromLatin1(nameOf(change)),
                         text, user, password};
        if (change == ClassComment)
            args << m_classPackage << m_classCourse;
        peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/change_peer"), args);
        QVERIFY(peer.waitForStarted(20000));
        QTRY_VERIFY_WITH_TIMEOUT(f.server->lastRequest(method(change)).count == sent + 1
                                     || peer.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(peer.state(), QProcess::Running);
        if (!toldFirst.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(QString::fromUtf8(said).contains(toldFirst), said.constData(), 15000);
        QCOMPARE(::kill(pid_t(peer.processId()), signal), 0);
        QVERIFY(peer.waitForFinished(20000));
        if (signal == SIGKILL)
            QCOMPARE(peer.exitStatus(), QProcess::CrashExit);
        else
            QCOMPARE(peer.exitCode(), 0);
    }

    // This start's screen of the change, filled in with `text` as a user does.
    void open(Change change, const QString &text)
    {
        switch (change) {
        case ArticleComment: {
            auto item = std::make_shared<ConsultingItem>();
            item->setInfoId(QStringLiteral("3"));
            item->setRemarkCount(QStringLiteral("0"));
            auto *c = new JRCommentsController;
            c->setConsultingItem(item);
            f.push(c);
            QTest::mouseClick(c->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
            QTRY_VERIFY(c->toolBar()->isExpanded());
            c->toolBar()->textView()->setText(text);
            m_screen = c;
            break;
        }
        case ClassComment:
            m_screen = new jr::ViewController;
            f.push(m_screen);
            break;
        case Feedback: {
            auto *screen = new JRFeedBackController;
            f.push(screen);
            jr::test::typeText(screen->textView(), text);
            jr::test::typeText(screen->emailTextField()->textField(), QStringLiteral("wang@example.cn"));
            m_screen = screen;
            break;
        }
        case NickName: {
            auto *editor = new JRChangeUserInfoController(0, {});
            editor->setStr(JRCenterInfo::sharedInstance().NickName());
            f.push(editor);
            f.type(editor->contentView(), text);
            m_screen = editor;
            break;
        }
        }
    }

    void press(Change change, const QString &text)
    {
        m_told.clear();
        QVERIFY(m_screen);
        switch (change) {
        case ArticleComment:
            f.tap(static_cast<JRCommentsController *>(m_screen.data())->toolBar()->upSendButton());
            break;
        case ClassComment: {
            const auto sending = JRHUDManager::sharedInstance()->progressHUDOnView(f.nav, nullptr, 0,
                                                                                    QStringLiteral("正在发表"), QString());
            jr::video::sendClassComment(sending, {m_screen.data(), f.nav}, m_classPackage, m_classCourse, text, {}, {});
            break;
        }
        case Feedback:
            f.tap(static_cast<JRFeedBackController *>(m_screen.data())->sendButton());
            break;
        case NickName:
            f.tap(static_cast<JRChangeUserInfoController *>(m_screen.data())->saveButton());
            break;
        }
    }

    static QString askTitle(Change change)
    {
        switch (change) {
        case ArticleComment:
        case ClassComment: return QString::fromUtf8("这条评论可能已经发表");
        case Feedback: return QString::fromUtf8("这条反馈可能已经送达");
        case NickName: return QString::fromUtf8("这项修改可能已经生效");
        }
        return {};
    }

    void backToRoot()
    {
        f.closeAlerts();
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 15000);
        f.nav->popToRootViewControllerAnimated(false);
        QTRY_COMPARE(f.nav->topViewController(), f.root);
    }

    void logIn(const QString &user, const QString &password)
    {
        std::optional<jr::WebServiceResult> result;
        AFWebServiceClient::sharedClient()->validateUserWithUserName(user, password,
                                                                     [&](const jr::WebServiceResult &r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QVERIFY(result->ok() && !result->reply().data().isEmpty());
        JRCenterInfo &u = JRCenterInfo::sharedInstance();
        u.setPassWord(password);
        u.setUserInfosWithDict(result->reply().data().first().toObject());
        u.setIsLogin(true);
        u.saveUserInfo();
    }

    // A second account on the stand-in, registered as the app does.
    void registerSecondUser()
    {
        const QString mobile = QStringLiteral("13912345678");
        std::optional<jr::WebServiceResult> sms, created;
        AFWebServiceClient::sharedClient()->smsSendWithPhoneNumber_RegisterUser(
            mobile, [&](const jr::WebServiceResult &r) { sms = r; });
        QTRY_VERIFY_WITH_TIMEOUT(sms.has_value(), 10000);
        QVERIFY(sms->ok() && sms->reply().isSuccess());
        AFWebServiceClient::sharedClient()->createUserWithUserName(
            QStringLiteral("lisi"), QStringLiteral("lisi2026"), QStringLiteral(""), mobile, QString::fromUtf8("李四"),
            f.server->latestCode(mobile), [&](const jr::WebServiceResult &r) { created = r; });
        QTRY_VERIFY_WITH_TIMEOUT(created.has_value(), 10000);
        QVERIFY2(created->ok() && created->reply().isSuccess(), qPrintable(created->reply().errorMsg()));
    }

    // The change made in another start that is killed while the server holds it back;
    // the server takes it a while later.
    void outAtAKill(Change which, const QString &text, int heldMs = 3000)
    {
        QVERIFY(f.server->setFault(method(which), TestServer::FaultDelay, heldMs));
        changeInAnotherStart(which, text, SIGKILL);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(f.server->clearFaults());
    }

    // The same change made again: asked about (and kept back with "取消") or found on
    // the server and told as made; never sent a second time.
    void expectAskedOrFound(Change which, const QString &text, int sent)
    {
        const QString found = which == Feedback ? QString() : QString::fromUtf8("发表评论成功！");
        QTRY_VERIFY2_WITH_TIMEOUT(f.alertTitle() == askTitle(which) || (!found.isEmpty() && m_told.contains(found)),
                                  qPrintable(m_told.join(u'|')), 10000);
        f.closeAlerts(); // "取消"
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(stored(which, text), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 15000);
        QCOMPARE(f.server->lastRequest(method(which)).count, sent);
        QCOMPARE(stored(which, text), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        connect(&m_watch, &QTimer::timeout, this, [this] {
            const QString now = f.hudText();
            if (!now.isEmpty() && (m_told.isEmpty() || m_told.constLast() != now))
                m_told << now;
        });
        m_watch.start(5);
    }

    void init()
    {
        f.setUp();
        f.buildTree();
        QVERIFY(!f.loginDemo().isEmpty());
        m_classPackage = f.server->dbValue(QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 101")).toString();
        QVERIFY(!m_classPackage.isEmpty());
    }

    void cleanup()
    {
        AFWebServiceClient::sharedClient()->setDeadlineMs(90000);
        f.tearDownTree();
        f.server.reset();
    }

#ifndef JR_CHANGE_RECORDS
    // Each change out when the app ended: the same change after the start is asked
    // about, and the server holds it once, when it has come.
    void sameChangeAfterRestartAsks_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("signal");
        for (const Change change : {ArticleComment, ClassComment, Feedback, NickName})
            QTest::addRow("%s, killed", nameOf(change)) << int(change) << int(SIGKILL);
        for (const Change change : {ArticleComment, Feedback})
            QTest::addRow("%s, quit", nameOf(change)) << int(change) << int(SIGTERM);
    }
    void sameChangeAfterRestartAsks()
    {
        QFETCH(int, change);
        QFETCH(int, signal);
        const Change which = Change(change);
        const QString text = which == NickName ? QStringLiteral("nick%1").arg(qHash(QTest::currentDataTag()) % 100000)
                                               : QString::fromUtf8("重启 %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        // The server acts on it a while after it came, when the other start has gone.
        QVERIFY(f.server->setFault(method(which), TestServer::FaultDelay, 5000));
        changeInAnotherStart(which, text, signal);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(f.server->clearFaults());
        const int sent = f.server->lastRequest(method(which)).count;

        open(which, text);
        press(which, text);
        QTRY_COMPARE_WITH_TIMEOUT(f.alertTitle(), askTitle(which), 10000);
        f.closeAlerts(); // "取消"
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(stored(which, text), 1, 15000);
        QCOMPARE(f.server->lastRequest(method(which)).count, sent);
    }

    // The answer lost and the list unreadable before the app was killed, the comment
    // stored: the start after reads it back and says it was posted, without posting it
    // again.
    void lostAnswerAfterRestartIsReadBack()
    {
        const QString text = QString::fromUtf8("重启 挂断");
        QVERIFY(f.server->setFault(method(ArticleComment), TestServer::FaultHangUp));
        QVERIFY(f.server->setFault(QStringLiteral("GetInfoCommentList"), TestServer::FaultServerError));
        changeInAnotherStart(ArticleComment, text, SIGKILL, QString::fromUtf8("请稍后刷新评论列表查看"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(f.server->clearFaults());
        const int sent = f.server->lastRequest(method(ArticleComment)).count;
        QCOMPARE(stored(ArticleComment, text), 1);
        open(ArticleComment, text);
        press(ArticleComment, text);
        QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(QString::fromUtf8("发表评论成功！")), qPrintable(m_told.join(u'|')),
                                  10000);
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(f.server->lastRequest(method(ArticleComment)).count, sent);
        QCOMPARE(stored(ArticleComment, text), 1);

        // Settled: the same words once more are a comment of their own, sent unasked.
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 15000);
        auto *bar = static_cast<JRCommentsController *>(m_screen.data())->toolBar();
        if (!bar->isExpanded())
            QTest::mouseClick(bar->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
        QTRY_VERIFY(bar->isExpanded());
        bar->textView()->setText(text);
        press(ArticleComment, text);
        QTRY_COMPARE_WITH_TIMEOUT(f.server->lastRequest(method(ArticleComment)).count, sent + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(stored(ArticleComment, text), 2, 10000);
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
    }

    // What another account left out is not this one's: its same text goes at once. The
    // first account's record stays its own.
    void anotherUsersChangeIsNotAsked()
    {
        registerSecondUser();
        if (QTest::currentTestFailed())
            return;
        const QString text = QString::fromUtf8("重启 两个账号");
        QVERIFY(f.server->setFault(method(ArticleComment), TestServer::FaultDelay, 10000));
        changeInAnotherStart(ArticleComment, text, SIGKILL);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(f.server->clearFaults());
        const int sent = f.server->lastRequest(method(ArticleComment)).count;

        logIn(QStringLiteral("lisi"), QStringLiteral("lisi2026"));
        open(ArticleComment, text);
        press(ArticleComment, text);
        QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(QString::fromUtf8("发表评论成功！")), qPrintable(m_told.join(u'|')),
                                  10000);
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(f.server->lastRequest(method(ArticleComment)).count, sent + 1);
        backToRoot();

        logIn(QStringLiteral("demo"), QStringLiteral("demo2026"));
        open(ArticleComment, text);
        press(ArticleComment, text);
        QTRY_COMPARE_WITH_TIMEOUT(f.alertTitle(), askTitle(ArticleComment), 10000);
        f.closeAlerts();
        QCOMPARE(f.server->lastRequest(method(ArticleComment)).count, sent + 1);
    }

    // Asked while the change may still reach the server; past that, read back where it can be.
    void pastItsDeadlineTheChangeIsReadOrAsked_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("article comment") << int(ArticleComment);
        QTest::newRow("feedback") << int(Feedback);
    }
    void pastItsDeadlineTheChangeIsReadOrAsked()
    {
        QFETCH(int, change);
        const Change which = Change(change);
        // 6 s, and a third more: 8 s after it went the change can no longer arrive.
        AFWebServiceClient::sharedClient()->setDeadlineMs(6000);
        QCOMPARE(AFWebServiceClient::sharedClient()->changeDeadlineMs(), 8000);
        const int deadline = AFWebServiceClient::sharedClient()->changeDeadlineMs();
        const QString text = QString::fromUtf8("重启 过期 %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(f.server->setFault(method(which), TestServer::FaultDelay, 4000));
        changeInAnotherStart(which, text, SIGKILL);
        if (QTest::currentTestFailed())
            return;
        const qint64 sentAt = jr::LostChanges::now();
        QVERIFY(f.server->clearFaults());
        const int sent = f.server->lastRequest(method(which)).count;

        open(which, text);
        press(which, text);
        QTRY_COMPARE_WITH_TIMEOUT(f.alertTitle(), askTitle(which), 10000);
        QVERIFY2(jr::LostChanges::now() < sentAt + deadline, "asked only after the deadline: the test proves nothing");
        f.closeAlerts();
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 15000);
        QCOMPARE(f.server->lastRequest(method(which)).count, sent);

        // Past the deadline the server holds the first (it ran after the kill): a read finds
        // it, and what has nothing to read it back is still asked about; neither goes twice.
        QVERIFY(QTest::qWaitFor([&] { return jr::LostChanges::now() > sentAt + deadline; }, deadline + 1000));
        press(which, text);
        if (which == Feedback) {
            QTRY_COMPARE_WITH_TIMEOUT(f.alertTitle(), askTitle(which), 10000);
            f.closeAlerts(); // "取消"
            QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(QString::fromUtf8("发表评论成功！")),
                                      qPrintable(m_told.join(u'|')), 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 15000);
        QCOMPARE(f.server->lastRequest(method(which)).count, sent);
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(stored(which, text), 1);
    }

    // A record that cannot be read is set aside and said, and the change goes; the
    // fresh one is the user's alone.
    void unreadableRecordIsSetAsideAndTold_data()
    {
        QTest::addColumn<QString>("lying");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("far larger than a record") << "large";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("not a record") << "list";
    }
    void unreadableRecordIsSetAsideAndTold()
    {
        QFETCH(QString, lying);
        const QString path = jr::LostChanges::filePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path + QStringLiteral(".unreadable"));
        QDir(path + QStringLiteral(".unreadable")).removeRecursively();
        QFile::remove(path);
        if (lying == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        } else {
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (lying == QLatin1String("cut"))
                damaged.write("{\"changes\": [{\"what\": \"articleComment/");
            else if (lying == QLatin1String("list"))
                damaged.write("[1, 2, 3]");
            else
                damaged.write("{\"changes\": [" + QByteArray(3 * 1024 * 1024, ' ') + "]}");
        }
        JRChangeOutcome::tellWhenRecordFails();
        const QString text = QString::fromUtf8("重启 损坏 %1").arg(lying);
        const int sent = f.server->lastRequest(method(ArticleComment)).count;
        open(ArticleComment, text);
        press(ArticleComment, text);
        QTRY_COMPARE_WITH_TIMEOUT(f.alertMessage(),
                                  QString::fromUtf8("本机保存的发送记录无法读取，已另存一份并重新开始记录。之前未收到答复的评论、"
                                                    "反馈或资料修改，请先查看是否已经提交，再重新提交。"),
                                  10000);
        QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(QString::fromUtf8("发表评论成功！")), qPrintable(m_told.join(u'|')),
                                  10000);
        QCOMPARE(f.server->lastRequest(method(ArticleComment)).count, sent + 1);
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".unreadable")));
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(QFile(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        f.closeAlerts();
        jr::LostChanges::setSetAsideNotice({});
        jr::LostChanges::setNotStoredNotice({});
    }

    // A mark that cannot be stored is said; the change goes all the same.
    void markNotStoredIsTold()
    {
        JRChangeOutcome::tellWhenRecordFails();
        const QString text = QString::fromUtf8("重启 磁盘已满");
        const int sent = f.server->lastRequest(method(ArticleComment)).count;
        open(ArticleComment, text);
        {
            jr::test::FullDisk full;
            QVERIFY(full.isOn());
            press(ArticleComment, text);
            QTRY_COMPARE_WITH_TIMEOUT(
                f.alertMessage(),
                QString::fromUtf8("发送记录未能保存到本机。若应用在收到答复前关闭，请先查看是否已经提交，再重新提交。"), 10000);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(QString::fromUtf8("发表评论成功！")), qPrintable(m_told.join(u'|')),
                                  10000);
        QCOMPARE(f.server->lastRequest(method(ArticleComment)).count, sent + 1);
        f.closeAlerts();
        jr::LostChanges::setSetAsideNotice({});
        jr::LostChanges::setNotStoredNotice({});
    }
#else
    // Another change to the same place between (another comment on the article, another
    // feedback) keeps the first's record: the first made again is still asked about or
    // read back, and stored once.
    void anotherChangeBetweenKeepsTheFirstsRecord_data()
    {
        QTest::addColumn<int>("change");
        for (const Change change : {ArticleComment, Feedback})
            QTest::newRow(nameOf(change)) << int(change);
    }
    void anotherChangeBetweenKeepsTheFirstsRecord()
    {
        QFETCH(int, change);
        const Change which = Change(change);
        const QString first = QString::fromUtf8("重启 先 %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        const QString other = QString::fromUtf8("重启 后 %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        outAtAKill(which, first);
        if (QTest::currentTestFailed())
            return;
        const int sent = f.server->lastRequest(method(which)).count;

        open(which, other);
        press(which, other);
        QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(which == Feedback ? QString::fromUtf8("发送成功")
                                                                    : QString::fromUtf8("发表评论成功！")),
                                  qPrintable(m_told.join(u'|')), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(stored(which, other), 1, 10000);
        backToRoot();

        open(which, first);
        press(which, first);
        expectAskedOrFound(which, first, sent + 1);
    }

    // A record's time far from the device's clock (the clock set back or forward, the
    // device asleep): the change made again is still asked about or read back, and
    // stored once. A record written before its marks named the device's start is read
    // as it is.
    void aRecordOutlivesAChangeOfTheClock_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<qint64>("movedBy");
        QTest::addColumn<bool>("writtenBefore");
        QTest::addColumn<int>("heldMs"); // how long the server holds the first back
        const qint64 minute = 60 * 1000;
        const qint64 day = 24 * 60 * minute;
        QTest::newRow("comment, five minutes ahead") << int(ArticleComment) << 5 * minute << false << 3000;
        QTest::newRow("feedback, a day ahead") << int(Feedback) << day << false << 3000;
        // Not there yet when it is read: a clock that says it went long ago settles nothing.
        QTest::newRow("comment, a day behind") << int(ArticleComment) << -day << false << 8000;
        QTest::newRow("comment, a day and a minute behind") << int(ArticleComment) << -day - minute << false << 3000;
        QTest::newRow("comment, written before, a day behind") << int(ArticleComment) << -day << true << 3000;
        QTest::newRow("feedback, written before, five minutes ahead") << int(Feedback) << 5 * minute << true << 3000;
    }
    void aRecordOutlivesAChangeOfTheClock()
    {
        QFETCH(int, change);
        QFETCH(qint64, movedBy);
        QFETCH(bool, writtenBefore);
        QFETCH(int, heldMs);
        const Change which = Change(change);
        const QString text = QString::fromUtf8("重启 时钟 %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        outAtAKill(which, text, heldMs);
        if (QTest::currentTestFailed())
            return;
        const int sent = f.server->lastRequest(method(which)).count;

        // The record as the clock now has it.
        QFile file(jr::LostChanges::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray changes = record.value(QStringLiteral("changes")).toArray();
        int moved = 0;
        for (qsizetype i = 0; i < changes.size(); ++i) {
            QJsonObject mark = changes.at(i).toObject();
            if (!mark.value(QStringLiteral("content")).toString().endsWith(text))
                continue;
            ++moved;
            QVERIFY(mark.value(QStringLiteral("sentAt")).isDouble());
            mark.insert(QStringLiteral("sentAt"), mark.value(QStringLiteral("sentAt")).toDouble() + double(movedBy));
            if (writtenBefore) {
                for (auto it = mark.begin(); it != mark.end();) {
                    const QString key = it.key();
                    if (key == QLatin1String("what") || key == QLatin1String("content") || key == QLatin1String("sentAt"))
                        ++it;
                    else
                        it = mark.erase(it);
                }
            }
            changes[i] = mark;
        }
        QCOMPARE(moved, 1);
        record.insert(QStringLiteral("changes"), changes);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(QJsonDocument(record).toJson()) > 0);
        file.close();
        // Nothing but the wall clock times a record of before: once that says the first
        // can no longer arrive, a read may settle it, so it is read once there.
        if (writtenBefore && movedBy < 0)
            QTRY_COMPARE_WITH_TIMEOUT(stored(which, text), 1, 15000);

        JRChangeOutcome::tellWhenRecordFails();
        open(which, text);
        press(which, text);
        expectAskedOrFound(which, text, sent);
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QVERIFY(!QFileInfo::exists(jr::LostChanges::filePath() + QStringLiteral(".unreadable")));
        jr::LostChanges::setSetAsideNotice({});
        jr::LostChanges::setNotStoredNotice({});
    }

    // An outcome that lands once the user went to another screen says what it is about.
    void anOutcomeAwayFromItsScreenNamesIt_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("told");
        QTest::newRow("nickname, answered late") << int(NickName) << "late" << QString::fromUtf8("昵称修改成功");
        QTest::newRow("nickname, read back late") << int(NickName) << "read late" << QString::fromUtf8("昵称修改成功");
        QTest::newRow("feedback, answered late") << int(Feedback) << "late" << QString::fromUtf8("意见反馈发送成功");
    }
    void anOutcomeAwayFromItsScreenNamesIt()
    {
        QFETCH(int, change);
        QFETCH(QString, reply);
        QFETCH(QString, told);
        const Change which = Change(change);
        const QString text = which == NickName ? QStringLiteral("away%1").arg(qHash(QTest::currentDataTag()) % 100000)
                                               : QString::fromUtf8("离开 %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        if (reply == QLatin1String("late")) {
            QVERIFY(f.server->setFault(method(which), TestServer::FaultDelay, 2500));
        } else {
            // Made, its answer lost, and the profile read back slowly.
            QVERIFY(f.server->setFault(method(which), TestServer::FaultGatewayTimeout));
            QVERIFY(f.server->setFault(QStringLiteral("GetUserExtInfo"), TestServer::FaultDelay, 2500));
        }
        const int before = f.server->lastRequest(method(which)).count;
        open(which, text);
        press(which, text);
        QTRY_COMPARE_WITH_TIMEOUT(f.server->lastRequest(method(which)).count, before + 1, 10000);
        if (reply != QLatin1String("late"))
            QTRY_VERIFY2_WITH_TIMEOUT(m_told.contains(QString::fromUtf8("修改结果未知")), qPrintable(m_told.join(u'|')),
                                      10000);
        // Away to another screen before the outcome lands.
        f.nav->popToRootViewControllerAnimated(false);
        QTRY_COMPARE(f.nav->topViewController(), f.root);
        if (which != Feedback)
            f.push(new JRFeedBackController);
        QTRY_VERIFY2_WITH_TIMEOUT(jr::test::toasts().contains(told), qPrintable(jr::test::toasts().join(u'|')), 15000);
    }
#endif
};

JR_TEST_GUI_MAIN(TstChangeRestart)
#include "tst_change_restart.moc"
