// Where the keys land, in the launched app, after each alert, sheet, popup and shortcut:
// on the control the user came from, or on the first control of what now shows; never
// on a nameless container that a screen reader cannot read. And the fields and check
// boxes a reader finds say their names and states.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRChangeUserInfoController.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "answering/screens/AnswerSheetView.h"
#include "answering/screens/JRAnswerSheetViewController.h"
#include "answering/screens/JRModalPresenter.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "answering/screens/MainTopicView.h"
#include "answering/screens/ZSTestResultTwoViewController.h"
#include "app/AppDelegate.h"
#include "news/screens/JRConsultingController.h"
#include "news/screens/JRConsultingDetailController.h"
#include "news/screens/JRConsultingCell.h"
#include "platform/core/SocialShare.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/DrawerController.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/TabBarController.h"
#include "platform/widgets/Window.h"
#include "settings/screens/JRAboutController.h"
#include "settings/screens/JRShareAuthController.h"
#include "settings/core/JRShareAuthList.h"
#include "tests/a11y/AppStage.h"
#include "tests/support/FocusWalk.h"
#include "tests/support/TestIsolation.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

namespace {

QString nameOf(QWidget *w)
{
    QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The shown control of that spoken name, in any window (a sheet may have one of its own).
QWidget *named(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && nameOf(w) == name)
                return w;
        }
    }
    return nullptr;
}

} // namespace

class TstAccessibilityKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<jr::test::TestServer> m_server;
    AppDelegate *m_delegate = nullptr;

    jr::NavigationController *outer() const { return m_delegate->navigationController(); }

    // Where the keys are: the application's focus, else the main window's.
    QWidget *keys() const
    {
        if (QWidget *w = QApplication::focusWidget())
            return w;
        return m_delegate->window()->focusWidget();
    }
    QString keysName() const { return nameOf(keys()); }
    QString keysSaid() const { return keys() ? jr::test::describe(keys()) : QStringLiteral("nothing"); }

    // Keys as the system sends them: to the active window, which hands them to its focus.
    // "BackOn" and "BackBeside": the mouse's back button with the pointer on the control
    // that has the keys (in the popup or sheet), or beside it, near the top left of the
    // active window (on the page under a popup, on the dimmed screen around a sheet).
    void press(const QString &sequence)
    {
        for (const QString &token : sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (token == QLatin1String("BackOn") || token == QLatin1String("BackBeside")) {
                QWidget *on = keys();
                QWidget *window = token == QLatin1String("BackOn")
                                      ? on->window()
                                      : (QApplication::activeWindow() ? QApplication::activeWindow() : m_delegate->window());
                const QPoint at = token == QLatin1String("BackOn") ? on->mapTo(window, on->rect().center()) : QPoint(12, 120);
                // On the page itself once its HUD went, where a click gives the page the keys.
                QTest::qWaitFor([&] { return !qobject_cast<jr::ProgressHUD *>(window->childAt(at)); }, 15000);
                QTest::mouseClick(window->windowHandle(), Qt::BackButton, {}, at);
                continue;
            }
            const QKeyCombination k = QKeySequence::fromString(token)[0];
            QWidget *window = QApplication::activeWindow() ? QApplication::activeWindow() : m_delegate->window();
            QTest::keyClick(window->windowHandle(), k.key(), k.keyboardModifiers());
        }
    }

    template <typename T> T *push(T *screen)
    {
        outer()->pushViewController(screen, false);
        if (!QTest::qWaitFor([&] { return outer()->topViewController() == screen && !outer()->isAnimating(); }, 5000))
            return nullptr;
        return screen;
    }

    bool openArticle()
    {
        JRConsultingController *news = m_delegate->consultingController();
        if (!QTest::qWaitFor([&] { return news->listModel()->articleCount() > 0; }, 15000))
            return false;
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(news->tableView())->child(1);
        row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Until the article's own request ends, its HUD keeps keys and clicks from the page.
        return QTest::qWaitFor([&] {
            auto *article = qobject_cast<JRConsultingDetailController *>(outer()->topViewController());
            QWidget *opener = named(QString::fromUtf8("字体大小"));
            return article && !outer()->isAnimating() && opener && !jr::ProgressHUD::coveringHUD(opener);
        }, 15000);
    }

    static bool bindingShows(const char *name)
    {
        return QTest::qWaitFor([name] { return named(QString::fromUtf8(name)) != nullptr; }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = a11ytest::startStandIn();
        QVERIFY(m_server);
        auto &kit = jr::SocialShare::shared();
        kit.setServiceUrl(QUrl(m_server->baseUrl()));
        kit.disconnectAll();
        kit.connectPlatform(jr::SocialShare::TencentWeibo, QStringLiteral("376250914"));
    }

    void init()
    {
        auto &user = JRCenterInfo::sharedInstance();
        user.setUserId(QStringLiteral("1"));
        user.setUserName(QStringLiteral("demo"));
        user.setIsLogin(true);
        jr::SocialShare::shared().cancelAuth(jr::SocialShare::TencentWeibo);
        QFile::remove(JRShareAuthList::cacheFilePath());
        m_delegate = a11ytest::launch();
        QVERIFY(m_delegate);
        m_delegate->window()->resize(375, 667);
        QTRY_COMPARE(m_delegate->window()->size(), QSize(375, 667));
        QApplication::setActiveWindow(m_delegate->window());
        QVERIFY(QTest::qWaitForWindowActive(m_delegate->window()));
    }

    void cleanup()
    {
        for (auto *sheet : jr::ActionSheet::visibleSheets())
            sheet->dismiss();
        a11ytest::close(m_delegate);
    }

    void keysLandOnANamedControl_data()
    {
        QTest::addColumn<QString>("screen");  // where the opener is
        QTest::addColumn<QString>("opener");  // the control the keys are on first
        QTest::addColumn<QString>("open");    // the keys that open it ("click": the mouse)
        QTest::addColumn<QString>("opensOn"); // where the keys are once it shows (empty: not looked at)
        QTest::addColumn<QString>("close");   // the keys that close it
        QTest::addColumn<QString>("landsOn"); // where the keys are after
        const auto row = [](const char *tag, const char *screen, const char *opener, const char *open,
                            const char *opensOn, const char *close, const char *landsOn) {
            QTest::newRow(tag) << QString::fromLatin1(screen) << QString::fromUtf8(opener) << QString::fromLatin1(open)
                               << QString::fromUtf8(opensOn) << QString::fromLatin1(close) << QString::fromUtf8(landsOn);
        };
        row("logout alert, 取消", "center", "退出登录", "Return", "取消", "Return", "退出登录");
        row("logout alert, Escape", "center", "退出登录", "Return", "取消", "Esc", "退出登录");
        row("logout alert by mouse, Escape", "center", "退出登录", "click", "取消", "Esc", "退出登录");
        row("avatar sheet, Escape", "center", "用户头像", "Return", "从相册选取", "Esc", "用户头像");
        row("avatar sheet, 取消", "center", "用户头像", "Return", "从相册选取", "Shift+Tab Return", "用户头像");
        row("avatar sheet by mouse, Escape", "center", "用户头像", "click", "从相册选取", "Esc", "用户头像");
        row("share sheet, Escape", "article", "分享", "Return", "复制链接", "Esc", "分享");
        row("share sheet, 取消", "article", "分享", "Return", "复制链接", "Shift+Tab Return", "分享");
        row("share sheet by mouse, Escape", "article", "分享", "click", "复制链接", "Esc", "分享");
        row("text size popup, Escape", "article", "字体大小", "Return", "缩小字体", "Esc", "字体大小");
        row("text size popup by mouse, Escape", "article", "字体大小", "click", "缩小字体", "Esc", "字体大小");
        row("text size popup, Alt+Left", "article", "字体大小", "Return", "缩小字体", "Alt+Left", "字体大小");
        // Every way back closes the innermost popup or sheet first, by the mouse as by the keys.
        row("text size popup, back button on it", "article", "字体大小", "Return", "缩小字体", "BackOn", "字体大小");
        row("text size popup, back button beside it", "article", "字体大小", "click", "缩小字体", "BackBeside", "字体大小");
        row("share sheet, Alt+Left", "article", "分享", "Return", "复制链接", "Alt+Left", "分享");
        row("share sheet, back button on it", "article", "分享", "Return", "复制链接", "BackOn", "分享");
        row("share sheet, back button beside it", "article", "分享", "click", "复制链接", "BackBeside", "分享");
        row("avatar sheet, Alt+Left", "center", "用户头像", "Return", "从相册选取", "Alt+Left", "用户头像");
        row("avatar sheet, back button beside it", "center", "用户头像", "Return", "从相册选取", "BackBeside", "用户头像");
        row("logout alert, Alt+Left", "center", "退出登录", "Return", "取消", "Alt+Left", "退出登录");
        row("logout alert, back button on it", "center", "退出登录", "Return", "取消", "BackOn", "退出登录");
        row("drawer, Alt+Left", "drawer", "我的", "", "", "Alt+Left", "我的");
        row("drawer, back button on it", "drawer", "我的", "", "", "BackOn", "我的");
        row("drawer, back button beside it", "drawer", "我的", "", "", "BackBeside", "我的");
        row("Ctrl+2 from the tab bar", "tabs", "资讯", "Ctrl+2", "", "", "公开课列表");
        row("Ctrl+3 from the tab bar", "tabs", "资讯", "Ctrl+3", "", "", "银行业法律法规与综合能力");
        row("Ctrl+5 from the tab bar", "tabs", "资讯", "Ctrl+5", "", "", "试卷列表");
        row("Ctrl+2 with the drawer open", "drawer", "我的", "Ctrl+2", "", "", "公开课列表");
        // A click on a tab takes the keys from the screen it hides into the one it shows.
        row("a click on 在线学习 from 公开课", "open classes", "在线学习", "click", "", "", "银行业法律法规与综合能力");
        row("a click on 我的习题 from 公开课", "open classes", "我的习题", "click", "", "", "试卷列表");
        row("a click on 公开课 with the keys on the 资讯 tab", "tabs", "公开课", "click", "", "", "公开课");
        // A side list open as a drawer is named by its title.
        row("公开课分类 drawer, Escape", "open classes", "公开课分类", "Return", "公开课分类", "Esc", "公开课分类");
        row("系列分类 drawer, Alt+Left", "online study", "系列分类", "Return", "系列分类", "Alt+Left", "系列分类");
        row("绑定腾讯微博", "binding", "绑定腾讯微博", "Return", "", "", "解绑腾讯微博");
        row("解绑腾讯微博", "bound", "解绑腾讯微博", "Return", "", "", "绑定腾讯微博");
    }
    void keysLandOnANamedControl()
    {
        QFETCH(QString, screen);
        QFETCH(QString, opener);
        QFETCH(QString, open);
        QFETCH(QString, opensOn);
        QFETCH(QString, close);
        QFETCH(QString, landsOn);

        if (screen == QLatin1String("center")) {
            QVERIFY(push(new JRPersonalCenterController));
        } else if (screen == QLatin1String("article")) {
            QVERIFY(openArticle());
        } else if (screen == QLatin1String("binding") || screen == QLatin1String("bound")) {
            QVERIFY(push(new JRShareAuthController));
            if (screen == QLatin1String("bound")) {
                QVERIFY(bindingShows("绑定腾讯微博"));
                QTest::mouseClick(static_cast<QAbstractButton *>(named(QString::fromUtf8("绑定腾讯微博"))), Qt::LeftButton);
                QVERIFY(bindingShows("解绑腾讯微博"));
            }
        } else if (screen == QLatin1String("open classes") || screen == QLatin1String("online study")) {
            // From the news list, where the keys are back from an article.
            QWidget *list = nullptr;
            QTRY_VERIFY((list = named(QString::fromUtf8("资讯列表"))));
            list->setFocus(Qt::TabFocusReason);
            const bool open = screen == QLatin1String("open classes");
            QWidget *tab = named(QString::fromUtf8(open ? "公开课" : "在线学习"));
            QVERIFY(tab);
            QTest::mouseClick(tab, Qt::LeftButton);
            QTRY_VERIFY(m_delegate->tabBarController()->selectedIndex() == (open ? 1 : 2));
            // Its list in: the tab has laid out what it shows, its drawer among it.
            QTRY_VERIFY_WITH_TIMEOUT(named(QString::fromUtf8(open ? "公开课列表" : "银行业法律法规与综合能力")), 15000);
        } else if (screen == QLatin1String("drawer")) {
            QWidget *mine = named(QString::fromUtf8("我的"));
            QVERIFY(mine);
            mine->setFocus(Qt::TabFocusReason);
            press(QStringLiteral("Return"));
            QTRY_COMPARE(m_delegate->drawerController()->openSide(), int(jr::DrawerController::SideRight));
            QTRY_VERIFY(!m_delegate->drawerController()->isAnimating());
            QTRY_COMPARE(keysName(), QString::fromUtf8("更多"));
        }
        jr::ViewController *top = outer()->topViewController();
        QWidget *from = nullptr;
        QTRY_VERIFY((from = named(opener)));
        // A click leaves the keys where they were; the keys start on the opener.
        if (screen != QLatin1String("drawer") && open != QLatin1String("click"))
            from->setFocus(Qt::TabFocusReason);

        if (open == QLatin1String("click"))
            QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(from->width() / 2, from->height() / 2));
        else
            press(open);
        // Named as its opener (a drawer by its button's name), it has the keys once they left the opener.
        if (!opensOn.isEmpty())
            QTRY_VERIFY2(keysName() == opensOn && keys() != from, qPrintable(keysSaid()));
        press(close);

        QTRY_VERIFY2(keysName() == landsOn, qPrintable(keysSaid()));
        QVERIFY(jr::test::isOnScreen(keys()));
        // What was closed is all that went: the screen stays, nothing else shows over it.
        QCOMPARE(outer()->topViewController(), top);
        QVERIFY(jr::ModalCover::coverOver(m_delegate->window()) == nullptr);
        QTRY_COMPARE(m_delegate->drawerController()->openSide(), int(jr::DrawerController::SideNone));
        if (screen == QLatin1String("article"))
            QTRY_VERIFY(!m_delegate->window()->findChild<QWidget *>(QStringLiteral("fontTip")));
        if (open.startsWith(QLatin1String("Ctrl+"))) {
            const int tab = open.back().digitValue() - 1;
            QCOMPARE(m_delegate->tabBarController()->selectedIndex(), tab);
            QVERIFY(m_delegate->tabBarController()->selectedViewController()->isAncestorOf(keys()));
        }
    }

    void theWayBackOnATabRootKeepsTheKeys_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("on"); // the control the keys are on
        QTest::addColumn<QString>("way");
        const char *tabs[] = {"资讯", "公开课", "在线学习", "发现", "我的习题"};
        for (int tab = 0; tab < 5; ++tab) {
            for (const char *way : {"Alt+Left", "Esc", "BackOn"})
                QTest::newRow(qPrintable(QStringLiteral("%1 tab button, %2").arg(QString::fromUtf8(tabs[tab]), way)))
                    << tab << QString::fromUtf8(tabs[tab]) << QString::fromLatin1(way);
        }
        const std::pair<int, const char *> lists[] = {{0, "资讯列表"}, {1, "公开课列表"}, {4, "试卷列表"}};
        for (const auto &[tab, list] : lists) {
            for (const char *way : {"Alt+Left", "Esc", "BackOn"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(list), way)))
                    << tab << QString::fromUtf8(list) << QString::fromLatin1(way);
        }
    }
    // On a tab's root screen there is nothing to go back to: the ways back leave the keys
    // where they are, on the same tab, with nothing opened or closed.
    void theWayBackOnATabRootKeepsTheKeys()
    {
        QFETCH(int, tab);
        QFETCH(QString, on);
        QFETCH(QString, way);
        if (tab != 0) {
            press(QStringLiteral("Ctrl+%1").arg(tab + 1));
            QTRY_COMPARE(m_delegate->tabBarController()->selectedIndex(), tab);
        }
        QWidget *from = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((from = named(on)), 15000);
        if (QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(from); rows && on.endsWith(QString::fromUtf8("列表")))
            QTRY_VERIFY_WITH_TIMEOUT(rows->childCount() > 0, 15000);
        from->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keys(), from);
        jr::ViewController *top = outer()->topViewController();
        press(way);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY2(keys() == from, qPrintable(keysSaid()));
        QCOMPARE(m_delegate->tabBarController()->selectedIndex(), tab);
        QCOMPARE(outer()->topViewController(), top);
        QCOMPARE(m_delegate->drawerController()->openSide(), int(jr::DrawerController::SideNone));
        QVERIFY(jr::ModalCover::coverOver(m_delegate->window()) == nullptr);
    }

    // From 交卷 the keys go straight to 测试结果: on the way they touch no control the
    // user cannot see (a screen reader would read it out), 切换套餐 of the paper list under
    // the paper among them.
    void theKeysGoFromAHandInStraightToTheResults_data()
    {
        QTest::addColumn<bool>("modalCard");
        QTest::newRow("交卷 on the paper's last page") << false;
        QTest::newRow("交卷 on the answer card") << true;
    }
    void theKeysGoFromAHandInStraightToTheResults()
    {
        QFETCH(bool, modalCard);
        QWidget *list = nullptr;
        QTRY_VERIFY((list = named(QString::fromUtf8("资讯列表"))));
        list->setFocus(Qt::TabFocusReason);
        press(QStringLiteral("Ctrl+5"));
        QWidget *papers = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((papers = named(QString::fromUtf8("试卷列表"))), 15000);
        QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(papers);
        QTRY_VERIFY_WITH_TIMEOUT(rows->childCount() > 1, 15000);
        // A paper of its own from the end: the first ones are left unanswered for the other walks.
        rows->child(rows->childCount() - (modalCard ? 2 : 1))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        JRMainExerciseViewController *paper = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((paper = qobject_cast<JRMainExerciseViewController *>(outer()->topViewController()))
                                     && !outer()->isAnimating() && paper->topicView(),
                                 15000);
        QPushButton *submit = nullptr;
        if (modalCard) {
            QWidget *card = nullptr;
            QTRY_VERIFY((card = named(QString::fromUtf8("答题卡"))));
            card->setFocus(Qt::TabFocusReason);
            press(QStringLiteral("Return"));
            JRAnswerSheetViewController *sheet = nullptr;
            QTRY_VERIFY((sheet = JRModalPresenter::presentedStack()
                                     ? qobject_cast<JRAnswerSheetViewController *>(
                                           JRModalPresenter::presentedStack()->topViewController())
                                     : nullptr)
                        && (submit = sheet->answerSheetView()->btnSubmit())->isVisible());
        } else {
            paper->topicView()->setCurrentShowTopic(int(paper->allTopics().size()));
            QTRY_VERIFY((submit = paper->topicView()->answerSheetView()
                                      ? paper->topicView()->answerSheetView()->btnSubmit()
                                      : nullptr)
                        && submit->isVisible());
        }
        submit->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(keys(), static_cast<QWidget *>(submit));

        // Every control the keys touch on the way, as it was then.
        struct Took {
            QPointer<QWidget> widget;
            QString name;
            bool shown;
        };
        QList<Took> took;
        struct Watch : QObject {
            QList<Took> *into = nullptr;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::FocusIn && o->isWidgetType()) {
                    auto *w = static_cast<QWidget *>(o);
                    into->append({w, nameOf(w), w->isVisible() && jr::test::isOnScreen(w)});
                }
                return false;
            }
        } watch;
        watch.into = &took;
        qApp->installEventFilter(&watch);
        press(QStringLiteral("Return"));
        ZSTestResultTwoViewController *results = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((results = qobject_cast<ZSTestResultTwoViewController *>(outer()->topViewController()))
                                     && !outer()->isAnimating() && keys() && results->isAncestorOf(keys()),
                                 15000);
        qApp->removeEventFilter(&watch);
        QCOMPARE(results->title(), QString::fromUtf8("测试结果"));
        QStringList said;
        for (const Took &t : took)
            said << t.name + (t.shown ? QString() : QStringLiteral(" (hidden)"));
        QVERIFY(!took.isEmpty());
        for (const Took &t : took) {
            QVERIFY2(t.shown && t.widget && t.name != QString::fromUtf8("切换套餐")
                         && (t.widget == results || results->isAncestorOf(t.widget)),
                     qPrintable(said.join(QStringLiteral(", "))));
        }
        // The paper is gone: back leads to the list of papers.
        QCOMPARE(outer()->viewControllers().size(), 2);
    }

    // A pushed screen takes the keys on a named control of its own: never on itself or on
    // the scroll area or the page that holds its controls, which a screen reader reads
    // as a nameless pane.
    void keysArriveOnANamedControl_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("landsOn");
        QTest::newRow("用户中心") << QStringLiteral("center") << QString::fromUtf8("用户头像");
        QTest::newRow("关于") << QStringLiteral("about") << QString::fromUtf8("版本更新");
        QTest::newRow("微博绑定") << QStringLiteral("binding") << QString::fromUtf8("绑定腾讯微博");
        // Once its text is there: on arrival the body did not exist yet.
        QTest::newRow("资讯详情") << QStringLiteral("article") << QStringLiteral("the article's body");
        QTest::newRow("the first question of a paper") << QStringLiteral("paper") << QString::fromUtf8("选项A");
    }
    void keysArriveOnANamedControl()
    {
        QFETCH(QString, screen);
        QFETCH(QString, landsOn);
        // From the news list, as a user opens each.
        QWidget *list = nullptr;
        QTRY_VERIFY((list = named(QString::fromUtf8("资讯列表"))));
        list->setFocus(Qt::TabFocusReason);
        jr::ViewController *shown = nullptr;
        if (screen == QLatin1String("center")) {
            shown = push(new JRPersonalCenterController);
        } else if (screen == QLatin1String("about")) {
            shown = push(new JRAboutController);
        } else if (screen == QLatin1String("binding")) {
            shown = push(new JRShareAuthController);
        } else if (screen == QLatin1String("article")) {
            QVERIFY(openArticle());
            shown = outer()->topViewController();
        } else {
            press(QStringLiteral("Ctrl+5"));
            QWidget *papers = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((papers = named(QString::fromUtf8("试卷列表"))), 15000);
            QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(papers);
            QTRY_VERIFY_WITH_TIMEOUT(rows->childCount() > 0, 15000);
            rows->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTRY_VERIFY_WITH_TIMEOUT((shown = outer()->topViewController()) && shown->title() == QString::fromUtf8("试卷")
                                         && !outer()->isAnimating(),
                                     15000);
        }
        QVERIFY(shown);
        if (screen == QLatin1String("article")) {
            QWidget *body = shown->findChild<QWidget *>(QStringLiteral("articleBody"));
            QVERIFY(body);
            QTRY_VERIFY2_WITH_TIMEOUT(keys() && (keys() == body || body->isAncestorOf(keys())), qPrintable(keysSaid()), 15000);
            return;
        }
        QTRY_VERIFY2(keysName() == landsOn, qPrintable(keysSaid()));
        QVERIFY(shown->isAncestorOf(keys()));
        QVERIFY2(keys()->focusPolicy() & Qt::TabFocus, qPrintable(keysSaid()));
        QVERIFY(jr::test::isOnScreen(keys()));
    }

    void fieldsAndCheckBoxesSayNameAndState_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("昵称") << QStringLiteral("nickname") << QString::fromUtf8("昵称") << int(QAccessible::EditableText);
        QTest::newRow("姓名") << QStringLiteral("name") << QString::fromUtf8("姓名") << int(QAccessible::EditableText);
        QTest::newRow("comment box") << QStringLiteral("comment") << QString::fromUtf8("评论内容")
                                     << int(QAccessible::EditableText);
        QTest::newRow("记住密码") << QStringLiteral("login") << QString::fromUtf8("记住密码") << int(QAccessible::CheckBox);
    }
    void fieldsAndCheckBoxesSayNameAndState()
    {
        QFETCH(QString, screen);
        QFETCH(QString, name);
        QFETCH(int, role);
        QWidget *field = nullptr;
        if (screen == QLatin1String("nickname") || screen == QLatin1String("name")) {
            auto *change = push(new JRChangeUserInfoController(screen == QLatin1String("name") ? 1 : 0, {}));
            QVERIFY(change);
            field = change->findChild<QLineEdit *>();
        } else if (screen == QLatin1String("comment")) {
            QVERIFY(openArticle());
            // The collapsed bar opens the box.
            QWidget *say = named(QString::fromUtf8("来说点什么吧"));
            QVERIFY(say);
            say->setFocus(Qt::TabFocusReason);
            press(QStringLiteral("Return"));
            QTRY_VERIFY((field = qobject_cast<QPlainTextEdit *>(keys())));
        } else {
            JRCenterInfo::sharedInstance().setIsLogin(false);
            auto *login = push(new JRLoginController);
            QVERIFY(login);
            field = login->checkBox();
        }
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(int(iface->role()), role);
        if (role != int(QAccessible::CheckBox))
            return;
        // The box says whether it is ticked, and a press by the keys flips what it says.
        QVERIFY(iface->state().checkable);
        const bool before = iface->state().checked;
        QCOMPARE(before, static_cast<JRLoginController *>(outer()->topViewController())->checkBox()->checked());
        field->setFocus(Qt::TabFocusReason);
        press(QStringLiteral("Space"));
        QCOMPARE(bool(iface->state().checked), !before);
        QCOMPARE(static_cast<JRLoginController *>(outer()->topViewController())->checkBox()->checked(), !before);
        press(QStringLiteral("Space"));
        QCOMPARE(bool(iface->state().checked), before);
    }
};

JR_TEST_GUI_MAIN(TstAccessibilityKeys)
#include "tst_accessibility_keys.moc"
