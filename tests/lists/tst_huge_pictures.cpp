// A picture server gone wrong: every picture it sends is 7000x7000 pixels, a few
// kilobytes of PNG that hold 196 MB once decoded. Each picture is decoded no larger
// than what shows it, and never whole, on every road a picture takes.
#include "tests/news_screens/NewsScreenTestSupport.h"

#include "course/screens/JROpenClassController.h"
#include "course/screens/JROpenClassMenuController.h"
#include "news/core/JRConsultingFileManger.h"
#include "news/screens/JRAspectImageView.h"
#include "news/screens/JRConsultingCell.h"
#include "news/screens/JRConsultingController.h"
#include "platform/widgets/ImageDecode.h"
#include "platform/widgets/RefreshableListView.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>

using namespace newstest;

namespace {

constexpr int kSide = 7000;

// One of the process's memory figures from /proc/self/status, in KiB.
qint64 statusKiB(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(file.readAll())).captured(1).toLongLong();
}

// The peak of the process's resident memory starts again from what it holds now.
bool resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// What a picture decoded whole takes: one would raise the peak this much.
constexpr qint64 kWholeKiB = qint64(kSide) * kSide * 4 / 1024;

// The longest side of the largest screen, in pixels: no view shows more.
int screenSide()
{
    int side = 0;
    for (const QScreen *screen : QGuiApplication::screens())
        side = qMax(side, qRound(qMax(screen->size().width(), screen->size().height()) * screen->devicePixelRatio()));
    return side;
}

// A picture shrunk no further than still covering what shows it, and by as much as
// that allows: less than twice it on the side that binds.
bool covers(const QSize &held, const QSize &shown)
{
    return held.width() >= shown.width() && held.height() >= shown.height()
        && (held.width() < 2 * shown.width() || held.height() < 2 * shown.height());
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

} // namespace

