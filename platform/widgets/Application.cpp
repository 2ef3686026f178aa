/*
 * Runs the app's lifecycle state machine on top of Qt. Qt application-state changes and top-level
 * window show, hide and state events all lead to platformChanged(), which reads the state from the
 * platform and walks to it one step at a time in moveTo(). Each step calls the delegate and emits
 * applicationStateChanged. Entering Background starts the background-task and keep-alive timers,
 * and leaving it stops them. Once a test has forced a state or the app is quitting, platform
 * changes are ignored. The object also keeps a persisted device token and the badge, and forwards
 * pushes and URLs to the delegate.
 */
#include "platform/widgets/Application.h"

#include "platform/core/PrivateFiles.h"

#include "platform/widgets/FocusRing.h"

#include "platform/core/UserDefaults.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace jr {

Q_LOGGING_CATEGORY(lcApp, "jr.application")

namespace {

// Keep-alive periods shorter than this many seconds are refused.
constexpr int kMinimumKeepAliveSeconds = 600;
// The token is filled as 32-bit words, so its length must stay a multiple of 4. Its hex form on
// disk is 64 characters.
constexpr int kTokenBytes = 32;
// The token in hex and a line end; anything much longer is not ours.
constexpr qint64 kMaxTokenFileBytes = 1024;

// Top-level window state changes (minimise / restore) re-evaluate the state.
class WindowStateWatcher : public QObject {
public:
    explicit WindowStateWatcher(std::function<void()> changed, QObject *parent)
        : QObject(parent)
        , m_changed(std::move(changed))
    {
    }

protected:
    // Sees every event in the app, but only top-level widgets trigger a check. The callback is
    // deferred to the next event-loop turn so the window's new state is settled when
    // platformState() reads it. It returns false, so no event is consumed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto t = event->type();
        if ((t == QEvent::WindowStateChange || t == QEvent::Show || t == QEvent::Hide) && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow())
            QTimer::singleShot(0, this, [this] { m_changed(); });
        return false;
    }

private:
    std::function<void()> m_changed;
};

} // namespace

Application *Application::shared()
{
    // Created on the first call and parented to qApp. The QPointer clears if that object is
    // destroyed, so a stale pointer is never returned.
    static QPointer<Application> app;
    if (!app) {
        Q_ASSERT(qApp);
        app = new Application(qApp);
    }
    return app;
}

Application::Application(QObject *parent)
    : QObject(parent)
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { platformChanged(); });
    qApp->installEventFilter(new WindowStateWatcher([this] { platformChanged(); }, this));
    FocusRing::install();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // With m_terminating set, platformChanged() ignores the window events that quitting
        // produces, so no resign or background calls follow willTerminate.
        m_terminating = true;
        stopBackgroundClocks();
        if (m_delegate)
            m_delegate->applicationWillTerminate(this);
    });
    m_keepAliveTimer = new QTimer(this);
    connect(m_keepAliveTimer, &QTimer::timeout, this, [this] {
        // Checked on each tick, so the handler runs only while the app is in Background.
        if (m_keepAlive && m_state == Background)
            m_keepAlive();
    });
    // The first activation comes from the event loop, after the launch code ran.
    QTimer::singleShot(0, this, [this] { platformChanged(); });
}

Application::State Application::platformState() const
{
    switch (QGuiApplication::applicationState()) {
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        return Background;
    default:
        break;
    }
    // Minimising every visible window sends the app to the background.
    bool anyWindow = false;
    // Only jr::Window top-levels that are visible or minimised count. Example: with two windows,
    // one minimised and one shown, the app is Active or Inactive; with both minimised, it is
    // Background. With no Window at all, the platform state alone decides.
    bool allMinimised = true;
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (!qobject_cast<Window *>(w))
            continue;
        if (!w->isVisible() && !w->isMinimized())
            continue;
        anyWindow = true;
        if (!w->isMinimized())
            allMinimised = false;
    }
    if (anyWindow && allMinimised)
        return Background;
    return QGuiApplication::applicationState() == Qt::ApplicationActive ? Active : Inactive;
}

