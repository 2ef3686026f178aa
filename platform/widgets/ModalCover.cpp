#include "platform/widgets/ModalCover.h"

#include "platform/widgets/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace jr {

namespace {
// A window's shortcuts (the tab keys, quitting) wait under a cover as its mouse does:
// the key goes to the cover, which keeps it.
class CoveredShortcuts : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !ModalCover::isCovered(widget->window()))
            return false;
        event->accept();
        return true;
    }
};

void guardShortcuts()
{
    static QPointer<CoveredShortcuts> guard;
    if (!guard && qApp) {
        guard = new CoveredShortcuts(qApp);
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

bool ModalCover::isCovered(const QWidget *window)
{
    for (ModalCover *cover : visibleCovers()) {
        if (window && cover->parentWidget() == window && cover->isVisible())
            return true;
    }
    return false;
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
    guardShortcuts();
    aboutToPresent();
    if (!m_showing) {
        QWidget *focus = QApplication::focusWidget();
        m_focusBefore = focus && !isAncestorOf(focus) ? focus : nullptr;
        m_showing = true;
        visibleCovers().append(this);
    }
    setGeometry(host->rect());
    relayout();
    QWidget::setVisible(true);
    raise();
    didPresent();
    // Enter and Escape must reach the cover, not the screen under it.
    QWidget *focus = QApplication::focusWidget();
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

void ModalCover::close(bool completion, int index)
{
    if (!m_showing)
        return;
    m_showing = false;
    visibleCovers().removeAll(this);
    QWidget::setVisible(false);
    if (m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;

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
    case Qt::Key_Escape: {
        const int index = escapeButtonIndex();
        if (index >= 0)
            clickButtonAtIndex(index);
        else
            dismiss();
        break;
    }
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
    QList<QWidget *> stops;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    }
    if (stops.isEmpty())
        return true;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype n = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace jr
