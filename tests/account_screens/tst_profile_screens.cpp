// The personal centre and the profile changes, through the real screens against
// the stand-in server: bound rows, avatar from a file with its square crop and
// PNG upload, logout, and the changes of password, names, phone and e-mail.
// Six programs share this source, each well inside its time: the screens; the
// changes (JR_PROFILE_CHANGES); a change whose reply is slow (JR_PROFILE_SLOW_CHANGES);
// a change whose answer is lost, read back from the profile (JR_PROFILE_LOST_ANSWERS);
// a change whose answer is lost, checked before it goes again (JR_PROFILE_LOST_CHANGES);
// the other replies lost: names, codes, avatars, another user's (JR_PROFILE_LOST_REPLIES).
#include "account/screens/JRAvatarCropController.h"
#include "account/screens/JRCaptchaEntryScreens.h"
#include "account/screens/JRChangePasswordController.h"
#include "account/screens/JRChangeEmailController.h"
#include "account/screens/JRChangePhoneController.h"
#include "account/screens/JRChangeUserInfoController.h"
#include "account/screens/JRCodeScreen.h"
#include "account/screens/JRForgotPasswordController.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "account/screens/JRRegistrInfoViewController.h"
#include "account/screens/JRRegistrViewController.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/ActionSheet.h"
#include "tests/account_screens/ScreenFixture.h"

#include <QAccessible>
#include "ui/core/JRStringCipher.h"

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <QKeySequence>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

using jr::test::ScreenFixture;

// Qt Test case class whose private slots run as test functions: initTestCase runs once, and init
// and cleanup wrap every test. The preprocessor decides which slots exist. With none of the
// JR_PROFILE_* macros defined, the program holds the centre and form tests. Each macro instead
// compiles exactly one group: the changes, slow replies, lost answers, lost changes or lost
// replies.
class TestProfileScreens : public QObject {
    Q_OBJECT
    ScreenFixture f;
    // Directory for the picture files that the avatar tests write. QTemporaryDir deletes it with
    // its contents when the test object goes.
    QTemporaryDir m_files;
    // Every call reaches the same shared JRCenterInfo, so a member set here is what the screens
    // read and show, and a change the screens make is what the tests compare against.
    JRCenterInfo &user() { return JRCenterInfo::sharedInstance(); }

    // Creates a fresh centre and pushes it over what is on screen. Its pointer is returned so
    // tests can reach its cells. Several callers wait about 300 ms after this, because opening the
    // centre starts a profile refresh that would otherwise overwrite values set during the test.
    JRPersonalCenterController *openCentre()
    {
        auto *centre = new JRPersonalCenterController;
        f.push(centre);
        return centre;
    }

    // The userJson record of the last UpdateUser, opened.
    QJsonObject lastUpdateRecord()
    {
        // Takes the body of the most recent UpdateUser request. It reads that body as a
        // URL-encoded form and fully decodes the userJson item. It then opens the sealed text with
        // JRStringCipher and parses the JSON. If any step yields something that is not a JSON
        // object, object() returns an empty QJsonObject, so callers see missing members rather
        // than a crash.
        const auto req = f.server->lastRequest(QStringLiteral("UpdateUser"));
        const QUrlQuery form(QString::fromUtf8(req.body));
        const QString sealed = form.queryItemValue(QStringLiteral("userJson"), QUrl::FullyDecoded);
        return QJsonDocument::fromJson(JRStringCipher::openSealed(sealed).toUtf8()).object();
    }

    // Sets the demo account's password back to demo2026 through the web client. Later tests type
    // demo2026 as the old password, so every test that changed it must call this with the new one.
    // If the callback does not come within 5 s, QVERIFY records the failure and leaves this helper
    // only.
    void restoreDemoPassword(const QString &from)
    {
        // Stays empty until the callback runs, which tells "no answer yet" apart from an answer
        // that said no.
        std::optional<bool> done;
        AFWebServiceClient::sharedClient()->changePasswordWithUserID(
            user().UserId(), from, QStringLiteral("demo2026"), [&](const jr::WebServiceResult &r) { done = r.ok(); });
        QVERIFY(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
    }

    // The form a table row names by its title (修改邮箱 for any other).
    static JRAccountScreen *formNamed(const QString &screen)
    {
        // Matching is on exact titles. Any title not listed here, 修改邮箱 included, falls through to
        // the e-mail change. The editor's first argument is 0 because the tests use 0 for the
        // nickname editor and 1 for the name editor.
        if (screen == QString::fromUtf8("登录"))
            return new JRLoginController;
        if (screen == QString::fromUtf8("注册"))
            return new JRRegistrViewController;
        if (screen == QString::fromUtf8("注册信息"))
            return new JRRegistrInfoViewController;
        if (screen == QString::fromUtf8("忘记密码"))
            return new JRForgotPasswordController;
        if (screen == QString::fromUtf8("新密码"))
            return new JRFixPasswordController;
        if (screen == QString::fromUtf8("修改密码"))
            return new JRChangePasswordController;
        if (screen == QString::fromUtf8("昵称"))
            return new JRChangeUserInfoController(0, [] {});
        if (screen == QString::fromUtf8("修改手机号码"))
            return new JRChangePhoneController;
        return new JRChangeEmailController;
    }

    // A change screen filled in up to its last step over the centre: the editor of the
    // nickname, or the phone or e-mail change with its code, or the password change.
    // The button that sends it and the web method that stores it.
    struct Change {
        // The change screen as pushed, kept as its base type so callers can track it with a
        // QPointer and compare it with the top of the stack.
        jr::ViewController *screen = nullptr;
        // The button whose press sends the last step. For the code screens this is the captcha
        // button again, which submits the typed code once the code field shows.
        QAbstractButton *send = nullptr;
        // Web method name that carries the change. Tests set server faults on it and count its
        // requests.
        QString method;
        std::function<QString()> stored; // what the user holds of it now
        QString value;                   // what the change asks for
    };
    // Builds one ready-to-send change of the given kind and pushes its screen over whatever is on
    // top. The value always differs from what the user holds: the nickname and e-mail get a random
    // number, the phone a random 8-digit tail, and the password moves from demo2026 to next2026. A
    // caller that sends the password change must restore demo2026 afterwards.
    Change fillChange(const QString &which)
    {
        Change c;
        if (which == QString::fromUtf8("昵称")) {
            auto *editor = new JRChangeUserInfoController(0, {});
            editor->setStr(user().NickName());
            f.push(editor);
            // bounded(100000) gives 0 to 99999, so the value reads like 慢回复4821 and is unlikely to
            // equal the current nickname.
            c.value = QString::fromUtf8("慢回复%1").arg(QRandomGenerator::global()->bounded(100000));
            f.type(editor->contentView(), c.value);
            // The braces are evaluated into a temporary before the assignment, so reading c.value
            // inside them still sees the value just typed.
            c = {editor, editor->saveButton(), QStringLiteral("UpdateUser"), [this] { return user().NickName(); }, c.value};
        } else if (which == QString::fromUtf8("修改密码")) {
            auto *screen = new JRChangePasswordController;
            f.push(screen);
            f.type(screen->oldPasswordTextField(), QStringLiteral("demo2026"));
            f.type(screen->newPasswordTextField(), QStringLiteral("next2026"));
            f.type(screen->repeatpasswordFieldView(), QStringLiteral("next2026"));
            // The password is read back from the user's PassWord, and next2026 is what the screen
            // must leave there.
            c = {screen, screen->submitButton(), QStringLiteral("ChangePassword"), [this] { return user().PassWord(); },
                 QStringLiteral("next2026")};
        } else {
            // The phone and e-mail changes share the JRCodeScreen steps: type the target, ask for
            // a code, wait for the code field, then type the code the server issued.
            const bool phone = which == QString::fromUtf8("修改手机号码");
            JRCodeScreen *screen = nullptr;
            if (phone) {
                auto *change = new JRChangePhoneController;
                change->setCurrentPhone(user().Mobile());
                screen = change;
                // bounded(9000000) gives 0 to 8999999, so the tail is 10000000 to 18999999. For
                // example 1234567 gives 11234567, and the number is 13711234567: eleven digits
                // beginning 137.
                c.value = QStringLiteral("137%1").arg(10000000 + QRandomGenerator::global()->bounded(9000000));
            } else {
                auto *change = new JRChangeEmailController;
                change->setCurrentEmailNum(user().Email());
                screen = change;
                c.value = QStringLiteral("slow%1@jrstudy.cn").arg(QRandomGenerator::global()->bounded(100000));
            }
            f.push(screen);
            // phoneTextField and emailTextField are reached through the concrete types, so the
            // cast follows the same phone flag that chose the screen.
            f.type(phone ? static_cast<JRChangePhoneController *>(screen)->phoneTextField()
                         : static_cast<JRChangeEmailController *>(screen)->emailTextField(),
                   c.value);
            f.tap(screen->captchaBtn());
            // QTRY_VERIFY_WITH_TIMEOUT returns from the enclosing function on failure. A bare
            // return does not compile in a function returning Change, so the waits sit in an
            // immediately called void lambda. On failure the failure is still recorded and
            // fillChange goes on.
            [&] {
                // Both must hold before the code is typed: the code field has to be shown, and the
                // progress HUD of the code request has to be gone.
                QTRY_VERIFY_WITH_TIMEOUT(!screen->codeField()->isHidden(), 5000);
                QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 5000);
            }();
            // latestCode gives the code the test server last issued for this exact phone or
            // address, so the typed code is one the server accepts.
            f.type(screen->codeField(), f.server->latestCode(c.value));
            // Copied out first because the aggregate below replaces all of c, value included.
            const QString value = c.value;
            // BindMobile or BindEmail is the method that stores the new target once the code is
            // checked. stored reads the matching member so callers can wait for it to become
            // value.
            c = {screen, screen->captchaBtn(), phone ? QStringLiteral("BindMobile") : QStringLiteral("BindEmail"),
                 [this, phone] { return phone ? user().Mobile() : user().Email(); }, value};
        }
        return c;
    }

