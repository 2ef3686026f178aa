#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The rules of an article body. The server's HTML is shown, never followed: the
// body sits in a locked-down web view (see JRWebViewOptions::lockedDown) and a
// click on a link hands the address, with its own scheme, to the system browser.
class JRArticlePage {
public:
    // The body, inside the app's own document (styles, no scripts, no frames), titled
    // `title`: a screen reader names the page by it.
    static QString documentFor(const QString &bodyHtml, const QString &title = QString());

    // Where followed links go; by default QDesktopServices::openUrl. Tests replace it.
    using LinkOpener = std::function<void(const QUrl &)>;
    static void setLinkOpener(LinkOpener opener);
    static void openExternally(const QUrl &url);
    // Whether a clicked address may leave for the system browser.
    static bool isExternalScheme(const QUrl &url);
    // A clicked link (or a new window's address): out to the browser when allowed.
    static void linkClicked(const QUrl &url);
};
