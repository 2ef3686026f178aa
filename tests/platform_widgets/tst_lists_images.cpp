// The picture loader and the list view, in two programs from this source: the
// pictures, and the list's pull, paging and layout (JR_LIST_VIEWS).
#include "platform/widgets/ImageLoader.h"

#include "platform/core/NotificationCenter.h"
#include <QTemporaryDir>
#include <sys/stat.h>
#include "platform/widgets/FlatScrollBar.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/RefreshableListView.h"
#include "tests/support/HeldThreadPool.h"
#include "tests/support/TestIsolation.h"

#include <QAbstractAnimation>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace jr;

namespace {

// Serves an 8x8 PNG at /a.png (and at /later.png once it is let), words that are no picture at /garbage.png and 404 elsewhere, over a real loopback socket; a
// server that will not let a picture come: /held.png is never answered, /dribble.png
// comes a byte every 200 ms; a slow one: /slow/<n>.png is the picture 200 ms later.
class TinyImageServer : public QTcpServer {
public:
    TinyImageServer()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
    QHash<QString, int> requests;
    // /later.png answers 404 while this is set, then the picture.
    bool laterFails = true;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        const QString path = QString::fromLatin1(pending.split(' ').value(1));
        m_pending.remove(socket);
        ++requests[path];
        if (path == QLatin1String("/held.png"))
            return;
        if (path == QLatin1String("/dribble.png")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(m_png.size())
                          + "\r\n\r\n");
            auto *drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket, [this, socket, drip, sent = qsizetype(0)]() mutable {
                socket->write(m_png.mid(sent++, 1));
                if (sent == m_png.size())
                    drip->stop();
            });
            drip->start(200);
            return;
        }
        QByteArray reply;
        if (path.startsWith(QLatin1String("/slow/"))) {
            QTimer::singleShot(200, socket, [this, socket] {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                              + QByteArray::number(m_png.size()) + "\r\nConnection: close\r\n\r\n" + m_png);
                socket->disconnectFromHost();
            });
            return;
        }
        if (path == QLatin1String("/a.png") || (path == QLatin1String("/later.png") && !laterFails)) {
            reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(m_png.size())
                    + "\r\nConnection: close\r\n\r\n" + m_png;
        } else if (path == QLatin1String("/garbage.png")) {
            reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 12\r\nConnection: close\r\n\r\nno picture!!";
        } else {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
        }
        socket->write(reply);
        socket->disconnectFromHost();
    }
    QByteArray m_png;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

#ifndef JR_LIST_VIEWS
QSize pixmapSize(const QLabel &label)
{
    return label.pixmap().size();
}

#else
void wheel(QWidget *viewport, int notches)
{
    const QPoint pos(viewport->width() / 2, 40);
    for (int i = 0; i < qAbs(notches); ++i) {
        QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    }
}

// Runs events until the list rests: nothing of its own left to come (no timer of its
// running, no animation), and then five turns of the event loop, each running what was
// posted and what fell due, with no range set, no scroll bar shown or hidden, no size
// changed, no layout asked for. A list that lays itself out again and again posts the
// next round as it ends one, so it never gets five quiet turns. False if it has not
// rested in 10 s.
bool listRests(QAbstractScrollArea *list)
{
    struct Moves : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::LayoutRequest:
                ++count;
                break;
            default:
                break;
            }
            return false;
        }
    } moves;
    QList<QObject *> watched{list, list->viewport(), list->verticalScrollBar()};
    if (QWidget *barBox = list->verticalScrollBar()->parentWidget(); barBox && barBox != list)
        watched << barBox;
    for (QObject *o : std::as_const(watched))
        o->installEventFilter(&moves);
    const QMetaObject::Connection ranges
        = QObject::connect(list->verticalScrollBar(), &QScrollBar::rangeChanged, &moves, [&moves] { ++moves.count; });
    const auto somethingToCome = [list] {
        const auto timers = list->findChildren<QTimer *>();
        const auto animations = list->findChildren<QAbstractAnimation *>();
        return std::any_of(timers.cbegin(), timers.cend(), [](const QTimer *t) { return t->isActive(); })
            || std::any_of(animations.cbegin(), animations.cend(),
                           [](const QAbstractAnimation *a) { return a->state() == QAbstractAnimation::Running; });
    };
    QElapsedTimer total;
    total.start();
    int seen = moves.count;
    int quietTurns = 0;
    while (quietTurns < 5 && total.elapsed() < 10000) {
        QTest::qWait(10);
        if (moves.count != seen || somethingToCome()) {
            seen = moves.count;
            quietTurns = 0;
        } else {
            ++quietTurns;
        }
    }
    QObject::disconnect(ranges);
    for (QObject *o : std::as_const(watched))
        o->removeEventFilter(&moves);
    return quietTurns >= 5;
}

#endif
QStringList rows(int n, int from = 0)
{
    QStringList out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("行 %1").arg(from + i);
    return out;
}

} // namespace

class TestListsImages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

#ifndef JR_LIST_VIEWS
    void oneDownloadPerUrlThenCaches();
    void fittedPictureComesAtItsSize_data();
    void fittedPictureComesAtItsSize();
    void failedDownloadKeepsPlaceholder_data();
    void failedDownloadKeepsPlaceholder();
    void pictureThatNeverComesKeepsPlaceholder_data();
    void pictureThatNeverComesKeepsPlaceholder();
    void failedPictureIsAskedAgain_data();
    void failedPictureIsAskedAgain();
    void slowServerGivesTheLatestAskedFirst();
    void reusedLabelKeepsItsLatestUrl();
    void buttonGetsIcon();
    void plantedCacheEntryIsSetAside_data();
    void plantedCacheEntryIsSetAside();
    void appEndingWhileAPictureDecodes();
    void appEndingWhileAPictureDownloads();

#else
    void pullToRefresh_data();
    void pullToRefresh();
    void infiniteScrolling();
    void triggerPullToRefresh();
    void wheelDownWhileHeaderSlidesBack();
    void rowsKeepAReadableColumn_data();
    void rowsKeepAReadableColumn();
    void wideListSidesScrollAndPull();
    void rowWidgetsInViewFollowTheirRows();
    void rowsAppendedLieWhereTheLayoutPutsThem_data();
    void rowsAppendedLieWhereTheLayoutPutsThem();
    void pagedListRests_data();
    void pagedListRests();
    void keysPageOnRowsThatDoNotFillTheList_data();
    void keysPageOnRowsThatDoNotFillTheList();
    void pageCostsWhatItHolds_data();
    void pageCostsWhatItHolds();
    void scrollBarShowsItsSliderWhereItTakesIt_data();
    void scrollBarShowsItsSliderWhereItTakesIt();
    void scrollBarShowsWhatChangedSinceItsLastPaint_data();
    void scrollBarShowsWhatChangedSinceItsLastPaint();
    void coverOverTheEndKeepsTheLastRowClear_data();
    void coverOverTheEndKeepsTheLastRowClear();
    void resizeKeepsTheReadersPlace_data();
    void resizeKeepsTheReadersPlace();
    void footerPaintsOnlyWhatItUncovers_data();
    void footerPaintsOnlyWhatItUncovers();
#endif
#ifndef JR_LIST_VIEWS
    void pictureDrawnInBandsIsThePicture_data();
    void pictureDrawnInBandsIsThePicture();
    void pictureScaledWithoutPooledThreads_data();
    void pictureScaledWithoutPooledThreads();
#endif

private:
    TinyImageServer m_server;
};

void TestListsImages::initTestCase()
{
    QVERIFY(m_server.listen(QHostAddress::LocalHost));
#ifndef JR_LIST_VIEWS
    QCOMPARE(imageNamed("placeholder_a").size(), QSize(4, 4));
    QCOMPARE(imageNamed("placeholder_a.png").size(), QSize(4, 4));
    QVERIFY(imageNamed("no-such-image").isNull());
#endif
}

#ifndef JR_LIST_VIEWS
// The app ends while a picture of a few megabytes is still being decoded: its
// completion never runs on the decoding thread, and work handed to the main thread
// once the application is gone is dropped, not run on the thread that handed it (a
// screen's cell was called on a decoding thread as the app went down: a crash on exit).
void TestListsImages::appEndingWhileAPictureDecodes()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("large.png"));
    {
        QImage picture(3000, 3000, QImage::Format_RGB32);
        QRandomGenerator noise(7);
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = 0xff000000u | quint32(x * 255 / picture.width()) << 16 | quint32(noise.bounded(32)) << 8;
        }
        QVERIFY(picture.save(file));
    }
    QVERIFY(QFileInfo(file).size() > 2 * 1024 * 1024);
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/image_quit_child"), {file});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray said = child.readAllStandardOutput().trimmed();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(said, QByteArray("clean"));
    }
}

