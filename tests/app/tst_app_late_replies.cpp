// Replies that land after the user has gone: a card, a paper, a pushed article or a
// pushed class still loading when the user logs out, another user logs in, or the user
// goes to another tab or back. The launched app against the stand-in, behind a relay
// that holds the reply until the user has gone. Three programs share this source: the
// account's own replies (JR_ACCOUNT_REPLIES: logins, registrations and the profile's
// changes), what became of a change while its user was away, told at their next login
// (JR_HELD_OUTCOMES as well), and all else.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "account/screens/JRChangePasswordController.h"
#include "account/screens/JRChangePhoneController.h"
#include "account/screens/JRChangeUserInfoController.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRRegistrInfoViewController.h"
#include "account/screens/JRRegistrViewController.h"
#include "ui/views/JRFormField.h"
#include "account/screens/JRPersonalCenterController.h"
#include "app/AppDelegate.h"
#include "course/core/JRLearningManger.h"
#include "course/screens/JRLearnClassViewController.h"
#include "course/screens/JRLearnOnlineController.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRRunScore.h"
#include "exam/screens/JRExamController.h"
#include "tests/exam_core/ExamFixtures.h"
#include "exam/screens/JRExamMenuCell.h"
#include "net/AFWebServiceClient.h"
#include "net/HeldOutcomes.h"
#include "net/JRReachabilityManger.h"
#include "news/core/ConsultingItem.h"
#include "news/screens/JRCommentToolBar.h"
#include "news/screens/JRCommentsController.h"
#include "news/screens/JRConsultingDetailController.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/TabBarButton.h"
#include "settings/core/JRVersion.h"
#include "settings/screens/JRFeedBackController.h"
#include "settings/screens/JRNewfeatureViewController.h"
#include "tests/support/HoldingRelay.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "tests/support/Toasts.h"
#include "tests/support/TypeText.h"
#include "ui/core/Util.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/views/JRTextView.h"
#include "video/screens/ClassCommentSending.h"
#include "video/screens/JRVideoPlayerController.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QThreadPool>
#include <QUrlQuery>
#include <QtTest>

using jr::test::HoldingRelay;
using jr::test::TestServer;

namespace {
enum Opening { Card, Paper, PushedArticle, PushedClass };
enum Departure { LogOut, OtherUser, OtherTab };
enum Change { NickName, Password, Avatar, PhoneCode };

const QByteArray kStudy = "/StudyAndTestManagement.asmx/";
const QByteArray kNews = "/NewsAndInfosManagement.asmx/";
const QByteArray kUsers = "/UsersManagement.asmx/";
const QString kDemoPassword = QStringLiteral("demo2026");
const QString kOtherName = QStringLiteral("xuesheng2");
const QString kOtherPassword = QStringLiteral("xuesheng2026");
const QString kOtherMobile = QStringLiteral("13912345678");

[[maybe_unused]] QString queryValue(const TestServer::Request &r, const QString &key)
{
    return QUrlQuery(r.query).queryItemValue(key, QUrl::FullyDecoded);
}

[[maybe_unused]] QVariantMap push(const QString &type, const QString &relationId)
{
    return {{QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), QStringLiteral("新课上线")}}},
            {QStringLiteral("Type"), type},
            {QStringLiteral("RelationId"), relationId}};
}

// The reply of one call of the app's own client.
jr::WebServiceResult await(const std::function<void(jr::WebServiceCompletion)> &call)
{
    auto got = std::make_shared<std::optional<jr::WebServiceResult>>();
    call([got](const jr::WebServiceResult &r) { *got = r; });
    (void)QTest::qWaitFor([got] { return got->has_value(); }, 20000);
    return got->value_or(jr::WebServiceResult(jr::WebServiceError{}));
}
} // namespace

