// Keyboard and mouse use of the shared containers: going back, answering alerts,
// closing the drawer.
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/DrawerController.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/FocusRing.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/TabBarButton.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestIsolation.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QListWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QCursor>
#include <QWheelEvent>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using namespace jr;

namespace {

class Screen : public ViewController {
public:
    explicit Screen(const QString &name)
    {
        setObjectName(name);
        setTitle(name);
        auto *box = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        box->addWidget(edit);
        list = new QListWidget(this);
        list->addItems({QStringLiteral("第一条"), QStringLiteral("第二条")});
        list->setCurrentRow(1);
        box->addWidget(list);
        page = new QScrollArea(this);
        page->setWidget(new QLabel(QStringLiteral("正文"), page));
        box->addWidget(page);
    }
    QLineEdit *edit;
    QListWidget *list;
    QScrollArea *page;
};

// A window with one stack whose root is a screen.
struct Stack {
    Window window;
    Screen *root = new Screen("root");
    NavigationController *nav = new NavigationController(root);

    bool shown()
    {
        window.setRootViewController(nav);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

bool settled(NavigationController *nav)
{
    return QTest::qWaitFor([nav] { return !nav->isAnimating(); }, 3000);
}

void backButtonPress(QWidget *w)
{
    // QTest has no back button; send what the system sends.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::BackButton, Qt::BackButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::BackButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Five stacks behind a tab bar; the delegate refuses the tabs in `refused`.
struct Tabs : TabBarControllerDelegate {
    Window window;
    TabBarController *tabs = new TabBarController;
    QList<Screen *> roots;
    QSet<int> refused;
    QList<int> notSelected;

    Tabs()
    {
        QList<ViewController *> stacks;
        for (int i = 0; i < 5; ++i) {
            roots << new Screen(QStringLiteral("T%1").arg(i));
            stacks << new NavigationController(roots.last());
        }
        tabs->setTabBarHeight(45);
        tabs->setDelegate(this);
        tabs->setViewControllers(stacks);
        window.setRootViewController(tabs);
    }
    bool shown()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    bool shouldSelectViewController(TabBarController *, ViewController *vc) override
    {
        return !refused.contains(int(tabs->viewControllers().indexOf(vc)));
    }
    void shouldNotSelectViewController(TabBarController *, ViewController *vc) override
    {
        notSelected << int(tabs->viewControllers().indexOf(vc));
    }
};

} // namespace

class TestDesktopKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backGoesBack_data();
    void backGoesBack();
    void backReturnsTheKeysWhereTheyWere_data();
    void backReturnsTheKeysWhereTheyWere();
    void backReturnsTheKeysToWhatOpenedTheScreen_data();
    void backReturnsTheKeysToWhatOpenedTheScreen();
    void tabFromTheKeysWhileItLoads_data();
    void tabFromTheKeysWhileItLoads();
    void backFromTheTabBar_data();
    void backFromTheTabBar();
    void tabsFromTheKeyboard_data();
    void tabsFromTheKeyboard();
    void tabButtonsAreReachedByTab();
    void tabClickLeavesNoKeysBehindItsScreen_data();
    void tabClickLeavesNoKeysBehindItsScreen();
    void backPressesTheScreensOwnButton();
    void returnPressesTheFocusedButton_data();
    void returnPressesTheFocusedButton();
    void alertAnswersKeys_data();
    void alertAnswersKeys();
    void alertStartsOnItsSafeAnswer_data();
    void alertStartsOnItsSafeAnswer();
    void alertHoldsTheWindowKeys_data();
    void alertHoldsTheWindowKeys();
    void actionSheetEscapeCancels();
    void alertTitleIsNeverCut();
    void drawerClosesOnEscape();
    void drawerOnItsWayInClosesOnTheWayBack_data();
    void drawerOnItsWayInClosesOnTheWayBack();
    void backClosesTheInnermostLayerFirst_data();
    void backClosesTheInnermostLayerFirst();
    void keyboardFocusIsVisible();
    void focusRingStandsOutOfItsGround_data();
    void focusRingStandsOutOfItsGround();
    void screensKeepTheMinimumSize();
    void aDisabledControlTakesBackOnlyKeysLeftWhereItPutThem_data();
    void aDisabledControlTakesBackOnlyKeysLeftWhereItPutThem();
    void rowsShowHover();
    void hoverFollowsTheRowsUnderAStillPointer();
    void refreshKeysPullTheList_data();
    void refreshKeysPullTheList();
};

void TestDesktopKeys::backGoesBack_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("from");
    QTest::newRow("Escape") << "escape" << "field";
    QTest::newRow("Alt+Left") << "altLeft" << "field";
    QTest::newRow("mouse back button") << "mouse" << "field";
    QTest::newRow("Escape in a list") << "escape" << "list";
    QTest::newRow("Alt+Left in a list") << "altLeft" << "list";
    // A scroll area takes the arrows (and so Alt+Left) for itself.
    QTest::newRow("Escape in a scroll area") << "escape" << "page";
    QTest::newRow("Alt+Left in a scroll area") << "altLeft" << "page";
    QTest::newRow("mouse back button over a scroll area") << "mouse" << "page";
    // The focused widget went away: the keys reach the window, outside the stack.
    QTest::newRow("Escape with nothing focused") << "escape" << "nothing";
    QTest::newRow("Alt+Left with nothing focused") << "altLeft" << "nothing";
}

void TestDesktopKeys::backGoesBack()
{
    QFETCH(QString, input);
    QFETCH(QString, from);
    Stack stack;
    QVERIFY(stack.shown());
    Screen *root = stack.root;
    NavigationController *nav = stack.nav;
    QPointer<Screen> pushed = new Screen("pushed");
    nav->pushViewController(pushed, false);
    QVERIFY(settled(nav));
    pushed->edit->setFocus();
    const auto send = [&](QWidget *target) {
        if (input == QLatin1String("escape"))
            QTest::keyClick(target, Qt::Key_Escape);
        else if (input == QLatin1String("altLeft"))
            QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
        else
            backButtonPress(target);
    };
    // From inside a text field, the list or the scroll area of the pushed screen.
    QWidget *target = from == QLatin1String("list") ? static_cast<QWidget *>(pushed->list)
        : from == QLatin1String("page")             ? static_cast<QWidget *>(pushed->page)
                                                    : pushed->edit;
    target->setFocus();
    if (from == QLatin1String("nothing")) {
        delete pushed->edit;
        pushed->edit = nullptr;
        QVERIFY(!stack.window.focusWidget() || stack.window.focusWidget() == &stack.window);
        target = &stack.window;
    }
    send(target);
    QVERIFY(settled(nav));
    QCOMPARE(nav->viewControllers(), QList<ViewController *>{root});
    // The root stays.
    send(root->edit);
    QVERIFY(settled(nav));
    QCOMPARE(nav->viewControllers(), QList<ViewController *>{root});
}

void TestDesktopKeys::backReturnsTheKeysWhereTheyWere_data()
{
    QTest::addColumn<bool>("animated");
    QTest::newRow("at once") << false;
    QTest::newRow("sliding") << true;
}

// The widget that had the keys when a screen was pushed over its own has them again
// once the user comes back, two screens deep too.
void TestDesktopKeys::backReturnsTheKeysWhereTheyWere()
{
    QFETCH(bool, animated);
    Stack stack;
    QVERIFY(stack.shown());
    QApplication::setActiveWindow(&stack.window);
    NavigationController *nav = stack.nav;
    stack.root->list->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), stack.root->list);
    auto *first = new Screen("first");
    nav->pushViewController(first, animated);
    QVERIFY(settled(nav));
    first->page->setFocus(Qt::TabFocusReason);
    nav->pushViewController(new Screen("second"), animated);
    QVERIFY(settled(nav));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(settled(nav));
    QCOMPARE(nav->topViewController(), first);
    QCOMPARE(QApplication::focusWidget(), first->page);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QVERIFY(settled(nav));
    QCOMPARE(nav->topViewController(), stack.root);
    QCOMPARE(QApplication::focusWidget(), stack.root->list);
}

