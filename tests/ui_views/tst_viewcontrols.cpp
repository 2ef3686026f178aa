/*
 * Tests the app's custom widgets with Qt Test, checking both the state they report and the pixels
 * they paint. Each private slot is one test. A slot with a _data twin runs once per row that the
 * twin adds with QTest::newRow, and reads that row's columns through QFETCH. Two helpers in the
 * anonymous namespace render a widget offscreen and compare colours within a tolerance, and most
 * pixel checks go through them. Tests that need focus, timers or a real paint show their widget,
 * wait for exposure, and use the QTRY_ macros, which poll until the condition holds or time out.
 */
#include "tests/support/TestIsolation.h"
#include "tests/ui_views/ViewTestInput.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ViewTag.h"
#include "ui/views/JRButtonStyles.h"
#include "ui/views/JRCellBackgroundViews.h"
#include "platform/widgets/ImageNamed.h"
#include "ui/views/JREmptyStateViews.h"
#include <QWheelEvent>
#include <QStringListModel>
#include "platform/widgets/RefreshableListView.h"
#include "ui/views/JRFormField.h"
#include "ui/views/JRImageButtons.h"
#include "ui/views/JRTextView.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QListView>
#include <QVBoxLayout>
#include <QtTest/QtTest>

namespace {

// Records every checked value the check box reports to its delegate, in order, so a test can
// compare the whole sequence.
struct CheckDelegate : JRCheckBoxDelegate {
    QList<bool> reports;
    void didSelectedCheckBox(JRCheckBox *, bool checked) override { reports.append(checked); }
};

// Paints only the widget's own drawing and its children, without the window background, onto a
// transparent image. A pixel the widget leaves unpainted therefore reads back with alpha 0, which
// the "transparent expected" rows rely on.
QImage render(QWidget &w)
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares only the red, green and blue channels, each within the tolerance, and ignores alpha;
// callers that care about opacity check alpha separately.
bool near(QColor a, QColor b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestViewControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checkBoxReports_data();
    void checkBoxReports();
    void checkBoxShowsTickWhenChecked();
    void imageRects_data();
    void imageRects();
    void buttonStylesSwitch();
    void awesomeIcon_data();
    void awesomeIcon();
    void formFieldAlertReturnsFocus();
    void formFieldNeverDrawsLine();
    void textViewPlaceholderFollowsLaterSettings();
    void textViewPlaceholderFades();
    void cellBackgroundShapes_data();
    void cellBackgroundShapes();
    void cellBackgroundRepaintAddsNothing();
    void noCommentPictureIsOurOwn();
    void circleViewIsThePullIndicator_data();
    void circleViewIsThePullIndicator();
    void circleViewSpins();
    void listFailureFollowsItsList_data();
    void listFailureFollowsItsList();
    void backgroundViewHelpers();
};

// Each action is a tap near the box image, setChecked(false/true), or clearing the delegate. For
// "set then tap", set1 reports true and the tap unchecks and reports false, so the final state is
// false. A repeated set1 reports only once, and set0 on an unchecked box reports nothing.
void TestViewControls::checkBoxReports_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<bool>>("reports");
    QTest::addColumn<bool>("finalState");
    QTest::newRow("one tap") << QStringList{"tap"} << QList<bool>{true} << true;
    QTest::newRow("two taps") << QStringList{"tap", "tap"} << QList<bool>{true, false} << false;
    QTest::newRow("set same value") << QStringList{"set0"} << QList<bool>{} << false;
    QTest::newRow("set new value") << QStringList{"set1", "set1"} << QList<bool>{true} << true;
    QTest::newRow("set then tap") << QStringList{"set1", "tap"} << QList<bool>{true, false} << false;
    // After the delegate is cleared the tap still toggles the box to checked, but nothing is
    // reported.
    QTest::newRow("no delegate") << QStringList{"nodelegate", "tap"} << QList<bool>{} << true;
}

