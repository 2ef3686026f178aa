#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include <QWebEngineView>
class QWidget;

// A loading animation laid over a screen while a web page or a list loads. One
// web view renders the bundle page "7-three-bounce.html"; it is made on first
// use (a web engine is heavy), loaded once, and moved to whichever view asks.
// It covers the asking view exactly, follows its size and lets every touch
// through to what lies below.
class JRLoadingManager : public QObject {
    Q_OBJECT
public:
    using LoadingBlock = std::function<void()>;
    static constexpr const char *kPageResource = ":/pages/7-three-bounce.html";

    static JRLoadingManager *sharedInstance();

    // Lays the animation over view, on top of its children. The block is not called.
    void showWebLoadingOnView(QWidget *view, LoadingBlock block = {});
    // Takes the animation away at once; the other arguments are accepted for the
    // callers' sake and have no effect.
    void webLoadingDismiss(bool animated = false, double afterDelay = 0, QWidget *customView = nullptr,
                           LoadingBlock block = {});

    // Made on first call (this loads the web module); nullptr without it.
    QWebEngineView *loadingWebView();
    // The view the animation currently covers, or nullptr.
    QWidget *host() const;
    // Drops the web view (made again on next use). Runs by itself when the
    // application is about to quit; the web engine must not outlive it.
    void releaseWebView();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    JRLoadingManager();
    ~JRLoadingManager() override;

    QPointer<QWidget> m_loadingWebView; // a QWebEngineView, made by the web module
    QPointer<QWidget> m_host;
};
