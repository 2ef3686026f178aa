/*
 * Hides the content's child pages that lie outside the viewport and shows them again once they
 * come back into view. Pages it hid carry a property, so a page hidden by its owner is never shown
 * here. Event filters on the viewport, the content and each page call `update()` directly for
 * viewport and content changes; page changes go through `scheduleUpdate()`, which runs it once
 * later.
 */
#include "ui/views/JROffscreenPages.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

namespace {
// Set only on pages this object hid; cleared when it shows them or when their owner shows or hides
// them.
const char *const kHeld = "jrOffscreenHeld";
} // namespace

// Parented to the content, so it is deleted along with it.
JROffscreenPages::JROffscreenPages(QWidget *viewport, QWidget *content)
    : QObject(content)
    , m_viewport(viewport)
    , m_content(content)
{
    viewport->installEventFilter(this);
    content->installEventFilter(this);
    for (QObject *child : content->children())
        watch(child);
    update();
}

bool JROffscreenPages::isHeldOffscreen(const QWidget *page)
{
    return page && page->property(kHeld).toBool();
}

void JROffscreenPages::watch(QObject *child)
{
    // Windows are skipped; they are not laid out inside the content.
    if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow())
        child->installEventFilter(this);
}

void JROffscreenPages::update()
{
    // `m_updating` blocks re-entry, since the `hide()` and `show()` calls below raise events that
    // reach the filter.
    if (!m_viewport || !m_content || m_updating || m_paused)
        return;
    m_updating = true;
    const QRect view = m_viewport->rect();
    const QPoint origin = m_content->pos();
    for (QObject *child : m_content->children()) {
        if (!child->isWidgetType())
            continue;
        auto *page = static_cast<QWidget *>(child);
        if (page->isWindow())
            continue;
        // Page geometry is in content coordinates and is moved into the viewport's. Example:
        // content at x = -320 and a page at x = 640 lands at 320, outside a 320-wide viewport.
        const bool onScreen = page->geometry().translated(origin).intersects(view);
        const bool held = isHeldOffscreen(page);
        // Pages already hidden without the mark belong to their owner and are left alone.
        if (!onScreen && !held && !page->isHidden()) {
            page->setProperty(kHeld, true);
            page->hide();
        } else if (onScreen && held) {
            page->setProperty(kHeld, QVariant());
            page->show();
        }
    }
    m_updating = false;
}

void JROffscreenPages::setPaused(bool paused)
{
    m_paused = paused;
    // While paused, changes are ignored; resuming catches up in one pass.
    if (!paused)
        update();
}

void JROffscreenPages::release()
{
    if (!m_content)
        return;
    m_updating = true;
    for (QObject *child : m_content->children()) {
        if (child->isWidgetType() && isHeldOffscreen(static_cast<QWidget *>(child))) {
            child->setProperty(kHeld, QVariant());
            static_cast<QWidget *>(child)->show();
        }
    }
    m_updating = false;
    // After this, `update()` returns at once, so nothing is hidden again.
    m_content = nullptr;
}

void JROffscreenPages::scheduleUpdate()
{
    // A page's own changes arrive while Qt is still making or showing it: look once
    // it is done.
    if (m_scheduled)
        return;
    // The flag folds many events into one queued update.
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            update();
        },
        Qt::QueuedConnection);
}

bool JROffscreenPages::eventFilter(QObject *watched, QEvent *event)
{
    // Everything other than the content and the viewport that is watched is a page.
    const bool page = watched != m_content && watched != m_viewport;
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_content) {
            watch(static_cast<QChildEvent *>(event)->child());
            scheduleUpdate();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        // The content's moves are the pager's scrolling: keep up with every frame.
        if (page)
            scheduleUpdate();
        else
            update();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // A page its owner showed or hid is the owner's again: a hidden one stays
        // hidden, a shown one is held back once more if it is off screen.
        if (page && !m_updating) {
            // The owner's choice wins: once unmarked, a hidden page is skipped by `update()`.
            watched->setProperty(kHeld, QVariant());
            scheduleUpdate();
        }
        break;
    default:
        break;
    }
    return false;
}
