#include "platform/widgets/ProgressHUD.h"

#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ModalCover.h"
#include "platform/widgets/NavigationController.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVariantAnimation>
#include <QTimer>
#include <QtMath>

#include <algorithm>

namespace jr {

namespace {

constexpr int kWrap = Qt::TextWordWrap | Qt::AlignHCenter;

// The narrowest width that takes `text` in as few lines as `maxWidth` does: its lines
// come out even, and none is left with a word or a character alone ("…代理设" over
// "置").
qreal evenWidth(const QFont &font, const QString &text, qreal maxWidth)
{
    const QFontMetricsF fm(font);
    const auto height = [&](qreal width) { return fm.boundingRect(QRectF(0, 0, width, 100000), kWrap, text).height(); };
    const qreal lines = height(maxWidth);
    if (lines < 1.5 * fm.lineSpacing())
        return maxWidth;
    qreal narrow = 1;
    qreal wide = maxWidth;
    while (wide - narrow > 0.5) {
        const qreal middle = (narrow + wide) / 2;
        (height(middle) > lines ? narrow : wide) = middle;
    }
    return qMin(maxWidth, std::ceil(wide));
}
constexpr qreal kIndicatorSide = 37;
constexpr qreal kPadding = 4;       // between indicator, title and details
constexpr qreal kCornerRadius = 10;
constexpr int kFadeMs = 300;
constexpr int kSpokes = 12;

QFont boldFont(int pixelSize)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    return f;
}

// Every HUD alive, to find the one over a widget that is about to get a key.
QList<ProgressHUD *> &allHUDs()
{
    static QList<ProgressHUD *> huds;
    return huds;
}

// Whether the user sees w where it lies: a screen stacked over it (the one pushed over
// a drawer or over the screen before) leaves it shown to Qt but out of anybody's reach.
bool liesOnTop(QWidget *w)
{
    QWidget *window = w->window();
    QWidget *hit = window->childAt(w->mapTo(window, w->rect().center()));
    return hit && (hit == w || w->isAncestorOf(hit));
}

// The next stop of the window's Tab order, either way, that no HUD covers and nothing
// else hides; none when every stop lies under one.
QWidget *nextUncoveredStop(QWidget *from, bool forward)
{
    QWidget *w = from;
    for (int guard = 0; guard < 100000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return nullptr;
        if (w->isWindow() || w->window() != from->window() || w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus)
            || !w->isEnabled() || !w->isVisible())
            continue;
        if (!ProgressHUD::coveringHUD(w) && liesOnTop(w))
            return w;
    }
    return nullptr;
}

// Whether a HUD that holds the keys is up in the window.
bool hudHoldsWindow(const QWidget *window)
{
    const QList<ProgressHUD *> &huds = allHUDs();
    return std::any_of(huds.cbegin(), huds.cend(),
                       [window](ProgressHUD *hud) { return hud->holdsInput() && hud->window() == window; });
}

// The screen a HUD laid on host waits for: the top of the stack it covers, else the
// screen it lies in.
QWidget *screenOf(QWidget *host)
{
    if (auto *nav = qobject_cast<NavigationController *>(host))
        return nav->topViewController();
    for (QWidget *w = host; w; w = w->parentWidget()) {
        if (qobject_cast<ViewController *>(w))
            return w;
    }
    return nullptr;
}

// Escape, Alt+Left, the Back key and the mouse's back button, whose second press soon
// after the first comes as a double click.
bool isBackWay(const QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        return static_cast<const QMouseEvent *>(event)->button() == Qt::BackButton;
    return isEscapeKey(event) || isBackKeyOrButton(event);
}

QList<QPointer<QShortcut>> &awayShortcuts()
{
    static QList<QPointer<QShortcut>> shortcuts;
    return shortcuts;
}

// A shortcut that leads away from under a HUD, live in widget's window for this key.
bool keyLeadsAway(const QWidget *widget, const QKeyEvent *key)
{
    if (key->key() == Qt::Key_unknown)
        return false;
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (const QPointer<QShortcut> &shortcut : std::as_const(awayShortcuts())) {
        if (!shortcut || !shortcut->isEnabled())
            continue;
        const auto *owner = qobject_cast<const QWidget *>(shortcut->parent());
        if (!owner || !owner->isVisible() || owner->window() != widget->window())
            continue;
        if (shortcut->keys().contains(pressed))
            return true;
    }
    return false;
}

