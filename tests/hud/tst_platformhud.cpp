#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/ViewTag.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QtTest>

using namespace jr;

namespace {

// A shown top-level with a button in the middle, to see whether touches get through.
struct Host {
    QWidget window;
    QPushButton *under = nullptr;
    int clicks = 0;
    Host()
    {
        window.resize(320, 480);
        window.setStyleSheet(QStringLiteral("background: #E6E6E6;"));
        under = new QPushButton(QStringLiteral("under"), &window);
        under->setGeometry(10, 10, 300, 460);
        QObject::connect(under, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// A real tap on the window, hit-tested like one from the user.
void tap(QWidget *window, QPoint pos)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, pos);
}

QPushButton *buttonTitled(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        if (b->text() == text && b->isVisible())
            return b;
    }
    return nullptr;
}

// A window with a bar above a screen: the bar's 返回 and, on the screen (where the
// HUD goes), a field and 提交, the focus in the field.
struct Form {
    QWidget window;
    QPushButton *back = nullptr;
    QWidget *screen = nullptr;
    QLineEdit *field = nullptr;
    QPushButton *send = nullptr;
    int backs = 0, sends = 0, shortcuts = 0;
    Form()
    {
        window.resize(320, 480);
        back = new QPushButton(QStringLiteral("返回"), &window);
        back->setGeometry(0, 0, 80, 44);
        screen = new QWidget(&window);
        screen->setGeometry(0, 44, 320, 436);
        field = new QLineEdit(screen);
        field->setGeometry(10, 10, 300, 40);
        send = new QPushButton(QStringLiteral("提交"), screen);
        send->setGeometry(10, 60, 300, 40);
        QObject::connect(back, &QPushButton::clicked, [this] { ++backs; });
        QObject::connect(send, &QPushButton::clicked, [this] { ++sends; });
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_5), &window);
        QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcuts; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.isActiveWindow());
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
    }
};

// What the keys reach of the form's screen: Return and Space on 提交, typing and the
// input method in the field, Tab out of it, the window's shortcut.
void pressEverything(Form &form)
{
    QTest::keyClicks(form.field, QStringLiteral("ab"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(form.field, &commit);
    QTest::keyClick(form.field, Qt::Key_Tab);
    form.send->setFocus();
    QTest::keyClick(form.send, Qt::Key_Return);
    QTest::keyClick(form.send, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(form.send, Qt::Key_Space);
    QTest::keyClick(form.send, Qt::Key_5, Qt::ControlModifier);
}

} // namespace

class TestPlatformHud : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void viewTags();

    void hudCoversHostAndFollowsIt();
    void hudPanelLayout_data();
    void hudPanelLayout();
    void hudTitleWrapsOnANarrowScreen_data();
    void hudTitleWrapsOnANarrowScreen();
    void hudLinesComeOutEven_data();
    void hudLinesComeOutEven();
    void hudTouches_data();
    void hudTouches();
    void hudKeys_data();
    void hudKeys();
    void hudKeysTabPassesOver();
    void hudKeysTabPassesOverAHiddenScreen();
    void hudKeysGoToWhatLiesAbove();
    void hudClickLeavesTheKeysWhereTheyWere();
    void hudHideNotifiesOnce_data();
    void hudHideNotifiesOnce();
    void hudDelayedHideLatestWins();
    void hudLooksRight();
    void hudFadesWithItsCustomView();

    void alertButtonIndices_data();
    void alertButtonIndices();
    void alertAttachedValuesAndSingleAnswer();
    void alertIsModalAndReusable();
    void alertWithoutWindowStaysClosed();

    void sheetButtonIndices_data();
    void sheetButtonIndices();
};

void TestPlatformHud::cleanup()
{
    for (AlertView *a : AlertView::visibleAlerts())
        delete a;
    for (ActionSheet *s : ActionSheet::visibleSheets())
        delete s;
}

void TestPlatformHud::viewTags()
{
    QWidget root;
    auto *a = new QWidget(&root);
    auto *b = new QWidget(a);
    auto *c = new QWidget(&root);
    setViewTag(b, 7);
    setViewTag(c, 7);
    setViewTag(a, 3);
    QCOMPARE(viewTag(&root), 0);
    QCOMPARE(viewWithTag(&root, 7), b); // depth first, in child order
    QCOMPARE(viewWithTag(&root, 3), a);
    QCOMPARE(viewWithTag(a, 3), a);     // the root itself counts
    QCOMPARE(viewWithTag(c, 3), nullptr);
    QCOMPARE(viewWithTag(nullptr, 3), nullptr);
    delete b;
    QCOMPARE(viewWithTag(&root, 7), c);
}

void TestPlatformHud::hudCoversHostAndFollowsIt()
{
    Host host;
    auto *hud = ProgressHUD::showHUDAddedTo(&host.window, false);
    QCOMPARE(hud->parentWidget(), &host.window);
    QCOMPARE(hud->geometry(), host.window.rect());
    QVERIFY(hud->isVisible());
    host.window.resize(400, 300);
    QTRY_COMPARE(hud->geometry(), QRect(0, 0, 400, 300));
    hud->setYOffset(50);
    QCOMPARE(QRectF(hud->panelRect()).center().y(), 150.0 + 50);
    QCOMPARE(ProgressHUD::HUDForView(&host.window), hud);
}

void TestPlatformHud::hudPanelLayout_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("indicator"); // room above the text for an indicator or custom view
    QTest::newRow("activity") << 0 << true;
    QTest::newRow("pie") << 1 << true;
    QTest::newRow("annular") << 2 << true;
    QTest::newRow("custom") << 3 << true;
    QTest::newRow("text") << 4 << false;
}