void TestViewControls::checkBoxReports()
{
    QFETCH(QStringList, actions);
    QFETCH(QList<bool>, reports);
    QFETCH(bool, finalState);

    CheckDelegate delegate;
    JRCheckBox box(&delegate);
    box.resize(100, 30);
    // checkedChanged is counted separately from delegate reports, because it must still fire when
    // no delegate is set.
    QSignalSpy changed(&box, &JRCheckBox::checkedChanged);
    for (const QString &a : actions) {
        if (a == "tap")
            QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(7, 15));
        else if (a == "set0")
            box.setChecked(false);
        else if (a == "set1")
            box.setChecked(true);
        else if (a == "nodelegate")
            box.setDelegate(nullptr);
    }
    QCOMPARE(delegate.reports, reports);
    QCOMPARE(box.checked(), finalState);
    // The selected state must track the checked state exactly.
    QCOMPARE(box.isSelected(), finalState);
    // Normally the signal fires once per reported change. In the "no delegate" row, reports is
    // empty but the single tap still emits once.
    QCOMPARE(changed.size(), actions.contains("nodelegate") ? 1 : reports.size());
}

void TestViewControls::checkBoxShowsTickWhenChecked()
{
    JRCheckBox box;
    box.resize(100, 30);
    QVERIFY(!box.normalImage().isNull());
    QVERIFY(!box.selectedImage().isNull());
    // The tick image is blue: the unchecked box shows none of it.
    auto blueShare = [](const QPixmap &pm) {
        const QImage img = pm.toImage();
        int blue = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                blue += (c.alpha() > 200 && c.blue() > 150 && c.red() < 80) ? 1 : 0;
            }
        return blue;
    };
    QCOMPARE(blueShare(box.currentImage()), 0);
    box.setChecked(true);
    QVERIFY(blueShare(box.currentImage()) > 100);
    // The checked image must match the bundled tick resource pixel for pixel, not merely look
    // blue.
    QCOMPARE(box.currentImage().toImage(), QPixmap(QStringLiteral(":/images/check_icon.png")).toImage());
}

void TestViewControls::imageRects_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRectF>("content");
    QTest::addColumn<QRectF>("image");
    QTest::addColumn<QRectF>("title");
    // The 15x15 box image is centred vertically: (30 - 15) / 2 = 7.5. The title takes the rest of
    // the width from x 25.
    QTest::newRow("check box 100x30") << "check" << QRectF(0, 0, 100, 30) << QRectF(0, 7.5, 15, 15)
                                      << QRectF(25, 0, 75, 30);
    // The 17x17 icon is centred in 44x44: (44 - 17) / 2 = 13.5 on both axes.
    QTest::newRow("comment button") << "comment" << QRectF(0, 0, 44, 44) << QRectF(13.5, 13.5, 17, 17) << QRectF();
    QTest::newRow("download button") << "download" << QRectF(0, 0, 44, 44) << QRectF(10, 10, 24, 24) << QRectF();
    // Same size of content as the row above but a moved origin; the expected image rect differs,
    // so the result depends on where the content rect starts, not only on its size.
    QTest::newRow("download button, offset content")
        << "download" << QRectF(4, 2, 44, 44) << QRectF(8, 9, 24, 24) << QRectF();
}

void TestViewControls::imageRects()
{
    QFETCH(QString, kind);
    QFETCH(QRectF, content);
    QFETCH(QRectF, image);
    QFETCH(QRectF, title);
    // Held through the shared base type so that one call checks each subclass's own rect override.
    std::unique_ptr<JRImageRectButton> button;
    if (kind == "check")
        button = std::make_unique<JRCheckBox>();
    else if (kind == "comment")
        button = std::make_unique<JRLearnCommentBtn>();
    else
        button = std::make_unique<ZSInfoItemDownloadBtn>();
    QCOMPARE(button->imageRectForContentRect(content), image);
    if (!title.isNull())
        QCOMPARE(button->titleRectForContentRect(content), title);
}