    // Shared _data body for the tests that run once per change kind. Each row is named by the
    // Chinese title that fillChange takes as which.
    static void changeScreens()
    {
        QTest::addColumn<QString>("which");
        for (const char *name : {"昵称", "修改手机号码", "修改邮箱", "修改密码"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }

private Q_SLOTS:
    void initTestCase() { f.setUp(); }
    // Before every test the screen tree is built anew and the demo user logged in. A login that
    // returns an empty string fails the test here, before any screen is touched.
    void init()
    {
        f.buildTree();
        QVERIFY(!f.loginDemo().isEmpty());
    }
    void cleanup()
    {
        // The chooser is cleared so that a picture path set by one avatar test never reaches a
        // later test that opens the sheet.
        f.tearDownTree();
        JRPersonalCenterController::setImageFileChooser({});
    }

#if !defined(JR_PROFILE_SLOW_CHANGES) && !defined(JR_PROFILE_LOST_CHANGES) && !defined(JR_PROFILE_CHANGES) \
    && !defined(JR_PROFILE_LOST_ANSWERS) && !defined(JR_PROFILE_LOST_REPLIES)
    // Rows show the user and follow every change of it, the refresh on opening included.
    void centreRowsFollowTheUser()
    {
        // A value the server never holds. When the row later shows 小金, the opening refresh has
        // landed.
        user().setNickName(QStringLiteral("stale"));
        JRPersonalCenterController *centre = openCentre();
        QCOMPARE(centre->title(), QString::fromUtf8("用户中心"));
        // Phone and address are the demo account's bound values, shown at once from the user
        // without waiting for the refresh.
        QCOMPARE(centre->cell(JRPersonalCenterController::PhoneRow)->contentLable()->text(), QStringLiteral("13800138000"));
        QCOMPARE(centre->cell(JRPersonalCenterController::EmailRow)->contentLable()->text(), QStringLiteral("demo@jrstudy.cn"));
        // The refresh on loading brings the server's nickname back.
        QTRY_COMPARE_WITH_TIMEOUT(centre->cell(JRPersonalCenterController::NickNameRow)->contentLable()->text(),
                                  QString::fromUtf8("小金"), 5000);
        // Checked right away, not with QTRY: a change of the user reaches the row without
        // reopening the centre.
        user().setMobile(QStringLiteral("13700000000"));
        QCOMPARE(centre->cell(JRPersonalCenterController::PhoneRow)->contentLable()->text(), QStringLiteral("13700000000"));
        QTest::qWait(200);
        f.shot(centre, QStringLiteral("personal_centre"));
    }

    // Every row shows its "›" whole at its right end, on the row's white.
    void rowsShowTheirChevrons()
    {
        JRPersonalCenterController *centre = openCentre();
        // Walks the Row values as integers from AvatarRow to PasswordRow, which relies on the rows
        // between them being consecutive.
        for (int row = JRPersonalCenterController::AvatarRow; row <= JRPersonalCenterController::PasswordRow; ++row) {
            JRUserInfoCell *cell = centre->cell(JRPersonalCenterController::Row(row));
            QLabel *chevron = cell->accessoryView();
            QVERIFY(chevron->isVisible());
            // The chevron's rectangle must lie wholly inside the cell, so it is not cut off at the
            // right edge.
            QVERIFY(cell->rect().contains(chevron->geometry()));
            // Counts pixels darker than gray 220 inside the chevron's own rectangle. A blank or
            // white-on-white label gives 0 and fails. A drawn "›" gives at least a handful, and 6
            // is the floor.
            const QImage shot = cell->grab(chevron->geometry()).toImage();
            int ink = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    ink += qGray(shot.pixel(x, y)) < 220;
            QVERIFY2(ink >= 6, qPrintable(QStringLiteral("row %1: %2 dark pixels").arg(row).arg(ink)));
        }
    }

    // The rows are buttons to the keys too: Tab reaches them, Enter or Space opens them.
    void rowsAreOpenedFromTheKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void rowsAreOpenedFromTheKeys()
    {
        QFETCH(int, key);
        JRPersonalCenterController *centre = openCentre();
        // Focus and key events only go to widgets of the active window, so the test window is made
        // active before any Tab is sent.
        QApplication::setActiveWindow(f.window);
        JRUserInfoCell *password = centre->cell(JRPersonalCenterController::PasswordRow);
        QTRY_VERIFY(centre->isVisible());
        // Starts on the nickname row. The Tabs below must then pass through name, phone and e-mail
        // to reach the password row.
        centre->cell(JRPersonalCenterController::NickNameRow)->setFocus(Qt::TabFocusReason);
        QStringList reached;
        // At most 10 Tabs. If focus never reaches the password row, the loop still ends and the
        // message below lists every accessible name passed on the way.
        for (int i = 0; i < 10 && QApplication::focusWidget() != password; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->accessibleName();
        }
        QVERIFY2(QApplication::focusWidget() == password, qPrintable(reached.join(QLatin1Char(','))));
        // Each stop on the way says what it is.
        QCOMPARE(reached, QStringList({QString::fromUtf8("姓名"), QString::fromUtf8("电话"), QString::fromUtf8("邮箱"),
                                       QString::fromUtf8("修改密码")}));
        // The name a screen reader gets from the accessibility interface, not only the widget's
        // accessibleName, must be the row's title.
        QCOMPARE(QAccessible::queryAccessibleInterface(password)->text(QAccessible::Name), QString::fromUtf8("修改密码"));
        // Key_Return or Key_Space from the data row, pressed on the focused row alone with no
        // mouse.
        QTest::keyClick(password, Qt::Key(key));
        QTRY_COMPARE(f.nav->topViewController()->title(), QString::fromUtf8("修改密码"));
    }

    // On a wide window the rows are a column in the middle, not a row across it.
    void wideWindowKeepsAColumn()
    {
        JRPersonalCenterController *centre = openCentre();
        // At 1280 wide the rows must not stretch across the window. The phone cell is expected at
        // 680.
        f.window->resize(1280, 900);
        QTRY_COMPARE(centre->width(), 1280);
        JRUserInfoCell *cell = centre->cell(JRPersonalCenterController::PhoneRow);
        QTRY_COMPARE(cell->width(), 680);
        const QRect inScreen(cell->mapTo(centre, QPoint()), cell->size());
        // Compares the left margin with the right margin. With the cell centred, left is 300 and
        // right() is 300+680-1=979, so the right margin is 1280-979-1=300 and the difference is 0.
        // Up to 20 is allowed for a scroll bar's width.
        QVERIFY(qAbs(inScreen.left() - (centre->width() - inScreen.right() - 1)) <= 20); // the scroll bar's room
        // Title, value and "›" stay together in it.
        QVERIFY(cell->contentLable()->geometry().right() < cell->accessoryView()->geometry().left());
        QVERIFY(cell->accessoryView()->geometry().right() < cell->width());
        // Back to the phone size that the other tests assume. The window is shared across tests.
        f.window->resize(375, 667);
        QTRY_COMPARE(cell->width(), 375);
    }

    // A long address shows from its start: whole where the row has room, else cut at
    // its end with "…"; the same after a resize made while the centre was covered.
    void longEmailKeepsItsStart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("whileHidden");
        // Five rows. At 320 and 375 the address is too wide for its label and must be cut. At 1280
        // it fits whole. Two rows repeat sizes with the resize done while another screen covers
        // the centre.
        QTest::newRow("320x480") << QSize(320, 480) << false << false;
        QTest::newRow("375x667") << QSize(375, 667) << false << false;
        QTest::newRow("1280x900") << QSize(1280, 900) << true << false;
        QTest::newRow("1280x900, resized while covered") << QSize(1280, 900) << true << true;
        QTest::newRow("320x480, resized while covered") << QSize(320, 480) << false << true;
    }
    void longEmailKeepsItsStart()
    {
        QFETCH(QSize, size);
        QFETCH(bool, whole);
        QFETCH(bool, whileHidden);
        const QString email = QStringLiteral("wang.xiaojin.2026.exam@finance-study.example.cn");
        // Set to a value the server does not hold, so that seeing 小金 below marks the end of the
        // opening refresh. The address set afterwards is then not overwritten by that refresh.
        user().setNickName(QStringLiteral("stale"));
        JRPersonalCenterController *centre = openCentre();
        // After the refresh the opening asks for, which brings the server's address.
        QTRY_COMPARE_WITH_TIMEOUT(centre->cell(JRPersonalCenterController::NickNameRow)->contentLable()->text(),
                                  QString::fromUtf8("小金"), 5000);
        user().setEmail(email);
        // A plain view controller pushed over the centre hides it during the resize. Popping it
        // without animation shows the centre again, which must then lay out for the new width.
        if (whileHidden)
            f.push(new jr::ViewController);
        f.window->resize(size);
        if (whileHidden)
            f.nav->popViewControllerAnimated(false);
        QTRY_COMPARE(centre->width(), size.width());
        QTRY_VERIFY(centre->isVisible());
        JRUserInfoCell *cell = centre->cell(JRPersonalCenterController::EmailRow);
        JRValueLabel *value = cell->contentLable();
        // geometry().right() is x+width-1, so a label ending 35 px before the cell's edge has
        // right() == width-36. For a 375 cell that is 339.
        QTRY_COMPARE(value->geometry().right(), cell->width() - 35 - 1);
        QCOMPARE(value->text(), email);
        // text() keeps the whole address; shownText() is what gets painted.
        const QString shown = value->shownText();
        if (whole) {
            QCOMPARE(shown, email);
        } else {
            // Cut at the end: the last character is U+2026, everything before it is the start of
            // the address, and more than 10 characters remain so the start stays readable.
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            QVERIFY(email.startsWith(shown.chopped(1)));
            QVERIFY(shown.size() > 10);
        }
        // What is painted fits the label, and the title keeps its place.
        QVERIFY(value->fontMetrics().horizontalAdvance(shown) <= value->width());
        QVERIFY(value->geometry().left() > cell->classLable()->geometry().right());
        // However it is cut on screen, assistive technology reads the whole address.
        QCOMPARE(QAccessible::queryAccessibleInterface(value)->text(QAccessible::Name), email);
        f.window->resize(375, 667);
    }

    void formsKeepAColumn_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QSize>("size");
        // 8 screens times 3 sizes give 24 rows, each named like "登录 320x480".
        const QStringList screens{"登录", "注册", "注册信息", "忘记密码", "修改密码", "昵称", "修改手机号码", "修改邮箱"};
        for (const QString &screen : screens)
            for (const QSize &size : {QSize(320, 480), QSize(375, 667), QSize(1280, 900)})
                QTest::addRow("%s %dx%d", qPrintable(screen), size.width(), size.height()) << screen << size;
    }