// A covered host's clicks and keys go nowhere, as its touches do: the HUD says the
// screen is waiting, and a click, a Return or a Space under it would send a form
// twice. The way back stays open: the back keys go to the covered screen's stack,
// which leaves a screen under its own request, and Tab goes to the bar's way back
// the HUD leaves in reach; the keys to another tab go to their shortcut, which
// leaves it too. An alert shown over the window still takes its keys.
class CoveredInput : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease
            && type != QEvent::InputMethod && type != QEvent::FocusIn && type != QEvent::FocusOut
            && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (type == QEvent::FocusOut) {
            m_lastFocus = widget;
            return false;
        }
        if (ModalCover::isCovered(widget->window()))
            return false;
        ProgressHUD *hud = ProgressHUD::coveringHUD(widget);
        if (!hud) {
            // Tab from a way out goes on to the next one: never to what the HUD covers,
            // nor to a screen hidden under the one that waits.
            if (type == QEvent::KeyPress && hudHoldsWindow(widget->window())) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                const auto modifiers = static_cast<QKeyEvent *>(event)->modifiers();
                if ((key == Qt::Key_Tab || key == Qt::Key_Backtab)
                    && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                    const bool forward = key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
                    if (QWidget *next = nextUncoveredStop(widget, forward))
                        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    event->accept();
                    return true;
                }
            }
            return false;
        }
        if (type == QEvent::ShortcutOverride && keyLeadsAway(widget, static_cast<QKeyEvent *>(event))) {
            // Not the covered widget's to claim: left unaccepted, it goes to the shortcut.
            event->ignore();
            return true;
        }
        if (isBackWay(event)) {
            for (QWidget *w = widget; w; w = w->parentWidget()) {
                auto *nav = qobject_cast<NavigationController *>(w);
                if (nav && nav->goBack())
                    break;
            }
            event->accept();
            return true;
        }
        if (type == QEvent::KeyPress) {
            // Tab leaves what the HUD covers for what it leaves in reach.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                QWidget *reach = hud->controlInReach();
                if (!reach || !reach->isEnabled() || !(reach->focusPolicy() & Qt::TabFocus))
                    reach = nextUncoveredStop(widget, key == Qt::Key_Tab);
                if (reach)
                    reach->setFocus(key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            }
        }
        if (type == QEvent::FocusIn) {
            if (!widget->hasFocus())
                return false;
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            const bool leftAHiddenWidget = m_lastFocus && m_lastFocus != widget && !m_lastFocus->isVisible();
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !leftAHiddenWidget) {
                // Tab from outside passes over what the HUD covers, at once: a key that
                // follows goes where the focus shows. Keys handed on from a widget being
                // hidden stay where Qt put them (held there until the HUD goes), not lost.
                if (QWidget *next = nextUncoveredStop(widget, reason == Qt::TabFocusReason))
                    next->setFocus(reason);
                else
                    widget->clearFocus();
            } else if (reason == Qt::MouseFocusReason && m_lastFocus && m_lastFocus != widget
                       && m_lastFocus->window() == widget->window() && m_lastFocus->isVisible()) {
                // A click on the HUD falls through to the screen below it, which would take
                // the keys from where the user had them.
                m_lastFocus->setFocus(Qt::OtherFocusReason);
            }
            return false;
        }
        event->accept();
        return true;
    }

private:
    QPointer<QWidget> m_lastFocus; // the last widget that lost the keys
};

void guardCoveredInput()
{
    static QPointer<CoveredInput> guard;
    if (!guard && qApp) {
        guard = new CoveredInput(qApp);
        qApp->installEventFilter(guard);
    }
}
} // namespace