void TestViewControls::buttonStylesSwitch()
{
    QPushButton button(QStringLiteral("注册"));
    QFont font = button.font();
    font.setPointSize(17);
    button.setFont(font);
    button.resize(300, 45);

    // Switching user, register, then user style again must change only the colours and keep the
    // point size of 17 set above.
    JRButtonStyle::userStyle(&button);
    auto c = JRButtonStyle::colorsOf(&button);
    QCOMPARE(c.background, QColor(0xfd, 0x4a, 0x51));
    QCOMPARE(c.pressed, QColor(0xea, 0x00, 0x15));
    QCOMPARE(c.title, QColor(Qt::white));

    JRButtonStyle::registrButtonStyle(&button);
    c = JRButtonStyle::colorsOf(&button);
    QCOMPARE(c.background, QColor(0x29, 0x62, 0xa9));
    QCOMPARE(c.pressed, QColor(0x1e, 0x43, 0x76));
    QCOMPARE(button.font().pointSize(), 17);

    JRButtonStyle::userStyle(&button);
    QCOMPARE(JRButtonStyle::colorsOf(&button).background, QColor(0xfd, 0x4a, 0x51));
    QCOMPARE(button.font().pointSize(), 17);

    // What a user sees: the fill, and the pressed fill while held down.
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // Pixel (150, 10) lies inside the 300x45 button, away from the title, so it shows the plain
    // fill. setDown then shows the pressed fill without a real mouse press.
    QVERIFY(near(button.grab().toImage().pixelColor(150, 10), QColor(0xfd, 0x4a, 0x51)));
    button.setDown(true);
    QVERIFY(near(button.grab().toImage().pixelColor(150, 10), QColor(0xea, 0x00, 0x15)));
    button.setDown(false);

    JRButtonStyle::defaultStyle(&button);
    c = JRButtonStyle::colorsOf(&button);
    QCOMPARE(c.background, QColor(Qt::white));
    QCOMPARE(c.border, QColor(204, 204, 204));
    QCOMPARE(c.title, QColor(Qt::black));

    // The flat image has the button's size and is filled to its bottom-right pixel, so its corners
    // are not rounded off.
    const QImage flat = JRButtonStyle::buttonImageFromColor(&button, Qt::red);
    QCOMPARE(flat.size(), QSize(300, 45));
    QCOMPARE(flat.pixelColor(299, 44), QColor(Qt::red));
}

// With a title the icon goes before it with one space, or after it with two spaces. Without a
// title the text is the icon alone.
void TestViewControls::awesomeIcon_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("before");
    QTest::addColumn<QString>("expected");
    const QString icon = JRButtonStyle::awesomeIconText(JRButtonStyle::IconStar);
    QTest::newRow("no title") << QString() << true << icon;
    QTest::newRow("before") << "收藏" << true << icon + " 收藏";
    QTest::newRow("after") << "收藏" << false << "收藏  " + icon;
}

void TestViewControls::awesomeIcon()
{
    QFETCH(QString, title);
    QFETCH(bool, before);
    QFETCH(QString, expected);
    QPushButton button(title);
    JRButtonStyle::addAwesomeIcon(&button, JRButtonStyle::IconStar, before);
    QCOMPARE(button.text(), expected);
}

void TestViewControls::formFieldAlertReturnsFocus()
{
    QWidget window;
    window.resize(320, 200);
    JRFormField field(QRect(0, 1, 320, 50), &window);
    QLineEdit other(&window);
    other.setGeometry(0, 100, 320, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Focus starts on the other edit, so the check after the alert can see focus really move back
    // to the form field's text field.
    window.activateWindow();
    other.setFocus();
    QTRY_VERIFY(other.hasFocus());

    field.showAlert(QStringLiteral("手机号码格式不正确"));
    // The alert shows asynchronously, so the test waits for exactly one visible alert. It offers a
    // single "Ok" button.
    QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
    jr::AlertView *alert = jr::AlertView::visibleAlerts().first();
    QCOMPARE(alert->title(), QStringLiteral("手机号码格式不正确"));
    QCOMPARE(alert->numberOfButtons(), 1);
    QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("Ok"));
    alert->clickButtonAtIndex(0);
    QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());
    QTRY_VERIFY(field.textField()->hasFocus());

    // The same alert serves the next message.
    field.showAlert(QStringLiteral("请输入验证码"));
    QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
    // A second message reuses the same alert object and only replaces its title.
    QCOMPARE(jr::AlertView::visibleAlerts().first(), alert);
    QCOMPARE(alert->title(), QStringLiteral("请输入验证码"));
    // Dismisses the alert so that it does not outlive this test.
    alert->clickButtonAtIndex(0);
}