// The app ends with a picture's download under way (the server took the request and
// says nothing): it ends at once, cleanly, and its completion never runs.
void TestListsImages::appEndingWhileAPictureDownloads()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/large.png").arg(silent.serverPort());
    QProcess child;
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/image_quit_child"), {address});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("clean"));
    // The request did reach the server before the end.
    QVERIFY(silent.waitForNewConnection(0) || silent.hasPendingConnections());
}

void TestListsImages::oneDownloadPerUrlThenCaches()
{
    ImageLoader *loader = ImageLoader::shared();
    const QUrl url = m_server.url("/a.png");
    const int started = loader->downloadsStarted();
    QLabel first, second, third, fourth;
    loader->setImageWithUrl(&first, url, "placeholder_a");
    QCOMPARE(pixmapSize(first), QSize(4, 4)); // placeholder until the image comes
    loader->setImageWithUrl(&second, url);
    QVERIFY(loader->isDownloading(url));
    // Sent once the decoders' thread found no copy on the disk.
    QTRY_COMPARE(loader->downloadsStarted(), started + 1);

    QTRY_COMPARE(pixmapSize(first), QSize(8, 8));
    QTRY_COMPARE(pixmapSize(second), QSize(8, 8));
    QCOMPARE(m_server.requests.value("/a.png"), 1);

    loader->setImageWithUrl(&third, url, "placeholder_a");
    QCOMPARE(pixmapSize(third), QSize(8, 8)); // memory hit, at once

    // From disk after the memory is cleared, with the server gone; decoded off
    // the UI thread, so the placeholder shows until then.
    loader->clearMemoryCache();
    m_server.close();
    loader->setImageWithUrl(&fourth, url, "placeholder_a");
    QCOMPARE(pixmapSize(fourth), QSize(4, 4));
    QTRY_COMPARE(pixmapSize(fourth), QSize(8, 8));
    QCOMPARE(loader->downloadsStarted(), started + 1);
    QCOMPARE(m_server.requests.value("/a.png"), 1);
    QVERIFY(loader->diskCacheDirectory().startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    // Read back while its write may still be on the way: one file once it is done.
    QTRY_VERIFY(!loader->isKeepingOnDisk(url));
    QCOMPARE(QDir(loader->diskCacheDirectory()).entryList(QDir::Files).size(), 1);
    QVERIFY(m_server.listen(QHostAddress::LocalHost, m_server.serverPort()));
}

void TestListsImages::fittedPictureComesAtItsSize_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("the network") << "network";
    QTest::newRow("the disk") << "disk";
    QTest::newRow("memory") << "memory";
}

// A row's picture asked for at the size it is drawn comes at that size and density,
// cut from the middle of the 8x8 picture; two rows asking at once for two sizes get
// each its own, and one asking for the picture itself gets it whole, from one download.
void TestListsImages::fittedPictureComesAtItsSize()
{
    QFETCH(QString, from);
    ImageLoader *loader = ImageLoader::shared();
    loader->clearMemoryCache();
    loader->clearDiskCache();
    const QUrl url = m_server.url("/a.png");
    if (from != QLatin1String("network")) {
        QImage whole;
        QObject first;
        loader->loadImage(url, &first, [&](const QImage &image, const QUrl &) { whole = image; });
        QTRY_COMPARE(whole.size(), QSize(8, 8));
        if (from == QLatin1String("disk"))
            loader->clearMemoryCache();
    }
    const int asked = m_server.requests.value("/a.png");
    QObject wide, tall, plain;
    QImage wideImage, tallImage, plainImage;
    int told = 0;
    loader->loadFittedImage(url, {QSize(3, 2), 2.0, Qt::KeepAspectRatioByExpanding}, &wide,
                            [&](const QImage &image, const QUrl &) { wideImage = image, ++told; });
    loader->loadFittedImage(url, {QSize(2, 5), 1.0, Qt::IgnoreAspectRatio}, &tall,
                            [&](const QImage &image, const QUrl &) { tallImage = image, ++told; });
    loader->loadImage(url, &plain, [&](const QImage &image, const QUrl &) { plainImage = image, ++told; });
    if (from == QLatin1String("memory"))
        QCOMPARE(told, 3); // at once
    QTRY_COMPARE(told, 3);
    QCOMPARE(wideImage.size(), QSize(6, 4));
    QCOMPARE(wideImage.devicePixelRatio(), 2.0);
    QCOMPARE(wideImage.deviceIndependentSize(), QSizeF(3, 2));
    QCOMPARE(tallImage.size(), QSize(2, 5));
    QCOMPARE(tallImage.devicePixelRatio(), 1.0);
    QCOMPARE(plainImage.size(), QSize(8, 8));
    for (const QImage &image : {wideImage, tallImage})
        QCOMPARE(QColor(image.pixel(1, 1)), QColor(Qt::red));
    QCOMPARE(m_server.requests.value("/a.png"), from == QLatin1String("network") ? asked + 1 : asked);
}

void TestListsImages::failedDownloadKeepsPlaceholder_data()
{
    QTest::addColumn<QString>("path"); // empty: nothing listens at the address
    QTest::newRow("not found") << "/missing.png";
    QTest::newRow("not a picture") << "/garbage.png";
    QTest::newRow("nobody listening") << QString();
}

// A picture that failed keeps its placeholder, and is not asked for again while its
// failure is fresh (a carousel makes its pages anew at every turn); once that time
// has passed, the next showing asks again.
void TestListsImages::failedDownloadKeepsPlaceholder()
{
    QFETCH(QString, path);
    ImageLoader *loader = ImageLoader::shared();
    loader->clearMemoryCache();
    const int memory = loader->failureMemoryMs();
    loader->setFailureMemoryMs(2000);
    const auto restore = qScopeGuard([&] { loader->setFailureMemoryMs(memory); });
    QUrl url;
    if (path.isEmpty()) {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/a.png").arg(closed.serverPort()));
    } else {
        url = m_server.url(path);
    }
    const int started = loader->downloadsStarted();
    const int asked = m_server.requests.value(path);
    QSignalSpy loaded(loader, &ImageLoader::imageLoaded);
    QLabel label;
    loader->setImageWithUrl(&label, url, "placeholder_a");
    QTRY_COMPARE(loaded.count(), 1);
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    QCOMPARE(loaded.first().at(1).toBool(), false);
    QCOMPARE(pixmapSize(label), QSize(4, 4));
    QVERIFY(loader->cachedImage(url).isNull());
    QCOMPARE(loader->downloadsStarted(), started + 1);

    // Shown again at once, by a label and by a page of its own: told of the failure,
    // nothing asked.
    QLabel again;
    loader->setImageWithUrl(&again, url, "placeholder_a");
    bool told = false;
    QObject page;
    loader->loadImage(url, &page, [&](const QImage &image, const QUrl &which) {
        told = image.isNull() && which == url;
    });
    QTRY_VERIFY(told);
    QVERIFY(sinceFailure.elapsed() < 2000);
    QCOMPARE(pixmapSize(again), QSize(4, 4));
    QCOMPARE(loader->downloadsStarted(), started + 1);
    QCOMPARE(m_server.requests.value(path), asked + (path.isEmpty() ? 0 : 1));

    // Later, the next showing asks again.
    QTest::qWait(int(qMax<qint64>(0, 2000 - sinceFailure.elapsed())) + 50);
    loader->setImageWithUrl(&label, url, "placeholder_a");
    QTRY_COMPARE(loaded.count(), 2);
    QCOMPARE(loader->downloadsStarted(), started + 2);
    QCOMPARE(m_server.requests.value(path), asked + (path.isEmpty() ? 0 : 2));
    QCOMPARE(pixmapSize(label), QSize(4, 4));
}

void TestListsImages::pictureThatNeverComesKeepsPlaceholder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("endsAfterMs"); // the time-out that ends it
    QTest::newRow("held open: the transfer time-out") << "/held.png" << 1000;
    QTest::newRow("a byte every 200 ms: the deadline") << "/dribble.png" << 3000;
}

