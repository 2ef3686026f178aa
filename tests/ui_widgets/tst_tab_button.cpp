// The tab button's drawing plan and look.
#include "platform/widgets/ImageNamed.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestIsolation.h"
#include "ui/widgets/JRTabButton.h"
#include "ui/widgets/JRTabPaintCache.h"

#include <QDir>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Builds an unparented 75-wide button of the given height, with a title and a 40-point minimum for
// showing it; the caller owns it. The active name swaps "_a" for "_ina", so "zx_a" gives "zx_ina",
// and an empty icon leaves both names empty.
JRTabButton *makeButton(qreal height, const QString &icon = QStringLiteral("zx_a"))
{
    auto *b = new JRTabButton;
    b->tabImageWithName = icon;
    b->activeImageWithName = icon.isEmpty() ? QString() : QString(icon).replace(QStringLiteral("_a"), QStringLiteral("_ina"));
    b->tabTitle = QString::fromUtf8("资讯");
    b->tabBarHeight = height;
    b->minimumHeightToDisplayTitle = 40.0;
    b->resize(75, int(height));
    return b;
}
} // namespace

class TestTabButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titleRule_data()
    {
        // Each row gives a layout height, a minimum, an icon and a hidden flag, and whether the
        // title shows. From the rows, 39 against a minimum of 40 still shows while 30 does not,
        // without an icon any height shows, and a hidden title never shows. Going by the last
        // row's name, a minimum of 0 becomes the bar height of 45 − 1 = 44, which a 44 layout
        // meets.
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("minimum");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("shown");
        QTest::newRow("phone bar 45") << 45.0 << 40.0 << "zx_a" << false << true;
        QTest::newRow("pad bar 70") << 70.0 << 40.0 << "zx_a" << false << true;
        QTest::newRow("one below the minimum still shows") << 39.0 << 40.0 << "zx_a" << false << true;
        QTest::newRow("too low") << 30.0 << 40.0 << "zx_a" << false << false;
        QTest::newRow("no icon shows the title whatever the height") << 20.0 << 40.0 << "" << false << true;
        QTest::newRow("hidden titles win") << 70.0 << 40.0 << "zx_a" << true << false;
        QTest::newRow("hidden even without icon") << 45.0 << 40.0 << "" << true << false;
        QTest::newRow("minimum 0 means bar height - 1") << 44.0 << 0.0 << "zx_a" << false << true;
    }

    void titleRule()
    {
        QFETCH(qreal, height);
        QFETCH(qreal, minimum);
        QFETCH(QString, icon);
        QFETCH(bool, hidden);
        QFETCH(bool, shown);
        std::unique_ptr<JRTabButton> b(makeButton(45.0, icon));
        b->minimumHeightToDisplayTitle = minimum;
        b->titleIsHidden = hidden;
        // The plan is taken for each row's height over the 75-wide rectangle; a title that is not
        // shown must also get an empty box.
        const auto l = b->layoutFor(QRectF(0, 0, 75, height));
        QCOMPARE(l.titleShown, shown);
        QCOMPARE(l.titleBox.isEmpty(), !shown);
    }

    void iconKeepsItsNaturalSize()
    {
        std::unique_ptr<JRTabButton> b(makeButton(45.0));
        const auto l = b->currentLayout();
        // The 22-point image keeps its own size. For the 75 by 45 button the container works out
        // as x 4, width 75 − 8 = 67, y 4 + 4 = 8 and height 45 − 8 − 4 = 33.
        QCOMPARE(l.iconBox.size(), QSizeF(22, 22));
        // Container: inset 4, moved 4 down, 4 shorter; content capped at its height.
        QCOMPARE(l.containerBox, QRectF(4, 8, 67, 33));
        QCOMPARE(l.contentBox.height(), 33.0);
        QVERIFY(l.iconBox.bottom() <= l.titleBox.top());
        // Icon above title, and the title ends at the bottom of the content.
        QCOMPARE(l.titleBox.bottom(), l.contentBox.bottom());
        // Half a point of slack because box origins are floored.
        QVERIFY(qAbs(l.iconBox.center().x() - l.contentBox.center().x()) <= 0.5); // origins round down
    }

    void selectedIconFallsBackToNormal()
    {
        std::unique_ptr<JRTabButton> b(makeButton(45.0));
        b->activeImageWithName = QStringLiteral("no_such_image");
        b->setSelected(true);
        // With no image of the active name, selection draws the normal icon; equal cache keys hold
        // only if imageNamed returns the same image data for a name on each call.
        QCOMPARE(b->currentLayout().icon.cacheKey(), jr::imageNamed(QStringLiteral("zx_a")).cacheKey());
        b->activeImageWithName = QStringLiteral("zx_ina");
        QCOMPARE(b->currentLayout().icon.cacheKey(), jr::imageNamed(QStringLiteral("zx_ina")).cacheKey());
    }

    void backgrounds()
    {
        std::unique_ptr<JRTabButton> b(makeButton(45.0));
        b->selectedBackgroundImage = jr::imageNamed(QStringLiteral("bg_ina"));
        QImage img = b->grab().toImage();
        // Unselected, the corner shows the default 0x44 grey.
        QCOMPARE(img.pixelColor(1, 1), QColor(0x44, 0x44, 0x44));
        b->setSelected(true);
        img = b->grab().toImage();
        // The selected image stretched over the whole rectangle: its blue reaches the corners.
        const QColor corner = img.pixelColor(1, img.height() - 2);
        // The check is made near the bottom-left corner, where a blue above 150 with a red below
        // 80 shows the selected image reaching that far.
        QVERIFY2(corner.blue() > 150 && corner.red() < 80, qPrintable(corner.name()));
    }

    void titleColours()
    {
        std::unique_ptr<JRTabButton> b(makeButton(45.0));
        // The effective values for a button built without colours or font: greys of 0.461 and
        // 0.961 and a bold 12-pixel font.
        QCOMPARE(b->effectiveTextColor(), QColor::fromRgbF(0.461f, 0.461f, 0.461f));
        QCOMPARE(b->effectiveSelectedTextColor(), QColor::fromRgbF(0.961f, 0.961f, 0.961f));
        QCOMPARE(b->effectiveTitleFont().pixelSize(), 12);
        QVERIFY(b->effectiveTitleFont().bold());
    }

    // A button painted from what was kept shows the pixels a fresh drawing shows.
    void keptDrawingIsTheDrawnOne_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("unselected") << false;
        QTest::newRow("selected") << true;
    }

    void keptDrawingIsTheDrawnOne()
    {
        QFETCH(bool, selected);
        QTemporaryDir dir;
        // Each slot points the kept drawings at a temporary folder and ends by setting an empty
        // path.
        jr::tabpaint::setFilePath(dir.filePath(QStringLiteral("tab-buttons")));
        std::unique_ptr<JRTabButton> drawnAfresh(makeButton(45.0));
        drawnAfresh->selectedBackgroundImage = jr::imageNamed(QStringLiteral("bg_ina"));
        drawnAfresh->setSelected(selected);
        const QImage fresh = drawnAfresh->grab().toImage();
        const QByteArray key = drawnAfresh->paintKey();
        // Grabbing the button draws it and keeps the drawing under its paint key.
        QVERIFY(!jr::tabpaint::find(key).isNull());
        // As at the next start: the file read again, a new button.
        jr::tabpaint::flush();
        // Setting the path again reads the flushed file anew.
        jr::tabpaint::setFilePath(dir.filePath(QStringLiteral("tab-buttons")));
        std::unique_ptr<JRTabButton> fromKept(makeButton(45.0));
        fromKept->selectedBackgroundImage = jr::imageNamed(QStringLiteral("bg_ina"));
        fromKept->setSelected(selected);
        // A button built the same way gets the same key, so it finds the drawing kept by the first
        // one.
        QCOMPARE(fromKept->paintKey(), key);
        QVERIFY(!jr::tabpaint::find(key).isNull());
        // Pixel for pixel the same image as the fresh drawing.
        QCOMPARE(fromKept->grab().toImage(), fresh);
        jr::tabpaint::setFilePath({});
    }

    // What was kept is shown first, then set right once checked against a fresh drawing.
    void staleKeptDrawingIsReplaced()
    {
        QTemporaryDir dir;
        jr::tabpaint::setFilePath(dir.filePath(QStringLiteral("tab-buttons")));
        std::unique_ptr<JRTabButton> b(makeButton(45.0));
        const QImage fresh = b->grab().toImage();
        QImage stale(fresh.size(), QImage::Format_RGB32);
        stale.fill(Qt::red);
        // A red image is planted under the button's own key in place of its real drawing.
        QVERIFY(jr::tabpaint::keep(b->paintKey(), stale));
        // The first paint uses what was kept, however wrong it is.
        QCOMPARE(b->grab().toImage().pixelColor(1, 1), QColor(Qt::red));
        // QTRY waits for the checked fresh drawing to replace the red one after the first grab.
        QTRY_COMPARE(b->grab().toImage(), fresh);
        jr::tabpaint::setFilePath({});
    }

    void keptDrawingsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cache/tab-buttons"));
        jr::tabpaint::setFilePath(path);
        QImage blue(75, 45, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        // An opaque image is kept.
        QVERIFY(jr::tabpaint::keep("a", blue));
        // A see-through drawing would take in what lies under the button: not kept.
        QImage clear(75, 45, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        // An image with transparency is refused and is not found afterwards.
        QVERIFY(!jr::tabpaint::keep("b", clear));
        QVERIFY(jr::tabpaint::find("b").isNull());
        jr::tabpaint::flush();
        // After flush, the file grants no read or write to group or others.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        jr::tabpaint::setFilePath(path);
        // Reloaded from the file, the kept image equals the one given.
        QCOMPARE(jr::tabpaint::find("a"), blue);
        // A file cut short (a crash while it was written elsewhere, a full disk) is no drawing.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // With its last 100 bytes gone, the whole file is dropped: "a" is not found, even in part.
        QVERIFY(file.resize(file.size() - 100));
        file.close();
        jr::tabpaint::setFilePath(path);
        QVERIFY(jr::tabpaint::find("a").isNull());
        jr::tabpaint::setFilePath({});
    }

    // A link planted while the app runs where the drawings are kept, as the file or as
    // its folder: they are kept in the app's own folder, never where the link points.
    void aLinkWhereDrawingsGoIsNotFollowed_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("as the file") << QStringLiteral("file");
        QTest::newRow("as its folder") << QStringLiteral("folder");
    }
    void aLinkWhereDrawingsGoIsNotFollowed()
    {
        QFETCH(QString, where);
        // The real cache location, where a link can be planted in the file's place or its
        // folder's.
        const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                 .filePath(QStringLiteral("tabs/tab-buttons"));
        jr::tabpaint::setFilePath(path);
        QImage blue(75, 45, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(jr::tabpaint::keep("a", blue));
        // Flushed once so the file and its folder exist before the link is planted.
        jr::tabpaint::flush();
        {
            // PlantedLink puts a link at path as the file or as its folder, according to where.
            jr::test::PlantedLink link(path, where);
            QVERIFY(link.planted());
            QVERIFY(jr::tabpaint::keep("b", blue));
            jr::tabpaint::flush();
            // Flushing again leaves the link's target untouched, and path is no longer a link.
            QVERIFY(link.untouched());
            QVERIFY(!QFileInfo(path).isSymLink());
            jr::tabpaint::setFilePath(path);
            // The new drawing is read back from the real path.
            QCOMPARE(jr::tabpaint::find("b"), blue);
        }
        jr::tabpaint::setFilePath({});
    }

    // A good drawing behind a link, or one grown past any size its entries can have, is
    // never read: the link may lead anywhere, and a huge file would be read whole.
    void plantedDrawingsFileIsNotRead_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a link to a good file") << "link";
        QTest::newRow("a good file grown to 40 MB") << "huge";
    }
    void plantedDrawingsFileIsNotRead()
    {
        QFETCH(QString, planted);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("elsewhere/tab-buttons"));
        jr::tabpaint::setFilePath(good);
        QImage blue(75, 45, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QVERIFY(jr::tabpaint::keep("a", blue));
        jr::tabpaint::flush();
        jr::tabpaint::setFilePath(good);
        // The good file is read first, so a later miss comes only from what was planted.
        QCOMPARE(jr::tabpaint::find("a"), blue);
        QString path = good;
        if (planted == QLatin1String("link")) {
            path = dir.filePath(QStringLiteral("tab-buttons"));
            // A link at a new path leading to the good file.
            QVERIFY(QFile::link(good, path));
        } else {
            QFile file(good);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Grown to 40 × 1024 × 1024 = 41,943,040 bytes.
            QVERIFY(file.resize(40 * 1024 * 1024));
        }
        jr::tabpaint::setFilePath(path);
        // Neither a link nor an oversized file yields the drawing.
        QVERIFY(jr::tabpaint::find("a").isNull());
        jr::tabpaint::setFilePath({});
    }

    void touchFades()
    {
        std::unique_ptr<JRTabButton> b(makeButton(45.0));
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.get()));
        QTest::mouseClick(b.get(), Qt::LeftButton);
        // A click starts the content animation, and QTRY waits for it to end by itself.
        QVERIFY(b->isAnimatingContent());
        QTRY_VERIFY(!b->isAnimatingContent());
    }
};

JR_TEST_GUI_MAIN(TestTabButton)
#include "tst_tab_button.moc"
