/*
 * Wraps an article's server HTML in a fixed document whose Content-Security-Policy forbids
 * scripts, frames, forms, objects and a base URL, and sends clicked links out of the app.
 * documentFor fills the title and body markers. linkClicked passes only web, mail, phone and ftp
 * addresses on to openExternally. openExternally uses the opener set through setLinkOpener, or
 * QDesktopServices when none is set.
 */
#include "news/screens/JRArticlePage.h"

#include <QDesktopServices>

namespace {

JRArticlePage::LinkOpener &linkOpener()
{
    // A function-local static, so every call shares one opener; an empty function means the
    // default.
    static JRArticlePage::LinkOpener opener;
    return opener;
}

const char kDocument[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%TITLE%</title>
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

QString JRArticlePage::documentFor(const QString &bodyHtml, const QString &title)
{
    // Each marker filled once, in place: neither text may fill the other's.
    QString document = QString::fromUtf8(kDocument);
    const QString escaped = title.toHtmlEscaped();
    const qsizetype at = document.indexOf(QStringLiteral("%TITLE%"));
    // 7 and 6 are the marker lengths. Escaping leaves "%BODY%" in a title, so the body search
    // starts after the inserted title. The body goes in last, so a "%TITLE%" inside it is never
    // replaced.
    document.replace(at, 7, escaped);
    document.replace(document.indexOf(QStringLiteral("%BODY%"), at + escaped.size()), 6, bodyHtml);
    return document;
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
    // The scheme is compared in lower case, so "HTTPS:" passes; javascript:, file: and relative
    // links fail, and linkClicked drops them silently.
    return url.isValid() && schemes.contains(url.scheme().toLower());
}

void JRArticlePage::linkClicked(const QUrl &url)
{
    if (isExternalScheme(url))
        openExternally(url);
}