void TestDesktopKeys::backReturnsTheKeysToWhatOpenedTheScreen_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("back");
    QTest::newRow("a click, its screen held by the request") << "click" << "escape";
    QTest::newRow("a click, back by Alt+Left") << "click" << "altLeft";
    // A row that Tab reaches and a click does not focus (its list takes the click).
    QTest::newRow("a click on a row of Tab alone") << "tabOnly" << "escape";
    QTest::newRow("Return, its screen held by the request") << "return" << "escape";
    QTest::newRow("the opener gone meanwhile") << "gone" << "escape";
}

// Back on a screen, the keys are on what opened the screen that was left, also when
// they had been taken from it (its screen disabled while the request that opens the
// next one ran) or when the click gave them nothing; with the opener gone, on the
// screen's first control: never on the nameless stack, which Tab leaves for the window.
void TestDesktopKeys::backReturnsTheKeysToWhatOpenedTheScreen()
{
    QFETCH(QString, opening);
    QFETCH(QString, back);
    Stack stack;
    auto *open = new QPushButton(QStringLiteral("打开"), stack.root);
    stack.root->layout()->addWidget(open);
    QVERIFY(stack.shown());
    QApplication::setActiveWindow(&stack.window);
    NavigationController *nav = stack.nav;
    QPointer<Screen> next;
    QObject::connect(open, &QPushButton::clicked, stack.root, [&] {
        // As a screen does while the request for the next one runs.
        stack.root->setEnabled(false);
        QTimer::singleShot(50, stack.root, [&] {
            stack.root->setEnabled(true);
            next = new Screen("next");
            nav->pushViewController(next, true);
        });
    });
    if (opening == QLatin1String("tabOnly"))
        open->setFocusPolicy(Qt::TabFocus);
    if (opening == QLatin1String("click") || opening == QLatin1String("tabOnly")) {
        // Where the window system delivers it; the button then goes out of reach.
        QTest::mouseClick(stack.window.windowHandle(), Qt::LeftButton, {}, open->mapTo(&stack.window, open->rect().center()));
    } else {
        open->setFocus(Qt::TabFocusReason);
        QTest::keyClick(open, Qt::Key_Return);
    }
    QTRY_VERIFY(next && nav->topViewController() == next);
    QVERIFY(settled(nav));
    if (opening == QLatin1String("gone"))
        delete open;
    if (back == QLatin1String("escape"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(nav->topViewController(), static_cast<ViewController *>(stack.root));
    QVERIFY(settled(nav));
    QWidget *expected = opening == QLatin1String("gone") ? static_cast<QWidget *>(stack.root->edit) : open;
    QCOMPARE(QApplication::focusWidget(), expected);
}

// A tab shown from the keys while its screen has nothing to take them yet (its list
// loading): the keys wait on the screen and go to its first control when it shows,
// unless the user moved them meanwhile.
void TestDesktopKeys::tabFromTheKeysWhileItLoads_data()
{
    QTest::addColumn<bool>("movedMeanwhile");
    QTest::newRow("the list comes") << false;
    QTest::newRow("the user moved on") << true;
}

void TestDesktopKeys::tabFromTheKeysWhileItLoads()
{
    QFETCH(bool, movedMeanwhile);
    Tabs t;
    Screen *loading = t.roots[4];
    for (QWidget *w : {static_cast<QWidget *>(loading->edit), static_cast<QWidget *>(loading->list),
                       static_cast<QWidget *>(loading->page)})
        w->hide();
    QVERIFY(t.shown());
    t.roots[0]->edit->setFocus();
    QTRY_VERIFY(t.roots[0]->edit->hasFocus());
    QTest::keyClick(t.roots[0]->edit, Qt::Key_5, Qt::ControlModifier);
    QCOMPARE(t.tabs->selectedIndex(), 4);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY(focus == loading || loading->isAncestorOf(focus));
    if (movedMeanwhile) {
        t.tabs->tabButton(2)->setFocus(Qt::TabFocusReason);
        loading->list->show();
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(t.tabs->tabButton(2)));
        return;
    }
    loading->list->show();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(loading->list));
}