// A picture server that holds the request, or lets the picture trickle, no longer
// keeps the download (and its connection) for ever: it fails after the picture's
// time-outs and the label keeps its placeholder.
void TestListsImages::pictureThatNeverComesKeepsPlaceholder()
{
    QFETCH(QString, path);
    QFETCH(int, endsAfterMs);
    ImageLoader *loader = ImageLoader::shared();
    const int transfer = loader->transferTimeoutMs();
    const int deadline = loader->deadlineMs();
    loader->setTimeouts(1000, 3000);
    const auto restore = qScopeGuard([&] { loader->setTimeouts(transfer, deadline); });
    const QUrl url = m_server.url(path);
    QSignalSpy loaded(loader, &ImageLoader::imageLoaded);
    QLabel label;
    QElapsedTimer clock;
    clock.start();
    loader->setImageWithUrl(&label, url, "placeholder_a");
    const auto ended = [&] {
        return std::find_if(loaded.cbegin(), loaded.cend(), [&](const QList<QVariant> &args) {
            return args.at(0).toUrl() == url;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended() != loaded.cend(), 30000);
    QVERIFY2(clock.elapsed() >= endsAfterMs - 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ended()->at(1).toBool(), false);
    QVERIFY(!loader->isDownloading(url));
    QCOMPARE(pixmapSize(label), QSize(4, 4));
}

void TestListsImages::failedPictureIsAskedAgain_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("its time is up") << "time";
    QTest::newRow("the network comes back") << "network";
    QTest::newRow("a list is pulled") << "pull";
}

// A picture that failed and then is served again reaches whoever still shows its
// placeholder, a label and a page that asked with itself as the context: once its
// failure's time is up, and at once when the network comes back or a list is pulled.
// News that the network is still there asks nothing.
void TestListsImages::failedPictureIsAskedAgain()
{
    QFETCH(QString, when);
    ImageLoader *loader = ImageLoader::shared();
    loader->clearMemoryCache();
    loader->clearDiskCache();
    const int memory = loader->failureMemoryMs();
    // Else far longer than the test: only the network or the pull can bring it.
    loader->setFailureMemoryMs(when == QLatin1String("time") ? 300 : 3600 * 1000);
    const auto restore = qScopeGuard([&] {
        loader->setFailureMemoryMs(memory);
        m_server.laterFails = true;
    });
    const auto network = [](bool reachable) {
        NotificationCenter::defaultCenter().postNotification(kReachabilityChangedNotification, nullptr,
                                                             {{QStringLiteral("reachable"), reachable}});
    };
    network(true);
    m_server.laterFails = true;
    const QUrl url = m_server.url("/later.png");
    const int asked = m_server.requests.value("/later.png");
    QSignalSpy loaded(loader, &ImageLoader::imageLoaded);
    QLabel label;
    loader->setImageWithUrl(&label, url, "placeholder_a");
    QObject page;
    QImage pageImage;
    int pageTold = 0;
    loader->loadImage(url, &page, [&](const QImage &image, const QUrl &) {
        ++pageTold;
        if (!image.isNull())
            pageImage = image;
    });
    // A row asking for it at its own size gets it at that size when it comes again.
    QObject row;
    QImage rowImage;
    loader->loadFittedImage(url, {QSize(4, 2), 1.0, Qt::KeepAspectRatioByExpanding}, &row,
                            [&](const QImage &image, const QUrl &) { rowImage = image; });
    QTRY_COMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().at(1).toBool(), false);
    QCOMPARE(pageTold, 1);
    QVERIFY(pageImage.isNull());
    QCOMPARE(pixmapSize(label), QSize(4, 4));

    m_server.laterFails = false;
    if (when == QLatin1String("network")) {
        network(true);
        QVERIFY(!loader->isDownloading(url)); // it would be at once
        network(false);
        network(true);
    } else if (when == QLatin1String("pull")) {
        RefreshableListView list;
        list.setModel(new QStringListModel(rows(20), &list));
        list.addPullToRefreshWithActionHandler([] {});
        list.resize(375, 600);
        list.show();
        list.triggerPullToRefresh();
    }
    QTRY_COMPARE(pixmapSize(label), QSize(8, 8));
    QTRY_COMPARE(pageImage.size(), QSize(8, 8));
    QTRY_COMPARE(rowImage.size(), QSize(4, 2));
    // Asked once more, for all.
    if (when != QLatin1String("time"))
        QCOMPARE(m_server.requests.value("/later.png"), asked + 2);
}

// A wheel over a long list of a slow picture server asks for a picture a row: the rows
// it stops on, asked last, get theirs first, and none times out waiting its turn (the
// transfer time-out is longer than a picture takes, shorter than the whole queue).
void TestListsImages::slowServerGivesTheLatestAskedFirst()
{
    ImageLoader *loader = ImageLoader::shared();
    loader->clearMemoryCache();
    loader->clearDiskCache();
    const int transfer = loader->transferTimeoutMs();
    const int deadline = loader->deadlineMs();
    loader->setTimeouts(2000, 60000);
    const auto restore = qScopeGuard([&] { loader->setTimeouts(transfer, deadline); });
    QList<QUrl> urls;
    for (int i = 0; i < 90; ++i)
        urls << m_server.url(QStringLiteral("/slow/%1.png").arg(i));
    QList<QUrl> arrived;
    QList<QUrl> failed;
    QObject rows;
    for (const QUrl &url : std::as_const(urls)) {
        loader->loadImage(url, &rows, [&](const QImage &image, const QUrl &loaded) {
            (image.isNull() ? failed : arrived) << loaded;
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size() + failed.size(), 90, 60000);
    QCOMPARE(failed, QList<QUrl>());
    // Six a server at a time: the last asked is in the second round.
    QVERIFY2(arrived.indexOf(urls.last()) < 12, qPrintable(QString::number(arrived.indexOf(urls.last()))));
    for (const QUrl &url : std::as_const(urls))
        QCOMPARE(m_server.requests.value(url.path()), 1);
}

void TestListsImages::reusedLabelKeepsItsLatestUrl()
{
    ImageLoader *loader = ImageLoader::shared();
    loader->clearMemoryCache();
    loader->clearDiskCache();
    QSignalSpy loaded(loader, &ImageLoader::imageLoaded);
    QLabel label;
    // A recycled cell: first asked for one image, then for another that fails.
    loader->setImageWithUrl(&label, m_server.url("/a.png"), "placeholder_a");
    loader->setImageWithUrl(&label, m_server.url("/gone.png"), "placeholder_a");
    QTRY_COMPARE(loaded.count(), 2);
    QCOMPARE(pixmapSize(label), QSize(4, 4));
}

void TestListsImages::plantedCacheEntryIsSetAside_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<bool>("keptAside");
    QTest::newRow("FIFO") << "fifo" << true;
    QTest::newRow("link to /dev/zero") << "zero" << true;
    QTest::newRow("link to another file") << "link" << true;
    QTest::newRow("folder") << "folder" << true;
    QTest::newRow("1 GB") << "huge" << true;
    QTest::newRow("not a picture") << "text" << false;
}

// Whatever lies in place of a cached picture is never read past what a picture may
// be, nor written through: it is set aside and the picture fetched again.
void TestListsImages::plantedCacheEntryIsSetAside()
{
    QFETCH(QString, plant);
    QFETCH(bool, keptAside);
    ImageLoader *loader = ImageLoader::shared();
    loader->clearMemoryCache();
    loader->clearDiskCache();
    const QUrl url = m_server.url("/a.png");
    QSignalSpy loaded(loader, &ImageLoader::imageLoaded);
    QLabel label;
    loader->setImageWithUrl(&label, url, "placeholder_a");
    QTRY_COMPARE(loaded.count(), 1);
    // The writer done with it: its file under a passing name, or its bytes still read
    // from memory, would stand for the entry planted over.
    QTRY_VERIFY(!loader->isKeepingOnDisk(url));
    const QDir cache(loader->diskCacheDirectory());
    QCOMPARE(cache.entryList(QDir::Files).size(), 1);
    const QString entry = cache.filePath(cache.entryList(QDir::Files).first());
    QVERIFY(QFile::remove(entry));

    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    if (plant == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
    } else if (plant == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), entry));
    } else if (plant == QLatin1String("link")) {
        QVERIFY(QFile::link(victim, entry));
    } else if (plant == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(entry + QStringLiteral("/inner")));
    } else if (plant == QLatin1String("huge")) {
        QFile f(entry);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(1) << 30)); // sparse: no disk taken
    } else {
        QFile f(entry);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no picture here");
    }

    loader->clearMemoryCache();
    QVERIFY(loader->cachedImage(url).isNull());
    QCOMPARE(QFileInfo::exists(entry + QStringLiteral(".unreadable")) || QFileInfo(entry + QStringLiteral(".unreadable")).isSymLink(),
             keptAside);
    // Fetched again over the network and kept as a file of its own.
    const int started = loader->downloadsStarted();
    QLabel again;
    loader->setImageWithUrl(&again, url, "placeholder_a");
    QTRY_COMPARE(pixmapSize(again), QSize(8, 8));
    QCOMPARE(loader->downloadsStarted(), started + 1);
    QTRY_VERIFY(QFileInfo(entry).isFile() && !QFileInfo(entry).isSymLink());
    QCOMPARE(QFileInfo(entry).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QFile check(victim);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("keep"));
    loader->clearDiskCache();
}

void TestListsImages::buttonGetsIcon()
{
    ImageLoader *loader = ImageLoader::shared();
    loader->clearMemoryCache();
    loader->clearDiskCache();
    QPushButton button;
    loader->setImageWithUrl(&button, m_server.url("/a.png"), "placeholder_a");
    QCOMPARE(button.iconSize(), QSize(4, 4));
    QTRY_COMPARE(button.iconSize(), QSize(8, 8));
    QVERIFY(!button.icon().isNull());

    // A button destroyed before the image arrives is simply skipped.
    loader->clearMemoryCache();
    loader->clearDiskCache();
    QSignalSpy loaded(loader, &ImageLoader::imageLoaded);
    auto *doomed = new QPushButton;
    loader->setImageWithUrl(doomed, m_server.url("/a.png"));
    delete doomed;
    QTRY_COMPARE(loaded.count(), 1);
}

