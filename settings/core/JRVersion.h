#pragma once

#include "net/WebServiceReply.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

// What a version check shows: an alert with its buttons; the button at
// openButton opens `address` in the browser.
struct JRVersionAlert {
    QString title;
    QString message;
    QStringList buttons;
    int openButton = -1;
    QString address;
};

// The version check: the manual one of the about screen, which answers every
// outcome, and the silent one on every activation, which speaks only when a newer
// version exists. At most one version alert is on screen at a time: a check whose
// answer comes while one is shown shows nothing more.
class JRVersion : public QObject {
    Q_OBJECT
public:
    // Shows an alert and calls done(button) once a button is tapped.
    using Presenter = std::function<void(const JRVersionAlert &alert, std::function<void(int)> done)>;
    using UrlOpener = std::function<void(const QUrl &url)>;

    static JRVersion &sharedInstance();

    using Answered = std::function<void(const jr::WebServiceResult &result)>;
    // The manual check (the about screen's first row); `answered` hears its reply first.
    void checkVersion(Answered answered = {}) { updateVersion(std::move(answered)); }
    void updateVersion(Answered answered = {});
    // The silent check; callable from any thread.
    void updateCheck();

    // What each mode shows for a reply (nothing: no alert).
    static std::optional<JRVersionAlert> manualAlert(const jr::WebServiceResult &result);
    static std::optional<JRVersionAlert> silentAlert(const jr::WebServiceResult &result);

    // Installed by the screens; without a presenter nothing is shown.
    static void setPresenter(Presenter presenter);
    // The browser by default.
    static void setUrlOpener(UrlOpener opener);
    static void openAddress(const QString &address);

    bool isAlertShowing() const { return m_alertShowing; }
    // How often a silent check was started (diagnostics, tests).
    int updateCheckCount() const { return m_checks.load(); }

Q_SIGNALS:
    // A check's reply has been handled (shown or not).
    void checkFinished(bool manual);

private:
    JRVersion() = default;
    void present(const std::optional<JRVersionAlert> &alert);

    std::atomic<int> m_checks{0};
    bool m_alertShowing = false;
};