void TestDesktopKeys::backFromTheTabBar_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Alt+Left") << "altLeft";
    QTest::newRow("mouse back button") << "mouse";
}

// With a tab button focused (outside every stack), the back keys still leave the
// screen shown in the selected tab.
void TestDesktopKeys::backFromTheTabBar()
{
    QFETCH(QString, input);
    Tabs t;
    QVERIFY(t.shown());
    auto *nav = qobject_cast<NavigationController *>(t.tabs->viewControllers().at(0));
    nav->pushViewController(new Screen(QStringLiteral("pushed")), false);
    QVERIFY(settled(nav));
    QWidget *button = t.tabs->tabButton(2);
    button->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), button);
    if (input == QLatin1String("escape"))
        QTest::keyClick(button, Qt::Key_Escape);
    else if (input == QLatin1String("altLeft"))
        QTest::keyClick(button, Qt::Key_Left, Qt::AltModifier);
    else
        backButtonPress(button);
    QVERIFY(settled(nav));
    QCOMPARE(nav->viewControllers().size(), 1);
    QCOMPARE(t.tabs->selectedIndex(), 0);
}

void TestDesktopKeys::tabsFromTheKeyboard_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("refusedTarget");
    const int ctrl = int(Qt::ControlModifier), ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+1") << 2 << int(Qt::Key_1) << ctrl << 0 << false;
    QTest::newRow("Ctrl+3") << 0 << int(Qt::Key_3) << ctrl << 2 << false;
    QTest::newRow("Ctrl+5") << 0 << int(Qt::Key_5) << ctrl << 4 << false;
    QTest::newRow("Ctrl+Tab") << 0 << int(Qt::Key_Tab) << ctrl << 1 << false;
    QTest::newRow("Ctrl+Tab wraps") << 4 << int(Qt::Key_Tab) << ctrl << 0 << false;
    QTest::newRow("Ctrl+Shift+Tab") << 1 << int(Qt::Key_Tab) << ctrlShift << 0 << false;
    QTest::newRow("Ctrl+Shift+Tab wraps") << 0 << int(Qt::Key_Tab) << ctrlShift << 4 << false;
    QTest::newRow("Ctrl+Shift+Backtab") << 3 << int(Qt::Key_Backtab) << ctrlShift << 2 << false;
    QTest::newRow("Ctrl+5 on a refused tab") << 0 << int(Qt::Key_5) << ctrl << 4 << true;
}

// The tab shortcuts act as a tap: the gate is asked, and the keys follow into the tab shown.
void TestDesktopKeys::tabsFromTheKeyboard()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    QFETCH(bool, refusedTarget);
    Tabs t;
    if (refusedTarget)
        t.refused = {to};
    t.tabs->setSelectedIndex(from);
    QVERIFY(t.shown());
    t.roots[from]->edit->setFocus();
    QTRY_VERIFY(t.roots[from]->edit->hasFocus());
    QTest::keyClick(t.roots[from]->edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (refusedTarget) {
        QCOMPARE(t.tabs->selectedIndex(), from);
        QCOMPARE(t.notSelected, QList<int>{to});
        return;
    }
    QCOMPARE(t.tabs->selectedIndex(), to);
    QVERIFY(t.tabs->tabButton(to)->isSelected());
    QVERIFY(t.roots[to]->edit->hasFocus());
}

