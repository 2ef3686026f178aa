#include "platform/widgets/ModalCover.h"

#include "platform/widgets/FocusChain.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>

#include <utility>

namespace jr {

namespace {
QList<QPointer<QShortcut>> &passingShortcuts()
{
    static QList<QPointer<QShortcut>> shortcuts;
    return shortcuts;
}

// The shortcut of the covered window (or of the window the cover stands over) that
// leaves the app with this key, or none.
QShortcut *passingShortcutFor(const QKeyEvent *key, const QWidget *window, const QWidget *host)
{
    if (key->key() == Qt::Key_unknown)
        return nullptr;
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const QPointer<QShortcut> &shortcut : std::as_const(passingShortcuts())) {
        if (!shortcut || !shortcut->isEnabled() || !shortcut->keys().contains(pressed))
            continue;
        const auto *owner = qobject_cast<const QWidget *>(shortcut->parent());
        if (owner && owner->isVisible() && (owner->window() == window || owner->window() == host))
            return shortcut;
    }
    return nullptr;
}

// A covered window's keys go to the cover, as its mouse does: its shortcuts (the
// tab keys, quitting) wait, and a key the window system still hands to the window
// under a sheet of its own (the share sheet's) reaches the sheet, not the screen
// beneath it.
class CoveredKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        ModalCover *cover = widget ? ModalCover::coverOver(widget->window()) : nullptr;
        if (!cover)
            return false;
        // Its press, wherever it lands (the cover's own buttons take every key), is the
        // way out it names.
        const QWidget *host = cover->parentWidget() ? cover->parentWidget()->window() : nullptr;
        if (QShortcut *out = passingShortcutFor(static_cast<QKeyEvent *>(event), widget->window(), host)) {
            if (type == QEvent::KeyPress)
                Q_EMIT out->activated();
            event->accept();
            return true;
        }
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // The key as it first arrives, at the window's focus; not as it climbs from
        // the cover's own widgets to their parents, the window at last.
        QWidget *focus = widget->window()->focusWidget();
        if (cover == widget || cover->isAncestorOf(widget) || (focus && focus != widget))
            return false;
        QWidget *target = cover->window()->focusWidget();
        if (!target || !cover->isAncestorOf(target))
            target = cover;
        if (cover->window() != widget->window())
            cover->window()->activateWindow();
        const auto *key = static_cast<QKeyEvent *>(event);
        QKeyEvent copy(type, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
        QCoreApplication::sendEvent(target, &copy);
        return true;
    }
};

void guardKeys()
{
    static QPointer<CoveredKeys> guard;
    if (!guard && qApp) {
        guard = new CoveredKeys(qApp);
        qApp->installEventFilter(guard);
    }
}
} // namespace

ModalCover::ModalCover() : QWidget(nullptr)
{
    QWidget::setVisible(false);
}

ModalCover::~ModalCover()
{
    visibleCovers().removeAll(this);
}

QList<ModalCover *> &ModalCover::visibleCovers()
{
    static QList<ModalCover *> list;
    return list;
}

