// A request's HUD is its own, on the screens that lay it on themselves rather than
// over the stack, with the reply held back by the stand-in: nothing under it is
// reached but the ways back, which leave at once; a reply landing late ends that HUD
// and leaves alone the one another screen's request has raised since, and a screen
// left before its reply still has the reply's outcome told and kept.
// Three programs share this source, each holding back replies for a part of the cases:
// the article and the tabs, the feedback (JR_HUD_OWNER_FEEDBACK), and the account's
// requests (JR_HUD_OWNER_ACCOUNTS).
#include "account/screens/JRLoginController.h"
#include "account/screens/JRRegistrInfoViewController.h"
#include "course/core/JRLearningManger.h"
#include "course/screens/CourseHooks.h"
#include "course/screens/JRLearnClassViewController.h"
#include "course/screens/JRLearnOnlineController.h"
#include "exam/core/JRPaperProduct.h"
#include "exam/screens/JRExamController.h"
#include "exam/screens/JRExamMenuCell.h"
#include "exam/screens/JRPaperHandOver.h"
#include "news/core/ConsultingItem.h"
#include "news/core/ConsultingManger.h"
#include "news/screens/JRConsultingDetailController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/TabBarButton.h"
#include "settings/core/JRShareAuthList.h"
#include "settings/screens/JRAboutController.h"
#include "settings/screens/JRFeedBackController.h"
#include "settings/screens/JRShareAuthController.h"
#include "tests/course_screens/CourseScreenTestSupport.h"
#include "tests/hud/HudTestSupport.h"
#include "tests/support/HoldingRelay.h"
#include "tests/settings/SettingsTestSupport.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRBarButton.h"
#include "ui/widgets/JRBaseController.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>

using jr::test::blockingHUD;
using jr::test::keyTarget;
using jr::test::ScreenFixture;
using jr::test::TestServer;
using settingstest::Fixture;
using settingstest::hudText;
using settingstest::toasts;

namespace {

// Long enough for a loaded machine to do all that comes before the reply.
constexpr int kHeldMs = 6000;
// The exam tab's requests: long enough to try every way under the HUD.
constexpr int kExamHeldMs = 2500;

} // namespace

class TestHudOwner : public QObject {
    Q_OBJECT
    Fixture f;
    int m_serial = 0;
    QList<JRVideoOpenRequest> m_opened;

    static JRCenterInfo &user() { return JRCenterInfo::sharedInstance(); }

    // Everything but a way back, while the reply is out: the screen stays and the keys
    // reach nothing under the HUD.
    static void othersWait(jr::NavigationController *nav, jr::ViewController *screen)
    {
        jr::test::tryEveryWayUnderTheHUD(nav, screen);
    }

    static void everyBackWay()
    {
        QTest::addColumn<int>("way");
        for (const jr::test::BackWay way : jr::test::allBackWays())
            QTest::newRow(jr::test::backWayName(way)) << int(way);
    }

    // What another screen's request lays meanwhile (an article a push opens, the login
    // of a comment bar, another tab's load).
    static JRHUDManager::Handle otherRequest(QWidget *host)
    {
        return JRHUDManager::sharedInstance()->progressHUDOnView(host, nullptr, 0, QString::fromUtf8("正在登录"), {});
    }

    // The other request's HUD is still up, shown and saying what it said.
    static void otherRequestStillUp(const JRHUDManager::Handle &other)
    {
        QVERIFY(other.isUp());
        QCOMPARE(hudText(), QString::fromUtf8("正在登录"));
        QVERIFY(JRHUDManager::sharedInstance()->progressHUD()->isShowing());
    }

    // A new phone number with the code the stand-in sent to it.
    QPair<QString, QString> newPhone()
    {
        const QString phone = QStringLiteral("139%1").arg(44400000 + ++m_serial);
        std::optional<bool> sent;
        AFWebServiceClient::sharedClient()->smsSendWithPhoneNumber_RegisterUser(
            phone, [&](const jr::WebServiceResult &r) { sent = r.ok(); });
        if (!QTest::qWaitFor([&] { return sent.has_value(); }, 10000) || !*sent)
            return {};
        return {phone, f.server->latestCode(phone)};
    }

