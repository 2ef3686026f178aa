/*
 * Keeps the window's geometry in the user defaults. It restores at construction and saves through
 * a 500 ms single-shot timer that each move, resize or state change restarts, so a burst of
 * changes writes once. Close saves at once, and quit saves only if a write is pending. On the
 * first Show, keepOnScreen runs after a zero-delay timer, once the frame is known.
 */
#include "app/WindowGeometry.h"

#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <utility>

const QString WindowGeometry::kDefaultsKey = QStringLiteral("windowGeometry");

namespace {
// Long enough that a drag of the border writes once, at its end.
constexpr int kSaveDelayMs = 500;
} // namespace

// m_window is a QPointer, so save and keepOnScreen return quietly once the window is gone.
WindowGeometry::WindowGeometry(QWidget *window) : QObject(window), m_window(window), m_pending(new QTimer(this))
{
    m_pending->setSingleShot(true);
    m_pending->setInterval(kSaveDelayMs);
    connect(m_pending, &QTimer::timeout, this, &WindowGeometry::save);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_pending->isActive())
                save();
        });
    restore();
    window->installEventFilter(this);
}

WindowGeometry::~WindowGeometry() = default;

void WindowGeometry::restore()
{
    const QByteArray saved = jr::UserDefaults::standard().objectForKey(kDefaultsKey).toByteArray();
    // m_restored records whether Qt accepted the saved bytes.
    if (!saved.isEmpty())
        m_restored = m_window->restoreGeometry(saved);
}

void WindowGeometry::keepOnScreen()
{
    // The screen it was on may be gone, or smaller: the whole window, frame included
    // (known once it is shown), goes onto the nearest screen and no larger than it.
    if (!m_window || m_window->isMaximized() || m_window->isFullScreen())
        return;
    const QRect frame = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    // Uses the screen under the frame's centre, else the window's own screen, else the primary
    // one.
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    if (room.contains(frame))
        return;
    // The frame's overhang on each side, e.g. frame left 95 with inner left 100 gives 5.
    const QMargins border(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                          frame.bottom() - inner.bottom());
    // Example: room 1920x1040 and border 5,30,5,5 bound the inner size to 1910x1005, then raise it
    // to the minimum size.
    const QSize size = inner.size().boundedTo(room.size().shrunkBy(border)).expandedTo(m_window->minimumSize());
    QRect outer = QRect(frame.topLeft(), size.grownBy(border));
    if (outer.right() > room.right())
        outer.moveRight(room.right());
    if (outer.bottom() > room.bottom())
        outer.moveBottom(room.bottom());
    // Left and top are fixed last, so the top-left corner stays visible when the window is still
    // larger than the room.
    if (outer.left() < room.left())
        outer.moveLeft(room.left());
    if (outer.top() < room.top())
        outer.moveTop(room.top());
    m_window->resize(size);
    m_window->move(outer.topLeft());
}

void WindowGeometry::save()
{
    // Stopping the timer means a direct save also cancels the pending one.
    m_pending->stop();
    if (!m_window)
        return;
    jr::UserDefaults &defaults = jr::UserDefaults::standard();
    defaults.setObject(kDefaultsKey, m_window->saveGeometry());
    defaults.synchronize();
}

bool WindowGeometry::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // Changes made while the window is hidden are not saved.
            if (m_window->isVisible())
                m_pending->start();
            break;
        case QEvent::Close:
            save();
            break;
        case QEvent::Show:
            // A restored place, and the first start's default size too, may not fit
            // the screen there is today.
            if (!std::exchange(m_shown, true))
                QTimer::singleShot(0, this, &WindowGeometry::keepOnScreen);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
