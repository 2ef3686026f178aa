// The launch loads what the first screen uses and no more: a picture is read without
// Qt's plugin sweep; the cipher's library comes with its first use; the
// network-information backend, the first requests, the push registration and the
// offline banner wait for the first frame, whose pictures were read before it; the
// real program, once its news list has painted with rows and it has settled, maps
// none of what only other screens need; Chinese in the default font and in the
// app's font is one face.
#include "app/AppDelegate.h"
#include "app/AppLauncher.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/FirstFrame.h"
#include "platform/core/PushKit.h"
#include "platform/core/SingleInstance.h"
#include "platform/core/UserDefaults.h"
#include "news/screens/JRAspectImageView.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ImageDecode.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "tests/support/TextFaces.h"
#include "ui/core/JRStringCipher.h"
#include "ui/core/Util.h"
#include "ui/widgets/JRDrawing.h"
#include "ui/widgets/JRNetworkBanner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <dlfcn.h>
#include <QtTest>

// Flushes to disk asked by this process's main thread, counted on their way to libc
// (the linker exports a program's definitions of what its libraries call, so Qt's
// own calls reach these too).
std::atomic<int> g_flushes{0};
Qt::HANDLE g_mainThread = nullptr;

extern "C" int fdatasync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    if (QThread::currentThreadId() == g_mainThread)
        ++g_flushes;
    return real(fd);
}

extern "C" int fsync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    if (QThread::currentThreadId() == g_mainThread)
        ++g_flushes;
    return real(fd);
}

namespace {

bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

int pooledThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled)"))
            ++count;
    }
    return count;
}

// The image-format plugins this process has loaded.
QStringList imagePluginsMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no maps)")};
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int at = line.indexOf("/imageformats/");
        if (at < 0)
            continue;
        const QString file = QString::fromLatin1(line.mid(at + 14));
        if (!plugins.contains(file))
            plugins << file;
    }
    plugins.sort();
    return plugins;
}

// Swallows the paint events of a window's widgets, from the application on: a paint
// a loaded machine has not come to yet.
class PaintHold : public QObject {
public:
    explicit PaintHold(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintHold() override { release(); }
    void release() { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::Paint && watched->isWidgetType()
               && static_cast<QWidget *>(watched)->window() == m_window;
    }

private:
    QWidget *m_window;
};

} // namespace

