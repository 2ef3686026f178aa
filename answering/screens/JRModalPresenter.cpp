#include "answering/screens/JRModalPresenter.h"

#include "platform/widgets/FocusChain.h"

#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRBaseController.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>

namespace {
QPointer<JRModalPresenter> g_current;

class BackButtonFilter : public QObject {
public:
    BackButtonFilter(QObject *parent, std::function<void()> back) : QObject(parent), m_back(std::move(back)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton) {
            m_back();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_back;
};
} // namespace

bool JRModalPresenter::present(jr::NavigationController *presenter, jr::NavigationController *modal,
                               std::function<void()> completion)
{
    QWidget *window = presenter ? presenter->window() : nullptr;
    // One modal stack at a time; one that cannot show goes with its screens.
    if (!window || g_current) {
        modal->deleteLater();
        return false;
    }
    auto *holder = new JRModalPresenter;
    holder->setParent(modal);
    holder->m_presenter = presenter;
    holder->m_modal = modal;
    holder->m_window = window;
    holder->m_focusBefore = QApplication::focusWidget();
    g_current = holder;
    window->installEventFilter(holder);
    presenter->beginAppearanceTransition(false, true);
    modal->setParent(window);
    modal->setGeometry(window->rect());
    modal->loadViewIfNeeded();
    modal->beginAppearanceTransition(true, true);
    modal->show();
    modal->raise();
    modal->endAppearanceTransition();
    presenter->endAppearanceTransition();
    // What lies under the modal stack is out of sight: out of the Tab chain and the
    // accessibility tree too.
    holder->m_presenterShown = presenter->isVisibleTo(window);
    presenter->hide();
    // The keys go to the screen on top, so its Escape closes it rather than reaching
    // the stack underneath.
    if (jr::ViewController *top = modal->topViewController())
        top->setFocus(Qt::OtherFocusReason);
    else
        modal->setFocus(Qt::OtherFocusReason);
    if (completion)
        completion();
    return true;
}

jr::NavigationController *JRModalPresenter::presentedStack() { return g_current ? g_current->m_modal.data() : nullptr; }

void JRModalPresenter::dismiss(jr::ViewController *screenInModal, std::function<void()> completion, QWidget *keysTo)
{
    jr::NavigationController *modal = screenInModal ? screenInModal->navigationController() : nullptr;
    JRModalPresenter *holder = modal ? modal->findChild<JRModalPresenter *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!holder)
        return;
    if (holder->m_window)
        holder->m_window->removeEventFilter(holder);
    modal->beginAppearanceTransition(false, true);
    if (holder->m_presenter) {
        holder->m_presenter->beginAppearanceTransition(true, true);
        if (holder->m_presenterShown)
            holder->m_presenter->show();
    }
    // Straight there, before the stack hides: hidden with the keys, it would hand them
    // on to whatever follows it, read out on the way. A screen takes them on its own
    // control, as one pushed does.
    if (keysTo && keysTo->isVisible()) {
        auto *screen = qobject_cast<jr::ViewController *>(keysTo);
        QWidget *named = screen ? screen->shownScreen()->arrivalControl() : nullptr;
        if (named && named->isVisible() && named->isEnabled())
            named->setFocus(Qt::OtherFocusReason);
        else if (screen)
            jr::giveKeysToScreen(screen->shownScreen());
        else
            keysTo->setFocus(Qt::OtherFocusReason);
    }
    modal->hide();
    modal->endAppearanceTransition();
    if (holder->m_presenter)
        holder->m_presenter->endAppearanceTransition();
    if (g_current == holder)
        g_current = nullptr;
    // The focus goes back where it was before the modal stack came up.
    if (!keysTo && holder->m_focusBefore && holder->m_focusBefore->isVisible())
        holder->m_focusBefore->setFocus(Qt::OtherFocusReason);
    modal->deleteLater();
    if (completion)
        completion();
}

bool JRModalPresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize && m_modal)
        m_modal->setGeometry(m_window->rect());
    return QObject::eventFilter(watched, event);
}

void installBackKeys(JRBaseController *screen, std::function<void()> back)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, screen, back);
    auto *altLeft = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), screen);
    altLeft->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(altLeft, &QShortcut::activated, screen, back);
    screen->installEventFilter(new BackButtonFilter(screen, back));
}

void fillAnsweringBackground(QWidget *view)
{
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, QColor(245, 245, 245));
    view->setPalette(pal);
}