    // Every form is laid out for the width it gets: edge to edge on a phone, and a
    // column of at most 480 in the middle of a wide window, its fields and buttons in it.
    void formsKeepAColumn()
    {
        QFETCH(QString, screen);
        QFETCH(QSize, size);
        // A new form of the named kind. The window is resized before the push, so the first layout
        // already has the width.
        JRAccountScreen *form = formNamed(screen);
        f.window->resize(size);
        f.push(form);
        QTRY_COMPARE(form->width(), size.width());
        // The column is the window width up to 480. At 320 the allowed rectangle starts at x 0 and
        // is 320 wide. At 1280 it starts at (1280-480)/2 = 400 and ends at 879.
        const int column = qMin(size.width(), 480);
        const QRect allowed((size.width() - column) / 2, 0, column, form->height());
        int seen = 0;
        for (QWidget *w : form->findChildren<QWidget *>()) {
            // Only visible text fields and buttons are checked. Labels and containers may span the
            // whole width.
            if (!w->isVisible() || !(qobject_cast<JRFormTextField *>(w) || qobject_cast<QAbstractButton *>(w)))
                continue;
            // A widget whose parent is a JRFormTextField is part of that field, so its own
            // position is not checked; the field's rectangle already is.
            if (qobject_cast<JRFormTextField *>(w->parentWidget()))
                continue; // the field's own indicator
            const QRect r(w->mapTo(form, QPoint()), w->size());
            QVERIFY2(allowed.contains(r), qPrintable(QStringLiteral("%1 %2 at %3,%4 %5x%6")
                                                         .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                                                         .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
            ++seen;
        }
        // At least one checked widget, so a form with nothing visible cannot pass.
        QVERIFY(seen >= 1);
        // The widest field fills the column.
        int widest = 0;
        for (auto *field : form->findChildren<JRFormTextField *>())
            if (field->isVisible())
                widest = qMax(widest, field->width());
        // Fields must use the column, not just fit in it: at least 400 wide at 1280 and at least
        // 240 at 320.
        QVERIFY(widest >= column - 80);
    }

    // Return in a form's field moves on to the next field, and in the last one presses
    // the form's send or its next step, once, as a tap would.
    void returnInAFieldMovesOnOrPresses_data()
    {
        QTest::addColumn<QString>("screen");
        // Object names of the fields in the order Return moves through them. The last is where
        // Return presses the button.
        QTest::addColumn<QStringList>("fields"); // in order; Return in the last presses `button`
        QTest::addColumn<QString>("button");
        // Turns a list of Latin-1 names into a QStringList for the rows below.
        const auto names = [](std::initializer_list<const char *> list) {
            QStringList out;
            for (const char *n : list)
                out << QString::fromLatin1(n);
            return out;
        };
        QTest::newRow("登录") << QString::fromUtf8("登录") << names({"userNameFieldView", "passwordFieldView"})
                            << QStringLiteral("loginButton");
        // Screens whose only field is a phone number or address press the captcha button from it,
        // since asking for a code is their next step.
        QTest::newRow("注册 手机号") << QString::fromUtf8("注册") << names({"phoneFieldView"}) << QStringLiteral("captchaBtn");
        QTest::newRow("注册 账号信息") << QString::fromUtf8("注册信息")
                                 << names({"userNameFieldView", "passwordFieldView", "repeatpasswordFieldView", "emailFieldView"})
                                 << QStringLiteral("registrBtn");
        QTest::newRow("忘记密码 手机号") << QString::fromUtf8("忘记密码") << names({"inputField"}) << QStringLiteral("captchaBtn");
        QTest::newRow("忘记密码 新密码") << QString::fromUtf8("新密码")
                                  << names({"oldPasswordTextField", "newPasswordTextField"}) << QStringLiteral("submitButton");
        QTest::newRow("修改密码") << QString::fromUtf8("修改密码")
                              << names({"oldPasswordTextField", "newPasswordTextField", "repeatpasswordFieldView"})
                              << QStringLiteral("submitButton");
        QTest::newRow("昵称") << QString::fromUtf8("昵称") << names({"contentView"}) << QStringLiteral("saveButton");
        QTest::newRow("修改手机号码") << QString::fromUtf8("修改手机号码") << names({"inputField"}) << QStringLiteral("captchaBtn");
        QTest::newRow("修改邮箱") << QString::fromUtf8("修改邮箱") << names({"inputField"}) << QStringLiteral("captchaBtn");
    }
    void returnInAFieldMovesOnOrPresses()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, fields);
        QFETCH(QString, button);
        JRAccountScreen *form = formNamed(screen);
        f.push(form);
        QApplication::setActiveWindow(f.window);
        // The bar's 保存 lives in the bar, not in the form.
        auto *target = f.window->findChild<QAbstractButton *>(button);
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible());
        // Counts clicked signals, so a press by Return counts the same as a tap.
        QSignalSpy pressed(target, &QAbstractButton::clicked);
        for (int i = 0; i < fields.size(); ++i) {
            auto *field = form->findChild<JRFormTextField *>(fields.at(i));
            QVERIFY2(field, qPrintable(fields.at(i)));
            // Each field gets focus explicitly before its Return, so the check below tests what
            // Return does, not where focus happened to be.
            field->textField()->setFocus();
            QTRY_VERIFY(field->textField()->hasFocus());
            QTest::keyClick(field->textField(), Qt::Key_Return);
            // For every field but the last, Return must move focus to the next named field and
            // press nothing.
            if (i + 1 < fields.size()) {
                QVERIFY2(form->findChild<JRFormTextField *>(fields.at(i + 1))->textField()->hasFocus(),
                         qPrintable(fields.at(i)));
                QCOMPARE(pressed.count(), 0);
            }
        }
        QCOMPARE(pressed.count(), 1);
        // Whatever came of it (a field's alert, a request's HUD), the press was one.
        QTest::qWait(100);
        QCOMPARE(pressed.count(), 1);
        // Closes any alert from the press, such as one for an empty field, so nothing is left over
        // for cleanup.
        f.closeAlerts();
    }

    void rowsOpenTheirScreens_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        // The avatar row is left out because it opens a sheet rather than a screen. Each row here
        // is paired with the title of the screen it opens.
        QTest::newRow("nickname") << int(JRPersonalCenterController::NickNameRow) << QString::fromUtf8("昵称");
        QTest::newRow("name") << int(JRPersonalCenterController::NameRow) << QString::fromUtf8("姓名");
        QTest::newRow("phone") << int(JRPersonalCenterController::PhoneRow) << QString::fromUtf8("修改手机号码");
        QTest::newRow("e-mail") << int(JRPersonalCenterController::EmailRow) << QString::fromUtf8("修改邮箱");
        QTest::newRow("password") << int(JRPersonalCenterController::PasswordRow) << QString::fromUtf8("修改密码");
    }

    void rowsOpenTheirScreens()
    {
        QFETCH(int, row);
        QFETCH(QString, title);
        JRPersonalCenterController *centre = openCentre();
        QTest::mouseClick(centre->cell(JRPersonalCenterController::Row(row)), Qt::LeftButton);
        QTRY_COMPARE(f.nav->topViewController()->title(), title);
        // Screenshot named by the row's integer value, for example change_2.
        f.shot(f.nav->topViewController(), QStringLiteral("change_%1").arg(row));
        // The nickname and name rows open the same editor class. It must arrive filled with the
        // current value of the row it came from.
        if (auto *editor = qobject_cast<JRChangeUserInfoController *>(f.nav->topViewController()))
            QCOMPARE(editor->contentView()->textField()->text(), row == JRPersonalCenterController::NickNameRow
                                                                     ? user().NickName() : user().Name());
        // The phone change must know the bound number, so that typing that same number can be
        // refused.
        if (auto *phone = qobject_cast<JRChangePhoneController *>(f.nav->topViewController()))
            QCOMPARE(phone->currentPhone(), user().Mobile());
    }

    // The avatar: a picture file, cropped square, uploaded as PNG, then stored and announced once.
    void avatarFromFile()
    {
        // A 300 by 200 picture, wider than tall, so the result can only be square if it was
        // cropped.
        QImage wide(300, 200, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        const QString path = m_files.filePath(QStringLiteral("me.jpg"));
        QVERIFY(wide.save(path));
        // The chooser returns the file's path straight away, so no dialog is shown.
        JRPersonalCenterController::setImageFileChooser([path](QWidget *) { return path; });
        JRPersonalCenterController *centre = openCentre();
        QTest::qWait(300); // let the opening refresh land
        const QString before = user().Avatar();
        QTest::mouseClick(centre->cell(JRPersonalCenterController::AvatarRow), Qt::LeftButton);
        QTRY_COMPARE(jr::ActionSheet::visibleSheets().size(), 1);
        jr::ActionSheet *sheet = jr::ActionSheet::visibleSheets().first();
        QCOMPARE(sheet->title(), QString::fromUtf8("设置一张好看的头像吧"));
        // Exactly two buttons, the album and cancel.
        QCOMPARE(sheet->numberOfButtons(), 2); // no camera on a desktop
        QCOMPARE(sheet->buttonTitleAtIndex(0), QString::fromUtf8("从相册选取"));
        QCOMPARE(sheet->buttonTitleAtIndex(1), QString::fromUtf8("取消"));
        f.shot(centre, QStringLiteral("avatar_sheet"));
        sheet->clickButtonAtIndex(0);
        QTRY_VERIFY(qobject_cast<JRAvatarCropController *>(f.nav->topViewController()));
        auto *crop = qobject_cast<JRAvatarCropController *>(f.nav->topViewController());
        f.shot(crop, QStringLiteral("avatar_crop"));

        // The spy starts right before 选取, so only announcements made by the upload are counted.
        QSignalSpy profile(&user(), &JRCenterInfo::profileChanged);
        QTest::mouseClick(crop->chooseButton(), Qt::LeftButton);
        QTRY_COMPARE(f.hudText(), QString::fromUtf8("正在修改头像"));
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改头像成功"), 5000);
        // Width equal to height proves the crop was made square from the 300 by 200 source.
        QCOMPARE(centre->photo().width(), centre->photo().height());
        // The data held for upload begins with the PNG file signature, whatever the source file's
        // format.
        QVERIFY(centre->photoData().startsWith("\x89PNG"));
        QTRY_VERIFY_WITH_TIMEOUT(user().Avatar() != before, 3000);
        QVERIFY(user().Avatar().contains(QStringLiteral("/avatars/")));
        // The new avatar address is also persisted under the Avatar key, so it survives a restart.
        QCOMPARE(jr::UserDefaults::standard().objectForKey(QStringLiteral("Avatar")).toString(), user().Avatar());
        // Exactly one profileChanged for one upload: the avatar is announced neither twice nor
        // zero times.
        QCOMPARE(profile.count(), 1);
        QVERIFY(user().isLogin());
    }

    // The first screen of each of the login's flows, opened by the keys, has them on a
    // named field of its own when it shows.
    void flowScreensArriveWithTheKeys_data()
    {
        QTest::addColumn<QString>("opener"); // the control pressed on the login
        QTest::addColumn<QString>("keysOn");
        QTest::newRow("注册") << "registrButton" << QString::fromUtf8("请输入您注册手机号码");
        QTest::newRow("忘记密码") << "forgetButton" << QString::fromUtf8("输入手机号");
    }
    void flowScreensArriveWithTheKeys()
    {
        QFETCH(QString, opener);
        QFETCH(QString, keysOn);
        // Logged out, so the login screen and its links to registration and recovery are what is
        // tested.
        user().setIsLogin(false);
        auto *login = new JRLoginController;
        f.push(login);
        QApplication::setActiveWindow(f.window);
        auto *control = login->findChild<QWidget *>(opener);
        QVERIFY(control);
        control->setFocus(Qt::TabFocusReason);
        // Return goes to the window handle rather than a widget, so it is delivered to whatever
        // has focus, as a real key press is.
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(f.nav->topViewController() != login);
        // Focus is checked only after the push animation ends, when the new screen is in place.
        QTRY_VERIFY(!f.nav->isAnimating());
        jr::ViewController *shown = f.nav->topViewController();
        QWidget *keys = nullptr;
        // Waits for a focus widget that is visible and reachable by Tab. The assignment inside the
        // condition keeps it for the checks below.
        QTRY_VERIFY((keys = QApplication::focusWidget()) && keys->isVisible() && (keys->focusPolicy() & Qt::TabFocus));
        const QString name = QAccessible::queryAccessibleInterface(keys)->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(keys->metaObject()->className()));
        // The focus must sit inside the screen just shown, not be left on the login or on nothing.
        QVERIFY(shown->isAncestorOf(keys));
        // Both data rows give a name, so in practice the name is always compared.
        if (!keysOn.isEmpty())
            QCOMPARE(name, keysOn);
    }

    // The avatar by the keys alone: the row, the sheet's 从相册选取, then the crop, whose
    // keys land on 选取; Tab goes round 选取 and 返回, each pressed by Return or Space.
    void avatarCropByKeys_data()
    {
        // true runs the chooser inside a modal dialog that takes the keys while it is open.
        QTest::addColumn<bool>("fileWindow"); // the file is chosen in a window of its own
        // Tokens separated by spaces. Each is parsed by QKeySequence into one key with its
        // modifiers.
        QTest::addColumn<QString>("keys");     // pressed once the crop is up
        // Whether the keys end in an upload (选取) or in going back (返回) without one.
        QTest::addColumn<bool>("chosen");      // the square goes up
        QTest::newRow("选取 by Return") << false << "Return" << true;
        QTest::newRow("选取 by Space") << false << "Space" << true;
        QTest::newRow("Tab round to 选取, Return") << false << "Tab Tab Return" << true;
        QTest::newRow("返回 by Shift+Tab, Space") << false << "Shift+Tab Space" << false;
        QTest::newRow("选取 by Return after the file window") << true << "Return" << true;
    }
    void avatarCropByKeys()
    {
        QFETCH(bool, fileWindow);
        QFETCH(QString, keys);
        QFETCH(bool, chosen);
        QImage wide(300, 200, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        const QString path = m_files.filePath(QStringLiteral("keys.png"));
        QVERIFY(wide.save(path));
        JRPersonalCenterController::setImageFileChooser([path, fileWindow](QWidget *parent) {
            // Without fileWindow the chooser returns the path directly. With it, a modal dialog
            // runs first, in its own event loop.
            if (fileWindow) {
                // A window of its own takes the keys while the file is picked, as the
                // file dialog does, and gives them to nobody when it goes.
                QDialog picker(parent->window());
                picker.setWindowTitle(QString::fromUtf8("从相册选取"));
                // Runs once the dialog's loop starts: it makes the dialog active, accepts it, then
                // leaves no window active. After that the crop screen must take the keys back
                // itself. The picker is the context object, so the call is dropped if the picker
                // is already gone.
                QTimer::singleShot(0, &picker, [&picker] {
                    QApplication::setActiveWindow(&picker);
                    picker.accept();
                    QApplication::setActiveWindow(nullptr);
                });
                picker.exec();
            }
            return path;
        });
        JRPersonalCenterController *centre = openCentre();
        QApplication::setActiveWindow(f.window);
        QTest::qWait(300); // its opening refresh lands first
        // Accessible name of the focused widget, or an empty string when nothing has focus.
        const auto keysName = [] {
            QWidget *w = QApplication::focusWidget();
            return w ? QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name) : QString();
        };
        const auto press = [this](const QString &sequence) {
            for (const QString &token : sequence.split(QLatin1Char(' '))) {
                // Only the first key of each parsed sequence is used, and it is sent to the
                // window, not a widget.
                const QKeyCombination k = QKeySequence::fromString(token)[0];
                QTest::keyClick(f.window->windowHandle(), k.key(), k.keyboardModifiers());
            }
        };
        JRUserInfoCell *avatar = centre->cell(JRPersonalCenterController::AvatarRow);
        // Starts on the avatar row. Return there opens the sheet, and the sheet must put focus on
        // its first choice.
        avatar->setFocus(Qt::TabFocusReason);
        press(QStringLiteral("Return"));
        QTRY_COMPARE(jr::ActionSheet::visibleSheets().size(), 1);
        QTRY_COMPARE(keysName(), QString::fromUtf8("从相册选取"));
        press(QStringLiteral("Return"));
        QTRY_VERIFY(qobject_cast<JRAvatarCropController *>(f.nav->topViewController()));
        auto *crop = qobject_cast<JRAvatarCropController *>(f.nav->topViewController());
        QTRY_VERIFY(!f.nav->isAnimating());
        // The sheet must be gone and the crop's 选取 focused before any test keys are sent.
        QTRY_COMPARE(jr::ActionSheet::visibleSheets().size(), 0);
        QTRY_COMPARE(keysName(), QString::fromUtf8("选取"));
        // The button itself, not merely something with the same name, holds focus.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(crop->chooseButton()));

        // Upload count before the keys, so exactly one more (or none) can be checked afterwards.
        const int sent = f.server->lastRequest(QStringLiteral("UpUserHeadImage")).count;
        press(keys);
        // Either outcome ends back on the centre: after the upload when 选取 is pressed, or straight
        // away when 返回 is.
        QTRY_COMPARE(f.nav->topViewController(), static_cast<jr::ViewController *>(centre));
        if (chosen) {
            QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改头像成功"), 5000);
            QCOMPARE(f.server->lastRequest(QStringLiteral("UpUserHeadImage")).count, sent + 1);
        } else {
            // After 返回 focus comes back to the avatar row, whose accessible name is 用户头像.
            QTRY_COMPARE(keysName(), QString::fromUtf8("用户头像"));
            // Gives a late upload time to appear before the count is checked unchanged.
            QTest::qWait(300);
            QCOMPARE(f.server->lastRequest(QStringLiteral("UpUserHeadImage")).count, sent);
        }
    }

    // A phone photo of several MB: cut to the avatar size by the app, then a form of
    // hundreds of KB, which the server must take.
    void avatarFromPhoneSizedPhoto()
    {
        QImage photo(3000, 4000, QImage::Format_RGB32);
        auto *rng = QRandomGenerator::global();
        // Every pixel is random and opaque, so JPEG at quality 85 cannot compress the file below
        // the 3 MB checked next. A flat colour would shrink to a few KB.
        for (int y = 0; y < photo.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = 0xFF000000u | (rng->generate() & 0xFFFFFFu);
        }
        const QString path = m_files.filePath(QStringLiteral("IMG_2041.jpg"));
        QVERIFY(photo.save(path, "JPG", 85));
        QVERIFY(QFileInfo(path).size() > 3 * 1024 * 1024);
        JRPersonalCenterController::setImageFileChooser([path](QWidget *) { return path; });
        JRPersonalCenterController *centre = openCentre();
        QTest::qWait(300);
        const QString before = user().Avatar();
        QTest::mouseClick(centre->cell(JRPersonalCenterController::AvatarRow), Qt::LeftButton);
        QTRY_COMPARE(jr::ActionSheet::visibleSheets().size(), 1);
        jr::ActionSheet::visibleSheets().first()->clickButtonAtIndex(0);
        // Up to 10 s, because decoding a 3000 by 4000 JPEG takes noticeably longer than the small
        // pictures.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<JRAvatarCropController *>(f.nav->topViewController()), 10000);
        auto *crop = qobject_cast<JRAvatarCropController *>(f.nav->topViewController());
        QTest::mouseClick(crop->chooseButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改头像成功"), 15000);
        // More than 8 KB of PNG: the noise survives the cut, so the avatar is a real picture and
        // not a blank.
        QVERIFY(centre->photoData().size() > 8 * 1024);
        const jr::test::TestServer::Request sent = f.server->lastRequest(QStringLiteral("UpUserHeadImage"));
        QVERIFY(sent.valid);
        // The request body is over 100 KB, which the server must accept.
        QVERIFY(sent.body.size() > 100 * 1024);
        QTRY_VERIFY_WITH_TIMEOUT(user().Avatar() != before, 3000);
        // What the server keeps is the cut picture.
        const QImage stored = QImage::fromData(f.server->get(QStringLiteral("/avatars/%1.png").arg(user().UserId())).body);
        // 400 by 400 is the avatar size the app cuts to before upload. A 3000 by 4000 picture
        // arriving here proves the cut happened.
        QCOMPARE(stored.size(), QSize(400, 400));
    }

    void avatarUploadRefused()
    {
        QImage img(50, 50, QImage::Format_RGB32);
        img.fill(Qt::red);
        // The server refuses the upload. setFault returning false would mean the fault was not
        // set, and the test stops there.
        QVERIFY(f.server->setFault(QStringLiteral("UpUserHeadImage"), jr::test::TestServer::FaultSilentRefusal));
        JRPersonalCenterController *centre = openCentre();
        QTest::qWait(300);
        const QString before = user().Avatar();
        // Hands the picture straight to the centre, skipping the sheet and crop, so only the
        // upload and its failure are tested.
        centre->didFinishPickingImage(img);
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改头像失败"), 5000);
        // Past the step after the result: it runs before its HUD goes.
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 8000);
        // The refused upload leaves the avatar address as it was.
        QCOMPARE(user().Avatar(), before);
    }

    void logout_data()
    {
        QTest::addColumn<int>("button");
        // Index of the alert's button: 0 is cancel and 1 confirms.
        QTest::newRow("cancel") << 0;
        QTest::newRow("confirm") << 1;
    }

    // The logout: "UserChange" once, tab 0, the stack's root, and logged out after a relaunch.
    void logout()
    {
        QFETCH(int, button);
        // Counts UserChange notifications. owner is both the observer's context and a pending
        // download entry.
        int posts = 0;
        QObject owner;
        jr::NotificationCenter::defaultCenter().addObserver(&owner, jr::kUserChangeNotification,
                                                            [&](const jr::Notification &) { ++posts; });
        // A fake download under key c1, so the logout has a task to drop.
        ZSShareDownloadOperation::downloadTasks().insert(QStringLiteral("c1"), &owner);
        // Tab 3 is selected first, so moving to tab 0 on logout can be seen.
        f.tabs->setSelectedIndex(3);
        JRPersonalCenterController *centre = openCentre();
        QTest::mouseClick(centre->loginOutBtn(), Qt::LeftButton);
        QTRY_COMPARE(f.alertTitle(), QString::fromUtf8("确定要退出吗"));
        f.shot(centre, QStringLiteral("logout_alert"));
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(button);
        // A short wait so that the alert's action has run before the checks.
        QTest::qWait(50);
        if (button == 0) {
            QVERIFY(user().isLogin());
            QCOMPARE(posts, 0);
            QCOMPARE(f.nav->topViewController(), centre);
            // Cancel leaves the fake task in place, so it is removed here; otherwise it would
            // reach the next test.
            ZSShareDownloadOperation::downloadTasks().clear();
            return;
        }
        QCOMPARE(posts, 1);
        QVERIFY(!user().isLogin());
        QCOMPARE(f.tabs->selectedIndex(), 0);
        QTRY_COMPARE(f.nav->topViewController(), f.root);
        QVERIFY(ZSShareDownloadOperation::downloadTasks().isEmpty());
        // reload reads the persisted state again, as a relaunch would. The user stays logged out,
        // and the user name is kept for the next login.
        user().reload();
        QVERIFY(!user().isLogin());
        QCOMPARE(user().UserName(), QStringLiteral("demo"));
    }