void Application::platformChanged()
{
    if (m_forced || m_terminating)
        return;
    moveTo(platformState());
}

void Application::setApplicationStateForTesting(State state)
{
    m_forced = true;
    moveTo(state);
}

void Application::enterState(State state)
{
    // Repeated states are dropped, so duplicate platform events emit no signal and restart no
    // clocks.
    if (m_state == state)
        return;
    const State before = m_state;
    m_state = state;
    // Clocks start on entering Background and stop only when leaving it. A move between Active and
    // Inactive touches neither.
    if (state == Background)
        startBackgroundClocks();
    else if (before == Background)
        stopBackgroundClocks();
    Q_EMIT applicationStateChanged(state);
}

void Application::moveTo(State target)
{
    // Steps in the platform's order; the state during each call is the one
    // the app is leaving for resign / foreground and the new one otherwise.
    while (m_state != target) {
        // Re-read at each step, so a delegate replaced inside a callback gets the next
        // announcements.
        ApplicationDelegate *d = m_delegate;
        switch (m_state) {
        case Active:
            if (d)
                d->applicationWillResignActive(this);
            // Example: Active to Background takes two passes. First willResignActive runs and the
            // state becomes Inactive; then the state becomes Background and didEnterBackground
            // runs. Listeners get applicationStateChanged for Inactive, then for Background.
            enterState(Inactive);
            break;
        case Inactive:
            if (target == Active) {
                enterState(Active);
                if (d)
                    d->applicationDidBecomeActive(this);
            } else {
                enterState(Background);
                if (d)
                    d->applicationDidEnterBackground(this);
            }
            break;
        case Background:
            if (d)
                d->applicationWillEnterForeground(this);
            enterState(Inactive);
            break;
        }
    }
}

void Application::setApplicationIconBadgeNumber(int number)
{
    // Negative numbers are stored as 0. The signal fires only on a real change.
    number = qMax(0, number);
    if (number == m_badge)
        return;
    m_badge = number;
    Q_EMIT badgeNumberChanged(number);
}

QByteArray Application::deviceToken()
{
    if (!m_token.isEmpty())
        return m_token;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = QDir(dir).filePath(QStringLiteral("device-token"));
    QByteArray text;
    // A stored token is used only if its trimmed hex decodes to exactly 32 bytes. Anything else is
    // replaced by a newly generated token.
    if (PrivateFiles::readOrSetAside(path, kMaxTokenFileBytes, &text)) {
        if (const QByteArray stored = QByteArray::fromHex(text.trimmed()); stored.size() == kTokenBytes)
            m_token = stored;
    }
    if (m_token.isEmpty()) {
        QByteArray token(kTokenBytes, Qt::Uninitialized);
        QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(token.data()),
                                             reinterpret_cast<quint32 *>(token.data() + token.size()));
        m_token = token;
        PrivateFiles::makeDir(dir);
        // If the write fails, the new token is still cached, so it stays the same for this process
        // but not across starts.
        if (!PrivateFiles::writeRegular(path, token.toHex()))
            qCWarning(lcApp) << "device token could not be stored; it will change on the next start";
    }
    return m_token;
}

void Application::registerForRemoteNotifications(int mask)
{
    m_notificationTypes = mask;
    // Each call schedules one delivery. The token is fetched in the deferred call, so the delegate
    // is never called from inside this function.
    QTimer::singleShot(0, this, [this] {
        const QByteArray token = deviceToken();
        if (m_delegate)
            m_delegate->didRegisterForRemoteNotificationsWithDeviceToken(this, token);
    });
}

void Application::deliverRemoteNotification(const QVariantMap &payload)
{
    if (m_delegate)
        m_delegate->didReceiveRemoteNotification(this, payload);
}

bool Application::openURL(const QUrl &url, const QString &sourceApp)
{
    return m_delegate ? m_delegate->openURL(this, url, sourceApp) : false;
}