void TestDesktopKeys::tabButtonsAreReachedByTab()
{
    Tabs t;
    QVERIFY(t.shown());
    t.roots[0]->edit->setFocus();
    QTRY_VERIFY(t.roots[0]->edit->hasFocus());
    QSet<QWidget *> reached;
    for (int i = 0; i < 12 && reached.size() < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (auto *button = qobject_cast<TabBarButton *>(QApplication::focusWidget()))
            reached.insert(button);
    }
    QCOMPARE(reached.size(), 5);
    // A click on a tab leaves the keys where they were.
    QCOMPARE(t.tabs->tabButton(0)->focusPolicy() & Qt::ClickFocus, 0);

    t.tabs->tabButton(3)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(t.tabs->tabButton(3), Qt::Key_Space);
    QCOMPARE(t.tabs->selectedIndex(), 3);
    t.tabs->tabButton(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(t.tabs->tabButton(1), Qt::Key_Return);
    QCOMPARE(t.tabs->selectedIndex(), 1);
    // Enter on a refused tab asks the gate as a tap does.
    t.refused = {2};
    t.tabs->tabButton(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(t.tabs->tabButton(2), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(t.tabs->selectedIndex(), 1);
    QCOMPARE(t.notSelected, QList<int>{2});
}

void TestDesktopKeys::tabClickLeavesNoKeysBehindItsScreen_data()
{
    QTest::addColumn<QString>("keysOn");
    QTest::addColumn<QString>("landOn");
    QTest::newRow("in the screen the click hides") << "screen" << "new tab";
    QTest::newRow("on the tab left") << "tab bar" << "tab clicked";
    QTest::newRow("on the screen's own field, kept") << "other" << "where they were";
}

// A click on a tab leaves the keys where they were while that is still in sight and
// says where the user is; keys in the screen it hides go to the first control of the
// tab it shows, never nowhere, and keys on the tab left go to the tab clicked.
void TestDesktopKeys::tabClickLeavesNoKeysBehindItsScreen()
{
    QFETCH(QString, keysOn);
    QFETCH(QString, landOn);
    Tabs t;
    QVERIFY(t.shown());
    t.tabs->setSelectedIndex(3);
    auto *outside = new QLineEdit(&t.window); // a field of the window, outside every tab
    outside->setAccessibleName(QStringLiteral("搜索"));
    outside->setGeometry(0, 0, 100, 20);
    outside->show();
    QWidget *before = keysOn == QLatin1String("screen")    ? static_cast<QWidget *>(t.roots[3]->edit)
                      : keysOn == QLatin1String("tab bar") ? static_cast<QWidget *>(t.tabs->tabButton(3))
                                                           : static_cast<QWidget *>(outside);
    before->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), before);
    QTest::mouseClick(t.tabs->tabButton(1), Qt::LeftButton);
    QCOMPARE(t.tabs->selectedIndex(), 1);
    QWidget *expected = landOn == QLatin1String("new tab")       ? static_cast<QWidget *>(t.roots[1]->edit)
                        : landOn == QLatin1String("tab clicked") ? static_cast<QWidget *>(t.tabs->tabButton(1))
                                                                 : before;
    QTRY_COMPARE(QApplication::focusWidget(), expected);
}

// A screen with its own left button (which may ask before leaving) is left the
// way a tap on that button leaves it.
void TestDesktopKeys::backPressesTheScreensOwnButton()
{
    Stack stack;
    QVERIFY(stack.shown());
    NavigationController *nav = stack.nav;
    auto *pushed = new Screen("exam");
    auto *left = new QPushButton(QStringLiteral("返回"));
    int asked = 0;
    connect(left, &QPushButton::clicked, this, [&] { ++asked; });
    pushed->navigationItem()->setLeftBarButtonItem(left);
    nav->pushViewController(pushed, false);
    QVERIFY(settled(nav));
    QTest::keyClick(pushed->edit, Qt::Key_Escape);
    QCOMPARE(asked, 1);
    QCOMPARE(nav->viewControllers().size(), 2);
    // A screen that hides the bar (it has a bar of its own) still leaves by its button.
    nav->setNavigationBarHidden(true, false);
    QTest::keyClick(pushed->edit, Qt::Key_Escape);
    QCOMPARE(asked, 2);
    // A button the screen itself hid offers no way back.
    left->hide();
    QTest::keyClick(pushed->edit, Qt::Key_Escape);
    QCOMPARE(asked, 2);
    QCOMPARE(nav->viewControllers().size(), 2);
}

void TestDesktopKeys::returnPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const char *kind : {"push", "tool", "painted", "check"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 Return").arg(QLatin1String(kind))))
            << QString::fromLatin1(kind) << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow(qPrintable(QStringLiteral("%1 keypad Enter").arg(QLatin1String(kind))))
            << QString::fromLatin1(kind) << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
}

// Return and keypad Enter press whatever button has the focus, as Space does: once,
// on the release; sent to the window, as the system sends them. The field, the list
// and the text view beside it keep their own Return.
void TestDesktopKeys::returnPressesTheFocusedButton()
{
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Window window;
    auto *screen = new Screen("root");
    QAbstractButton *button = nullptr;
    if (kind == QLatin1String("push")) {
        button = new QPushButton(QStringLiteral("交卷"), screen);
    } else if (kind == QLatin1String("tool")) {
        button = new QToolButton(screen);
        button->setText(QStringLiteral("全选"));
    } else if (kind == QLatin1String("painted")) {
        // A button that paints itself, as the bar and tab buttons do.
        struct Painted : QAbstractButton {
            using QAbstractButton::QAbstractButton;
            void paintEvent(QPaintEvent *) override {}
        };
        button = new Painted(screen);
        button->setAccessibleName(QStringLiteral("重 做"));
    } else {
        button = new QCheckBox(QStringLiteral("记住密码"), screen);
    }
    screen->layout()->addWidget(button);
    auto *notes = new QTextEdit(screen);
    screen->layout()->addWidget(notes);
    window.setRootViewController(screen);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    int clicks = 0;
    connect(button, &QAbstractButton::clicked, this, [&] { ++clicks; });
    const auto send = [&](QTest::KeyAction action) {
        QTest::keyEvent(action, window.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    };
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());

    send(QTest::Press);
    QVERIFY(button->isDown());
    QCOMPARE(clicks, 0);
    send(QTest::Release);
    QCOMPARE(clicks, 1);
    QVERIFY(!button->isDown());
    // A modified Return is some other command, not a press.
    QTest::keyClick(window.windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(clicks, 1);

    QSignalSpy returned(screen->edit, &QLineEdit::returnPressed);
    QSignalSpy activated(screen->list, &QAbstractItemView::activated);
    screen->edit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(screen->edit->hasFocus());
    send(QTest::Click);
    QCOMPARE(returned.size(), 1);
    screen->list->setFocus(Qt::TabFocusReason);
    send(QTest::Click);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.first().first().toModelIndex().row(), 1);
    notes->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(notes, QStringLiteral("ab"));
    send(QTest::Click);
    QTest::keyClicks(notes, QStringLiteral("cd"));
    QCOMPARE(notes->toPlainText(), QStringLiteral("ab\ncd"));
    QCOMPARE(clicks, 1);
}

void TestDesktopKeys::alertAnswersKeys_data()
{
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("answer");
    const int tab = Qt::Key_Tab, enter = Qt::Key_Return, escape = Qt::Key_Escape;
    QTest::newRow("Enter keeps the safe answer") << QStringList{QStringLiteral("确定")} << QList<int>{enter} << 0;
    QTest::newRow("keypad Enter") << QStringList{QStringLiteral("确定")} << QList<int>{int(Qt::Key_Enter)} << 0;
    QTest::newRow("Tab, Enter takes the action") << QStringList{QStringLiteral("确定")} << QList<int>{tab, enter} << 1;
    QTest::newRow("Tab, Tab, Enter is safe again") << QStringList{QStringLiteral("确定")} << QList<int>{tab, tab, enter} << 0;
    QTest::newRow("Escape cancels") << QStringList{QStringLiteral("确定")} << QList<int>{escape} << 0;
    QTest::newRow("Escape after Tab cancels") << QStringList{QStringLiteral("确定")} << QList<int>{tab, escape} << 0;
    QTest::newRow("Enter on a lone button") << QStringList{} << QList<int>{enter} << 0;
    QTest::newRow("Escape on a lone button") << QStringList{} << QList<int>{escape} << 0;
}

void TestDesktopKeys::alertAnswersKeys()
{
    QFETCH(QStringList, others);
    QFETCH(QList<int>, keys);
    QFETCH(int, answer);
    Stack stack;
    QVERIFY(stack.shown());
    Window &window = stack.window;
    NavigationController *nav = stack.nav;
    nav->pushViewController(new Screen("under"), false);
    QVERIFY(settled(nav));
    int answered = -1;
    auto *alert = new AlertView(QStringLiteral("提示"), QStringLiteral("确定要退出吗？"), QStringLiteral("取消"), others,
                                [&](AlertView *, int index) { answered = index; });
    alert->showInView(&window);
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(answered, answer);
    QVERIFY(!alert->isShowing());
    // The key went to the alert alone: the screen below is still there.
    QVERIFY(settled(nav));
    QCOMPARE(nav->viewControllers().size(), 2);
}

void TestDesktopKeys::alertStartsOnItsSafeAnswer_data()
{
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<int>("cancelIndex"); // -2: as made
    QTest::addColumn<QString>("focused");
    QTest::newRow("a deletion") << QStringLiteral("取消") << QStringList{QStringLiteral("删除")} << -2
                                << QStringLiteral("取消");
    QTest::newRow("leaving a paper") << QStringLiteral("取消") << QStringList{QStringLiteral("确定")} << -2
                                     << QStringLiteral("取消");
    QTest::newRow("the safe answer last") << QString() << QStringList{QStringLiteral("立即更新"), QStringLiteral("取消")}
                                          << 1 << QStringLiteral("取消");
    QTest::newRow("a lone button") << QString() << QStringList{QStringLiteral("OK")} << -2 << QStringLiteral("OK");
}

// An alert comes up with the keys on the button drawn as its default, the safe
// answer, and a ring shows them there, however the alert was opened.
void TestDesktopKeys::alertStartsOnItsSafeAnswer()
{
    QFETCH(QString, cancel);
    QFETCH(QStringList, others);
    QFETCH(int, cancelIndex);
    QFETCH(QString, focused);
    Stack stack;
    QVERIFY(stack.shown());
    QApplication::setActiveWindow(&stack.window);
    stack.root->edit->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(stack.root->edit, Qt::LeftButton); // opened by the mouse: no key moved the focus
    int answered = -1;
    auto *alert = new AlertView(QString(), QStringLiteral("您是否确定删除“第1讲”？"), cancel, others,
                                [&](AlertView *, int index) { answered = index; });
    if (cancelIndex != -2)
        alert->setCancelButtonIndex(cancelIndex);
    alert->showInView(&stack.window);
    auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
    QVERIFY(button);
    QVERIFY(alert->isAncestorOf(button));
    QCOMPARE(button->text(), focused);
    // Drawn as the default: the only bold one.
    for (QPushButton *b : alert->findChildren<QPushButton *>()) {
        b->ensurePolished();
        QCOMPARE(b->font().bold(), b == button);
    }
    QTRY_VERIFY(FocusRing::current());
    QCOMPARE(FocusRing::current()->target(), static_cast<QWidget *>(button));
    QVERIFY(FocusRing::current()->isVisible());
    const QRect at(button->mapTo(&stack.window, QPoint()), button->size());
    QVERIFY(FocusRing::current()->geometry().contains(at));
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(alert->buttonTitleAtIndex(answered), focused);
    // Answered, the keys and the ring go back to where they were.
    QTRY_VERIFY(stack.root->edit->hasFocus());
    QVERIFY(!FocusRing::current());
}

void TestDesktopKeys::alertHoldsTheWindowKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    const int ctrl = int(Qt::ControlModifier), ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+2") << int(Qt::Key_2) << ctrl;
    QTest::newRow("Ctrl+5") << int(Qt::Key_5) << ctrl;
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Tab) << ctrlShift;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << 0;
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
}