void TestViewControls::formFieldNeverDrawsLine()
{
    // Both fields get the same line and indicator settings. The plain text field paints the
    // #dddddd hairline on its bottom row (y 49), while the form field leaves that row white
    // despite setDrawsLine(true).
    JRFormTextField plain(QRect(0, 0, 200, 50));
    JRFormField field(QRect(0, 0, 200, 50));
    plain.setDrawsLine(true);
    field.setDrawsLine(true);
    plain.setIndicatorHidden(true);
    field.setIndicatorHidden(true);
    const QColor lineColour(0xdd, 0xdd, 0xdd);
    QVERIFY(near(render(plain).pixelColor(100, 49), lineColour, 2));
    QCOMPARE(render(field).pixelColor(100, 49), QColor(Qt::white));
}

void TestViewControls::textViewPlaceholderFollowsLaterSettings()
{
    JRTextView view;
    view.resize(200, 120);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QLabel *label = view.placeHolderLabel();
    // The placeholder label is the text view's child with tag 999.
    QCOMPARE(jr::viewWithTag(&view, 999), label);
    QCOMPARE(view.placeholderAlpha(), 0.0); // no placeholder yet: nothing shows

    view.setPlaceholder(QStringLiteral("您的意见对我们非常重要！"));
    QCOMPARE(label->text(), QStringLiteral("您的意见对我们非常重要！"));
    QCOMPARE(view.placeholderAlpha(), 1.0);

    view.setPlaceholderColor(Qt::red);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    QFont big = view.font();
    big.setPixelSize(22);
    view.setPlaceholderFont(big);
    QCOMPARE(label->font().pixelSize(), 22);

    // Measured with the 22-pixel font, so the long text below must wrap to at least two such lines
    // and stay within the view's width.
    const int oneLine = label->height();
    view.setPlaceholder(QStringLiteral("请详细描述您遇到的问题，例如出现问题的页面、操作步骤以及您的手机型号，我们会尽快处理。"));
    QVERIFY2(label->height() >= 2 * oneLine, qPrintable(QString::number(label->height())));
    QVERIFY(label->width() <= view.width());
}

void TestViewControls::textViewPlaceholderFades()
{
    JRTextView view;
    view.resize(200, 120);
    view.setPlaceholder(QStringLiteral("写评论"));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    QCOMPARE(view.placeholderAlpha(), 1.0);
    // One key starts the fade: the alpha just after the keystroke is still above 0.5, and the QTRY
    // waits for the animation to reach 0.
    QTest::keyClicks(&view, QStringLiteral("a"));
    QVERIFY(view.placeholderAlpha() > 0.5); // fading, not gone at once
    QTRY_COMPARE(view.placeholderAlpha(), 0.0);
    // Deleting back to empty fades the placeholder in again. setText drives the same fade as
    // typing.
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTRY_COMPARE(view.placeholderAlpha(), 1.0);
    view.setText(QStringLiteral("好"));
    QTRY_COMPARE(view.placeholderAlpha(), 0.0);
    view.setText(QString());
    QTRY_COMPARE(view.placeholderAlpha(), 1.0);
}