ProgressHUD::ProgressHUD(QWidget *host)
    : QWidget(host)
    , m_labelFont(boldFont(16))
    , m_detailsFont(boldFont(12))
{
    QWidget::setVisible(false);
    // The fade is painted, not a graphics effect: an effect on a widget as large as
    // its host renders the whole host again into a picture on every paint beneath it.
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setFadeLevel(v.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_state == State::Hiding)
            doneHiding();
    });

    m_spinTimer = new QTimer(this);
    m_spinTimer->setInterval(80);
    connect(m_spinTimer, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % kSpokes;
        update(panelRect());
    });

    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, [this] { hide(m_pendingHideAnimated); });

    if (host) {
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
    followScreen();
    if (auto *nav = qobject_cast<NavigationController *>(host)) {
        connect(nav, &NavigationController::willShowViewController, this, [this] { updateReach(); });
        connect(nav, &NavigationController::didShowViewController, this, [this] { updateReach(); });
    }
    allHUDs().append(this);
    guardCoveredInput();
}

ProgressHUD::~ProgressHUD()
{
    allHUDs().removeAll(this);
}

void ProgressHUD::leadsAway(QShortcut *shortcut)
{
    QList<QPointer<QShortcut>> &shortcuts = awayShortcuts();
    shortcuts.removeAll(nullptr);
    if (shortcut && !shortcuts.contains(shortcut))
        shortcuts.append(shortcut);
}

bool ProgressHUD::holdsInput() const
{
    const QWidget *host = parentWidget();
    // A result, an error or a notice stops the mouse alone: the user may type on
    // (a code just sent, a field the error names) while it fades.
    const bool waits = m_mode == Indeterminate || m_mode == Determinate || m_mode == AnnularDeterminate;
    if (!m_interaction || !waits || !host || !host->isVisible())
        return false;
    // Fading out, it waits no more: a key pressed as what it covered comes back goes there.
    return m_state == State::Pending || (m_state == State::Shown && !isHidden());
}

bool ProgressHUD::waitsOnARequest() const
{
    return m_interaction && (m_mode == Indeterminate || m_mode == Determinate || m_mode == AnnularDeterminate);
}

bool ProgressHUD::waitsFor(const QWidget *screen) const
{
    return screen && m_screen && (m_screen == screen || screen->isAncestorOf(m_screen));
}

QWidget *ProgressHUD::controlInReach() const
{
    if (!waitsOnARequest())
        return nullptr;
    auto *nav = qobject_cast<NavigationController *>(parentWidget());
    if (!nav || !m_screen || nav->topViewController() != m_screen || nav->isAnimating() || nav->isBackHeld())
        return nullptr;
    return nav->backControl();
}

void ProgressHUD::screenLeft(const QWidget *screen)
{
    const QList<ProgressHUD *> huds = allHUDs();
    for (ProgressHUD *hud : huds) {
        if (hud->m_state != State::Hidden && hud->waitsFor(screen))
            hud->hide(false);
    }
}

void ProgressHUD::followScreen()
{
    QWidget *screen = screenOf(parentWidget());
    if (screen == m_screen)
        return;
    if (m_screen)
        disconnect(m_screen, &QObject::destroyed, this, nullptr);
    m_screen = screen;
    if (screen)
        connect(screen, &QObject::destroyed, this, [this] { hide(false); });
}

void ProgressHUD::updateReach()
{
    QWidget *control = m_state == State::Shown ? controlInReach() : nullptr;
    QWidget *top = window();
    if (!control || !control->isVisible() || !top || !top->isAncestorOf(control)) {
        clearMask();
        return;
    }
    const QRect reach(control->mapTo(top, QPoint()) - mapTo(top, QPoint()), control->size());
    setMask(QRegion(rect()).subtracted(reach));
}

ProgressHUD *ProgressHUD::coveringHUD(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    for (ProgressHUD *hud : allHUDs()) {
        if (!hud->holdsInput() || widget == hud || hud->isAncestorOf(widget))
            continue;
        QWidget *host = hud->parentWidget();
        if (widget == host)
            return hud;
        if (!host->isAncestorOf(widget))
            continue;
        if (QWidget *reach = hud->controlInReach(); reach && (reach == widget || reach->isAncestorOf(widget)))
            continue;
        // Under the HUD unless it lies in something raised above it since.
        const QWidget *child = widget;
        while (child->parentWidget() != host)
            child = child->parentWidget();
        const QObjectList &order = host->children();
        if (order.indexOf(child) < order.indexOf(hud))
            return hud;
    }
    return nullptr;
}

void ProgressHUD::holdInputUntilShown()
{
    if (m_state == State::Idle)
        m_state = State::Pending;
}