class TestLateReplies : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<HoldingRelay> m_relay;
    AppDelegate *m_delegate = nullptr;
    QJsonObject m_demo;
    QJsonObject m_other;

    QString demoId() const { return m_demo.value(QStringLiteral("UserId")).toVariant().toString(); }
    QString otherId() const { return m_other.value(QStringLiteral("UserId")).toVariant().toString(); }

    jr::NavigationController *outer() const { return m_delegate->navigationController(); }
    jr::ViewController *rootOf(int tab) const
    {
        auto *nav = qobject_cast<jr::NavigationController *>(m_delegate->tabBarController()->viewControllers().at(tab));
        return nav ? nav->rootViewController() : nullptr;
    }
    JRLearnClassViewController *grid() const
    {
        auto *online = qobject_cast<JRLearnOnlineController *>(rootOf(2));
        return online ? online->gridController() : nullptr;
    }
    JRExamController *exam() const { return qobject_cast<JRExamController *>(rootOf(4)); }

    static bool hudUp() { return JRHUDManager::sharedInstance()->progressHUD() != nullptr; }

    void tapTab(int tab) { QTest::mouseClick(m_delegate->tabBarController()->tabButton(tab), Qt::LeftButton); }

    // As the login screen stores a user the server accepted.
    static bool logIn(const QJsonObject &record, const QString &password)
    {
        auto stored = std::make_shared<bool>(false);
        JRAccountKit::storeLogin(password, record, [stored](bool) { *stored = true; });
        return QTest::qWaitFor([stored] { return *stored; }, 10000) && JRCenterInfo::sharedInstance().isLogin();
    }

    // The tab asked for while nobody is logged in: the login screen, filled in and sent;
    // the tab shows once the login is done.
    bool logInAt(int tab, const QString &name, const QString &password)
    {
        tapTab(tab);
        JRLoginController *login = nullptr;
        if (!QTest::qWaitFor([this, &login] {
                login = qobject_cast<JRLoginController *>(outer()->topViewController());
                return login && login->appearanceState() == jr::ViewController::AppearanceState::Appeared;
            }, 5000))
            return false;
        QLineEdit *user = login->userNameFieldView()->textField();
        QLineEdit *secret = login->passwordFieldView()->textField();
        user->clear();
        QTest::keyClicks(user, name);
        secret->clear();
        QTest::keyClicks(secret, password);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        return QTest::qWaitFor([this, tab] {
            return JRCenterInfo::sharedInstance().isLogin() && outer()->viewControllers().size() == 1
                && m_delegate->tabBarController()->selectedIndex() == tab
                && m_delegate->tabBarController()->appearanceState() == jr::ViewController::AppearanceState::Appeared;
        }, 15000);
    }

    // 退出登录 in the personal centre, and 确定.
    bool logOut()
    {
        auto *centre = new JRPersonalCenterController;
        if (!JRAppContext::pushOnOuterStack(centre, false))
            return false;
        if (!QTest::qWaitFor([this, centre] { return outer()->topViewController() == centre && centre->isVisible(); }, 5000))
            return false;
        QTest::mouseClick(centre->loginOutBtn(), Qt::LeftButton);
        if (!QTest::qWaitFor([] { return jr::AlertView::visibleAlerts().size() == 1; }, 5000))
            return false;
        jr::AlertView::visibleAlerts().first()->clickButtonAtIndex(1);
        // Back on the tabs once the personal centre has slid away.
        return QTest::qWaitFor([this] {
            return !JRCenterInfo::sharedInstance().isLogin() && outer()->viewControllers().size() == 1
                && m_delegate->tabBarController()->selectedIndex() == 0
                && m_delegate->tabBarController()->appearanceState() == jr::ViewController::AppearanceState::Appeared;
        }, 5000);
    }

    // Back from a screen pushed over the tabs, the way the back keys and buttons go: a
    // press closes what lies over the screen first (the tip of a new article), the next
    // one leaves it.
    bool goBack()
    {
        for (int press = 0; press < 3; ++press) {
            if (!outer()->goBack())
                return false;
            if (QTest::qWaitFor([this] { return outer()->viewControllers().size() == 1; }, 1000))
                return true;
        }
        return false;
    }

    // The held reply goes on to the app; true once the app has had it: its answer came
    // back whole before a later round trip of the same client did.
    bool releaseHeld()
    {
        m_relay->setHeldPrefix(QByteArray());
        const int answered = m_relay->answered();
        if (!m_relay->releaseOldest())
            return false;
        if (!QTest::qWaitFor([this, answered] { return m_relay->answered() > answered; }, 20000))
            return false;
        const jr::WebServiceResult canary =
            await([](jr::WebServiceCompletion done) { AFWebServiceClient::sharedClient()->isHideStudyWithBlock(done); });
        QCoreApplication::processEvents();
        return canary.ok();
    }

    int countOf(const QString &method) { return m_server->lastRequest(method).count; }


    // What the user is told from the last startListening() on: the HUD's titles and
    // the toasts, each once, in order.
    QStringList m_told;
    QTimer m_listening;
    void note()
    {
        QStringList now = jr::test::toasts();
        if (jr::ProgressHUD *hud = JRHUDManager::sharedInstance()->progressHUD(); hud && hud->isVisible())
            now << hud->labelText();
        for (const QString &text : std::as_const(now))
            if (!text.isEmpty() && !m_told.contains(text))
                m_told << text;
    }
    void startListening()
    {
        m_told.clear();
        // Once: a lambda cannot be connected uniquely.
        if (!m_listening.isActive()) {
            connect(&m_listening, &QTimer::timeout, this, [this] { note(); });
            m_listening.start(5);
        }
    }
    // Everything the app does with a reply it has had is done: the stores off the UI
    // thread, and what they hand back to it.
    void settle()
    {
        QThreadPool::globalInstance()->waitForDone(10000);
        QCoreApplication::processEvents();
        note();
    }

    // A screen on the outer stack, as the drawer and the personal centre push them.
    bool pushScreen(jr::ViewController *screen)
    {
        if (!JRAppContext::pushOnOuterStack(screen, false))
            return false;
        return QTest::qWaitFor([this, screen] {
            return outer()->topViewController() == screen
                && screen->appearanceState() == jr::ViewController::AppearanceState::Appeared;
        }, 5000);
    }

    // Escape until the tabs show again.
    bool walkAway()
    {
        for (int press = 0; press < 4 && outer()->viewControllers().size() > 1; ++press) {
            const int before = int(outer()->viewControllers().size());
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : m_delegate->window();
            QTest::keyClick(focus, Qt::Key_Escape);
            if (!QTest::qWaitFor([this, before] {
                    return outer()->viewControllers().size() < before && !outer()->isAnimating();
                }, 5000))
                return false;
        }
        return outer()->viewControllers().size() == 1;
    }

    static QString sealedField(const QJsonObject &record, const char *field)
    {
        return JRCenterInfo::analyseDic(record, QString::fromLatin1(field));
    }

private Q_SLOTS:
    void initTestCase()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->isRunning());
        m_relay = std::make_unique<HoldingRelay>(m_server->port(), QByteArray());
        QVERIFY(m_relay->start());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_relay->baseUrl()));

        // Two accounts: the demo one, and one registered as the app registers.
        auto *client = AFWebServiceClient::sharedClient();
        jr::WebServiceResult r = await([client](jr::WebServiceCompletion done) {
            client->validateUserWithUserName(QStringLiteral("demo"), kDemoPassword, done);
        });
        QVERIFY(r.ok() && !r.reply().data().isEmpty());
        m_demo = r.reply().data().first().toObject();
        r = await([client](jr::WebServiceCompletion done) {
            client->smsSendWithPhoneNumber_RegisterUser(kOtherMobile, done);
        });
        QVERIFY(r.ok());
        const QString code = m_server->latestCode(kOtherMobile);
        QVERIFY(!code.isEmpty());
        r = await([client, code](jr::WebServiceCompletion done) {
            client->createUserWithUserName(kOtherName, kOtherPassword, QStringLiteral("xuesheng2@example.cn"),
                                           kOtherMobile, QStringLiteral(""), code, done);
        });
        QVERIFY2(r.ok() && !r.reply().data().isEmpty(), qPrintable(r.displayMessage()));
        m_other = r.reply().data().first().toObject();
        QVERIFY(!demoId().isEmpty());
        QVERIFY(!otherId().isEmpty());
        QVERIFY(demoId() != otherId());
    }

    void init()
    {
        m_relay->setHeldPrefix(QByteArray());
        while (m_relay->releaseOldest()) {
        }
        JRCenterInfo::sharedInstance().setIsLogin(false);
        QVERIFY(logIn(m_demo, kDemoPassword));
        launch();
    }

    // A start of the app, whoever is logged in.
    void launch()
    {
        JRLearningManger::sharedInstance().clearLearnningInfoData();
        m_delegate = new AppDelegate;
        jr::Application::shared()->setDelegate(m_delegate);
        QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
        QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
    }

    void cleanup()
    {
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->dismiss();
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
        jr::Application::shared()->setDelegate(nullptr);
        delete m_delegate;
        m_delegate = nullptr;
        // What the last test left on screen is no HUD of the next.
        QTRY_VERIFY(!hudUp());
    }

