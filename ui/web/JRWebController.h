#pragma once

#include "ui/widgets/JRBaseController.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

#include <QWebEngineView>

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

    // None until the view has loaded. Calling the engine's own functions on it
    // links the engine into the caller; runJavaScript() below does not.
    QWebEngineView *contentView() const { return static_cast<QWebEngineView *>(m_contentView.data()); }

    // Runs a script of the app's in the page (once the view has loaded); result,
    // if given, gets its value.
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> result = {});

    // A page of the app's own (":/pages/<name>.html"), e.g. "agree", "helpMe",
    // "aboutus"; empty when there is none.
    static QString bundlePage(const QString &name);
    // A screen ready to push with that title and bundle page.
    static JRWebController *withBundlePage(const QString &title, const QString &pageName);

    void leftButtonClicked() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_content;
    QPointer<QWidget> m_contentView; // a QWebEngineView, made by the web module
};