ProgressHUD *ProgressHUD::showHUDAddedTo(QWidget *host, bool animated)
{
    auto *hud = new ProgressHUD(host);
    hud->show(animated);
    return hud;
}

ProgressHUD *ProgressHUD::HUDForView(QWidget *host)
{
    if (!host)
        return nullptr;
    const QObjectList kids = host->children();
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        if (auto *hud = qobject_cast<ProgressHUD *>(*it))
            return hud;
    }
    return nullptr;
}

void ProgressHUD::setMode(int mode)
{
    m_mode = qBound(0, mode, 4);
    if (m_customView)
        m_customView->setVisible(m_mode == CustomView);
    if (m_state == State::Shown || m_state == State::Hiding) {
        if (m_mode == Indeterminate)
            m_spinTimer->start();
        else
            m_spinTimer->stop();
    }
    updateReach();
    relayout();
}

void ProgressHUD::setLabelText(const QString &text)
{
    if (text == m_labelText)
        return;
    m_labelText = text;
    relayout();
    // A HUD turned from "正在登录" into "登录成功" is news to a screen reader too.
    if (isVisible())
        announceSoon();
}

void ProgressHUD::setDetailsLabelText(const QString &text)
{
    if (text == m_detailsText)
        return;
    m_detailsText = text;
    relayout();
    if (isVisible())
        announceSoon();
}

void ProgressHUD::announceSoon()
{
    // A result sets its title and its detail in a row: it is told once, whole.
    if (m_announcePending)
        return;
    m_announcePending = true;
    QMetaObject::invokeMethod(this, [this] {
        if (!m_announcePending)
            return;
        m_announcePending = false;
        if (isVisible() && m_state == State::Shown)
            jr::a11y::announce(this);
    }, Qt::QueuedConnection);
}

void ProgressHUD::setLabelFont(const QFont &font)
{
    m_labelFont = font;
    relayout();
}

void ProgressHUD::setDetailsLabelFont(const QFont &font)
{
    m_detailsFont = font;
    relayout();
}

void ProgressHUD::setCustomView(QWidget *view)
{
    if (m_customView == view)
        return;
    if (m_customView) {
        m_customView->hide();
        m_customView->deleteLater();
    }
    m_customView = view;
    if (view) {
        view->setParent(this);
        view->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        // A view of the panel's size fades with it at little cost.
        auto *fade = new QGraphicsOpacityEffect(view);
        fade->setOpacity(m_fadeLevel);
        view->setGraphicsEffect(fade);
        view->setVisible(m_mode == CustomView);
    }
    relayout();
}

void ProgressHUD::setProgress(float progress)
{
    m_progress = qBound(0.f, progress, 1.f);
    update(panelRect());
}

void ProgressHUD::setOpacity(qreal opacity)
{
    m_opacity = qBound<qreal>(0, opacity, 1);
    update();
}

void ProgressHUD::setAlpha(qreal alpha)
{
    m_alpha = qBound<qreal>(0, alpha, 1);
    if (m_state == State::Shown) {
        if (m_fade->state() == QAbstractAnimation::Running)
            m_fade->setEndValue(m_alpha);
        else
            setFadeLevel(m_alpha);
    }
}

void ProgressHUD::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ProgressHUD::setHorizontalMargin(qreal margin)
{
    m_hMargin = margin;
    relayout();
}

void ProgressHUD::setVerticalMargin(qreal margin)
{
    m_vMargin = margin;
    relayout();
}

void ProgressHUD::setMargin(qreal margin)
{
    m_hMargin = m_vMargin = margin;
    relayout();
}

void ProgressHUD::setXOffset(qreal offset)
{
    m_xOffset = offset;
    relayout();
}

void ProgressHUD::setYOffset(qreal offset)
{
    m_yOffset = offset;
    relayout();
}

void ProgressHUD::setRemoveFromSuperViewOnHide(bool remove)
{
    m_removeOnHide = remove;
}

void ProgressHUD::setUserInteractionEnabled(bool enabled)
{
    m_interaction = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    updateReach();
}

