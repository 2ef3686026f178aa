// The app's navigation bar (gradient, appearance for every bar) and the bar buttons.
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/ViewTag.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestIsolation.h"
#include "ui/widgets/JRBarButton.h"
#include "ui/widgets/JRUINavigationBar.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QLabel>
#include <QtTest>

namespace {
// Both gradient stops are set to this one colour in the appearance tests, so the bar must come out
// flat in it whichever way the gradient runs; the pixel checks compare exactly, so any blending
// with what is under the bar fails them.
const QColor kBlue(0x26, 0x60, 0xAC);

// Samples the centre pixel of the widget's rendered image; at a device pixel ratio of 1 a 375 by
// 44 bar gives pixel (187, 22), clear of any edge.
QColor middlePixel(QWidget *w)
{
    const QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}
} // namespace

class TestNavigationBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The appearance reaches bars when they are shown, not when they are built, so the order of
    // construction and setter does not matter.
    void appearanceReachesEveryBar()
    {
        // A bar built before the appearance is set (the tabs' bars at launch) takes it when shown.
        JRUINavigationBar early;
        early.resize(375, 44);
        // No appearance and no colours of its own yet, so the optional holding the colours is
        // empty.
        QVERIFY(!early.barTintGradientColors());

        JRUINavigationBar::setAppearanceBarTintGradientColors(QList<QColor>{kBlue, kBlue});
        JRUINavigationBar later;
        later.resize(375, 44);
        QVERIFY(!later.barTintGradientColors()); // not before it is shown
        later.show();
        // Two stops, as many as the appearance list passed in.
        QCOMPARE(later.barTintGradientColors()->size(), 2);
        early.show();
        // The bar built before the setter gains the colours too, once it is shown.
        QVERIFY(early.barTintGradientColors());

        // Flat blue, whatever the platform bar would draw under it.
        QCOMPARE(middlePixel(&later), kBlue);
        QCOMPARE(middlePixel(&early), kBlue);
        // Opaque by default, and the gradient frame covers the whole resized bar, 375 by 44 from
        // the origin.
        QCOMPARE(later.gradientOpacity(), 1.0);
        QCOMPARE(later.gradientFrame(), QRectF(0, 0, 375, 44));
    }

    void gradientRunsTopToBottom()
    {
        JRUINavigationBar bar;
        bar.resize(200, 44);
        bar.setBarTintGradientColors(QList<QColor>{Qt::white, Qt::black});
        const QImage img = bar.grab().toImage();
        // Rows 1 and height − 2 stay off the edge rows; lightness runs 0 to 255, so above 220 is
        // near white at the top and below 35 is near black at the bottom.
        QVERIFY(img.pixelColor(100, 1).lightness() > 220);
        QVERIFY(img.pixelColor(100, img.height() - 2).lightness() < 35);
        // Same at both ends of a row: nothing runs sideways.
        QCOMPARE(img.pixelColor(2, 22), img.pixelColor(197, 22));
    }

    void ownColoursBeatTheAppearance()
    {
        JRUINavigationBar::setAppearanceBarTintGradientColors(QList<QColor>{kBlue, kBlue});
        JRUINavigationBar bar;
        // A single colour is accepted as a list, and the bar's own colours are kept over the
        // appearance's even when show applies the appearance.
        bar.setBarTintGradientColors(QList<QColor>{Qt::red});
        bar.show();
        QCOMPARE(bar.barTintGradientColors()->first(), QColor(Qt::red));
    }

    void noColoursLeaveAnEmptyGradient()
    {
        JRUINavigationBar bar;
        // An empty optional clears the colours but still leaves a gradient layer in place.
        bar.setBarTintGradientColors(std::nullopt);
        QVERIFY(bar.hasGradientLayer());
        QVERIFY(!bar.barTintGradientColors());
    }

    void translucentBarHalfOpacity()
    {
        JRUINavigationBar bar;
        bar.setTranslucent(true);
        bar.show(); // the appearance's colours create the gradient now
        // Translucency halves the gradient's opacity; the opaque bar below, shown in the same way,
        // keeps 1.0.
        QCOMPARE(bar.gradientOpacity(), 0.5);
        JRUINavigationBar opaque;
        opaque.show();
        QCOMPARE(opaque.gradientOpacity(), 1.0);
    }

    void itemTypes_data()
    {
        // Each row gives a raw item type, the left content inset it should get and whether it gets
        // background images; the unknown type 7 gets no inset and no backgrounds.
        QTest::addColumn<int>("type");
        QTest::addColumn<qreal>("contentLeft");
        QTest::addColumn<bool>("hasBackground");
        QTest::newRow("normal") << 0 << 0.0 << true;
        QTest::newRow("back shifts 5 right") << 1 << 5.0 << true;
        QTest::newRow("unknown type") << 7 << 0.0 << false;
    }

    void itemTypes()
    {
        QFETCH(int, type);
        QFETCH(qreal, contentLeft);
        QFETCH(bool, hasBackground);
        NavBarButtonItem item(type);
        item.setTitle(QString::fromUtf8("返回"));
        // Every type, the unknown one included, yields a 52 by 44 button.
        QCOMPARE(item.button()->size(), QSize(52, 44));
        QCOMPARE(item.button()->contentEdgeInsets().left(), contentLeft);
        // Normal and highlighted backgrounds are checked together, so a type has both or neither.
        QCOMPARE(!item.button()->backgroundImage(JRBarButton::Normal).isNull(), hasBackground);
        QCOMPARE(!item.button()->backgroundImage(JRBarButton::Highlighted).isNull(), hasBackground);
    }

    void titleInEveryState()
    {
        auto *item = NavBarButtonItem::defauleItemWithTitle(nullptr, {}, QString::fromUtf8("北京"));
        // The returned item's button has no parent here, so the test holds it in a unique_ptr and
        // it is deleted when the slot returns.
        std::unique_ptr<JRBarButton> owner(item->button());
        for (auto s : {JRBarButton::Normal, JRBarButton::Highlighted, JRBarButton::Selected})
            QCOMPARE(item->button()->title(s), QString::fromUtf8("北京"));
        // Five points of title inset on the left and on the right.
        QCOMPARE(item->button()->titleEdgeInsets(), JREdgeInsets(0, 5, 0, 5));
        QCOMPARE(item->button()->titleColor(JRBarButton::Normal), QColor(Qt::white));
        QCOMPARE(item->button()->titleColor(JRBarButton::Highlighted), QColor::fromRgbF(0.7f, 0.7f, 0.7f));
    }

    void leftImageMovesLeftAsFarAsItsButtonHolds()
    {
        jr::NavigationItem navItem;
        int taps = 0;
        QObject target;
        auto *left = jr::navitem::setLeftItemWithImage(&navItem, &target, [&] { ++taps; }, QStringLiteral("zx_a"));
        auto *right = jr::navitem::setRightItemWithImage(&navItem, &target, [&] { ++taps; }, QStringLiteral("zx_a"));
        // Each setter installs its item's button on the navigation item and returns the item, so
        // the returned pointer and the bar button match.
        QCOMPARE(navItem.leftBarButtonItem(), left->button());
        QCOMPARE(navItem.rightBarButtonItem(), right->button());
        // 20 to the left would cut 5 of its 22 points off at the button's edge.
        QCOMPARE(left->button()->imageRect(), QRectF(0, 11, 22, 22));
        // The right image keeps the 52 by 44 button's centre, (26, 22).
        QCOMPARE(right->button()->imageRect().center(), QPointF(26, 22)); // centred on 52

        left->button()->show();
        QTest::mouseClick(left->button(), Qt::LeftButton);
        // One click runs the left item's callback once; the right item shares taps but is not
        // clicked.
        QCOMPARE(taps, 1);
    }

    // The drawer's ☰ as it is painted at either density: its bars left of the button's
    // middle but none cut by its edge, as far from its top as from its bottom, each on
    // whole pixels (no bar smeared over two).
    void menuButtonDrawsItsBarsInTheMiddle_data()
    {
        // Device pixel ratios of 1 and 2.
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }

    void menuButtonDrawsItsBarsInTheMiddle()
    {
        QFETCH(qreal, dpr);
        jr::NavigationItem navItem;
        auto *menu = jr::navitem::setLeftItemWithImage(&navItem, nullptr, [] {}, QString::fromUtf8("菜单"),
                                                       QString::fromUtf8("公开课分类"));
        std::unique_ptr<JRBarButton> owner(menu->button());
        QCOMPARE(menu->button()->size(), QSize(52, 44));
        // The image is the button's size times the ratio in device pixels, 104 by 88 at 2x, and
        // carries the ratio so the button paints in points.
        QImage drawn((QSizeF(menu->button()->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(dpr);
        drawn.fill(Qt::transparent);
        // Without DrawWindowBackground no background is drawn, so only the bars leave non-zero
        // alpha.
        menu->button()->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        QRect bars;
        // Any partly transparent pixel fails the test, as it shows a bar edge falling between
        // device pixels; bars grows to the bounding box of every painted pixel.
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const int alpha = qAlpha(drawn.pixel(x, y));
                if (alpha == 0)
                    continue;
                QVERIFY2(alpha == 255, qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(alpha)));
                bars |= QRect(x, y, 1, 1);
            }
        }
        // At least 10 by 8 points, scaled by the ratio: 20 by 16 device pixels at 2x.
        QVERIFY(bars.width() >= 10 * dpr && bars.height() >= 8 * dpr);
        QVERIFY(bars.left() > 0);
        // Left above 0 means the bars are not cut at the left edge; right below half the width
        // keeps them left of the middle.
        QVERIFY(bars.right() < drawn.width() / 2);
        // Equal gaps above and below: at 1x in a height of 44, a top of 16 needs a bottom of 44 −
        // 1 − 16 = 27.
        QCOMPARE(bars.top(), drawn.height() - 1 - bars.bottom());
    }

    void emptyAndHiddenItems()
    {
        jr::NavigationItem navItem;
        jr::navitem::setLeftItemWithEmpty(&navItem);
        QVERIFY(navItem.leftBarButtonItem());
        // The empty item still sets a button, of zero size.
        QCOMPARE(navItem.leftBarButtonItem()->size(), QSize(0, 0));
        jr::navitem::setRightItemWithTitle(&navItem, nullptr, {}, QStringLiteral("OK"));
        jr::navitem::setRightItemHidden(&navItem, true);
        QVERIFY(navItem.rightBarButtonItem()->isHidden());

        QWidget *title = jr::navitem::setNewTitle(&navItem, QStringLiteral("标题"));
        // setNewTitle tags its title view with 99901 and gives it a size of 180 by 20.
        QCOMPARE(jr::viewTag(title), 99901);
        QCOMPARE(title->size(), QSize(180, 20));
        auto *back = jr::navitem::setBackItemWithTarget(&navItem, nullptr, {});
        // The back item uses type 1, the type shifted 5 right in itemTypes, and a default title.
        QCOMPARE(back->itemType(), 1);
        QCOMPARE(back->title(), QString::fromUtf8("返回"));
    }

    void highlightedWhileSwitch()
    {
        NavBarButtonItem item(0);
        item.setHighlightedWhileSwitch(true);
        const QImage s = item.button()->backgroundImage(JRBarButton::Normal);
        // With the switch on, normal and selected share one image: equal cache keys mean the same
        // image data, not only equal pixels.
        QCOMPARE(s.cacheKey(), item.button()->backgroundImage(JRBarButton::Selected).cacheKey());
        item.setHighlightedWhileSwitch(false);
        // Turning it off gives normal a different image.
        QVERIFY(item.button()->backgroundImage(JRBarButton::Normal).cacheKey() != s.cacheKey());
    }
};

JR_TEST_GUI_MAIN(TestNavigationBar)
#include "tst_navigation_bar.moc"
