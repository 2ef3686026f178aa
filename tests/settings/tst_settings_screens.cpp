// The settings, sharing and store screens driven with the mouse and keys against
// the stand-in: the drawer's switches and rows, the about screen's version row,
// feedback, account binding, the welcome pages, the Tab walk of the pushed screens,
// the sign-up form with its city picker, the store's navigation and the share sheet.
#include "SettingsTestSupport.h"

#include "account/screens/JRLoginController.h"
#include "net/AFWebServiceClient.h"
#include "news/core/ConsultingItem.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/SwitchControl.h"
#include "settings/core/JRShareAuthList.h"
#include "settings/core/PropertyList.h"
#include "settings/screens/AboutViewController.h"
#include "settings/screens/JRAboutController.h"
#include "settings/screens/JRCityListViewController.h"
#include "settings/screens/JRFeedBackController.h"
#include "settings/screens/JRMoreCell.h"
#include "settings/screens/JRMoreController.h"
#include "settings/screens/JRNewfeatureViewController.h"
#include "settings/screens/JRProductDetailsController.h"
#include "settings/screens/JRRegistrationController.h"
#include "settings/screens/JRShare.h"
#include "settings/screens/JRShareAuthController.h"
#include "settings/screens/JRStoreController.h"
#include "settings/screens/JRStoreMenuController.h"
#include "settings/screens/JRStoreProductsController.h"
#include "tests/support/IdleLimitRelay.h"
#include "ui/core/JRStringCipher.h"
#include "ui/core/ObjectChannel.h"
#include "ui/core/Util.h"
#include "ui/views/JRFormField.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRBarButton.h"
#include "tests/support/FocusWalk.h"
#include "tests/support/FullDisk.h"
#include "tests/support/Toasts.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include <optional>

using namespace settingstest;

namespace {

// Looks through every visible action sheet, in the order visibleSheets() gives, for a push button
// whose text matches exactly, and returns the first one found. With no sheet open, or no such
// title, it returns nullptr, so QTRY_VERIFY(sheetButton(...)) both waits for a sheet to come up
// and checks that it offers the choice.
QPushButton *sheetButton(const QString &title)
{
    for (auto *sheet : jr::ActionSheet::visibleSheets())
        for (auto *button : sheet->findChildren<QPushButton *>())
            if (button->text() == title)
                return button;
    return nullptr;
}

// Builds the titles from numberOfButtons() and buttonTitleAtIndex(), which is the sheet's own
// button order rather than the order of its child widgets. With more than one sheet visible, their
// titles are joined one sheet after another.
QStringList sheetTitles()
{
    QStringList titles;
    for (auto *sheet : jr::ActionSheet::visibleSheets())
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            titles << sheet->buttonTitleAtIndex(i);
    return titles;
}

// Does for visible alerts what sheetButton does for sheets: the first button with the exact text,
// or nullptr. The tests use it both as a wait condition and as the target of a click.
QPushButton *alertButton(const QString &title)
{
    for (auto *alert : jr::AlertView::visibleAlerts())
        for (auto *button : alert->findChildren<QPushButton *>())
            if (button->text() == title)
                return button;
    return nullptr;
}

} // namespace

// Catches what the app would hand to the browser or the mail program.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to QDesktopServices for the http and mailto schemes, in arrival order.
    // init() clears it, so each test counts its own URLs from zero.
    QList<QUrl> urls;
public Q_SLOTS:
    // The slot is registered by its name as a string in initTestCase, so renaming it stops the
    // handler from being called without any compile error.
    void open(const QUrl &url) { urls.append(url); }
};

// Each test slot runs against a fresh widget tree that init() builds logged out and cleanup()
// tears down. The Fixture member holds the test server, the navigation stack, the tab bar and the
// window that every test drives.
class TestSettingsScreens : public QObject {
    Q_OBJECT

    Fixture f;
    // A member and not a local, because the URL handlers registered in initTestCase keep a pointer
    // to it for the whole run.
    UrlCatcher m_urls;

    // The drawer's panel on its own, as wide as the drawer shows it.
    static JRMoreController *showMore()
    {
        // The same panel comes back on each call. Tests that need the switches to read their flags
        // again delete the shared instance first and rely on the next call to build a new one.
        JRMoreController *more = JRMoreController::sharedInstance();
        // The fixed 260x600 size is what makes the click points used later, such as (30, 25) on a
        // row, fall on the row's text.
        more->resize(260, 600);
        // The rows and their accessory views are built here, before the window shows, so row() and
        // accessoryView() have something to return straight away.
        more->loadViewIfNeeded();
        more->show();
        // Callers treat a null return as failure through QVERIFY, so a panel that never shows ends
        // the test instead of clicking into nothing.
        if (!QTest::qWaitForWindowExposed(more))
            return nullptr;
        return more;
    }

private Q_SLOTS:
    // The order matters: TMPDIR has to point at the isolated root before f.setUp() runs, so that
    // whatever setUp creates in the temporary folder lands in this run's folder.
    void initTestCase()
    {
        // The binding list file lives in the temporary folder: keep it in this run's own.
        qputenv("TMPDIR", jr::test::IsolatedEnvironment::root().toUtf8());
        f.setUp();
        // With both schemes routed to the catcher, "open in browser", "update now" and "send mail"
        // are recorded and never reach a real program.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_urls, "open");
    }

    // Each test starts with a new tree, logged out and with an empty URL list, whatever the
    // previous test left behind.
    void init()
    {
        f.buildTree();
        Fixture::logOut();
        m_urls.urls.clear();
    }

    void cleanup() { f.tearDownTree(); }

    // ---- "more" drawer ----------------------------------------------------------

    void drawerSwitchesStoreTheirFlags_data()
    {
        // Each row gives the drawer row that holds the switch and the UserDefaults key that switch
        // writes.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::newRow("wifi") << 0 << "wifiEnable";
        QTest::newRow("push") << 1 << "PSHEnable";
    }

    void drawerSwitchesStoreTheirFlags()
    {
        QFETCH(int, row);
        QFETCH(QString, key);
        auto &user = JRCenterInfo::sharedInstance();
        // The flag is set and saved before the panel is built, so the switch starts on and the
        // click below has a real change to store.
        user.setFlag(key, true);
        user.saveUserInfo();
        // The switches read their flags when the panel is built.
        delete JRMoreController::sharedInstance();
        JRMoreController *more = showMore();
        QVERIFY(more);
        // qobject_cast returns null when the accessory is not a SwitchControl, for example an
        // arrow, and the QVERIFY stops the test there.
        auto *sw = qobject_cast<jr::SwitchControl *>(more->row(row)->accessoryView());
        QVERIFY(sw);
        QVERIFY(sw->isOn());
        // The row shows the switch instead of an arrow.
        QCOMPARE(more->row(row)->contentLable()->text(), row == 0 ? QString::fromUtf8("    Wifi下观看") : QString::fromUtf8("    推送"));

        // The off state is checked in three places: the switch, UserDefaults and the user info
        // after reload(). Together these show that the click reached storage and did not just
        // change the widget.
        QTest::mouseClick(sw, Qt::LeftButton);
        QVERIFY(!sw->isOn());
        QCOMPARE(jr::UserDefaults::standard().boolForKey(key), false);
        user.reload();
        QCOMPARE(user.flag(key), false);

        // A new run starts the switch where the user left it.
        delete more;
        // A panel built from scratch shows the stored false, which is what the next start of the
        // app would show.
        JRMoreController *again = showMore();
        QVERIFY(again);
        QVERIFY(!qobject_cast<jr::SwitchControl *>(again->row(row)->accessoryView())->isOn());
        auto *againSwitch = qobject_cast<jr::SwitchControl *>(again->row(row)->accessoryView());
        // Space on the focused switch toggles it the same way a click does and stores true again.
        QTest::keyClick(againSwitch, Qt::Key_Space);
        QCOMPARE(jr::UserDefaults::standard().boolForKey(key), true);

        // A screen reader's toggle is the same change, stored as a click stores it.
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(againSwitch);
        QVERIFY(spoken && spoken->actionInterface());
        QVERIFY(spoken->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        spoken->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY(!againSwitch->isOn());
        QVERIFY(!spoken->state().checked);
        QCOMPARE(jr::UserDefaults::standard().boolForKey(key), false);
        user.reload();
        QCOMPARE(user.flag(key), false);
        again->hide();
    }

    // Three ways of making the settings file unwritable, each crossed with both switch rows: six
    // data rows in all.
    void drawerSwitchNotStoredIsTold_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("how");
        // The failure mode travels both in the row tag and as a column, so the test can branch on
        // it.
        for (const char *how : {"full disk", "folder where the file belongs", "file where the folder belongs"}) {
            QTest::addRow("wifi, %s", how) << 0 << "wifiEnable" << QString::fromLatin1(how);
            QTest::addRow("push, %s", how) << 1 << "PSHEnable" << QString::fromLatin1(how);
        }
    }