#else
void TestListsImages::pullToRefresh_data()
{
    QTest::addColumn<bool>("useWheel");
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("wheel past the threshold") << true << 4 << true;
    QTest::newRow("wheel, too little") << true << 1 << false;
    QTest::newRow("mouse drag past the threshold") << false << 160 << true;
    QTest::newRow("mouse drag, too little") << false << 60 << false;
}

void TestListsImages::pullToRefresh()
{
    QFETCH(bool, useWheel);
    QFETCH(int, amount);
    QFETCH(bool, refreshes);
    RefreshableListView view;
    view.setModel(new QStringListModel(rows(200), &view));
    int refreshed = 0;
    view.addPullToRefreshWithActionHandler([&] { ++refreshed; });
    view.resize(375, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy states(&view, &RefreshableListView::pullToRefreshStateChanged);

    if (useWheel) {
        wheel(view.viewport(), amount);
        QCOMPARE(view.pullToRefreshState(), refreshes ? RefreshableListView::Triggered : RefreshableListView::Stopped);
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        QTest::qWait(300); // the wheel goes idle: counts as letting go
    } else {
        const QPoint start(100, 40);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= amount; dy += 10)
            QTest::mouseMove(view.viewport(), start + QPoint(0, dy));
        QCOMPARE(view.pullToRefreshState(), refreshes ? RefreshableListView::Triggered : RefreshableListView::Stopped);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, start + QPoint(0, amount));
    }
    QCOMPARE(refreshed, refreshes ? 1 : 0);
    QCOMPARE(view.pullToRefreshState(), refreshes ? RefreshableListView::Loading : RefreshableListView::Stopped);
    if (refreshes) {
        QTRY_COMPARE(view.viewport()->y(), RefreshableListView::kHeaderHeight);
        // More pulling while it loads starts nothing new.
        wheel(view.viewport(), 6);
        QTest::qWait(300);
        QCOMPARE(refreshed, 1);
        view.stopAnimating();
        QCOMPARE(view.pullToRefreshState(), RefreshableListView::Stopped);
        QCOMPARE(states.count(), 3); // triggered, loading, stopped
    }
    QTRY_COMPARE(view.viewport()->y(), 0);
}

void TestListsImages::infiniteScrolling()
{
    RefreshableListView view;
    auto *model = new QStringListModel(rows(10000), &view);
    view.setModel(model);
    int more = 0;
    view.addInfiniteScrollingWithActionHandler([&] { ++more; });
    view.resize(375, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar *bar = view.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);

    bar->setValue(bar->maximum() / 2);
    QCOMPARE(more, 0);
    bar->setValue(bar->maximum());
    QCOMPARE(more, 1);
    QCOMPARE(view.infiniteScrollingState(), RefreshableListView::Loading);
    // Bouncing at the bottom while loading asks nothing more.
    bar->setValue(bar->maximum() - 100);
    bar->setValue(bar->maximum());
    wheel(view.viewport(), -3);
    QCOMPARE(more, 1);

    // The next page arrives; reaching the new bottom asks again.
    const int oldMaximum = bar->maximum();
    model->insertRows(model->rowCount(), 20);
    for (int i = 10000; i < 10020; ++i)
        model->setData(model->index(i), QStringLiteral("行 %1").arg(i));
    view.stopAnimating();
    QTRY_VERIFY(bar->maximum() > oldMaximum);
    QCOMPARE(view.infiniteScrollingState(), RefreshableListView::Stopped);
    bar->setValue(bar->maximum());
    QCOMPARE(more, 2);
    view.stopAnimating();

    // Turned off when there are no more pages.
    view.setShowsInfiniteScrolling(false);
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QCOMPARE(more, 2);
}

void TestListsImages::coverOverTheEndKeepsTheLastRowClear_data()
{
    QTest::addColumn<bool>("footerUp"); // the load's footer still up as the cover comes
    QTest::addColumn<bool>("belowFooter"); // the rows scrolled down to the footer meanwhile
    QTest::newRow("after the load") << false << false;
    QTest::newRow("the footer going after the cover") << true << false;
    QTest::newRow("the footer going after the cover, rows down to it") << true << true;
}

// A toast over the end of a list at its end (the end's own "no more" news): the last
// row stays above it as long as it lies there, the footer of the load that told it
// going or not, and the list's move for it asks for nothing.
void TestListsImages::coverOverTheEndKeepsTheLastRowClear()
{
    QFETCH(bool, footerUp);
    QFETCH(bool, belowFooter);
    RefreshableListView view;
    auto *model = new QStringListModel(rows(60), &view);
    view.setModel(model);
    int more = 0;
    view.addInfiniteScrollingWithActionHandler([&] { ++more; });
    view.resize(375, 667);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar *bar = view.verticalScrollBar();
    const int fullHeight = view.viewport()->height();
    bar->setValue(bar->maximum());
    QCOMPARE(more, 1);
    QCOMPARE(view.infiniteScrollingState(), RefreshableListView::Loading);
    if (belowFooter)
        bar->setValue(bar->maximum());
    if (!footerUp)
        view.stopAnimating();

    const int y = fullHeight - 120; // the cover's top, in the rows' coordinates
    auto *cover = new QObject;
    view.keepEndClearOf(y, cover);
    view.stopAnimating();
    const auto lastRow = [&] { return view.visualRect(model->index(model->rowCount() - 1)); };
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY2(lastRow().bottom() < y, qPrintable(QStringLiteral("last row ends at %1, cover from %2").arg(lastRow().bottom()).arg(y)));
    QVERIFY(view.viewport()->rect().contains(lastRow()));
    QCOMPARE(more, 1);
    // Another cover in its place (the same news told again) keeps the row clear.
    auto *next = new QObject;
    view.keepEndClearOf(y, next);
    delete cover;
    QVERIFY(lastRow().bottom() < y);
    QCOMPARE(more, 1);

    delete next;
    QTRY_COMPARE(view.viewport()->height(), fullHeight);
    QCOMPARE(more, 1);
}

void TestListsImages::resizeKeepsTheReadersPlace_data()
{
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("in the middle") << false;
    QTest::newRow("at the end") << true;
}

