#include "ui/widgets/JRHUDManager.h"

#include "platform/widgets/Accessibility.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ProgressHUD.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/ViewTag.h"
#include "platform/widgets/Window.h"
#include "ui/core/JRColor.h"
#include "ui/core/Util.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QTimer>

using jr::ProgressHUD;

namespace {

constexpr const char *kToastFontFamily = "FZLTHJW--GB1-0";

// The window toasts go on, and where dismissAll looks: the key window, else the
// first visible top-level window of the application.
QWidget *keyOrFirstWindow()
{
    if (QWidget *key = jr::Window::keyWindow())
        return key;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (w->isVisible() && w->isWindow() && w->windowType() != Qt::Popup
            && w->windowType() != Qt::ToolTip)
            return w;
    }
    return nullptr;
}

// Every toast currently laid on window (normally one; two for a moment while one replaces another).
QList<ProgressHUD *> toastsIn(QWidget *window)
{
    QList<ProgressHUD *> found;
    if (!window)
        return found;
    for (QObject *child : window->children()) {
        auto *hud = qobject_cast<ProgressHUD *>(child);
        if (hud && jr::viewTag(hud) == JRHUDManager::kToastTag)
            found << hud;
    }
    return found;
}

QFont toastFont()
{
    QFont f = QApplication::font();
    if (Util::interfaceIdiom() != 1) {
        // The named face when installed, else a CJK face of the system.
        f.setFamilies({QString::fromLatin1(kToastFontFamily), QStringLiteral("Noto Sans CJK SC"),
                       QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
                       QStringLiteral("Droid Sans Fallback")});
    }
    f.setPixelSize(14);
    return f;
}

// A custom view handed over for a HUD that is never made: nobody else would free it.
void dropOrphan(QWidget *customView)
{
    if (customView && !customView->parent())
        delete customView;
}

int toMs(double seconds)
{
    return qMax(0, int(qRound(seconds * 1000.0)));
}

// Less than this left of a result's time is not worth a toast of its own.
constexpr qint64 kShortestRestMs = 500;

// What a HUD tells, as one text: its title, and its detail line under it.
QString toldText(const ProgressHUD *hud)
{
    QStringList parts;
    for (const QString &t : {hud->labelText(), hud->detailsLabelText()})
        if (!t.trimmed().isEmpty())
            parts << t.trimmed();
    return parts.join(QLatin1Char('\n'));
}

} // namespace

JRHUDManager *JRHUDManager::sharedInstance()
{
    static JRHUDManager *instance = [] {
        auto *m = new JRHUDManager;
        // Lives as long as the process, on the GUI thread whoever asked first.
        if (QCoreApplication *app = QCoreApplication::instance())
            m->moveToThread(app->thread());
        return m;
    }();
    return instance;
}

JRHUDManager::JRHUDManager()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::orientationChanged, this,
                [this](Qt::ScreenOrientation) { didChangeStatusBarOrientation(); });
    }
}

JRHUDManager::~JRHUDManager()
{
    if (m_progressHUD)
        m_progressHUD->removeFromSuperview();
}

// Widgets live on the GUI thread: calls from elsewhere are carried over to it.
#define JR_ON_MAIN_THREAD(...)                                                                     \
    if (QThread::currentThread() != thread()) {                                                    \
        QMetaObject::invokeMethod(this, [=, this] { __VA_ARGS__; }, Qt::QueuedConnection);          \
        return;                                                                                    \
    }

struct JRHUDManager::Reading {
    QString text;
    QDeadlineTimer until;
    bool replaced = false; // a newer HUD took its place: its news is older than what shows
    bool over = false;
};

double JRHUDManager::readingTime(const QString &text)
{
    qsizetype characters = 0;
    for (const QChar c : text)
        characters += c.isSpace() ? 0 : 1;
    return qMin(6.0, 2.0 + 0.1 * double(characters));
}

void JRHUDManager::keepUntilRead(ProgressHUD *hud, double seconds)
{
    auto reading = std::make_shared<Reading>();
    reading->text = toldText(hud);
    reading->until = QDeadlineTimer(toMs(seconds));
    const QObject *key = hud;
    m_reading.insert(key, reading);
    const auto carryOn = [this, key, reading] {
        if (reading->over)
            return;
        reading->over = true;
        m_reading.remove(key);
        if (reading->replaced || reading->text.isEmpty())
            return;
        // Once what went with it is gone: a window being torn down takes no toast.
        QMetaObject::invokeMethod(this, [this, reading] {
            const qint64 left = reading->until.remainingTime();
            if (left < kShortestRestMs)
                return;
            // A toast told since is newer news: it is not put away for the older.
            for (ProgressHUD *toast : toastsIn(keyOrFirstWindow()))
                if (toast->isShowing())
                    return;
            showToast(reading->text, double(left) / 1000.0, false);
        }, Qt::QueuedConnection);
    };
    connect(hud, &ProgressHUD::hudWasHidden, this, carryOn);
    connect(hud, &QObject::destroyed, this, carryOn);
}

