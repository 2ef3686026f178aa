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
        QWidget *reach = hud->controlInReach(); // the bar's 返回 is in reach, not under it
        QList<QWidget *> under = host->findChildren<QWidget *>();
        under << host;
        for (QWidget *w : std::as_const(under)) {
            if (w != hud && !hud->isAncestorOf(w) && !(reach && (w == reach || reach->isAncestorOf(w))))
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

// The ways back a user has: the back keys, the mouse's back button and the bar's 返回
// by the mouse or by the keys.
enum class BackWay { Escape, AltLeft, MouseBack, BarByMouse, BarByKeys };

inline const char *backWayName(BackWay way)
{
    switch (way) {
    case BackWay::Escape: return "Escape";
    case BackWay::AltLeft: return "Alt+Left";
    case BackWay::MouseBack: return "the mouse's back button";
    case BackWay::BarByMouse: return "返回 by the mouse";
    case BackWay::BarByKeys: return "返回 by Shift+Tab, Return";
    }
    return "";
}

inline const QList<BackWay> &allBackWays()
{
    static const QList<BackWay> ways{BackWay::Escape, BackWay::AltLeft, BackWay::MouseBack, BackWay::BarByMouse,
                                     BackWay::BarByKeys};
    return ways;
}

// Takes one way back, as a user would: the keys go where the focus is, the mouse to
// what lies under the pointer (a HUD over the screen, or the bar's 返回).
inline void goBackBy(BackWay way, QWidget *window, QWidget *barBack)
{
    switch (way) {
    case BackWay::Escape:
        QTest::keyClick(keyTarget(window), Qt::Key_Escape);
        return;
    case BackWay::AltLeft:
        QTest::keyClick(keyTarget(window), Qt::Key_Left, Qt::AltModifier);
        return;
    case BackWay::MouseBack: {
        const QPoint middle = window->rect().center();
        QWidget *under = window->childAt(middle);
        QVERIFY(under);
        QTest::mouseClick(under, Qt::BackButton, {}, under->mapFrom(window, middle));
        return;
    }
    case BackWay::BarByMouse:
        QVERIFY(barBack && barBack->isVisible());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, barBack->mapTo(window, barBack->rect().center()));
        return;
    case BackWay::BarByKeys:
        QVERIFY(barBack && barBack->isVisible());
        for (int i = 0; i < 12 && !barBack->hasFocus(); ++i)
            QTest::keyClick(keyTarget(window), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(barBack->hasFocus());
        QTest::keyClick(barBack, Qt::Key_Return);
        return;
    }
}

// Everything but the ways back, tried while a request's HUD is up: from a control
// under the HUD, Return, Space, keypad Enter, typing and a click in the middle of the
// window; Tab and Shift+Tab never put the keys under the HUD (they reach the bar's
// 返回 where the HUD leaves it in reach). Where the screen is its stack's root, the
// ways back too: there is nowhere to go. Nothing leaves, the keys reach nothing under
// the HUD and the focus stays where it was.
inline void tryEveryWayUnderTheHUD(jr::NavigationController *nav, jr::ViewController *screen)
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
    // The bar's 返回 the HUD leaves in reach is not under it.
    QPointer<QWidget> reach = hud->controlInReach();
    const auto under = [&](QWidget *w) {
        return w && (w == host || host->isAncestorOf(w)) && !(reach && (w == reach || reach->isAncestorOf(w)));
    };
    if (nav->viewControllers().size() < 2) {
        QTest::keyClick(keyTarget(window), Qt::Key_Escape);
        QTest::keyClick(keyTarget(window), Qt::Key_Left, Qt::AltModifier);
        QTest::mouseClick(hud, Qt::BackButton, {}, hud->rect().center());
        if (!stays("a way back at the root"))
            return;
    }
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, window->rect().center());
    if (!stays("a click in the middle"))
        return;
    const auto restore = [&] {
        if (focus && QApplication::focusWidget() != focus)
            focus->setFocus(Qt::OtherFocusReason);
    };
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(keyTarget(window), key, modifiers);
            QWidget *now = QApplication::focusWidget();
            QVERIFY2(now == focus || !under(now),
                     qPrintable(QStringLiteral("Tab put the keys under the HUD: %1")
                                    .arg(QString::fromLatin1(now ? now->metaObject()->className() : "none"))));
        }
        restore();
    }
    if (!stays("Tab round the controls in reach"))
        return;
    // Where the keys could not go back (what had them went away), they stay in reach.
    if ((!focus || under(focus)) && QApplication::focusWidget() == focus.data()) {
        QTest::keyClick(keyTarget(window), Qt::Key_Return);
        QTest::keyClick(keyTarget(window), Qt::Key_Space);
        QTest::keyClick(keyTarget(window), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClicks(keyTarget(window), QStringLiteral("x1"));
        if (!stays("Return, Space, Enter, typing"))
            return;
        QCOMPARE(QApplication::focusWidget(), focus.data());
    }
    QVERIFY2(spy.reached.isEmpty(), qPrintable(spy.reached.join(QStringLiteral(", "))));
}

// Leaves the screen by one way while its request's HUD is up: the screen is gone from
// the stack at once, and so is the HUD.
inline void leaveUnderTheHUD(jr::NavigationController *nav, jr::ViewController *screen, QWidget *barBack, BackWay way)
{
    QVERIFY(blockingHUD(nav->window()));
    QPointer<jr::ViewController> guard(screen);
    goBackBy(way, nav->window(), barBack);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!nav->viewControllers().contains(screen), backWayName(way));
    QVERIFY(!blockingHUD(nav->window()));
    QTRY_VERIFY(guard.isNull());
}

} // namespace jr::test