// Rows of wrapped text are lower in a wider window: through a resize and back the
// reader still has the row they read at the top, or the end in sight.
void TestListsImages::resizeKeepsTheReadersPlace()
{
    QFETCH(bool, atEnd);
    RefreshableListView view;
    QStringList texts;
    for (int i = 0; i < 300; ++i)
        texts << QStringLiteral("第 %1 行：").arg(i) + QString(20 + i % 30, QChar(0x5B57));
    auto *model = new QStringListModel(texts, &view);
    view.setWordWrap(true);
    view.setModel(model);
    int more = 0;
    view.addInfiniteScrollingWithActionHandler([&] { ++more; });
    view.resize(375, 667);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar *bar = view.verticalScrollBar();
    const auto topRow = [&] { return view.indexAt(QPoint(10, 0)).row(); };
    const auto endInSight = [&] {
        return bar->value() == bar->maximum()
            && view.viewport()->rect().contains(view.visualRect(model->index(model->rowCount() - 1)));
    };
    if (atEnd) {
        bar->setValue(bar->maximum());
        QCOMPARE(more, 1);
        view.stopAnimating();
        QVERIFY(endInSight());
    } else {
        bar->setValue(bar->maximum() / 2);
        const int row = topRow();
        bar->setValue(bar->value() + view.visualRect(model->index(row)).top());
    }
    const int top = topRow();
    for (const QSize size : {QSize(900, 700), QSize(375, 667), QSize(320, 480), QSize(375, 667)}) {
        view.resize(size);
        QTRY_COMPARE(view.size(), size);
        if (atEnd)
            QVERIFY2(endInSight(), qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        else
            QCOMPARE(topRow(), top);
    }
    // Kept in place by the list itself: no reach of the end to load more.
    QCOMPARE(more, atEnd ? 1 : 0);
}

void TestListsImages::triggerPullToRefresh()
{
    RefreshableListView view;
    view.setModel(new QStringListModel(rows(500), &view));
    int refreshed = 0, more = 0;
    view.addPullToRefreshWithActionHandler([&] { ++refreshed; });
    view.addInfiniteScrollingWithActionHandler([&] { ++more; });
    view.resize(375, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.verticalScrollBar()->setValue(300);
    view.triggerPullToRefresh();
    QCOMPARE(view.verticalScrollBar()->value(), 0);
    QCOMPARE(refreshed, 1);
    view.triggerPullToRefresh();
    QCOMPARE(refreshed, 1);
    // No second page load on top of a running refresh.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QCOMPARE(more, 0);
    view.stopAnimating();
    QCOMPARE(view.pullToRefreshState(), RefreshableListView::Stopped);
}

void TestListsImages::wheelDownWhileHeaderSlidesBack()
{
    // A short list: nothing to scroll, so its top is also its end.
    RefreshableListView view;
    view.setModel(new QStringListModel(rows(5), &view));
    int more = 0;
    view.addPullToRefreshWithActionHandler([] {});
    view.addInfiniteScrollingWithActionHandler([&] { ++more; });
    view.resize(375, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.triggerPullToRefresh();
    QTRY_COMPARE(view.viewport()->y(), RefreshableListView::kHeaderHeight);
    view.stopAnimating();
    // The load has ended and the header is on its way back up: a wheel down now is the
    // user reaching for more rows, not a pull to take back.
    wheel(view.viewport(), -1);
    QCOMPARE(more, 1);
    QCOMPARE(view.infiniteScrollingState(), RefreshableListView::Loading);
}

void TestListsImages::rowsKeepAReadableColumn_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rowWidth"); // without the scroll bar
    QTest::newRow("320x480") << QSize(320, 480) << 320;
    QTest::newRow("375x667") << QSize(375, 667) << 375;
    QTest::newRow("1280x900") << QSize(1280, 900) << 680;
    QTest::newRow("680 and a bit") << QSize(700, 900) << 680;
}

// A row never stretches past the width of an article's body: on a wide list it is a
// column in the middle, and what is beside it is the list's own background.
void TestListsImages::rowsKeepAReadableColumn()
{
    QFETCH(QSize, size);
    QFETCH(int, rowWidth);
    QWidget window;
    window.resize(size);
    auto *view = new RefreshableListView(&window);
    view->setModel(new QStringListModel(rows(200), view));
    QPalette pal = view->palette();
    pal.setColor(QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
    view->setPalette(pal);
    view->setGeometry(window.rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int bar = view->verticalScrollBar()->isVisible() ? view->verticalScrollBar()->width() : 0;
    QVERIFY(bar > 0);
    const QRect row(view->viewport()->mapTo(&window, view->visualRect(view->model()->index(3, 0)).topLeft()),
                    view->visualRect(view->model()->index(3, 0)).size());
    QCOMPARE(row.width() + (rowWidth < size.width() - bar ? 0 : bar), rowWidth);
    if (rowWidth < size.width() - bar) {
        // In the middle of the window (the scroll bar at its edge).
        QVERIFY2(qAbs(row.left() - (size.width() - row.right() - 1)) <= bar,
                 qPrintable(QStringLiteral("%1 .. %2").arg(row.left()).arg(row.right())));
        const QImage shot = window.grab().toImage();
        QCOMPARE(shot.pixelColor(row.left() / 2, row.center().y()), QColor(0xf0, 0xf0, 0xf0));
    } else {
        QCOMPARE(row.left(), 0);
    }
    // The pull header hangs over the rows, not over the sides.
    view->addPullToRefreshWithActionHandler([] {});
    view->triggerPullToRefresh();
    QWidget *header = nullptr;
    QTRY_VERIFY([&] {
        for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->height() == RefreshableListView::kHeaderHeight)
                header = child;
        return header != nullptr;
    }());
    QCOMPARE(header->width(), view->viewport()->width());
    QCOMPARE(header->x(), view->viewport()->x());
    view->stopAnimating();

    // A list that wants its rows edge to edge.
    view->setReadableWidth(0);
    QTRY_COMPARE(view->visualRect(view->model()->index(3, 0)).width(), size.width() - bar);
}

void TestListsImages::wideListSidesScrollAndPull()
{
    RefreshableListView view;
    view.setModel(new QStringListModel(rows(500), &view));
    int refreshed = 0;
    view.addPullToRefreshWithActionHandler([&] { ++refreshed; });
    view.resize(1280, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.viewport()->x() > 200);
    // The wheel over the empty side scrolls the rows.
    const QPoint side(50, 300);
    auto spin = [&](int notches) {
        for (int i = 0; i < qAbs(notches); ++i) {
            QWheelEvent event(side, view.mapToGlobal(side), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&view, &event);
        }
    };
    spin(-3);
    QVERIFY(view.verticalScrollBar()->value() > 0);
    spin(3);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
    // And past the top it pulls, as over the rows.
    spin(4);
    QTest::qWait(300);
    QCOMPARE(refreshed, 1);
}

// A list of many rows of widgets that places them only while in view: every row seen
// has its widget on it, a scroll moves no widget of a row out of view (that is what made
// such a list pay for all its rows on every frame), and what else lies on the rows (a
// message) moves with them.
void TestListsImages::rowWidgetsInViewFollowTheirRows()
{
    RefreshableListView view;
    auto *model = new QStringListModel(rows(300), &view);
    view.setModel(model);
    view.resize(375, 603);
    QList<QWidget *> widgets;
    for (int r = 0; r < 300; ++r) {
        auto *w = new QLabel(QStringLiteral("格 %1").arg(r));
        view.setIndexWidget(model->index(r), w);
        widgets << w;
    }
    view.setPlacesRowWidgetsInViewOnly(true);
    auto *note = new QLabel(QStringLiteral("说明"), view.viewport());
    note->setGeometry(10, 100, 80, 20);
    note->show();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QHash<QObject *, int> moves;
    struct MoveCounter : QObject {
        QHash<QObject *, int> *moves;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Move)
                ++(*moves)[o];
            return false;
        }
    } counter;
    counter.moves = &moves;
    for (QWidget *w : std::as_const(widgets))
        w->installEventFilter(&counter);

    const QRect rowsArea = view.viewport()->rect();
    for (int step = 0; step < 6; ++step) {
        moves.clear();
        QSet<QWidget *> seenBefore;
        for (int r = 0; r < 300; ++r)
            if (view.visualRect(model->index(r)).intersects(rowsArea))
                seenBefore.insert(widgets.at(r));
        const QPoint notePos = note->pos();
        const int before = view.verticalScrollBar()->value();
        wheel(view.viewport(), -2);
        const int moved = view.verticalScrollBar()->value() - before;
        QVERIFY(moved > 0);
        QCOMPARE(note->pos(), notePos - QPoint(0, moved));
        for (int r = 0; r < 300; ++r) {
            const QRect at = view.visualRect(model->index(r));
            if (at.intersects(rowsArea)) {
                QCOMPARE(widgets.at(r)->geometry(), at);
                QVERIFY(widgets.at(r)->isVisible());
            } else if (!seenBefore.contains(widgets.at(r))) {
                QVERIFY2(!moves.contains(widgets.at(r)), qPrintable(QString::number(r)));
            }
            // Nothing of a row out of view shows on the rows.
            if (!at.intersects(rowsArea))
                QVERIFY(!widgets.at(r)->geometry().intersects(rowsArea));
        }
    }
}

#endif
#ifndef JR_LIST_VIEWS
void TestListsImages::pictureDrawnInBandsIsThePicture_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("part"); // in the picture's pixels; empty: all of it
    QTest::newRow("one band") << 1.0 << QSize(40, 30) << QRect();
    QTest::newRow("a card, 1x") << 1.0 << QSize(303, 98) << QRect();
    QTest::newRow("a card, 2x") << 2.0 << QSize(303, 98) << QRect();
    QTest::newRow("odd lines, 2x") << 2.0 << QSize(97, 101) << QRect();
    // A list's ground, a row's strip of it as the row repaints.
    QTest::newRow("a strip of a ground, 1x") << 1.0 << QSize(303, 400) << QRect(5, 37, 290, 98);
    QTest::newRow("a strip of a ground, 2x") << 2.0 << QSize(303, 400) << QRect(10, 75, 580, 197);
    QTest::newRow("most of a ground, 2x") << 2.0 << QSize(303, 400) << QRect(0, 1, 606, 611);
}

// A picture fitted to a size is exactly that size in pixels, and drawn in bands (to keep
// Qt's raster engine from handing it to its threads) it is the same pixels as drawn whole.
void TestListsImages::pictureDrawnInBandsIsThePicture()
{
    QFETCH(qreal, dpr);
    QFETCH(QSize, size);
    QFETCH(QRect, part);
    QImage source(157, 211, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256, 40 + (x * y) % 200));
    const QPixmap fitted = fittedPixmap(source, size, dpr);
    QCOMPARE(fitted.size(), (QSizeF(size) * dpr).toSize());
    QCOMPARE(fitted.devicePixelRatio(), dpr);

    auto canvas = [&] {
        QImage image((QSizeF(size + QSize(20, 20)) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::white);
        return image;
    };
    QImage whole = canvas(), banded = canvas();
    {
        QPainter p(&whole);
        if (part.isEmpty())
            p.drawPixmap(QPointF(10, 10), fitted);
        else
            p.drawPixmap(QPointF(10, 10), fitted, QRectF(part));
    }
    {
        QPainter p(&banded);
        if (part.isEmpty())
            drawPixmapInBands(p, QPointF(10, 10), fitted);
        else
            drawPixmapInBands(p, QPointF(10, 10), fitted, QRectF(part));
    }
    QCOMPARE(banded, whole);
}