void ProgressHUD::show(bool animated)
{
    // Asked for while a screen was being pushed, it waits for that screen.
    if (m_state != State::Shown && qobject_cast<NavigationController *>(parentWidget()))
        followScreen();
    m_state = State::Shown;
    if (QWidget *host = parentWidget())
        setGeometry(host->rect());
    relayout();
    raise();
    const bool wasVisible = isVisible();
    QWidget::setVisible(true);
    updateReach();
    m_announcePending = false;
    jr::a11y::announce(this, !wasVisible);
    if (m_mode == Indeterminate)
        m_spinTimer->start();
    m_fade->stop();
    if (animated) {
        m_fade->setStartValue(m_fadeLevel);
        m_fade->setEndValue(m_alpha);
        m_fade->start();
    } else {
        setFadeLevel(m_alpha);
    }
}

void ProgressHUD::hide(bool animated)
{
    m_hideTimer->stop();
    if (m_state == State::Hidden)
        return;
    if (animated && isVisible()) {
        if (m_state == State::Hiding)
            return; // already fading out
        m_state = State::Hiding;
        m_fade->stop();
        m_fade->setStartValue(m_fadeLevel);
        m_fade->setEndValue(0.0);
        m_fade->start();
        return;
    }
    m_fade->stop();
    doneHiding();
}

void ProgressHUD::hide(bool animated, double delaySeconds)
{
    m_pendingHideAnimated = animated;
    m_hideTimer->start(qMax(0, int(qRound(delaySeconds * 1000.0))));
}

void ProgressHUD::doneHiding()
{
    m_state = State::Hidden;
    m_spinTimer->stop();
    setFadeLevel(0.0);
    QWidget::setVisible(false);
    clearMask();
    Q_EMIT hudWasHidden(this);
    if (m_removeOnHide)
        removeFromSuperview();
}

void ProgressHUD::setFadeLevel(qreal level)
{
    if (qFuzzyCompare(level + 1, m_fadeLevel + 1))
        return;
    m_fadeLevel = level;
    if (m_customView)
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_customView->graphicsEffect()))
            fade->setOpacity(level);
    update(panelRect());
}

void ProgressHUD::removeFromSuperview()
{
    // Removed means finished: no fade may complete and report afterwards.
    m_state = State::Hidden;
    m_fade->stop();
    m_hideTimer->stop();
    m_spinTimer->stop();
    if (QWidget *host = parentWidget()) {
        host->removeEventFilter(this);
        QWidget::setVisible(false);
        // Off the host at once, so nobody finds this HUD there any more.
        setParent(nullptr);
    }
    deleteLater();
}

QSizeF ProgressHUD::indicatorSize() const
{
    switch (m_mode) {
    case Indeterminate:
    case Determinate:
    case AnnularDeterminate:
        return {kIndicatorSide, kIndicatorSide};
    case CustomView:
        if (m_customView) {
            QSize s = m_customView->size();
            if (!m_customView->testAttribute(Qt::WA_Resized) && m_customView->sizeHint().isValid())
                s = m_customView->sizeHint();
            return s;
        }
        return {};
    default:
        return {};
    }
}

qreal ProgressHUD::maxTextWidth() const
{
    const qreal w = width() > 0 ? width() : 320;
    return qMax<qreal>(40, w - 4 * m_hMargin);
}

QRect ProgressHUD::panelRect() const
{
    const qreal maxW = maxTextWidth();
    const QSizeF ind = indicatorSize();
    qreal contentW = ind.width();
    qreal contentH = ind.height();

    if (!m_labelText.isEmpty()) {
        // A title wider than the screen goes on over more lines: a reason cut short
        // is no reason.
        const QFontMetricsF fm(m_labelFont);
        const qreal width = evenWidth(m_labelFont, m_labelText, maxW);
        const QRectF r = fm.boundingRect(QRectF(0, 0, width, 100000), kWrap, m_labelText);
        contentW = qMax(contentW, qMin(width, r.width()));
        contentH += (contentH > 0 ? kPadding : 0) + r.height();
    }
    if (!m_detailsText.isEmpty()) {
        const QFontMetricsF fm(m_detailsFont);
        const qreal width = evenWidth(m_detailsFont, m_detailsText, maxW);
        const QRectF r = fm.boundingRect(QRectF(0, 0, width, 100000), kWrap, m_detailsText);
        contentW = qMax(contentW, qMin(width, r.width()));
        contentH += (contentH > 0 ? kPadding : 0) + r.height();
    }

    const qreal w = std::ceil(contentW + 2 * m_hMargin);
    const qreal h = std::ceil(contentH + 2 * m_vMargin);
    const QPointF c = QRectF(rect()).center() + QPointF(m_xOffset, m_yOffset);
    return QRectF(c.x() - w / 2, c.y() - h / 2, w, h).toAlignedRect();
}