    // The settings cannot be written: the switch turned goes back to the position the
    // file keeps (which the next start shows), and the user is told why, in words a
    // screen reader says. Once they can be written again, the switch stores as before.
    void drawerSwitchNotStoredIsTold()
    {
        QFETCH(int, row);
        QFETCH(QString, key);
        QFETCH(QString, how);
        QStringList said;
        // The listener records every announcement into said. The scope guard removes it on any
        // exit, including a failed QVERIFY, because the lambda holds a reference to a local.
        jr::a11y::setAnnouncementListener([&said](QWidget *, const QString &text) { said << text; });
        const auto unlisten = qScopeGuard([] { jr::a11y::setAnnouncementListener({}); });
        auto &user = JRCenterInfo::sharedInstance();
        user.setFlag(key, true);
        // The starting value has to be on disk before writing is broken. Otherwise the read-back
        // check further down would not show whether the failed click left the file alone.
        QVERIFY(user.saveUserInfo());
        delete JRMoreController::sharedInstance();
        JRMoreController *more = showMore();
        QVERIFY(more);
        auto *sw = qobject_cast<jr::SwitchControl *>(more->row(row)->accessoryView());
        QVERIFY(sw && sw->isOn());

        // The path comes from UserDefaults itself, so the file and folder broken below are exactly
        // the ones the app writes.
        const QString file = jr::UserDefaults::standard().fileName();
        const QString folder = QFileInfo(file).absolutePath();
        // FullDisk exists only in the full-disk mode, and reset() inside restore ends it. An empty
        // optional makes reset() do nothing in the other two modes.
        std::optional<jr::test::FullDisk> full;
        if (how == QLatin1String("full disk")) {
            full.emplace();
            QVERIFY(full->isOn());
        } else if (how == QLatin1String("folder where the file belongs")) {
            // The settings file is moved aside and a directory takes its name, so writing to that
            // path fails while the folder itself still exists.
            QVERIFY(QFile::rename(file, file + QStringLiteral(".kept")));
            QVERIFY(QDir().mkdir(file));
        } else {
            // The folder is moved aside and a plain file is created under the folder's name, so
            // the settings path can no longer be reached.
            QVERIFY(QDir().rename(folder, folder + QStringLiteral(".kept")));
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        // Each mode is undone here. For the directory case, the directory has to be removed before
        // the kept file can be renamed back onto its path.
        const auto restore = [&] {
            full.reset();
            if (how == QLatin1String("folder where the file belongs")) {
                QDir(file).removeRecursively();
                QFile::rename(file + QStringLiteral(".kept"), file);
            } else if (how == QLatin1String("file where the folder belongs")) {
                QFile::remove(folder);
                QDir().rename(folder + QStringLiteral(".kept"), folder);
            }
        };
        // If a check fails before the explicit restore, the guard runs restore anyway. Dismissing
        // the guard before calling restore directly makes sure it runs only once.
        auto undo = qScopeGuard(restore);

        // This click is the attempted write while the file cannot be stored.
        QTest::mouseClick(sw, Qt::LeftButton);
        const QString told = QString::fromUtf8("本机无法保存设置，开关已恢复原状，请检查存储空间后重试");
        // The failure message joins every toast with "|", so a wrong wording shows up in the log.
        QTRY_VERIFY2(jr::test::toasts().contains(told), qPrintable(jr::test::toasts().join(u'|')));
        QTRY_VERIFY(said.contains(told));
        // The switch, its accessible checked state and the in-memory flag must all have gone back
        // to on, matching what the file still holds.
        QVERIFY(sw->isOn());
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(sw);
        QVERIFY(spoken && spoken->state().checked);
        QCOMPARE(user.flag(key), true);
        undo.dismiss();
        restore();

        // What the file holds, as the next start reads it.
        QCOMPARE(QSettings(file, QSettings::IniFormat).value(key).toBool(), true);
        user.reload();
        QCOMPARE(user.flag(key), true);
        delete more;
        more = showMore();
        QVERIFY(more);
        sw = qobject_cast<jr::SwitchControl *>(more->row(row)->accessoryView());
        QVERIFY(sw->isOn());

        // Writable again: the same press is stored, and nothing is said.
        JRHUDManager::dismissTotast();
        said.clear();
        QTest::mouseClick(sw, Qt::LeftButton);
        QVERIFY(!sw->isOn());
        // The file now holds false, which shows the same click is stored again once writing works.
        QCOMPARE(QSettings(file, QSettings::IniFormat).value(key).toBool(), false);
        QVERIFY(!said.contains(told));
        more->hide();
    }

    void drawerHeaderFollowsTheLogin()
    {
        JRMoreController *more = showMore();
        QVERIFY(more);
        // "未登录" is the header text when no one is logged in. The QTRY forms after login and logout
        // wait for the header to follow the change.
        QCOMPARE(more->userName()->text(), QString::fromUtf8("未登录"));
        Fixture::logIn(QStringLiteral("1"), QStringLiteral("lisi"));
        QTRY_COMPARE(more->userName()->text(), QStringLiteral("lisi"));
        Fixture::logOut();
        QTRY_COMPARE(more->userName()->text(), QString::fromUtf8("未登录"));

        // The avatar, logged out: the login screen that returns to the current tab.
        f.tabs->setSelectedIndex(2);
        QTest::mouseClick(more->headImageView(), Qt::LeftButton);
        QVERIFY(f.settle(2));
        auto *login = f.top<JRLoginController>();
        QVERIFY(login);
        QCOMPARE(login->controllerTag(), 2);
        more->hide();
        // The drawer is hidden before the stack is popped, so the root check at depth 1 is not
        // affected by the separate panel window.
        f.nav->popToRootViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    void drawerRows()
    {
        JRMoreController *more = showMore();
        QVERIFY(more);
        // Only the last row has no separator.
        QVERIFY(more->row(3)->nohasLine());
        QVERIFY(more->row(3)->Separator()->isHidden());
        QVERIFY(!more->row(2)->Separator()->isHidden());
        QCOMPARE(more->row(2)->accessibleName(), QString::fromUtf8("微博绑定"));

        // The text of a switch row does nothing.
        QTest::mouseClick(more->row(0), Qt::LeftButton, {}, QPoint(30, 25));
        QTest::qWait(50);
        QCOMPARE(f.nav->viewControllers().size(), 1);

        // A click on row 2 pushes the binding screen, and Escape pops it again. At the root the
        // navigation bar is hidden once more.
        QTest::mouseClick(more->row(2), Qt::LeftButton, {}, QPoint(30, 25));
        QVERIFY(f.settle(2));
        QVERIFY(f.top<JRShareAuthController>());
        QTest::keyClick(f.nav->topViewController(), Qt::Key_Escape);
        QVERIFY(f.settle(1));
        QVERIFY(f.nav->isNavigationBarHidden());

        // This is the keyboard path: the row gets focus and Space opens the about screen, which
        // shows the navigation bar that Alt+Left then hides again by going back.
        more->row(3)->setFocus();
        QTest::keyClick(more->row(3), Qt::Key_Space);
        QVERIFY(f.settle(2));
        QVERIFY(f.top<JRAboutController>());
        QVERIFY(!f.nav->isNavigationBarHidden());
        QTest::keyClick(f.nav->topViewController(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(f.settle(1));
        QVERIFY(f.nav->isNavigationBarHidden());
        more->hide();
    }

    // ---- about ------------------------------------------------------------------

    void aboutVersionRow_data()
    {
        // The columns are the version the server reports, a fault to put on ExistsNewVersion
        // (empty for none) and the detail text the version row should show.
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("detail");
        QTest::newRow("up to date") << "1.0.0" << "" << QString::fromUtf8("已经是最新版本");
        QTest::newRow("newer") << "1.3.0" << "" << QString::fromUtf8("检测到新版本");
        // Even though 1.3.0 is newer, the fault keeps the reply from arriving, so the row shows
        // that the check failed rather than that a new version exists.
        QTest::newRow("no network") << "1.3.0" << QString(TestServer::FaultServerError) << QString::fromUtf8("检测未成功");
    }

    void aboutVersionRow()
    {
        QFETCH(QString, latest);
        QFETCH(QString, fault);
        QFETCH(QString, detail);
        QVERIFY(f.server->setLatestVersion(latest));
        if (!fault.isEmpty())
            QVERIFY(f.server->setFault(QStringLiteral("ExistsNewVersion"), fault));
        auto *about = new JRAboutController;
        f.nav->pushViewController(about, false);
        QVERIFY(f.settle(2));
        // The app's own version is 1.0.0 in every row. A server answer of 1.0.0 therefore means up
        // to date, and 1.3.0 means newer.
        QCOMPARE(about->versionLabel()->text(), QString::fromUtf8("当前版本  V1.0.0"));
        // The check made on opening is asynchronous, so the detail text is waited for rather than
        // read at once.
        QTRY_COMPARE(about->row(0)->detailTextLabel()->text(), detail);
        // Only row 0, the version row, has no accessory. Rows 1 to 3 each have one.
        QVERIFY(!about->row(0)->accessoryView());
        for (int i = 1; i < 4; ++i)
            QVERIFY(about->row(i)->accessoryView());
        // The footer sits at the bottom of the view; "服务条款" starts where "官网" ends.
        QCOMPARE(about->footer()->geometry().bottom(), about->height() - 1);
        // right() + 1 is the first x past the official-site button, so the terms button begins
        // right after it, with no gap.
        QCOMPARE(about->agreementButton()->x(), about->officialWebButton()->geometry().right() + 1);

        // This part runs only for the failing row. The tap runs a manual check whose failure alert
        // offers 确定 and 取消, and confirming it must not open any URL.
        if (!fault.isEmpty()) {
            // The row's own tap: the manual check's failure alert, whose buttons open nothing.
            QTest::mouseClick(about->row(0), Qt::LeftButton);
            QTRY_VERIFY(alertButton(QString::fromUtf8("确定")));
            QCOMPARE(jr::AlertView::visibleAlerts().last()->title(), QString::fromUtf8("检测版本失败"));
            QVERIFY(alertButton(QString::fromUtf8("取消")));
            QTest::mouseClick(alertButton(QString::fromUtf8("确定")), Qt::LeftButton);
            QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
            QVERIFY(m_urls.urls.isEmpty());
        }
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    void aboutRowShowsItsLastCheck_data()
    {
        QTest::addColumn<QString>("latestAtOpen");
        QTest::addColumn<bool>("failsAtOpen");
        QTest::addColumn<QString>("openDetail");
        QTest::addColumn<QString>("latestAtTap");
        QTest::addColumn<bool>("failsAtTap");
        QTest::addColumn<QString>("alertTitle");
        QTest::addColumn<QString>("tapDetail");
        // At opening the server says 1.0.0, and at the tap it says 1.5.0. The row changes from up
        // to date to newer, matching the alert.
        QTest::newRow("a version out since the screen opened")
            << "1.0.0" << false << QString::fromUtf8("已经是最新版本") << "1.5.0" << false
            << QString::fromUtf8("检测到新版本") << QString::fromUtf8("检测到新版本");
        // The tap's own check fails, so the row drops its earlier "up to date" and shows the
        // failure.
        QTest::newRow("the check fails on the tap")
            << "1.0.0" << false << QString::fromUtf8("已经是最新版本") << "1.0.0" << true
            << QString::fromUtf8("检测版本失败") << QString::fromUtf8("检测未成功");
        // The opening check failed, but the tap's check succeeds with 1.0.0. The alert says no new
        // version and the row says up to date.
        QTest::newRow("the server answers again")
            << "1.0.0" << true << QString::fromUtf8("检测未成功") << "1.0.0" << false
            << QString::fromUtf8("未检测到新版本") << QString::fromUtf8("已经是最新版本");
    }

    // The 版本更新 row says what its last check found: its own tap's check, as soon as
    // the reply comes, whatever the check on opening said.
    void aboutRowShowsItsLastCheck()
    {
        QFETCH(QString, latestAtOpen);
        QFETCH(bool, failsAtOpen);
        QFETCH(QString, openDetail);
        QFETCH(QString, latestAtTap);
        QFETCH(bool, failsAtTap);
        QFETCH(QString, alertTitle);
        QFETCH(QString, tapDetail);
        const QString method = QStringLiteral("ExistsNewVersion");
        QVERIFY(f.server->setLatestVersion(latestAtOpen));
        if (failsAtOpen)
            QVERIFY(f.server->setFault(method, QString(TestServer::FaultServerError)));
        auto *about = new JRAboutController;
        f.nav->pushViewController(about, false);
        QVERIFY(f.settle(2));
        QTRY_COMPARE(about->row(0)->detailTextLabel()->text(), openDetail);

        // Faults are cleared before the tap's state is set, so the fault used at opening does not
        // also hit the tap's request.
        QVERIFY(f.server->clearFaults());
        QVERIFY(f.server->setLatestVersion(latestAtTap));
        if (failsAtTap)
            QVERIFY(f.server->setFault(method, QString(TestServer::FaultServerError)));
        // The request count is taken before the tap, so the check below can count exactly the
        // requests the tap caused.
        const int asked = f.server->lastRequest(method).count;
        QTest::mouseClick(about->row(0), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!jr::AlertView::visibleAlerts().isEmpty(), 10000);
        QCOMPARE(jr::AlertView::visibleAlerts().last()->title(), alertTitle);
        // This is read without waiting, right after the alert appears, so the row must be updated
        // no later than the alert.
        QCOMPARE(about->row(0)->detailTextLabel()->text(), tapDetail);
        // One request for the tap: the row takes the alert's own reply.
        QCOMPARE(f.server->lastRequest(method).count, asked + 1);
        // cancel() closes the alert without choosing an action, so no download URL is opened.
        jr::AlertView::visibleAlerts().last()->cancel();
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QVERIFY(f.server->clearFaults());
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    // The check made on opening answers late, after the one the row's tap made: the
    // row keeps what the tap's check said, the one made last, under the tap's alert.
    void aboutLateOpeningReplyKeepsTheTapsAnswer_data()
    {
        QTest::addColumn<QString>("openFault");
        QTest::addColumn<bool>("failsAtTap");
        QTest::addColumn<QString>("alertTitle");
        QTest::addColumn<QString>("tapDetail");
        // The opening check fails late and the tap's check succeeds. The late failure must not
        // overwrite "up to date".
        QTest::newRow("the opening's check fails late")
            << QString(TestServer::FaultServerError) << false << QString::fromUtf8("未检测到新版本")
            << QString::fromUtf8("已经是最新版本");
        // With FaultDelay the opening check succeeds but arrives late, after the tap's check has
        // failed. The row has to keep the failure.
        QTest::newRow("the opening's check answers late, the tap's fails")
            << QString(TestServer::FaultDelay) << true << QString::fromUtf8("检测版本失败")
            << QString::fromUtf8("检测未成功");
    }
    void aboutLateOpeningReplyKeepsTheTapsAnswer()
    {
        QFETCH(QString, openFault);
        QFETCH(bool, failsAtTap);
        QFETCH(QString, alertTitle);
        QFETCH(QString, tapDetail);
        const QString method = QStringLiteral("ExistsNewVersion");
        QVERIFY(f.server->setLatestVersion(QStringLiteral("1.0.0")));
        QVERIFY(f.server->setFault(method, openFault, 3000));
        const int asked = f.server->lastRequest(method).count;
        auto *about = new JRAboutController;
        // The spy counts versionCheckAnswered emissions. Two means both the opening reply and the
        // tap's reply have reached the screen.
        QSignalSpy answered(about, &JRAboutController::versionCheckAnswered);
        f.nav->pushViewController(about, false);
        QVERIFY(f.settle(2));
        // The opening's check is at the server, held there.
        QTRY_COMPARE(f.server->lastRequest(method).count, asked + 1);
        // The tap's request must not be held back like the opening one, so the faults are cleared
        // and only the tap's own fault, if any, is set.
        QVERIFY(f.server->clearFaults());
        if (failsAtTap)
            QVERIFY(f.server->setFault(method, QString(TestServer::FaultServerError)));
        QTest::mouseClick(about->row(0), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!jr::AlertView::visibleAlerts().isEmpty(), 10000);
        QCOMPARE(jr::AlertView::visibleAlerts().last()->title(), alertTitle);
        QCOMPARE(about->row(0)->detailTextLabel()->text(), tapDetail);
        // Both replies in: the late one changed nothing.
        QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 2, 15000);
        QCOMPARE(about->row(0)->detailTextLabel()->text(), tapDetail);
        // Exactly one alert is open: the late opening reply must not raise a second one.
        QCOMPARE(jr::AlertView::visibleAlerts().size(), 1);
        jr::AlertView::visibleAlerts().last()->cancel();
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QVERIFY(f.server->clearFaults());
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    // At the server's idle limit: the row's own check goes on the connection the
    // screen's check left, which the server closes as the check arrives. It goes again
    // and tells what the server said.
    void aboutCheckAtTheIdleLimit()
    {
        QVERIFY(f.server->setLatestVersion(QStringLiteral("1.0.0")));
        // The relay sits between client and server and counts the connections it closed without an
        // answer. The client's base URL is pointed at it.
        jr::test::IdleLimitRelay relay(f.server->port());
        QVERIFY(relay.start());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(relay.baseUrl()));
        // The guard puts the client back on the server's own address however the test ends, so
        // later tests do not go through a relay that no longer exists.
        const auto direct = qScopeGuard([this] { AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(f.server->baseUrl())); });
        auto *about = new JRAboutController;
        f.nav->pushViewController(about, false);
        QVERIFY(f.settle(2));
        QTRY_COMPARE(about->row(0)->detailTextLabel()->text(), QString::fromUtf8("已经是最新版本"));
        // This baseline is taken after the opening check. A higher count after the tap shows the
        // tap's first attempt was cut, yet the alert still carries the server's answer.
        const int closed = relay.closedUnanswered();

        QTest::mouseClick(about->row(0), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!jr::AlertView::visibleAlerts().isEmpty(), 20000);
        QCOMPARE(jr::AlertView::visibleAlerts().last()->title(), QString::fromUtf8("未检测到新版本"));
        QVERIFY(relay.closedUnanswered() > closed);
        QTest::mouseClick(alertButton(QString::fromUtf8("确定")), Qt::LeftButton);
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    void aboutManualCheckOpensTheUpdate()
    {
        QVERIFY(f.server->setLatestVersion(QStringLiteral("1.4.0")));
        auto *about = new JRAboutController;
        f.nav->pushViewController(about, false);
        QVERIFY(f.settle(2));
        QTest::mouseClick(about->row(0), Qt::LeftButton);
        QTRY_VERIFY(alertButton(QString::fromUtf8("立即更新")));
        QCOMPARE(jr::AlertView::visibleAlerts().last()->title(), QString::fromUtf8("检测到新版本"));
        // The alert's message is the multi-line release notes from the server's reply.
        QCOMPARE(jr::AlertView::visibleAlerts().last()->message(),
                 QString::fromUtf8("1. 新增错题本练习\n2. 优化视频播放体验\n3. 修复已知问题"));
        // Every line of the notes has its room: the message is not cut.
        for (QLabel *label : jr::AlertView::visibleAlerts().last()->findChildren<QLabel *>())
            if (label->text().contains(u'\n'))
                QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QTest::mouseClick(alertButton(QString::fromUtf8("立即更新")), Qt::LeftButton);
        QTRY_COMPARE(m_urls.urls.size(), 1);
        // The download URL is the server base with a path that contains the version from the
        // reply, here 1.4.0.
        QCOMPARE(m_urls.urls.first().toString(), f.server->baseUrl() + QStringLiteral("/download/jrapp-1.4.0"));
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    void demonstrationTable_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("hidesBar");
        // Row 4 pushes a screen that keeps the bottom bar, and row 7 one that hides it: even and
        // odd rows differ.
        QTest::newRow("even") << 4 << false;
        QTest::newRow("odd") << 7 << true;
    }

    void demonstrationTable()
    {
        QFETCH(int, row);
        QFETCH(bool, hidesBar);
        auto *table = new AboutViewController;
        f.nav->pushViewController(table, false);
        QVERIFY(f.settle(2));
        // The table has 30 rows labelled "Cell 0" to "Cell 29". The label is compared against the
        // chosen row number.
        QCOMPARE(table->rows().size(), 30);
        QCOMPARE(table->rows().at(row)->text(), QStringLiteral("Cell %1").arg(row));
        QTest::mouseClick(table->rows().at(row), Qt::LeftButton);
        QVERIFY(f.settle(3));
        // The click pushes a new screen at depth 3, and it is a different instance from the table
        // that was clicked.
        QVERIFY(f.top<AboutViewController>() != table);
        QCOMPARE(f.nav->topViewController()->hidesBottomBarWhenPushed(), hidesBar);
        f.nav->popToRootViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    // ---- feedback ---------------------------------------------------------------

    void feedbackRefuses_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("toast"); // empty: the login screen opens
        // Logged out with empty fields, the login screen opens anyway, so the login check comes
        // before any check of the fields.
        QTest::newRow("logged out, empty text") << false << "" << "" << "";
        QTest::newRow("empty text") << true << "" << "a@b.com" << QString::fromUtf8("请输入反馈内容");
        QTest::newRow("empty address") << true << QString::fromUtf8("建议") << "" << QString::fromUtf8("邮箱不为空");
        // "li@host" has no dot after the @ part and is turned away as badly formed, not as empty.
        QTest::newRow("no top-level domain") << true << QString::fromUtf8("建议") << "li@host" << QString::fromUtf8("邮箱格式错误");
    }

    void feedbackRefuses()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, text);
        QFETCH(QString, email);
        QFETCH(QString, toast);
        // Only the logged-in rows log in. The first row depends on the logged-out state that
        // init() leaves.
        if (loggedIn)
            Fixture::logIn();
        const int before = f.server->lastRequest(QStringLiteral("InsertSuggest")).valid ? 1 : 0;
        Q_UNUSED(before)
        auto *feedback = new JRFeedBackController;
        f.nav->pushViewController(feedback, false);
        QVERIFY(f.settle(2));
        typeText(feedback->textView(), text);
        typeText(feedback->emailTextField()->textField(), email);
        QTest::mouseClick(feedback->sendButton(), Qt::LeftButton);
        if (toast.isEmpty()) {
            QVERIFY(f.settle(3));
            QVERIFY(f.top<JRLoginController>());
        } else {
            // Each refusal shows its toast, stays at depth 2 and never puts up the progress HUD,
            // so no request has been started.
            QTRY_VERIFY(toasts().contains(toast));
            QCOMPARE(f.nav->viewControllers().size(), 2);
            QCOMPARE(hudText(), QString());
        }
        f.nav->popToRootViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    void feedbackSends_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("hud");
        // The columns are the fault for InsertSuggest (empty for none) and the HUD text the user
        // should see.
        QTest::newRow("sent") << "" << QString::fromUtf8("发送成功");
        QTest::newRow("turned away") << QString(TestServer::FaultBadRequest) << QString::fromUtf8("意见反馈失败！");
        QTest::newRow("refused without a message") << QStringLiteral("silentRefusal") << QString::fromUtf8("意见反馈失败！");
        QTest::newRow("refused with a message") << QString(TestServer::FaultRefused)
                                                << QString::fromUtf8("服务器拒绝了该请求");
        // The server may have stored it: never told as failed.
        QTest::newRow("server error after it went out") << QString(TestServer::FaultServerError)
                                                        << QString::fromUtf8("意见反馈结果未知");
        QTest::newRow("neither 1 nor 0") << QStringLiteral("oddResult") << QString::fromUtf8("意见反馈结果未知");
    }

    void feedbackSends()
    {
        QFETCH(QString, fault);
        QFETCH(QString, hud);
        // The user id "7" is checked below as the userId form field.
        Fixture::logIn(QStringLiteral("7"));
        if (!fault.isEmpty())
            QVERIFY(f.server->setFault(QStringLiteral("InsertSuggest"), fault));
        // With the about screen pushed under the form, the success case has to pop two screens,
        // which shows it returns to the root and not just back one step.
        f.nav->pushViewController(new JRAboutController, false);
        QVERIFY(f.settle(2));
        auto *feedback = new JRFeedBackController;
        f.nav->pushViewController(feedback, false);
        QVERIFY(f.settle(3));
        // Each row its own feedback: one of unknown outcome is asked about before it goes again.
        const QString text = QString::fromUtf8("   希望增加夜间模式，") + QString::fromLatin1(QTest::currentDataTag());
        typeText(feedback->textView(), text);
        typeText(feedback->emailTextField()->textField(), QStringLiteral("wang@example.cn"));
        QTest::mouseClick(feedback->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(hudText(), hud);
        const TestServer::Request req = f.server->lastRequest(QStringLiteral("InsertSuggest"));
        // linkType is sent as "2" and userId as the logged-in id.
        QCOMPARE(formValue(req, QStringLiteral("linkType")), QStringLiteral("2"));
        QCOMPARE(formValue(req, QStringLiteral("userId")), QStringLiteral("7"));
        // The test decrypts with TripleDES first and base64-decodes second. So the app
        // base64-encodes the address first and then encrypts it, and a change to either step or
        // their order breaks this comparison.
        const QString sealed = formValue(req, QStringLiteral("linkMethod"));
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(JRStringCipher::TripleDES(sealed, JRStringCipher::Decrypt).toLatin1())),
                 QStringLiteral("wang@example.cn"));
        // The feedback text goes as base64 of its UTF-8 bytes, with no encryption.
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(formValue(req, QStringLiteral("suggestContent")).toLatin1())), text);
        if (fault.isEmpty()) {
            // Back to the root: the about screen goes too.
            QTRY_COMPARE_WITH_TIMEOUT(f.nav->viewControllers().size(), 1, 5000);
        } else {
            // On any failure or unknown result the form stays on top for 2 s and keeps its text,
            // so the user can send again.
            QTest::qWait(2000);
            QCOMPARE(f.nav->topViewController(), feedback);
            QCOMPARE(feedback->textView()->toPlainText(), text);
            f.nav->popToRootViewControllerAnimated(false);
            QVERIFY(f.settle(1));
        }
    }

