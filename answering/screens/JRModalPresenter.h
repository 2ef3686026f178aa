#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace jr {
class NavigationController;
class ViewController;
} // namespace jr

class JRBaseController;

// Shows a navigation stack modally over the whole window: the screens below
// disappear while it is up and appear again when it is dismissed.
class JRModalPresenter : public QObject {
    Q_OBJECT
public:
    // presenter: the stack whose screens go under the modal one. False, and the modal
    // stack deleted, when it cannot show: no window, or another modal stack is up.
    static bool present(jr::NavigationController *presenter, jr::NavigationController *modal,
                        std::function<void()> completion = {});
    // Dismisses the modal stack that holds this screen. The keys go back where they were
    // before it came up, or to keysTo when given (a screen that replaced the one under it).
    static void dismiss(jr::ViewController *screenInModal, std::function<void()> completion = {},
                        QWidget *keysTo = nullptr);
    static jr::NavigationController *presentedStack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<jr::NavigationController> m_presenter;
    QPointer<jr::NavigationController> m_modal;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focusBefore;
    bool m_presenterShown = false;
};

// Escape, Alt+Left and the mouse back button run the screen's back action.
void installBackKeys(JRBaseController *screen, std::function<void()> back);

// The light grey (245) ground of the answering screens.
void fillAnsweringBackground(QWidget *view);
