/*
 * Implements the top-level window: it holds one root screen, keeps it sized to the window and
 * drives its appearance calls. Showing and hiding the window map to a begin and an end on the
 * root. Replacing the root while the window is visible interleaves the old root's disappearing
 * with the new root's appearing. A file-wide guarded pointer remembers the last window made key.
 */
#include "platform/widgets/Window.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/ViewController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

namespace jr {

namespace {
// The guarded pointer nulls itself when that window is destroyed, and keyWindow then falls back to
// its scan.
QPointer<Window> g_keyWindow;
} // namespace

QSize Window::defaultSize()
{
    return Application::interfaceIdiom() == Application::IdiomPad ? QSize(768, 1024) : QSize(375, 667);
}

Window::Window(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setAutoFillBackground(true);
    setBackgroundColor(m_background);
    resize(defaultSize());
    setMinimumSize(320, 480);
    installButtonKeys(); // at the start already; this keeps it in every program with a window
}

Window::~Window() = default;

void Window::setBackgroundColor(const QColor &color)
{
    m_background = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void Window::setRootViewController(ViewController *controller)
{
    if (controller == m_root)
        return;
    // Transitions run only on a visible window; a hidden window's root gets its calls from
    // showEvent later.
    const bool live = isVisible();
    // A guarded copy, so the steps below skip the old root if it is destroyed during its own
    // hooks.
    QPointer<ViewController> old = m_root;
    if (old) {
        if (live)
            old->beginAppearanceTransition(false, false);
    }
    m_root = controller;
    if (controller) {
        controller->setParent(this);
        controller->setParentViewController(nullptr);
        controller->loadViewIfNeeded();
        // The new root fills the window at once; resizeEvent keeps it so afterwards.
        controller->setGeometry(rect());
        if (live)
            controller->beginAppearanceTransition(true, false);
        controller->show();
        controller->raise();
    }
    // Both begins run before either end, and the old root hides only after the new one is shown
    // and raised.
    if (old) {
        old->hide();
        if (live)
            old->endAppearanceTransition();
        old->setParent(nullptr);
    }
    if (controller && live)
        controller->endAppearanceTransition();
}

void Window::makeKeyAndVisible()
{
    g_keyWindow = this;
    show();
    raise();
    activateWindow();
}

Window *Window::keyWindow()
{
    if (g_keyWindow)
        return g_keyWindow;
    // With no key window, the first visible Window among the top-level widgets answers.
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (auto *win = qobject_cast<Window *>(w); win && win->isVisible())
            return win;
    }
    return nullptr;
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a window manager to honour the minimum, the system may make the
    // window smaller still: the screens keep the minimum (cut at the edge rather
    // than crushed into each other) and the window asks for it back.
    const QSize least = size().expandedTo(minimumSize());
    // A window squeezed to 300 x 400 still gives its root 320 x 480, clipped at the window's edge.
    if (m_root)
        m_root->setGeometry(QRect(QPoint(), least));
    // The resize back is queued to the event loop rather than made inside this handler.
    if (least != size())
        QTimer::singleShot(0, this, [this] { resize(size().expandedTo(minimumSize())); });
}

void Window::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, so only a show or hide made by the program
    // drives the root's transitions.
    if (event->spontaneous() || !m_root)
        return;
    m_root->setGeometry(rect());
    // Begin and end together; a root already Appeared ignores both.
    m_root->beginAppearanceTransition(true, false);
    m_root->endAppearanceTransition();
}

void Window::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_root)
        return;
    m_root->beginAppearanceTransition(false, false);
    m_root->endAppearanceTransition();
}

void Window::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Emitted on every window state change, even when the minimized flag itself did not change.
    if (event->type() == QEvent::WindowStateChange)
        Q_EMIT minimizedChanged(isMinimized());
}

void Window::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
}

} // namespace jr
