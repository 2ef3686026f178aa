#include "news/screens/JRArticlePage.h"

#include <QColor>
#include <QDesktopServices>
#include <QWebEngineSettings>

namespace {

JRArticlePage::LinkOpener &linkOpener()
{
    static JRArticlePage::LinkOpener opener;
    return opener;
}

// Stands in for a new window: the first address it is sent to goes to the system
// browser, and the page goes away.
class LinkCatcher : public QWebEnginePage {
public:
    explicit LinkCatcher(QObject *parent) : QWebEnginePage(parent) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (JRArticlePage::isExternalScheme(url))
            JRArticlePage::openExternally(url);
        deleteLater();
        return false;
    }
};

const char kDocument[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src http: https: data:; style-src 'unsafe-inline'; font-src data:; media-src http: https:; frame-src 'none'; child-src 'none'; object-src 'none'; script-src 'none'; form-action 'none'; base-uri 'none'">
<style>
html { font-size: 17px; }
body { margin: 0; padding: 4px 0 12px; font-family: "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif;
       line-height: 1.75; color: #333; background: transparent; word-wrap: break-word; overflow: hidden; }
h1, h2, h3, h4 { color: #222; font-size: 1.12em; line-height: 1.5; margin: 0.4em 0 0.6em; }
p { margin: 0 0 0.9em; text-indent: 2em; text-align: justify; }
img, video { max-width: 100%; height: auto; }
a { color: #2660ac; text-decoration: none; }
table { max-width: 100%; border-collapse: collapse; }
iframe, frame, frameset, object, embed { display: none; }
</style></head>
<body><div id="jr-article">%BODY%</div></body></html>)";

} // namespace

JRArticlePage::JRArticlePage(QObject *parent) : QWebEnginePage(parent)
{
    QWebEngineSettings *s = settings();
    // The server's scripts never run; the app's own run in their own world.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    setBackgroundColor(QColor(Qt::transparent));
    // Whatever the load was, the one the app asked for is over.
    connect(this, &QWebEnginePage::loadFinished, this, [this] { m_expectLoad = false; });
}

QString JRArticlePage::documentFor(const QString &bodyHtml)
{
    return QString::fromUtf8(kDocument).replace(QStringLiteral("%BODY%"), bodyHtml);
}

void JRArticlePage::loadArticle(const QString &bodyHtml)
{
    m_expectLoad = true;
    setHtml(documentFor(bodyHtml), QUrl());
}

void JRArticlePage::setLinkOpener(LinkOpener opener)
{
    linkOpener() = std::move(opener);
}

void JRArticlePage::openExternally(const QUrl &url)
{
    if (linkOpener())
        linkOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

bool JRArticlePage::isExternalScheme(const QUrl &url)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                     QStringLiteral("tel"), QStringLiteral("ftp")};
    return url.isValid() && schemes.contains(url.scheme().toLower());
}

bool JRArticlePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (type == NavigationTypeLinkClicked) {
        if (isExternalScheme(url))
            openExternally(url);
        ++m_refused;
        return false;
    }
    if (isMainFrame && m_expectLoad) {
        m_expectLoad = false;
        return true;
    }
    ++m_refused;
    return false;
}

QWebEnginePage *JRArticlePage::createWindow(WebWindowType)
{
    return new LinkCatcher(this);
}