#ifndef JR_ACCOUNT_REPLIES
    // What a card, a paper or a pushed screen was loading opens nothing and sends
    // nothing once its user has gone, and its "正在加载.." goes with them.
    void nothingIsDoneForAUserWhoLeft_data()
    {
        QTest::addColumn<int>("opening");
        QTest::addColumn<int>("departure");
        const QList<QPair<int, const char *>> openings{{Card, "在线学习 card"},
                                                        {Paper, "paper"},
                                                        {PushedArticle, "pushed article"},
                                                        {PushedClass, "pushed open class"}};
        const QList<QPair<int, const char *>> departures{
            {LogOut, "log-out"}, {OtherUser, "another user logs in"}, {OtherTab, "another tab or back"}};
        for (const auto &o : openings)
            for (const auto &d : departures)
                QTest::addRow("%s, %s", o.second, d.second) << o.first << d.first;
    }
    void nothingIsDoneForAUserWhoLeft()
    {
        QFETCH(int, opening);
        QFETCH(int, departure);
        const bool pushed = opening == PushedArticle || opening == PushedClass;
        const int tab = opening == Card ? 2 : opening == Paper ? 4 : 0;

        // The user starts the opening; its reply is held.
        switch (opening) {
        case Card: {
            tapTab(2);
            QTRY_VERIFY_WITH_TIMEOUT(grid() && grid()->cardAt(0, 0) && grid()->cardAt(0, 0)->isVisible(), 20000);
            m_relay->setHeldPrefix(kStudy + "GetCourseByClassId");
            QTest::mouseClick(grid()->cardAt(0, 0), Qt::LeftButton);
            break;
        }
        case Paper: {
            tapTab(4);
            QTRY_VERIFY_WITH_TIMEOUT(exam() && exam()->listModel()->rowCount() > 0
                                         && exam()->examTableView()->pullToRefreshState() == jr::RefreshableListView::Stopped,
                                     20000);
            QTRY_VERIFY(!hudUp());
            m_relay->setHeldPrefix(kStudy + "GetQuestionListByPaperId");
            jr::RefreshableListView *list = exam()->examTableView();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(0, 0)).center());
            break;
        }
        case PushedArticle:
        case PushedClass: {
            // The push wakes the app, and every activation asks for a newer version.
            QSignalSpy versionChecked(&JRVersion::sharedInstance(), &JRVersion::checkFinished);
            m_relay->setHeldPrefix(kNews + QByteArray(opening == PushedArticle ? "GetPushInfo" : "PublicCoursePlay"));
            jr::Application::shared()->setApplicationStateForTesting(jr::Application::Inactive);
            jr::Application::shared()->deliverRemoteNotification(
                opening == PushedArticle ? push(QStringLiteral("1"), QStringLiteral("5"))
                                         : push(QStringLiteral("2"), QStringLiteral("101")));
            jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
            QTRY_COMPARE(outer()->viewControllers().size(), 2);
            // In place: a way back pressed while the screen still slides in is taken by the slide.
            QTRY_COMPARE(outer()->topViewController()->appearanceState(), jr::ViewController::AppearanceState::Appeared);
            // Its update alert, whenever the check's answer comes, belongs to the push and
            // not to the late reply: it is up before the user goes, and the way back closes it.
            QTRY_VERIFY_WITH_TIMEOUT(!versionChecked.isEmpty(), 20000);
            break;
        }
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->held(), 1, 20000);
        QTRY_VERIFY(hudUp());
        const int certifications = countOf(QStringLiteral("CourseCertification"));
        const int plays = countOf(QStringLiteral("CoursePlay"));

        // The user goes.
        if (pushed)
            QVERIFY(goBack());
        if (departure == OtherTab) {
            if (!pushed)
                tapTab(0);
            QCOMPARE(m_delegate->tabBarController()->selectedIndex(), 0);
        } else {
            QVERIFY(logOut());
        }
        // Nothing is loading for anybody now.
        QTRY_VERIFY(!hudUp());
        if (departure == OtherUser) {
            if (pushed)
                QVERIFY(logIn(m_other, kOtherPassword));
            else
                QVERIFY(logInAt(tab, kOtherName, kOtherPassword));
            QCOMPARE(m_delegate->tabBarController()->selectedIndex(), tab);
        }

        // The reply comes late.
        QVERIFY(releaseHeld());
        QCOMPARE(outer()->viewControllers().size(), 1);
        QCOMPARE(countOf(QStringLiteral("CourseCertification")), certifications);
        QCOMPARE(countOf(QStringLiteral("CoursePlay")), plays);
        QTRY_VERIFY(!hudUp());
        const QList<jr::AlertView *> alerts = jr::AlertView::visibleAlerts();
        QVERIFY2(alerts.isEmpty(), qPrintable(alerts.isEmpty() ? QString() : alerts.first()->spokenText()));
        // The screen of the tab takes touches again for whoever is there.
        if (opening == Card)
            QVERIFY(grid()->isEnabled());
    }

    // The study record of a pushed open class names the viewer: the user logged in, or
    // nobody after a log-out, never the one who logged out.
    void pushedClassRecordNamesTheViewer_data()
    {
        QTest::addColumn<QString>("who");
        QTest::newRow("the demo user logged in") << QStringLiteral("demo");
        QTest::newRow("logged out") << QString();
        QTest::newRow("another user logged in") << QStringLiteral("other");
    }
    void pushedClassRecordNamesTheViewer()
    {
        QFETCH(QString, who);
        if (who != QLatin1String("demo"))
            QVERIFY(logOut());
        if (who == QLatin1String("other"))
            QVERIFY(logIn(m_other, kOtherPassword));
        const QString expected = who.isEmpty() ? QString() : who == QLatin1String("demo") ? demoId() : otherId();
        const int before = countOf(QStringLiteral("CourseCertification"));

        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Inactive);
        jr::Application::shared()->deliverRemoteNotification(push(QStringLiteral("2"), QStringLiteral("101")));
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
        QTRY_VERIFY(qobject_cast<JRVideoPlayerController *>(outer()->topViewController()));

        QTRY_COMPARE_WITH_TIMEOUT(countOf(QStringLiteral("CourseCertification")), before + 1, 20000);
        const TestServer::Request sent = m_server->lastRequest(QStringLiteral("CourseCertification"));
        QCOMPARE(queryValue(sent, QStringLiteral("userId")), expected);
        if (expected.isEmpty())
            QVERIFY2(!sent.query.contains(QStringLiteral("userId")), qPrintable(sent.query));
    }

    // A list's pull still out when its user logs out and somebody logs in: the new
    // user's tab asks for its own first page and shows it; the old answer changes nothing.
    void aListOutOverALoginLoadsTheNextUsers_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("sameUser");
        QTest::newRow("我的习题, another user") << 4 << false;
        QTest::newRow("我的习题, the same user again") << 4 << true;
        QTest::newRow("在线学习, another user") << 2 << false;
        QTest::newRow("在线学习, the same user again") << 2 << true;
    }
    void aListOutOverALoginLoadsTheNextUsers()
    {
        QFETCH(int, tab);
        QFETCH(bool, sameUser);
        const QString method = tab == 4 ? QStringLiteral("GetPaperList") : QStringLiteral("GetBuyProductList");
        const QString nextId = sameUser ? demoId() : otherId();

        tapTab(tab);
        jr::RefreshableListView *list = nullptr;
        if (tab == 4) {
            QTRY_VERIFY_WITH_TIMEOUT(exam() && exam()->listModel()->rowCount() > 0, 20000);
            list = exam()->examTableView();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(grid() && JRLearningManger::sharedInstance().learnningInfoCount() == 7, 20000);
            list = grid()->collectionView();
        }
        QTRY_COMPARE(list->pullToRefreshState(), jr::RefreshableListView::Stopped);
        QTRY_VERIFY(!hudUp());

        // The user pulls; the answer is held.
        m_relay->setHeldPrefix(kStudy + method.toLatin1());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->held(), 1, 20000);

        QVERIFY(logOut());
        m_relay->setHeldPrefix(QByteArray());
        const int asked = countOf(method);
        QVERIFY(logInAt(tab, sameUser ? QStringLiteral("demo") : kOtherName, sameUser ? kDemoPassword : kOtherPassword));

        // The next user's first page is asked for and shown.
        QTRY_VERIFY_WITH_TIMEOUT(countOf(method) > asked, 20000);
        const TestServer::Request first = m_server->lastRequest(method);
        QCOMPARE(queryValue(first, QStringLiteral("userId")), nextId);
        if (tab == 4)
            QCOMPARE(queryValue(first, QStringLiteral("pageIndex")), QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(list->pullToRefreshState(), jr::RefreshableListView::Stopped, 20000);
        int rows = 0;
        const void *firstShown = nullptr;
        if (tab == 4) {
            QTRY_VERIFY(exam()->listModel()->rowCount() > 0);
            rows = exam()->listModel()->rowCount();
            firstShown = exam()->listModel()->itemAtRow(0)->paperItem().get();
            QVERIFY(exam()->emptyLabel()->isHidden());
        } else {
            // Every account of the stand-in holds the seven packages.
            QTRY_COMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), 7);
            rows = 7;
            firstShown = JRLearningManger::sharedInstance().packages().first().get();
            QVERIFY(!grid()->isMessageShown());
        }

        // The old user's answer lands: nothing of the tab changes.
        QVERIFY(releaseHeld());
        QCOMPARE(list->pullToRefreshState(), jr::RefreshableListView::Stopped);
        if (tab == 4) {
            QCOMPARE(exam()->listModel()->rowCount(), rows);
            QCOMPARE(exam()->listModel()->itemAtRow(0)->paperItem().get(), firstShown);
            QVERIFY(exam()->emptyLabel()->isHidden());
            QVERIFY(!exam()->emptyLabel()->text().isEmpty());
            for (QLabel *label : m_delegate->window()->findChildren<QLabel *>())
                QVERIFY2(!label->isVisible() || !label->text().startsWith(QStringLiteral("亲，碗里暂无试卷哦")),
                         qPrintable(label->text()));
        } else {
            QCOMPARE(JRLearningManger::sharedInstance().learnningInfoCount(), rows);
            QCOMPARE(JRLearningManger::sharedInstance().packages().first().get(), firstShown);
            QVERIFY(!grid()->isMessageShown());
        }
    }

    // A hand-in kept on the device that never reached the server goes after the next
    // start by itself, the exam tab never shown: one handed in where the server could not
    // be reached, and one the server turned away.
    void aHandInKeptFromBeforeGoesAfterAStart_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("fault"); // the one try before the start; empty: no try
        QTest::newRow("handed in without the server") << "110" << QString();
        QTest::newRow("turned away by the server") << "111" << QStringLiteral("refused");
    }

    void aHandInKeptFromBeforeGoesAfterAStart()
    {
        QFETCH(QString, paper);
        QFETCH(QString, fault);
        const QString product = QStringLiteral("1");
        const auto runsHeld = [&] {
            return m_server
                ->dbValue(QStringLiteral("select count(*) from submissions where user_id = ? and paper_id = ?"),
                          {demoId().toLongLong(), paper.toLongLong()})
                .toInt();
        };
        QList<QuestionsPtr> topics = PaperJson::initWithDict(examtest::paperRecord(5))->layOutTopics();
        examtest::choose(*topics.at(0), QStringLiteral("B"));
        QVERIFY(JRExaminationCacheTool::addStatusWithQuestionTestManger(
            topics, JRRunScore::of(topics).errorQuestions, product, product, paper, examtest::paperItem(paper, "1"), 75,
            QDateTime::currentDateTime().addSecs(-90).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        const int before = runsHeld();
        int sent = countOf(QStringLiteral("SubmitPaper"));
        if (!fault.isEmpty()) {
            QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), fault));
            JRExaminationCacheTool::submitPaperWithProductId(product, product, paper, demoId(), examtest::paperItem(paper, "0"));
            QTRY_COMPARE_WITH_TIMEOUT(countOf(QStringLiteral("SubmitPaper")), sent + 1, 15000);
            QTRY_VERIFY_WITH_TIMEOUT(!JRExaminationCacheTool::isUploading(product, product, paper, demoId()), 15000);
            QVERIFY(m_server->clearFaults());
            ++sent;
        }
        QCOMPARE(runsHeld(), before);

        // The next start.
        cleanup();
        init();
        QTRY_COMPARE_WITH_TIMEOUT(runsHeld(), before + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(JRExaminationCacheTool::isUploadedWithProductId(product, product, paper, demoId()), 15000);
        QCOMPARE(countOf(QStringLiteral("SubmitPaper")), sent + 1);
        const auto request = m_server->lastRequest(QStringLiteral("SubmitPaper"));
        QCOMPARE(QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(QStringLiteral("paperId")), paper);
        QCOMPARE(QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(QStringLiteral("userId")), demoId());
    }

    // A hand-in kept on the device that never reached the server, the app started with
    // nobody logged in: it goes when its user logs in, the exam tab never shown, in that
    // user's name; another user's login before sends nothing of it.
    void aHandInKeptGoesWhenItsUserLogsIn_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("otherFirst");
        QTest::newRow("demo logs in") << "205" << false;
        QTest::newRow("another user logs in first, then demo") << "206" << true;
    }

    void aHandInKeptGoesWhenItsUserLogsIn()
    {
        QFETCH(QString, paper);
        QFETCH(bool, otherFirst);
        const QString product = QStringLiteral("2");
        const QString type = QStringLiteral("1");
        const auto runsHeld = [&](const QString &user) {
            return m_server
                ->dbValue(QStringLiteral("select count(*) from submissions where user_id = ? and paper_id = ?"),
                          {user.toLongLong(), paper.toLongLong()})
                .toInt();
        };
        QList<QuestionsPtr> topics = PaperJson::initWithDict(examtest::paperRecord(5))->layOutTopics();
        examtest::choose(*topics.at(0), QStringLiteral("B"));
        QVERIFY(JRExaminationCacheTool::addStatusWithQuestionTestManger(
            topics, JRRunScore::of(topics).errorQuestions, product, type, paper, examtest::paperItem(paper, "1"), 75,
            QDateTime::currentDateTime().addSecs(-90).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        const int before = runsHeld(demoId());
        const int sent = countOf(QStringLiteral("SubmitPaper"));

        // The next start, nobody logged in.
        cleanup();
        JRCenterInfo::sharedInstance().setIsLogin(false);
        launch();
        if (otherFirst) {
            QVERIFY(logIn(m_other, kOtherPassword));
            // Whatever the login set going has gone out before this round trip is back.
            QVERIFY(await([](jr::WebServiceCompletion done) { AFWebServiceClient::sharedClient()->isHideStudyWithBlock(done); })
                        .ok());
            QCOMPARE(countOf(QStringLiteral("SubmitPaper")), sent);
            QCOMPARE(runsHeld(otherId()), 0);
            QVERIFY(logOut());
        }
        QCOMPARE(runsHeld(demoId()), before);

        QVERIFY(logIn(m_demo, kDemoPassword));
        QTRY_COMPARE_WITH_TIMEOUT(runsHeld(demoId()), before + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(JRExaminationCacheTool::isUploadedWithProductId(product, type, paper, demoId()), 15000);
        QCOMPARE(countOf(QStringLiteral("SubmitPaper")), sent + 1);
        const auto request = m_server->lastRequest(QStringLiteral("SubmitPaper"));
        QCOMPARE(QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(QStringLiteral("paperId")), paper);
        QCOMPARE(QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(QStringLiteral("userId")), demoId());
        QCOMPARE(runsHeld(otherId()), 0);
        QVERIFY(m_delegate->tabBarController()->selectedIndex() != 4);
    }

    // A hand-in whose answer came after the client's time-out (the server stored it)
    // waits for its deadline; its user logs out before it (and another user logs in):
    // nothing of it is asked or sent in anybody's name until its user logs in again,
    // when it is read back in theirs and settled.
    void aRunWaitingForItsDeadlineWaitsForItsUser_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("otherBetween");
        QTest::newRow("demo logs out") << "207" << false;
        QTest::newRow("demo logs out, another user logs in") << "208" << true;
    }

    void aRunWaitingForItsDeadlineWaitsForItsUser()
    {
        QFETCH(QString, paper);
        QFETCH(bool, otherBetween);
        const QString product = QStringLiteral("2");
        const QString type = QStringLiteral("1");
        auto *client = AFWebServiceClient::sharedClient();
        const int timeout = client->timeoutMs();
        const int deadline = client->deadlineMs();
        const auto restore = qScopeGuard([&] {
            client->setTimeoutMs(timeout);
            client->setDeadlineMs(deadline);
            m_server->clearFaults();
        });
        client->setTimeoutMs(1000);
        client->setDeadlineMs(3000);
        const auto runsHeld = [&] {
            return m_server
                ->dbValue(QStringLiteral("select count(*) from submissions where paper_id = ?"), {paper.toLongLong()})
                .toInt();
        };
        QList<QuestionsPtr> topics = PaperJson::initWithDict(examtest::paperRecord(5))->layOutTopics();
        examtest::choose(*topics.at(0), QStringLiteral("B"));
        QVERIFY(JRExaminationCacheTool::addStatusWithQuestionTestManger(
            topics, JRRunScore::of(topics).errorQuestions, product, type, paper, examtest::paperItem(paper, "1"), 75,
            QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        const int before = runsHeld();
        const int sent = countOf(QStringLiteral("SubmitPaper"));

        // Stored, and answered after 1.5 s: past the time-out, within the deadline (4 s).
        QVERIFY(m_server->setFault(QStringLiteral("SubmitPaper"), TestServer::FaultDelay, 1500));
        const qint64 went = QDateTime::currentMSecsSinceEpoch();
        JRExaminationCacheTool::submitPaperWithProductId(product, type, paper, demoId(), examtest::paperItem(paper, "1"));
        QTRY_COMPARE_WITH_TIMEOUT(countOf(QStringLiteral("SubmitPaper")), sent + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(runsHeld(), before + 1, 10000);
        QVERIFY(m_server->clearFaults());
        QTRY_VERIFY_WITH_TIMEOUT(!JRExaminationCacheTool::isUploading(product, type, paper, demoId()), 10000);
        QCOMPARE(JRExaminationCacheTool::unsureRunWithProductId(product, type, paper, demoId()),
                 JRExaminationCacheTool::Unsure::ThisRun);
        const int reads = countOf(QStringLiteral("GetQuestionListByPaperId"));

        QVERIFY(logOut());
        if (otherBetween)
            QVERIFY(logIn(m_other, kOtherPassword));
        // The deadline passes, and what it would have set going has had a round trip.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() > went + 4000 + 500, 10000);
        QVERIFY(await([client](jr::WebServiceCompletion done) { client->isHideStudyWithBlock(done); }).ok());
        QCOMPARE(countOf(QStringLiteral("GetQuestionListByPaperId")), reads);
        QCOMPARE(countOf(QStringLiteral("SubmitPaper")), sent + 1);
        QCOMPARE(JRExaminationCacheTool::unsureRunWithProductId(product, type, paper, demoId()),
                 JRExaminationCacheTool::Unsure::ThisRun);

        // Its user is back: the run is read back in their name, found and settled.
        if (otherBetween)
            QVERIFY(logOut());
        QVERIFY(logIn(m_demo, kDemoPassword));
        QTRY_COMPARE_WITH_TIMEOUT(countOf(QStringLiteral("GetQuestionListByPaperId")), reads + 1, 15000);
        const auto read = m_server->lastRequest(QStringLiteral("GetQuestionListByPaperId"));
        QCOMPARE(queryValue(read, QStringLiteral("paperId")), paper);
        QCOMPARE(queryValue(read, QStringLiteral("userId")), demoId());
        QTRY_VERIFY_WITH_TIMEOUT(JRExaminationCacheTool::isUploadedWithProductId(product, type, paper, demoId()), 15000);
        QCOMPARE(JRExaminationCacheTool::unsureRunWithProductId(product, type, paper, demoId()),
                 JRExaminationCacheTool::Unsure::None);
        QCOMPARE(countOf(QStringLiteral("SubmitPaper")), sent + 1);
        QCOMPARE(runsHeld(), before + 1);
    }

    // A comment or a feedback of demo's out when demo logs out, and another user logs
    // in or nobody does: its reply, answered or lost (504 once the server acted), tells
    // nobody anything and reads nothing back. The server holds it once.
    void aPostOutWhenItsUserLeftTellsNothing_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("nextUser");
        for (const char *post : {"article comment", "class comment", "feedback"})
            for (const char *reply : {"answered", "504"})
                QTest::addRow("%s, %s, another login", post, reply) << QString::fromLatin1(post)
                                                                    << QString::fromLatin1(reply) << true;
        QTest::newRow("article comment, 504, nobody logged in") << "article comment" << "504" << false;
        QTest::newRow("feedback, answered, nobody logged in") << "feedback" << "answered" << false;
    }
    void aPostOutWhenItsUserLeftTellsNothing()
    {
        QFETCH(QString, post);
        QFETCH(QString, reply);
        QFETCH(bool, nextUser);
        const QString text = QString::fromUtf8("离开 %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        QByteArray path;
        QString table;
        QByteArray read;
        std::function<void()> press;
        if (post == QLatin1String("article comment")) {
            auto item = std::make_shared<ConsultingItem>();
            item->setInfoId(QStringLiteral("3"));
            item->setRemarkCount(QStringLiteral("0"));
            auto *comments = new JRCommentsController;
            comments->setConsultingItem(item);
            QVERIFY(pushScreen(comments));
            QTRY_VERIFY_WITH_TIMEOUT(!hudUp(), 10000);
            QTest::mouseClick(comments->toolBar()->sendView(), Qt::LeftButton, {}, QPoint(40, 15));
            QTRY_VERIFY(comments->toolBar()->isExpanded());
            comments->toolBar()->textView()->setText(text);
            press = [comments] { QTest::mouseClick(comments->toolBar()->upSendButton(), Qt::LeftButton); };
            path = kNews + "SubInfoComment";
            table = QStringLiteral("article_comments");
            read = "GetInfoCommentList";
        } else if (post == QLatin1String("class comment")) {
            auto *screen = new jr::ViewController;
            QVERIFY(pushScreen(screen));
            const QString package =
                m_server->dbValue(QStringLiteral("SELECT subject_id FROM open_classes WHERE id = 101")).toString();
            QVERIFY(!package.isEmpty());
            press = [this, screen, package, text] {
                const auto sending = JRHUDManager::sharedInstance()->progressHUDOnView(
                    outer(), nullptr, 0, QStringLiteral("正在发表"), QString());
                jr::video::sendClassComment(sending, {screen, outer()}, package, QStringLiteral("101"), text, {}, {});
            };
            path = kStudy + "SubInfoCourseComment";
            table = QStringLiteral("course_comments");
            read = "GetInfoCourseCommentList";
        } else {
            auto *feedback = new JRFeedBackController;
            QVERIFY(pushScreen(feedback));
            jr::test::typeText(feedback->textView(), text);
            jr::test::typeText(feedback->emailTextField()->textField(), QStringLiteral("wang@example.cn"));
            press = [feedback] { QTest::mouseClick(feedback->sendButton(), Qt::LeftButton); };
            path = kUsers + "InsertSuggest";
            table = QStringLiteral("suggestions");
        }
        const QString method = QString::fromLatin1(path.mid(path.lastIndexOf('/') + 1));

        // Demo posts; the relay holds the request.
        m_relay->setHeldPrefix(path);
        press();
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->held(), 1, 10000);

        // Demo logs out; another user logs in, or nobody.
        QVERIFY(logOut());
        m_relay->setHeldPrefix(QByteArray());
        if (nextUser)
            QVERIFY(logInAt(4, kOtherName, kOtherPassword));
        QTRY_VERIFY_WITH_TIMEOUT(!hudUp() && jr::test::toasts().isEmpty(), 10000);
        const int reads = read.isEmpty() ? 0 : m_relay->passedTo(read);

        // Demo's post is answered.
        if (reply == QLatin1String("504"))
            QVERIFY(m_server->setFault(method, TestServer::FaultGatewayTimeout));
        startListening();
        QVERIFY(releaseHeld());
        settle();
        QVERIFY(m_server->clearFaults());
        QCOMPARE(m_server->dbValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE content = ?").arg(table), {text}).toInt(),
                 1);
        if (!read.isEmpty())
            QCOMPARE(m_relay->passedTo(read), reads);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'|')));
        QCOMPARE(JRCenterInfo::sharedInstance().isLogin(), nextUser);
    }
#else
#ifndef JR_HELD_OUTCOMES
    // A login or registration the user walked away from (Escape while it is out) and
    // then logged in past as demo: its reply, landing last, logs nobody in and says
    // nothing; the app stays demo's, in its settings and in 用户中心. Left alone, the
    // same reply logs its user in as before.
    void aLoginLeftNeverReplacesALaterOne_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("demoAfter");
        QTest::newRow("login left, demo logs in") << QStringLiteral("login") << true;
        QTest::newRow("registration left, demo logs in") << QStringLiteral("registration") << true;
        QTest::newRow("login left, nothing else") << QStringLiteral("login") << false;
    }
    void aLoginLeftNeverReplacesALaterOne()
    {
        QFETCH(QString, sent);
        QFETCH(bool, demoAfter);
        QVERIFY(logOut());
        tapTab(4);
        JRLoginController *login = nullptr;
        QTRY_VERIFY((login = qobject_cast<JRLoginController *>(outer()->topViewController()))
                    && login->appearanceState() == jr::ViewController::AppearanceState::Appeared);
        const QString newName = QStringLiteral("xuesheng3");
        if (sent == QLatin1String("login")) {
            m_relay->setHeldPrefix(kUsers + "ValidateUser");
            login->userNameFieldView()->textField()->clear();
            QTest::keyClicks(login->userNameFieldView()->textField(), kOtherName);
            login->passwordFieldView()->textField()->clear();
            QTest::keyClicks(login->passwordFieldView()->textField(), kOtherPassword);
            QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(login->registrButton(), Qt::LeftButton);
            JRRegistrViewController *step1 = nullptr;
            QTRY_VERIFY((step1 = qobject_cast<JRRegistrViewController *>(outer()->topViewController()))
                        && step1->appearanceState() == jr::ViewController::AppearanceState::Appeared);
            const QString phone = QStringLiteral("13912340077");
            QTest::keyClicks(step1->phoneFieldView()->textField(), phone);
            QTest::mouseClick(step1->captchaBtn(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!step1->codeFieldView()->isHidden(), 10000);
            const QString code = m_server->latestCode(phone);
            QVERIFY(!code.isEmpty());
            QTest::keyClicks(step1->codeFieldView()->textField(), code);
            QTRY_VERIFY(!hudUp());
            QTest::mouseClick(step1->captchaBtn(), Qt::LeftButton);
            JRRegistrInfoViewController *step2 = nullptr;
            QTRY_VERIFY((step2 = qobject_cast<JRRegistrInfoViewController *>(outer()->topViewController()))
                        && step2->appearanceState() == jr::ViewController::AppearanceState::Appeared);
            QTest::keyClicks(step2->userNameFieldView()->textField(), newName);
            QTest::keyClicks(step2->passwordFieldView()->textField(), QStringLiteral("xuesheng3026"));
            QTest::keyClicks(step2->repeatpasswordFieldView()->textField(), QStringLiteral("xuesheng3026"));
            QTest::keyClicks(step2->emailFieldView()->textField(), QStringLiteral("xuesheng3@example.cn"));
            m_relay->setHeldPrefix(kUsers + "CreateUser");
            QTest::mouseClick(step2->registrBtn(), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->held(), 1, 10000);
        QVERIFY(walkAway());
        m_relay->setHeldPrefix(QByteArray());
        if (demoAfter)
            QVERIFY(logInAt(4, QStringLiteral("demo"), kDemoPassword));
        QTRY_VERIFY_WITH_TIMEOUT(!hudUp() && jr::test::toasts().isEmpty(), 10000);

        // The reply lands.
        startListening();
        QVERIFY(releaseHeld());
        settle();
        JRCenterInfo &user = JRCenterInfo::sharedInstance();
        if (!demoAfter) {
            QTRY_VERIFY_WITH_TIMEOUT(m_told.contains(QString::fromUtf8("登录成功")), 5000);
            QVERIFY(user.isLogin());
            QCOMPARE(user.UserId(), otherId());
            return;
        }
        QVERIFY(user.isLogin());
        QCOMPARE(user.UserId(), demoId());
        QCOMPARE(user.UserName(), QStringLiteral("demo"));
        QCOMPARE(jr::UserDefaults::standard().objectForKey(QStringLiteral("UserId")).toString(), demoId());
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'|')));
        QCOMPARE(outer()->viewControllers().size(), 1);
        auto *centre = new JRPersonalCenterController;
        QVERIFY(pushScreen(centre));
        QCOMPARE(centre->cell(JRPersonalCenterController::PhoneRow)->contentLable()->text(),
                 sealedField(m_demo, "Mobile"));
        QCOMPARE(centre->cell(JRPersonalCenterController::EmailRow)->contentLable()->text(),
                 sealedField(m_demo, "Email"));
        if (sent == QLatin1String("registration")) // the server made the account all the same
            QVERIFY(m_server->dbValue(QStringLiteral("SELECT COUNT(*) FROM users WHERE username = ?"), {newName}).toInt()
                    == 1);
    }

    // A change of demo's profile out when demo logs out and another user logs in: its
    // reply, answered or lost (504 once the server acted), tells that user nothing,
    // and nothing reads demo's profile back for them.
    void aChangeOutWhenItsUserLeftTellsNothing_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("reply");
        const QList<QPair<Change, const char *>> changes{
            {NickName, "nickname"}, {Password, "password"}, {Avatar, "avatar"}, {PhoneCode, "phone code"}};
        for (const auto &c : changes)
            for (const char *reply : {"answered", "504"})
                QTest::addRow("%s, %s", c.second, reply) << int(c.first) << QString::fromLatin1(reply);
    }
    void aChangeOutWhenItsUserLeftTellsNothing()
    {
        QFETCH(int, change);
        QFETCH(QString, reply);
        const Change which = Change(change);
        const QByteArray method = which == NickName ? "UpdateUser"
                                : which == Password ? "ChangePassword"
                                : which == Avatar   ? "UpUserHeadImage"
                                                    : "smsSend";
        const QString tag = QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())) % 100000);

        // Demo sends the change; the server holds its answer.
        jr::ViewController *screen = nullptr;
        QAbstractButton *send = nullptr;
        switch (which) {
        case NickName: {
            auto *editor = new JRChangeUserInfoController(0, {});
            editor->setStr(JRCenterInfo::sharedInstance().NickName());
            QVERIFY(pushScreen(editor));
            editor->contentView()->textField()->clear();
            QTest::keyClicks(editor->contentView()->textField(), QStringLiteral("nick%1").arg(tag));
            screen = editor;
            send = editor->saveButton();
            break;
        }
        case Password: {
            auto *editor = new JRChangePasswordController;
            QVERIFY(pushScreen(editor));
            QTest::keyClicks(editor->oldPasswordTextField()->textField(), kDemoPassword);
            QTest::keyClicks(editor->newPasswordTextField()->textField(), QStringLiteral("next2026"));
            QTest::keyClicks(editor->repeatpasswordFieldView()->textField(), QStringLiteral("next2026"));
            screen = editor;
            send = editor->submitButton();
            break;
        }
        case Avatar: {
            auto *centre = new JRPersonalCenterController;
            QVERIFY(pushScreen(centre));
            // Its opening read lands before the picture goes.
            QTRY_VERIFY_WITH_TIMEOUT(m_relay->passedTo("GetUserExtInfo") > 0 && !hudUp(), 10000);
            screen = centre;
            break;
        }
        case PhoneCode: {
            auto *editor = new JRChangePhoneController;
            editor->setCurrentPhone(JRCenterInfo::sharedInstance().Mobile());
            QVERIFY(pushScreen(editor));
            QTest::keyClicks(editor->phoneTextField()->textField(), QStringLiteral("137%1").arg(tag.toInt(), 8, 10, QLatin1Char('0')));
            screen = editor;
            send = editor->captchaBtn();
            break;
        }
        }
        m_relay->setHeldPrefix(kUsers + method);
        if (send) {
            QTest::mouseClick(send, Qt::LeftButton);
        } else {
            QImage picture(64, 64, QImage::Format_RGB32);
            picture.fill(QColor(0x26, 0x60, 0xac));
            static_cast<JRPersonalCenterController *>(screen)->didFinishPickingImage(picture);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->held(), 1, 10000);

        // Demo logs out, another user logs in.
        QVERIFY(logOut());
        m_relay->setHeldPrefix(QByteArray());
        QVERIFY(logInAt(4, kOtherName, kOtherPassword));
        QTRY_VERIFY_WITH_TIMEOUT(!hudUp() && jr::test::toasts().isEmpty(), 10000);
        const int readBacks = m_relay->passedTo("GetUserExtInfo");

        // Demo's change is answered.
        if (reply == QLatin1String("504"))
            QVERIFY(m_server->setFault(QString::fromLatin1(method), TestServer::FaultGatewayTimeout));
        startListening();
        QVERIFY(releaseHeld());
        settle();
        QVERIFY(m_server->clearFaults());
        QVERIFY(m_server->lastRequest(QString::fromLatin1(method)).count > 0);
        QCOMPARE(m_relay->passedTo("GetUserExtInfo"), readBacks);
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'|')));
        const JRCenterInfo &user = JRCenterInfo::sharedInstance();
        QCOMPARE(user.UserId(), otherId());
        QCOMPARE(user.NickName(), sealedField(m_other, "NickName"));
        QCOMPARE(user.Avatar(), m_other.value(QStringLiteral("Avatar")).toString());

        if (which == Password) {
            // Demo's password as the other cases know it.
            const jr::WebServiceResult back = await([this](jr::WebServiceCompletion done) {
                AFWebServiceClient::sharedClient()->changePasswordWithUserID(demoId(), QStringLiteral("next2026"),
                                                                             kDemoPassword, done);
            });
            QVERIFY(back.ok());
        }
    }

