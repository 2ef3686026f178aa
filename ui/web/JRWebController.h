#pragma once

#include "ui/widgets/JRBaseController.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

// A plain screen that shows one HTML text in a full-size web view under the
// navigation bar: the user agreement, the help and the about pages. The caller
// sets the title and content, then pushes it on the outer stack, whose bar the
// screen shows while it is on top and hides again when it leaves.
class JRWebController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRWebController(QWidget *parent = nullptr);
    ~JRWebController() override;

    // The HTML text, read when the view loads; a later change is not shown.
    QString content() const { return m_content; }
    void setContent(const QString &content) { m_content = content; }

    // None until the view has loaded, or when the web module is missing (a notice
    // then says so). A plain widget to callers: the engine's own type would link the
    // engine into them.
    QWidget *contentView() const { return m_contentView.data(); }

    // Shows a remote address instead of the content text: at once when the view
    // has loaded, else when it loads.
    void load(const QUrl &url);
    QUrl address() const { return m_address; }
    // The address again, or else the content text again.
    void reload();

    // Runs a script of the app's in the page (once the view has loaded); result,
    // if given, gets its value.
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> result = {});
    // The same beside the page's own scripts, for calling the page's functions.
    void runPageScript(const QString &script, std::function<void(const QVariant &)> result = {});

    // A page of the app's own (":/pages/<name>.html"), e.g. "agree", "helpMe",
    // "aboutus"; empty when there is none.
    static QString bundlePage(const QString &name);
    // A screen ready to push with that title and bundle page.
    static JRWebController *withBundlePage(const QString &title, const QString &pageName);

    void leftButtonClicked() override;

Q_SIGNALS:
    void loadStarted();
    void loadFinished(bool ok);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startLoad();

    QString m_content;
    QUrl m_address;
    QPointer<QWidget> m_contentView; // a QWebEngineView, made by the web module
    QPointer<QWidget> m_notice;      // in its place when the module is missing
};