class TestLaunch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<jr::test::TestServer>();
        QVERIFY(m_server->isRunning());
        // The app's own profile (this test's home): welcome pages already seen.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            + QStringLiteral("/jrapp/jrapp");
        QVERIFY(QDir().mkpath(dir));
        QFile defaults(dir + QStringLiteral("/UserDefaults.ini"));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write("[General]\nuserFistLogin=true\n");
    }

    // Runs first, before anything of this process reads a picture. The app's own
    // PNG and JPEG pictures load no plugin at all; a GIF only the GIF one.
    void pictureLoadsOnlyItsFormatsReader()
    {
        const QImage back = jr::readImageFile(QStringLiteral(":/images/back_a@2x.png"));
        QCOMPARE(back.size(), QSize(48, 60));
        QFile jpeg(QStringLiteral(":/images/consutingFocusDefaultImage.jpg"));
        QVERIFY(jpeg.open(QIODevice::ReadOnly));
        const QImage focus = jr::decodeImage(jpeg.readAll());
        QCOMPARE(focus.size(), QSize(750, 360));
        QCOMPARE(imagePluginsMapped(), QStringList());

        // One white pixel.
        static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                  ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
        const QImage dot = jr::decodeImage(QByteArray(gif, sizeof gif - 1));
        QCOMPARE(dot.size(), QSize(1, 1));
        QCOMPARE(dot.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(imagePluginsMapped(), QStringList{QStringLiteral("libqgif.so")});

        // Bytes no format claims still reach the reader that guesses.
        QVERIFY(jr::decodeImage(QByteArray("not a picture")).isNull());
    }

    // Read without Qt's reader, a picture has the pixels Qt's reader gives it.
    void directReadersGiveQtsPixels_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("grey PNG") << QStringLiteral(":/images/statusdetail_comment_top_rule@2x.png");
        QTest::newRow("1-bit palette PNG") << QStringLiteral(":/images/bj_1136x640@2x.png");
        QTest::newRow("8-bit palette PNG") << QStringLiteral(":/images/btn_downloadsound_clear_n@2x.png");
        QTest::newRow("grey PNG with alpha") << QStringLiteral(":/images/Close_a@2x.png");
        QTest::newRow("colour PNG with alpha") << QStringLiteral(":/images/aboutus_logo1@2x.png");
        QTest::newRow("16-bit PNG, left to Qt") << QStringLiteral(":/images/Icon.png");
        QTest::newRow("JPEG") << QStringLiteral(":/images/consutingFocusDefaultImage.jpg");
        QTest::newRow("another JPEG") << QStringLiteral(":/images/head1.jpg");
    }

    void directReadersGiveQtsPixels()
    {
        QFETCH(QString, file);
        // Pixels, size, the density a file name gives ("@2x") and the colour space a
        // PNG's chunks give.
        auto pixels = [](const QImage &image) { return image.convertToFormat(QImage::Format_ARGB32); };
        const QImage qts(file);
        QVERIFY(!qts.isNull());
        QCOMPARE(pixels(jr::readImageFile(file)), pixels(qts));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(pixels(jr::decodeImage(bytes)), pixels(QImage::fromData(bytes)));
    }

    // A screenful of thumbnails decodes on two threads: more were started in the
    // middle of the paint that asked for them, and stayed.
    void picturesDecodeOnTwoThreads()
    {
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (int i = 0; i < 8; ++i) {
            QImage thumb(200, 150, QImage::Format_RGB32);
            thumb.fill(QColor::fromHsv(i * 40, 200, 200));
            const QString file = dir.filePath(QStringLiteral("%1.png").arg(i));
            QVERIFY(thumb.save(file));
            urls << QUrl::fromLocalFile(file);
        }
        const int before = pooledThreads();
        int arrived = 0;
        QObject context;
        for (const QUrl &url : std::as_const(urls))
            jr::ImageLoader::shared()->loadImage(url, &context, [&](const QImage &image, const QUrl &) {
                arrived += image.isNull() ? 0 : 1;
            });
        QTRY_COMPARE(arrived, 8);
        QVERIFY2(pooledThreads() - before <= 2, qPrintable(QString::number(pooledThreads() - before)));
    }

    // The cipher's library comes with the first hash or seal, not with the program.
    void cryptoLibraryComesWithTheFirstUse()
    {
        QVERIFY(!mapped("/libcrypto.so"));
        // Known SHA-1 of "abc".
        QCOMPARE(JRStringCipher::sha1(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
        QVERIFY(mapped("/libcrypto.so"));
    }

    // Work handed over while a launch holds waits for its first frame, then runs in
    // the order given, but not for a context that is gone; later work runs at once.
    void deferredWorkWaitsForTheFirstFrame()
    {
        jr::holdUntilFirstFrame();
        QStringList ran;
        QObject kept;
        auto *gone = new QObject;
        jr::afterFirstFrame(&kept, [&] { ran << QStringLiteral("kept"); });
        jr::afterFirstFrame(gone, [&] { ran << QStringLiteral("gone"); });
        jr::afterFirstFrame(nullptr, [&] { ran << QStringLiteral("free"); });
        delete gone;
        QCOMPARE(ran, QStringList());
        jr::firstFrameShown();
        QCOMPARE(ran, (QStringList{QStringLiteral("kept"), QStringLiteral("free")}));
        jr::afterFirstFrame(&kept, [&] { ran << QStringLiteral("later"); });
        QCOMPARE(ran.last(), QStringLiteral("later"));
    }

    // Held, the watcher answers from the interfaces and the backend stays out until
    // the window's first paint is over.
    void networkBackendWaitsForTheFirstPaint()
    {
        jr::holdUntilFirstFrame();
        JRReachabilityManger *manager = JRReachabilityManger::sharedInstance();
        QCOMPARE(manager->backendName(), QStringLiteral("interfaces"));

        QWidget window;
        window.resize(375, 667);
        runAfterFirstPaint(&window, [] { jr::firstFrameShown(); });
        QTest::qWait(100);
        QVERIFY(jr::isFirstFrameHeld());
        QCOMPARE(manager->backendName(), QStringLiteral("interfaces"));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!jr::isFirstFrameHeld());
        // NetworkManager's backend where it runs, else the kernel's news: never GLib's
        // monitor, which brings GIO, its D-Bus client and its threads.
        QVERIFY2(manager->backendName() == QStringLiteral("QNetworkInformation:networkmanager")
                     || manager->backendName() == QStringLiteral("netlink"),
                 qPrintable(manager->backendName()));
        QVERIFY(!mapped("/libgio-2.0.so"));
    }

    // What waits for the window's first paint runs after it, however late a loaded
    // machine brings it, also when a page covers the window whole (the feature pages
    // of a first start); a window that is not to be painted (never shown, minimised)
    // still gets the work done a few seconds on.
    void firstPaintWorkWaitsForThePaint_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("shown, its paint held back") << QStringLiteral("late");
        QTest::newRow("covered by a page, its paint held back") << QStringLiteral("covered");
        QTest::newRow("never shown") << QStringLiteral("hidden");
        QTest::newRow("shown minimised") << QStringLiteral("minimised");
    }

    void firstPaintWorkWaitsForThePaint()
    {
        QFETCH(QString, window);
        QWidget w;
        w.resize(375, 667);
        bool ran = false;
        runAfterFirstPaint(&w, [&ran] { ran = true; });
        if (window == QLatin1String("hidden")) {
            QTRY_VERIFY_WITH_TIMEOUT(ran, 15000);
            return;
        }
        if (window == QLatin1String("minimised")) {
            w.showMinimized();
            QTRY_VERIFY_WITH_TIMEOUT(ran, 15000);
            return;
        }
        QWidget *shown = &w;
        if (window == QLatin1String("covered")) {
            shown = new QWidget(&w);
            shown->setAutoFillBackground(true);
            shown->setAttribute(Qt::WA_OpaquePaintEvent);
            shown->setGeometry(w.rect());
        }
        PaintHold hold(&w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(4000); // past the few seconds a window that is not painted gets
        QVERIFY(!ran);
        hold.release();
        shown->update();
        QTRY_VERIFY(ran);
    }

    // Until its first frame, a launch asks the stand-in for nothing (the activation's
    // version check and pictures included), binds no push channel and makes no
    // offline banner; all of it follows the frame. The pictures its first screen
    // draws were all read before it began.
    void launchWaitsForItsFirstFrameToAsk()
    {
        jr::preloadImagesNamed(firstScreenPictures());
        const int lookups = jr::imageLookups();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0")); // every call carries it
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::UserDefaults::standard().setBool(kUserFistLoginKey, true);
        jr::holdUntilFirstFrame();
        AppDelegate delegate;
        jr::Application::shared()->setDelegate(&delegate);
        delegate.didFinishLaunchingWithOptions({});
        QVERIFY(QTest::qWaitForWindowExposed(delegate.window()));
        QTest::qWait(300);
        QCOMPARE(jr::imageLookups(), lookups);
        QVERIFY(!m_server->lastRequest(QStringLiteral("GetInfoListAboutFocus")).valid);
        QVERIFY(!m_server->lastRequest(QStringLiteral("GetInfomationList")).valid);
        QVERIFY(!m_server->lastRequest(QStringLiteral("ExistsNewVersion")).valid);
        QVERIFY(!JRNetworkBanner::current());
        QVERIFY(!jr::PushKit::shared().isBound());
        // A picture with no copy on the disk (a carousel page turned before the frame,
        // on a slow start) is fetched after the frame too.
        jr::ImageLoader *loader = jr::ImageLoader::shared();
        const int downloads = loader->downloadsStarted();
        QImage picture;
        loader->loadImage(QUrl(m_server->baseUrl() + QStringLiteral("/images/focus/2.png")), &delegate,
                          [&picture](const QImage &image, const QUrl &) { picture = image; });
        QTest::qWait(300);
        QCOMPARE(loader->downloadsStarted(), downloads);
        QVERIFY(picture.isNull());

        jr::firstFrameShown();
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("GetInfoListAboutFocus")).valid, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("GetInfomationList")).valid, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->lastRequest(QStringLiteral("ExistsNewVersion")).valid, 15000);
        QVERIFY(JRNetworkBanner::current());
        QTRY_VERIFY(jr::PushKit::shared().isBound());
        QTRY_COMPARE_WITH_TIMEOUT(picture.size(), QSize(640, 300), 15000);
        jr::Application::shared()->setDelegate(nullptr);
        JRReachabilityManger::setForcedStatusForTesting(std::nullopt);
    }

    void cleanupTestCase()
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate();
            if (!m_app.waitForFinished(10000))
                m_app.kill();
        }
    }

    // What the news tab never uses stays out of the process until a screen asks for
    // it: the media framework and its sound libraries (a player), libyuv (a
    // player's picture), the keychain (a password kept or read), readers of picture
    // formats no picture of it has, and GIO (which only GLib's network monitor used).
    void settledAppLacks_data()
    {
        QTest::addColumn<QByteArray>("library");
        QTest::newRow("Qt Multimedia") << QByteArray("libQt6Multimedia.so");
        QTest::newRow("sound server client") << QByteArray("libpulse.so");
        QTest::newRow("sound files") << QByteArray("libsndfile.so");
        QTest::newRow("libyuv") << QByteArray("libyuv.so");
        QTest::newRow("QtKeychain") << QByteArray("libqt6keychain.so");
        QTest::newRow("media module") << QByteArray("libjrmedia");
        QTest::newRow("keychain module") << QByteArray("libjrkeychain");
        QTest::newRow("TIFF reader") << QByteArray("imageformats/libqtiff.so");
        QTest::newRow("WebP reader") << QByteArray("imageformats/libqwebp.so");
        QTest::newRow("SVG reader") << QByteArray("imageformats/libqsvg.so");
        QTest::newRow("GIO") << QByteArray("libgio-2.0.so");
    }

    void settledAppLacks()
    {
        QFETCH(QByteArray, library);
        const QByteArray maps = settledAppMaps();
        QVERIFY(maps.contains("libQt6Widgets.so"));
        QVERIFY2(!maps.contains(library), library.constData());
    }

    // Taking the data folder asks the disk for nothing: a flush of the lock file
    // waited for every other program's writes, up to a quarter of a second. The lock
    // still keeps a second start out, and goes with its holder.
    void claimingTheFolderFlushesNothing()
    {
        g_mainThread = QThread::currentThreadId();
        g_flushes = 0;
        {
            jr::SingleInstance first;
            QCOMPARE(first.claim({QStringLiteral("jrapp")}), jr::SingleInstance::Claim::Primary);
            QVERIFY(first.holdsDataFolder());
            QCOMPARE(g_flushes.load(), 0);
            QFile lock(jr::SingleInstance::lockFilePath());
            QVERIFY(lock.open(QIODevice::ReadOnly));
            QCOMPARE(lock.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());

            // (Nothing answers it here: the holder's thread is the one waiting.)
            jr::SingleInstance second;
            QCOMPARE(second.claim({QStringLiteral("jrapp")}, 300), jr::SingleInstance::Claim::Busy);
            QVERIFY(!second.holdsDataFolder());
        }
        QVERIFY(!QFileInfo::exists(jr::SingleInstance::lockFilePath()));
        jr::SingleInstance third;
        QCOMPARE(third.claim({QStringLiteral("jrapp")}), jr::SingleInstance::Claim::Primary);
    }

    // A carousel picture wider than its page shows its middle, whatever its pixel
    // format (the part is read in place, not copied out first).
    void carouselPictureShowsItsMiddle_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("RGB32, as the app's pictures decode") << int(QImage::Format_RGB32);
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
        QTest::newRow("indexed, with its colour table") << int(QImage::Format_Indexed8);
    }

    void carouselPictureShowsItsMiddle()
    {
        QFETCH(int, format);
        // Red, green, blue bands of 100, 200 and 100 pixels; the page is 200 x 100.
        QImage bands(400, 100, QImage::Format_RGB32);
        bands.fill(Qt::green);
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                bands.setPixel(x, y, qRgb(255, 0, 0));
                bands.setPixel(399 - x, y, qRgb(0, 0, 255));
            }
        }
        const QImage picture = bands.convertToFormat(QImage::Format(format));
        JRAspectImageView page;
        page.resize(200, 100);
        page.setPlaceholder(picture);
        const QImage shown = page.grab().toImage();
        for (const QPoint at : {QPoint(1, 1), QPoint(100, 50), QPoint(198, 98)})
            QCOMPARE(shown.pixelColor(at), QColor(Qt::green));
    }

    // A carousel page makes its stand-in picture only to show it: not when its own
    // picture arrives, but when the address gives nothing.
    void carouselStandInMadeOnlyToBeShown()
    {
        QTemporaryDir dir;
        QImage blue(64, 32, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        const QString file = dir.filePath(QStringLiteral("banner.png"));
        QVERIFY(blue.save(file));
        int made = 0;
        auto standIn = [&made] {
            ++made;
            QImage red(64, 32, QImage::Format_RGB32);
            red.fill(Qt::red);
            return red;
        };
        QSignalSpy loads(jr::ImageLoader::shared(), &jr::ImageLoader::imageLoaded);

        JRAspectImageView arrives;
        arrives.resize(64, 32);
        arrives.setPlaceholder(standIn);
        arrives.setImageUrl(QUrl::fromLocalFile(file));
        QTRY_VERIFY(arrives.hasLoadedImage());
        QCOMPARE(arrives.grab().toImage().pixelColor(32, 16), QColor(Qt::blue));
        QCOMPARE(made, 0);

        JRAspectImageView fails;
        fails.resize(64, 32);
        fails.setPlaceholder(standIn);
        const QUrl missing = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.png")));
        fails.setImageUrl(missing);
        QTRY_VERIFY(std::any_of(loads.cbegin(), loads.cend(), [&](const QList<QVariant> &load) {
            return load.at(0).toUrl() == missing && !load.at(1).toBool();
        }));
        QCOMPARE(fails.grab().toImage().pixelColor(32, 16), QColor(Qt::red));
        QCOMPARE(made, 1);
    }

    // The probe tells where a launch went: its moments in their order, each no earlier
    // than the one before, then the processor time of its threads and of the processes
    // it waited for, and its page faults.
    void probeSaysWhereTheLaunchWent()
    {
        const QList<QByteArray> lines = launchToPaintedList().split('\n');
        QCOMPARE(lines.value(2), QByteArray("list-painted"));

        const QList<QByteArray> moments = lines.value(0).split(' ');
        QCOMPARE(moments.value(0), QByteArray("launch-moments"));
        QStringList names;
        double last = 0;
        for (const QByteArray &field : moments.mid(1)) {
            const QList<QByteArray> kv = field.split('=');
            QCOMPARE(kv.size(), 2);
            names << QString::fromLatin1(kv.at(0));
            bool ok = false;
            const double at = kv.at(1).toDouble(&ok);
            QVERIFY(ok && at >= last);
            last = at;
        }
        QCOMPARE(names, (QStringList{"main", "application", "instance", "fonts", "kits", "news", "tabs", "shown", "launched",
                                     "paint", "painted"}));

        const QList<QByteArray> usage = lines.value(1).split(' ');
        QCOMPARE(usage.value(0), QByteArray("launch-usage"));
        QVERIFY(usage.value(1).startsWith("user_ms="));
        QVERIFY(usage.value(2).startsWith("sys_ms="));
        // Processes it waited for count too: a helper the start ran is part of its cost.
        QVERIFY(usage.value(3).startsWith("children_ms="));
        QVERIFY(usage.value(4).startsWith("minflt="));
        // The rows come from the disk: the network is not waited for.
        QCOMPARE(usage.value(8), QByteArray("network_at_paint=0"));
    }

    // Until its first screen has painted (its rows from the disk), the app looks up
    // no face but its own: a text in the default font would cost a search through
    // every installed family and font engines of other faces on the way to the first
    // frame. The lookups are traced by a library preloaded into the program.
    void firstScreenLooksUpTheAppsFaceAlone()
    {
        QByteArray traced;
        double painted = 0;
        // The first start fills the news cache; the second shows its rows at once.
        for (int start = 0; start < 2; ++start) {
            const QByteArray out = launchToPaintedList({{QStringLiteral("LD_PRELOAD"), QStringLiteral(FC_TRACE_LIB)}},
                                                       &traced);
            QVERIFY(out.contains("list-painted"));
            for (const QByteArray &field : out.left(out.indexOf('\n')).split(' ')) {
                if (field.startsWith("painted="))
                    painted = field.mid(8).toDouble();
            }
        }
        const QList<QByteArray> lookups = traced.split('\n');
        QVERIFY(painted > 0);
        const QString appFace = jr::appFont(12).families().value(0);
        int before = 0;
        for (const QByteArray &line : std::as_const(lookups)) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 2 || !fields.at(0).startsWith("fc-") || fields.at(1).toDouble() > painted)
                continue;
            ++before;
            QCOMPARE(fields.at(0), QByteArray("fc-match"));
            QCOMPARE(QString::fromUtf8(line.mid(fields.at(0).size() + fields.at(1).size() + 2)), appFace);
        }
        QVERIFY(before > 0); // the trace works: the first screen has text
    }

    // The program does not link the network: Qt Network, its Kerberos and proxy
    // libraries and the module holding them come in with the first request.
    void startLinksNoNetwork_data()
    {
        QTest::addColumn<QByteArray>("library");
        QTest::newRow("Qt Network") << QByteArray("libQt6Network.so");
        QTest::newRow("Kerberos") << QByteArray("libkrb5.so");
        QTest::newRow("proxy settings") << QByteArray("libproxy.so");
        QTest::newRow("network module") << QByteArray("libjrnetwork");
    }

    void startLinksNoNetwork()
    {
        QFETCH(QByteArray, library);
        if (m_linked.isEmpty()) {
            // The loader lists what the program's start maps, and runs nothing.
            QProcess app;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
            app.setProcessEnvironment(env);
            app.start(QStringLiteral(JRAPP_BIN));
            QVERIFY(app.waitForFinished(30000));
            m_linked = app.readAllStandardOutput();
        }
        QVERIFY(m_linked.contains("libQt6Widgets.so"));
        QVERIFY2(!m_linked.contains(library), library.constData());
        // Settled, the app has asked the stand-in through the module.
        QVERIFY(settledAppMaps().contains("libjrnetwork"));
    }

    // The default font's Chinese falls back to the face of the app's font; Latin
    // text keeps the family the default resolves to.
    void defaultFontSharesTheAppsChineseFace()
    {
        const QString latinBefore = QFontInfo(QApplication::font()).family();
        installAppFontFallback();
        const QStringList appFaces = jr::test::facesOf(QStringLiteral("资讯"), jr::appFont(15));
        QCOMPARE(appFaces.size(), 1);
        QCOMPARE(jr::test::facesOf(QStringLiteral("资讯"), QApplication::font()), appFaces);
        QCOMPARE(jr::test::facesOf(QStringLiteral("Ab"), QApplication::font()), QStringList{latinBefore});
    }