    // The demo account's login, or a new account for the phone, filled in on top of the
    // stack: the screen and the button that sends it (none without a code).
    std::pair<jr::ViewController *, QAbstractButton *> accountForm(bool login, const QPair<QString, QString> &phoneCode)
    {
        if (login) {
            auto *screen = new JRLoginController;
            screen->setControllerTag(3);
            f.push(screen);
            f.type(screen->userNameFieldView(), QStringLiteral("demo"));
            f.type(screen->passwordFieldView(), QStringLiteral("demo2026"));
            return {screen, screen->loginButton()};
        }
        const auto &[phone, code] = phoneCode;
        if (code.isEmpty())
            return {};
        auto *screen = new JRRegistrInfoViewController;
        f.push(screen);
        screen->updatePhoneNumber(phone, code);
        const QString name = QStringLiteral("owner%1").arg(m_serial);
        f.type(screen->userNameFieldView(), name);
        f.type(screen->passwordFieldView(), QStringLiteral("pass1234"));
        f.type(screen->repeatpasswordFieldView(), QStringLiteral("pass1234"));
        f.type(screen->emailFieldView(), name + QStringLiteral("@example.com"));
        return {screen, screen->registrBtn()};
    }

    static void loginOrRegistration()
    {
        QTest::addColumn<bool>("login");
        QTest::newRow("login") << true;
        QTest::newRow("registration") << false;
    }

    // Article 7, its body still to fetch, on top of the stack.
    JRConsultingDetailController *pushArticle(ConsultingManger *manager, const ConsultingItemPtr &item, int comeFromType)
    {
        item->setInfoId(QStringLiteral("7"));
        auto *article = new JRConsultingDetailController;
        article->setConsultingItem(item);
        article->setConsultingManger(manager);
        article->setComeFromType(comeFromType);
        f.push(article);
        return article;
    }

    static QString sendingMethod(bool login) { return login ? QStringLiteral("ValidateUser") : QStringLiteral("CreateUser"); }
    static QString waitingText(bool login) { return QString::fromUtf8(login ? "正在登录" : "正在注册"); }
    static QString doneText(bool login) { return QString::fromUtf8(login ? "登录成功" : "注册成功"); }

private Q_SLOTS:
    void initTestCase()
    {
        // The article's body is not what is looked at here: no web engine to load.
        qputenv("JR_WEB_MODULE", QByteArray("/nonexistent/libjrweb.so"));
        f.setUp();
        jr::course::setOpenVideoHook([this](jr::NavigationController *, const JRVideoOpenRequest &r) { m_opened << r; });
    }

    void init()
    {
        user().setRememberPass(false);
        user().logout();
        m_opened.clear();
        f.buildTree();
        QApplication::setActiveWindow(f.window);
        JRHUDManager::dismissTotast();
    }

    void cleanup()
    {
        f.server->clearFaults();
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "").status, 200);
        f.tearDownTree();
        QTRY_COMPARE(JRHUDManager::sharedInstance()->progressHUD(), nullptr);
    }