void JRHUDManager::letThrough(ProgressHUD *hud)
{
    if (hud)
        hud->setUserInteractionEnabled(false);
}

ProgressHUD *JRHUDManager::createHUD(QWidget *view, QWidget *customView, int mode, const QString &title,
                                     const QString &detailTitle)
{
    if (m_progressHUD) {
        // Replaced at once, without a hide animation.
        ProgressHUD *old = m_progressHUD;
        if (const auto reading = m_reading.value(old))
            reading->replaced = true;
        m_progressHUD.clear();
        old->removeFromSuperview();
    }
    auto *hud = new ProgressHUD(view);
    m_progressHUD = hud;
    jr::setViewTag(hud, kHUDTag);
    connect(hud, &ProgressHUD::hudWasHidden, this, &JRHUDManager::hudWasHidden);
    hud->setCustomView(customView);
    hud->setMode(mode);
    hud->setLabelText(title);
    hud->setDetailsLabelText(detailTitle);
    return hud;
}

void JRHUDManager::scheduleResultStep(ProgressHUD *hud, double delaySeconds, HUDBlock block)
{
    // The text stays until read, however short the caller's time; the step at that time
    // belongs to the HUD it was scheduled for, never a newer one that replaced it.
    const double shownFor = qMax(delaySeconds, readingTime(toldText(hud)));
    hud->hide(true, shownFor);
    keepUntilRead(hud, shownFor);
    QPointer<ProgressHUD> own(hud);
    QTimer::singleShot(toMs(delaySeconds), this, [own, block = std::move(block)] {
        letThrough(own);
        if (block)
            block();
    });
}

// Shown once the caller's turn of the event loop is over, if nothing replaced it by then.
void JRHUDManager::showOnNextTurn(ProgressHUD *hud)
{
    hud->holdInputUntilShown();
    QPointer<ProgressHUD> own(hud);
    QMetaObject::invokeMethod(this, [this, own] {
        if (own && own == m_progressHUD)
            own->show(true);
    }, Qt::QueuedConnection);
}

struct JRHUDManager::Handle::State {
    QPointer<ProgressHUD> hud;
    bool made = false;  // a HUD was laid for it
    bool ended = false; // its request is over: a showing still queued lays nothing
    ~State();
};

// The last holder let go without ending it (a completion that returned early, a
// reply that was superseded, a request dropped unanswered): the HUD goes with it.
JRHUDManager::Handle::State::~State()
{
    if (ended || !hud || !QCoreApplication::instance())
        return;
    QPointer<ProgressHUD> own = hud;
    JRHUDManager *manager = sharedInstance();
    const auto end = [manager, own] {
        if (own && own == manager->progressHUD())
            own->hide(true);
    };
    if (QThread::currentThread() == manager->thread())
        end();
    else
        QMetaObject::invokeMethod(manager, end, Qt::QueuedConnection);
}

bool JRHUDManager::Handle::isUp() const
{
    return m_state && m_state->hud && m_state->hud == sharedInstance()->progressHUD();
}

JRHUDManager::Handle JRHUDManager::progressHUDOnView(QWidget *view, QWidget *customView, int mode,
                                                     const QString &title, const QString &detailTitle)
{
    Handle handle;
    handle.m_state = std::make_shared<Handle::State>();
    raiseWaitingHUD(handle, view, customView, mode, title, detailTitle);
    return handle;
}

void JRHUDManager::raiseWaitingHUD(const Handle &handle, QWidget *view, QWidget *customView, int mode,
                                   const QString &title, const QString &detailTitle)
{
    QPointer<QWidget> v(view), cv(customView);
    JR_ON_MAIN_THREAD(raiseWaitingHUD(handle, v, cv, mode, title, detailTitle))
    if (!view || handle.m_state->ended) {
        dropOrphan(customView);
        return;
    }
    ProgressHUD *hud = createHUD(view, customView, mode, title, detailTitle);
    handle.m_state->hud = hud;
    handle.m_state->made = true;
    showOnNextTurn(hud);
}

void JRHUDManager::progressHUDOnView(QWidget *view, QWidget *customView, int mode, const QString &title,
                                     const QString &detailTitle, HUDBlock block)
{
    QPointer<QWidget> v(view), cv(customView);
    JR_ON_MAIN_THREAD(if (v) progressHUDOnView(v, cv, mode, title, detailTitle, block))
    if (!view) {
        dropOrphan(customView);
        return;
    }
    ProgressHUD *hud = createHUD(view, customView, mode, title, detailTitle);
    hud->show(true);
    scheduleResultStep(hud, kResultDelay, std::move(block));
}