void TestViewControls::cellBackgroundShapes_data()
{
    // Position is passed straight to the background constructor: rows with 2 expect an inset card
    // edge at x 5, and rows with 1 a transparent rounded corner near (12, 8).
    QTest::addColumn<int>("kind"); // 0 table view cell, 1 plain cell, 2 open-class card
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("colour"); // invalid: transparent expected
    const QColor white(Qt::white), grey(0xed, 0xed, 0xed), hair(0xdd, 0xdd, 0xdd);
    QTest::newRow("full row fill") << 0 << 0 << false << QSize(320, 44) << QPoint(160, 20) << white;
    QTest::newRow("full row hairline") << 0 << 0 << false << QSize(320, 44) << QPoint(100, 42) << hair;
    // At 400 wide the hairline at y 42 ends before x 315, so x 330 shows the white fill.
    QTest::newRow("full row hairline stops at 315") << 0 << 0 << false << QSize(400, 44) << QPoint(330, 42) << white;
    QTest::newRow("selected row") << 0 << 0 << true << QSize(320, 44) << QPoint(160, 20) << grey;
    QTest::newRow("card inset") << 0 << 2 << false << QSize(320, 80) << QPoint(5, 40) << QColor();
    QTest::newRow("card inside") << 0 << 2 << false << QSize(320, 80) << QPoint(160, 40) << white;
    QTest::newRow("rounded end outside") << 0 << 1 << false << QSize(320, 80) << QPoint(12, 8) << QColor();
    QTest::newRow("plain cell selected") << 1 << 0 << true << QSize(320, 44) << QPoint(160, 20) << grey;
    QTest::newRow("open class card") << 2 << 0 << false << QSize(320, 100) << QPoint(200, 40) << white;
    QTest::newRow("open class corner") << 2 << 0 << false << QSize(320, 100) << QPoint(12, 9) << QColor();
}

void TestViewControls::cellBackgroundShapes()
{
    QFETCH(int, kind);
    QFETCH(int, position);
    QFETCH(bool, selected);
    QFETCH(QSize, size);
    QFETCH(QPoint, probe);
    QFETCH(QColor, colour);
    std::unique_ptr<QWidget> view;
    if (kind == 0) {
        // Only the table view cell background exposes a settable fill colour; it is set to white
        // so that the fill rows have a known colour.
        auto *v = new JRTableViewCellBackgroudView(0, position, selected);
        v->fillColor = QColor(Qt::white);
        view.reset(v);
    } else if (kind == 1) {
        view.reset(new JRCellBackgroudView(0, position, selected));
    } else {
        view.reset(new JROpenClassCellBackgroudView(0, position, selected));
    }
    view->resize(size);
    const QColor got = render(*view).pixelColor(probe);
    // An invalid expected colour means the probe must be nearly transparent (alpha under 40).
    // Otherwise it must be within 3 per channel and nearly opaque. On failure the ARGB value found
    // is printed.
    if (!colour.isValid())
        QVERIFY2(got.alpha() < 40, qPrintable(got.name(QColor::HexArgb)));
    else
        QVERIFY2(near(got, colour, 3) && got.alpha() > 240, qPrintable(got.name(QColor::HexArgb)));
}

void TestViewControls::cellBackgroundRepaintAddsNothing()
{
    JRTableViewCellBackgroudView card(0, 2, false);
    card.hasLine = true;
    card.lineX = 20;
    card.lineBottom = 20;
    card.resize(320, 80);
    JROpenClassCellBackgroudView open(0, 0, false);
    open.resize(320, 100);
    // Twenty extra renders must leave the image unchanged and add no child widgets, so painting
    // keeps no state that builds up between repaints.
    for (QWidget *w : {static_cast<QWidget *>(&card), static_cast<QWidget *>(&open)}) {
        const QImage first = render(*w);
        for (int i = 0; i < 20; ++i)
            render(*w);
        QCOMPARE(render(*w), first);
        QVERIFY(w->children().isEmpty());
    }
    // The dashed separator sits at y = 80 - 6 - 20 from x 20 to 300.
    const QImage img = render(card);
    int dark = 0;
    for (int x = 20; x < 300; ++x)
        dark += img.pixelColor(x, 54).red() < 200 ? 1 : 0;
    // Of the 280 pixels sampled, between 100 and 200 must be dark, which a solid line (about 280)
    // or no line (0) would fail.
    QVERIFY(dark > 100 && dark < 200); // half drawn, half gaps
    QVERIFY(open.testAttribute(Qt::WA_TransparentForMouseEvents));
}