// A modal alert holds the window's keys as it holds the mouse: no tab changes under
// it and Tab stays on its buttons. Once answered, the keys work again.
void TestDesktopKeys::alertHoldsTheWindowKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Tabs t;
    QVERIFY(t.shown());
    t.roots[0]->edit->setFocus();
    QTRY_VERIFY(t.roots[0]->edit->hasFocus());
    auto *alert = new AlertView(QStringLiteral("新课上线"), QString(), QStringLiteral("忽视"), {QStringLiteral("查看")});
    alert->showInView(&t.window);
    QVERIFY(alert->isAncestorOf(QApplication::focusWidget()));
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(t.tabs->selectedIndex(), 0);
        QVERIFY(alert->isShowing());
        QVERIFY(alert->isAncestorOf(QApplication::focusWidget()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!alert->isShowing());
    QTRY_VERIFY(t.roots[0]->edit->hasFocus());
    QTest::keyClick(t.roots[0]->edit, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(t.tabs->selectedIndex(), 2);
}

void TestDesktopKeys::actionSheetEscapeCancels()
{
    Window window;
    window.setRootViewController(new Screen("root"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int answered = -1;
    auto *sheet = new ActionSheet(QStringLiteral("设置一张好看的头像吧"), QStringLiteral("取消"),
                                  {QStringLiteral("从相册选取")});
    sheet->setCompletion([&](ActionSheet *, int index) { answered = index; });
    sheet->showInView(&window);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(answered, sheet->cancelButtonIndex());
    QVERIFY(!sheet->isShowing());
}

// The password rule shown as an alert title, whole, on the narrowest window.
void TestDesktopKeys::alertTitleIsNeverCut()
{
    Window window;
    window.setRootViewController(new Screen("root"));
    window.resize(250, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString rule = QStringLiteral("密码长度不小于6位，必须包含字母和数字");
    auto *alert = new AlertView(QString(), QString(), QStringLiteral("Ok"), {});
    alert->setDeleteWhenDismissed(false);
    alert->setTitle(rule); // set while hidden, as form fields do
    alert->showInView(&window);
    QApplication::processEvents();
    QLabel *title = nullptr;
    for (QLabel *label : alert->findChildren<QLabel *>()) {
        if (label->text() == rule)
            title = label;
    }
    QVERIFY(title);
    QVERIFY(title->isVisible());
    QVERIFY2(title->height() >= title->heightForWidth(title->width()),
             qPrintable(QStringLiteral("%1 < %2").arg(title->height()).arg(title->heightForWidth(title->width()))));
    const QRect inWindow(title->mapTo(&window, QPoint()), title->size());
    QVERIFY(window.rect().contains(inWindow));
    // The button under it is not overlapped.
    auto *ok = alert->findChild<QPushButton *>();
    QVERIFY(ok);
    QVERIFY(QRect(ok->mapTo(&window, QPoint()), ok->size()).top() >= inWindow.bottom());
    delete alert;
}

void TestDesktopKeys::drawerClosesOnEscape()
{
    Window window;
    auto *centre = new Screen("centre");
    auto *nav = new NavigationController(centre);
    auto *right = new Screen("drawer");
    auto *drawer = new DrawerController(nav);
    drawer->setRightDrawerViewController(right);
    window.setRootViewController(drawer);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    drawer->openDrawerSide(DrawerController::SideRight, false);
    QTRY_COMPARE(drawer->openSide(), int(DrawerController::SideRight));
    QVERIFY(right->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(drawer->openSide(), int(DrawerController::SideNone));
}

void TestDesktopKeys::drawerOnItsWayInClosesOnTheWayBack_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
    QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
}

// A way back pressed while a drawer slides in closes it: it is what lies innermost,
// and the keys stay on the button that opened it.
void TestDesktopKeys::drawerOnItsWayInClosesOnTheWayBack()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Window window;
    auto *centre = new Screen("centre");
    auto *nav = new NavigationController(centre);
    auto *left = new Screen("drawer");
    auto *drawer = new DrawerController(nav);
    drawer->setLeftDrawerViewController(left);
    window.setRootViewController(drawer);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    auto *opener = new QPushButton(QStringLiteral("系列分类"), centre);
    opener->show();
    opener->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(opener->hasFocus());
    drawer->openDrawerSide(DrawerController::SideLeft, true);
    QVERIFY(drawer->isAnimating());
    QTest::keyClick(opener, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!drawer->isAnimating());
    QCOMPARE(drawer->openSide(), int(DrawerController::SideNone));
    QCOMPARE(QApplication::focusWidget(), opener);
}

void TestDesktopKeys::backClosesTheInnermostLayerFirst_data()
{
    QTest::addColumn<QString>("layer");
    QTest::addColumn<QString>("way");
    for (const char *layer : {"row menu", "popup", "action sheet"}) {
        for (const char *way : {"Escape", "Alt+Left", "back button on it", "back button beside it"})
            QTest::addRow("%s, %s", layer, way) << QString::fromLatin1(layer) << QString::fromLatin1(way);
    }
}

// Over a pushed screen, each way back closes what lies innermost (a row's menu, a
// popup laid on the screen, a sheet) and the keys go back to what opened it; the
// same way again leaves the screen. The mouse's back button beside a popup is not
// also taken as a tap beside it that lets the press on to the screen.
void TestDesktopKeys::backClosesTheInnermostLayerFirst()
{
    QFETCH(QString, layer);
    QFETCH(QString, way);
    Stack stack;
    QVERIFY(stack.shown());
    QApplication::setActiveWindow(&stack.window);
    auto *screen = new Screen("pushed");
    auto *opener = new QPushButton(QStringLiteral("更多操作"), screen);
    opener->setGeometry(20, 300, 120, 40);
    auto *rows = new RefreshableListView(screen);
    rows->setGeometry(0, 360, 300, 200);
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("第一条评论")));
    rows->setModel(&model);
    rows->setRowMenu([](QMenu *menu, const QModelIndex &) { menu->addAction(QStringLiteral("复制")); });
    rows->show();
    opener->show();
    stack.nav->pushViewController(screen, false);
    QVERIFY(settled(stack.nav));
    const QPointer<Screen> guard(screen);

    QPointer<QWidget> popup;
    QPointer<ActionSheet> sheet;
    QWidget *from = opener;
    if (layer == QLatin1String("row menu")) {
        from = rows;
        rows->setFocus(Qt::TabFocusReason);
        rows->setCurrentIndex(model.index(0, 0));
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), rows->mapToGlobal(QPoint()));
        QApplication::sendEvent(rows, &menuKey);
        QTRY_VERIFY(rows->rowMenu() && QApplication::activePopupWidget() == rows->rowMenu());
    } else if (layer == QLatin1String("popup")) {
        opener->setFocus(Qt::TabFocusReason);
        popup = new QWidget(screen);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->setGeometry(150, 250, 120, 30);
        auto *inside = new QPushButton(QStringLiteral("放大字体"), popup);
        inside->setGeometry(popup->rect());
        setClosesOnBack(popup, opener);
        QObject::connect(popup, &QObject::destroyed, opener, [opener] {
            if (!QApplication::focusWidget())
                opener->setFocus(Qt::OtherFocusReason);
        });
        popup->show();
        inside->setFocus(Qt::TabFocusReason);
    } else {
        opener->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(opener, Qt::LeftButton);
        sheet = new ActionSheet(QStringLiteral("设置一张好看的头像吧"), QStringLiteral("取消"), {QStringLiteral("从相册选取")});
        sheet->showInView(&stack.window);
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
    }

    const auto goBack = [&] {
        QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : &stack.window;
        if (QWidget *menu = QApplication::activePopupWidget())
            keys = menu;
        if (way == QLatin1String("Escape")) {
            QTest::keyClick(keys, Qt::Key_Escape);
        } else if (way == QLatin1String("Alt+Left")) {
            QTest::keyClick(keys, Qt::Key_Left, Qt::AltModifier);
        } else {
            // As the system sends it: to the window under the pointer, which hands it to
            // a menu open in the application first.
            const QPoint at = way == QLatin1String("back button on it")
                                  ? keys->mapToGlobal(keys->rect().center())
                                  : stack.window.mapToGlobal(QPoint(10, 10));
            QWidget *under = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : keys->window();
            QTest::mousePress(under->windowHandle(), Qt::BackButton, {}, under->mapFromGlobal(at));
            // The release goes to what lies under the pointer once the press is through.
            under = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : &stack.window;
            QTest::mouseRelease(under->windowHandle(), Qt::BackButton, {}, under->mapFromGlobal(at));
        }
    };
    goBack();
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_VERIFY(popup.isNull() || !popup->isVisible());
    QTRY_VERIFY(sheet.isNull() || !sheet->isShowing());
    QVERIFY(settled(stack.nav));
    QVERIFY2(guard && stack.nav->topViewController() == guard, "the screen stays");
    // Where the window's keys are: the offscreen platform leaves no window active once
    // a menu's own window closed under the pointer.
    QTRY_COMPARE(stack.window.focusWidget(), from);
    QTRY_VERIFY(!QApplication::focusWidget() || QApplication::focusWidget() == from);
    QApplication::setActiveWindow(&stack.window);
    goBack();
    QVERIFY(settled(stack.nav));
    QTRY_COMPARE(stack.nav->topViewController(), stack.root);
}

