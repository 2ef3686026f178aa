// Small widget helpers: tap recogniser, snapshots, shared images, drawer visual
// states, the share-view bar images and the font family lists.
#include "platform/widgets/DrawerController.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TextFaces.h"
#include "ui/widgets/JRBaseController.h"
#include "ui/widgets/JRDrawerVisualStateManager.h"
#include "ui/widgets/JRDrawing.h"
#include "ui/widgets/JRImageCut.h"
#include "ui/widgets/JRImagesRepository.h"
#include "ui/widgets/JRShareViewDelegate.h"
#include "ui/widgets/JRTapGesture.h"
#include "ui/widgets/JRUINavigationBar.h"

#include <QFontDatabase>
#include <QLabel>
#include <QtTest>

using Orientation = JRShareViewDelegate::Orientation;
// Registers the enum with Qt's meta-type system so that QTest::addColumn<Orientation> and QFETCH
// can carry it in data rows.
Q_DECLARE_METATYPE(Orientation)

namespace {

// "@1", "@2": the first and second family this machine has; other names are none it has.
QStringList withInstalled(const QStringList &names)
{
    const QStringList installed = QFontDatabase::families();
    QStringList out;
    for (const QString &name : names)
        out << (name == QLatin1String("@1") ? installed.value(0) : name == QLatin1String("@2") ? installed.value(1) : name);
    return out;
}

} // namespace