void TestViewControls::noCommentPictureIsOurOwn()
{
    QWidget screen;
    screen.resize(320, 568);
    QListWidget list(&screen);
    list.setGeometry(0, 64, 320, 400);
    // A label the list already owns. The empty-state picture must be added beside it and later
    // removed without touching it.
    auto *theirs = new QLabel(QStringLiteral("header"), &list);
    screen.show();

    // Counts 0 and then -1 both ask for the picture, yet one picture results: the later check
    // finds exactly two direct child labels, this one and the picture.
    JRNoDataShow::noCommentWithCount(0, &list);
    JRNoDataShow::noCommentWithCount(-1, &list);
    QLabel *picture = JRNoDataShow::pictureIn(&list);
    QVERIFY(picture);
    QVERIFY(!picture->pixmap().isNull());
    // The picture named "空评论".
    const QPixmap named = jr::pixmapNamed(QStringLiteral("空评论"));
    QVERIFY(!named.isNull());
    QCOMPARE(picture->pixmap().toImage(), named.toImage());
    QCOMPARE(picture->accessibleName(), QString::fromUtf8("暂无评论"));
    // Centred in the list's own coordinates, so its centre does not include the list's 64-pixel
    // offset inside the screen.
    QCOMPARE(picture->geometry().center(), list.rect().center()); // in the list, not 64 lower
    QTRY_COMPARE(list.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);

    // The picture follows the list's later resizes and stays centred.
    list.resize(320, 300);
    QCOMPARE(picture->geometry().center(), list.rect().center());

    // A positive count removes the picture. Its deletion is awaited, and afterwards only the label
    // the list already owned remains.
    JRNoDataShow::noCommentWithCount(3, &list);
    QVERIFY(!JRNoDataShow::pictureIn(&list));
    QTRY_COMPARE(list.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly),
                 QList<QLabel *>{theirs});
}

void TestViewControls::circleViewSpins()
{
    CircleView circle;
    circle.resize(30, 30);
    const QImage empty = render(circle);
    circle.setProgress(1);
    const QImage full = render(circle);
    QVERIFY(empty != full);
    // Radius 12 around the centre: the arc passes the bottom point, leaves a gap near one o'clock.
    QVERIFY(full.pixelColor(15, 27).alpha() > 100);
    circle.startAnimating();
    QVERIFY(circle.isAnimating());
    QTRY_VERIFY(circle.rotationDegrees() > 30);
    circle.stopAnimating();
    QVERIFY(!circle.isAnimating());
    // Stopping resets the rotation to 0, and the next render must be identical to the one before
    // spinning.
    QCOMPARE(circle.rotationDegrees(), 0.0);
    QCOMPARE(render(circle), full);
}

// The reason over a list that failed keeps to the list through a resize (where it is
// shown and how tall, never shorter than its wrapped lines). Pressed from the keys it
// pulls the list once and keeps them while the pull fails again; rows take it away and
// the keys to the list. A click takes it away at once.
void TestViewControls::listFailureFollowsItsList_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<qreal>("share");
    QTest::addColumn<QSize>("first");
    QTest::addColumn<QSize>("then");
    QTest::addColumn<int>("key"); // 0: a click
    // For the first row the list is 375x667, so the view is 335 wide at (20, 160) and max(text
    // height, round((667 - 160) * 2/3) = 338) tall. After growing to 1280x900 it is 1240 wide and
    // 493 tall.
    QTest::newRow("under a carousel, grown, Return") << 160 << 2.0 / 3.0 << QSize(375, 667) << QSize(1280, 900) << int(Qt::Key_Return);
    QTest::newRow("top, shrunk to a phone, Space") << 0 << 2.0 / 3.0 << QSize(1280, 900) << QSize(320, 480) << int(Qt::Key_Space);
    // At 320x80 the share gives only 80 pixels, so the wrapped text height at width 280 decides
    // the height.
    QTest::newRow("whole list, very short, a click") << 0 << 1.0 << QSize(375, 667) << QSize(320, 80) << 0;
}