int Application::supportedInterfaceOrientations(Window *window) const
{
    // Without a delegate, only portrait is allowed. The const_cast is there because the delegate
    // takes a non-const Application.
    return m_delegate ? m_delegate->supportedInterfaceOrientations(const_cast<Application *>(this), window)
                      : OrientationMaskPortrait;
}

quint64 Application::beginBackgroundTask(std::function<void()> expirationHandler)
{
    // Ids start at 1, so kInvalidBackgroundTask (0) is never handed out.
    const quint64 id = m_nextTask++;
    Task task;
    task.expiry = std::move(expirationHandler);
    task.timer = new QTimer(this);
    task.timer->setSingleShot(true);
    connect(task.timer, &QTimer::timeout, this, [this, id] {
        auto it = m_tasks.find(id);
        if (it == m_tasks.end())
            return;
        // Copied first because the handler may call endBackgroundTask(id) and erase the entry it
        // lives in. The endBackgroundTask() call below is then a no-op.
        const std::function<void()> expiry = it->expiry;
        if (expiry)
            expiry();
        // A handler that forgot to end its task must not keep it forever.
        endBackgroundTask(id);
    });
    m_tasks.insert(id, task);
    // For a task begun while the app is in front, startBackgroundClocks() starts the timer once
    // the app goes to the background.
    if (m_state == Background)
        task.timer->start(m_backgroundLimitMs);
    return id;
}

void Application::endBackgroundTask(quint64 identifier)
{
    auto it = m_tasks.find(identifier);
    if (it == m_tasks.end())
        return;
    QTimer *timer = it->timer;
    m_tasks.erase(it);
    if (timer) {
        timer->stop();
        // Deleted later because this may run inside that timer's own timeout.
        timer->deleteLater();
    }
}

bool Application::setKeepAliveTimeout(int seconds, std::function<void()> handler)
{
    // A refused call leaves any earlier handler and period in place.
    if (seconds < kMinimumKeepAliveSeconds || !handler)
        return false;
    m_keepAlive = std::move(handler);
    m_keepAliveSeconds = seconds;
    m_keepAliveTimer->setInterval(m_keepAliveTestMs > 0 ? m_keepAliveTestMs : seconds * 1000);
    if (m_state == Background)
        m_keepAliveTimer->start();
    return true;
}

void Application::clearKeepAliveTimeout()
{
    m_keepAlive = {};
    m_keepAliveTimer->stop();
}

void Application::setKeepAliveIntervalForTesting(int ms)
{
    // Negative values count as 0, which restores the real period. The interval changes now only if
    // a timeout was set before.
    m_keepAliveTestMs = qMax(0, ms);
    if (m_keepAliveSeconds > 0)
        m_keepAliveTimer->setInterval(m_keepAliveTestMs > 0 ? m_keepAliveTestMs : m_keepAliveSeconds * 1000);
}

void Application::startBackgroundClocks()
{
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        // Running timers are left alone, and stopped ones restart with the full limit. Each stay
        // in the background therefore gets the whole limit again, not the time that remained.
        // Example: after 60 s in the background, a return to the front and another move to the
        // background, the task again has 180 s.
        if (it->timer && !it->timer->isActive())
            it->timer->start(m_backgroundLimitMs);
    }
    if (m_keepAlive)
        m_keepAliveTimer->start();
}

void Application::stopBackgroundClocks()
{
    // Back in front, running tasks no longer count down.
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->timer)
            it->timer->stop();
    }
    m_keepAliveTimer->stop();
}

int Application::interfaceIdiom()
{
    // The environment wins: JR_IDIOM=" Pad " gives pad even if the setting says phone. Any other
    // environment value falls through to the setting, where anything but "pad" or "1" gives phone.
    const QByteArray env = qgetenv("JR_IDIOM").trimmed().toLower();
    if (env == "pad")
        return IdiomPad;
    if (env == "phone")
        return IdiomPhone;
    const QVariant setting = UserDefaults::standard().objectForKey(QStringLiteral("interfaceIdiom"));
    const QString text = setting.toString().trimmed().toLower();
    if (text == QLatin1String("pad") || text == QLatin1String("1"))
        return IdiomPad;
    return IdiomPhone;
}

} // namespace jr