void TestPlatformHud::hudPanelLayout()
{
    QFETCH(int, mode);
    QFETCH(bool, indicator);
    Host host;
    auto *hud = new ProgressHUD(&host.window);
    auto *custom = new QLabel;
    custom->setFixedSize(36, 36);
    hud->setCustomView(custom);
    hud->setLabelText(QStringLiteral("正在登录"));
    hud->setMode(mode);
    hud->show(false);

    auto *plain = new ProgressHUD(&host.window);
    plain->setMode(ProgressHUD::Text);
    plain->setLabelText(QStringLiteral("正在登录"));

    const QRect panel = hud->panelRect();
    QVERIFY(host.window.rect().contains(panel));
    QCOMPARE(panel.center(), host.window.rect().center());
    QCOMPARE(panel.height() > plain->panelRect().height(), indicator);
    // The caller's view is shown inside the panel in its own mode only.
    QCOMPARE(custom->isVisible(), mode == ProgressHUD::CustomView);
    if (mode == ProgressHUD::CustomView)
        QVERIFY(panel.contains(custom->geometry()));

    // Long details wrap inside the host instead of running off it.
    hud->setDetailsLabelText(QString(200, QChar(u'长')));
    QVERIFY(host.window.rect().contains(hud->panelRect()));
}

void TestPlatformHud::hudTitleWrapsOnANarrowScreen_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("a result with its mark") << int(ProgressHUD::CustomView);
    QTest::newRow("words alone") << int(ProgressHUD::Text);
}