void TestViewControls::listFailureFollowsItsList()
{
    QFETCH(int, top);
    QFETCH(qreal, share);
    QFETCH(QSize, first);
    QFETCH(QSize, then);
    QFETCH(int, key);
    QWidget screen;
    auto *layout = new QVBoxLayout(&screen);
    // With zero margins the list fills the screen, so the list's size equals each size set on the
    // screen.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new jr::RefreshableListView;
    QStringListModel rows;
    list->setModel(&rows);
    int pulls = 0;
    list->addPullToRefreshWithActionHandler([&pulls] { ++pulls; });
    layout->addWidget(list);
    screen.resize(first);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QApplication::setActiveWindow(&screen);
    auto *failure = new JRListFailure(list, QStringLiteral("failure"), top, share);
    const QString reason = QString::fromUtf8("网络不可用，请检查网络设置后重试");
    failure->show(reason);
    QPointer<QLabel> view = failure->view();
    QVERIFY(view);
    // The view shows the reason with a second line appended that asks the user to tap and reload.
    QCOMPARE(view->text(), reason + QString::fromUtf8("\n点击重新加载"));
    // Margins of 20 on both sides, top at the given offset, and the larger of the wrapped text
    // height and the given share of the list height below top.
    const auto placed = [&] {
        const int width = list->width() - 40;
        const QRect at = view->geometry();
        return at.x() == 20 && at.y() == top && at.width() == width
            && at.height() == qMax(view->heightForWidth(width), qRound((list->height() - top) * share));
    };
    QVERIFY(view->isVisible());
    QVERIFY(placed());
    screen.resize(then);
    // The layout applies the resize later, so the test waits for the list to take the new size
    // before checking placement.
    QTRY_COMPARE(list->size(), then);
    QVERIFY2(placed(), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                      .arg(view->x()).arg(view->y()).arg(view->width()).arg(view->height())
                                      .arg(list->width()).arg(list->height())));
    if (!key) {
        // A click pulls once and clears the failure's view at once. The label itself is deleted
        // later, which the QPointer shows by going null.
        QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
        QCOMPARE(pulls, 1);
        QVERIFY(!failure->view());
        QTRY_VERIFY(!view);
        return;
    }
    view->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(view->hasFocus());
    // A key press pulls once and puts the list into the Loading state.
    QTest::keyClick(view, Qt::Key(key));
    QCOMPARE(pulls, 1);
    QCOMPARE(list->pullToRefreshState(), jr::RefreshableListView::Loading);
    // Failed again: said where the keys are, which press it again.
    list->stopAnimating();
    failure->show(reason);
    QCOMPARE(failure->view(), view.data());
    QVERIFY(view->isVisible());
    QCOMPARE(QApplication::focusWidget(), view.data());
    QTRY_COMPARE(list->pullToRefreshState(), jr::RefreshableListView::Stopped);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(pulls, 2);
    // Rows came: the keys go to the first of them.
    rows.setStringList({QStringLiteral("一"), QStringLiteral("二")});
    list->stopAnimating();
    failure->hide();
    QVERIFY(!failure->view());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list));
    QTRY_VERIFY(!view);
}