#if !defined(JR_HUD_OWNER_FEEDBACK) && !defined(JR_HUD_OWNER_ACCOUNTS)
    // The article lays its spinner on the page from the list and over the stack for a
    // push; either way nothing under it is reached and the reply ends only that spinner.
    void articleWaitsAndEndsOnlyItsHUD_data()
    {
        QTest::addColumn<int>("comeFromType");
        QTest::addColumn<QString>("method");
        QTest::newRow("from the list") << 0 << "GetInfo";
        QTest::newRow("from a push") << 1 << "GetPushInfo";
    }
    void articleWaitsAndEndsOnlyItsHUD()
    {
        QFETCH(int, comeFromType);
        QFETCH(QString, method);
        QVERIFY(f.server->setFault(method, QString::fromLatin1(TestServer::FaultDelay), kHeldMs));
        ConsultingManger manager;
        auto item = std::make_shared<ConsultingItem>();
        auto *article = pushArticle(&manager, item, comeFromType);
        QTRY_COMPARE(hudText(), QString::fromUtf8("正在加载.."));
        QTRY_VERIFY(blockingHUD(f.window));
        othersWait(f.nav, article);

        QVERIFY2(item->Content().isEmpty(), "the reply came before the other request");
        const auto other = otherRequest(f.nav);
        QTRY_VERIFY_WITH_TIMEOUT(f.server->lastRequest(method).valid && !item->Content().isEmpty(), kHeldMs + 8000);
        QTest::qWait(300); // longer than a fade
        otherRequestStillUp(other);
        JRHUDManager::sharedInstance()->progressHUDDismiss(other);
        QTRY_VERIFY(!blockingHUD(f.window));
        QTest::keyClick(keyTarget(f.window), Qt::Key_Escape);
        QTRY_COMPARE(f.nav->topViewController(), f.root);
    }

    // The article is left under its spinner by each way back, from the list and from
    // a push: at once, its spinner with it; its reply lands on nothing.
    void articleLeftUnderItsHUD_data()
    {
        QTest::addColumn<int>("comeFromType");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("way");
        // The article's bar is its own: its ways back are the keys and the mouse's.
        for (const jr::test::BackWay way : {jr::test::BackWay::Escape, jr::test::BackWay::AltLeft,
                                            jr::test::BackWay::MouseBack}) {
            QTest::addRow("from the list, %s", jr::test::backWayName(way)) << 0 << "GetInfo" << int(way);
            QTest::addRow("from a push, %s", jr::test::backWayName(way)) << 1 << "GetPushInfo" << int(way);
        }
    }
    void articleLeftUnderItsHUD()
    {
        QFETCH(int, comeFromType);
        QFETCH(QString, method);
        QFETCH(int, way);
        QVERIFY(f.server->setFault(method, QString::fromLatin1(TestServer::FaultDelay), kHeldMs));
        ConsultingManger manager;
        auto item = std::make_shared<ConsultingItem>();
        const int asked = f.server->lastRequest(method).count;
        auto *article = pushArticle(&manager, item, comeFromType);
        QTRY_COMPARE(hudText(), QString::fromUtf8("正在加载.."));
        QTRY_VERIFY(blockingHUD(f.window));
        jr::test::leaveUnderTheHUD(f.nav, article, article->backButton(), jr::test::BackWay(way));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.nav->topViewController(), f.root);
        jr::test::windowAnswersTheMouse(f.window);
        QTRY_VERIFY_WITH_TIMEOUT(f.server->lastRequest(method).count > asked, kHeldMs + 8000);
        QVERIFY(!blockingHUD(f.window));
    }
#endif