    // The feedback's answer is cut after the server stored it: told as unknown, never
    // as failed, and the form stays. The same feedback sent again goes only once the
    // user says so, from an alert whose safe answer keeps it from going twice.
    void feedbackWithLostAnswer()
    {
        Fixture::logIn(QStringLiteral("7"));
        f.nav->pushViewController(new JRAboutController, false);
        QVERIFY(f.settle(2));
        auto *feedback = new JRFeedBackController;
        f.nav->pushViewController(feedback, false);
        QVERIFY(f.settle(3));
        const QString text = QString::fromUtf8("断线时也别说失败");
        typeText(feedback->textView(), text);
        typeText(feedback->emailTextField()->textField(), QStringLiteral("li@example.cn"));
        // The baseline is taken before the hang-up fault is set, so each later comparison counts
        // exact sends.
        const int sent = f.server->lastRequest(QStringLiteral("InsertSuggest")).count;
        // FaultHangUp cuts the answer off, so the client gets no result even though the request
        // went out.
        QVERIFY(f.server->setFault(QStringLiteral("InsertSuggest"), TestServer::FaultHangUp));
        QTest::mouseClick(feedback->sendButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("意见反馈结果未知"), 10000);
        // The HUD's detail line says the feedback may have arrived, which is different from the
        // failure message.
        QCOMPARE(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(),
                 QString::fromUtf8("未收到确切答复，反馈可能已经送达"));
        // Exactly one request went out, so the unknown result was not retried on its own.
        QCOMPARE(f.server->lastRequest(QStringLiteral("InsertSuggest")).count, sent + 1);
        QVERIFY(f.server->clearFaults());
        // The HUD closes by itself within 10 s, and the form with its text is still on top.
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 10000);
        QCOMPARE(f.nav->topViewController(), feedback);
        QCOMPARE(feedback->textView()->toPlainText(), text);