void TestDesktopKeys::keyboardFocusIsVisible()
{
    FocusRing::install();
    QWidget window;
    auto *box = new QVBoxLayout(&window);
    auto *name = new QLineEdit(&window);
    auto *password = new QLineEdit(&window);
    auto *login = new QPushButton(QStringLiteral("登录"), &window);
    login->setStyleSheet(QStringLiteral("border: none; background: #2660AC; color: white;")); // flat, as the app's are
    box->addWidget(name);
    box->addWidget(password);
    box->addWidget(login);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QTest::mouseClick(name, Qt::LeftButton);
    name->setFocus(Qt::MouseFocusReason);
    QVERIFY(!FocusRing::current());

    QTest::keyClick(name, Qt::Key_Tab);
    QTRY_VERIFY(FocusRing::current());
    QCOMPARE(FocusRing::current()->target(), password);
    QVERIFY(FocusRing::current()->geometry().contains(password->geometry()));
    QTest::keyClick(password, Qt::Key_Tab);
    QTRY_COMPARE(FocusRing::current() ? FocusRing::current()->target() : nullptr, login);
    QVERIFY(FocusRing::current()->geometry().contains(login->geometry()));
    // A click means the mouse is in use again.
    QTest::mouseClick(name, Qt::LeftButton);
    QVERIFY(!FocusRing::current());
    // The focused field going away (a screen pushed by a click) passes the focus on
    // "by Tab" too; no key was pressed, so no ring.
    name->setFocus(Qt::MouseFocusReason);
    name->hide();
    QVERIFY(password->hasFocus());
    QVERIFY(!FocusRing::current());
}