void TestListsImages::pictureScaledWithoutPooledThreads_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<qreal>("dpr");
    // The news row's stand-in thumbnail (a PNG with alpha) at twice the density.
    QTest::newRow("a thumbnail's stand-in, down") << QImage::Format_ARGB32 << QSize(180, 136) << QSize(158, 119) << 1.0;
    QTest::newRow("up, at 2x") << QImage::Format_ARGB32 << QSize(90, 68) << QSize(181, 137) << 2.0;
    QTest::newRow("three bytes a pixel") << QImage::Format_RGB888 << QSize(301, 203) << QSize(250, 170) << 1.0;
    QTest::newRow("a line") << QImage::Format_ARGB32 << QSize(40, 1) << QSize(60, 1) << 1.0;
    QTest::newRow("a band high") << QImage::Format_ARGB32 << QSize(50, 24) << QSize(70, 24) << 1.0;
    // What Qt scales without painting.
    QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied << QSize(180, 136) << QSize(158, 119) << 1.0;
    QTest::newRow("more than half down") << QImage::Format_ARGB32 << QSize(400, 300) << QSize(150, 110) << 1.0;
}

// A picture scaled smoothly is the pixels QImage::scaled gives, and Qt's pooled threads
// take no part in it: with every one of them held busy the scale still ends at once (it
// waited for one of them to be free otherwise).
void TestListsImages::pictureScaledWithoutPooledThreads()
{
    QFETCH(QImage::Format, format);
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(qreal, dpr);
    QImage source(from, format);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256, 40 + (x * y) % 200));
    source.setDevicePixelRatio(dpr);
    source.setText(QStringLiteral("Title"), QStringLiteral("stand-in"));
    const QImage expected = source.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    jr::test::HeldThreadPool held(5000);
    QVERIFY(held.holding());
    QElapsedTimer clock;
    clock.start();
    const QImage scaled = smoothlyScaled(source, to);
    const qint64 took = clock.elapsed();
    QVERIFY2(took < 2500, qPrintable(QStringLiteral("waited %1 ms for the pooled threads").arg(took)));
    QCOMPARE(scaled.format(), expected.format());
    QCOMPARE(scaled.devicePixelRatio(), expected.devicePixelRatio());
    QCOMPARE(scaled.text(QStringLiteral("Title")), QStringLiteral("stand-in"));
    QCOMPARE(scaled, expected);
}

#else
void TestListsImages::rowsAppendedLieWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<bool>("uniform");
    QTest::addColumn<bool>("tallFirst");
    QTest::addColumn<int>("rows");   // before the pages come
    QTest::addColumn<int>("height"); // of the list; less than 1: the two pages' rows' height less this
    QTest::addColumn<int>("spacing");
    QTest::newRow("rows of one height") << true << false << 10000 << 600 << 0;
    QTest::newRow("rows of their own heights") << false << false << 10000 << 600 << 0;
    // As the news list: a taller first row, then articles of one height.
    QTest::newRow("a tall first row, then rows of one height") << false << true << 10000 << 600 << 0;
    QTest::newRow("one row of one height") << true << false << 1 << 600 << 0;
    QTest::newRow("one tall row") << false << true << 1 << 1400 << 0;
    QTest::newRow("fewer rows of one height than fill the list") << true << false << 10 << 1000 << 0;
    QTest::newRow("fewer rows of their own heights than fill the list") << false << false << 10 << 1400 << 0;
    QTest::newRow("fewer rows than fill a tall list, a tall first row") << false << true << 10 << 1400 << 0;
    QTest::newRow("two pages of rows of one height just taller than the list") << true << false << 10 << -4 << 0;
    QTest::newRow("two pages of rows of their own heights just taller than the list") << false << false << 10 << -1 << 0;
    QTest::newRow("two pages just taller than the list, a tall first row") << false << true << 10 << -3 << 0;
    QTest::newRow("rows of one height, 3 apart") << true << false << 10000 << 600 << 3;
    QTest::newRow("rows of their own heights, 3 apart") << false << false << 10000 << 600 << 3;
}

// Pages of rows arriving at the end of a list (of 10,000 read at its end, of one row, of
// fewer than fill it): the rows, the range, what a point hits and the pixels are what
// laying out the whole list gives, the reader's place stays, the scroll bar shows as the
// list can scroll and the list rests; the keys, a click and scrollTo reach the new rows.
void TestListsImages::rowsAppendedLieWhereTheLayoutPutsThem()
{
    QFETCH(bool, uniform);
    QFETCH(bool, tallFirst);
    QFETCH(int, rows);
    QFETCH(int, height);
    QFETCH(int, spacing);
    QStandardItemModel model;
    auto rowHeight = [uniform, tallFirst](int r) { return tallFirst ? (r == 0 ? 210 : 82) : uniform ? 44 : 30 + 17 * (r % 3); };
    auto append = [&model, rowHeight](int count) {
        for (int i = 0; i < count; ++i) {
            const int r = model.rowCount();
            auto *row = new QStandardItem(QStringLiteral("第 %1 行").arg(r));
            row->setSizeHint(QSize(200, rowHeight(r)));
            model.appendRow(row);
        }
    };
    if (height < 1) {
        for (int r = 0; r < rows + 20; ++r)
            height += rowHeight(r) + 2 * spacing;
    }
    append(rows);
    const int last = rows - 1;
    RefreshableListView view;
    view.setUniformItemSizes(uniform);
    view.setSpacing(spacing);
    view.setAlternatingRowColors(true);
    view.setModel(&model);
    view.resize(375, height);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->maximum());
    view.setCurrentIndex(model.index(last, 0));
    QCoreApplication::processEvents();

    const int place = bar->value();
    const int oldMaximum = bar->maximum();
    append(10);
    QVERIFY(listRests(&view));
    QCOMPARE(bar->isVisible(), bar->maximum() > 0);
    append(10);
    QTRY_VERIFY(bar->maximum() > oldMaximum);
    QVERIFY(listRests(&view));
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), place);
    QCOMPARE(view.currentIndex().row(), last);
    view.selectionModel()->select(model.index(rows + 13, 0), QItemSelectionModel::Select);

    struct Seen {
        QList<QRect> rects;
        QList<int> hits;
        int maximum = 0;
        QImage pixels;
    };
    auto look = [&] {
        Seen seen;
        for (int r = qMax(0, rows - 10); r < rows + 20; ++r)
            seen.rects << view.visualRect(model.index(r, 0));
        seen.maximum = bar->maximum();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        for (int y = 0; y < view.viewport()->height(); y += 7)
            seen.hits << view.indexAt(QPoint(20, y)).row();
        seen.pixels = view.viewport()->grab().toImage();
        bar->setValue(place);
        QCoreApplication::processEvents();
        return seen;
    };
    const Seen appended = look();
    view.doItemsLayout();
    QCoreApplication::processEvents();
    const Seen laidOut = look();
    QCOMPARE(appended.rects, laidOut.rects);
    QCOMPARE(appended.maximum, laidOut.maximum);
    QCOMPARE(appended.hits, laidOut.hits);
    QVERIFY(appended.hits.contains(rows + 19));
    QCOMPARE(appended.pixels, laidOut.pixels);

    // The keys go on into a page just come, and End reaches its last row.
    append(10);
    QTRY_COMPARE(view.visualRect(model.index(rows + 29, 0)).isValid(), true);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.currentIndex().row(), rows);
    view.setCurrentIndex(model.index(rows + 19, 0));
    append(10);
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.currentIndex().row(), rows + 39);
    QCOMPARE(bar->value(), bar->maximum());

    // scrollTo and a click reach a row of a page just come.
    append(10);
    bar->setValue(place);
    view.scrollTo(model.index(rows + 45, 0), QAbstractItemView::EnsureVisible);
    const QRect target = view.visualRect(model.index(rows + 45, 0));
    QVERIFY(view.viewport()->rect().contains(target));
    QCOMPARE(target.bottom(), view.viewport()->height() - 1 - spacing);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, target.center());
    QCOMPARE(view.currentIndex().row(), rows + 45);
    QVERIFY(view.selectionModel()->isSelected(model.index(rows + 45, 0)));
    QCOMPARE(view.indexAt(view.visualRect(model.index(rows + 46, 0)).center()).row(), rows + 46);
    QVERIFY(listRests(&view));
}

