// The kit's painted parts as a screen reader meets them: HUDs and toasts
// announced with their texts, list rows named and pressed, bar titles, the
// banner and its pages.
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/PageControl.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"
#include "tests/support/AccessibleCheck.h"
#include "tests/support/TestIsolation.h"
#include "ui/views/JRFormField.h"
#include "ui/views/JRTopScrollView.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRUINavigationBar.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Holds every text the kit announces. The listener set in initTestCase appends to it, and init
// empties it before each test function, so a test sees only its own announcements.
QStringList g_heard;

// Matches by substring, not by equality, so an announcement that carries the text together with
// other words still counts. It returns false while nothing has been heard.
bool alerted(const QString &text)
{
    for (const QString &h : std::as_const(g_heard))
        if (h.contains(text))
            return true;
    return false;
}

// Acts as both the banner's data source and its delegate. The three captions make three pages,
// each page's content is a new bare widget, a page's description is its caption, and a selection
// stores its index in opened.
class Banner : public JRTopScrollViewDataSource, public JRTopScrollViewDelegate {
public:
    QStringList captions{QStringLiteral("央行公布最新利率"), QStringLiteral("考试报名今日开始"),
                         QStringLiteral("证券从业资格新规")};
    // Stays -1 until the banner reports a selection, so the banner test can tell a press apart
    // from no call at all.
    int opened = -1;
    int numberOfViewControllerInJRTopScrollView(JRTopScrollView *) override { return int(captions.size()); }
    QWidget *topScrollViewContentViewAtIndex(JRTopScrollView *, int) override { return new QWidget; }
    // at() asserts that the index is in range, so the banner may only ask for 0 to 2 here.
    QString topScrollViewDescriptionForIndex(JRTopScrollView *, int index) override { return captions.at(index); }
    void topScrollViewDidSelectAtIndex(JRTopScrollView *, int index) override { opened = index; }
};

// Returns null when the widget has no accessible interface, so QVERIFY(actions(x)) fails the test
// instead of dereferencing null.
QAccessibleActionInterface *actions(QAccessibleInterface *iface)
{
    return iface ? iface->actionInterface() : nullptr;
}

} // namespace