void TestDesktopKeys::focusRingStandsOutOfItsGround_data()
{
    QTest::addColumn<QColor>("ground");
    QTest::newRow("the bars' blue") << QColor(0x26, 0x60, 0xAC);
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("the lists' grey") << QColor(0xEF, 0xEF, 0xEF);
}

// The ring shows on whatever lies around the button it marks: the navigation bar's
// and the chosen tab's blue too, the ring's own colour.
void TestDesktopKeys::focusRingStandsOutOfItsGround()
{
    QFETCH(QColor, ground);
    FocusRing::install();
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, ground);
    window.setPalette(palette);
    window.resize(200, 120);
    auto *first = new QPushButton(QStringLiteral("菜单"), &window);
    auto *button = new QPushButton(QStringLiteral("我的"), &window);
    const QString flat = QStringLiteral("border: none; background: transparent;");
    first->setStyleSheet(flat);
    button->setStyleSheet(flat);
    first->setGeometry(10, 10, 52, 44);
    button->setGeometry(100, 40, 52, 44);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    first->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    QTRY_COMPARE(FocusRing::current() ? FocusRing::current()->target() : nullptr, static_cast<QWidget *>(button));
    const QImage shown = window.grab().toImage();
    // Along the ring's left edge, halfway down: some pixel far from the ground.
    const QRect ring = FocusRing::current()->geometry();
    int farthest = 0;
    for (int x = ring.left(); x <= ring.left() + 4; ++x) {
        const QColor c = shown.pixelColor(x, ring.center().y());
        farthest = qMax(farthest, qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) + qAbs(c.blue() - ground.blue()));
    }
    QVERIFY2(farthest >= 150, qPrintable(QString::number(farthest)));
}