#ifdef JR_HUD_OWNER_FEEDBACK
    // "发送中..." lies on the form; each way back leaves at once (the bar's back button
    // stays in reach). The feedback still reaches the server and its outcome is told
    // where the user is, named, since the form is gone.
    void feedbackLeftUnderItsHUDStillTellsTheOutcome_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("way");
        for (const jr::test::BackWay way : jr::test::allBackWays()) {
            const char *by = jr::test::backWayName(way);
            QTest::addRow("sent, %s", by) << QString::fromLatin1(TestServer::FaultDelay)
                                          << QString::fromUtf8("意见反馈发送成功")
                                          << int(way);
            QTest::addRow("failed, %s", by) << QString::fromLatin1(TestServer::FaultBadRequest)
                                            << QString::fromUtf8("意见反馈失败！") << int(way);
        }
    }
    void feedbackLeftUnderItsHUDStillTellsTheOutcome()
    {
        QFETCH(QString, fault);
        QFETCH(QString, outcome);
        QFETCH(int, way);
        Fixture::logIn(QStringLiteral("7"));
        QVERIFY(f.server->setFault(QStringLiteral("InsertSuggest"), fault, kHeldMs));
        auto *about = new JRAboutController;
        f.push(about);
        auto *feedback = new JRFeedBackController;
        f.push(feedback);
        const QString text = QString::fromUtf8("慢也要送到%1").arg(++m_serial);
        settingstest::typeText(feedback->textView(), text);
        settingstest::typeText(feedback->emailTextField()->textField(), QStringLiteral("wang@example.cn"));
        QTest::mouseClick(feedback->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(hudText(), QString::fromUtf8("发送中..."));
        QTRY_VERIFY(blockingHUD(f.window));
        othersWait(f.nav, feedback);

        jr::test::leaveUnderTheHUD(f.nav, feedback, feedback->backButton(), jr::test::BackWay(way));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.nav->topViewController(), about);
        const auto other = otherRequest(f.nav);

        QTRY_VERIFY_WITH_TIMEOUT(toasts().contains(outcome), kHeldMs + 8000);
        if (fault == QLatin1String(TestServer::FaultDelay)) {
            const QString sent = newstest::formValue(f.server->lastRequest(QStringLiteral("InsertSuggest")),
                                                     QStringLiteral("suggestContent"));
            QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(sent.toLatin1())), text);
        }
        otherRequestStillUp(other);
        // Where the user went is where the user stays.
        QTest::qWait(1700);
        QCOMPARE(f.nav->topViewController(), about);
        JRHUDManager::sharedInstance()->progressHUDDismiss(other);
    }
#endif

#ifdef JR_HUD_OWNER_ACCOUNTS
    // "正在授权..." on the binding list: nothing under it is reached, each way back
    // leaves; a binding the platform grants then is the kit's, and the next opening
    // names it.
    void bindingLeftUnderItsHUDKeepsTheBinding_data() { everyBackWay(); }
    void bindingLeftUnderItsHUDKeepsTheBinding()
    {
        QFETCH(int, way);
        auto &kit = jr::SocialShare::shared();
        kit.cancelAuth(jr::SocialShare::TencentWeibo);
        QFile::remove(JRShareAuthList::cacheFilePath());
        const QString nickname = QString::fromUtf8("慢慢授权%1").arg(++m_serial);
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "delay=" + QByteArray::number(kHeldMs)
                                    + "&nickname=" + nickname.toUtf8().toPercentEncoding()).status,
                 200);
        auto *binding = new JRShareAuthController;
        f.push(binding);
        QCOMPARE(binding->cell(0)->button()->text(), QString::fromUtf8("绑定"));
        QTest::mouseClick(binding->cell(0)->button(), Qt::LeftButton);
        QTRY_COMPARE(hudText(), QString::fromUtf8("正在授权..."));
        QTRY_VERIFY(blockingHUD(f.window));
        othersWait(f.nav, binding);

        jr::test::leaveUnderTheHUD(f.nav, binding, binding->backButton(), jr::test::BackWay(way));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.nav->topViewController(), f.root);
        const auto other = otherRequest(f.nav);
        QTRY_VERIFY_WITH_TIMEOUT(kit.hasAuthorized(jr::SocialShare::TencentWeibo), kHeldMs + 8000);
        QTest::qWait(300);
        otherRequestStillUp(other);
        JRHUDManager::sharedInstance()->progressHUDDismiss(other);

        auto *again = new JRShareAuthController;
        f.push(again);
        QCOMPARE(again->cell(0)->contentLable()->text(), nickname);
        QCOMPARE(again->cell(0)->button()->text(), QString::fromUtf8("解绑"));
        kit.cancelAuth(jr::SocialShare::TencentWeibo);
    }
#endif

