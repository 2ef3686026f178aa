#include "platform/widgets/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace jr {

namespace {
constexpr int kPad = 3;
}

// Lives as long as the application; the ring itself lives in the focused
// widget's window and goes with it.
class FocusRingWatcher : public QObject {
public:
    using QObject::QObject;
    QPointer<FocusRing> ring;

    void follow(QWidget *target)
    {
        if (!target || !target->window()) {
            if (ring) {
                ring->m_target = nullptr;
                ring->hide();
            }
            return;
        }
        if (!ring || ring->parentWidget() != target->window()) {
            delete ring.data();
            ring = new FocusRing(target->window());
        }
        ring->m_target = target;
        ring->place();
        ring->show();
        ring->raise();
    }

    // Whether the keys move the focus: from a Tab until the next mouse press. Qt also
    // passes the focus on "by Tab" when the focused widget is hidden (a screen pushed
    // by a click); that shows no ring.
    bool keyboard = false;
    // Any key since the last mouse press.
    bool keys = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWidget *target = ring ? ring->m_target.data() : nullptr;
        switch (event->type()) {
        case QEvent::KeyPress: {
            keys = true;
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                keyboard = true;
            break;
        }
        case QEvent::FocusIn: {
            auto *w = qobject_cast<QWidget *>(watched);
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (w && keyboard && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
                follow(w);
            else if (w && w != target)
                follow(nullptr);
            break;
        }
        case QEvent::MouseButtonPress:
            keyboard = false;
            keys = false;
            if (target)
                follow(nullptr);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (target && watched != ring.data()) {
                auto *w = qobject_cast<QWidget *>(watched);
                if (w && (w == target || w->isAncestorOf(target)))
                    ring->place();
            }
            break;
        case QEvent::Hide:
        case QEvent::FocusOut:
            if (target && watched == target)
                follow(nullptr);
            break;
        default:
            break;
        }
        return false;
    }
};

namespace {
QPointer<FocusRingWatcher> g_watcher;
}

FocusRing::FocusRing(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::install()
{
    if (g_watcher || !qApp)
        return;
    g_watcher = new FocusRingWatcher(qApp);
    qApp->installEventFilter(g_watcher);
}

void FocusRing::showOn(QWidget *target)
{
    install();
    if (g_watcher && target)
        g_watcher->follow(target);
}

bool FocusRing::keysInUse()
{
    return g_watcher && g_watcher->keys;
}

FocusRing *FocusRing::current()
{
    return g_watcher && g_watcher->ring && g_watcher->ring->isVisible() ? g_watcher->ring.data() : nullptr;
}

void FocusRing::place()
{
    if (!m_target || !parentWidget())
        return;
    const QPoint at = m_target->mapTo(parentWidget(), QPoint(0, 0));
    setGeometry(QRect(at, m_target->size()).adjusted(-kPad, -kPad, kPad, kPad));
    raise();
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x26, 0x60, 0xAC), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    // A white line inside it: the ring shows on the bars' blue (its own colour) too.
    p.setPen(QPen(Qt::white, 1.5));
    p.drawRoundedRect(QRectF(rect()).adjusted(2.75, 2.75, -2.75, -2.75), 3.5, 3.5);
}

} // namespace jr