void TestDesktopKeys::rowsShowHover()
{
    RefreshableListView list;
    QStringListModel model({QStringLiteral("第一条"), QStringLiteral("第二条"), QStringLiteral("第三条")});
    list.setModel(&model);
    list.resize(300, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QRect second = list.visualRect(model.index(1));
    QTest::mouseMove(list.viewport(), second.center());
    QTRY_COMPARE(list.hoveredIndex(), model.index(1));
    // The shading is painted over the row.
    const QImage shot = list.viewport()->grab().toImage();
    const QImage bare = [&] {
        QStringListModel plain({QStringLiteral("第一条"), QStringLiteral("第二条"), QStringLiteral("第三条")});
        RefreshableListView other;
        other.setModel(&plain);
        other.resize(300, 300);
        return other.viewport()->grab().toImage();
    }();
    const QPoint probe(second.right() - 4, second.center().y());
    QVERIFY(shot.pixelColor(probe) != bare.pixelColor(probe));
    QTest::mouseMove(list.viewport(), list.visualRect(model.index(0)).center());
    QTRY_COMPARE(list.hoveredIndex(), model.index(0));
}

// The wheel moves the rows under a pointer that stands still: the shade goes to the row
// now under it, not along with the row that was.
void TestDesktopKeys::hoverFollowsTheRowsUnderAStillPointer()
{
    RefreshableListView list;
    QStringList rows;
    for (int i = 1; i <= 60; ++i)
        rows << QStringLiteral("第%1条").arg(i);
    QStringListModel model(rows);
    list.setModel(&model);
    list.resize(300, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QPoint at = list.visualRect(model.index(2)).center();
    QCursor::setPos(list.viewport()->mapToGlobal(at));
    QTest::mouseMove(list.viewport(), at);
    QTRY_COMPARE(list.hoveredIndex(), model.index(2));
    QWheelEvent notch(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list.viewport(), &notch);
    QCOMPARE(list.verticalScrollBar()->value(), 72);
    const QModelIndex under = list.indexAt(at);
    QVERIFY(under.row() > 2);
    QCOMPARE(list.hoveredIndex(), under);
    // The keys move the rows too.
    list.verticalScrollBar()->setValue(0);
    QCOMPARE(list.hoveredIndex(), model.index(2));
}

void TestDesktopKeys::refreshKeysPullTheList_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("pulls");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << true << true;
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << Qt::KeyboardModifiers(Qt::ControlModifier) << true << true;
    QTest::newRow("R alone") << int(Qt::Key_R) << Qt::KeyboardModifiers() << true << false;
    QTest::newRow("F5 on a list without a pull") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << false << false;
}

// A keyboard user reloads a list as the wheel's pull past the top does, and only once
// while it loads.
void TestDesktopKeys::refreshKeysPullTheList()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, pulls);
    QFETCH(bool, refreshes);
    RefreshableListView list;
    QStringList rows;
    for (int i = 0; i < 40; ++i)
        rows << QStringLiteral("第%1条").arg(i + 1);
    QStringListModel model(rows);
    list.setModel(&model);
    int asked = 0;
    list.addPullToRefreshWithActionHandler([&] { ++asked; });
    list.setShowsPullToRefresh(pulls);
    list.resize(300, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    list.setCurrentIndex(model.index(20));
    list.scrollTo(model.index(20));
    QTest::keyClick(&list, Qt::Key(key), modifiers);
    QCOMPARE(asked, refreshes ? 1 : 0);
    if (!refreshes)
        return;
    QCOMPARE(list.verticalScrollBar()->value(), list.verticalScrollBar()->minimum());
    QTest::keyClick(&list, Qt::Key(key), modifiers);
    QCOMPARE(asked, 1);
    list.stopAnimating();
    QTest::keyClick(&list, Qt::Key(key), modifiers);
    QCOMPARE(asked, 2);
}

// A size below the minimum forced from outside (no window manager to refuse it).
void TestDesktopKeys::screensKeepTheMinimumSize()
{
    Stack stack;
    QVERIFY(stack.shown());
    QCOMPARE(stack.window.minimumSize(), QSize(320, 480));
    stack.window.windowHandle()->resize(250, 400);
    QApplication::processEvents();
    QCOMPARE(stack.nav->size(), QSize(320, 480));
    QTRY_COMPARE(stack.window.size(), QSize(320, 480));
}


// A control disabled with the keys on it hands them on, and takes them back when
// enabled again while they wait where it put them; once the user took them away, a
// later enabling leaves them alone, also after they came back to the same field (a
// comment box closed and opened again, whose send button the first letter enables:
// the next letters, a Space among them, must not go to 发送).
void TestDesktopKeys::aDisabledControlTakesBackOnlyKeysLeftWhereItPutThem_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("takesThemBack");
    QTest::newRow("left where it put them") << QString() << true;
    QTest::newRow("taken elsewhere") << QStringLiteral("away") << false;
    QTest::newRow("taken elsewhere and back") << QStringLiteral("away and back") << false;
}

void TestDesktopKeys::aDisabledControlTakesBackOnlyKeysLeftWhereItPutThem()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, takesThemBack);
    watchPresses();
    QWidget window;
    auto *box = new QVBoxLayout(&window);
    auto *send = new QPushButton(QStringLiteral("发送"), &window);
    auto *field = new QLineEdit(&window);
    auto *other = new QPushButton(QStringLiteral("来说点什么吧"), &window);
    box->addWidget(send);
    box->addWidget(field);
    box->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    send->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), send);
    send->setEnabled(false);
    QCOMPARE(QApplication::focusWidget(), field);
    QCoreApplication::processEvents();
    if (meanwhile.startsWith(QLatin1String("away"))) {
        other->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), other);
        QCoreApplication::processEvents();
    }
    if (meanwhile == QLatin1String("away and back")) {
        field->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), field);
        QCoreApplication::processEvents();
    }
    QWidget *before = QApplication::focusWidget();
    send->setEnabled(true);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), takesThemBack ? static_cast<QWidget *>(send) : before);
}

JR_TEST_GUI_MAIN(TestDesktopKeys)
#include "tst_desktop_keys.moc"
