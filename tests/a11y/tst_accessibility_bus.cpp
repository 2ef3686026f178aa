// What a screen reader hears over the Linux accessibility bus when the app tells an
// outcome: every toast and every text a request's HUD turns into comes as an alert
// that starts showing, named by its text; none of them takes the keys. An alert that
// asks (a confirm, a field's check, a push) or a sheet comes the same way, and the
// button that takes the keys is described by what it answers.
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "answering/core/JRTopicAccess.h"
#include "answering/screens/JRReportController.h"
#include "answering/screens/TopicResultView.h"
#include "answering/screens/TopicView.h"
#include "app/AppDelegate.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/Application.h"
#include "settings/screens/JRFeedBackController.h"
#include "ui/views/JRFormField.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRBarButton.h"
#include "tests/a11y/BusListener.h"
#include "tests/answering/PaperBuilder.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/AccessibleDesktop.h"
#include "tests/support/TestIsolation.h"
#include "ui/widgets/JRHUDManager.h"

#include <QAccessible>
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

    void eachAlertIsRaisedOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("a notice of settings set aside")
            << "alert" << QStringLiteral("提 示")
            << QString::fromUtf8("本机保存的设置无法读取，已另存一份并恢复默认设置。之前登录的账号请重新登录，"
                                 "推送、Wi-Fi下观看等请重新设置。")
            << QStringList{QStringLiteral("确定")};
        QTest::newRow("the log-out confirm of the personal centre")
            << "logout" << QStringLiteral("确定要退出吗") << QString() << QStringList{};
        QTest::newRow("a field's alert") << "alert" << QString() << QStringLiteral("用户名不为空")
                                         << QStringList{QStringLiteral("Ok")};
        QTest::newRow("a sheet") << "sheet" << QStringLiteral("设置一张好看的头像吧") << QString()
                                 << QStringList{QStringLiteral("从相册选取"), QStringLiteral("取消")};
        QTest::newRow("a toast") << "toast" << QString() << QStringLiteral("发表评论成功！") << QStringList{};
        QTest::newRow("a request's HUD") << "hud" << QStringLiteral("正在登录") << QString() << QStringList{};
    }

    // An alert, a sheet, a toast or a HUD comes to a screen reader once: it shows with
    // its words, and no change of name or description follows to have it read again.
    void eachAlertIsRaisedOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        QWidget *window = f.window;
        static QList<std::pair<QObject *, QAccessible::Event>> events;
        events.clear();
        QVERIFY(QAccessible::isActive());
        // What the bridge is handed, in order (it is handed nothing meanwhile).
        const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(
            [](QAccessibleEvent *e) { events.append({e->object(), e->type()}); });
        const auto restore = qScopeGuard([before] { QAccessible::installUpdateHandler(before); });

        QPointer<QWidget> told;
        JRHUDManager::Handle request;
        const auto restoreUser = qScopeGuard([] { Fixture::logOut(); });
        if (kind == QLatin1String("logout")) {
            Fixture::logIn();
            auto *centre = new JRPersonalCenterController;
            f.push(centre);
            QTRY_VERIFY(centre->isVisible());
            QTest::mouseClick(centre->loginOutBtn(), Qt::LeftButton);
            QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
            told = jr::AlertView::visibleAlerts().first();
        } else if (kind == QLatin1String("alert")) {
            auto *alert = new jr::AlertView(title, message, buttons.first(), buttons.mid(1));
            told = alert;
            alert->show();
        } else if (kind == QLatin1String("sheet")) {
            auto *sheet = new jr::ActionSheet(title, buttons.last(), buttons.mid(0, buttons.size() - 1));
            told = sheet;
            sheet->show();
        } else if (kind == QLatin1String("toast")) {
            JRHUDManager::totastOnView(window, message);
            for (QWidget *top : QApplication::topLevelWidgets())
                for (auto *hud : top->findChildren<jr::ProgressHUD *>())
                    if (hud->detailsLabelText() == message)
                        told = hud;
        } else {
            request = JRHUDManager::sharedInstance()->progressHUDOnView(f.nav, nullptr, 0, title, QString());
            told = JRHUDManager::sharedInstance()->progressHUD();
        }
        QVERIFY(told);
        QTRY_VERIFY(told->isVisible());
        const auto count = [&told](QAccessible::Event type) {
            return std::count_if(events.cbegin(), events.cend(),
                                 [&](const auto &e) { return e.first == told && e.second == type; });
        };
        // The announcement is the last of its showing.
        QTRY_COMPARE(count(QAccessible::Alert), 1);
        QCoreApplication::processEvents();
        QCOMPARE(count(QAccessible::ObjectShow), 1);
        QVERIFY(count(QAccessible::NameChanged) <= 1);
        QVERIFY(count(QAccessible::DescriptionChanged) <= 1);
        QStringList afterShown;
        bool shown = false;
        for (const auto &e : std::as_const(events)) {
            if (e.first != told)
                continue;
            if (shown && (e.second == QAccessible::NameChanged || e.second == QAccessible::DescriptionChanged))
                afterShown << QString::number(int(e.second), 16);
            shown = shown || e.second == QAccessible::ObjectShow;
        }
        QVERIFY2(afterShown.isEmpty(), qPrintable(afterShown.join(QLatin1Char(' '))));
        // What it says is there to read all the same.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(told);
        QCOMPARE(iface->text(QAccessible::Name), title.trimmed().isEmpty() ? message : title);

        if (auto *cover = qobject_cast<jr::ModalCover *>(told.data()))
            cover->dismiss();
        JRHUDManager::dismissTotast();
        JRHUDManager::sharedInstance()->progressHUDDismiss(request);
    }

    // The feedback sent from a form left under its "发送中..." reaches the server; the
    // user hears "意见反馈发送成功" where they went, once.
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
        QTRY_VERIFY_WITH_TIMEOUT(heardAlert(QString::fromUtf8("意见反馈发送成功")), kHeldMs + 10000);
        QTest::qWait(500);
        QCOMPARE(m_bus->heard(QString::fromUtf8("意见反馈发送成功"), QStringLiteral("alert")).size(), 1);
        Fixture::logOut();
    }

    void analysisIsReadAsText_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("yours");
        QTest::addColumn<QString>("right");
        QTest::newRow("answered wrong") << "A" << "A " << "B ";
        QTest::newRow("answered right") << "B" << "B " << "B ";
        QTest::newRow("left open") << "" << "未作答" << "B ";
    }

    // In 习题解析 a screen reader reads over the bus what the screen shows: the answers
    // and the explanation are texts (the Text interface), named by what they show.
    void analysisIsReadAsText()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, yours);
        QFETCH(QString, right);
        using namespace jr::answering;
        jr::test::PaperMix mix;
        mix.single = 2;
        const TopicList topics = layOutPaperTopics(paperFromJson(jr::test::paper(mix)));
        if (!chosen.isEmpty())
            addChoice(topics[0], topicAnswers(topics[0])[chosen.at(0).unicode() - 'A']);
        auto *report = new JRReportController;
        report->setAllTopics(topics);
        f.push(report);
        TopicView *page = nullptr;
        QTRY_VERIFY((page = report->topicView()->pageAt(report->topicView()->currentIndex()))
                    && page->resultView()->isVisible());
        TopicResultView *result = page->resultView();
        const auto pathOf = [](QWidget *w) {
            return QStringLiteral("/org/a11y/atspi/accessible/%1")
                .arg(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(w)));
        };
        const auto textOf = [this, &pathOf](QWidget *w) {
            const QDBusMessage reply =
                m_bus->ask(pathOf(w), QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
            return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                ? reply.arguments().first().toString()
                : QStringLiteral("<%1>").arg(reply.errorName());
        };
        QVERIFY(!m_bus->appService().isEmpty());
        QCOMPARE(textOf(result->labelAnswer()), yours);
        QCOMPARE(m_bus->property(pathOf(result->labelAnswer()), QStringLiteral("Name")).toString(), yours);
        QCOMPARE(textOf(result->labelResult()), right);
        QCOMPARE(m_bus->property(pathOf(result->labelResult()), QStringLiteral("Name")).toString(), right);
        const QString analysis = textOf(result->labelAnalysis());
        QVERIFY2(analysis.contains(QStringLiteral("解析B")), qPrintable(analysis));
        QCOMPARE(m_bus->property(pathOf(result->labelAnalysis()), QStringLiteral("Name")).toString(), analysis);
        // The caption before an answer is read too.
        QLabel *caption = nullptr;
        for (QLabel *l : result->findChildren<QLabel *>())
            if (l->text() == QString::fromUtf8("正确答案:"))
                caption = l;
        QVERIFY(caption);
        QCOMPARE(textOf(caption), QString::fromUtf8("正确答案:"));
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
