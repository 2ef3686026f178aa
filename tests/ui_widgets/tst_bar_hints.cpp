// Icon-only bar buttons tell a mouse user and a screen reader what they do, and
// show when the pointer is on them.
#include "platform/widgets/NavigationItem.h"
#include "tests/support/TestIsolation.h"
#include "ui/widgets/JRBarButton.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QtTest>

class TestBarHints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void iconButtonsAreNamed_data()
    {
        // Rows pair a picture name with the expected tip. Trailing marks such as _a, _n, _ina and
        // _h, scale marks like @2x and a .png ending are dropped, an underscore inside the name
        // stays, and a Latin name gives no tip.
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("tip");
        QTest::newRow("person icon") << QStringLiteral("个人中心_a") << QStringLiteral("个人中心");
        QTest::newRow("2x picture") << QStringLiteral("分享@2x_a") << QStringLiteral("分享");
        QTest::newRow("file name") << QStringLiteral("分享_ina@3x.png") << QStringLiteral("分享");
        QTest::newRow("every mark") << QStringLiteral("返回@2x_h@3x.png") << QStringLiteral("返回");
        QTest::newRow("underscore in the name") << QStringLiteral("下载_列表_n") << QStringLiteral("下载_列表");
        QTest::newRow("latin picture name") << QStringLiteral("return") << QString();
    }

    void iconButtonsAreNamed()
    {
        QFETCH(QString, image);
        QFETCH(QString, tip);
        jr::NavigationItem item;
        QObject target;
        NavBarButtonItem *b = jr::navitem::setRightItemWithImage(&item, &target, [] {}, image);
        QCOMPARE(b->button()->toolTip(), tip);
        // An empty tip sets no expectation on the accessible name.
        if (!tip.isEmpty())
            QCOMPARE(b->button()->accessibleName(), tip);
        b->button()->deleteLater(); // the item rides on its button
    }

    // The bar colour gives the button a fixed background. The pointer starts off the button, then
    // hovers it, then leaves, and each QTRY waits for the mouse move to reach the button before
    // the grab.
    void barButtonShowsHover()
    {
        QWidget bar;
        bar.setStyleSheet(QStringLiteral("background: #2660AC;"));
        bar.resize(200, 44);
        auto *button = new JRBarButton(&bar);
        button->setTitle(QStringLiteral("编辑"), JRBarButton::Normal);
        button->setGeometry(0, 0, 60, 44);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTest::mouseMove(bar.windowHandle(), QPoint(150, 22));
        QTRY_VERIFY(!button->underMouse());
        const QImage idle = button->grab().toImage();
        QTest::mouseMove(bar.windowHandle(), QPoint(30, 22));
        QTRY_VERIFY(button->underMouse());
        const QImage hovered = button->grab().toImage();
        QVERIFY(idle != hovered);
        QTest::mouseMove(bar.windowHandle(), QPoint(150, 22));
        QTRY_VERIFY(!button->underMouse());
        // Leaving must restore the idle picture pixel for pixel, not merely change it again.
        QCOMPARE(button->grab().toImage(), idle);
    }
};

JR_TEST_GUI_MAIN(TestBarHints)
#include "tst_bar_hints.moc"