// Test functions run in the order they are declared, with init before each one. A function that
// has a _data twin runs once per row of that table.
class TstAccessibilityKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the whole run. The widget argument is ignored, so the log records
        // what was said but not which widget said it.
        jr::a11y::setAnnouncementListener([](QWidget *, const QString &text) { g_heard << text; });
    }

    // Without this, a text announced in an earlier test would satisfy alerted() or an equality
    // check on g_heard in a later one.
    void init() { g_heard.clear(); }

    void hudAndToastsAreAnnounced()
    {
        jr::Window window;
        window.resize(375, 667);
        // The HUD needs a shown, exposed window to attach to. Waiting for exposure keeps the
        // visibility checks from racing the window system.
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The manager is a shared instance, and progressHUD() reports the HUD it is currently
        // showing.
        JRHUDManager *hud = JRHUDManager::sharedInstance();

        // Keeps the handle of this HUD so that the dismissal below turns this same HUD into the
        // result rather than creating another.
        const auto login = hud->progressHUDOnView(&window, nullptr, jr::ProgressHUD::Indeterminate,
                                                  QStringLiteral("正在登录"), {});
        // QTRY_ keeps spinning the event loop until its timeout, because the HUD may become
        // visible only after queued events run.
        QTRY_VERIFY(hud->progressHUD() && hud->progressHUD()->isVisible());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(hud->progressHUD());
        // The AlertMessage role is what lets a screen reader treat the HUD as something to
        // announce rather than as a static label.
        QCOMPARE(iface->role(), QAccessible::AlertMessage);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("正在登录"));
        // No QTRY here: the announcement must already have been made by the time the HUD is
        // visible.
        QVERIFY(alerted(QStringLiteral("正在登录")));

        // The same HUD turning into the result is heard again.
        hud->progressHUDDismiss(login, true, 0.2, nullptr, jr::ProgressHUD::Text, QStringLiteral("登录成功"), {}, {});
        // The result is shown only after the 0.2 delay, so its announcement is polled for.
        QTRY_VERIFY(alerted(QStringLiteral("登录成功")));

        hud->showHUDOnViewErrorTitle(&window, QStringLiteral("登录名或者密码错误！"), {});
        QTRY_VERIFY(alerted(QStringLiteral("登录名或者密码错误！")));

        // Toasts are reached through static calls, not through the shared instance.
        JRHUDManager::totastOnView(&window, QStringLiteral("发表评论成功！"));
        QTRY_VERIFY(alerted(QStringLiteral("发表评论成功！")));
        // Removes the toast so that it does not outlive the window it was shown on.
        JRHUDManager::dismissTotast();
    }

    void alertsAndSheetsAreReadAsAlerts_data()
    {
        // Each row gives the cover's kind and what it is built from, then what its interface must
        // report: role, name, description, the description every button must carry, and the name
        // of the button that takes focus.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("buttonsSay"); // the description of every button
        QTest::addColumn<QString>("keysOn");
        // Kept as an int because the column type is int, and the test compares the role as an int
        // too.
        const int alert = int(QAccessible::AlertMessage);
        // With no message, the description is empty and the buttons are described by the title
        // alone.
        QTest::newRow("a confirm: a title alone")
            << "alert" << QStringLiteral("确定要退出吗") << QString() << QStringList{QStringLiteral("取消"), QStringLiteral("确定")}
            << alert << QStringLiteral("确定要退出吗") << QString() << QStringLiteral("确定要退出吗") << QStringLiteral("取消");
        // When both texts exist, the buttons' description joins title and message with a newline,
        // while the announcement joins name and description with a space.
        QTest::newRow("a title and a message")
            << "alert" << QStringLiteral("提 示") << QStringLiteral("试卷还没有提交") << QStringList{QStringLiteral("确定")}
            << alert << QStringLiteral("提 示") << QStringLiteral("试卷还没有提交") << QStringLiteral("提 示\n试卷还没有提交")
            << QStringLiteral("确定");
        // With no title, the message becomes the name rather than the description.
        QTest::newRow("a message alone")
            << "alert" << QString() << QStringLiteral("用户名超过最大50字符") << QStringList{QStringLiteral("确定")}
            << alert << QStringLiteral("用户名超过最大50字符") << QString() << QStringLiteral("用户名超过最大50字符")
            << QStringLiteral("确定");
        // Spaces around the title are trimmed both from the name and from what the buttons say.
        QTest::newRow("a title with spaces around it")
            << "alert" << QStringLiteral("  亲！试卷还没有提交，您确定要退出吗？") << QString()
            << QStringList{QStringLiteral("取消"), QStringLiteral("确定")} << alert
            << QStringLiteral("亲！试卷还没有提交，您确定要退出吗？") << QString()
            << QStringLiteral("亲！试卷还没有提交，您确定要退出吗？") << QStringLiteral("取消");
        // For a sheet the last button is the cancel one, and focus lands on the first choice
        // instead.
        QTest::newRow("a sheet")
            << "sheet" << QStringLiteral("设置一张好看的头像吧") << QString()
            << QStringList{QStringLiteral("从相册选取"), QStringLiteral("取消")} << alert
            << QStringLiteral("设置一张好看的头像吧") << QString() << QStringLiteral("设置一张好看的头像吧")
            << QStringLiteral("从相册选取");
        // A sheet without a title is a plain Dialog with an empty name, so the test expects the
        // log to stay empty.
        QTest::newRow("a sheet without a title: no empty alert")
            << "sheet" << QString() << QString() << QStringList{QStringLiteral("复制"), QStringLiteral("取消")}
            << int(QAccessible::Dialog) << QString() << QString() << QString() << QStringLiteral("复制");
    }

    // An alert and a sheet are read as a message box is: a modal alert named by what it
    // asks, told as it shows; the keys on its safe button, described by the question.
    void alertsAndSheetsAreReadAsAlerts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, buttonsSay);
        QFETCH(QString, keysOn);
        jr::Window window;
        window.resize(375, 667);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        jr::ModalCover *cover = nullptr;
        // One buttons list serves both constructors. For an alert the first entry is passed on its
        // own and the rest as the others. For a sheet the last entry is passed on its own and the
        // ones before it as the choices.
        if (kind == QLatin1String("alert"))
            cover = new jr::AlertView(title, message, buttons.first(), buttons.mid(1));
        else
            cover = new jr::ActionSheet(title, buttons.last(), buttons.mid(0, buttons.size() - 1));
        cover->show();
        QTRY_VERIFY(cover->isVisible());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(cover);
        // Both sides are compared as int because the data column holds the enum as an int.
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
        // Both kinds must report modal, whatever role they report.
        QVERIFY(iface->state().modal);
        if (!name.isEmpty())
            QVERIFY(g_heard.contains((QStringList{name, description}.join(QLatin1Char(' '))).trimmed()));
        else
            QVERIFY(g_heard.isEmpty());
        // Focus reaches the cover's button only after it shows, so this waits for it.
        QTRY_VERIFY(QApplication::focusWidget());
        QAccessibleInterface *keys = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        QCOMPARE(keys->text(QAccessible::Name), keysOn);
        QCOMPARE(keys->role(), QAccessible::Button);
        // Every QPushButton under the cover is counted, and the total must equal the number of
        // texts given, so the cover adds no push buttons of its own.
        const QList<QPushButton *> shown = cover->findChildren<QPushButton *>();
        QCOMPARE(shown.size(), buttons.size());
        for (QPushButton *b : shown)
            QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Description), buttonsSay);
        // No control in the window, the cover included, may be left without a name as the support
        // helper judges it.
        QVERIFY(jr::test::unnamedControls(&window).isEmpty());
        // Closes the cover before the window on the stack is destroyed.
        cover->dismiss();
    }

    void closingGivesTheKeysStraightBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        // Both Return and Escape are pressed on both kinds, covering the answered path and the
        // cancelled path.
        QTest::newRow("an alert answered by Return") << "alert" << int(Qt::Key_Return);
        QTest::newRow("an alert cancelled by Escape") << "alert" << int(Qt::Key_Escape);
        QTest::newRow("a sheet's choice by Return") << "sheet" << int(Qt::Key_Return);
        QTest::newRow("a sheet cancelled by Escape") << "sheet" << int(Qt::Key_Escape);
    }

    // Answered, an alert or a sheet gives the keys straight back to what opened it: a
    // screen reader hears no other of its buttons on the way.
    void closingGivesTheKeysStraightBack()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        jr::Window window;
        window.resize(375, 667);
        // Holds focus before the cover shows; it is the widget the keys must come back to.
        auto *opener = new QPushButton(QStringLiteral("用户头像"), &window);
        opener->setGeometry(0, 60, 375, 60);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        opener->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(opener->hasFocus());
        jr::ModalCover *cover = nullptr;
        if (kind == QLatin1String("alert"))
            cover = new jr::AlertView(QStringLiteral("确定要退出吗"), QString(), QStringLiteral("取消"), {QStringLiteral("确定")});
        else
            cover = new jr::ActionSheet(QStringLiteral("设置一张好看的头像吧"), QStringLiteral("取消"),
                                        {QStringLiteral("从相册选取"), QStringLiteral("相机拍照")});
        cover->show();
        // Checks that the cover took focus away first; otherwise the return checked below would
        // prove nothing.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != opener);
        QStringList heard;
        // Goes before `heard` does: the window's closing at the end moves the focus too.
        QObject listening;
        // An empty entry stands for focus moving to no widget, so a pass through nothing would
        // also show up in heard.
        QObject::connect(qApp, &QApplication::focusChanged, &listening, [&heard](QWidget *, QWidget *now) {
            heard << (now ? QAccessible::queryAccessibleInterface(now)->text(QAccessible::Name) : QString());
        });
        // The key goes to whichever of the cover's buttons holds focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(opener));
        // Exactly one focus change is allowed: straight to the opener, with no other widget
        // gaining focus on the way.
        QCOMPARE(heard, QStringList{QStringLiteral("用户头像")});
    }

    // A field's alert is shown once and takes the message of each check: a new message
    // while it shows is told again, the same one is not.
    void alertRetitledWhileShownIsToldAgain()
    {
        jr::Window window;
        window.resize(375, 667);
        auto *field = new JRFormField(&window);
        field->setGeometry(0, 80, 375, 50);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The first message creates the field's alert and shows it.
        field->showAlert(QStringLiteral("用户名不为空"));
        jr::AlertView *alert = field->alertView();
        QTRY_VERIFY(alert->isVisible());
        // Equality, not alerted(): the message alone must be announced, with nothing else said for
        // showing the alert.
        QCOMPARE(g_heard, QStringList{QStringLiteral("用户名不为空")});
        field->showAlert(QStringLiteral("用户名不为空"));
        // Repeating the same message while the alert shows adds no announcement.
        QCOMPARE(g_heard.size(), 1);
        field->showAlert(QStringLiteral("用户名格式错误"));
        QCOMPARE(g_heard, (QStringList{QStringLiteral("用户名不为空"), QStringLiteral("用户名格式错误")}));
        // The alert's name follows the latest message rather than the first one.
        QCOMPARE(QAccessible::queryAccessibleInterface(alert)->text(QAccessible::Name), QStringLiteral("用户名格式错误"));
        QTRY_VERIFY(QApplication::focusWidget());
        // The focused button's description is updated as well, so the question it answers stays
        // current.
        QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->text(QAccessible::Description),
                 QStringLiteral("用户名格式错误"));
        alert->cancel();
        // After cancelling, focus returns to the field's text field, not to the field widget
        // itself.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(field->textField()));
    }

    void listRowsAreNamedAndPressed_data()
    {
        QTest::addColumn<bool>("plain");
        // Both rows run the same checks, one on the kit's list and one on a plain QListView.
        QTest::newRow("kit list") << false;
        // Qt has its own reading of a plain QListView, with rows that can't be pressed.
        QTest::newRow("plain QListView") << true;
    }
    void listRowsAreNamedAndPressed()
    {
        QFETCH(bool, plain);
        // The list is a top-level window, so unique_ptr owns it whichever type is built.
        std::unique_ptr<QListView> owned(plain ? new QListView : new jr::RefreshableListView);
        QListView &list = *owned;
        QStandardItemModel model;
        for (const QString &title : {QStringLiteral("基金从业考试大纲"), QStringLiteral("银行从业报名时间")}) {
            auto *item = new QStandardItem(title);
            // The row's name comes from its display text and its description from
            // AccessibleDescriptionRole.
            item->setData(QStringLiteral("摘要，阅读12次，2026-12-01"), Qt::AccessibleDescriptionRole);
            item->setEditable(false);
            model.appendRow(item);
        }
        list.setModel(&model);
        list.resize(300, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
        QCOMPARE(iface->role(), QAccessible::List);
        // One accessible child per model row, since the model has a single column.
        QCOMPARE(iface->childCount(), 2);
        QAccessibleInterface *second = iface->child(1);
        QCOMPARE(second->role(), QAccessible::ListItem);
        QCOMPARE(second->text(QAccessible::Name), QStringLiteral("银行从业报名时间"));
        QCOMPARE(second->text(QAccessible::Description), QStringLiteral("摘要，阅读12次，2026-12-01"));
        // indexOfChild and parent must agree with child(1), so moving up and down the tree gives
        // the same answers.
        QCOMPARE(iface->indexOfChild(second), 1);
        QCOMPARE(second->parent(), iface);

        // Pressing a row must emit activated exactly once, for the row that was pressed.
        QSignalSpy activated(&list, &QAbstractItemView::activated);
        QVERIFY(actions(second));
        QVERIFY(actions(second)->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions(second)->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(activated.size(), 1);
        // The first argument of activated is the QModelIndex; row 1 is the second title.
        QCOMPARE(activated.at(0).at(0).toModelIndex().row(), 1);

        // A row put on top moves the others: the first child is the new row, not a stale one.
        model.insertRow(0, new QStandardItem(QStringLiteral("新发布的公告")));
        // Two rows plus the inserted one make 3.
        QCOMPARE(iface->childCount(), 3);
        QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("新发布的公告"));
        // The row that was child 1 is now child 2.
        QCOMPARE(iface->child(2)->text(QAccessible::Name), QStringLiteral("银行从业报名时间"));

        // A row that can't be used offers nothing to press.
        model.item(0)->setEnabled(false);
        // Disabling the top row must leave it with an empty list of actions.
        QVERIFY(actions(iface->child(0))->actionNames().isEmpty());
        QVERIFY(jr::test::unnamedControls(&list).isEmpty());
    }

    void rowsOfWidgetsAreWalked()
    {
        // A titled row showing a widget, and a grid line of cards with no words of its own.
        QListView list;
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("选择学科")));
        // This item has no text, so row 1 can only be told apart by the widget placed on it.
        model.appendRow(new QStandardItem);
        list.setModel(&model);
        auto *rowWidget = new QLabel(QStringLiteral("＊必填"));
        // The view takes ownership of index widgets, so none of them is deleted here.
        list.setIndexWidget(model.index(0, 0), rowWidget);
        auto *line = new QWidget;
        // The card is a child of line, so it is reached only through line's interface.
        auto *card = new QPushButton(QStringLiteral("证券市场基础"), line);
        list.setIndexWidget(model.index(1, 0), line);
        list.resize(300, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
        QCOMPARE(iface->childCount(), 2);
        QAccessibleInterface *titled = iface->child(0);
        QCOMPARE(titled->role(), QAccessible::ListItem);
        QCOMPARE(titled->text(QAccessible::Name), QStringLiteral("选择学科"));
        QVERIFY(actions(titled)->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QCOMPARE(titled->childCount(), 1);
        // The titled row keeps its item role and press action and exposes its index widget as its
        // single child.
        QCOMPARE(titled->child(0)->object(), rowWidget);

        QAccessibleInterface *cards = iface->child(1);
        // The untitled row is represented by its widget itself rather than by an item, yet it
        // still sits at index 1.
        QCOMPARE(cards->object(), line);
        QCOMPARE(iface->indexOfChild(cards), 1);
        QCOMPARE(cards->childCount(), 1);
        QCOMPARE(cards->child(0)->object(), card);
        QVERIFY(jr::test::unnamedControls(&list).isEmpty());
    }

    void barTitleIsItsName()
    {
        jr::Window window;
        auto *root = new jr::ViewController;
        root->setTitle(QStringLiteral("登录"));
        // The bar factory passed here is what builds the navigation bar the test queries.
        auto *nav = new jr::NavigationController(root, &JRUINavigationBar::create);
        window.setRootViewController(nav);
        window.resize(375, 667);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        jr::NavigationBar *bar = nav->navigationBar();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(iface->role(), QAccessible::Heading);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("登录"));
        root->setTitle(QStringLiteral("资讯评论"));
        // No QTRY: the name must follow setTitle immediately, without any event being processed.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("资讯评论"));

        auto *pushed = new jr::ViewController;
        pushed->setTitle(QStringLiteral("我的习题"));
        nav->pushViewController(pushed, false);
        // navigationBar() is asked again rather than reusing iface, and the check is polled,
        // because the push may change what the bar reports only after events run.
        QTRY_COMPARE(QAccessible::queryAccessibleInterface(nav->navigationBar())->text(QAccessible::Name),
                     QStringLiteral("我的习题"));
        // The back button of a pushed screen says what it does.
        QVERIFY2(jr::test::unnamedControls(&window).isEmpty(),
                 qPrintable(jr::test::unnamedControls(&window).join(QLatin1Char('\n'))));
    }

    void bannerReadsItsCaptionAndPages()
    {
        Banner data;
        // The same Banner object serves as both data source and delegate.
        JRTopScrollView banner(QRect(0, 0, 375, 180), &data, &data);
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        banner.removeTimer();
        // Page 1 counts from zero, so it is the second of the three captions, and the page text
        // counts from one: page 2 of 3.
        banner.scrollViewDidScrollToPage(banner.scrollView(), 1);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&banner);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("考试报名今日开始"));
        // The banner's description repeats the page control's name, so the position is heard from
        // either.
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("第2页，共3页"));
        QCOMPARE(QAccessible::queryAccessibleInterface(banner.pageControl())->text(QAccessible::Name),
                 QStringLiteral("第2页，共3页"));
        QVERIFY(actions(iface));
        // Pressing the banner selects the page it shows, which sets opened to 1.
        actions(iface)->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(data.opened, 1);
    }

    // A form field's indicator is read as its field's state icon, not a button to press,
    // and says only what was checked: an empty field is never "valid", and an edit after
    // a check makes it unchecked again.
    void formFieldSaysItsState_data()
    {
        // steps is a space-separated list applied in order: type enters "demo", clear selects all
        // and deletes it, and any other word calls setValid.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("empty") << "" << QStringLiteral("未填写");
        QTest::newRow("typed") << "type" << QStringLiteral("待检查");
        // A pass on an empty field still reads the same as the empty row.
        QTest::newRow("empty, passed") << "pass" << QStringLiteral("未填写");
        QTest::newRow("typed, passed") << "type pass" << QStringLiteral("输入有效");
        QTest::newRow("typed, failed") << "type fail" << QStringLiteral("输入有误");
        QTest::newRow("empty, failed") << "fail" << QStringLiteral("输入有误");
        // Typing after a pass drops back to the same state as plain typing.
        QTest::newRow("passed, then typed again") << "type pass type" << QStringLiteral("待检查");
        QTest::newRow("failed, then emptied") << "type fail clear" << QStringLiteral("未填写");
    }
    void formFieldSaysItsState()
    {
        QFETCH(QString, steps);
        QFETCH(QString, spoken);
        JRFormField field;
        field.textField()->setPlaceholderText(QStringLiteral("请输入用户名/手机号/邮箱"));
        field.resize(320, 50);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        // Qt::SkipEmptyParts makes the empty row run no steps at all.
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("type"))
                QTest::keyClicks(field.textField(), QStringLiteral("demo"));
            else if (step == QLatin1String("clear")) {
                field.textField()->selectAll();
                QTest::keyClick(field.textField(), Qt::Key_Backspace);
            } else
                field.setValid(step == QLatin1String("pass"));
        }
        QAccessibleInterface *indicator = QAccessible::queryAccessibleInterface(field.leftIndicator());
        QCOMPARE(indicator->text(QAccessible::Name), spoken);
        QCOMPARE(indicator->role(), QAccessible::Graphic);
        // Accepts either no action interface at all or one that offers no actions.
        QVERIFY(!indicator->actionInterface() || indicator->actionInterface()->actionNames().isEmpty());
        QVERIFY(!indicator->state().focusable);
        // The indicator is described by the field's placeholder, so it says which field it belongs
        // to.
        QCOMPARE(indicator->text(QAccessible::Description), QStringLiteral("请输入用户名/手机号/邮箱"));
        QVERIFY(jr::test::unnamedControls(&field).isEmpty());
    }

    void namesTellFilesFromWords_data()
    {
        // Only the first row is accepted as a spoken name; empty, Latin-only, @2x, _a-suffixed and
        // file-extension names are rejected.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("spoken");
        QTest::newRow("word") << QStringLiteral("返回") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("latin") << QStringLiteral("return") << false;
        QTest::newRow("picture") << QStringLiteral("分享@2x_a") << false;
        QTest::newRow("state suffix") << QStringLiteral("评论_a") << false;
        QTest::newRow("file") << QStringLiteral("头像.png") << false;
    }
    void namesTellFilesFromWords()
    {
        QFETCH(QString, name);
        QFETCH(bool, spoken);
        // Checks the helper as a pure function of the string, with no widgets involved.
        QCOMPARE(jr::test::isSpokenName(name), spoken);
    }
};

JR_TEST_GUI_MAIN(TstAccessibilityKit)
#include "tst_accessibility_kit.moc"
