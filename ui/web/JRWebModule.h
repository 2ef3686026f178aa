#pragma once

#include <QObject>
#include <QPoint>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>

#include <functional>

class QWidget;

// What a web view is told when it is made.
struct JRWebViewOptions {
    // Shows only what the app loads into it: the page's own scripts are off, a
    // clicked link (or a new window) goes to linkClicked, nothing else navigates.
    bool lockedDown = false;
    // Lets what lies under the view show through its empty parts.
    bool transparent = false;
    std::function<void(const QUrl &)> linkClicked;
    std::function<void(bool ok)> loadFinished;
    std::function<void(const QSizeF &)> contentsSizeChanged;
    // Set: a right click (or the Menu key) in the page asks for the caller's own menu
    // at that point of the view, in place of the engine's.
    std::function<void(const QPoint &)> contextMenuRequested;
};

// What the text of a page offers to its menu.
enum class JRWebEdit { Copy, SelectAll };

// The web engine behind one small interface. The engine is large (a browser, a
// GL stack), so it lives in a module loaded the first time a page is shown; the
// app itself never links it. Views are plain QWidgets to the caller.
class JRWebModule {
public:
    virtual ~JRWebModule() = default;

    // A new view, child of parent, showing nothing yet.
    virtual QWidget *createView(QWidget *parent, const JRWebViewOptions &options) = 0;
    virtual void setHtml(QWidget *view, const QString &html, const QUrl &baseUrl) = 0;
    virtual void load(QWidget *view, const QUrl &url) = 0;
    // Runs in the app's own script world; result gets the value (invalid on failure).
    virtual void runJavaScript(QWidget *view, const QString &script,
                               std::function<void(const QVariant &)> result) = 0;
    // Runs beside the page's own scripts, so it can call the page's functions.
    virtual void runPageScript(QWidget *view, const QString &script,
                               std::function<void(const QVariant &)> result) = 0;
    // The text selected in the page (empty when none), and copy / select all on it.
    virtual QString selectedText(QWidget *view) const = 0;
    virtual void edit(QWidget *view, JRWebEdit action) = 0;
    // Navigations a locked-down view turned away.
    virtual int refusedNavigations(QWidget *view) const = 0;
    // Times the page handed the keys back to the widgets (Tab past its last or first
    // element), taken or, the keys being elsewhere by then, dropped.
    virtual int focusHandBacks(QWidget *view) const = 0;
    // How the engine draws: "software" or "opengl".
    virtual QString renderingMode() const = 0;
};

#define JRWebModule_iid "org.jrapp.JRWebModule/1.2"
Q_DECLARE_INTERFACE(JRWebModule, JRWebModule_iid)

namespace jr::web {

// The module, loaded on the first call (main thread). nullptr when it cannot be
// loaded; loadError() then says why. JR_WEB_MODULE names the one file to load.
JRWebModule *module();
// Whether the module (and so the engine) is in the process.
bool isLoaded();
QString loadError();
// What stands where a page would be when the module cannot be loaded: a word to the
// user in place of a blank grey area.
QWidget *createUnavailableNotice(QWidget *parent);
// The screen showing view starts to leave: the keys leave the page now, not once the
// screen is off (they are then put where the user goes). A Tab the engine hands back
// late finds them gone and moves nothing.
void letGoOfKeys(QWidget *view);

} // namespace jr::web