// A title wider than a phone-sized screen is said whole, over two lines, inside the
// screen: the reason a change failed is not cut to "…请检查代理…".
void TestPlatformHud::hudTitleWrapsOnANarrowScreen()
{
    QFETCH(int, mode);
    Host host;
    host.window.resize(375, 667);
    host.under->hide();
    const auto hudWith = [&](const QString &title) {
        auto *hud = new ProgressHUD(&host.window);
        auto *mark = new QLabel;
        mark->setFixedSize(37, 37);
        hud->setCustomView(mark);
        hud->setMode(mode);
        hud->setLabelText(title);
        return hud;
    };
    const QString proxy = QStringLiteral("代理服务器需要验证身份，请检查代理设置");
    ProgressHUD *longer = hudWith(proxy);
    ProgressHUD *shorter = hudWith(QStringLiteral("修改失败"));
    QTRY_COMPARE(longer->geometry(), host.window.rect());
    const QFontMetrics fm(longer->labelFont());
    // Wider than the panel may be (the screen less four margins).
    QVERIFY2(fm.horizontalAdvance(proxy) > 375 - 4 * longer->horizontalMargin(),
             "the title fits on one line: the test tells nothing");
    const QRect panel = longer->panelRect();
    QVERIFY(host.window.rect().contains(panel));
    // A line more than the short title's, the panel as wide as the screen lets it be.
    QVERIFY2(panel.height() >= shorter->panelRect().height() + fm.height(), qPrintable(QString::number(panel.height())));
    shorter->deleteLater();

    // Drawn: white on both lines of the panel under the mark, and within its sides.
    longer->show(false);
    QTest::qWait(30);
    const QImage seen = host.window.grab().toImage();
    const int textTop = panel.bottom() - int(longer->verticalMargin()) - 2 * fm.height();
    const auto whiteIn = [&](int top, int bottom) {
        int white = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = panel.left(); x < panel.right(); ++x)
                white += seen.pixelColor(x, y).lightness() > 200;
        return white;
    };
    QVERIFY(whiteIn(textTop, textTop + fm.height()) > 30);
    QVERIFY(whiteIn(textTop + fm.height(), textTop + 2 * fm.height()) > 30);
}

void TestPlatformHud::hudLinesComeOutEven_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    const QString proxy = QStringLiteral("代理服务器需要验证身份，请检查代理设置");
    QTest::newRow("the proxy's refusal, 375 wide") << proxy << 375;
    QTest::newRow("the proxy's refusal, 320 wide") << proxy << 320;
    QTest::newRow("a hand-in kept for later, 375 wide")
        << QStringLiteral("交卷未成功：代理服务器需要验证身份，请检查代理设置。答卷已保存在本机，稍后会重新提交") << 375;
}

