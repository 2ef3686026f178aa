// The avatar crop on its own: where the frame lies on the picture after the keys, the
// mouse and the wheel, and the square it hands over.
#include "account/screens/JRAvatarCropController.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestIsolation.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QWheelEvent>
#include <QtTest>

namespace {

bool near(const QRectF &a, const QRectF &b)
{
    return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01 && qAbs(a.width() - b.width()) < 0.01
        && qAbs(a.height() - b.height()) < 0.01;
}

QString text(const QRectF &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestAvatarCrop : public QObject {
    Q_OBJECT
    std::unique_ptr<jr::Window> m_window;
    jr::NavigationController *m_nav = nullptr;
    JRAvatarCropController *m_crop = nullptr;
    QImage m_square;
    QList<QPointer<QWidget>> m_keysWent; // each widget the keys went to, from the push on

    // A 300x200 picture, its left half red and its right half blue.
    static QImage picture()
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 150; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(0, 0, 255));
        return image;
    }

    void press(const QString &keys)
    {
        for (const QString &token : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QKeyCombination k = token == QLatin1String("+") ? QKeyCombination(Qt::Key_Plus)
                                                                   : QKeySequence::fromString(token)[0];
            QTest::keyClick(m_window->windowHandle(), k.key(), k.keyboardModifiers());
        }
    }

private Q_SLOTS:
    void init()
    {
        m_keysWent.clear();
        m_window = std::make_unique<jr::Window>();
        m_window->resize(375, 667);
        m_nav = new jr::NavigationController(new jr::ViewController);
        m_window->setRootViewController(m_nav);
        m_window->makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QApplication::setActiveWindow(m_window.get());
        m_square = QImage();
        m_crop = new JRAvatarCropController(picture(), [this](const QImage &square) { m_square = square; });
        connect(qApp, &QApplication::focusChanged, m_crop, [this](QWidget *, QWidget *now) { m_keysWent << now; });
        m_nav->pushViewController(m_crop, false);
        QTRY_COMPARE(m_nav->topViewController(), static_cast<jr::ViewController *>(m_crop));
        QTRY_VERIFY(!m_nav->isAnimating());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_crop->chooseButton()));
    }

    void cleanup()
    {
        m_window.reset();
        m_nav = nullptr;
        m_crop = nullptr;
    }

    // The screen arrives with the keys on 选取, straight: a screen reader hears the
    // button once, not the nameless picture and the button by turns.
    void arrivesWithTheKeysOnChoose()
    {
        QTRY_VERIFY(!m_keysWent.isEmpty());
        QCOMPARE(m_keysWent.last().data(), static_cast<QWidget *>(m_crop->chooseButton()));
        for (const QPointer<QWidget> &w : std::as_const(m_keysWent))
            QVERIFY(w.data() != static_cast<QWidget *>(m_crop));
        QCOMPARE(m_keysWent.count(m_crop->chooseButton()), 1);
    }

    // The keys wherever they are on the screen (on 选取 when it opens): the arrows move
    // the picture as a drag does, + and - (Ctrl too) zoom about the frame's middle, 0
    // fills the frame again; the frame never leaves the picture. The rectangle is the
    // part of the 300x200 picture the frame holds.
    void keysMoveAndZoom_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QRectF>("crop");
        QTest::newRow("opens on the middle") << "" << QRectF(50, 0, 200, 200);
        QTest::newRow("Right") << "Right" << QRectF(40, 0, 200, 200);
        QTest::newRow("Left, Left") << "Left Left" << QRectF(70, 0, 200, 200);
        QTest::newRow("Right to the edge and past it") << "Right Right Right Right Right Right" << QRectF(0, 0, 200, 200);
        QTest::newRow("Up and Down: no room at the fill") << "Up Down Down" << QRectF(50, 0, 200, 200);
        QTest::newRow("+") << "+" << QRectF(70, 20, 160, 160);
        QTest::newRow("=") << "=" << QRectF(70, 20, 160, 160);
        QTest::newRow("Ctrl+=") << "Ctrl+=" << QRectF(70, 20, 160, 160);
        QTest::newRow("+, Down") << "+ Down" << QRectF(70, 12, 160, 160);
        QTest::newRow("Right, then + about the middle") << "Right +" << QRectF(60, 20, 160, 160);
        QTest::newRow("+, -") << "+ -" << QRectF(50, 0, 200, 200);
        QTest::newRow("- at the fill") << "-" << QRectF(50, 0, 200, 200);
        QTest::newRow("Ctrl+- after +") << "+ Ctrl+-" << QRectF(50, 0, 200, 200);
        QTest::newRow("+ up to four times") << "+ + + + + + + +" << QRectF(125, 75, 50, 50);
        QTest::newRow("0 fills again") << "+ + Left 0" << QRectF(50, 0, 200, 200);
    }
    void keysMoveAndZoom()
    {
        QFETCH(QString, keys);
        QFETCH(QRectF, crop);
        press(keys);
        QVERIFY2(near(m_crop->cropRect(), crop), qPrintable(text(m_crop->cropRect())));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_crop->chooseButton()));
    }

    // What the keys framed is what 选取 hands over: moved to the left edge, the square
    // is three quarters red (the picture's left 150 of the 200 it holds).
    void choiceIsWhatTheKeysFramed()
    {
        press(QStringLiteral("Right Right Right Right Right Right Return"));
        QTRY_VERIFY(!m_square.isNull());
        QCOMPARE(m_square.size(), QSize(400, 400));
        QCOMPARE(QColor(m_square.pixel(290, 200)), QColor(Qt::red));
        QCOMPARE(QColor(m_square.pixel(310, 200)), QColor(Qt::blue));
    }

    // The wheel zooms about the frame's middle too, and a drag moves as the arrows do;
    // once the screen is left, the arrows are the screen's it went back to.
    void mouseAndTheScreenLeft()
    {
        press(QStringLiteral("Right"));
        const QPointF middle = m_crop->cropFrame().center();
        QWheelEvent up(middle, m_crop->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_crop, &up);
        // 200 / 1.1 picture pixels about the point the frame's middle showed, 140,100.
        const qreal side = 200 / 1.1;
        QVERIFY2(near(m_crop->cropRect(), QRectF(140 - side / 2, 100 - side / 2, side, side)),
                 qPrintable(text(m_crop->cropRect())));
        const QRectF before = m_crop->cropRect();
        const QPoint from = middle.toPoint();
        QTest::mousePress(m_crop, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(-20, 0)), m_crop->mapToGlobal(QPointF(from + QPoint(-20, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_crop, &move);
        QTest::mouseRelease(m_crop, Qt::LeftButton, {}, from + QPoint(-20, 0));
        QVERIFY(m_crop->cropRect().x() > before.x());
        QCOMPARE(m_crop->cropRect().y(), before.y());

        QPointer<JRAvatarCropController> crop(m_crop);
        const QRectF left = m_crop->cropRect();
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Left, Qt::AltModifier);
        press(QStringLiteral("Left Left"));
        if (crop)
            QVERIFY(near(crop->cropRect(), left));
        QTRY_VERIFY(crop.isNull());
        QVERIFY(m_square.isNull());
    }
};

JR_TEST_GUI_MAIN(TestAvatarCrop)
#include "tst_avatar_crop.moc"