#endif

#ifdef JR_PROFILE_CHANGES
    void changePasswordChecks_data()
    {
        QTest::addColumn<QStringList>("form"); // old, new, repeat
        QTest::addColumn<QString>("hud");
        QTest::addColumn<QString>("alertField");
        QTest::addColumn<QString>("alert");
        // Rows with an empty alert expect a HUD text; rows with an alert expect that alert on the
        // named field. With every field empty, the HUD 原密码与当前密码相同！ is the expected result.
        QTest::newRow("both empty") << QStringList{"", "", ""} << QString::fromUtf8("原密码与当前密码相同！") << "" << "";
        QTest::newRow("old breaks the rule") << QStringList{"abcdef", "abc1234", "abc1234"} << "" << "oldPasswordTextField"
                                             << QString::fromUtf8("密码长度不小于6位，必须包含字母和数字");
        QTest::newRow("repeat differs") << QStringList{"demo2026", "abc1234", "abc1235"} << "" << "repeatpasswordFieldView"
                                        << QString::fromUtf8("两次新密码不一致！");
        // wrong123 passes the local checks, so the request goes out and the server's refusal is
        // what is shown.
        QTest::newRow("server refuses") << QStringList{"wrong123", "abc1234", "abc1234"} << QString::fromUtf8("原密码错误")
                                        << "" << "";
    }

    void changePasswordChecks()
    {
        QFETCH(QStringList, form);
        QFETCH(QString, hud);
        QFETCH(QString, alertField);
        QFETCH(QString, alert);
        auto *screen = new JRChangePasswordController;
        f.push(screen);
        // The current password is never shown in the clear.
        QCOMPARE(screen->oldPasswordTextField()->textField()->echoMode(), QLineEdit::Password);
        f.type(screen->oldPasswordTextField(), form[0]);
        f.type(screen->newPasswordTextField(), form[1]);
        f.type(screen->repeatpasswordFieldView(), form[2]);
        f.tap(screen->submitButton());
        if (!alert.isEmpty()) {
            auto *field = screen->findChild<JRFormTextField *>(alertField);
            QTRY_VERIFY(field->alertView()->isShowing());
            QCOMPARE(field->alertView()->title(), alert);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), hud, 5000);
        }
        // Whatever row failed, the password is still demo2026 and the screen is still on top.
        QCOMPARE(user().PassWord(), QStringLiteral("demo2026"));
        QCOMPARE(f.nav->topViewController(), screen);
    }

    void changePasswordSucceeds()
    {
        auto *screen = new JRChangePasswordController;
        f.push(screen);
        f.type(screen->oldPasswordTextField(), QStringLiteral("demo2026"));
        f.type(screen->newPasswordTextField(), QStringLiteral("next2026"));
        f.type(screen->repeatpasswordFieldView(), QStringLiteral("next2026"));
        // Return in the last field submits, with no tap on the button.
        QTest::keyClick(screen->repeatpasswordFieldView()->textField(), Qt::Key_Return); // return submits
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改成功"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(user().PassWord(), QStringLiteral("next2026"), 3000);
        // The screen was pushed straight onto the root, so after success the stack is back at the
        // root.
        QTRY_COMPARE(f.nav->topViewController(), f.root);
        // The new password is held only in memory: no PassWord key is persisted.
        QVERIFY(!jr::UserDefaults::standard().objectForKey(QStringLiteral("PassWord")).isValid());
        restoreDemoPassword(QStringLiteral("next2026"));
    }

    // Leaving before the answer: the server has the new password, so the user keeps it too.
    void changePasswordAfterLeaving()
    {
        // A 400 ms delay leaves time to pop the screen before the answer comes.
        QVERIFY(f.server->setFault(QStringLiteral("ChangePassword"), jr::test::TestServer::FaultDelay, 400));
        QPointer<JRChangePasswordController> screen = new JRChangePasswordController;
        f.push(screen);
        f.type(screen->oldPasswordTextField(), QStringLiteral("demo2026"));
        f.type(screen->newPasswordTextField(), QStringLiteral("next2026"));
        f.type(screen->repeatpasswordFieldView(), QStringLiteral("next2026"));
        f.tap(screen->submitButton());
        f.nav->popViewControllerAnimated(false);
        // The QPointer turns null once the popped screen is deleted. The answer then arrives after
        // the screen is gone.
        QTRY_VERIFY(!screen);
        QTRY_COMPARE_WITH_TIMEOUT(user().PassWord(), QStringLiteral("next2026"), 5000);
        // Faults are cleared first so that the restoring call is answered without the delay.
        f.server->clearFaults();
        restoreDemoPassword(QStringLiteral("next2026"));
    }

    // The name editor: the limit, and an update that cannot wipe what the user does not have.
    void changeNickName()
    {
        JRPersonalCenterController *centre = openCentre();
        QTest::qWait(300);
        // QQNum is emptied, so it becomes a member the user does not have. The record sent below
        // must then leave it out rather than send it empty.
        user().setQQNum(QString()); // a member the user does not have
        auto *editor = new JRChangeUserInfoController(0, {});
        editor->setStr(user().NickName());
        f.push(editor);
        // Exactly 50 characters are taken without any alert.
        f.type(editor->contentView(), QString(50, QLatin1Char('n')));
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        // A 51st character is refused. The text stays at 50 and an alert explains why.
        QTest::keyClicks(editor->contentView()->textField(), QStringLiteral("x"));
        QCOMPARE(editor->contentView()->textField()->text().size(), 50);
        QCOMPARE(f.alertMessage(), QString::fromUtf8("超过最大字数不能输入了"));
        f.closeAlerts();
        f.type(editor->contentView(), QString::fromUtf8("新昵称"));
        f.tap(editor->saveButton());
        QTRY_COMPARE(f.hudText(), QString::fromUtf8("正在保存"));
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改成功"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(user().NickName(), QString::fromUtf8("新昵称"), 3000);
        // Only the nickname changed. The name sent back in the same record is untouched.
        QCOMPARE(user().Name(), QString::fromUtf8("张明"));
        QTRY_COMPARE(f.nav->topViewController(), centre);
        QCOMPARE(centre->cell(JRPersonalCenterController::NickNameRow)->contentLable()->text(), QString::fromUtf8("新昵称"));
        const QJsonObject sent = lastUpdateRecord();
        QCOMPARE(sent.value(QStringLiteral("NickName")).toString(), QString::fromUtf8("新昵称"));
        QVERIFY(!sent.contains(QStringLiteral("QQNum")));
        // Empty for the demo user, and sent all the same: the record goes whole.
        QCOMPARE(sent.value(QStringLiteral("MSNNum")), QJsonValue(QStringLiteral("")));
        QVERIFY(!sent.contains(QStringLiteral("PassWord")));
        QCOMPARE(sent.size(), 16); // the seventeen members less the one the user does not have
    }

    void changeNameFails()
    {
        QVERIFY(f.server->setFault(QStringLiteral("UpdateUser"), jr::test::TestServer::FaultSilentRefusal));
        // 1 opens the name editor rather than the nickname one, filled with the current name.
        auto *editor = new JRChangeUserInfoController(1, {});
        editor->setStr(user().Name());
        f.push(editor);
        f.type(editor->contentView(), QStringLiteral("X"));
        f.tap(editor->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改失败"), 5000);
        // Past the step after the result: it runs before its HUD goes.
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 8000);
        QCOMPARE(user().Name(), QString::fromUtf8("张明"));
        // A failed save leaves the editor open with its text, so the user can retry.
        QCOMPARE(f.nav->topViewController(), editor);
    }

    void phoneComparison_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << "13800138000" << "13800138000" << true;
        // Comparison is on text trimmed at both ends, not on numbers. Spaces around count as
        // equal, but a leading zero makes another text.
        QTest::newRow("blanks around") << "13800138000" << " 13800138000 " << true;
        QTest::newRow("leading zero is another text") << "13800138000" << "013800138000" << false;
        // Twenty digits are beyond 64-bit range. Any conversion to an integer there could make
        // these two equal, so they must compare as different text.
        QTest::newRow("beyond 64-bit range") << "99999999999999999999" << "99999999999999999998" << false;
        QTest::newRow("both empty") << "" << "" << true;
        QTest::newRow("bound phone, empty field") << "13800138000" << "" << false;
    }

    void phoneComparison()
    {
        QFETCH(QString, current);
        QFETCH(QString, typed);
        QFETCH(bool, same);
        // A static check with no screen and no request.
        QCOMPARE(JRChangePhoneController::isSamePhone(current, typed), same);
    }

    void changePhone()
    {
        auto *screen = new JRChangePhoneController;
        screen->setCurrentPhone(user().Mobile());
        f.push(screen);
        // Typing the bound number is refused with a HUD before any code is asked for.
        f.type(screen->phoneTextField(), QStringLiteral("13800138000"));
        f.tap(screen->captchaBtn());
        QTRY_COMPARE(f.hudText(), QString::fromUtf8("此号码为当前号码！"));
        const QString phone = QStringLiteral("13711112222");
        f.type(screen->phoneTextField(), phone);
        f.tap(screen->captchaBtn());
        // The button is disabled at once after the tap, so a second tap cannot send a second code
        // request.
        QVERIFY(!screen->captchaBtn()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("获取验证成功"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->codeTextField()->isHidden(), 3000);
        f.shot(screen, QStringLiteral("change_phone_code"));
        const QString code = f.server->latestCode(phone);
        QVERIFY(!code.isEmpty());
        f.type(screen->codeTextField(), code);
        // With the code typed, the same captcha button submits the change.
        f.tap(screen->captchaBtn());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改成功"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(user().Mobile(), phone, 3000);
        // The new number is persisted under the Mobile key, not only set on the user.
        QCOMPARE(jr::UserDefaults::standard().objectForKey(QStringLiteral("Mobile")).toString(), phone);
    }

    void changeEmail()
    {
        auto *screen = new JRChangeEmailController;
        screen->setCurrentEmailNum(user().Email());
        f.push(screen);
        f.type(screen->emailTextField(), user().Email());
        f.tap(screen->captchaBtn());
        QTRY_COMPARE(f.hudText(), QString::fromUtf8("此邮箱为当前邮箱！"));
        // mailSendCode answers with a bad request, so asking for a code fails.
        QVERIFY(f.server->setFault(QStringLiteral("mailSendCode"), jr::test::TestServer::FaultBadRequest));
        const QString email = QStringLiteral("fresh@jrstudy.cn");
        f.type(screen->emailTextField(), email);
        f.tap(screen->captchaBtn());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("获取验证码失败"), 5000);
        // After the failure the code field stays hidden, leaving the user on the address step.
        QVERIFY(screen->codeTextField()->isHidden());
        f.server->clearFaults();
        // Waits for the failure HUD to go before pressing again.
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 8000);
        f.tap(screen->captchaBtn());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("获取验证成功"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->codeTextField()->isHidden(), 3000);
        const QString code = f.server->latestCode(email);
        QVERIFY(!code.isEmpty());
        f.type(screen->codeTextField(), code);
        f.tap(screen->captchaBtn());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改成功"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(user().Email(), email, 3000);
    }

    // The earlier code-entry pages: the countdown label and the resend link.
    void captchaEntryPage()
    {
        // The e-mail code page asks for its code on its own once pushed. Resend starts disabled,
        // and is checked enabled again within 3 s of success.
        auto *page = new JREmailCaptchaController;
        page->setEmailStr(QStringLiteral("page@jrstudy.cn"));
        f.push(page);
        QVERIFY(!page->resendBtn()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("获取验证成功"), 5000);
        f.shot(page, QStringLiteral("email_captcha_page"));
        QTRY_VERIFY_WITH_TIMEOUT(page->resendBtn()->isEnabled(), 3000);
        // Once resend is free again, the countdown label is empty.
        QVERIFY(page->timerLable()->text().isEmpty());
    }

    // The phone page asks as soon as it has the number; a refusal frees "重新发送" at once.
    void phoneCaptchaPage()
    {
        auto *page = new JRPhoneCaptchaController;
        f.push(page);
        // The fault is set before the number, because setting the number is what sends the SMS
        // request.
        QVERIFY(f.server->setFault(QStringLiteral("smsSend"), jr::test::TestServer::FaultBadRequest));
        page->setPhoneStr(QStringLiteral("13722223333"));
        QVERIFY(!page->resendBtn()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("获取验证码失败"), 5000);
        // Checked without waiting: when the failure HUD shows, 重新发送 is already enabled.
        QVERIFY(page->resendBtn()->isEnabled());
        f.server->clearFaults();
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 8000);
        f.tap(page->resendBtn());
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("获取验证成功"), 5000);
        // After the resend the server holds a code for this number.
        QVERIFY(!f.server->latestCode(QStringLiteral("13722223333")).isEmpty());
        f.shot(page, QStringLiteral("phone_captcha_page"));
    }