void TestViewControls::backgroundViewHelpers()
{
    QWidget host;
    host.resize(200, 100);
    // Before any helper runs, the host has no child with tag 1000.
    QVERIFY(!jr::viewWithTag(&host, 1000));
    QWidget *bg = JRViewBackground::bringBackgroundViewToFront(&host);
    // A second call returns the same background view instead of adding another, so the host has a
    // single child covering its whole rect.
    QCOMPARE(JRViewBackground::bringBackgroundViewToFront(&host), bg);
    QCOMPARE(host.findChildren<QWidget *>().size(), 1);
    QCOMPARE(bg->geometry(), host.rect());
    int taps = 0;
    JRViewBackground::addTapGestureRecognizerOnBackgroundView(&host, &host, [&taps] { ++taps; });
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTest::mouseClick(bg, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(taps, 1);
    // Sending the background to the back leaves no child with tag 1000. Adding a tap handler after
    // that leaves the host with no children at all once pending deletions run.
    JRViewBackground::sendBackgroundviewToBack(&host);
    QVERIFY(!jr::viewWithTag(&host, 1000));
    JRViewBackground::addTapGestureRecognizerOnBackgroundView(&host, &host, [&taps] { ++taps; });
    QTRY_VERIFY(host.findChildren<QWidget *>().isEmpty());
}

void TestViewControls::circleViewIsThePullIndicator_data()
{
    // Progress is (pull - 15) / 50, capped at 1. Three notches pull 60, giving 0.9. Five notches
    // pull 100, giving 1.7, which is capped to 1.0, as is any pull from 65 on.
    QTest::addColumn<int>("notches"); // one wheel notch pulls 20 points
    QTest::addColumn<qreal>("progress");
    QTest::newRow("pulled 20") << 1 << 0.1;   // (20 - 15) / 50
    QTest::newRow("pulled 40") << 2 << 0.5;   // (40 - 15) / 50
    QTest::newRow("pulled 60") << 3 << 0.9;
    QTest::newRow("pulled past 65") << 5 << 1.0;
}

void TestViewControls::circleViewIsThePullIndicator()
{
    QFETCH(int, notches);
    QFETCH(qreal, progress);
    // Installs the circle view as the indicator for lists built afterwards.
    CircleView::installAsPullIndicator();
    jr::RefreshableListView list;
    // The factory is cleared right after construction. This list keeps the circle it already made,
    // as the cast below confirms, while lists built later no longer get one.
    jr::RefreshableListView::setPullIndicatorFactory({});
    QStringListModel model({QStringLiteral("一"), QStringLiteral("二")});
    list.setModel(&model);
    int refreshes = 0;
    list.addPullToRefreshWithActionHandler([&] { ++refreshes; });
    list.setShowsPullToRefresh(true);
    list.resize(320, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    auto *circle = qobject_cast<CircleView *>(list.pullIndicator());
    QVERIFY(circle);
    const QPointF at(160, 100);
    for (int i = 0; i < notches; ++i) {
        // An angle delta of 120 is one standard wheel notch upward.
        QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &wheel);
    }
    QVERIFY2(qAbs(circle->progress() - progress) < 1e-6, qPrintable(QString::number(circle->progress())));
    // Pulling only sets the progress; the spin has not started yet.
    QVERIFY(!circle->isAnimating());
    // Shown by the pull, the indicator stands left of the centred text, mid-height.
    QWidget *header = circle->parentWidget();
    QVERIFY(header->isVisible());
    QVERIFY2(circle->x() > 0 && circle->geometry().right() < header->width() / 2,
             qPrintable(QStringLiteral("%1 %2").arg(circle->x()).arg(header->width())));
    QVERIFY(qAbs(circle->geometry().center().y() - header->height() / 2) <= 1);

    // Puts the list in its stopped state first, so the trigger starts a new refresh whatever the
    // wheel pulls did. A refresh sets progress to 1 and spins until stopped.
    list.stopAnimating();
    list.triggerPullToRefresh();
    QVERIFY(refreshes >= 1);
    QCOMPARE(circle->progress(), 1.0);
    QVERIFY(circle->isAnimating());
    list.stopAnimating();
    QVERIFY(!circle->isAnimating());
}

JR_TEST_GUI_MAIN(TestViewControls)
#include "tst_viewcontrols.moc"