QFont ModalCover::pixelFont(int px, bool bold)
{
    QFont f = QApplication::font();
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

QString ModalCover::buttonStyleSheet(bool bold)
{
    return bold ? QStringLiteral("QPushButton { border: none; background: transparent; color: #007AFF; font-weight: bold; }"
                                 "QPushButton:pressed { background: rgba(0,0,0,20); }")
                : QStringLiteral("QPushButton { border: none; background: transparent; color: #007AFF; }"
                                 "QPushButton:pressed { background: rgba(0,0,0,20); }");
}

QFrame *ModalCover::separator(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QFrame(parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: #DBDBDF;"));
    return line;
}

void ModalCover::setSpokenWords(QWidget *widget, const QString &name, const QString &description)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

ModalCover *ModalCover::coverOver(const QWidget *window)
{
    if (!window)
        return nullptr;
    const QList<ModalCover *> &covers = visibleCovers();
    for (auto it = covers.crbegin(); it != covers.crend(); ++it) {
        ModalCover *cover = *it;
        QWidget *host = cover->parentWidget();
        if (!host || !cover->isVisible())
            continue;
        // Shown in the window itself, or in a window of its own standing over it.
        if (host == window || (host->isWindow() && host->parentWidget() && host->parentWidget()->window() == window))
            return cover;
    }
    return nullptr;
}

void ModalCover::passesOver(QShortcut *shortcut)
{
    QList<QPointer<QShortcut>> &shortcuts = passingShortcuts();
    shortcuts.removeAll(nullptr);
    if (shortcut && !shortcuts.contains(shortcut))
        shortcuts.append(shortcut);
}

bool ModalCover::isCovered(const QWidget *window)
{
    return coverOver(window) != nullptr;
}

QWidget *ModalCover::defaultHost()
{
    if (Window *key = Window::keyWindow(); key && key->isVisible())
        return key;
    QWidget *active = QApplication::activeWindow();
    if (active && active->windowType() != Qt::Popup)
        return active;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isWindow() && w->windowType() != Qt::Popup
            && w->windowType() != Qt::ToolTip)
            return w;
    }
    return nullptr;
}

void ModalCover::show()
{
    showInView(defaultHost());
}

void ModalCover::showInView(QWidget *host)
{
    if (host)
        host = host->window();
    if (!host)
        return;
    if (parentWidget() != host) {
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        setParent(host);
        host->installEventFilter(this);
    }
    guardKeys();
    aboutToPresent();
    if (!m_showing) {
        m_focusBefore = openerOf(this);
        m_showing = true;
        visibleCovers().append(this);
    }
    setGeometry(host->rect());
    relayout();
    QWidget::setVisible(true);
    raise();
    didPresent();
    // Enter and Escape must reach the cover, not the screen under it. The window's
    // own focus: a window the system has yet to activate has none for the application.
    QWidget *focus = host->focusWidget();
    if (!focus || !isAncestorOf(focus))
        setFocus(Qt::OtherFocusReason);
}

void ModalCover::clickButtonAtIndex(int index)
{
    if (index < 0 || index >= m_buttonTitles.size())
        return;
    close(true, index);
}

void ModalCover::dismiss()
{
    close(false, -1);
}

void ModalCover::cancel()
{
    const int index = escapeButtonIndex();
    if (index >= 0)
        clickButtonAtIndex(index);
    else
        dismiss();
}

void ModalCover::close(bool completion, int index)
{
    if (!m_showing)
        return;
    m_showing = false;
    visibleCovers().removeAll(this);
    QWidget::setVisible(false);
    giveFocusBack(std::exchange(m_focusBefore, nullptr));

    QPointer<ModalCover> self(this);
    if (completion) {
        Q_EMIT clickedButtonAtIndex(index);
        if (self)
            runCompletion(index);
    }
    if (!self)
        return;
    Q_EMIT dismissed();
    // The completion may have shown the cover again.
    if (self && m_deleteWhenDismissed && !m_showing)
        deleteLater();
}

void ModalCover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool ModalCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalCover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 100));
}

void ModalCover::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // modal: nothing below is touched
}

void ModalCover::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused button took it as a press; with none, the cover's default.
        if (defaultButtonIndex() >= 0)
            clickButtonAtIndex(defaultButtonIndex());
        break;
    default:
        break;
    }
    // Modal: keys never reach the screen below.
    event->accept();
}

bool ModalCover::focusNextPrevChild(bool next)
{
    // Closing, it is hidden with the keys on a button: Qt moves them on, and within the
    // cover that is another of its hidden buttons, read out by a screen reader before
    // they go back to the opener. They wait for that.
    if (!m_showing)
        return true;
    return focusNextPrevWithin(this, next);
}

} // namespace jr