#endif

#ifdef JR_PROFILE_SLOW_CHANGES
    // "修改成功" after the reply was slow and another screen was pushed meanwhile (a
    // notification's article): the change screen goes from under it, the pushed one
    // stays on top, and going back from it lands on the centre.
    void changeScreenClosesItselfNotTheOneOnTop_data() { changeScreens(); }
    void changeScreenClosesItselfNotTheOneOnTop()
    {
        QFETCH(QString, which);
        JRPersonalCenterController *centre = openCentre();
        // Waits for the opening refresh, so it cannot replace the value the change stores.
        QTest::qWait(300); // its opening refresh lands first
        Change c = fillChange(which);
        QVERIFY(c.screen);
        // Tracks the change screen, which becomes null when it is deleted.
        QPointer<jr::ViewController> change(c.screen);
        // 1500 ms on the change's own method keeps it pending long enough for another screen to be
        // pushed on top.
        QVERIFY(f.server->setFault(c.method, jr::test::TestServer::FaultDelay, 1500));
        f.tap(c.send);
        // Any progress HUD text starting with 正在 shows that the request went out.
        QTRY_VERIFY(f.hudText().startsWith(QString::fromUtf8("正在")));
        auto *pushed = new jr::ViewController;
        pushed->setTitle(QString::fromUtf8("查看"));
        f.push(pushed);

        // The user holds the new value: the late answer was applied although the change screen was
        // covered.
        QTRY_COMPARE_WITH_TIMEOUT(c.stored(), c.value, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(change.isNull(), 5000);
        QCOMPARE(f.nav->topViewController(), pushed);
        // The stack is exactly root, centre, pushed: only the change screen was removed, from
        // under the one on top.
        QCOMPARE(f.nav->viewControllers(), (QList<jr::ViewController *>{f.root, centre, pushed}));
        f.nav->popViewControllerAnimated(false);
        QCOMPARE(f.nav->topViewController(), centre);
        f.server->clearFaults();
        // Only the password row leaves a changed password behind to restore.
        if (which == QString::fromUtf8("修改密码"))
            restoreDemoPassword(QStringLiteral("next2026"));
    }
#endif

#ifdef JR_PROFILE_LOST_ANSWERS
    // The answer to a change is cut after the server acted on it: the screen says the
    // outcome is unknown, reads the profile again and says what the server holds: the
    // change kept ("修改成功", the screen closes). A profile without it proves nothing
    // while the change may still arrive: still unknown, the screen stays, and the same
    // value again is asked about before it goes.
    void lostAnswerIsCheckedAgainstTheProfile_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("wrongCode");
        QTest::newRow("nickname kept") << QString::fromUtf8("昵称") << false;
        QTest::newRow("e-mail kept") << QString::fromUtf8("修改邮箱") << false;
        // The phone row types a wrong code, so the server refuses it. The profile read afterwards
        // cannot show the change, and the outcome stays unknown.
        QTest::newRow("phone refused for its code") << QString::fromUtf8("修改手机号码") << true;
    }
    void lostAnswerIsCheckedAgainstTheProfile()
    {
        QFETCH(QString, which);
        QFETCH(bool, wrongCode);
        JRPersonalCenterController *centre = openCentre();
        QTest::qWait(300);
        Change c = fillChange(which);
        QVERIFY(c.screen);
        if (wrongCode) {
            auto *screen = static_cast<JRCodeScreen *>(c.screen);
            QString code = screen->codeField()->textField()->text();
            // The first character becomes '2' if it was '1', otherwise '1', so the code always
            // differs from the issued one. For example 4821 becomes 1821, and 1821 becomes 2821.
            code[0] = code.at(0) == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1');
            f.type(screen->codeField(), code);
        }
        const QString before = c.stored();
        QPointer<jr::ViewController> change(c.screen);
        // FaultHangUp cuts the answer to the change. The profile read is delayed 1000 ms, so the
        // unknown state can be seen before the read ends.
        QVERIFY(f.server->setFault(c.method, jr::test::TestServer::FaultHangUp));
        QVERIFY(f.server->setFault(QStringLiteral("GetUserExtInfo"), jr::test::TestServer::FaultDelay, 1000));
        f.tap(c.send);
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改结果未知"), 5000);
        QCOMPARE(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(),
                 QString::fromUtf8("未收到确切答复，正在重新读取资料"));
        if (wrongCode) {
            // While the HUD shows, its details text is compared. With no HUD it reads as empty and
            // the wait goes on.
            QTRY_COMPARE_WITH_TIMEOUT(JRHUDManager::sharedInstance()->progressHUD()
                                          ? JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText()
                                          : QString(),
                                      QString::fromUtf8("请稍后在用户中心查看"), 5000);
            QCOMPARE(f.hudText(), QString::fromUtf8("修改结果未知"));
            QCOMPARE(c.stored(), before);
            QCOMPARE(f.nav->topViewController(), change.data());
            f.server->clearFaults();
            // Waits for the HUD to go before the second attempt.
            QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 10000);
            // Request count before the second tap, to show that it sends nothing.
            const int sent = f.server->lastRequest(c.method).count;
            f.tap(c.send);
            QTRY_COMPARE_WITH_TIMEOUT(f.alertTitle(), QString::fromUtf8("这项修改可能已经生效"), 5000);
            QCOMPARE(f.alertMessage(), QString::fromUtf8("确定再修改一次吗？"));
            // closeAlerts dismisses without confirming, so nothing must have been sent.
            f.closeAlerts();
            QCOMPARE(f.server->lastRequest(c.method).count, sent);
            QCOMPARE(f.nav->topViewController(), change.data());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改成功"), 5000);
            // Checked right after 修改成功: the reread profile set the value on the user before the
            // success was shown.
            QCOMPARE(c.stored(), c.value);
            QTRY_VERIFY_WITH_TIMEOUT(change.isNull(), 5000);
            QCOMPARE(f.nav->topViewController(), centre);
        }
        f.server->clearFaults();
    }
