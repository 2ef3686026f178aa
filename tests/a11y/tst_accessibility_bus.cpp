// What a screen reader hears over the Linux accessibility bus when the app tells an
// outcome: every toast and every text a request's HUD turns into comes as an alert
// that starts showing, named by its text; none of them takes the keys. An alert that
// asks (a confirm, a field's check, a push) or a sheet comes the same way, and the
// button that takes the keys is described by what it answers.
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "app/AppDelegate.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/Application.h"
#include "settings/screens/JRFeedBackController.h"
#include "ui/views/JRFormField.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRBarButton.h"
#include "tests/a11y/BusListener.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/AccessibleDesktop.h"
#include "tests/support/TestIsolation.h"
#include "ui/widgets/JRHUDManager.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

using jr::test::AccessibilityListener;
using jr::test::TestServer;
using settingstest::Fixture;

namespace {

jr::test::AccessibleDesktop *g_desktop = nullptr;

// Long enough for a loaded machine to leave the screen before the reply.
constexpr int kHeldMs = 5000;

JRHUDManager *hm() { return JRHUDManager::sharedInstance(); }

// A pushed screen with a field that has the keys, as a form has.
struct Form : jr::ViewController {
    QLineEdit *field = new QLineEdit(this);
    Form()
    {
        setTitle(QStringLiteral("修改昵称"));
        field->setAccessibleName(QStringLiteral("昵称"));
        field->setGeometry(10, 60, 300, 40);
    }
};

} // namespace

class TstAccessibilityBus : public QObject {
    Q_OBJECT
    Fixture f;
    std::unique_ptr<AccessibilityListener> m_bus;

