#pragma once

// Shared rig of the news screen tests: a window with an outer navigation stack, the
// stand-in server, and readers of what the screens show.
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/ViewTag.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRUINavigationBar.h"

#include "platform/widgets/ImageLoader.h"
#include "tests/support/HoldingRelay.h"
#include "tests/support/TestServer.h"
#include "tests/support/Toasts.h"

#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QFile>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QWheelEvent>
#include <QtTest/QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace newstest {

using jr::test::TestServer;

inline QString queryValue(const TestServer::Request &req, const QString &key)
{
    return QUrlQuery(req.query).queryItemValue(key, QUrl::FullyDecoded);
}

inline QString formValue(const TestServer::Request &req, const QString &key)
{
    return QUrlQuery(QString::fromUtf8(req.body).replace(QLatin1Char('+'), QLatin1Char(' ')))
        .queryItemValue(key, QUrl::FullyDecoded);
}

using jr::test::toasts;

// The label of the HUD service's current HUD, or empty.
inline QString hudText()
{
    jr::ProgressHUD *hud = JRHUDManager::sharedInstance()->progressHUD();
    return hud ? hud->labelText() : QString();
}

inline void clearToasts()
{
    JRHUDManager::dismissTotast();
    QTest::qWait(1);
}

// What a widget was asked to paint, paint event by paint event.
// `painting` runs at each paint, before it.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget *watched, std::function<void()> painting = {}) : m_painting(std::move(painting))
    {
        watched->installEventFilter(this);
    }
    QList<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            regions << static_cast<QPaintEvent *>(event)->region();
            if (m_painting)
                m_painting();
        }
        return false;
    }
    static qint64 areaOf(const QRegion &region)
    {
        qint64 pixels = 0;
        for (const QRect &r : region)
            pixels += qint64(r.width()) * r.height();
        return pixels;
    }
    qint64 area() const
    {
        qint64 pixels = 0;
        for (const QRegion &region : regions)
            pixels += areaOf(region);
        return pixels;
    }

private:
    std::function<void()> m_painting;
};

// Pictures that came (or failed) from the addresses that start with `prefix`.
class Arrivals : public QObject {
public:
    explicit Arrivals(const QString &prefix)
    {
        connect(jr::ImageLoader::shared(), &jr::ImageLoader::imageLoaded, this, [this, prefix](const QUrl &url) {
            if (url.toString().startsWith(prefix))
                ++m_count;
        });
    }
    int count() const { return m_count; }
    void clear() { m_count = 0; }

private:
    int m_count = 0;
};

// One wheel notch down over a widget, as the window system hands it over.
inline void wheelNotchDown(QWidget *over)
{
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent notch(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(over, &notch);
}

// A phone-sized window whose root is an outer stack over `root`.
struct Stage {
    jr::Window window;
    jr::NavigationController *nav;

    explicit Stage(jr::ViewController *root)
    {
        // The app's bar colours.
        JRUINavigationBar::setAppearanceBarTintGradientColors(QList<QColor>{QColor(0x26, 0x60, 0xac), QColor(0x26, 0x60, 0xac)});
        nav = new jr::NavigationController(root, &JRUINavigationBar::create);
        window.setRootViewController(nav);
        window.resize(375, 667);
        window.makeKeyAndVisible();
        JRAppContext::setNavigationController(nav);
    }
    ~Stage() { JRAppContext::setNavigationController(nullptr); }
};

// What the system sends for a right click on w at pos, or for the Menu key (reason
// Keyboard) to the focused widget w.
inline void requestContextMenu(QWidget *w, const QPoint &pos, QContextMenuEvent::Reason reason)
{
    QContextMenuEvent event(reason, pos, w->mapToGlobal(pos));
    QCoreApplication::sendEvent(w, &event);
}

inline std::unique_ptr<TestServer> startServer()
{
    auto server = std::make_unique<TestServer>();
    if (server->isRunning())
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(server->baseUrl()));
    // Loopback is all these tests need, whatever the machine's interfaces say.
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    return server;
}

// The ways a failed picture comes back: a pull, the network back, and its failure's
// time running out (shortened from its minute).
inline void addComebackRows(bool timeUp = true)
{
    QTest::addColumn<QString>("when");
    QTest::newRow("a pull") << "pull";
    QTest::newRow("the network back") << "network";
    if (timeUp)
        QTest::newRow("the time up") << "time";
}

// The web services and their pictures through `relay` while this lives, no picture
// held from before, and failures kept half a second when `when` is "time", else far
// longer than a test (so that only the pull or the network can bring them back).
struct PicturesThrough {
    TestServer &server;
    int memory;
    PicturesThrough(TestServer &standIn, jr::test::HoldingRelay &relay, const QString &when)
        : server(standIn), memory(jr::ImageLoader::shared()->failureMemoryMs())
    {
        QVERIFY(relay.start());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(relay.baseUrl()));
        jr::ImageLoader *pictures = jr::ImageLoader::shared();
        pictures->clearMemoryCache();
        pictures->clearDiskCache();
        pictures->setFailureMemoryMs(when == QLatin1String("time") ? 500 : 3600 * 1000);
    }
    ~PicturesThrough()
    {
        jr::ImageLoader::shared()->setFailureMemoryMs(memory);
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(server.baseUrl()));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    }
};

// Pictures: the stand-in's are of one colour (and a band at the bottom). The colour at
// the middle of the one served at `url`, asked for directly.
inline QColor servedColour(TestServer &server, const QUrl &url)
{
    const QImage image = QImage::fromData(server.get(url.path()).body);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// The colour painted now at `point` of the widget.
inline QColor paintedColour(QWidget *widget, const QPoint &point)
{
    return widget->grab(QRect(point, QSize(1, 1))).toImage().pixelColor(0, 0);
}

// Equal but for what scaling a picture may round.
inline bool sameColour(const QColor &a, const QColor &b)
{
    return a.isValid() && b.isValid() && qAbs(a.red() - b.red()) <= 4 && qAbs(a.green() - b.green()) <= 4
        && qAbs(a.blue() - b.blue()) <= 4;
}

// Whether the spy (on ImageLoader::imageLoaded) saw the picture at `url` fail.
inline bool pictureFailed(const QSignalSpy &loaded, const QUrl &url)
{
    return std::any_of(loaded.cbegin(), loaded.cend(), [&url](const QList<QVariant> &args) {
        return args.at(0).toUrl() == url && !args.at(1).toBool();
    });
}

// The network goes and comes back, as the network watcher tells it.
inline void networkGoesAndComesBack()
{
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
    JRReachabilityManger::sharedInstance()->checkNetworkStatus();
    JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
    JRReachabilityManger::sharedInstance()->checkNetworkStatus();
}

} // namespace newstest
