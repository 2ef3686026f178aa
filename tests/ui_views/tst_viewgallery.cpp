/*
 * Builds each custom view in the setting a screen would give it, shows it, waits for the window to
 * be exposed, and hands it to keep, which grabs and checks the picture. Tabs serves the
 * slide-switch view as both data source and delegate, and Banner feeds the carousel. Both fill
 * their pages with colourPage labels. Each test's top-level widget lives on that test's stack.
 */
#include "tests/support/TestIsolation.h"
#include "ui/views/JRButtonStyles.h"
#include "ui/views/JRCellBackgroundViews.h"
#include "ui/views/JREmptyStateViews.h"
#include "ui/views/JRFormField.h"
#include "ui/views/JRImageButtons.h"
#include "ui/views/JRIndicatorView.h"
#include "ui/views/JRScrollPane.h"
#include "ui/views/JRSlideSwitchView.h"
#include "ui/views/JRTextView.h"
#include "ui/views/JRTopScrollView.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

// Renders every view as a screen would show it. Each picture must have content
// (more than one colour); with JR_VIEWS_SHOTS=<folder> they are saved for a look.
namespace {

// Samples every third pixel in both directions and counts the distinct colours, so a 375x300 grab
// is read as 125x100 = 12500 points. A detail thinner than three pixels may be missed.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

void keep(QWidget &w, const QString &name)
{
    const QImage image = w.grab().toImage();
    // Passes only with at least three distinct sampled colours, so a filled background with one
    // extra shade still fails. The name becomes the failure message.
    QVERIFY2(colourCount(image) > 2, qPrintable(name));
    const QString dir = qEnvironmentVariable("JR_VIEWS_SHOTS");
    // Pictures are written only when the variable names a folder. The save result is not checked,
    // so a missing folder does not fail the test.
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Returns a parentless label that fills its own background, with white 24-pixel centred text on
// the given colour. Whoever receives it must give it a parent or delete it.
QWidget *colourPage(const QColor &colour, const QString &text)
{
    auto *page = new QLabel(text);
    page->setAlignment(Qt::AlignCenter);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, Qt::white);
    page->setPalette(pal);
    QFont f = page->font();
    f.setPixelSize(24);
    page->setFont(f);
    return page;
}

// One object answers both roles. n sets both the number of menu titles and the number of pages,
// and must not exceed the five titles, since titles.at(i) is read for each i below n.
struct Tabs : JRSlideSwitchViewDataSource, JRSlideSwitchViewDelegate {
    int n = 5;
    int type = 0;
    JRMenuList slideSwitchViewMenuData(JRSlideSwitchView *) override
    {
        const QStringList titles{"课程目录", "课件", "学习记录", "讲义", "答疑"};
        JRMenuList list;
        for (int i = 0; i < n; ++i)
            list.append(JRMenu::create(titles.at(i)));
        return list;
    }
    QList<QWidget *> slideSwitchViewRootScrollView(JRSlideSwitchView *) override
    {
        // Pages are built on the first call and cached, so repeated calls hand the view the same
        // widgets rather than new ones each time.
        if (pages.isEmpty())
            for (int i = 0; i < n; ++i)
                pages.append(colourPage(QColor::fromHsv(40 * i, 120, 200), QStringLiteral("第 %1 页").arg(i + 1)));
        return pages;
    }
    // Passes the row's type through unchanged; the data rows use 0, 1 and 2.
    int slideSwitchViewIndicatorViewType(JRSlideSwitchView *) override { return type; }
    void slideSwitchViewSelectedIndex(JRSlideSwitchView *, int) override {}
    QList<QWidget *> pages;
};

// Always four pages. Unlike Tabs, each call builds a new page with hue 200 + 30 × i, so index 3
// gets hue 290.
struct Banner : JRTopScrollViewDataSource {
    int numberOfViewControllerInJRTopScrollView(JRTopScrollView *) override { return 4; }
    QWidget *topScrollViewContentViewAtIndex(JRTopScrollView *, int i) override
    {
        return colourPage(QColor::fromHsv(200 + 30 * i, 160, 180), QStringLiteral("焦点 %1").arg(i + 1));
    }
    QString topScrollViewDescriptionForIndex(JRTopScrollView *, int i) override
    {
        return QStringLiteral("2026年金融从业资格考试报名须知（%1）").arg(i + 1);
    }
};

} // namespace

class TestViewGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slideSwitch_data();
    void slideSwitch();
    void carousel();
    void cells();
    void controls();
    void emptyStates();
};

// Each row pairs a tab count with an indicator type, and its tag also names the saved picture.
void TestViewGallery::slideSwitch_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("type");
    QTest::newRow("slide_switch_5_bar") << 5 << 0;
    QTest::newRow("slide_switch_3_notch") << 3 << 1;
    QTest::newRow("slide_switch_4_line") << 4 << 2;
}

// Data source and delegate are set before reloadData so the reload can ask them for menus and
// pages. Waiting for selectIndex to reach 0 lets the view settle on the first tab before the
// offset is moved.
void TestViewGallery::slideSwitch()
{
    QFETCH(int, entries);
    QFETCH(int, type);
    Tabs tabs;
    tabs.n = entries;
    tabs.type = type;
    JRSlideSwitchView view(QRect(0, 0, 375, 300), nullptr);
    view.setDataSource(&tabs);
    view.setDelegate(&tabs);
    view.show();
    view.reloadData();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(view.selectIndex(), 0);
    // Gives queued events 50 ms to run before the offset is changed by hand.
    QTest::qWait(50);
    // Half way to the second page, as during a swipe.
    view.rootScrollView()->rebaseContentOffset(QPointF(view.rootScrollView()->width() * 0.5, 0));
    keep(view, QString::fromLatin1(QTest::currentDataTag()));
}

// The Banner is handed over at construction. The grab happens only once the active index has
// reached 1 and the inner scroll view has stopped animating, so the picture is not taken
// mid-slide.
void TestViewGallery::carousel()
{
    Banner banner;
    JRTopScrollView view(QRect(0, 0, 375, 180), &banner, nullptr);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(view.scrollView()->activeIndex(), 1);
    QTRY_VERIFY(!view.scrollView()->scrollView()->isAnimating());
    // Called after the motion has stopped, so nothing moves the pages between here and the grab.
    view.removeTimer();
    keep(view, QStringLiteral("carousel"));
}

void TestViewGallery::cells()
{
    QWidget screen;
    screen.resize(320, 420);
    auto palette = screen.palette();
    palette.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    screen.setPalette(palette);
    screen.setAutoFillBackground(true);
    int y = 0;
    // Reparents each view to the screen at full width and moves y on by its height plus a 4-pixel
    // gap. For heights 44, 44, 80, 60, 44 and 100, the tops fall at 0, 48, 96, 180, 244 and 292,
    // and the last view ends at 392, inside the 420-pixel screen.
    auto add = [&](QWidget *w, int h) {
        w->setParent(&screen);
        w->setGeometry(0, y, 320, h);
        y += h + 4;
    };
    auto *row = new JRTableViewCellBackgroudView(0, 0, false);
    add(row, 44);
    auto *rowSelected = new JRTableViewCellBackgroudView(0, 0, true);
    add(rowSelected, 44);
    auto *card = new JRTableViewCellBackgroudView(0, 2, false);
    card->hasLine = true;
    card->lineX = 20;
    card->lineBottom = 20;
    add(card, 80);
    auto *leftCard = new JRTableViewCellBackgroudView(0, 1, false);
    add(leftCard, 60);
    auto *plain = new JRCellBackgroudView(0, 0, false);
    plain->hasLine = true;
    add(plain, 44);
    add(new JROpenClassCellBackgroudView(0, 0, false), 100);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    keep(screen, QStringLiteral("cells"));
}