#endif

#ifdef JR_PROFILE_LOST_CHANGES
    // A change whose answer was lost while the profile cannot be read either is told
    // as unknown, and the screen stays. Pressed again with the same value, the profile
    // is read first: the server holds it, so nothing goes out a second time.
    void lostChangeIsCheckedBeforeItGoesAgain_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("phone") << QString::fromUtf8("修改手机号码");
        QTest::newRow("nickname") << QString::fromUtf8("昵称");
    }
    void lostChangeIsCheckedBeforeItGoesAgain()
    {
        QFETCH(QString, which);
        // No centre is opened. The change screen sits on the root.
        Change c = fillChange(which);
        QVERIFY(c.screen);
        QPointer<jr::ViewController> change(c.screen);
        const int sent = f.server->lastRequest(c.method).count;
        QVERIFY(f.server->setFault(c.method, jr::test::TestServer::FaultHangUp));
        // The profile read fails with a server error, so the lost answer cannot be settled at all.
        QVERIFY(f.server->setFault(QStringLiteral("GetUserExtInfo"), jr::test::TestServer::FaultServerError));
        f.tap(c.send);
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改结果未知"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(),
                                  QString::fromUtf8("请稍后在用户中心查看"), 5000);
        // Exactly one request went out on the first tap.
        QCOMPARE(f.server->lastRequest(c.method).count, sent + 1);
        QVERIFY(f.server->clearFaults());
        // Waits until the HUD is gone and the send button is enabled again, so the next tap is
        // taken.
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD() && c.send->isEnabled(), 8000);
        QCOMPARE(f.nav->topViewController(), change.data());
        // The same value pressed again. The profile is read first, now without faults, and shows
        // the change already stored.
        f.tap(c.send);
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改成功"), 5000);
        QCOMPARE(c.stored(), c.value);
        QTRY_VERIFY_WITH_TIMEOUT(change.isNull(), 5000);
        // Still only one request in all: the second press sent nothing, and the screen closed on
        // the profile's word.
        QCOMPARE(f.server->lastRequest(c.method).count, sent + 1);
    }