        // After an unknown result, sending again opens a confirmation alert instead of sending.
        QTest::mouseClick(feedback->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(f.alertTitle(), QString::fromUtf8("这条反馈可能已经送达"));
        QCOMPARE(f.alertMessage(), QString::fromUtf8("确定再发送一次吗？"));
        jr::AlertView *alert = jr::AlertView::visibleAlerts().constLast();
        // Focus lands inside the alert on 取消, so Return cancels. Nothing is sent and the count is
        // still one.
        QTRY_VERIFY(QApplication::focusWidget() && alert->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), QString::fromUtf8("取消"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(hudText(), QString());
        QCOMPARE(f.server->lastRequest(QStringLiteral("InsertSuggest")).count, sent + 1);

        QTest::mouseClick(feedback->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(f.alertTitle(), QString::fromUtf8("这条反馈可能已经送达"));
        // Index 1 is the button that sends again. The count goes up to two, the send succeeds and
        // the stack goes back to the root.
        jr::AlertView::visibleAlerts().constLast()->clickButtonAtIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(hudText(), QString::fromUtf8("发送成功"), 10000);
        QCOMPARE(f.server->lastRequest(QStringLiteral("InsertSuggest")).count, sent + 2);
        QTRY_COMPARE_WITH_TIMEOUT(f.nav->viewControllers().size(), 1, 5000);
    }

    // The form takes the width it gets (a column in the middle of a wide window),
    // also after a resize made while it was shown or while it was covered.
    void feedbackFormFitsItsWidth_data()
    {
        // The columns are the window size when the form is pushed, the size after the resize, and
        // whether another screen covers the form while the resize happens.
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whileHidden");
        QTest::newRow("320x480") << QSize(320, 480) << QSize(320, 480) << false;
        QTest::newRow("375x667") << QSize(375, 667) << QSize(375, 667) << false;
        QTest::newRow("1280x900") << QSize(1280, 900) << QSize(1280, 900) << false;
        QTest::newRow("320x480 to 375x667 shown") << QSize(320, 480) << QSize(375, 667) << false;
        QTest::newRow("375x667 to 1280x900 covered") << QSize(375, 667) << QSize(1280, 900) << true;
        QTest::newRow("1280x900 to 320x480 covered") << QSize(1280, 900) << QSize(320, 480) << true;
    }
    void feedbackFormFitsItsWidth()
    {
        QFETCH(QSize, first);
        QFETCH(QSize, size);
        QFETCH(bool, whileHidden);
        // The window takes the first size before the form exists, so the form's first layout uses
        // that width.
        f.window->resize(first);
        auto *feedback = new JRFeedBackController;
        f.nav->pushViewController(feedback, false);
        QVERIFY(f.settle(2));
        if (whileHidden) {
            // A plain screen pushed on top covers the form during the resize and is popped
            // afterwards, so the form has to lay itself out again when it is shown once more.
            f.nav->pushViewController(new jr::ViewController, false);
            QVERIFY(f.settle(3));
        }
        f.window->resize(size);
        if (whileHidden) {
            f.nav->popViewControllerAnimated(false);
            QVERIFY(f.settle(2));
        }
        QTRY_COMPARE(f.window->size(), size);
        // The form is found by its object name "feedbackTop". It must fill its parent's width.
        QWidget *form = feedback->findChild<QWidget *>(QStringLiteral("feedbackTop"));
        QVERIFY(form);
        QTRY_COMPARE(form->width(), form->parentWidget()->width());
        QCOMPARE(feedback->width(), size.width());
        // The column is the form width capped at 680 and centred. At 1280 wide that gives a column
        // of 680 with left 300: text at x 315, 650 wide; send at 880, 80 wide; address at 315, 560
        // wide. At 320 wide the column is 320 with left 0, and the text starts at 15, 290 wide.
        const int column = qMin(form->width(), 680);
        const int left = (form->width() - column) / 2;
        QWidget *text = feedback->textView();
        QCOMPARE(text->geometry(), QRect(left + 15, 60, column - 30, 180));
        QCOMPARE(feedback->sendButton()->geometry(), QRect(left + column - 100, 245, 80, 30));
        QCOMPARE(feedback->emailTextField()->geometry(), QRect(left + 15, 245, column - 120, 30));
        // Each of the three controls has to be on screen at every size, and describe() names any
        // that is not.
        for (QWidget *w : {text, static_cast<QWidget *>(feedback->sendButton()),
                           static_cast<QWidget *>(feedback->emailTextField())})
            QVERIFY2(jr::test::isOnScreen(w), qPrintable(jr::test::describe(w)));
        f.nav->popToRootViewControllerAnimated(false);
        QVERIFY(f.settle(1));
        // The window goes back to 375x667 because the next tests build on the window the fixture
        // keeps.
        f.window->resize(375, 667);
    }

    // ---- account binding --------------------------------------------------------

    void bindingAndUnbinding()
    {
        // The binding list is deleted and the authorisation cancelled, so the screen starts with
        // nothing bound. The control call sets the nickname the platform will report.
        QFile::remove(JRShareAuthList::cacheFilePath());
        jr::SocialShare::shared().cancelAuth(jr::SocialShare::TencentWeibo);
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "nickname=" + QString::fromUtf8("财经小王").toUtf8().toPercentEncoding()).status, 200);
        // Making the screen adds one user-info listener, and leaving it must remove that listener
        // again.
        const int listeners = jr::SocialShare::shared().userInfoListenerCount();

        auto *screen = new JRShareAuthController;
        QCOMPARE(jr::SocialShare::shared().userInfoListenerCount(), listeners + 1);
        f.nav->pushViewController(screen, false);
        QVERIFY(f.settle(2));
        QCOMPARE(screen->title(), QString::fromUtf8("微博绑定"));
        // Tencent Weibo posts in one step and is listed; the WeChat friends are not.
        QCOMPARE(screen->rowCount(), 1);
        QCOMPARE(screen->cell(0)->contentLable()->text(), QString::fromUtf8("尚未授权"));
        QCOMPARE(screen->cell(0)->button()->text(), QString::fromUtf8("绑定"));
        QVariantList stored = jr::plist::readFile(JRShareAuthList::cacheFilePath()).toList();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().toMap(), (QVariantMap{{"type", qint64(2)}}));

        // Binding is asynchronous, so the button text is waited for. The row then shows the
        // reported nickname, and the cache holds it too.
        QTest::mouseClick(screen->cell(0)->button(), Qt::LeftButton);
        QTRY_COMPARE(screen->cell(0)->button()->text(), QString::fromUtf8("解绑"));
        QCOMPARE(screen->cell(0)->contentLable()->text(), QString::fromUtf8("财经小王"));
        stored = jr::plist::readFile(JRShareAuthList::cacheFilePath()).toList();
        QCOMPARE(stored.first().toMap().value(QStringLiteral("username")).toString(), QString::fromUtf8("财经小王"));

