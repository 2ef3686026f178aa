#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include <functional>

// The page of an article body. The server's HTML is shown, never followed: a click
// on a link hands the address, with its own scheme, to the system browser; nothing
// else (scripts, redirects, refreshes, forms, frames, new windows) can take the page
// anywhere. Only the load the app asks for with loadArticle() gets through.
class JRArticlePage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit JRArticlePage(QObject *parent = nullptr);

    // The body, inside the app's own document (styles, no scripts, no frames).
    void loadArticle(const QString &bodyHtml);
    static QString documentFor(const QString &bodyHtml);

    // Where followed links go; by default QDesktopServices::openUrl. Tests replace it.
    using LinkOpener = std::function<void(const QUrl &)>;
    static void setLinkOpener(LinkOpener opener);
    static void openExternally(const QUrl &url);
    // Whether a clicked address may leave for the system browser.
    static bool isExternalScheme(const QUrl &url);

    int refusedNavigations() const { return m_refused; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    bool m_expectLoad = false;
    int m_refused = 0;
};
