#pragma once

#include "platform/widgets/ProgressHUD.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// The one service through which screens show progress, results and short messages:
// at most one HUD over a caller's view, and toasts on the key window.
//
// A delayed hide or block belongs to the HUD that scheduled it: when a newer HUD has
// replaced it in the meantime, the newer one stays up (the block still runs on time).
// In the same way a request's HUD is ended through the handle its showing returned,
// never as "whatever HUD is up": a reply landing late cannot take down the HUD of
// another screen's request. The handle owns its HUD: when the last copy goes (the
// completion that held it has run, or was dropped with its request) the HUD goes
// too, unless it was handed on to a result first.
class JRHUDManager : public QObject {
    Q_OBJECT
public:
    using HUDBlock = std::function<void()>;

    // The HUD one progressHUDOnView raised. Copies name the same HUD, which lasts no
    // longer than the last of them; an empty handle names none.
    class Handle {
    public:
        Handle() = default;
        // Its HUD is the manager's current one (shown, or about to be).
        bool isUp() const;

    private:
        friend class JRHUDManager;
        struct State;
        std::shared_ptr<State> m_state;
    };

    static constexpr int kToastTag = 3001;
    static constexpr int kAlertTag = 3002;
    static constexpr int kHUDTag = 3003;
    static constexpr int kSecondAlertTag = 3004;
    static constexpr double kResultDelay = 1.5;  // seconds
    static constexpr double kToastDelay = 1.0;   // seconds
    static constexpr double kReasonDelay = 3.0;  // a failure with its cause: long enough to read

    // How long a told text stays on screen at least, whatever shorter time its caller
    // asked for: 2 s, and 0.1 s more for each character, at most 6 s. A result whose
    // screen goes sooner stays that long as a toast.
    static double readingTime(const QString &text);

    static JRHUDManager *sharedInstance();

    // The current HUD; null before the first and once it has finished hiding.
    jr::ProgressHUD *progressHUD() const { return m_progressHUD.data(); }

    // Shown on the next turn of the event loop (it holds the view's input from now);
    // stays until dismissed through the handle, or until its last copy is gone.
    [[nodiscard]] Handle progressHUDOnView(QWidget *view, QWidget *customView, int mode, const QString &title,
                                           const QString &detailTitle);
    // Shown at once; hidden 1.5 s later, then block runs.
    void progressHUDOnView(QWidget *view, QWidget *customView, int mode, const QString &title,
                           const QString &detailTitle, HUDBlock block);
    // Text result (mode 4): hidden 1.5 s (or delay s) later, then block runs.
    void showHUDOnView(QWidget *view, const QString &successTitle, HUDBlock block);
    void showHUDOnView(QWidget *view, const QString &successTitle, double delay, HUDBlock block);
    void showHUDOnViewSuccessTitle(QWidget *view, const QString &successTitle, HUDBlock block)
    { showHUDOnView(view, successTitle, std::move(block)); }
    // Error text (mode 4), shown on the next turn of the event loop; hidden 1.5 s later, then block.
    void showHUDOnViewErrorTitle(QWidget *view, const QString &errorTitle, HUDBlock block);
    // The same with the cause under the error (none when empty), hidden delay s later.
    void showHUDOnViewErrorTitle(QWidget *view, const QString &errorTitle, const QString &cause, double delay,
                                 HUDBlock block);

    // Turns the handle's HUD into a result, hides it after afterDelay seconds and runs
    // block 1.5 s after the call. When that HUD is no longer up where the user is (its
    // screen was left, or another request's HUD took its place) the result is told as a
    // toast instead and the block still runs: the request's outcome is not lost with
    // its HUD. A handle that never had a HUD does nothing, and block never runs.
    void progressHUDDismiss(const Handle &hud, bool animated, double afterDelay, QWidget *customView, int mode,
                            const QString &title, const QString &detailTitle, HUDBlock block);
    // The same for a result whose block stays on its screen (a code sent, or not): it
    // only tells. Neither the way back nor the screen under it wait for it, and it goes
    // with its screen when that is left; block runs all the same.
    void progressHUDNotice(const Handle &hud, double afterDelay, QWidget *customView, int mode, const QString &title,
                           const QString &detailTitle, HUDBlock block);
    // Hides the handle's HUD, animated, if it is still up; any other HUD stays.
    void progressHUDDismiss(const Handle &hud);
    // The request's outcome in words alone (mode 4) in place of its HUD, hidden after
    // afterDelay seconds: progressHUDDismiss above with a text.
    void progressHUDDismissWithText(const Handle &hud, const QString &text, HUDBlock block = {},
                                    double afterDelay = kResultDelay);

    // A HUD finished hiding: forget it (and remove it) when it is the current one.
    void hudWasHidden(jr::ProgressHUD *hud);

    // Re-place a visible toast after the key window's orientation or size changed.
    void didChangeStatusBarOrientation();
    void resizeTotast();

    void totastWithMessage(const QString &message, double delay);
    // The view is not used: toasts always go on the key window.
    static void totastOnView(QWidget *view, const QString &message);
    static void totastOnView(QWidget *view, const QString &message, double delay);

    // Removes the alerts tagged 3002 and 3004 from the key window (or the first window).
    static void dismissAll();
    // Hides the toast of the key window (or the first window) at once.
    static void dismissTotast();

    // Vertical offset of a toast from the centre of a window of the given height.
    static qreal toastYOffset(qreal windowHeight);

    ~JRHUDManager() override;

private:
    JRHUDManager();
    jr::ProgressHUD *createHUD(QWidget *view, QWidget *customView, int mode, const QString &title,
                               const QString &detailTitle);
    void raiseWaitingHUD(const Handle &handle, QWidget *view, QWidget *customView, int mode, const QString &title,
                         const QString &detailTitle);
    void scheduleResultStep(jr::ProgressHUD *hud, double delaySeconds, HUDBlock block);
    void endWithResult(const Handle &hud, bool animated, double afterDelay, QWidget *customView, int mode,
                       const QString &title, const QString &detailTitle, HUDBlock block, bool holdsBack);
    void showOnNextTurn(jr::ProgressHUD *hud);
    // The HUD's text stays up for `seconds` from now: hidden earlier (its screen was
    // left, its host went), the rest is shown as a toast that does not tell it again.
    void keepUntilRead(jr::ProgressHUD *hud, double seconds);
    // Past its caller's time a result no longer holds the mouse or the way back.
    static void letThrough(jr::ProgressHUD *hud);
    jr::ProgressHUD *showToast(const QString &message, double seconds, bool told);
    static void keepListEndsClear(jr::ProgressHUD *toast, QWidget *window);
    void watchWindow(QWidget *window);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<jr::ProgressHUD> m_progressHUD;
    QPointer<QWidget> m_watchedWindow;
    struct Reading;
    QHash<const QObject *, std::shared_ptr<Reading>> m_reading; // results kept up until read
};