class TstHugePictures : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

    QString picture(int n) const { return QStringLiteral("%1/images/news/%2.png").arg(m_server->baseUrl()).arg(n); }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = startServer();
        QVERIFY(m_server->isRunning());
        QCOMPARE(m_server->post(QStringLiteral("/__control/pictures"), "side=7000").status, 200);
        QVERIFY(screenSide() > 0);
    }

    void init()
    {
        JRConsultingFileManger::delPIDataFile();
        JRConsultingFocusFileManger::delPIDataFile();
        jr::ImageLoader::shared()->clearMemoryCache();
        jr::ImageLoader::shared()->clearDiskCache();
        clearToasts();
    }

    // A picture larger than it is shown, in each format the app reads, comes out shrunk
    // to no less than what shows it and less than twice that; its colours stay.
    void largePictureIsDecodedShrunk_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("PNG") << QByteArray("png") << false << QSize(80, 60);
        QTest::newRow("PNG with see-through pixels") << QByteArray("png") << true << QSize(92, 92);
        QTest::newRow("PNG for a wide banner") << QByteArray("png") << false << QSize(750, 200);
        QTest::newRow("JPEG") << QByteArray("jpeg") << false << QSize(80, 60);
        QTest::newRow("JPEG, not a power of two smaller") << QByteArray("jpeg") << false << QSize(300, 130);
        QTest::newRow("BMP") << QByteArray("bmp") << false << QSize(160, 120);
    }
    void largePictureIsDecodedShrunk()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, alpha);
        QFETCH(QSize, shown);
        QImage source(2400, 1800, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        source.fill(alpha ? QColor(0x26, 0x60, 0xac, 0x80) : QColor(0x26, 0x60, 0xac));
        const QByteArray bytes = encoded(source, format.constData());
        QVERIFY(!bytes.isEmpty());
        QSize declared;
        const QImage image = jr::decodeImage(bytes, {shown, QSize(4096, 4096)}, &declared);
        QCOMPARE(declared, QSize(2400, 1800));
        QVERIFY2(covers(image.size(), shown),
                 qPrintable(QStringLiteral("%1x%2").arg(image.width()).arg(image.height())));
        // Within one step of the colour the picture has.
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        QVERIFY2(qAbs(middle.red() - 0x26) <= 2 && qAbs(middle.green() - 0x60) <= 2 && qAbs(middle.blue() - 0xac) <= 2
                     && qAbs(middle.alpha() - (alpha ? 0x80 : 0xff)) <= 1,
                 qPrintable(middle.name(QColor::HexArgb)));
        // A picture no larger than shown is read whole, pixel for pixel as Qt reads it.
        const QImage small = source.copy(0, 0, shown.width(), shown.height());
        const QByteArray smallBytes = encoded(small, format.constData());
        QCOMPARE(jr::decodeImage(smallBytes, {shown, QSize(4096, 4096)}).convertToFormat(QImage::Format_ARGB32),
                 QImage::fromData(smallBytes).convertToFormat(QImage::Format_ARGB32));
    }

    // Every way the loader is asked for a picture of the server's: what it decodes (held
    // in its memory) covers what is shown and is less than twice it, or, asked with no
    // size, is no larger than the screen; and no picture is ever held whole on the way.
    void eachRoadDecodesWhatItShows_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QSize>("shown"); // pixels; empty: no size given
        QTest::newRow("a row's thumbnail, 80x60 at twice the density") << "fitted" << QSize(160, 120);
        QTest::newRow("a row about to show") << "prefetch" << QSize(160, 120);
        QTest::newRow("a picture asked with no size") << "whole" << QSize();
        QTest::newRow("a label") << "label" << QSize();
        QTest::newRow("a banner's view, 375x160") << "banner" << QSize(375, 160);
    }
    void eachRoadDecodesWhatItShows()
    {
        QFETCH(QString, road);
        QFETCH(QSize, shown);
        jr::ImageLoader *loader = jr::ImageLoader::shared();
        const qint64 before = statusKiB("VmRSS");
        QVERIFY(resetPeak());
        QList<QUrl> urls;
        for (int n = 1; n <= 2; ++n)
            urls << QUrl(picture(n));
        int told = 0;
        QObject context;
        QList<QLabel *> labels;
        QList<JRAspectImageView *> banners;
        for (const QUrl &url : std::as_const(urls)) {
            const auto done = [&told](const QImage &image, const QUrl &) { told += image.isNull() ? 0 : 1; };
            if (road == QLatin1String("fitted")) {
                loader->loadFittedImage(url, {QSize(80, 60), 2.0, Qt::KeepAspectRatioByExpanding}, &context, done);
            } else if (road == QLatin1String("prefetch")) {
                loader->prefetchFittedImage(url, {QSize(80, 60), 2.0, Qt::KeepAspectRatioByExpanding}, &context, done);
            } else if (road == QLatin1String("whole")) {
                loader->loadImage(url, &context, done);
            } else if (road == QLatin1String("label")) {
                labels << new QLabel;
                loader->setImageWithUrl(labels.back(), url);
            } else {
                banners << new JRAspectImageView;
                banners.back()->resize(shown);
                banners.back()->setImageUrl(url);
            }
        }
        const auto cleanup = qScopeGuard([&] {
            qDeleteAll(labels);
            qDeleteAll(banners);
        });
        QTRY_VERIFY_WITH_TIMEOUT(loader->picturesInFlight() == 0, 60000);
        if (!labels.isEmpty())
            QTRY_VERIFY(std::all_of(labels.cbegin(), labels.cend(), [](QLabel *l) { return !l->pixmap().isNull(); }));
        else if (!banners.isEmpty())
            QTRY_VERIFY(std::all_of(banners.cbegin(), banners.cend(), [](JRAspectImageView *v) { return v->hasLoadedImage(); }));
        else
            QCOMPARE(told, urls.size());
        const qint64 grew = statusKiB("VmHWM") - before;
        QVERIFY2(grew < kWholeKiB / 2, qPrintable(QStringLiteral("the peak grew %1 KiB").arg(grew)));
        const int screen = screenSide();
        for (const QUrl &url : std::as_const(urls)) {
            const QImage held = loader->cachedImage(url);
            const QString size = QStringLiteral("%1x%2").arg(held.width()).arg(held.height());
            if (shown.isEmpty()) {
                // As large as the screen can show, no larger.
                QVERIFY2(held.width() <= screen && held.width() > screen / 2, qPrintable(size));
            } else {
                QVERIFY2(covers(held.size(), shown),
                         qPrintable(size));
            }
        }
        for (QLabel *label : std::as_const(labels))
            QVERIFY(label->pixmap().width() <= screen);
    }

    // The tabs as a user opens them, over the server's huge pictures: every row and
    // carousel page shows its picture, and the process's peak memory grows by less than
    // one of them would take decoded whole.
    void tabsShowHugePicturesInBoundedMemory_data()
    {
        QTest::addColumn<bool>("news");
        QTest::newRow("资讯, its carousel and rows") << true;
        QTest::newRow("公开课") << false;
    }
    void tabsShowHugePicturesInBoundedMemory()
    {
        QFETCH(bool, news);
        jr::ImageLoader *loader = jr::ImageLoader::shared();
        const qint64 before = statusKiB("VmRSS");
        QVERIFY(resetPeak());
        const int started = loader->downloadsStarted();
        jr::ViewController *root = nullptr;
        JRConsultingController *newsTab = nullptr;
        JROpenClassController *classTab = nullptr;
        if (news)
            root = newsTab = new JRConsultingController;
        else
            root = classTab = new JROpenClassController;
        Stage stage(root);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        const auto list = [&]() -> jr::RefreshableListView * {
            if (newsTab)
                return newsTab->tableView();
            return classTab->menuController() ? classTab->menuController()->openClassList() : nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(list() && list()->model() && list()->model()->rowCount() >= 5, 20000);
        // The rows in view and the carousel asked for their pictures, and all came.
        QTRY_VERIFY_WITH_TIMEOUT(loader->downloadsStarted() >= started + 4 && loader->picturesInFlight() == 0, 60000);
        const QList<JRAspectImageView *> pages = stage.window.findChildren<JRAspectImageView *>();
        if (news) {
            QVERIFY(!pages.isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(pages.cbegin(), pages.cend(),
                                                 [](JRAspectImageView *v) { return v->hasLoadedImage(); }),
                                     20000);
        }
        const qint64 grew = statusKiB("VmHWM") - before;
        qInfo("the peak grew %lld KiB", grew);
        QVERIFY2(grew < kWholeKiB / 2, qPrintable(QStringLiteral("the peak grew %1 KiB").arg(grew)));
        // A carousel page's picture is held no larger than twice the page.
        for (JRAspectImageView *page : pages) {
            if (!page->hasLoadedImage() || page->size().isEmpty())
                continue;
            const QImage held = loader->cachedImage(page->imageUrl());
            const QSize pixels = page->size() * page->devicePixelRatioF();
            QVERIFY2(covers(held.size(), pixels),
                     qPrintable(QStringLiteral("%1x%2 for %3x%4").arg(held.width()).arg(held.height())
                                    .arg(pixels.width()).arg(pixels.height())));
        }
    }
};

QTEST_MAIN(TstHugePictures)
#include "tst_huge_pictures.moc"