        // Unbinding takes effect at once, with no wait. The cached nickname stays, as the next
        // comment says.
        QTest::mouseClick(screen->cell(0)->button(), Qt::LeftButton);
        QCOMPARE(screen->cell(0)->button()->text(), QString::fromUtf8("绑定"));
        QCOMPARE(screen->cell(0)->contentLable()->text(), QString::fromUtf8("尚未授权"));
        // The nickname is kept for the next binding's screen.
        stored = jr::plist::readFile(JRShareAuthList::cacheFilePath()).toList();
        QCOMPARE(stored.first().toMap().value(QStringLiteral("username")).toString(), QString::fromUtf8("财经小王"));

        // A refused authorisation leaves the row as it was.
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "deny=1").status, 200);
        QTest::mouseClick(screen->cell(0)->button(), Qt::LeftButton);
        QTest::qWait(500);
        QCOMPARE(screen->cell(0)->button()->text(), QString::fromUtf8("绑定"));
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "").status, 200);

        // The screen's connection ends with it.
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
        QTRY_COMPARE(jr::SocialShare::shared().userInfoListenerCount(), listeners);
    }

    // "绑定" says at once that the platform is being asked, and, when it does not
    // bind, why: refused by the user, or out of reach.
    void bindingSaysHowItEnded_data()
    {
        // The columns name how the platform fails and the toast that must explain it.
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << "refuse" << QString::fromUtf8("用户取消了授权");
        QTest::newRow("platform out of reach") << "unreachable" << QString::fromUtf8("授权失败");
    }
    void bindingSaysHowItEnded()
    {
        QFETCH(QString, platform);
        QFETCH(QString, toast);
        auto &kit = jr::SocialShare::shared();
        kit.cancelAuth(jr::SocialShare::TencentWeibo);
        if (platform == QLatin1String("refuse"))
            QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "deny=1").status, 200);
        else
            kit.setServiceUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        auto *screen = new JRShareAuthController;
        f.nav->pushViewController(screen, false);
        QVERIFY(f.settle(2));
        QTest::mouseClick(screen->cell(0)->button(), Qt::LeftButton);
        // The HUD is compared at once, with no wait, so the "asking" message is up before any
        // reply could come.
        QCOMPARE(hudText(), QString::fromUtf8("正在授权..."));
        // qWaitFor is used instead of QTRY so that the address and the control are restored before
        // any check can end the test. The result is only verified afterwards.
        const bool told = QTest::qWaitFor([&] { return toasts().contains(toast); }, 5000);
        kit.setServiceUrl(QUrl(f.server->baseUrl()));
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "").status, 200);
        QVERIFY2(told, qPrintable(toasts().join(u',')));
        QTRY_COMPARE(hudText(), QString());
        QCOMPARE(screen->cell(0)->button()->text(), QString::fromUtf8("绑定"));
        // After the failure the button is enabled again and the row still reads as not authorised,
        // so the user can try again.
        QVERIFY(screen->cell(0)->button()->isEnabled());
        QCOMPARE(screen->cell(0)->contentLable()->text(), QString::fromUtf8("尚未授权"));

        // Reached again, it binds.
        QTest::mouseClick(screen->cell(0)->button(), Qt::LeftButton);
        QTRY_COMPARE(screen->cell(0)->button()->text(), QString::fromUtf8("解绑"));
        QTRY_COMPARE(hudText(), QString());
        kit.cancelAuth(jr::SocialShare::TencentWeibo);
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    // A binding that comes through after its screen was left is told, as a refusal
    // is, and the next opening names the account it bound (not one bound before).
    void bindingAfterLeavingIsTold()
    {
        auto &kit = jr::SocialShare::shared();
        kit.cancelAuth(jr::SocialShare::TencentWeibo);
        QFile::remove(JRShareAuthList::cacheFilePath());
        // A first binding under an older nickname is made and then undone, so the cache holds that
        // older name while nothing is bound.
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "nickname=" + QString::fromUtf8("旧名字").toUtf8().toPercentEncoding()).status, 200);
        auto *first = new JRShareAuthController;
        f.nav->pushViewController(first, false);
        QVERIFY(f.settle(2));
        QTest::mouseClick(first->cell(0)->button(), Qt::LeftButton);
        QTRY_COMPARE(first->cell(0)->button()->text(), QString::fromUtf8("解绑"));
        QTest::mouseClick(first->cell(0)->button(), Qt::LeftButton); // unbound, the name kept
        QCOMPARE(first->cell(0)->button()->text(), QString::fromUtf8("绑定"));
        QTRY_COMPARE(hudText(), QString());
        JRHUDManager::dismissTotast();

        // The delay makes the platform answer late, with a new nickname, long enough for the
        // screen to be popped first.
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"),
                                "delay=1500&nickname=" + QString::fromUtf8("财经老李").toUtf8().toPercentEncoding()).status,
                 200);
        QTest::mouseClick(first->cell(0)->button(), Qt::LeftButton);
        QCOMPARE(hudText(), QString::fromUtf8("正在授权..."));
        // The screen is left while the HUD still shows the request in progress.
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
        // The success toast still appears after the screen has gone, the kit is authorised, and
        // the cache holds the new nickname rather than the older one.
        QTRY_VERIFY_WITH_TIMEOUT(toasts().contains(QString::fromUtf8("授权成功")), 10000);
        QVERIFY(kit.hasAuthorized(jr::SocialShare::TencentWeibo));
        const QVariantList stored = jr::plist::readFile(JRShareAuthList::cacheFilePath()).toList();
        QCOMPARE(stored.first().toMap().value(QStringLiteral("username")).toString(), QString::fromUtf8("财经老李"));

        auto *again = new JRShareAuthController;
        f.nav->pushViewController(again, false);
        QVERIFY(f.settle(2));
        // A new screen reads the new nickname from the cache and offers to unbind.
        QCOMPARE(again->cell(0)->contentLable()->text(), QString::fromUtf8("财经老李"));
        QCOMPARE(again->cell(0)->button()->text(), QString::fromUtf8("解绑"));
        kit.cancelAuth(jr::SocialShare::TencentWeibo);
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "").status, 200);
    }

    // A WeChat share authorises on its own; the account is then listed here and
    // can be unbound.
    void wechatBindingCanBeUndone()
    {
        auto &kit = jr::SocialShare::shared();
        kit.cancelAuth(jr::SocialShare::WeChatSession);
        QFile::remove(JRShareAuthList::cacheFilePath());
        // The nickname set here is what the share below will report for the new binding.
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "nickname=" + QString::fromUtf8("微信小张").toUtf8().toPercentEncoding()).status, 200);

        auto *before = new JRShareAuthController;
        f.nav->pushViewController(before, false);
        QVERIFY(f.settle(2));
        // Before any share there is still only the one row, so the second row below comes from the
        // share itself.
        QCOMPARE(before->rowCount(), 1);
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));

        // Sharing an open class to WeChat friends is what authorises that platform.
        JRShare::shareOpenClass(f.root, QString::fromUtf8("公开课：证券市场基础"), QStringLiteral("http://example.org/c/3"));
        QTRY_VERIFY(sheetButton(QString::fromUtf8("微信好友")));
        QTest::mouseClick(sheetButton(QString::fromUtf8("微信好友")), Qt::LeftButton);
        QTRY_VERIFY(toasts().contains(QString::fromUtf8("分享成功")));
        QVERIFY(kit.hasAuthorized(jr::SocialShare::WeChatSession));

        auto *screen = new JRShareAuthController;
        f.nav->pushViewController(screen, false);
        QVERIFY(f.settle(2));
        // The share adds a second row for WeChat friends, already bound, with the reported
        // nickname.
        QCOMPARE(screen->rowCount(), 2);
        JRShareBindCell *row = screen->cell(1);
        QCOMPARE(row->accessibleName(), QString::fromUtf8("微信好友"));
        QCOMPARE(row->contentLable()->text(), QString::fromUtf8("微信小张"));
        QCOMPARE(row->button()->text(), QString::fromUtf8("解绑"));
        // Unbinding changes the row at once and clears the kit's authorisation.
        QTest::mouseClick(row->button(), Qt::LeftButton);
        QCOMPARE(row->button()->text(), QString::fromUtf8("绑定"));
        QCOMPARE(row->contentLable()->text(), QString::fromUtf8("尚未授权"));
        QVERIFY(!kit.hasAuthorized(jr::SocialShare::WeChatSession));
        // reload() reads the stored state again, so the check after it shows the unbinding was
        // stored and not just held in memory.
        kit.reload();
        QVERIFY(!kit.hasAuthorized(jr::SocialShare::WeChatSession));
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
        QCOMPARE(f.server->post(QStringLiteral("/sns/control"), "").status, 200);
    }

    // The sharing test of the app: the given text under a fixed title, with the
    // maker's home page as link and no picture.
    void sharingTestPost()
    {
        // The third argument is null, so the post carries no picture.
        JRShare::shareText(f.root, QString::fromUtf8("分享功能自检"), nullptr);
        QTRY_VERIFY(sheetButton(QString::fromUtf8("腾讯微博")));
        QTest::mouseClick(sheetButton(QString::fromUtf8("腾讯微博")), Qt::LeftButton);
        QTRY_VERIFY(toasts().contains(QString::fromUtf8("分享成功")));
        // /sns/posts returns every post as a JSON array, and the last one is this share.
        const QJsonArray posts = QJsonDocument::fromJson(f.server->get(QStringLiteral("/sns/posts")).body).array();
        const QJsonObject post = posts.last().toObject();
        QCOMPARE(post.value(QStringLiteral("text")).toString(), QString::fromUtf8("分享功能自检"));
        QCOMPARE(post.value(QStringLiteral("title")).toString(), QString::fromUtf8("分享测试"));
        // The link is the server base followed by /Default.aspx, and the image field is empty.
        QCOMPARE(post.value(QStringLiteral("url")).toString(), f.server->baseUrl() + QStringLiteral("/Default.aspx"));
        QCOMPARE(post.value(QStringLiteral("image")).toString(), QString());
    }

    // ---- welcome pages ----------------------------------------------------------

    // In a wide window a picture keeps its proportions: centred, its edges carried
    // on to the sides, its white lettering only in the middle.
    void welcomePicturesKeepTheirShape()
    {
        // The page view is grabbed at 1280x900, a wider shape than the picture, so a stretched
        // picture would spread its white lettering out to the sides.
        auto *pages = new JRNewfeatureViewController;
        pages->resize(1280, 900);
        pages->loadViewIfNeeded();
        pages->show();
        QVERIFY(QTest::qWaitForWindowExposed(pages));
        const QImage page = pages->pageView(0)->grab().toImage();
        QCOMPARE(page.size(), QSize(1280, 900));
        // Counts the pixels whose red, green and blue are all above 230, across every row of the
        // columns from, up to but not including to.
        const auto whiteIn = [&page](int from, int to) {
            int n = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = from; x < to; ++x) {
                    const QColor c = page.pixelColor(x, y);
                    n += c.red() > 230 && c.green() > 230 && c.blue() > 230;
                }
            return n;
        };
        // A 640x1136 picture 900 high is 507 wide: x 386 to 893.
        QCOMPARE(whiteIn(0, 380), 0);
        // The 6-pixel margins next to 386 and 893 allow for rounding: 640 × 900 / 1136 is about
        // 507, and (1280 − 507) / 2 is about 386.
        QCOMPARE(whiteIn(900, 1280), 0);
        QVERIFY(whiteIn(386, 893) > 500);
        delete pages;
    }

    void startButtonLooksAndReadsAsDrawn()
    {
        auto *pages = new JRNewfeatureViewController;
        pages->resize(375, 667);
        pages->loadViewIfNeeded();
        pages->show();
        QVERIFY(QTest::qWaitForWindowExposed(pages));
        // The last page is shown so that the start button is visible and can be grabbed.
        pages->showPage(4);
        const QStringList headlines{QString::fromUtf8("资讯早知道"), QString::fromUtf8("公开课随时学"),
                                    QString::fromUtf8("在线学习不掉线"), QString::fromUtf8("发现更多精彩"),
                                    QString::fromUtf8("开始备考之旅")};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(pages->pageView(i)->accessibleName(), headlines.at(i));
        QCOMPARE(pages->pageView(4)->accessibleDescription(), QString::fromUtf8("海量习题，逐题解析，助你通过考试"));
        QAbstractButton *start = pages->startButton();
        QCOMPARE(start->accessibleName(), QString::fromUtf8("立即体验"));
        QCOMPARE(start->toolTip(), QString::fromUtf8("立即体验"));
        // Renders the button's icon at 143x40 and compares it pixel by pixel with the named
        // picture at the same size. Images of different sizes count as different.
        const auto shows = [start](const char *name) {
            const QImage drawn = start->icon().pixmap(QSize(143, 40)).toImage();
            const QImage wanted = QIcon(jr::pixmapNamed(QString::fromLatin1(name))).pixmap(QSize(143, 40)).toImage();
            if (drawn.size() != wanted.size())
                return false;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    if (drawn.pixel(x, y) != wanted.pixel(x, y))
                        return false;
            return true;
        };
        QVERIFY(shows("start_a"));
        // While pressed the button shows start_ina. A release at (-5, -5), outside the button,
        // does not count as a click, and the normal picture returns.
        QTest::mousePress(start, Qt::LeftButton);
        QVERIFY(shows("start_ina"));
        QTest::mouseRelease(start, Qt::LeftButton, {}, QPoint(-5, -5));
        QVERIFY(shows("start_a"));
        delete pages;
    }

    void welcomePagesOnce()
    {
        // The first-login key is removed, so only the start button below can set it.
        jr::UserDefaults::standard().removeObjectForKey(kUserFistLoginKey);
        auto *pages = new JRNewfeatureViewController;
        pages->resize(375, 667);
        pages->loadViewIfNeeded();
        pages->show();
        QVERIFY(QTest::qWaitForWindowExposed(pages));
        QCOMPARE(pages->pageCount(), 5);
        QCOMPARE(pages->currentPage(), 0);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!pages->pageView(i)->pixmap().isNull());
            // The pages sit side by side, each one window wide: page i starts at x = i × 375.
            QCOMPARE(pages->pageView(i)->geometry(), QRect(i * 375, 0, 375, 667));
            // Only the page on screen shows; the others are out of the Tab order.
            QCOMPARE(pages->pageView(i)->isVisibleTo(pages), i == 0);
        }
        QCOMPARE(pages->scrollView()->contentView()->size(), QSize(5 * 375, 667));
        // The start button sits on the fifth page only.
        QCOMPARE(pages->startButton()->parentWidget(), pages->pageView(4));
        // The start button sits 126 above the bottom of the fifth page: y = 667 − 126 = 541.
        QCOMPARE(pages->startButton()->y(), 667 - 126);
        QTest::keyClick(pages, Qt::Key_Right);
        QCOMPARE(pages->currentPage(), 1);
        // One wheel notch down, an angle delta of −120, moves one page forward, from page 1 to
        // page 2.
        QWheelEvent wheel(QPointF(100, 100), pages->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pages, &wheel);
        QCOMPARE(pages->currentPage(), 2);
        pages->showPage(4);
        // The scroll offset for page 4 is four widths: 4 × 375 = 1500.
        QCOMPARE(pages->scrollView()->contentOffset().x(), 4.0 * pages->width());

        bool handedBack = false;
        // The callback runs when the pages hand an object back through ObjectChannel. The start
        // button's click causes this and also sets the first-login key.
        jr::ObjectChannel::receiveObject(pages, [&](const QVariant &) { handedBack = true; });
        QTest::mouseClick(pages->startButton(), Qt::LeftButton);
        QTRY_VERIFY(handedBack);
        QVERIFY(jr::UserDefaults::standard().boolForKey(kUserFistLoginKey));
        delete pages;
    }

    // The page shown stays the page shown through a resize, made while shown or
    // while hidden, and back.
    void welcomePageStaysThroughAResize_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<bool>("whileHidden");
        QTest::newRow("last page, 375x667 to 1280x900") << 4 << QSize(375, 667) << QSize(1280, 900) << false;
        QTest::newRow("last page, 1280x900 to 375x667") << 4 << QSize(1280, 900) << QSize(375, 667) << false;
        QTest::newRow("last page, 320x480 to 1280x900 hidden") << 4 << QSize(320, 480) << QSize(1280, 900) << true;
        QTest::newRow("second page, 1280x900 to 320x480 hidden") << 1 << QSize(1280, 900) << QSize(320, 480) << true;
        QTest::newRow("fourth page, 375x667 to 320x480") << 3 << QSize(375, 667) << QSize(320, 480) << false;
    }
    void welcomePageStaysThroughAResize()
    {
        QFETCH(int, page);
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(bool, whileHidden);
        auto *pages = new JRNewfeatureViewController;
        pages->resize(from);
        pages->loadViewIfNeeded();
        pages->show();
        QVERIFY(QTest::qWaitForWindowExposed(pages));
        // Right arrow presses move to the page under test, one page per press.
        for (int i = 0; i < page; ++i)
            QTest::keyClick(pages, Qt::Key_Right);
        QCOMPARE(pages->currentPage(), page);
        // A failed QCOMPARE inside this lambda only returns from the lambda, so the loop checks
        // currentTestFailed() and stops after the first failure.
        const auto shows = [pages](int index, QSize size) {
            QCOMPARE(pages->currentPage(), index);
            // The offset has to follow the new width. For page 4 at 1280 wide that is 5120.
            QCOMPARE(pages->scrollView()->contentOffset().x(), qreal(index * size.width()));
            // The shown page's top-left maps to the origin of the pages view, so it fills the view
            // exactly.
            QCOMPARE(pages->pageView(index)->mapTo(pages, QPoint(0, 0)), QPoint(0, 0));
            QCOMPARE(pages->pageView(index)->size(), size);
            for (int i = 0; i < pages->pageCount(); ++i)
                QCOMPARE(pages->pageView(i)->isVisibleTo(pages), i == index);
        };
        // Each row resizes to the new size and then back to the first, and the same page must be
        // shown both times.
        for (const QSize &size : {to, from}) {
            if (whileHidden)
                pages->hide();
            pages->resize(size);
            if (whileHidden) {
                pages->show();
                QVERIFY(QTest::qWaitForWindowExposed(pages));
            }
            QTRY_COMPARE(pages->size(), size);
            shows(page, size);
            if (QTest::currentTestFailed())
                break;
        }
        // The start button of the last page is where it is drawn, and works.
        if (page == 4) {
            QVERIFY(jr::test::isOnScreen(pages->startButton()));
            bool handedBack = false;
            jr::ObjectChannel::receiveObject(pages, [&](const QVariant &) { handedBack = true; });
            // On the last page, Return on the pages view presses the start button.
            QTest::keyClick(pages, Qt::Key_Return);
            QTRY_VERIFY(handedBack);
        }
        delete pages;
    }

    // Tab reaches only what the page on screen holds: the start button on the last
    // page, nothing of the pages beside it.
    void welcomePagesTabWalk_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }
    void welcomePagesTabWalk()
    {
        QFETCH(QSize, size);
        auto *pages = new JRNewfeatureViewController;
        pages->resize(size);
        pages->loadViewIfNeeded();
        pages->show();
        QVERIFY(QTest::qWaitForWindowExposed(pages));
        // The pages window is made active so the focus walk's key presses reach it.
        QApplication::setActiveWindow(pages);
        for (int page = 0; page < pages->pageCount(); ++page) {
            // tabWalk collects up to 8 focus stops, and unseenStops names any of them that are not
            // on screen.
            const QList<QWidget *> stops = jr::test::tabWalk(pages, 8);
            const QStringList unseen = jr::test::unseenStops(stops);
            QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page) + unseen.join(u'\n')));
            // The start button is a stop only on the last page.
            QCOMPARE(stops.contains(pages->startButton()), page == pages->pageCount() - 1);
            // Focus goes back to the pages view before Right is pressed, so the arrow key turns
            // the page instead of going to a button.
            pages->setFocus(Qt::TabFocusReason);
            QTest::keyClick(pages, Qt::Key_Right);
        }
        delete pages;
    }

    // ---- the Tab walk of the pushed screens ----------------------------------------

    // From the bar's 返回, Tab and Shift+Tab go round controls alone, each on the screen
    // as it takes the keys and named in Chinese: never the screen itself (it shows no
    // focus) or the scroll area of its rows (a nameless pane to a screen reader), and
    // every row still in reach. A click on a bare spot still gives the screen the keys
    // that leave it.
    void pushedScreensTabThroughControls_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QStringList>("reached"); // stops the walk passes, in this order
        // Each screen gets two rows. For Shift+Tab the expected order keeps 返回 first and reverses
        // the rest, so {返回, A, B, C} becomes {返回, C, B, A}.
        const auto row = [](const char *screen, std::initializer_list<const char *> reached) {
            QStringList names;
            for (const char *name : reached)
                names << QString::fromUtf8(name);
            QStringList reversed{names.first()};
            for (qsizetype i = names.size() - 1; i > 0; --i)
                reversed << names.at(i);
            QTest::addRow("%s, Tab", screen) << QString::fromUtf8(screen) << false << names;
            QTest::addRow("%s, Shift+Tab", screen) << QString::fromUtf8(screen) << true << reversed;
        };
        row("关于", {"返回", "版本更新", "使用帮助", "关于我们", "意见反馈", "官网", "服务条款"});
        row("微博绑定", {"返回", "绑定腾讯微博"});
        row("反馈", {"返回", "反馈内容", "联系邮箱", "发送"});
        row("面授班报名", {"返回", "选择城市", "请输入您的姓名", "请输入您的常用电话", "请输入您的职业", "请输入您的qq", "提交"});
        row("选择城市", {"返回", "广州", "无锡", "安庆", "杭州"});
        row("面授详情", {"返回", "我要报名"});
        row("商城", {"返回", "套餐", "面受", "教辅", "证券交易"});
    }
    void pushedScreensTabThroughControls()
    {
        QFETCH(QString, screen);
        QFETCH(bool, backwards);
        QFETCH(QStringList, reached);
        // The binding screen's expected stops assume nothing is bound, so the cache and the
        // authorisation are cleared for that row.
        if (screen == QString::fromUtf8("微博绑定")) {
            // Not bound, whatever a test before left.
            QFile::remove(JRShareAuthList::cacheFilePath());
            jr::SocialShare::shared().cancelAuth(jr::SocialShare::TencentWeibo);
        }
        // The screen is chosen by its title. An unknown title leaves the pointer null, and the
        // QVERIFY below catches that.
        JRBaseController *shown = nullptr;
        if (screen == QString::fromUtf8("关于"))
            shown = new JRAboutController;
        else if (screen == QString::fromUtf8("微博绑定"))
            shown = new JRShareAuthController;
        else if (screen == QString::fromUtf8("反馈"))
            shown = new JRFeedBackController;
        else if (screen == QString::fromUtf8("面授班报名"))
            shown = new JRRegistrationController;
        else if (screen == QString::fromUtf8("选择城市"))
            shown = new JRCityListViewController;
        else if (screen == QString::fromUtf8("面授详情"))
            shown = new JRProductDetailsController(1);
        else if (screen == QString::fromUtf8("商城"))
            shown = new JRStoreMenuController;
        QVERIFY(shown);
        f.nav->pushViewController(shown, false);
        QVERIFY(f.settle(2));
        // The pushed screen's title has to equal the row's name, which also confirms the right
        // screen was built.
        QCOMPARE(shown->title(), screen);
        QApplication::setActiveWindow(f.window);
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        // The accessible name is what the walk checks, and it is also how the back button is
        // found.
        const auto nameOf = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
        QWidget *back = nullptr;
        // The back button is found by its accessible name among the visible widgets. If several
        // match, the last one wins.
        for (QWidget *w : f.window->findChildren<QWidget *>())
            if (w->isVisible() && nameOf(w) == QStringLiteral("返回"))
                back = w;
        QVERIFY(back);
        // The store's product cells arrive later, so the walk waits for them. Otherwise product
        // names would be missing from the expected stops.
        if (screen == QString::fromUtf8("商城"))
            QTRY_VERIFY(!shown->findChildren<JRStoreProductsCell *>().isEmpty());

        // Round the whole chain, each stop looked at while it has the keys.
        back->setFocus(Qt::TabFocusReason);
        QStringList walked;
        QStringList bad;
        // The walk is capped at 400 steps. It stops when focus returns to 返回, and the comparison
        // after the loop fails if it never did.
        for (int step = 0; step < 400; ++step) {
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now);
            if (step > 0 && now == back)
                break;
            const QString name = nameOf(now);
            walked << name;
            // Every stop must be on screen, operable and have a spoken name. Any that is not is
            // recorded, marked off screen where that applies.
            if (!jr::test::isOnScreen(now) || !jr::test::isOperable(now) || !jr::test::isSpokenName(name))
                bad << jr::test::describe(now) + (jr::test::isOnScreen(now) ? QString() : QStringLiteral(" (off screen)"));
            // The key goes to the window handle, so it passes through the window's own focus
            // handling as a real key press would.
            QTest::keyClick(f.window->windowHandle(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                            backwards ? Qt::ShiftModifier : Qt::NoModifier);
        }
        QCOMPARE(QApplication::focusWidget(), back);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(u'\n')));
        // The expected names must appear in the walk in order, with other stops allowed between
        // them. at counts the matches, and the message names the first one not reached.
        qsizetype at = 0;
        for (const QString &name : std::as_const(walked))
            if (at < reached.size() && name == reached.at(at))
                ++at;
        QVERIFY2(at == reached.size(), qPrintable(QStringLiteral("not reached: %1 of %2").arg(reached.value(at), walked.join(u' '))));

        // A click on a bare spot of the screen gives the screen the keys: Escape leaves it.
        QPoint bare(-1, -1);
        // Scans a grid with a 6-pixel step from (2, 2) for the first point where neither the child
        // under it nor any of its parents below the screen accepts click focus. A point with no
        // child at all counts as bare.
        for (int y = 2; y < shown->height() && bare.x() < 0; y += 6) {
            for (int x = 2; x < shown->width() && bare.x() < 0; x += 6) {
                bool takes = false;
                for (QWidget *w = shown->childAt(x, y); w && w != shown; w = w->parentWidget())
                    takes = takes || (w->focusPolicy() & Qt::ClickFocus);
                if (!takes)
                    bare = QPoint(x, y);
            }
        }
        QVERIFY(bare.x() >= 0);
        QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {}, shown->mapTo(f.window, bare));
        // After the click the screen itself has focus, so Escape reaches it and pops back to the
        // root.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(shown));
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Escape);
        QVERIFY(f.settle(1));
    }

    // ---- sign-up form and city picker -------------------------------------------

    void signUpFormAndCityPicker()
    {
        auto *form = new JRRegistrationController;
        f.nav->pushViewController(form, false);
        QVERIFY(f.settle(2));
        QCOMPARE(form->title(), QString::fromUtf8("面授班报名"));
        // The city defaults to 北京 before any choice is made.
        QCOMPARE(form->cityButton()->title(JRBarButton::Normal), QString::fromUtf8("北京"));
        // Only the name shows what is typed.
        QCOMPARE(form->nameTextField()->textField()->echoMode(), QLineEdit::Normal);
        for (JRFormTextField *field : {form->phoneTextField(), form->occupationFieldView(), form->QQFieldView()})
            QCOMPARE(field->textField()->echoMode(), QLineEdit::Password);
        // The name field has focus when the form opens, and Return moves to the phone field.
        QTRY_VERIFY(form->nameTextField()->textField()->hasFocus());
        QTest::keyClick(form->nameTextField()->textField(), Qt::Key_Return);
        QVERIFY(form->phoneTextField()->textField()->hasFocus());
        form->QQFieldView()->textField()->setFocus();
        // Return in the QQ field, the last one, keeps focus there.
        QTest::keyClick(form->QQFieldView()->textField(), Qt::Key_Return);
        QVERIFY(form->QQFieldView()->textField()->hasFocus());
        // Submitting the empty form pushes nothing, and the stack stays at depth 2.
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QCOMPARE(f.nav->viewControllers().size(), 2);

        // Back from the picker without a choice: the city stays.
        QTest::mouseClick(form->cityButton(), Qt::LeftButton);
        QVERIFY(f.settle(3));
        auto *picker = f.top<JRCityListViewController>();
        QVERIFY(picker);
        QCOMPARE(picker->title(), QString::fromUtf8("选择城市"));
        QCOMPARE(picker->sectionHeader(0)->text(), QString::fromUtf8("热门城市"));
        QCOMPARE(picker->keys().first(), QString::fromUtf8("热"));
        QCOMPARE(picker->indexButtons().first()->text(), QString::fromUtf8("热"));
        // The hot-cities section has 11 rows, from 广州 to 无锡, and 深圳 is at index 8.
        QCOMPARE(picker->rowsOf(0).size(), 11);
        QCOMPARE(picker->rowsOf(0).first()->text(), QString::fromUtf8("广州"));
        QCOMPARE(picker->rowsOf(0).last()->text(), QString::fromUtf8("无锡"));
        QTest::keyClick(picker, Qt::Key_Escape);
        QVERIFY(f.settle(2));
        QCOMPARE(form->cityButton()->title(JRBarButton::Normal), QString::fromUtf8("北京"));

        QTest::mouseClick(form->cityButton(), Qt::LeftButton);
        QVERIFY(f.settle(3));
        picker = f.top<JRCityListViewController>();
        QAbstractButton *shenzhen = picker->rowsOf(0).at(8);
        QCOMPARE(shenzhen->text(), QString::fromUtf8("深圳"));
        QTest::mouseClick(shenzhen, Qt::LeftButton);
        QVERIFY(f.settle(2));
        // Picking a city sets both the normal and the highlighted title, so the pressed button
        // shows the same city.
        QCOMPARE(form->cityButton()->title(JRBarButton::Normal), QString::fromUtf8("深圳"));
        QCOMPARE(form->cityButton()->title(JRBarButton::Highlighted), QString::fromUtf8("深圳"));
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    // ---- store --------------------------------------------------------------------

    void storeNavigation()
    {
        auto *store = new JRStoreController;
        f.nav->pushViewController(store, false);
        QVERIFY(f.settle(2));
        // The store shows 8 tiles, and the first is labelled CFA.
        QCOMPARE(store->items().size(), 8);
        QCOMPARE(store->items().first()->text(), QStringLiteral("CFA"));

        // Pressed, a tile grows to 1.1 over 0.2 s; let go, it shrinks back the same way.
        JRStoreItemButton *item = store->items().at(1);
        const QPoint outside(2, item->height() / 2); // beyond the tile at rest, inside the grown one
        // At rest the point just outside the tile is not white. Once the tile has grown, the
        // tile's white covers it.
        QVERIFY(item->grab().toImage().pixelColor(outside) != QColor(Qt::white));
        // The press starts a 200 ms animation towards a scale of 1.1.
        QTest::mousePress(item, Qt::LeftButton, {}, item->rect().center());
        QCOMPARE(item->scaleAnimation()->duration(), 200);
        QCOMPARE(item->scaleAnimation()->endValue().toReal(), 1.1);
        QTRY_COMPARE(item->scale(), 1.1);
        QCOMPARE(item->grab().toImage().pixelColor(outside), QColor(Qt::white));
        // Releasing outside the tile, at (-20, -20), shrinks it back to 1.0 over the same 200 ms
        // and does not navigate.
        QTest::mouseRelease(item, Qt::LeftButton, {}, QPoint(-20, -20));
        QCOMPARE(item->scaleAnimation()->duration(), 200);
        QCOMPARE(item->scaleAnimation()->endValue().toReal(), 1.0);
        QTRY_COMPARE(item->scale(), 1.0);
        QCOMPARE(f.nav->viewControllers().size(), 2);
        // The 95-point tiles keep the grid's 7-point inset.
        QCOMPARE(store->items().first()->mapTo(store, store->items().first()->tileRect().topLeft()).x(), 7);
        // Tile 5 opens the store menu with three slide-switch tabs.
        QTest::mouseClick(store->items().at(5), Qt::LeftButton);
        QVERIFY(f.settle(3));
        auto *menu = f.top<JRStoreMenuController>();
        QVERIFY(menu);
        QCOMPARE(menu->title(), QString::fromUtf8("商城"));
        QStringList titles;
        for (const auto &m : menu->slideSwitchView()->menus())
            titles << m->title;
        QCOMPARE(titles, (QStringList{QString::fromUtf8("套餐"), QString::fromUtf8("面受"), QString::fromUtf8("教辅")}));
        const auto pages = menu->subControllers();
        QCOMPARE(pages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Each page's products type equals its index, 0 to 2, and each page has 10 rows.
            QCOMPARE(pages.at(i)->productsType(), i);
            QCOMPARE(pages.at(i)->rows().size(), 10);
        }
        JRStoreProductsCell *row = pages.at(0)->rows().first();
        QCOMPARE(row->productsNameLabe()->text(), QString::fromUtf8("证券交易"));
        // The price text is rich text with a line-through. The line-through comes after "现价", so
        // only the former price that follows is struck through.
        QVERIFY(row->picUtil().contains(QStringLiteral("line-through")));
        // Only the former price is struck through.
        QVERIFY(row->picUtil().indexOf(QStringLiteral("line-through")) > row->picUtil().indexOf(QString::fromUtf8("现价")));

        // Row 3 of page 1 opens the detail screen for a face-to-face class, with its sign-up cell,
        // 60-high cells and 180-high header band.
        QTest::mouseClick(pages.at(1)->rows().at(3), Qt::LeftButton);
        QVERIFY(f.settle(4));
        auto *details = f.top<JRProductDetailsController>();
        QVERIFY(details);
        QCOMPARE(details->title(), QString::fromUtf8("面授详情"));
        QCOMPARE(details->cell(1, 0)->textLabel()->text(), QString::fromUtf8("我要报名"));
        QCOMPARE(details->cell(0, 3)->height(), 60);
        QCOMPARE(details->headerBand()->height(), 180);
        // Any row of a face-to-face class leads to the sign-up form.
        QTest::mouseClick(details->cell(0, 2), Qt::LeftButton);
        QVERIFY(f.settle(5));
        QVERIFY(f.top<JRRegistrationController>());
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(4));
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(3));

        // A row on page 2 opens a detail screen whose action cell reads 商品详情 instead of a sign-up.
        QTest::mouseClick(pages.at(2)->rows().first(), Qt::LeftButton);
        QVERIFY(f.settle(4));
        QCOMPARE(f.nav->topViewController()->title(), QString::fromUtf8("教辅详情"));
        QCOMPARE(f.top<JRProductDetailsController>()->cell(1, 0)->textLabel()->text(), QString::fromUtf8("商品详情"));
        f.nav->popToRootViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    void storeMenuWithoutNetwork()
    {
        // The status is forced to not reachable, so the menu shows its network view and builds no
        // pages. Tapping the view while still unreachable builds none either.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        auto *menu = new JRStoreMenuController;
        f.nav->pushViewController(menu, false);
        QVERIFY(f.settle(2));
        QVERIFY(menu->networkView());
        QVERIFY(menu->subControllers().isEmpty());
        QTest::mouseClick(menu->networkView(), Qt::LeftButton);
        QVERIFY(menu->subControllers().isEmpty());
        f.nav->popViewControllerAnimated(false);
        QVERIFY(f.settle(1));
    }

    // ---- sharing ----------------------------------------------------------------

    void shareSheet()
    {
        // Title and Description are given encoded with JRStringCipher::encodeText. The post
        // checked below carries the plain text, so sharing decodes them.
        auto article = ConsultingItem::initWithDict(QVariantMap{
            {"InfoId", "12"},
            {"Title", JRStringCipher::encodeText(QString::fromUtf8("基金从业考试新规"))},
            {"Description", JRStringCipher::encodeText(QString::fromUtf8("考试大纲调整要点"))}});
        QVERIFY(article);
        article->setShareLink(f.server->baseUrl() + QStringLiteral("/share/news/12"));

        JRShare::shareContent(f.root, article.get());
        QTRY_VERIFY(sheetButton(QString::fromUtf8("复制链接")));
        // The six choices come in this order, with 取消 last.
        QCOMPARE(sheetTitles(), (QStringList{QString::fromUtf8("复制链接"), QString::fromUtf8("在浏览器中打开"),
                                             QString::fromUtf8("发送邮件"), QString::fromUtf8("腾讯微博"),
                                             QString::fromUtf8("微信好友"), QString::fromUtf8("取消")}));
        QTest::mouseClick(sheetButton(QString::fromUtf8("复制链接")), Qt::LeftButton);
        // Copying puts the share link on the clipboard and confirms it with a toast.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), article->shareLink());
        QTRY_VERIFY(toasts().contains(QString::fromUtf8("链接已复制")));

        JRShare::shareContent(f.root, article.get());
        QTRY_VERIFY(sheetButton(QString::fromUtf8("在浏览器中打开")));
        QTest::mouseClick(sheetButton(QString::fromUtf8("在浏览器中打开")), Qt::LeftButton);
        // Opening in the browser goes through QDesktopServices and arrives in the catcher as the
        // share link.
        QTRY_COMPARE(m_urls.urls.size(), 1);
        QCOMPARE(m_urls.urls.first().toString(), article->shareLink());

        JRShare::shareContent(f.root, article.get());
        QTRY_VERIFY(sheetButton(QString::fromUtf8("腾讯微博")));
        QTest::mouseClick(sheetButton(QString::fromUtf8("腾讯微博")), Qt::LeftButton);
        QTRY_VERIFY(toasts().contains(QString::fromUtf8("分享成功")));
        QJsonArray posts = QJsonDocument::fromJson(f.server->get(QStringLiteral("/sns/posts")).body).array();
        QVERIFY(!posts.isEmpty());
        QJsonObject post = posts.last().toObject();
        QCOMPARE(post.value(QStringLiteral("title")).toString(), QString::fromUtf8("基金从业考试新规"));
        QCOMPARE(post.value(QStringLiteral("text")).toString(), QString::fromUtf8("考试大纲调整要点"));
        QCOMPARE(post.value(QStringLiteral("url")).toString(), article->shareLink());
        // Without a picture address the app's icon goes along.
        QVERIFY(post.value(QStringLiteral("image")).toString().startsWith(QStringLiteral("data:image/png;base64,")));

        // An open class: its description as title, the fixed text, its link.
        JRShare::shareOpenClass(f.root, QString::fromUtf8("公开课：证券市场基础"), QStringLiteral("http://example.org/c/3"));
        QTRY_VERIFY(sheetButton(QString::fromUtf8("发送邮件")));
        QTest::mouseClick(sheetButton(QString::fromUtf8("发送邮件")), Qt::LeftButton);
        QTRY_COMPARE(m_urls.urls.size(), 2);
        // QUrlQuery reads subject and body from the mailto URL, and FullyDecoded turns the
        // percent-encoding back into the text that was sent.
        const QUrlQuery mail(m_urls.urls.last());
        QCOMPARE(m_urls.urls.last().scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QString::fromUtf8("公开课：证券市场基础"));
        QCOMPARE(mail.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QString::fromUtf8("Lumidor-公开课\nhttp://example.org/c/3"));

        // Nothing to share: the sheet still opens, and there is no link to copy.
        JRShare::shareContent(f.root, nullptr);
        QTRY_VERIFY(sheetButton(QString::fromUtf8("复制链接")));
        QTest::mouseClick(sheetButton(QString::fromUtf8("复制链接")), Qt::LeftButton);
        QTRY_VERIFY(toasts().contains(QString::fromUtf8("没有可复制的链接")));
    }

    void shareSheetTakesItsKeys_data()
    {
        QTest::addColumn<bool>("toTheAppWindow");
        // The system may leave the keyboard with the app's window (no window manager
        // to hand it on) or give it to the sheet's own.
        QTest::newRow("keys to the app's window") << true;
        // The same checks run with the keys sent to either window.
        QTest::newRow("keys to the sheet's window") << false;
    }
    // Over an article the share sheet is modal to the keys as to the mouse: Tab goes
    // round its buttons, Return takes the focused one, Escape closes it alone.
    void shareSheetTakesItsKeys()
    {
        QFETCH(bool, toTheAppWindow);
        auto article = ConsultingItem::initWithDict(QVariantMap{
            {"InfoId", "12"}, {"Title", JRStringCipher::encodeText(QString::fromUtf8("基金从业考试新规"))}});
        QVERIFY(article);
        article->setShareLink(f.server->baseUrl() + QStringLiteral("/share/news/12"));
        // The line edit on a plain page holds focus before the sheet opens, so the last part of
        // the test can check that focus comes back to it.
        auto *page = new jr::ViewController;
        auto *field = new QLineEdit(page);
        f.nav->pushViewController(page, false);
        QVERIFY(f.settle(2));
        QApplication::setActiveWindow(f.window);
        QVERIFY(QTest::qWaitForWindowActive(f.window));
        field->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(field->hasFocus());
        // Clearing the clipboard makes sure the copy check cannot pass on a link left there by an
        // earlier test.
        QGuiApplication::clipboard()->clear();

        jr::ActionSheet *sheet = nullptr;
        // The QTRY_VERIFY inside this lambda only leaves the lambda if it fails. On success, sheet
        // is the newest visible sheet.
        const auto open = [&] {
            JRShare::shareContent(page, article.get());
            QTRY_VERIFY(!jr::ActionSheet::visibleSheets().isEmpty());
            sheet = jr::ActionSheet::visibleSheets().last();
        };
        // Sends the key to the app's window or the sheet's window, depending on the data row.
        const auto press = [&](Qt::Key key) {
            QWindow *to = toTheAppWindow ? f.window->windowHandle() : sheet->window()->windowHandle();
            QTest::keyClick(to, key);
        };
        // Returns the text of the focused button only if that button belongs to the sheet. Focus
        // anywhere else gives an empty string, which breaks the comparison below.
        const auto sheetFocus = [&]() -> QString {
            auto *button = qobject_cast<QPushButton *>(sheet->window()->focusWidget());
            return button && sheet->isAncestorOf(button) ? button->text() : QString();
        };

        open();
        // It comes up on its first choice; Tab goes round its own buttons.
        QStringList round{sheetFocus()};
        // Six presses of Tab over six buttons wrap round to the first, giving seven entries that
        // start and end on 复制链接.
        for (int i = 0; i < 6; ++i) {
            press(Qt::Key_Tab);
            round << sheetFocus();
        }
        QCOMPARE(round, (QStringList{QString::fromUtf8("复制链接"), QString::fromUtf8("在浏览器中打开"),
                                     QString::fromUtf8("发送邮件"), QString::fromUtf8("腾讯微博"),
                                     QString::fromUtf8("微信好友"), QString::fromUtf8("取消"),
                                     QString::fromUtf8("复制链接")}));
        QVERIFY(sheet->isShowing());
        // Return takes the focused button, 复制链接: the link is copied, the sheet closes and the page
        // stays on top.
        press(Qt::Key_Return);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), article->shareLink());
        QVERIFY(jr::ActionSheet::visibleSheets().isEmpty());
        QCOMPARE(f.nav->topViewController(), page);

        open();
        // Escape closes only the sheet. The page stays at depth 2.
        press(Qt::Key_Escape);
        QTRY_VERIFY(jr::ActionSheet::visibleSheets().isEmpty());
        QVERIFY(f.settle(2));
        QCOMPARE(f.nav->topViewController(), page);
        // The keys are the page's again: Escape now leaves it.
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Escape);
        QVERIFY(f.settle(1));
    }
};

JR_TEST_GUI_MAIN(TestSettingsScreens)
#include "tst_settings_screens.moc"
