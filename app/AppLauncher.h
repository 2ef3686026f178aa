#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QWidget;

// What a command line asks: jrapp [--server URL] [--push JSON] [URL]
struct AppArguments {
    QString serverUrl;   // empty: the configured address
    QVariantMap push;    // empty: none (or not valid JSON)
    QUrl url;            // invalid: none
    QStringList forwarded; // the arguments a running instance gets (program, --push, URL)
};
AppArguments parseAppArguments(const QStringList &arguments);

// A start that handed over to the running app tells on standard error when the
// server it asked for (--server) is not the one the running app keeps.
void noteServerKept(const QString &asked, const QString &running);

// Qt's own texts (file dialogs, standard buttons, context menus) in Chinese, from
// Qt's translations; false when they are not installed.
bool installQtTranslations();

// Chinese text in the application's default font falls back to the face the app's
// own font (jr::appFont) names, before the system's choice: one CJK face is opened
// at start rather than two, and Chinese keeps Chinese glyph forms. The default
// family stays first, so Latin text looks as before.
void installAppFontFallback();

// Opens the faces the first screen's text is drawn in (the bar's and the tabs'
// titles), which its first layout and paint would otherwise open on their way.
void loadFirstScreenFaces();

// The names of the pictures the news tab's first screen draws (its bars, tab
// buttons and rows): read while the font configuration is still loading, they are
// off the way to the first paint.
QStringList firstScreenPictures();

// Runs work once the window has finished its first paint (or, should it never
// paint, after a while): what no one sees on the first screen waits for it.
void runAfterFirstPaint(QWidget *window, std::function<void()> work);

// The whole program: the running instance check, the application, the launch
// and the event loop. Returns the exit code.
int runApplication(int argc, char **argv);