#endif
#ifdef JR_HELD_OUTCOMES
    // Demo's change settles while demo is away and another user is logged in: nobody is
    // told then, nor after a restart; at demo's next login, after "登录成功", it is told
    // once, naming what it was about, and never again. The record is demo's alone.
    void aChangeSettledWhileItsUserWasAwayIsToldAtTheirNextLogin_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("told");
        QTest::newRow("nickname refused") << int(NickName) << QString::fromLatin1(TestServer::FaultRefused) << false
                                          << QString::fromUtf8("昵称修改失败");
        QTest::newRow("nickname refused, restart between")
            << int(NickName) << QString::fromLatin1(TestServer::FaultRefused) << true << QString::fromUtf8("昵称修改失败");
        QTest::newRow("nickname answered lost") << int(NickName) << QString::fromLatin1(TestServer::FaultGatewayTimeout)
                                                << false << QString::fromUtf8("昵称修改结果未知，请稍后在用户中心查看");
        QTest::newRow("password refused") << int(Password) << QString::fromLatin1(TestServer::FaultRefused) << false
                                          << QString::fromUtf8("密码修改失败：服务器拒绝了该请求");
    }
    void aChangeSettledWhileItsUserWasAwayIsToldAtTheirNextLogin()
    {
        QFETCH(int, change);
        QFETCH(QString, fault);
        QFETCH(bool, restart);
        QFETCH(QString, told);
        const QByteArray method = change == NickName ? "UpdateUser" : "ChangePassword";
        const QString nickName = JRCenterInfo::sharedInstance().NickName();
        const QString newNick = QStringLiteral("away%1").arg(qHash(QString::fromLatin1(QTest::currentDataTag())) % 100000);
        // What the cases before left for either user is theirs, not this one's.
        while (!jr::HeldOutcomes::takeFirst(demoId()).isEmpty()) {}
        while (!jr::HeldOutcomes::takeFirst(otherId()).isEmpty()) {}

        // Demo sends the change; the server holds its answer.
        QAbstractButton *send = nullptr;
        if (change == NickName) {
            auto *editor = new JRChangeUserInfoController(0, {});
            editor->setStr(nickName);
            QVERIFY(pushScreen(editor));
            editor->contentView()->textField()->clear();
            QTest::keyClicks(editor->contentView()->textField(), newNick);
            send = editor->saveButton();
        } else {
            auto *editor = new JRChangePasswordController;
            QVERIFY(pushScreen(editor));
            QTest::keyClicks(editor->oldPasswordTextField()->textField(), kDemoPassword);
            QTest::keyClicks(editor->newPasswordTextField()->textField(), QStringLiteral("next2026"));
            QTest::keyClicks(editor->repeatpasswordFieldView()->textField(), QStringLiteral("next2026"));
            send = editor->submitButton();
        }
        m_relay->setHeldPrefix(kUsers + method);
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_relay->held(), 1, 10000);

        // Demo logs out, the other user logs in; demo's change is answered.
        QVERIFY(logOut());
        m_relay->setHeldPrefix(QByteArray());
        QVERIFY(logInAt(4, kOtherName, kOtherPassword));
        QTRY_VERIFY_WITH_TIMEOUT(!hudUp() && jr::test::toasts().isEmpty(), 10000);
        QVERIFY(m_server->setFault(QString::fromLatin1(method), fault));
        startListening();
        QVERIFY(releaseHeld());
        settle();
        QVERIFY(m_server->clearFaults());
        QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'|')));
        // Kept for demo on disk, closed to other users of the machine.
        const QFileInfo record(jr::HeldOutcomes::filePath());
        QVERIFY(record.exists());
        QCOMPARE(record.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        if (restart) {
            jr::Application::shared()->setDelegate(nullptr);
            delete m_delegate;
            m_delegate = nullptr;
            startListening();
            launch();
            QTRY_VERIFY_WITH_TIMEOUT(!hudUp(), 10000);
            settle();
            QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u'|')));
        }

        // What is shown from now on is read at every step of the waits.
        const auto heard = [this](const QString &text) {
            note();
            return m_told.contains(text);
        };
        const auto quiet = [this] {
            note();
            return !hudUp() && jr::test::toasts().isEmpty();
        };

        // The other user leaves and logs in again: still nothing of demo's.
        QVERIFY(logOut());
        startListening();
        QVERIFY(logInAt(4, kOtherName, kOtherPassword));
        QTRY_VERIFY_WITH_TIMEOUT(heard(QString::fromUtf8("登录成功")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 15000);
        QVERIFY2(!m_told.contains(told), qPrintable(m_told.join(u'|')));

        // Demo is back: told once, after the login's own word.
        QVERIFY(logOut());
        startListening();
        QVERIFY(logInAt(4, QStringLiteral("demo"), kDemoPassword));
        QTRY_VERIFY2_WITH_TIMEOUT(heard(told), qPrintable(m_told.join(u'|')), 10000);
        QVERIFY(m_told.indexOf(QString::fromUtf8("登录成功")) >= 0);
        QVERIFY(m_told.indexOf(QString::fromUtf8("登录成功")) < m_told.indexOf(told));
        if (change == NickName && fault == QLatin1String(TestServer::FaultRefused))
            QVERIFY(m_server->dbValue(QStringLiteral("SELECT COUNT(*) FROM users WHERE nickname = ?"),
                                      {newNick}).toInt() == 0);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 15000);

        // Told once: the next login of demo hears nothing of it.
        QVERIFY(logOut());
        startListening();
        QVERIFY(logInAt(4, QStringLiteral("demo"), kDemoPassword));
        QTRY_VERIFY_WITH_TIMEOUT(heard(QString::fromUtf8("登录成功")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 15000);
        QVERIFY2(!m_told.contains(told), qPrintable(m_told.join(u'|')));
    }

#endif
#endif
};

int main(int argc, char **argv)
{
    jr::test::IsolatedEnvironment isolation;
    QApplication app(argc, argv);
    TestLateReplies tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_app_late_replies.moc"