void ProgressHUD::relayout()
{
    if (m_customView && m_mode == CustomView) {
        const QRect panel = panelRect();
        const QSize s = indicatorSize().toSize();
        m_customView->setGeometry(panel.center().x() - s.width() / 2 + (panel.width() % 2 ? 1 : 0),
                                  panel.top() + int(m_vMargin), s.width(), s.height());
    }
    update();
}

void ProgressHUD::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_fadeLevel);

    const QRectF panel = panelRect();
    QColor fill = m_color;
    if (!fill.isValid()) {
        fill = Qt::black;
        fill.setAlphaF(float(m_opacity));
    }
    QPainterPath path;
    path.addRoundedRect(panel, kCornerRadius, kCornerRadius);
    p.fillPath(path, fill);

    qreal y = panel.top() + m_vMargin;
    const QSizeF ind = indicatorSize();
    const QRectF indRect(panel.center().x() - ind.width() / 2, y, ind.width(), ind.height());

    if (m_mode == Indeterminate) {
        const QPointF c = indRect.center();
        const qreal inner = kIndicatorSide * 0.25, outer = kIndicatorSide * 0.48;
        for (int i = 0; i < kSpokes; ++i) {
            // The head spoke is brightest, the ones behind it fade out.
            const int age = (m_spinStep - i + kSpokes) % kSpokes;
            QColor col(Qt::white);
            col.setAlphaF(float(1.0 - 0.75 * age / (kSpokes - 1)));
            const qreal a = qDegreesToRadians(i * 360.0 / kSpokes - 90);
            QPen pen(col, 3.5, Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * inner,
                       c + QPointF(std::cos(a), std::sin(a)) * outer);
        }
    } else if (m_mode == Determinate) {
        const QRectF r = indRect.adjusted(1, 1, -1, -1);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(QColor(255, 255, 255, 25));
        p.drawEllipse(r);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPie(r.adjusted(3, 3, -3, -3), 90 * 16, -int(m_progress * 360 * 16));
    } else if (m_mode == AnnularDeterminate) {
        const QRectF r = indRect.adjusted(2, 2, -2, -2);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 25), 3));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
        p.drawArc(r, 90 * 16, -int(m_progress * 360 * 16));
    }
    if (ind.height() > 0)
        y += ind.height() + kPadding;

    const qreal maxW = maxTextWidth();
    p.setPen(Qt::white);
    if (!m_labelText.isEmpty()) {
        const QFontMetricsF fm(m_labelFont);
        p.setFont(m_labelFont);
        const qreal width = evenWidth(m_labelFont, m_labelText, maxW);
        const QRectF r = fm.boundingRect(QRectF(0, 0, width, 100000), kWrap, m_labelText);
        p.drawText(QRectF(panel.center().x() - width / 2, y, width, r.height()), kWrap | Qt::AlignTop, m_labelText);
        y += r.height() + kPadding;
    }
    if (!m_detailsText.isEmpty()) {
        const QFontMetricsF fm(m_detailsFont);
        p.setFont(m_detailsFont);
        const qreal width = evenWidth(m_detailsFont, m_detailsText, maxW);
        const QRectF r = fm.boundingRect(QRectF(0, 0, width, 100000), kWrap, m_detailsText);
        p.drawText(QRectF(panel.center().x() - width / 2, y, width, r.height()), kWrap | Qt::AlignTop, m_detailsText);
    }
}

bool ProgressHUD::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
        updateReach();
    }
    return QWidget::eventFilter(watched, event);
}

// While interaction is on, nothing under the HUD receives a touch.
void ProgressHUD::mousePressEvent(QMouseEvent *event) { event->accept(); }
void ProgressHUD::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void ProgressHUD::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
void ProgressHUD::mouseMoveEvent(QMouseEvent *event) { event->accept(); }
void ProgressHUD::wheelEvent(QWheelEvent *event) { event->accept(); }

} // namespace jr