// Lays out form fields, check boxes, styled buttons and a text view on a blue screen. The layout
// reparents each widget to the screen, which deletes them when the test returns.
void TestViewGallery::controls()
{
    QWidget screen;
    screen.resize(320, 420);
    screen.setAutoFillBackground(true);
    auto pal = screen.palette();
    pal.setColor(QPalette::Window, QColor(0x26, 0x60, 0xac));
    screen.setPalette(pal);
    auto *layout = new QVBoxLayout(&screen);
    auto *field = new JRFormField;
    field->textField()->setPlaceholderText(QStringLiteral("请输入您注册手机号码"));
    field->setFixedHeight(50);
    layout->addWidget(field);
    auto *plainField = new JRFormTextField;
    plainField->setDrawsLine(true);
    // Marked invalid while holding text, so the picture shows a filled field in that state.
    plainField->setValid(false);
    plainField->textField()->setText(QStringLiteral("abc"));
    plainField->setFixedHeight(50);
    layout->addWidget(plainField);
    auto *remember = new JRCheckBox;
    remember->setText(QStringLiteral("记住密码"));
    remember->setTitleColor(Qt::white);
    remember->setFixedSize(120, 30);
    remember->setChecked(true);
    layout->addWidget(remember);
    auto *unchecked = new JRCheckBox;
    unchecked->setText(QStringLiteral("自动登录"));
    unchecked->setTitleColor(Qt::white);
    unchecked->setFixedSize(120, 30);
    layout->addWidget(unchecked);
    // Each entry pairs a title with a style function taking a QAbstractButton. Each function is
    // applied to its own plain QPushButton below.
    const QList<std::pair<QString, void (*)(QAbstractButton *)>> styles{
        {QStringLiteral("登录"), JRButtonStyle::loginButtonStyle},
        {QStringLiteral("注册"), JRButtonStyle::registrButtonStyle},
        {QStringLiteral("提交验证码"), JRButtonStyle::userStyle},
        {QStringLiteral("忘记密码"), JRButtonStyle::infoStyle},
        {QStringLiteral("确定"), JRButtonStyle::defaultStyle},
    };
    for (const auto &[title, style] : styles) {
        auto *b = new QPushButton(title);
        b->setFixedHeight(40);
        style(b);
        layout->addWidget(b);
    }
    auto *text = new JRTextView;
    text->setPlaceholder(QStringLiteral("您的意见对我们非常重要！请详细描述您遇到的问题，我们会尽快处理。"));
    layout->addWidget(text);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    keep(screen, QStringLiteral("controls"));
}

void TestViewGallery::emptyStates()
{
    QWidget screen;
    screen.resize(320, 400);
    // list is declared after screen, so it is destroyed first and leaves screen's children before
    // screen deletes the rest, so it is not deleted twice.
    QListWidget list(&screen);
    list.setGeometry(0, 0, 320, 260);
    // Called with a count of 0 on the list, so the drawn case is the one with nothing in it.
    JRNoDataShow::noCommentWithCount(0, &list);
    auto *circle = new CircleView(&screen);
    circle->setGeometry(20, 280, 30, 30);
    circle->setProgress(0.7);
    // One circle stays still at 0.7 progress; this one is full and animating.
    auto *spinning = new CircleView(&screen);
    spinning->setGeometry(70, 280, 30, 30);
    spinning->setProgress(1);
    spinning->startAnimating();
    auto *empty = new JRDefaultBackGroundView(&screen);
    empty->setGeometry(120, 270, 200, 120);
    empty->setHintString(QStringLiteral("暂无数据"));
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // Gives the spinning circle 300 ms to advance before the grab.
    QTest::qWait(300);
    keep(screen, QStringLiteral("empty_states"));
}

JR_TEST_GUI_MAIN(TestViewGallery)
#include "tst_viewgallery.moc"