// A title over more lines than one is drawn in even lines: never a last line of one
// character ("置") under a full one.
void TestPlatformHud::hudLinesComeOutEven()
{
    QFETCH(QString, title);
    QFETCH(int, width);
    Host host;
    host.window.resize(width, 667);
    host.under->hide();
    auto *hud = new ProgressHUD(&host.window);
    hud->setMode(ProgressHUD::Text);
    hud->setLabelText(title);
    hud->show(false);
    QTRY_COMPARE(hud->geometry(), host.window.rect());
    QTRY_VERIFY(hud->isVisible());
    // Inside the margins: the panel's rounded edges over the light host are no text.
    const int h = qCeil(hud->horizontalMargin()) - 1;
    const int v = qCeil(hud->verticalMargin()) - 1;
    const QRect panel = hud->panelRect().adjusted(h, v, -h, -v);
    const QImage seen = host.window.grab().toImage();
    const auto white = [&](int x, int y) { return seen.pixelColor(x, y).lightness() > 200; };
    int top = -1;
    int bottom = -1;
    for (int y = panel.top(); y <= panel.bottom(); ++y) {
        for (int x = panel.left(); x <= panel.right(); ++x) {
            if (white(x, y)) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    QVERIFY2(top >= 0, "no text drawn");
    // Each line's inked extent, line by line down from the top of the words (the
    // panel's top margin: words alone have no mark over them).
    const qreal spacing = QFontMetricsF(hud->labelFont()).lineSpacing();
    const qreal wordsTop = hud->panelRect().top() + hud->verticalMargin();
    QList<int> extents;
    for (qreal line = wordsTop; line <= bottom; line += spacing) {
        const int lineTop = qRound(line);
        int left = panel.right();
        int right = panel.left();
        for (int y = qMax(lineTop, top); y < qRound(line + spacing) && y <= bottom; ++y) {
            for (int x = panel.left(); x <= panel.right(); ++x) {
                if (white(x, y)) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        if (right >= left)
            extents.append(right - left + 1);
    }
    QVERIFY2(extents.size() >= 2, "the title fits on one line: the test tells nothing");
    const int widest = *std::max_element(extents.cbegin(), extents.cend());
    const int narrowest = *std::min_element(extents.cbegin(), extents.cend());
    const QString said = QStringLiteral("line widths: %1").arg(
        [&] { QStringList out; for (int e : extents) out << QString::number(e); return out.join(QLatin1Char(' ')); }());
    QVERIFY2(narrowest * 3 >= widest * 2, qPrintable(said));
}

void TestPlatformHud::hudTouches_data()
{
    QTest::addColumn<bool>("interaction");
    QTest::addColumn<int>("clicks");
    QTest::newRow("blocks") << true << 0;
    QTest::newRow("passes through") << false << 1;
}

void TestPlatformHud::hudTouches()
{
    QFETCH(bool, interaction);
    QFETCH(int, clicks);
    Host host;
    auto *hud = new ProgressHUD(&host.window);
    hud->setUserInteractionEnabled(interaction);
    hud->show(false);
    // Off the panel, on the button below.
    tap(&host.window, QPoint(40, 40));
    QCOMPARE(host.clicks, clicks);
}

void TestPlatformHud::hudKeys_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("reach");
    QTest::newRow("shown") << "shown" << false;
    QTest::newRow("to be shown on the next turn") << "pending" << false;
    QTest::newRow("fading out") << "hiding" << true;
    QTest::newRow("a progress") << "progress" << false;
    QTest::newRow("a result or a notice: the mouse alone") << "text" << true;
    QTest::newRow("interaction off") << "passes" << true;
    QTest::newRow("hidden") << "hidden" << true;
}

// Keys meant for what a HUD covers go nowhere while it is up, as touches do; Tab
// leaves it for what lies outside.
void TestPlatformHud::hudKeys()
{
    QFETCH(QString, state);
    QFETCH(bool, reach);
    Form form;
    auto *hud = new ProgressHUD(form.screen);
    if (state == QLatin1String("pending")) {
        hud->holdInputUntilShown();
    } else {
        hud->setUserInteractionEnabled(state != QLatin1String("passes"));
        if (state == QLatin1String("progress"))
            hud->setMode(ProgressHUD::AnnularDeterminate);
        else if (state == QLatin1String("text"))
            hud->setMode(ProgressHUD::Text);
        hud->show(false);
    }
    if (state == QLatin1String("hiding"))
        hud->hide(true);
    else if (state == QLatin1String("hidden"))
        hud->hide(false);
    QCOMPARE(hud->holdsInput(), !reach);

    // Held, Tab passes over what the HUD covers to the way back it leaves in reach.
    QTest::keyClick(form.field, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), reach ? static_cast<QWidget *>(form.send) : form.back);
    form.field->setFocus();
    pressEverything(form);
    QCOMPARE(form.field->text(), reach ? QStringLiteral("ab中") : QString());
    QCOMPARE(form.sends, reach ? 3 : 0);
    QCOMPARE(form.shortcuts, reach ? 1 : 0);
    QCOMPARE(form.backs, 0);
    if (!reach) {
        // Over, it lets everything through again.
        hud->hide(false);
        QVERIFY(!hud->holdsInput());
        pressEverything(form);
        QCOMPARE(form.field->text(), QStringLiteral("ab中"));
        QCOMPARE(form.sends, 3);
        QCOMPARE(form.shortcuts, 1);
    }
}

// Tab and Shift+Tab from outside pass over what the HUD covers; the bar beside it
// stays in reach, as it does for the mouse.
void TestPlatformHud::hudKeysTabPassesOver()
{
    Form form;
    auto *after = new QPushButton(QStringLiteral("下一个"), &form.window);
    after->setGeometry(100, 0, 80, 44);
    after->show();
    QWidget::setTabOrder(form.back, form.field);
    QWidget::setTabOrder(form.field, form.send);
    QWidget::setTabOrder(form.send, after);
    auto *hud = new ProgressHUD(form.screen);
    hud->show(false);
    form.back->setFocus();
    QTest::keyClick(form.back, Qt::Key_Tab);
    QTRY_VERIFY(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(form.back->hasFocus());
    QTest::keyClick(form.back, Qt::Key_Return);
    QCOMPARE(form.backs, 1);
    QCOMPARE(form.sends, 0);
}

// A control of a screen hidden under the waiting one (a drawer, the screen before) is
// shown to Qt but to nobody: Tab from the way out passes over it both ways.
void TestPlatformHud::hudKeysTabPassesOverAHiddenScreen()
{
    Form form;
    auto *beneath = new QPushButton(QStringLiteral("推送"), &form.window);
    beneath->setGeometry(10, 200, 300, 40);
    beneath->show();
    beneath->lower();
    auto *after = new QPushButton(QStringLiteral("下一个"), &form.window);
    after->setGeometry(100, 0, 80, 44);
    after->show();
    QWidget::setTabOrder(form.back, beneath);
    QWidget::setTabOrder(beneath, form.field);
    QWidget::setTabOrder(form.field, form.send);
    QWidget::setTabOrder(form.send, after);
    QVERIFY(beneath->isVisible());
    auto *hud = new ProgressHUD(form.screen);
    hud->show(false);
    form.back->setFocus();
    QTRY_VERIFY(form.back->hasFocus());
    QTest::keyClick(form.back, Qt::Key_Tab);
    QTRY_VERIFY(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Tab);
    QTRY_VERIFY(form.back->hasFocus());
    QTest::keyClick(form.back, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(form.back->hasFocus());
    QVERIFY(!beneath->hasFocus());
}

// A view raised over the HUD inside its host, and an alert over the whole window,
// are above it: they take their keys.
void TestPlatformHud::hudKeysGoToWhatLiesAbove()
{
    Form form;
    auto *hud = new ProgressHUD(form.screen);
    hud->show(false);
    auto *raised = new QPushButton(QStringLiteral("工具栏"), form.screen);
    raised->setGeometry(0, 380, 320, 50);
    raised->show();
    raised->raise();
    int pressed = 0;
    QObject::connect(raised, &QPushButton::clicked, [&] { ++pressed; });
    raised->setFocus();
    QTest::keyClick(raised, Qt::Key_Space);
    QCOMPARE(pressed, 1);

    int answered = -1;
    auto *alert = new AlertView(QStringLiteral("提示"), QString(), QStringLiteral("取消"), {QStringLiteral("确定")},
                                [&](AlertView *, int index) { answered = index; });
    alert->showInView(&form.window);
    QTRY_VERIFY(alert->isVisible());
    form.send->setFocus();
    QTest::keyClick(form.send, Qt::Key_Escape);
    QTRY_COMPARE(answered, 0);
    QCOMPARE(form.sends, 0);
}

// A click on the HUD goes nowhere, and takes the keys nowhere either: the screen
// below it would take them on a click of its own.
void TestPlatformHud::hudClickLeavesTheKeysWhereTheyWere()
{
    Form form;
    form.screen->setFocusPolicy(Qt::StrongFocus);
    auto *hud = new ProgressHUD(form.screen);
    hud->show(false);
    QVERIFY(form.field->hasFocus());
    tap(&form.window, QPoint(160, 300));
    QTest::mouseClick(form.window.windowHandle(), Qt::BackButton, {}, QPoint(160, 300));
    QVERIFY(form.field->hasFocus());
    QCOMPARE(form.sends, 0);
    hud->hide(false);
    tap(&form.window, QPoint(160, 300));
    QVERIFY(form.screen->hasFocus()); // without it the click is the screen's
}

void TestPlatformHud::hudHideNotifiesOnce_data()
{
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("removeOnHide");
    QTest::newRow("fade, stays") << true << false;
    QTest::newRow("fade, removed") << true << true;
    QTest::newRow("at once, stays") << false << false;
    QTest::newRow("at once, removed") << false << true;
}

void TestPlatformHud::hudHideNotifiesOnce()
{
    QFETCH(bool, animated);
    QFETCH(bool, removeOnHide);
    Host host;
    QPointer<ProgressHUD> hud = new ProgressHUD(&host.window);
    hud->setRemoveFromSuperViewOnHide(removeOnHide);
    hud->show(true);
    QSignalSpy spy(hud.data(), &ProgressHUD::hudWasHidden);
    const quintptr raw = quintptr(hud.data());
    hud->hide(animated);
    QCOMPARE(spy.size(), animated ? 0 : 1); // a fade reports only once it is over
    hud->hide(animated);                      // a second hide neither restarts nor repeats
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(quintptr(spy.at(0).at(0).value<ProgressHUD *>()), raw);
    if (removeOnHide) {
        QTRY_VERIFY(hud.isNull());
    } else {
        QTest::qWait(50);
        QVERIFY(!hud.isNull());
        QVERIFY(!hud->isVisible());
        QCOMPARE(hud->parentWidget(), &host.window);
    }
    QCOMPARE(spy.size(), 1);
}

void TestPlatformHud::hudDelayedHideLatestWins()
{
    Host host;
    auto *hud = ProgressHUD::showHUDAddedTo(&host.window, false);
    QSignalSpy spy(hud, &ProgressHUD::hudWasHidden);
    QElapsedTimer clock;
    clock.start();
    hud->hide(false, 0.1);
    hud->hide(false, 0.4); // replaces the first
    QTest::qWait(250);
    QVERIFY(hud->isVisible());
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(clock.elapsed() >= 380);
}

void TestPlatformHud::hudLooksRight()
{
    Host host;
    host.under->hide();
    auto *hud = ProgressHUD::showHUDAddedTo(&host.window, false);
    hud->setLabelText(QStringLiteral("正在加载.."));
    hud->setDetailsLabelText(QStringLiteral("请稍候"));
    QTest::qWait(30);
    const QImage first = host.window.grab().toImage();
    first.save(QDir::temp().filePath(QStringLiteral("jr-hud-activity.png")));
    const QRect panel = hud->panelRect();

    // A dark rounded panel over the light host: its corner pixel stays light, its inside is dark.
    const QColor inside = first.pixelColor(panel.left() + 12, panel.top() + 5);
    QVERIFY2(inside.lightness() < 80, qPrintable(inside.name()));
    QVERIFY(first.pixelColor(panel.topLeft()).lightness() > 150);
    QVERIFY(first.pixelColor(5, 5).lightness() > 200);

    // Some white (text and spinner) inside the panel.
    int white = 0;
    for (int y = panel.top(); y < panel.bottom(); ++y)
        for (int x = panel.left(); x < panel.right(); ++x)
            white += first.pixelColor(x, y).lightness() > 230;
    QVERIFY(white > 50);

    // The spinner turns.
    QTest::qWait(200);
    QCOMPARE_NE(host.window.grab().toImage(), first);

    hud->setMode(ProgressHUD::AnnularDeterminate);
    hud->setProgress(0.6f);
    QTest::qWait(30);
    host.window.grab().save(QDir::temp().filePath(QStringLiteral("jr-hud-annular.png")));
}

// The panel and a custom view in it come in and go out together, over time; nothing
// else of the host is drawn over.
void TestPlatformHud::hudFadesWithItsCustomView()
{
    Host host;
    host.under->hide();
    auto *hud = new ProgressHUD(&host.window);
    auto *mark = new QWidget;
    mark->setAutoFillBackground(true);
    mark->setStyleSheet(QStringLiteral("background: #3060C0;"));
    mark->resize(37, 37);
    hud->setCustomView(mark);
    hud->setMode(ProgressHUD::CustomView);
    hud->setLabelText(QStringLiteral("完成"));
    const QColor hostColor(0xE6, 0xE6, 0xE6);
    const auto at = [&](QPoint p) { return host.window.grab().toImage().pixelColor(p); };
    const auto panelPoint = [&] { return QPoint(hud->panelRect().left() + 6, hud->panelRect().center().y()); };
    const auto markPoint = [&] { return mark->geometry().center(); };

    // Shown with a fade: at first neither the panel nor the mark covers the host.
    hud->show(true);
    QCOMPARE(at(panelPoint()), hostColor);
    QCOMPARE(at(markPoint()), hostColor);
    QTRY_VERIFY(at(panelPoint()).lightness() < 60);
    QTRY_COMPARE(at(markPoint()), QColor(0x30, 0x60, 0xC0));
    QCOMPARE(at(QPoint(5, 5)), hostColor);

    // Hidden with a fade: still there at first, then gone.
    hud->hide(true);
    QVERIFY(hud->isVisible());
    QVERIFY(at(panelPoint()).lightness() < 60);
    QCOMPARE(at(markPoint()), QColor(0x30, 0x60, 0xC0));
    QTRY_VERIFY(!hud->isVisible());
    QCOMPARE(at(panelPoint()), hostColor);
    QCOMPARE(at(markPoint()), hostColor);
}

void TestPlatformHud::alertButtonIndices_data()
{
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<int>("index");
    QTest::newRow("cancel is 0") << QStringLiteral("忽视") << QStringList{QStringLiteral("查看")}
                                 << QStringLiteral("忽视") << 0;
    QTest::newRow("other after cancel") << QStringLiteral("取消") << QStringList{QStringLiteral("确定")}
                                        << QStringLiteral("确定") << 1;
    QTest::newRow("no cancel: from 0") << QString() << QStringList{QStringLiteral("立即更新"), QStringLiteral("取消")}
                                       << QStringLiteral("取消") << 1;
    QTest::newRow("single") << QString() << QStringList{QStringLiteral("Ok")} << QStringLiteral("Ok") << 0;
    QTest::newRow("three stacked") << QStringLiteral("取消") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                   << QStringLiteral("b") << 2;
}

void TestPlatformHud::alertButtonIndices()
{
    QFETCH(QString, cancel);
    QFETCH(QStringList, others);
    QFETCH(QString, tap);
    QFETCH(int, index);
    Host host;
    int got = -1;
    QString gotTitle;
    auto *alert = new AlertView(QStringLiteral("标题"), QString(), cancel, others,
                                [&](AlertView *a, int i) { got = i; gotTitle = a->buttonTitleAtIndex(i); });
    QCOMPARE(alert->cancelButtonIndex(), cancel.isNull() ? -1 : 0);
    alert->show();
    QCOMPARE(alert->parentWidget(), &host.window);
    QCOMPARE(AlertView::visibleAlerts(), QList<AlertView *>{alert});
    QPushButton *button = buttonTitled(alert, tap);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(got, index);
    QCOMPARE(gotTitle, tap);
    QVERIFY(AlertView::visibleAlerts().isEmpty());
}

void TestPlatformHud::alertAttachedValuesAndSingleAnswer()
{
    Host host;
    QVariantMap seen;
    int calls = 0;
    QPointer<AlertView> alert = new AlertView(QStringLiteral("推送"), QString(), QStringLiteral("忽视"),
                                              {QStringLiteral("查看")});
    alert->setAttachedValue(QStringLiteral("Type"), QStringLiteral("2"));
    alert->setAttachedValue(QStringLiteral("RelationId"), QStringLiteral("88"));
    alert->setCompletion([&](AlertView *a, int i) {
        ++calls;
        seen[QStringLiteral("index")] = i;
        seen[QStringLiteral("Type")] = a->attachedValue(QStringLiteral("Type"));
        seen[QStringLiteral("RelationId")] = a->attachedValue(QStringLiteral("RelationId"));
    });
    alert->show();
    alert->clickButtonAtIndex(5); // no such button: ignored
    QCOMPARE(calls, 0);
    alert->clickButtonAtIndex(1);
    alert->clickButtonAtIndex(1); // already closed
    QCOMPARE(calls, 1);
    QCOMPARE(seen.value(QStringLiteral("index")).toInt(), 1);
    QCOMPARE(seen.value(QStringLiteral("Type")).toString(), QStringLiteral("2"));
    QCOMPARE(seen.value(QStringLiteral("RelationId")).toString(), QStringLiteral("88"));
    QTRY_VERIFY(alert.isNull()); // fire and forget: gone once answered
}

void TestPlatformHud::alertIsModalAndReusable()
{
    Host host;
    // A field's alert: kept by its owner, retitled and shown again.
    AlertView alert(QString(), QString(), QString(), {QStringLiteral("Ok")});
    alert.setDeleteWhenDismissed(false);
    int closed = 0;
    alert.setCompletion([&](AlertView *, int) { ++closed; });
    alert.setTitle(QStringLiteral("用户名不为空"));
    alert.show();
    host.window.grab().save(QDir::temp().filePath(QStringLiteral("jr-alert.png")));

    tap(&host.window, QPoint(20, 20));
    QCOMPARE(host.clicks, 0); // the cover takes the touch

    alert.clickButtonAtIndex(0);
    QCOMPARE(closed, 1);
    tap(&host.window, QPoint(20, 20));
    QCOMPARE(host.clicks, 1);

    alert.setTitle(QStringLiteral("密码不为空"));
    alert.show();
    QVERIFY(alert.isVisible());
    QCOMPARE(AlertView::visibleAlerts().size(), 1);
    alert.dismiss(); // closes without an answer
    QCOMPARE(closed, 1);
    QVERIFY(AlertView::visibleAlerts().isEmpty());
    QTest::qWait(20);
}

void TestPlatformHud::alertWithoutWindowStaysClosed()
{
    QVERIFY(AlertView::defaultHost() == nullptr);
    QPointer<AlertView> alert = new AlertView(QStringLiteral("提示"), QString(), QStringLiteral("OK"));
    alert->show();
    QVERIFY(AlertView::visibleAlerts().isEmpty());
    delete alert;
}

void TestPlatformHud::sheetButtonIndices_data()
{
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("cancelIndex");
    const QStringList camera{QStringLiteral("从相册选取"), QStringLiteral("相机拍照")};
    const QStringList noCamera{QStringLiteral("从相册选取")};
    QTest::newRow("camera: album") << camera << QStringLiteral("从相册选取") << 0 << 2;
    QTest::newRow("camera: camera") << camera << QStringLiteral("相机拍照") << 1 << 2;
    QTest::newRow("camera: cancel") << camera << QStringLiteral("取消") << 2 << 2;
    QTest::newRow("no camera: cancel") << noCamera << QStringLiteral("取消") << 1 << 1;
}

void TestPlatformHud::sheetButtonIndices()
{
    QFETCH(QStringList, others);
    QFETCH(QString, tap);
    QFETCH(int, index);
    QFETCH(int, cancelIndex);
    Host host;
    int got = -1;
    auto *sheet = new ActionSheet(QStringLiteral("设置一张好看的头像吧"), QStringLiteral("取消"), others,
                                  [&](ActionSheet *, int i) { got = i; });
    QCOMPARE(sheet->cancelButtonIndex(), cancelIndex);
    // The owner restyles the title just before it appears.
    QObject::connect(sheet, &ActionSheet::willPresent, [](ActionSheet *s) {
        QFont f = s->titleLabel()->font();
        f.setPixelSize(18);
        f.setBold(true);
        s->titleLabel()->setFont(f);
        s->titleLabel()->setMinimumHeight(s->titleLabel()->sizeHint().height() + 20);
    });
    sheet->show();
    QCOMPARE(ActionSheet::visibleSheets().size(), 1);
    QVERIFY(sheet->titleLabel()->font().bold());
    QVERIFY(sheet->titleLabel()->isVisible());
    QVERIFY(sheet->titleLabel()->mapTo(sheet, QPoint(0, 0)).y() > host.window.height() / 3);
    if (QTest::currentDataTag() == QByteArray("camera: album"))
        host.window.grab().save(QDir::temp().filePath(QStringLiteral("jr-sheet.png")));
    QPushButton *button = buttonTitled(sheet, tap);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(got, index);
    QVERIFY(ActionSheet::visibleSheets().isEmpty());
}

QTEST_MAIN(TestPlatformHud)
#include "tst_platformhud.moc"
