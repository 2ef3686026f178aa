#pragma once

#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ProgressHUD.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QtTest>

namespace jr::test {

// A HUD that takes clicks, laid anywhere in the window.
inline jr::ProgressHUD *blockingHUD(QWidget *window)
{
    for (auto *hud : window->findChildren<jr::ProgressHUD *>()) {
        if (hud->isVisible() && hud->isUserInteractionEnabled())
            return hud;
    }
    return nullptr;
}

// Where a key goes: whatever has the focus in the window, else the window.
inline QWidget *keyTarget(QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window;
}

// Nothing lies over the middle of the window any more: a click there reaches the screen.
inline void windowAnswersTheMouse(QWidget *window)
{
    QTRY_VERIFY_WITH_TIMEOUT(!blockingHUD(window), 8000);
    QWidget *under = window->childAt(window->rect().center());
    QVERIFY(under);
    QVERIFY(!qobject_cast<jr::ProgressHUD *>(under));
}

// Counts the keys and typed text that reach what lies under a HUD: the widgets of its
// host, once every filter of the application has had its say.
class KeysUnder : public QObject {
public:
    explicit KeysUnder(jr::ProgressHUD *hud)
    {
        QWidget *host = hud->parentWidget();
        QList<QWidget *> under = host->findChildren<QWidget *>();
        under << host;
        for (QWidget *w : std::as_const(under)) {
            if (w != hud && !hud->isAncestorOf(w))
                w->installEventFilter(this);
        }
    }
    QStringList reached;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)
            reached << QString::fromLatin1(watched->metaObject()->className()) + u' ' + watched->objectName();
        return false;
    }
};

// Every way a user has to leave a screen or act on it, tried while its request's HUD
// is up: Escape, Alt+Left and the mouse's back button; the bar's 返回 by the mouse
// when the HUD lies over it; from a control under the HUD, Shift+Tab towards 返回
// and Tab to another control, each with Return, then Space, keypad Enter and typing.
// None leaves, the keys reach nothing under the HUD and the focus stays where it was.
// From a control beside the HUD (a bar or a tab bar it leaves in reach, as it does
// for the mouse), Tab and Shift+Tab go round without ever landing under it.
inline void tryEveryWayUnderTheHUD(jr::NavigationController *nav, jr::ViewController *screen, QWidget *barBack)
{
    QWidget *window = nav->window();
    jr::ProgressHUD *hud = blockingHUD(window);
    QVERIFY(hud);
    QWidget *host = hud->parentWidget();
    KeysUnder spy(hud);
    const QList<jr::ViewController *> stack = nav->viewControllers();
    QPointer<QWidget> focus = QApplication::focusWidget();
    // The first way that leaves ends the tries: the screen may be gone.
    const auto stays = [&](const char *how) {
        const bool still = nav->topViewController() == screen && nav->viewControllers() == stack && !nav->isAnimating();
        return QTest::qVerify(still, "the screen stays", how, __FILE__, __LINE__);
    };
    const auto under = [&](QWidget *w) { return w && (w == host || host->isAncestorOf(w)); };
    QTest::keyClick(keyTarget(window), Qt::Key_Escape);
    if (!stays("Escape"))
        return;
    QTest::keyClick(keyTarget(window), Qt::Key_Left, Qt::AltModifier);
    if (!stays("Alt+Left"))
        return;
    QTest::mouseClick(hud, Qt::BackButton, {}, hud->rect().center());
    if (!stays("the mouse's back button"))
        return;
    if (barBack && barBack->isVisible() && under(barBack)) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          barBack->mapTo(window, barBack->rect().center()));
        if (!stays("返回 by the mouse"))
            return;
    }
    if (!focus || under(focus)) {
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(keyTarget(window), Qt::Key_Backtab, Qt::ShiftModifier);
            QTest::keyClick(keyTarget(window), Qt::Key_Return);
            if (!stays("Shift+Tab, Return"))
                return;
        }
        QTest::keyClick(keyTarget(window), Qt::Key_Tab);
        QTest::keyClick(keyTarget(window), Qt::Key_Return);
        if (!stays("Tab, Return"))
            return;
        QTest::keyClick(keyTarget(window), Qt::Key_Space);
        QTest::keyClick(keyTarget(window), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClicks(keyTarget(window), QStringLiteral("x1"));
        if (!stays("Space, Enter, typing"))
            return;
        QCOMPARE(QApplication::focusWidget(), focus.data());
    } else {
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers()},
                                             std::pair{Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            for (int i = 0; i < 6; ++i) {
                QTest::keyClick(keyTarget(window), key, modifiers);
                QVERIFY2(!under(QApplication::focusWidget()),
                         qPrintable(QStringLiteral("Tab put the keys under the HUD: %1")
                                        .arg(QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()))));
            }
        }
        if (!stays("Tab round the controls beside the HUD"))
            return;
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
    }
    QVERIFY2(spy.reached.isEmpty(), qPrintable(spy.reached.join(QStringLiteral(", "))));
}

} // namespace jr::test
