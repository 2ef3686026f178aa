#include "app/AppLauncher.h"

#include "app/AppDelegate.h"
#include "app/AppQuit.h"
#include "app/FontConfigLoad.h"
#include "app/LaunchProbe.h"
#include "app/SessionBusAddress.h"
#include "platform/core/AppConfig.h"
#include "platform/core/FirstFrame.h"
#include "platform/core/IdleMemory.h"
#include "platform/core/LaunchHeap.h"
#include "platform/core/QuitSignals.h"
#include "platform/core/SingleInstance.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/ImageNamed.h"
#include "ui/views/JREmptyStateViews.h"
#include "ui/widgets/JRDrawing.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

AppArguments parseAppArguments(const QStringList &arguments)
{
    AppArguments out;
    out.forwarded << (arguments.isEmpty() ? QStringLiteral("jrapp") : arguments.first());
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        auto valueOf = [&](const QString &option, QString *value) {
            if (a == option && i + 1 < arguments.size()) {
                *value = arguments.at(++i);
                return true;
            }
            if (a.startsWith(option + QLatin1Char('='))) {
                *value = a.mid(option.size() + 1);
                return true;
            }
            return false;
        };
        QString value;
        if (valueOf(QStringLiteral("--server"), &value)) {
            out.serverUrl = value;
        } else if (valueOf(QStringLiteral("--push"), &value)) {
            const QJsonDocument doc = QJsonDocument::fromJson(value.toUtf8());
            if (doc.isObject()) {
                out.push = doc.object().toVariantMap();
                out.forwarded << QStringLiteral("--push") << value;
            }
        } else if (!a.startsWith(QLatin1Char('-')) && !out.url.isValid()) {
            out.url = QUrl(a);
            if (out.url.isValid())
                out.forwarded << a;
        }
    }
    return out;
}

void noteServerKept(const QString &asked, const QString &running)
{
    if (asked.isEmpty())
        return;
    // "http://host:80/" and "http://host" are one server.
    const auto form = [](const QString &address) {
        QUrl url = QUrl(address.trimmed()).adjusted(QUrl::NormalizePathSegments);
        QString path = url.path();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        url.setPath(path);
        if (url.port() == 80 && url.scheme() == QLatin1String("http"))
            url.setPort(-1);
        return url;
    };
    const auto same = [&form](const QString &a, const QString &b) { return form(a) == form(b); };
    if (!running.isEmpty() && same(asked, running))
        return;
    const QByteArray kept = running.isEmpty() ? QByteArray("its own server") : running.toUtf8();
    std::fprintf(stderr, "jrapp: handed over to the running jrapp, which keeps %s; --server %s takes effect only "
                         "when jrapp is not already running\n",
                 kept.constData(), asked.toUtf8().constData());
}

bool installQtTranslations()
{
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    // "qt_zh_CN" gathers qtbase and the other modules' files.
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget *window, std::function<void()> work)
        : QObject(window), m_window(window), m_work(std::move(work))
    {
        // Any widget of the window: a page that covers it whole (the feature pages)
        // leaves the window itself nothing to paint.
        qApp->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, [this] { fallBack(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // After the paint this event starts: the second turn comes after whatever the
        // painted widgets queued for the frame's own end.
        if (event->type() == QEvent::Paint && !m_painted && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_painted = true;
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { finish(); }); });
        }
        return false;
    }

private:
    static constexpr int kLatestMs = 3000;

    // A window that is never painted (started hidden, minimised) still gets it done;
    // one on its way to the screen is waited for, however long a loaded machine
    // holds its paint back, so that nothing overtakes the first frame.
    void fallBack()
    {
        if (!m_painted && m_window->isVisible() && !m_window->isMinimized()) {
            QTimer::singleShot(kLatestMs, this, [this] { fallBack(); });
            return;
        }
        finish();
    }

    void finish()
    {
        if (m_work) {
            auto work = std::move(m_work);
            m_work = nullptr;
            work();
        }
        deleteLater();
    }

    QWidget *m_window; // our parent
    std::function<void()> m_work;
    bool m_painted = false;
};

} // namespace

void runAfterFirstPaint(QWidget *window, std::function<void()> work)
{
    if (!window) {
        QTimer::singleShot(0, qApp, std::move(work));
        return;
    }
    new FirstPaintWatch(window, std::move(work));
}

void installAppFontFallback()
{
    QFont font = QApplication::font();
    // The family the default resolves to: a generic name ("Sans Serif") in a list
    // would be passed over for the first real family, Latin text included.
    QStringList families{QFontInfo(font).family()};
    const QStringList app = jr::appFont(12).families();
    for (const QString &family : app) {
        if (!families.contains(family))
            families << family;
    }
    font.setFamilies(families);
    QApplication::setFont(font);
}

void loadFirstScreenFaces()
{
    // The bar's title, in the face it is drawn with. The tabs' bold titles are not: the
    // buttons show what they drew at the last start (JRTabPaintCache) and read their
    // face after the first frame.
    QFontMetricsF(jr::appFont(20)).boundingRect(QString::fromUtf8("资讯"));
}