// Each data-driven slot has a matching _data slot, and QtTest runs the slot once per row that the
// _data slot adds.
class TestWidgetHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows are written with the "@1"/"@2" placeholders, so they hold on any machine that lists at
    // least two families.
    void installedFamilies_data()
    {
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("kept");
        const QString none1 = QStringLiteral("No Such Family 1");
        const QString none2 = QStringLiteral("No Such Family 2");
        QTest::newRow("missing first") << QStringList{none1, "@1"} << QStringList{"@1"};
        QTest::newRow("missing between, order kept") << QStringList{"@2", none1, "@1", none2}
                                                     << QStringList{"@2", "@1"};
        // When no name is installed the whole list comes back rather than an empty one, so the
        // font is never left with no family at all.
        QTest::newRow("none installed: all kept") << QStringList{none1, none2} << QStringList{none1, none2};
        QTest::newRow("all installed") << QStringList{"@1", "@2"} << QStringList{"@1", "@2"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }

    void installedFamilies()
    {
        QFETCH(QStringList, asked);
        QFETCH(QStringList, kept);
        // Without two installed families, withInstalled would turn the placeholders into empty
        // strings and the rows would test nothing.
        QVERIFY2(QFontDatabase::families().size() >= 2, "the test needs two installed families");
        // Both sides go through withInstalled, so the placeholders resolve to the same real names
        // in the input and in the expected output.
        QCOMPARE(jr::installedFamilies(withInstalled(asked)), withInstalled(kept));
        // Asked again (answered from memory) and in another letter case: Qt matches either.
        QCOMPARE(jr::installedFamilies(withInstalled(asked)), withInstalled(kept));
        QStringList upper = withInstalled(asked);
        for (QString &name : upper)
            name = name.toUpper();
        QStringList upperKept = withInstalled(kept);
        for (QString &name : upperKept)
            name = name.toUpper();
        // The expected list is upper-cased too, so the result must keep each name as the caller
        // spelled it, not as the font database spells it.
        QCOMPARE(jr::installedFamilies(upper), upperKept);
    }

    // Dropping the families this machine lacks changes no face: Latin, Chinese and
    // digits are drawn as the whole list has them drawn, regular and bold.
    void installedFamiliesKeepTheFaces_data()
    {
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<bool>("bold");
        const QStringList app{"MicrosoftYaHei", "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei"};
        const QStringList tab{"Helvetica", "Liberation Sans", "Noto Sans CJK SC"};
        QTest::newRow("app face") << app << false;
        QTest::newRow("app face, bold") << app << true;
        QTest::newRow("tab titles") << tab << true;
        // The first entry is the family the default font actually resolves to, so this row always
        // starts with a family that is present.
        QTest::newRow("default then the app's")
            << (QStringList{QFontInfo(QFont()).family()} + app) << false;
    }

    void installedFamiliesKeepTheFaces()
    {
        QFETCH(QStringList, families);
        QFETCH(bool, bold);
        QFont whole;
        whole.setFamilies(families);
        whole.setPixelSize(15);
        whole.setBold(bold);
        QFont kept = whole;
        // Both fonts share pixel size and weight and differ only in their family lists, so any
        // change in the faces comes from the filtering alone.
        kept.setFamilies(jr::installedFamilies(families));
        // Each text mixes Latin, Chinese characters and digits, so every script's fallback family
        // is compared, not only the first family's.
        for (const QString &text : {QStringLiteral("资讯 2025-12-10"), QStringLiteral("Ab 公开课"), QStringLiteral("我的习题")})
            QCOMPARE(jr::test::facesOf(text, kept), jr::test::facesOf(text, whole));
    }

    void tapRecognisers()
    {
        QWidget view;
        view.resize(100, 100);
        view.show();
        int a = 0, b = 0;
        addTapGestureOnTarget(&view, &view, [&] { ++a; });
        // Both callbacks are registered on the same view and target.
        addTapGestureOnTarget(&view, &view, [&] { ++b; }); // a second one adds, not replaces
        // One left click at the centre must run each of the two callbacks exactly once.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(a, 1);
        QCOMPARE(b, 1);
        // A right click leaves the count at 1, so only the left button counts as a tap.
        QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(50, 50));
        QCOMPARE(a, 1);
    }

    void tapTargetGone()
    {
        QWidget view;
        view.resize(50, 50);
        view.show();
        int taps = 0;
        auto *target = new QObject;
        addTapGestureOnTarget(&view, target, [&] { ++taps; });
        // The target is a separate object from the view, so the recogniser stays on the view; the
        // click must then reach no callback, leaving taps at 0.
        delete target;
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(taps, 0);
    }

    void captureWithView()
    {
        QLabel label(QStringLiteral("snap"));
        label.setStyleSheet(QStringLiteral("background: #2660AC;"));
        label.resize(80, 30);
        // The label is never shown, so the capture must render it off screen.
        const QImage shot = ::captureWithView(&label);
        // The size is compared in device-independent pixels, so a high-DPI pixel ratio does not
        // change the result.
        QCOMPARE(shot.deviceIndependentSize().toSize(), QSize(80, 30));
        // Pixel (2, 2) lies in the background away from the text, so it must equal the style sheet
        // colour #2660AC.
        QCOMPARE(shot.pixelColor(2, 2), QColor(0x26, 0x60, 0xAC));
        QVERIFY(::captureWithView(nullptr).isNull());
    }

    void imagesRepository()
    {
        auto &repo = JRImagesRepository::sharedInstance();
        // Both calls return the same address, so there is a single instance.
        QCOMPARE(&repo, &JRImagesRepository::sharedInstance());
        for (const QImage &img : {repo.AvatarMenuImage(), repo.consultingMenuImage(), repo.defaultMenuImage(),
                                  repo.consultingFocusDefaultImage()})
            QVERIFY(!img.isNull());
        // Equal cache keys mean that repeated calls hand back the same shared image data rather
        // than a fresh load.
        QCOMPARE(repo.consultingMenuImage().cacheKey(), repo.consultingMenuImage().cacheKey());
        // An unknown name yields a null image, not a placeholder.
        QVERIFY(repo.defaultLearnUtinImage(QStringLiteral("nope")).isNull());
    }

    void drawerVisualStates()
    {
        auto &m = JRDrawerVisualStateManager::sharedManager();
        QCOMPARE(m.leftDrawerAnimationType(), 4);
        QCOMPARE(m.rightDrawerAnimationType(), 4);
        QVERIFY(m.drawerVisualStateBlockForDrawerSide(1));
        QVERIFY(m.drawerVisualStateBlockForDrawerSide(2));
        // Side 7 is neither 1 nor 2, yet a block still comes back.
        QVERIFY(m.drawerVisualStateBlockForDrawerSide(7)); // any other side takes the right type
    }

    void stretchState_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("fraction");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("localShift");
        // Fractions up to 1.0 give the identity. At 1.2 the scale is 1.2 and the shift is 26,
        // which is half of the 52 px that 0.2 × 260 goes past.
        QTest::newRow("left closed") << 1 << 0.0 << 1.0 << 0.0;
        QTest::newRow("left open") << 1 << 1.0 << 1.0 << 0.0;
        QTest::newRow("left past") << 1 << 1.2 << 1.2 << 26.0;
        // The right side mirrors the left, so the shift is negative.
        QTest::newRow("right past") << 2 << 1.2 << 1.2 << -26.0;
        // An unknown side gets the identity even past 1.0.
        QTest::newRow("no such side") << 0 << 1.2 << 1.0 << 0.0;
    }

    void stretchState()
    {
        QFETCH(int, side);
        QFETCH(qreal, fraction);
        QFETCH(qreal, scale);
        QFETCH(qreal, localShift);
        const QTransform t = JRDrawerVisualStateManager::stretchTransform(side, fraction, 260.0);
        QCOMPARE(t.m11(), scale);
        // The height is never scaled; only the horizontal axis stretches.
        QCOMPARE(t.m22(), 1.0);
        // The shift is in the drawer's unscaled coordinates: the scaled result moves scale * shift.
        QCOMPARE(t.dx(), localShift * scale);
    }

    void stretchBlockDrivesTheDrawer()
    {
        auto &m = JRDrawerVisualStateManager::sharedManager();
        // The shared manager is a singleton, so the right type is changed here and set back to 4
        // at the end, leaving later tests with the default they expect.
        m.setRightDrawerAnimationType(0);
        auto *centre = new JRBaseController;
        auto *right = new JRBaseController;
        // There is no left drawer (nullptr), which is what the last call below relies on.
        jr::DrawerController drawer(centre, nullptr, right);
        drawer.setMaximumRightDrawerWidth(260);
        drawer.resize(375, 667);
        drawer.show();
        auto block = m.drawerVisualStateBlockForDrawerSide(2);
        // The block runs past open, at open, and for the absent left side; the test asserts only
        // that these calls return.
        block(&drawer, 2, 1.2);
        block(&drawer, 2, 1.0);
        block(&drawer, 1, 1.2); // no left drawer: nothing to move
        m.setRightDrawerAnimationType(4);
    }

    void shareBarImages_data()
    {
        QTest::addColumn<bool>("pad");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<Orientation>("orientation");
        QTest::addColumn<QString>("image");
        QTest::newRow("pad landscape") << true << 1024.0 << Orientation::LandscapeLeft << "iPadLandscapeNavigationBarBG.png";
        // PortraitUpsideDown picks the same portrait image as any other portrait orientation on a
        // pad.
        QTest::newRow("pad portrait") << true << 1024.0 << Orientation::PortraitUpsideDown << "iPadNavigationBarBG.png";
        // A phone in landscape takes the -568h image at height 568 and the plain one at 480.
        QTest::newRow("568 phone landscape") << false << 568.0 << Orientation::LandscapeRight << "iPhoneLandscapeNavigationBarBG-568h.png";
        QTest::newRow("older phone landscape") << false << 480.0 << Orientation::LandscapeLeft << "iPhoneLandscapeNavigationBarBG.png";
        // A phone in portrait gets one image whatever its height.
        QTest::newRow("phone portrait") << false << 568.0 << Orientation::Portrait << "iPhoneNavigationBarBG.png";
    }

    void shareBarImages()
    {
        QFETCH(bool, pad);
        QFETCH(qreal, height);
        QFETCH(Orientation, orientation);
        QFETCH(QString, image);
        QCOMPARE(JRShareViewDelegate::navigationBarImageName(pad, height, orientation), image);

        auto *screen = new JRBaseController;
        screen->setTitle(QStringLiteral("分享"));
        jr::NavigationController nav(screen);
        JRShareViewDelegate d;
        // 1 selects the pad idiom and 0 the phone, together with the given screen height.
        d.setDeviceForTesting(pad ? 1 : 0, height);
        d.viewAutorotateToInterfaceOrientation(screen, orientation, 1);
        QVERIFY(!nav.navigationBar()->backgroundImage().isNull());
        // Comparing the width with the named resource shows that the chosen image was set, not
        // just any image.
        QCOMPARE(nav.navigationBar()->backgroundImage().width(), QImage(QStringLiteral(":/images/") + image).width());
    }

    void shareTitleView_data()
    {
        QTest::addColumn<int>("idiom");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::newRow("phone") << 0 << 18 << true;
        // The pad idiom gives 22 px regular where the phone gives 18 px bold.
        QTest::newRow("pad wins") << 1 << 22 << false;
    }

    void shareTitleView()
    {
        QFETCH(int, idiom);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        auto *screen = new JRBaseController;
        screen->setTitle(QStringLiteral("授权"));
        jr::NavigationController nav(screen);
        JRShareViewDelegate d;
        d.setDeviceForTesting(idiom, 667);
        // Showing the screen installs a QLabel title view that carries the screen's title in the
        // size and weight of its idiom.
        d.viewOnWillDisplay(screen, 1);
        auto *label = qobject_cast<QLabel *>(screen->navigationItem()->titleView());
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("授权"));
        QCOMPARE(label->font().pixelSize(), pixelSize);
        QCOMPARE(label->font().bold(), bold);
    }
};

JR_TEST_GUI_MAIN(TestWidgetHelpers)
#include "tst_widget_helpers.moc"