void JRHUDManager::showHUDOnView(QWidget *view, const QString &successTitle, HUDBlock block)
{
    showHUDOnView(view, successTitle, kResultDelay, std::move(block));
}

void JRHUDManager::showHUDOnView(QWidget *view, const QString &successTitle, double delay, HUDBlock block)
{
    QPointer<QWidget> v(view);
    JR_ON_MAIN_THREAD(if (v) showHUDOnView(v, successTitle, delay, block))
    if (!view)
        return;
    ProgressHUD *hud = createHUD(view, nullptr, ProgressHUD::Text, successTitle, QString());
    hud->show(true);
    scheduleResultStep(hud, delay, std::move(block));
}

void JRHUDManager::showHUDOnViewErrorTitle(QWidget *view, const QString &errorTitle, HUDBlock block)
{
    showHUDOnViewErrorTitle(view, errorTitle, QString(), kResultDelay, std::move(block));
}

void JRHUDManager::showHUDOnViewErrorTitle(QWidget *view, const QString &errorTitle, const QString &cause,
                                           double delay, HUDBlock block)
{
    QPointer<QWidget> v(view);
    JR_ON_MAIN_THREAD(if (v) showHUDOnViewErrorTitle(v, errorTitle, cause, delay, block))
    if (!view)
        return;
    ProgressHUD *hud = createHUD(view, nullptr, ProgressHUD::Text, errorTitle, cause);
    showOnNextTurn(hud);
    scheduleResultStep(hud, delay, std::move(block));
}

void JRHUDManager::progressHUDDismiss(const Handle &handle, bool animated, double afterDelay, QWidget *customView,
                                      int mode, const QString &title, const QString &detailTitle, HUDBlock block)
{
    endWithResult(handle, animated, afterDelay, customView, mode, title, detailTitle, std::move(block), true);
}

void JRHUDManager::progressHUDNotice(const Handle &handle, double afterDelay, QWidget *customView, int mode,
                                     const QString &title, const QString &detailTitle, HUDBlock block)
{
    endWithResult(handle, true, afterDelay, customView, mode, title, detailTitle, std::move(block), false);
}

void JRHUDManager::endWithResult(const Handle &handle, bool animated, double afterDelay, QWidget *customView,
                                 int mode, const QString &title, const QString &detailTitle, HUDBlock block,
                                 bool holdsBack)
{
    QPointer<QWidget> cv(customView);
    JR_ON_MAIN_THREAD(endWithResult(handle, animated, afterDelay, cv, mode, title, detailTitle, block, holdsBack))
    const auto &state = handle.m_state;
    if (!state || !state->made) {
        dropOrphan(customView);
        return;
    }
    state->ended = true;
    ProgressHUD *hud = handle.isUp() ? state->hud.data() : nullptr;
    QPointer<QWidget> host = hud ? hud->parentWidget() : nullptr;
    if (!host || !host->isVisible()) {
        // Its HUD went with the screen that was left, or another request's took its
        // place: the outcome is told where the user is now, and the step after it runs.
        dropOrphan(customView);
        if (hud)
            hud->hide(false);
        if (const QString text = title.isEmpty() ? detailTitle : title; !text.isEmpty())
            totastWithMessage(text, kToastDelay);
        QTimer::singleShot(toMs(kResultDelay), this, [block = std::move(block)] {
            if (block)
                block();
        });
        return;
    }
    hud->setCustomView(customView);
    hud->setMode(mode);
    hud->setLabelText(title);
    hud->setDetailsLabelText(detailTitle);
    const double shownFor = qMax(afterDelay, readingTime(toldText(hud)));
    hud->hide(animated, shownFor);
    keepUntilRead(hud, shownFor);
    if (!holdsBack) {
        // It holds nothing: the screen (and its way back) is the user's again.
        letThrough(hud);
        QTimer::singleShot(toMs(kResultDelay), this, [block = std::move(block)] {
            if (block)
                block();
        });
        return;
    }
    // The block follows the reply by 1.5 s whatever the display time. The way back
    // stays held until the block has run, as it often leaves the screen itself; a
    // result still up after it is a notice that the mouse and the keys pass.
    jr::NavigationController::holdBack(host);
    QPointer<ProgressHUD> own(hud);
    QTimer::singleShot(toMs(kResultDelay), this, [host, own, block = std::move(block)] {
        letThrough(own);
        // The step first: a way back pressed meanwhile is done after it, unless it left.
        if (block)
            block();
        jr::NavigationController::releaseBack(host);
    });
}