QStringList firstScreenPictures()
{
    return {
        // The bars: the back button's two states, the bar buttons' backgrounds, the
        // button that opens the drawer (我的).
        QStringLiteral("back_a"), QStringLiteral("back_ina"), QStringLiteral("bar_button_item"),
        QStringLiteral("bar_button_item_s"), QString::fromUtf8("个人中心_a"),
        // The news rows: the thumbnail's stand-in and the read-count icon (drawn when missing).
        QStringLiteral("consulting_a"), QStringLiteral("pingluncount_a"),
        // The carousel's stand-in, drawn until its pictures are read: a JPEG decoded in
        // the first paint otherwise.
        QStringLiteral("consutingFocusDefaultImage.jpg"),
        // The tab bar: the selected tab's background and the five icons.
        QStringLiteral("bg_ina"), QStringLiteral("zx_ina"), QStringLiteral("gkk_a"), QStringLiteral("learnClass_a"),
        QString::fromUtf8("发现_a"), QStringLiteral("exercises_a"),
    };
}

int runApplication(int argc, char **argv)
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // No shared GL context here: it would start a GL stack at every launch. The
    // web module starts the engine in its own way when a page is first shown.
    QApplication qapp(argc, argv);
    // Destroyed before the application: its font database, gone with it, frees the
    // font configuration that thread may still be making (a start that hands over
    // leaves at once).
    const struct FontLoadJoined {
        ~FontLoadJoined() { finishFontConfigLoad(); }
    } fontLoadJoined;
    markLaunch("application");
    // Name and organisation first: the per-user folders (settings, caches, the
    // single-instance socket) are derived from them.
    QApplication::setApplicationName(QStringLiteral("jrapp"));
    QApplication::setOrganizationName(QStringLiteral("jrapp"));
    QApplication::setApplicationDisplayName(QString::fromUtf8("金融考试学习"));
    QApplication::setApplicationVersion(QStringLiteral(JRAPP_VERSION));

    const AppArguments args = parseAppArguments(qapp.arguments());
    if (!args.serverUrl.isEmpty())
        qapp.setProperty("jrServerUrl", args.serverUrl);

    // One process per data folder: a second start hands its push or URL (or
    // just itself) to the running app and leaves, before touching any file.
    jr::SingleInstance instance;
    const auto dataFolder = [] {
        return QDir::toNativeSeparators(QFileInfo(jr::SingleInstance::lockFilePath()).absolutePath());
    };
    switch (instance.claim(args.forwarded)) {
    case jr::SingleInstance::Claim::Primary:
        // Told to later starts, which are answered once the event loop runs.
        instance.setServerAddress(args.serverUrl.isEmpty() ? jr::AppConfig::string(QStringLiteral("server/baseUrl"))
                                                           : args.serverUrl);
        break;
    case jr::SingleInstance::Claim::HandedOver:
        noteServerKept(args.serverUrl, instance.runningServerAddress());
        return 0;
    case jr::SingleInstance::Claim::Busy:
        std::fprintf(stderr, "jrapp: %s is in use by another jrapp that does not answer\n", qPrintable(dataFolder()));
        return 1;
    case jr::SingleInstance::Claim::Unreachable:
        std::fprintf(stderr, "jrapp: %s is in use by another jrapp that cannot be reached (%s); nothing was handed to it\n",
                     qPrintable(dataFolder()), qPrintable(instance.unreachableReason()));
        return 1;
    }

    markLaunch("instance");
    if (!installQtTranslations())
        qWarning("jrapp: Qt's Chinese translations are not installed (qt6-translations-l10n)");
    jr::quitOnSignals();
    // What no one sees on the first screen waits until it is out.
    jr::holdUntilFirstFrame();
    CircleView::installAsPullIndicator();
    jr::Application *app = jr::Application::shared();
    jr::preloadImagesNamed(firstScreenPictures());
    // The first font asked for: everything above ran beside the font configuration's load.
    finishFontConfigLoad();
    // The first screen's faces (a CJK face is the slowest thing its text asks for), read
    // while the session bus is looked up; then the address, before the first widget.
    loadFirstScreenFaces();
    finishSessionBusLookup();
    // The first screen's texts all name the app's face; the default font's fallback
    // (whose lookup makes a font engine of its own) is for the screens after it.
    jr::afterFirstFrame(app, installAppFontFallback);
    markLaunch("fonts");
    AppDelegate delegate;
    app->setDelegate(&delegate);
    QObject::connect(&instance, &jr::SingleInstance::pushReceived, app,
                     [app](const QVariantMap &payload) { app->deliverRemoteNotification(payload); });
    QObject::connect(&instance, &jr::SingleInstance::urlReceived, app, [app](const QUrl &url) { app->openURL(url); });
    QObject::connect(&instance, &jr::SingleInstance::activationRequested, &delegate, [&delegate] {
        QWidget *window = delegate.window();
        if (!window)
            return;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    });

    QVariantMap launchOptions;
    if (!args.push.isEmpty())
        launchOptions.insert(QStringLiteral("remoteNotification"), args.push);
    if (args.url.isValid())
        launchOptions.insert(QStringLiteral("url"), args.url);
    delegate.didFinishLaunchingWithOptions(launchOptions);
    installQuitShortcut(delegate.window());
    markLaunch("launched");
    runAfterFirstPaint(delegate.window(), [window = QPointer<QWidget>(delegate.window())] {
        jr::endLaunchHeap();
        jr::firstFrameShown();
        jr::releaseIdleMemoryWhenQuiet(window);
    });
    installLaunchProbe(&delegate);
    // A URL that started the app still reaches the sharing kit; a launching push is not routed.
    if (args.url.isValid())
        app->openURL(args.url);

    const int code = qapp.exec();
    app->setDelegate(nullptr);
    return code;
}