#if !defined(JR_HUD_OWNER_FEEDBACK) && !defined(JR_HUD_OWNER_ACCOUNTS)
    // The class grid lays "正在加载.." on itself, inside its tab: another tab stays in
    // reach. Going there ends the opening with its HUD, and the lesson list landing late
    // opens nothing and leaves that tab's request HUD alone.
    void classGridEndsOnlyItsHUD()
    {
        f.tearDownTree();
        user().setUserId(QStringLiteral("1"));
        user().setUserName(QStringLiteral("demo"));
        user().setIsLogin(true);
        JRLearningManger::sharedInstance().clearLearnningInfoData();
        jr::test::HoldingRelay relay(f.server->port(), QByteArray());
        QVERIFY(relay.start());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(relay.baseUrl()));
        const auto restore = qScopeGuard([this] { AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(f.server->baseUrl())); });
        auto *tab = new JRLearnOnlineController;
        coursetest::TabStage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY(tab->gridController());
        JRLearnClassViewController *grid = tab->gridController();
        QTRY_VERIFY_WITH_TIMEOUT(JRLearningManger::sharedInstance().learnningInfoCount() > 0 && grid->cardAt(0, 0), 15000);
        QTRY_VERIFY(!JRHUDManager::sharedInstance()->progressHUD());
        relay.setHeldPrefix("/StudyAndTestManagement.asmx/GetCourseByClassId");
        JRLearnMenuCell *card = grid->cardAt(0, 0);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QTRY_COMPARE(hudText(), QString::fromUtf8("正在加载.."));
        QTRY_VERIFY(blockingHUD(&stage.window));
        QTRY_COMPARE_WITH_TIMEOUT(relay.held(), 1, 15000);
        jr::test::tryEveryWayUnderTheHUD(stage.tabStack, tab);

        QTest::mouseClick(stage.tabs->tabButton(1), Qt::LeftButton);
        QTRY_COMPARE(stage.tabs->selectedIndex(), 1);
        QVERIFY(!grid->isVisible());
        QTRY_VERIFY(!JRHUDManager::sharedInstance()->progressHUD());
        auto *otherStack = qobject_cast<jr::NavigationController *>(stage.tabs->viewControllers().value(1));
        QVERIFY(otherStack);
        const auto other = otherRequest(otherStack);
        QTRY_VERIFY(other.isUp());

        // The lessons come once the user has gone: the card opens nothing, the other
        // tab's HUD stays.
        relay.setHeldPrefix(QByteArray());
        const int answered = relay.answered();
        QVERIFY(relay.releaseOldest());
        QTRY_VERIFY_WITH_TIMEOUT(relay.answered() > answered, 15000);
        std::optional<bool> canary;
        AFWebServiceClient::sharedClient()->isHideStudyWithBlock([&canary](const jr::WebServiceResult &r) { canary = r.ok(); });
        QTRY_VERIFY_WITH_TIMEOUT(canary.has_value(), 15000);
        QVERIFY(m_opened.isEmpty());
        otherRequestStillUp(other);
        JRHUDManager::sharedInstance()->progressHUDDismiss(other);
        QTRY_VERIFY(!blockingHUD(&stage.window));
        // Back on the grid, its cards take taps again.
        QTest::mouseClick(stage.tabs->tabButton(0), Qt::LeftButton);
        QTRY_VERIFY(grid->isVisible());
        QVERIFY(grid->isEnabled());
    }

    // The exam tab's requests lay "正在加载.." over its stack: nothing is reached under
    // it, and it ends with the reply, accepted or refused, also one a newer request
    // (a pull, a user change) made stale.
    void examTabEndsItsHUD_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("fault");
        const QString held = QString::fromLatin1(TestServer::FaultDelay);
        const QString refused = QString::fromLatin1(TestServer::FaultServerError);
        QTest::newRow("products") << "products" << "GetPaperProductList" << held;
        QTest::newRow("products refused") << "products" << "GetPaperProductList" << refused;
        QTest::newRow("products, then the user changes") << "products, user change" << "GetPaperProductList" << held;
        QTest::newRow("paper") << "paper" << "GetQuestionListByPaperId" << held;
        QTest::newRow("paper refused") << "paper" << "GetQuestionListByPaperId" << refused;
        QTest::newRow("error book") << "error book" << "GetErrorQuestionList" << held;
        QTest::newRow("error book refused") << "error book" << "GetErrorQuestionList" << refused;
        QTest::newRow("a product's papers, then a pull") << "papers, pull" << "GetPaperList" << held;
        QTest::newRow("offline, then a pull") << "offline, pull" << "GetPaperList" << held;
    }
    void examTabEndsItsHUD()
    {
        QFETCH(QString, request);
        QFETCH(QString, method);
        QFETCH(QString, fault);
        f.tearDownTree();
        Fixture::logIn(QStringLiteral("1"));
        JRPaperProduct::sharedInstance().clear();
        QList<JRPaperHandOver> handed;
        JRPaperHandOverHooks::setHook([&handed](const JRPaperHandOver &h) { handed << h; });
        const auto unhook = qScopeGuard([] { JRPaperHandOverHooks::setHook({}); });
        const bool products = request.startsWith(QLatin1String("products"));
        if (products)
            QVERIFY(f.server->setFault(method, fault, kExamHeldMs));
        auto *tab = new JRExamController;
        coursetest::TabStage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        if (!products) {
            QTRY_VERIFY_WITH_TIMEOUT(tab->listModel() && tab->listModel()->rowCount() >= 10, 15000);
            QTRY_VERIFY(!blockingHUD(&stage.window));
            QVERIFY(f.server->setFault(method, fault, kExamHeldMs));
            if (request == QLatin1String("paper")) {
                jr::RefreshableListView *list = tab->examTableView();
                const QModelIndex row = list->model()->index(8, 0);
                list->scrollTo(row);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
            } else if (request == QLatin1String("error book")) {
                tab->JumpToErrorViewController();
            } else if (request == QLatin1String("papers, pull")) {
                tab->btnSelect(0);
            } else {
                JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
                tab->reachabilityChanged(false);
            }
        }
        QTRY_VERIFY(blockingHUD(&stage.window));
        QVERIFY(hudText().startsWith(QString::fromUtf8("正在")));
        jr::test::tryEveryWayUnderTheHUD(stage.tabStack, tab);
        if (request.endsWith(QLatin1String("user change")))
            jr::NotificationCenter::defaultCenter().postNotification(jr::kUserChangeNotification);
        else if (request.endsWith(QLatin1String("pull")))
            tab->refreshData();

        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), kExamHeldMs + 8000);
        jr::test::windowAnswersTheMouse(&stage.window);
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        if (request == QLatin1String("paper"))
            QCOMPARE(handed.size(), fault == QLatin1String(TestServer::FaultDelay) ? 1 : 0);
        f.server->clearFaults();
    }

    // A paper or an error book that cannot be had says so in place of its own
    // "正在加载.." alone: the HUD another request raised meanwhile stays up, and the
    // failure is told as a toast.
    void examFailureEndsOnlyItsHUD_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("paper") << "GetQuestionListByPaperId";
        QTest::newRow("error book") << "GetErrorQuestionList";
    }
    void examFailureEndsOnlyItsHUD()
    {
        QFETCH(QString, method);
        f.tearDownTree();
        Fixture::logIn(QStringLiteral("1"));
        JRPaperProduct::sharedInstance().clear();
        auto *tab = new JRExamController;
        coursetest::TabStage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->listModel() && tab->listModel()->rowCount() >= 10, 15000);
        QTRY_VERIFY(!blockingHUD(&stage.window));
        QVERIFY(f.server->setFault(method, QString::fromLatin1(TestServer::FaultServerError), kExamHeldMs));
        if (method == QLatin1String("GetErrorQuestionList")) {
            tab->JumpToErrorViewController();
        } else {
            jr::RefreshableListView *list = tab->examTableView();
            const QModelIndex row = list->model()->index(9, 0);
            list->scrollTo(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        }
        QTRY_COMPARE(hudText(), QString::fromUtf8("正在加载.."));
        const auto other = otherRequest(stage.outer);
        QTRY_VERIFY_WITH_TIMEOUT(toasts().contains(QString::fromUtf8("获取失败")), kExamHeldMs + 8000);
        QTest::qWait(300);
        otherRequestStillUp(other);
        JRHUDManager::sharedInstance()->progressHUDDismiss(other);
        jr::test::windowAnswersTheMouse(&stage.window);
        f.server->clearFaults();
    }