    // Heard as an alert with that name, since the listener was last cleared.
    bool heardAlert(const QString &text) const { return !m_bus->heard(text, QStringLiteral("alert")).isEmpty(); }
    // The keys went to that button, read with that description.
    bool keysOn(const QString &button, const QString &description) const
    {
        for (const auto &h : m_bus->focused())
            if (h.name == button && h.role == QLatin1String("push button") && h.description == description)
                return true;
        return false;
    }
    QString focusedSoFar() const
    {
        QStringList out;
        for (const auto &h : m_bus->focused())
            out << QStringLiteral("%1 (%2): %3").arg(h.name, h.role, h.description);
        return out.join(QStringLiteral("; "));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!g_desktop || !g_desktop->ready())
            QSKIP(qPrintable(QStringLiteral("no accessibility bus: %1").arg(g_desktop ? g_desktop->why() : QString())));
        f.setUp();
        m_bus = std::make_unique<AccessibilityListener>();
        QVERIFY(m_bus->isListening());
        f.buildTree();
        QApplication::setActiveWindow(f.window);
        // The bridge starts sending once it has heard of the listener: until then a
        // toast is shown again and again.
        const QString probe = QStringLiteral("准备就绪");
        QVERIFY(QTest::qWaitFor([&] {
            if (!heardAlert(probe)) {
                JRHUDManager::totastOnView(nullptr, probe);
                QTest::qWait(200);
            }
            return heardAlert(probe);
        }, 30000));
        JRHUDManager::dismissTotast();
        f.tearDownTree();
    }

    void init()
    {
        f.buildTree();
        QApplication::setActiveWindow(f.window);
        m_bus->clear();
    }

    void cleanup()
    {
        JRHUDManager::dismissTotast();
        if (hm()->progressHUD())
            hm()->progressHUD()->removeFromSuperview();
        f.tearDownTree();
    }

    void toldOutcomesAreAlerts_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("told");
        QTest::newRow("a toast") << "toast" << QString::fromUtf8("授权失败");
        QTest::newRow("a request's result on its HUD") << "result" << QString::fromUtf8("登录成功");
        QTest::newRow("a failure in words on the request's HUD")
            << "words" << QString::fromUtf8("服务器出错了（500），请稍后重试");
        QTest::newRow("an error on the screen") << "error" << QString::fromUtf8("无法读取该图片");
        QTest::newRow("a result after its screen was left under its HUD") << "left" << QString::fromUtf8("修改成功");
    }

    // Each way an outcome is told reaches the bus as an alert with its text, and the
    // keys stay on the field that had them.
    void toldOutcomesAreAlerts()
    {
        QFETCH(QString, how);
        QFETCH(QString, told);
        auto *form = new Form;
        f.push(form);
        form->field->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(form->field->hasFocus());

        JRHUDManager::Handle request;
        if (how == QLatin1String("result") || how == QLatin1String("words") || how == QLatin1String("left")) {
            const QString waiting = how == QLatin1String("left") ? QString::fromUtf8("正在修改") : QString::fromUtf8("正在登录");
            request = hm()->progressHUDOnView(f.nav, nullptr, 0, waiting, QString());
            QTRY_VERIFY_WITH_TIMEOUT(heardAlert(waiting), 10000);
        }
        if (how == QLatin1String("toast")) {
            JRHUDManager::totastOnView(form, told);
        } else if (how == QLatin1String("result")) {
            auto *icon = new QLabel;
            icon->setPixmap(QPixmap(QStringLiteral(":/images/ProgressHUD.bundle/success-black.png")));
            hm()->progressHUDDismiss(request, true, 1.0, icon, 3, told, QString(), {});
        } else if (how == QLatin1String("words")) {
            hm()->progressHUDDismissWithText(request, told, {}, 1.0);
        } else if (how == QLatin1String("error")) {
            hm()->showHUDOnViewErrorTitle(f.nav, told, {});
        } else {
            QTest::keyClick(form->field, Qt::Key_Escape);
            QTRY_COMPARE(f.nav->topViewController(), f.root);
            hm()->progressHUDDismissWithText(request, told, {}, 1.0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(heardAlert(told), 10000);
        if (how != QLatin1String("left"))
            QCOMPARE(QApplication::focusWidget(), form->field);
    }

    void askingAlertsAreHeard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("told");   // the alert's name on the bus
        QTest::addColumn<QString>("button"); // where the keys are, described by what it answers
        QTest::newRow("the log-out confirm") << "logout" << QString::fromUtf8("确定要退出吗") << QString::fromUtf8("取消");
        QTest::newRow("an empty user name") << "field" << QString::fromUtf8("用户名不为空") << QStringLiteral("Ok");
        QTest::newRow("a push while active") << "push" << QString::fromUtf8("基金从业考试大纲更新了")
                                             << QString::fromUtf8("忽视");
        QTest::newRow("the avatar's source sheet") << "sheet" << QString::fromUtf8("设置一张好看的头像吧")
                                                   << QString::fromUtf8("从相册选取");
    }

    // An alert or a sheet is heard as an alert named by what it asks as it shows, once,
    // and the keys are on its safe button (its first choice), read with the question.
    void askingAlertsAreHeard()
    {
        QFETCH(QString, how);
        QFETCH(QString, told);
        QFETCH(QString, button);
        std::unique_ptr<AppDelegate> delegate;
        const auto restore = qScopeGuard([] { Fixture::logOut(); });
        if (how == QLatin1String("logout") || how == QLatin1String("sheet")) {
            Fixture::logIn();
            auto *centre = new JRPersonalCenterController;
            f.push(centre);
            QTRY_VERIFY(centre->isVisible());
            if (how == QLatin1String("logout"))
                QTest::mouseClick(centre->loginOutBtn(), Qt::LeftButton);
            else
                QTest::mouseClick(centre->cell(JRPersonalCenterController::AvatarRow), Qt::LeftButton);
        } else if (how == QLatin1String("field")) {
            auto *login = new JRLoginController;
            f.push(login);
            QTRY_VERIFY(login->isVisible());
            QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        } else {
            jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
            delegate = std::make_unique<AppDelegate>();
            QVariantMap payload;
            payload.insert(QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), told}});
            payload.insert(QStringLiteral("Type"), QStringLiteral("1"));
            payload.insert(QStringLiteral("RelationId"), QStringLiteral("7"));
            delegate->didReceiveRemoteNotification(jr::Application::shared(), payload);
        }
        QTRY_VERIFY_WITH_TIMEOUT(jr::AlertView::visibleAlerts().size() + jr::ActionSheet::visibleSheets().size() == 1,
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(heardAlert(told), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(keysOn(button, told), qPrintable(focusedSoFar()), 10000);
        // What showed it came before the keys: it was told once.
        QCOMPARE(m_bus->heard(told, QStringLiteral("alert")).size(), 1);
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->dismiss();
        for (auto *sheet : jr::ActionSheet::visibleSheets())
            sheet->dismiss();
    }

    // The feedback sent from a form left under its "发送中..." reaches the server; the
    // user hears "发送成功" where they went, once.
    void feedbackSentAfterLeavingIsHeard()
    {
        Fixture::logIn(QStringLiteral("7"));
        QVERIFY(f.server->setFault(QStringLiteral("InsertSuggest"), QString::fromLatin1(TestServer::FaultDelay), kHeldMs));
        auto *feedback = new JRFeedBackController;
        f.push(feedback);
        settingstest::typeText(feedback->textView(), QString::fromUtf8("读屏用户也要知道结果"));
        settingstest::typeText(feedback->emailTextField()->textField(), QStringLiteral("wang@example.cn"));
        QTRY_COMPARE(feedback->textView()->toPlainText(), QString::fromUtf8("读屏用户也要知道结果"));
        QTest::mouseClick(feedback->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(settingstest::hudText(), QString::fromUtf8("发送中..."));
        QTRY_VERIFY_WITH_TIMEOUT(heardAlert(QString::fromUtf8("发送中...")), 10000);
        QTest::keyClick(f.window, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(f.nav->topViewController(), f.root);
        QTRY_VERIFY_WITH_TIMEOUT(heardAlert(QString::fromUtf8("发送成功")), kHeldMs + 10000);
        QTest::qWait(500);
        QCOMPARE(m_bus->heard(QString::fromUtf8("发送成功"), QStringLiteral("alert")).size(), 1);
        Fixture::logOut();
    }

    // A result kept on screen past its screen is told once: what stays of it is read
    // as plain text, not as a second alert.
    void resultOutlivingItsScreenIsToldOnce()
    {
        auto *form = new Form;
        f.push(form);
        const auto request = hm()->progressHUDOnView(f.nav, nullptr, 0, QString::fromUtf8("正在登录"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(heardAlert(QString::fromUtf8("正在登录")), 10000);
        QPointer<Form> screen(form);
        hm()->progressHUDDismissWithText(request, QString::fromUtf8("登录成功"), [screen, this] {
            if (screen)
                f.nav->removeViewController(screen, true);
        }, 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(screen.isNull(), 10000);
        QTRY_VERIFY(settingstest::toasts().contains(QString::fromUtf8("登录成功")));
        QTest::qWait(500);
        QCOMPARE(m_bus->heard(QString::fromUtf8("登录成功"), QStringLiteral("alert")).size(), 1);
        QCOMPARE(m_bus->heard(QString::fromUtf8("登录成功"), QStringLiteral("label")).size(), 1);
    }
};

int main(int argc, char **argv)
{
    jr::test::IsolatedEnvironment isolation;
    jr::test::AccessibleDesktop desktop;
    g_desktop = &desktop;
    QApplication app(argc, argv);
    TstAccessibilityBus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_accessibility_bus.moc"