namespace {

// The lists of the app as the list view sees them: rows of one height (the open classes,
// the papers), rows of their own heights laid out again on a resize (comments), a taller
// first row and then articles of one height (the news).
enum class Rows { OneHeight, OwnHeights, TallFirst };

int heightOfRow(Rows kind, int row)
{
    switch (kind) {
    case Rows::OneHeight:
        return 96;
    case Rows::OwnHeights:
        return 60 + 23 * (row % 4);
    case Rows::TallFirst:
        return row == 0 ? 210 : 82;
    }
    return 0;
}

// A list paged as the app pages one: reaching the end shows the footer and asks for
// the next ten rows, which come a moment later as a reply does.
struct PagedList {
    QStandardItemModel model;
    RefreshableListView view;
    Rows kind;
    int pages = 0;

    PagedList(Rows kind, int rows, QSize size)
        : kind(kind)
    {
        append(rows);
        view.setUniformItemSizes(kind == Rows::OneHeight);
        if (kind != Rows::OneHeight)
            view.setResizeMode(QListView::Adjust);
        view.setModel(&model);
        view.addInfiniteScrollingWithActionHandler([this] {
            QTimer::singleShot(30, &view, [this] {
                append(10);
                ++pages;
                view.stopAnimating();
            });
        });
        view.resize(size);
    }
    void append(int count)
    {
        for (int i = 0; i < count; ++i) {
            const int r = model.rowCount();
            auto *row = new QStandardItem(QStringLiteral("第 %1 行").arg(r));
            row->setSizeHint(QSize(200, heightOfRow(kind, r)));
            model.appendRow(row);
        }
    }
    int contentHeight(int rows) const
    {
        int height = 0;
        for (int r = 0; r < rows; ++r)
            height += heightOfRow(kind, r);
        return height;
    }
};

} // namespace

void TestListsImages::pagedListRests_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rows");   // of the first page
    QTest::addColumn<QSize>("size"); // a height less than 1: the first page and the next less this
    const QList<QPair<const char *, Rows>> kinds{{"one height", Rows::OneHeight},
                                                 {"own heights", Rows::OwnHeights},
                                                 {"tall first row", Rows::TallFirst}};
    const QList<QPair<const char *, QSize>> sizes{{"420x480", QSize(420, 480)},
                                                  {"420x1400", QSize(420, 1400)},
                                                  {"420, just shorter than two pages", QSize(420, -2)},
                                                  {"2560x1400", QSize(2560, 1400)},
                                                  {"2560, just shorter than two pages", QSize(2560, -2)}};
    for (const auto &[kindName, kind] : kinds) {
        for (const auto &[sizeName, size] : sizes) {
            for (int rows : {1, 10}) {
                if (size.width() > 420 && rows == 1)
                    continue;
                QTest::addRow("%s, %s, %d rows", kindName, sizeName, rows) << int(kind) << rows << size;
            }
        }
    }
}

// A list is paged on with the wheel from a first page that may not fill it: each page
// comes, the list rests (no scroll bar shown and hidden, no layout, without end), the
// scroll bar shows whenever the list can scroll, and the last row can be scrolled to.
void TestListsImages::pagedListRests()
{
    QFETCH(int, kind);
    QFETCH(int, rows);
    QFETCH(QSize, size);
    PagedList list(Rows(kind), rows, size);
    if (size.height() < 1)
        list.view.resize(size.width(), list.contentHeight(rows + 10) + size.height());
    list.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    QVERIFY(listRests(&list.view));
    QScrollBar *bar = list.view.verticalScrollBar();
    QCOMPARE(bar->isVisible(), bar->maximum() > 0);
    for (int turn = 1; turn <= 3; ++turn) {
        // The wheel goes down until the next page is asked for and comes.
        const int before = list.pages;
        for (int notch = 0; notch < 400 && list.pages == before; ++notch) {
            if (list.view.infiniteScrollingState() == RefreshableListView::Loading)
                QTRY_VERIFY_WITH_TIMEOUT(list.pages > before, 10000);
            else
                wheel(list.view.viewport(), -1);
        }
        QVERIFY2(listRests(&list.view), qPrintable(QStringLiteral("wheel %1").arg(turn)));
        QCOMPARE(list.view.infiniteScrollingState(), RefreshableListView::Stopped);
        // A page that leaves the rows short of the list's bottom asks for the next by
        // itself, however soon it comes; once they reach past it, nothing more.
        int expected = before + 1;
        while (list.contentHeight(rows + 10 * expected) <= list.view.viewport()->height())
            ++expected;
        QCOMPARE(list.pages, expected);
        QCOMPARE(list.model.rowCount(), rows + 10 * expected);
        const int content = list.contentHeight(list.model.rowCount());
        QCOMPARE(bar->maximum(), qMax(0, content - list.view.viewport()->height()));
        QCOMPARE(bar->isVisible(), bar->maximum() > 0);
        // The end shows the last row (looked at without asking for the next page).
        list.view.setShowsInfiniteScrolling(false);
        bar->setValue(bar->maximum());
        QVERIFY(listRests(&list.view));
        const QRect lastRow = list.view.visualRect(list.model.index(list.model.rowCount() - 1, 0));
        QCOMPARE(lastRow.bottom(), qMin(content, list.view.viewport()->height()) - 1);
        list.view.setShowsInfiniteScrolling(true);
    }
}

void TestListsImages::keysPageOnRowsThatDoNotFillTheList_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("key");
    QTest::newRow("one height, one row, End") << int(Rows::OneHeight) << 1 << int(Qt::Key_End);
    QTest::newRow("one height, 10 rows, Down") << int(Rows::OneHeight) << 10 << int(Qt::Key_Down);
    QTest::newRow("own heights, 10 rows, PageDown") << int(Rows::OwnHeights) << 10 << int(Qt::Key_PageDown);
    QTest::newRow("tall first row, 10 rows, End") << int(Rows::TallFirst) << 10 << int(Qt::Key_End);
}

// In a list 1,400 high whose first page does not fill it, the keys page on: a key that
// would go past the last row asks for the next page, as the wheel does, until the rows
// fill the list and the keys scroll it to its end.
void TestListsImages::keysPageOnRowsThatDoNotFillTheList()
{
    QFETCH(int, kind);
    QFETCH(int, rows);
    QFETCH(int, key);
    PagedList list(Rows(kind), rows, QSize(420, 1400));
    list.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    list.view.setFocus();
    list.view.setCurrentIndex(list.model.index(0, 0));
    QScrollBar *bar = list.view.verticalScrollBar();
    QCOMPARE(bar->maximum(), 0);
    for (int asked = 1; asked <= 3; ++asked) {
        const int before = list.pages;
        for (int press = 0; press < 40 && list.view.infiniteScrollingState() == RefreshableListView::Stopped
                            && list.pages == before;
             ++press)
            QTest::keyClick(&list.view, Qt::Key(key));
        // A page that leaves the rows short of the bottom asks for the next by itself,
        // however soon it comes: the pages settle where the rows first fill the list.
        int page = before + 1;
        while (list.contentHeight(rows + 10 * page) <= list.view.viewport()->height())
            ++page;
        QTRY_COMPARE_WITH_TIMEOUT(list.pages, page, 10000);
        QTRY_COMPARE(list.view.infiniteScrollingState(), RefreshableListView::Stopped);
        QCOMPARE(list.pages, page);
        QCOMPARE(list.model.rowCount(), rows + 10 * page);
        QVERIFY(listRests(&list.view));
        QCOMPARE(bar->isVisible(), bar->maximum() > 0);
    }
    QVERIFY(bar->maximum() > 0);
}

void TestListsImages::pageCostsWhatItHolds_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("rows of one height") << int(Rows::OneHeight);
    QTest::newRow("rows of their own heights") << int(Rows::OwnHeights);
    QTest::newRow("a tall first row, then rows of one height") << int(Rows::TallFirst);
}

namespace {
// Counts the rows a delegate is asked to measure.
class MeasuringDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    mutable int measured = 0;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
};
} // namespace

// A page at row 10,000 measures the rows it brings and those in view, not the whole
// list again: the footer that shows while the page is asked for and goes as it comes
// lays nothing out.
void TestListsImages::pageCostsWhatItHolds()
{
    QFETCH(int, kind);
    PagedList list(Rows(kind), 10000, QSize(375, 667));
    auto *delegate = new MeasuringDelegate(&list.view);
    list.view.setItemDelegate(delegate);
    list.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list.view));
    QScrollBar *bar = list.view.verticalScrollBar();
    for (int page = 1; page <= 3; ++page) {
        QVERIFY(listRests(&list.view));
        delegate->measured = 0;
        bar->setValue(bar->maximum());
        QCOMPARE(list.view.infiniteScrollingState(), RefreshableListView::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(list.pages, page, 10000);
        QVERIFY(listRests(&list.view));
        list.view.viewport()->grab();
        QVERIFY2(delegate->measured < 200, qPrintable(QStringLiteral("page %1: %2 rows measured").arg(page).arg(delegate->measured)));
        QCOMPARE(list.model.rowCount(), 10000 + 10 * page);
        QCOMPARE(bar->maximum(), list.contentHeight(list.model.rowCount()) - list.view.viewport()->height());
    }
}