#endif

#ifdef JR_HUD_OWNER_ACCOUNTS
    // An article waits for its reply when a login (or a new account) is sent over it;
    // the article's reply lands first. The login's HUD stays, the keys keep waiting
    // under it, and the login's own reply logs the user in.
    void loginOverAWaitingArticleKeepsItsHUD_data() { loginOrRegistration(); }
    void loginOverAWaitingArticleKeepsItsHUD()
    {
        QFETCH(bool, login);
        const auto phoneCode = login ? QPair<QString, QString>() : newPhone();
        QVERIFY(f.server->setFault(QStringLiteral("GetInfo"), QString::fromLatin1(TestServer::FaultDelay), kHeldMs));
        ConsultingManger manager;
        auto item = std::make_shared<ConsultingItem>();
        auto *article = pushArticle(&manager, item, 0);
        QTRY_COMPARE(hudText(), QString::fromUtf8("正在加载.."));

        // A screen comes over the article as a push or its comment bar would bring it.
        const auto [top, send] = accountForm(login, phoneCode);
        QVERIFY(send);
        const QString waiting = waitingText(login);
        QVERIFY(f.server->setFault(sendingMethod(login), QString::fromLatin1(TestServer::FaultDelay), 2 * kHeldMs));
        ScreenFixture::tap(send);
        QTRY_COMPARE(hudText(), waiting);
        QVERIFY2(item->Content().isEmpty(), "the article's reply came before the login was sent");

        // The article's reply lands: the login's HUD is not the article's to end.
        QTRY_VERIFY_WITH_TIMEOUT(!item->Content().isEmpty(), kHeldMs + 8000);
        QTest::qWait(300);
        QCOMPARE(hudText(), waiting);
        QVERIFY(blockingHUD(f.window));
        othersWait(f.nav, top);

        QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), 2 * kHeldMs + 8000);
        QTRY_COMPARE(hudText(), doneText(login));
        if (login)
            QCOMPARE(user().UserName(), QStringLiteral("demo"));
        else
            QTRY_COMPARE_WITH_TIMEOUT(f.tabs->selectedIndex(), 2, 5000);
        // Back over the article it was opened from: the form alone goes.
        QTRY_COMPARE_WITH_TIMEOUT(f.nav->topViewController(), article, 5000);
    }

    // However the login's screen went away under its request (its HUD with it), an
    // account the server accepted is logged in when the reply lands, and told so.
    void loginWhoseScreenWentStillLogsIn_data() { loginOrRegistration(); }
    void loginWhoseScreenWentStillLogsIn()
    {
        QFETCH(bool, login);
        const auto [form, send] = accountForm(login, login ? QPair<QString, QString>() : newPhone());
        QVERIFY(send);
        QPointer<jr::ViewController> top(form);
        QVERIFY(f.server->setFault(sendingMethod(login), QString::fromLatin1(TestServer::FaultDelay), kHeldMs));
        ScreenFixture::tap(send);
        QTRY_COMPARE(hudText(), waitingText(login));
        f.nav->popToRootViewControllerAnimated(false);
        QVERIFY(!blockingHUD(f.window)); // it went with its screen
        QTRY_VERIFY(top.isNull());

        QTRY_VERIFY_WITH_TIMEOUT(user().isLogin(), kHeldMs + 8000);
        QVERIFY(!user().UserId().isEmpty());
        QTRY_VERIFY(toasts().contains(doneText(login)));
        QCOMPARE(f.nav->topViewController(), f.root);
    }
#endif
};

JR_TEST_GUI_MAIN(TestHudOwner)
#include "tst_hud_owner.moc"