private:
    // One start of the real program against the stand-in, with the probe quitting once
    // its list painted with rows (a settled app still running is stopped first): what
    // it printed, its errors in *errors (else passed through). Empty when it never ended.
    QByteArray launchToPaintedList(const QList<QPair<QString, QString>> &environment = {},
                                   QByteArray *errors = nullptr)
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate();
            if (!m_app.waitForFinished(10000))
                return {};
        }
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JR_LAUNCH_PROBE"), QStringLiteral("exit"));
        for (const auto &[name, value] : environment)
            env.insert(name, value);
        app.setProcessEnvironment(env);
        if (!errors)
            app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(JRAPP_BIN), {QStringLiteral("--server"), m_server->baseUrl()});
        if (!app.waitForFinished(30000))
            return {};
        if (errors)
            *errors = app.readAllStandardError();
        return app.readAllStandardOutput();
    }

    // What the program's start maps, as the loader lists it (see startLinksNoNetwork).
    QByteArray m_linked;

    // The maps of the real program once its list painted with rows and its start-up
    // work (archived rows, pictures, the first replies) has had time to finish.
    QByteArray settledAppMaps()
    {
        if (!m_maps.isEmpty())
            return m_maps;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JR_LAUNCH_PROBE"), QStringLiteral("stay"));
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app.start(QStringLiteral(JRAPP_BIN), {QStringLiteral("--server"), m_server->baseUrl()});
        if (!m_app.waitForStarted())
            return {};
        QByteArray out;
        while (!out.contains("list-painted") && m_app.waitForReadyRead(30000))
            out += m_app.readAllStandardOutput();
        if (!out.contains("list-painted"))
            return {};
        // Settled: its first requests have gone out (the network module is in), and
        // its processor time has stood still for half a second since (replies, rows
        // and pictures done); a loaded machine takes what it takes.
        const qint64 pid = m_app.processId();
        const auto maps = [pid] {
            QFile f(QStringLiteral("/proc/%1/maps").arg(pid));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        if (!QTest::qWaitFor([&] { return maps().contains("libjrnetwork"); }, 30000))
            return {};
        qint64 ticks = -1;
        QElapsedTimer still;
        const bool settled = QTest::qWaitFor(
            [&] {
                const qint64 now = processorTicks(pid);
                if (now != ticks) {
                    ticks = now;
                    still.start();
                }
                return still.elapsed() >= 500;
            },
            30000);
        if (settled)
            m_maps = maps();
        return m_maps;
    }

    // User and system processor time of a process, in clock ticks.
    static qint64 processorTicks(qint64 pid)
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray stat = f.readAll();
        // Counted from the state, after the name in parentheses: utime 11, stime 12.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return fields.value(11).toLongLong() + fields.value(12).toLongLong();
    }

    std::unique_ptr<jr::test::TestServer> m_server;
    QProcess m_app;
    QByteArray m_maps;
};

JR_TEST_GUI_MAIN(TestLaunch)
#include "tst_launch.moc"