#endif
#ifdef JR_LIST_VIEWS
// Pixels a widget paints, counted by its paint events' regions.
struct PaintedPixels : QObject {
    qint64 pixels = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

void TestListsImages::footerPaintsOnlyWhatItUncovers_data()
{
    QTest::addColumn<bool>("pageCame"); // the load brought rows before its footer went
    QTest::newRow("a page came") << true;
    QTest::newRow("nothing came") << false;
}

// The footer of a load at the end of a list comes and goes without the list's rows
// painted again: they stay where they were, only the strip it uncovers (and the rows the
// list moves down by it) paints; and what shows is the list as painted afresh.
void TestListsImages::footerPaintsOnlyWhatItUncovers()
{
    QFETCH(bool, pageCame);
    RefreshableListView view;
    auto *model = new QStandardItemModel(&view);
    for (const QString &text : rows(60))
        model->appendRow(new QStandardItem(text));
    view.setModel(model);
    view.addInfiniteScrollingWithActionHandler([] {});
    view.resize(375, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QWidget *rowsArea = view.viewport();
    PaintedPixels painted;
    rowsArea->installEventFilter(&painted);
    const auto settle = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    settle();
    const qint64 strip = qint64(RefreshableListView::kFooterHeight) * rowsArea->width();

    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->maximum());
    QCOMPARE(view.infiniteScrollingState(), RefreshableListView::Loading);
    settle();
    painted.pixels = 0;
    // The footer shows: the rows above it stay as they are.
    view.stopAnimating();
    view.triggerInfiniteScrolling();
    QCOMPARE(view.infiniteScrollingState(), RefreshableListView::Loading);
    settle();
    QVERIFY2(painted.pixels <= strip, qPrintable(QString::number(painted.pixels)));

    painted.pixels = 0;
    // As the lists end a load: the footer goes, then the page's rows come.
    view.stopAnimating();
    if (pageCame) {
        QList<QStandardItem *> page;
        for (const QString &text : rows(10, 60))
            page << new QStandardItem(text);
        for (QStandardItem *row : page)
            model->appendRow(row);
    }
    settle();
    QCOMPARE(view.infiniteScrollingState(), RefreshableListView::Stopped);
    QVERIFY2(painted.pixels <= 2 * strip, qPrintable(QString::number(painted.pixels)));
    // What the window shows of the rows is what painting them afresh gives.
    const QPoint at = rowsArea->mapTo(&view, QPoint(0, 0));
    const QImage shown = view.screen()->grabWindow(view.winId(), at.x(), at.y(), rowsArea->width(), rowsArea->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage afresh = rowsArea->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), afresh.size());
    QVERIFY(shown == afresh);
}

// `rows` numbered rows in `list`, its bar always shown, 320 by 480 points, on screen.
static bool showNumberedRows(jr::RefreshableListView &list, QStringListModel &model, int rows)
{
    QStringList texts;
    for (int i = 0; i < rows; ++i)
        texts << QStringLiteral("第 %1 行").arg(i);
    model.setStringList(texts);
    list.setModel(&model);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list.resize(320, 480);
    list.show();
    return QTest::qWaitForWindowExposed(&list);
}

// The list's scroll bar, drawn flat, shows its slider where a press takes it, and a
// drag of it moves the rows; with nothing to scroll no slider shows.
void TestListsImages::scrollBarShowsItsSliderWhereItTakesIt_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("at"); // per mille of the range
    QTest::newRow("top") << 200 << 0;
    QTest::newRow("middle") << 200 << 500;
    QTest::newRow("end") << 200 << 1000;
    QTest::newRow("nothing to scroll") << 2 << 0;
}

void TestListsImages::scrollBarShowsItsSliderWhereItTakesIt()
{
    QFETCH(int, rows);
    QFETCH(int, at);
    jr::RefreshableListView list;
    QStringListModel model;
    QVERIFY(showNumberedRows(list, model, rows));
    QScrollBar *bar = list.verticalScrollBar();
    bar->setValue(bar->maximum() * at / 1000);
    const QStyleOptionSlider opt = jr::scrollBarOption(bar);
    const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    const QImage shot = bar->grab().toImage();
    const QRgb groove = shot.pixel(bar->width() / 2, slider.top() > bar->width() * 2 ? slider.top() - 3 : slider.bottom() + 3);
    if (bar->maximum() == 0) {
        // No slider: the middle of the bar is groove like the rest.
        QCOMPARE(shot.pixel(bar->width() / 2, bar->height() / 2), shot.pixel(bar->width() / 2, bar->width() * 2));
        return;
    }
    QVERIFY(slider.height() > 10);
    QVERIFY2(qGray(shot.pixel(slider.center())) < qGray(groove) - 20, "no slider where the bar takes it");
    // A drag of the slider moves the rows.
    const int before = bar->value();
    const int dy = at < 500 ? 60 : -60;
    QTest::mousePress(bar, Qt::LeftButton, {}, slider.center());
    QMouseEvent move(QEvent::MouseMove, QPointF(slider.center() + QPoint(0, dy)), bar->mapToGlobal(QPointF(slider.center() + QPoint(0, dy))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, slider.center() + QPoint(0, dy));
    QVERIFY2(dy > 0 ? bar->value() > before : bar->value() < before, qPrintable(QString::number(bar->value())));
}

// The flat bar painted once, then changed (moved, resized, disabled, recoloured, its
// slider pressed), shows the change, never its old picture: the slider in its colour
// where it is now, the ground where it was, the step button at the bar's new end.
void TestListsImages::scrollBarShowsWhatChangedSinceItsLastPaint_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("moved a little") << QStringLiteral("little");
    QTest::newRow("moved far") << QStringLiteral("far");
    QTest::newRow("resized") << QStringLiteral("resized");
    QTest::newRow("disabled") << QStringLiteral("disabled");
    QTest::newRow("recoloured") << QStringLiteral("recoloured");
    QTest::newRow("slider pressed") << QStringLiteral("pressed");
}

void TestListsImages::scrollBarShowsWhatChangedSinceItsLastPaint()
{
    QFETCH(QString, change);
    jr::RefreshableListView list;
    QStringListModel model;
    QVERIFY(showNumberedRows(list, model, 400));
    QScrollBar *bar = list.verticalScrollBar();
    bar->setValue(bar->maximum() / 4);
    const auto part = [bar](QStyle::SubControl sc) {
        const QStyleOptionSlider opt = jr::scrollBarOption(bar);
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, bar);
    };
    const QRect wasAt = part(QStyle::SC_ScrollBarSlider);
    bar->grab(); // painted, and its picture kept
    QColor handle = bar->palette().color(QPalette::Dark);
    if (change == QLatin1String("little")) {
        bar->setValue(bar->value() + bar->maximum() / 20);
    } else if (change == QLatin1String("far")) {
        bar->setValue(bar->maximum());
    } else if (change == QLatin1String("resized")) {
        list.resize(320, 360);
        QTRY_COMPARE(bar->height(), list.viewport()->height());
    } else if (change == QLatin1String("disabled")) {
        bar->setEnabled(false);
    } else if (change == QLatin1String("recoloured")) {
        QPalette recoloured = bar->palette();
        recoloured.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
        recoloured.setColor(QPalette::Dark, QColor(0xf0, 0xc0, 0x30));
        bar->setPalette(recoloured);
        handle = QColor(0xf0, 0xc0, 0x30);
    } else if (change == QLatin1String("pressed")) {
        QTest::mousePress(bar, Qt::LeftButton, {}, wasAt.center());
        handle = bar->palette().color(QPalette::Shadow);
    }
    const QImage shot = bar->grab().toImage();
    if (change == QLatin1String("pressed"))
        QTest::mouseRelease(bar, Qt::LeftButton, {}, wasAt.center());
    const QRect slider = part(QStyle::SC_ScrollBarSlider);
    const QRgb ground = bar->palette().color(QPalette::Window).rgb();
    if (bar->isEnabled()) {
        QCOMPARE(shot.pixel(slider.center()), handle.rgb());
        if (!slider.intersects(wasAt))
            QCOMPARE(shot.pixel(wasAt.center()), ground);
    } else {
        QCOMPARE(shot.pixel(wasAt.center()), ground);
    }
    // The groove between the step button above and the slider, and the button below.
    const QRect sub = part(QStyle::SC_ScrollBarSubLine);
    QCOMPARE(shot.pixel(bar->width() / 2, (sub.bottom() + qMin(slider.top(), wasAt.top())) / 2), ground);
    QVERIFY2(shot.pixel(part(QStyle::SC_ScrollBarAddLine).center()) != ground, "no step button at the bar's end");
}
#endif

JR_TEST_GUI_MAIN(TestListsImages)
#include "tst_lists_images.moc"