void JRHUDManager::progressHUDDismissWithText(const Handle &hud, const QString &text, HUDBlock block, double afterDelay)
{
    progressHUDDismiss(hud, true, afterDelay, nullptr, ProgressHUD::Text, text, QString(), std::move(block));
}

void JRHUDManager::progressHUDDismiss(const Handle &handle)
{
    JR_ON_MAIN_THREAD(progressHUDDismiss(handle))
    if (!handle.m_state)
        return;
    handle.m_state->ended = true;
    if (handle.isUp())
        handle.m_state->hud->hide(true);
}

void JRHUDManager::hudWasHidden(ProgressHUD *hud)
{
    // Only the current HUD's own notice forgets it; an older HUD finishing late
    // must not take the newer one with it.
    if (!hud || hud != m_progressHUD)
        return;
    m_progressHUD.clear();
    hud->removeFromSuperview();
}

void JRHUDManager::didChangeStatusBarOrientation()
{
    resizeTotast();
}

// A toast hides no list's last row ("没有更多数据！" comes just as the reader reaches
// it): a list at its end under the toast moves its rows up clear of it while it shows.
void JRHUDManager::keepListEndsClear(ProgressHUD *toast, QWidget *window)
{
    constexpr int kAir = 6;
    const QRect panel = toast->panelRect().translated(toast->mapTo(window, QPoint(0, 0)));
    const auto lists = window->findChildren<jr::RefreshableListView *>();
    for (jr::RefreshableListView *list : lists) {
        if (!list->isVisible())
            continue;
        const QWidget *rows = list->viewport();
        const QRect area(rows->mapTo(window, QPoint(0, 0)), rows->size());
        // Down to the list's bottom: a toast over what an earlier one keeps clear takes its place.
        const QRect reach(area.topLeft(), QPoint(area.right(), list->mapTo(window, QPoint(0, list->height() - 1)).y()));
        if (reach.intersects(panel))
            list->keepEndClearOf(panel.top() - area.top() - kAir, toast);
    }
}

qreal JRHUDManager::toastYOffset(qreal windowHeight)
{
    return (windowHeight - 44) / 2 - 59;
}

void JRHUDManager::resizeTotast()
{
    QWidget *window = keyOrFirstWindow();
    for (ProgressHUD *toast : toastsIn(window))
        toast->setYOffset(toastYOffset(window->height()));
}

void JRHUDManager::watchWindow(QWidget *window)
{
    if (m_watchedWindow == window)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window;
    if (window)
        window->installEventFilter(this);
}

bool JRHUDManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] { resizeTotast(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void JRHUDManager::totastWithMessage(const QString &message, double delay)
{
    JR_ON_MAIN_THREAD(totastWithMessage(message, delay))
    showToast(message, qMax(delay, readingTime(message)), true);
}

ProgressHUD *JRHUDManager::showToast(const QString &message, double seconds, bool told)
{
    QWidget *window = keyOrFirstWindow();
    if (!window)
        return nullptr;
    for (ProgressHUD *old : toastsIn(window))
        old->hide(false, 0);

    auto *toast = new ProgressHUD(window);
    toast->setAlpha(0.7);
    toast->setColor(colorWithHexString(QStringLiteral("000000")));
    toast->setDetailsLabelFont(toastFont());
    toast->setMode(ProgressHUD::Text);
    toast->setDetailsLabelText(message);
    toast->setHorizontalMargin(33);
    toast->setVerticalMargin(14);
    toast->setYOffset(toastYOffset(window->height()));
    toast->setRemoveFromSuperViewOnHide(true);
    toast->setUserInteractionEnabled(false);
    jr::setViewTag(toast, kToastTag);
    // The rest of a result already told: shown, not told twice.
    jr::a11y::setQuiet(toast, !told);
    toast->show(true);
    toast->hide(true, seconds);
    watchWindow(window);
    keepListEndsClear(toast, window);
    return toast;
}

void JRHUDManager::totastOnView(QWidget *view, const QString &message)
{
    totastOnView(view, message, kToastDelay);
}

void JRHUDManager::totastOnView(QWidget *, const QString &message, double delay)
{
    sharedInstance()->totastWithMessage(message, delay);
}

void JRHUDManager::dismissAll()
{
    QWidget *window = keyOrFirstWindow();
    if (!window)
        return;
    for (int tag : {kAlertTag, kSecondAlertTag}) {
        if (auto *alert = qobject_cast<jr::AlertView *>(jr::viewWithTag(window, tag)))
            alert->dismiss();
    }
}

void JRHUDManager::dismissTotast()
{
    for (ProgressHUD *toast : toastsIn(keyOrFirstWindow()))
        toast->hide(false);
}