#endif

#ifdef JR_PROFILE_LOST_REPLIES
    // The server keeps a name without the blanks at its ends: so does the user, whether
    // the answer came or was lost and the profile was read again.
    void nameWithBlanksIsKeptAsTheServerHoldsIt_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::newRow("answered") << false;
        QTest::newRow("answer lost") << true;
    }
    void nameWithBlanksIsKeptAsTheServerHoldsIt()
    {
        QFETCH(bool, lost);
        auto *editor = new JRChangeUserInfoController(0, {});
        editor->setStr(user().NickName());
        f.push(editor);
        QPointer<JRChangeUserInfoController> screen(editor);
        // A different name for each row, so the answered row's stored name cannot make the lost
        // row pass.
        const QString name = lost ? QString::fromUtf8("王五") : QString::fromUtf8("赵六");
        // Two spaces on each side. The server trims them, and the user must end up with the
        // trimmed name too.
        f.type(editor->contentView(), QStringLiteral("  ") + name + QStringLiteral("  "));
        if (lost) {
            QVERIFY(f.server->setFault(QStringLiteral("UpdateUser"), jr::test::TestServer::FaultHangUp));
            // 800 ms on the profile read keeps the unknown HUD on screen long enough to be seen.
            QVERIFY(f.server->setFault(QStringLiteral("GetUserExtInfo"), jr::test::TestServer::FaultDelay, 800));
        }
        f.tap(editor->saveButton());
        if (lost)
            QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改结果未知"), 5000);
        // In the lost row 修改成功 follows the unknown state once the reread profile shows the name.
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改成功"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(screen.isNull(), 5000);
        QCOMPARE(user().NickName(), name);
        // The persisted NickName is the trimmed name as well.
        QCOMPARE(jr::UserDefaults::standard().objectForKey(QStringLiteral("NickName")).toString(), name);
    }

    // A request for a code whose answer was lost: the code may be on its way, so the
    // screen goes on as after a code sent, and says so.
    void codeRequestWithLostAnswer_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("method");
        // Maps each screen title to the web method that sends its code. The ternary chain compares
        // the names' UTF-8 bytes.
        for (const char *name : {"修改手机号码", "修改邮箱", "忘记密码", "注册"})
            QTest::newRow(name) << QString::fromUtf8(name)
                                << QString::fromLatin1(QByteArray(name) == "修改手机号码" ? "smsSend"
                                                       : QByteArray(name) == "修改邮箱" ? "mailSendCode"
                                                       : QByteArray(name) == "忘记密码" ? "SMSSendByMobile"
                                                                                        : "RegisterUserSmsCodeSend");
    }
    void codeRequestWithLostAnswer()
    {
        QFETCH(QString, screen);
        QFETCH(QString, method);
        // bounded(1000000, 9999999) gives a 7-digit number. After 1590 that is 11 digits, for
        // example 2345678 gives 15902345678.
        const int n = QRandomGenerator::global()->bounded(1000000, 9999999);
        QString value = QStringLiteral("1590%1").arg(n);
        JRFormField *input = nullptr;
        JRFormField *code = nullptr;
        QAbstractButton *button = nullptr;
        // The registration screen is not a JRCodeScreen, so its fields and button come from its
        // own accessors.
        if (screen == QString::fromUtf8("注册")) {
            auto *registration = new JRRegistrViewController;
            f.push(registration);
            input = registration->phoneFieldView();
            code = registration->codeFieldView();
            button = registration->captchaBtn();
        } else {
            JRCodeScreen *codeScreen = nullptr;
            if (screen == QString::fromUtf8("修改手机号码")) {
                auto *change = new JRChangePhoneController;
                change->setCurrentPhone(user().Mobile());
                codeScreen = change;
            } else if (screen == QString::fromUtf8("修改邮箱")) {
                auto *change = new JRChangeEmailController;
                change->setCurrentEmailNum(user().Email());
                codeScreen = change;
                // The e-mail change reuses the same number inside an address.
                value = QStringLiteral("lost%1@jrstudy.cn").arg(n);
            } else {
                codeScreen = new JRForgotPasswordController;
                // The recovery flow uses the demo user's own number.
                value = user().Mobile(); // a number the server knows
            }
            f.push(codeScreen);
            input = codeScreen->inputField();
            code = codeScreen->codeField();
            button = codeScreen->captchaBtn();
        }
        const int sent = f.server->lastRequest(method).count;
        // The code request's answer is cut, so the screen cannot tell whether the code went out.
        QVERIFY(f.server->setFault(method, jr::test::TestServer::FaultHangUp));
        f.type(input, value);
        f.tap(button);
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("验证码可能已发送"), 5000);
        QCOMPARE(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(),
                 QString::fromUtf8("未收到确切答复，收到后请输入验证码"));
        // Exactly one request was sent. The screen did not retry on its own.
        QCOMPARE(f.server->lastRequest(method).count, sent + 1);
        // The code field takes the code that may come; the countdown then frees the button.
        QTRY_VERIFY_WITH_TIMEOUT(!code->isHidden() && input->isHidden(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), QString::fromUtf8("提交验证码"), 5000);
        // For every screen but recovery, the server is checked to have issued a code for the
        // value, so the request did reach it.
        if (screen != QString::fromUtf8("忘记密码"))
            QVERIFY(!f.server->latestCode(value).isEmpty());
    }

    // The avatar's answer was lost: the profile read again says whether the picture
    // was stored, or the outcome stays unknown.
    void avatarWithLostAnswer_data()
    {
        QTest::addColumn<bool>("profileReadable");
        QTest::newRow("profile read") << true;
        QTest::newRow("profile unreadable") << false;
    }
    void avatarWithLostAnswer()
    {
        QFETCH(bool, profileReadable);
        QImage img(64, 64, QImage::Format_RGB32);
        // A different fill per data row.
        img.fill(profileReadable ? Qt::blue : Qt::green);
        JRPersonalCenterController *centre = openCentre();
        // Waits out the opening refresh's HUD before the upload starts.
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 5000);
        const QString before = user().Avatar();
        const int sent = f.server->lastRequest(QStringLiteral("UpUserHeadImage")).count;
        QVERIFY(f.server->setFault(QStringLiteral("UpUserHeadImage"), jr::test::TestServer::FaultHangUp));
        // The read is slow enough that the screen is seen waiting for it.
        QVERIFY(f.server->setFault(QStringLiteral("GetUserExtInfo"),
                                   profileReadable ? QString::fromLatin1(jr::test::TestServer::FaultDelay)
                                                   : QString::fromLatin1(jr::test::TestServer::FaultServerError),
                                   800));
        // Straight to the upload, skipping the sheet and crop.
        centre->didFinishPickingImage(img);
        QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改头像结果未知"), 5000);
        QCOMPARE(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(),
                 QString::fromUtf8("未收到确切答复，正在重新读取资料"));
        // One upload in both rows. The unknown outcome does not send the picture again.
        QCOMPARE(f.server->lastRequest(QStringLiteral("UpUserHeadImage")).count, sent + 1);
        if (profileReadable) {
            QTRY_COMPARE_WITH_TIMEOUT(f.hudText(), QString::fromUtf8("修改头像成功"), 5000);
            // The reread profile shows a new avatar address, so success is reported.
            QVERIFY(user().Avatar() != before);
            QVERIFY(user().Avatar().contains(QStringLiteral("/avatars/")));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(JRHUDManager::sharedInstance()->progressHUD()->detailsLabelText(),
                                      QString::fromUtf8("请稍后在用户中心查看"), 5000);
            QCOMPARE(f.hudText(), QString::fromUtf8("修改头像结果未知"));
            // With the profile unreadable, the avatar the user holds stays as before.
            QCOMPARE(user().Avatar(), before);
        }
    }

    // A change whose answer lands after another user logged in is not theirs: it
    // changes nothing of that user's profile.
    void changeLandingForAnotherUserIsNotKept()
    {
        Change c = fillChange(QString::fromUtf8("昵称"));
        // 1000 ms keeps the save pending while the user is switched.
        QVERIFY(f.server->setFault(c.method, jr::test::TestServer::FaultDelay, 1000));
        const int before = f.server->lastRequest(c.method).count;
        f.tap(c.send);
        QTRY_COMPARE(f.hudText(), QString::fromUtf8("正在保存"));
        // Another user logs in meanwhile.
        user().setUserId(QStringLiteral("2"));
        user().setNickName(QString::fromUtf8("别人"));
        // The server has received the change before the checks.
        QTRY_VERIFY_WITH_TIMEOUT(f.server->lastRequest(c.method).count > before, 5000);
        // Past the step after the result: it runs before its HUD goes.
        QTRY_VERIFY_WITH_TIMEOUT(!JRHUDManager::sharedInstance()->progressHUD(), 5000);
        // The answer that arrived for the old user did not overwrite the new user's nickname.
        QCOMPARE(user().NickName(), QString::fromUtf8("别人"));
        f.server->clearFaults();
    }
#endif
};

// Builds the program's entry for this class. The set of slots it runs was already fixed by the
// JR_PROFILE_* macros.
JR_TEST_GUI_MAIN(TestProfileScreens)
#include "tst_profile_screens.moc"
