/*
 * Keeps a centre screen in a container that slides sideways by a signed offset, uncovering a
 * drawer screen lowered beneath it on the left (positive offset) or the right (negative offset).
 * Every change of position goes through setOffset, which swaps the revealed side, lays out centre,
 * overlay and shadow, and reports the visible fraction to the visual-state block. settle then
 * turns the final offset into the open side, focus moves and signals. Programmatic opens and
 * closes run through animateTo and a QVariantAnimation that feeds setOffset, while pans arrive
 * from the gesture router through DrawerGestures into handlePanGesture.
 */
#include "platform/widgets/DrawerController.h"

#include <QApplication>
#include <QKeyEvent>

#include "platform/widgets/EdgeShadow.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/PanGestureRouter.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace jr {

namespace {

// Width in pixels of the edge shadow strip, which layoutAll places just outside the centre's
// moving edge.
constexpr int kShadowWidth = 8;
constexpr qreal kStretchResistance = 0.3; // share of the drag that moves the centre past full width
// Release speed beyond which handlePanGesture follows the direction of the fling instead of the
// halfway rule.
constexpr qreal kFlingVelocity = 300;     // points per second

// True when w or any widget above it is a NavigationBar; a null w, as childAt gives over empty
// space, yields false.
bool isInsideNavigationBar(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<NavigationBar *>(w))
            return true;
    }
    return false;
}

} // namespace

// Covers the centre screen while a drawer shows: taps close, the centre below stays inert.
class DrawerOverlay : public QWidget {
public:
    // Starts hidden; layoutAll shows it only while the centre is moved aside or a side is open.
    explicit DrawerOverlay(DrawerController *drawer, QWidget *parent)
        : QWidget(parent)
        , m_drawer(drawer)
    {
        hide();
    }

protected:
    // Presses are swallowed so nothing in the centre under the overlay reacts or takes the mouse.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // Only a left-button release inside the overlay counts as a tap, so dragging off it before
        // releasing cancels the tap.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        // With nothing open, or a move already under way, a tap must not start another animation.
        if (m_drawer->openSide() == DrawerController::SideNone || m_drawer->isAnimating())
            return;
        // The point is mapped into container coordinates because tapIsOnNavigationBar expects
        // them; whether the tap hit the bar picks which close-mask bit applies.
        const bool onBar = m_drawer->tapIsOnNavigationBar(mapTo(m_drawer, event->position().toPoint()));
        const int mask = m_drawer->closeDrawerGestureModeMask();
        if ((onBar && (mask & DrawerController::CloseGestureTapNavigationBar))
            || (!onBar && (mask & DrawerController::CloseGestureTapCenterView)))
            m_drawer->closeDrawerAnimated(true);
    }

private:
    DrawerController *m_drawer;
};

// Connects the container to the shared pan router: it decides whether a pan may start here, then
// forwards translations and the final velocity into handlePanGesture.
class DrawerGestures : public PanHandler {
public:
    explicit DrawerGestures(DrawerController *drawer)
        : d(drawer)
    {
        PanGestureRouter::add(this);
    }
    QWidget *panArea() const override { return d; }

    // pos is in container coordinates and delta is the first movement. When closed, the drag
    // direction picks the side: a rightward drag (delta.x > 0) would uncover the left drawer, so
    // the pan is refused if that side has no screen.
    bool panShouldBegin(QWidget *pressed, QPointF pos, QPointF delta) override
    {
        if (!d->m_center)
            return false;
        const bool onBar = d->tapIsOnNavigationBar(pos.toPoint());
        const bool inCentre = d->m_centerContainer == pressed || d->m_centerContainer->isAncestorOf(pressed);
        bool ok = false;
        if (d->m_openSide == DrawerController::SideNone) {
            const int side = delta.x() > 0 ? DrawerController::SideLeft : DrawerController::SideRight;
            if (!d->drawerViewController(side))
                return false;
            const int open = d->m_openMask;
            // Bezel means starting within kBezelWidth (20) pixels of the edge the drawer comes
            // from, e.g. x <= 20 for the left one.
            const bool bezel = side == DrawerController::SideLeft ? pos.x() <= DrawerController::kBezelWidth
                                                                  : pos.x() >= d->width() - DrawerController::kBezelWidth;
            ok = (inCentre && onBar && (open & DrawerController::OpenGesturePanningNavigationBar))
                 || (inCentre && !onBar && (open & DrawerController::OpenGesturePanningCenterView))
                 || (inCentre && bezel && (open & DrawerController::OpenGestureBezelPanningCenterView))
                 || ((open & DrawerController::OpenGestureCustom) && d->m_customGesture && d->m_customGesture(d, pos));
        } else {
            const int close = d->m_closeMask;
            // When open, a pan on the centre closes by the bar, centre or bezel bit; the bezel bit
            // is not checked against the position here, so that bit alone lets a pan anywhere on
            // the centre close.
            if (inCentre) {
                ok = (onBar && (close & DrawerController::CloseGesturePanningNavigationBar))
                     || (!onBar && (close & DrawerController::CloseGesturePanningCenterView))
                     || (close & DrawerController::CloseGestureBezelPanningCenterView);
            } else {
                ok = (close & DrawerController::CloseGesturePanningDrawerView);
            }
            // The custom callback is consulted last, and only when its bit is set, whether open or
            // closed.
            ok = ok || ((close & DrawerController::CloseGestureCustom) && d->m_customGesture && d->m_customGesture(d, pos));
        }
        if (ok)
            d->handlePanGesture(Qt::GestureStarted, {});
        return ok;
    }
    void panChanged(QPointF t) override { d->handlePanGesture(Qt::GestureUpdated, t); }
    void panEnded(QPointF t, QPointF v) override
    {
        // The router's release velocity is used in place of the container's own smoothed estimate
        // in the Finished branch.
        d->m_routerVelocity = v.x();
        d->m_hasRouterVelocity = true;
        d->handlePanGesture(Qt::GestureFinished, t);
    }

private:
    DrawerController *d;
};

DrawerController::DrawerController(ViewController *center, ViewController *leftDrawer, ViewController *rightDrawer,
                                   QWidget *parent)
    : ViewController(parent)
{
    // The overlay is a child of the centre container, so it moves with the centre as the offset
    // changes.
    m_centerContainer = new QWidget(this);
    m_shadow = new EdgeShadow(70, this);
    m_overlay = new DrawerOverlay(this, m_centerContainer);
    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step goes through setOffset, so an animated move swaps sides, lays out and
    // reports its visual state just as a drag does.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOffset(v.toReal()); });
    m_gestures = new DrawerGestures(this);
    // Started once here; pan velocity is measured from differences of its elapsed milliseconds.
    m_panClock.start();

    // The setters run last because they use the container, overlay and animation created above.
    setCenterViewController(center);
    setLeftDrawerViewController(leftDrawer);
    setRightDrawerViewController(rightDrawer);
}

DrawerController::~DrawerController()
{
    // m_gestures was created without a parent object, so it is deleted by hand.
    delete m_gestures;
    m_gestures = nullptr;
}

ViewController *DrawerController::drawerViewController(int side) const
{
    if (side == SideLeft)
        return m_left;
    if (side == SideRight)
        return m_right;
    return nullptr;
}

qreal DrawerController::maximumDrawerWidth(int side) const
{
    return side == SideLeft ? m_maxLeft : side == SideRight ? m_maxRight : 0.0;
}

qreal DrawerController::visibleDrawerWidth() const
{
    return qAbs(m_offset);
}

bool DrawerController::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

// Appearance calls pass to the centre and to the open drawer only; a drawer merely revealed during
// a drag is not included.
QList<ViewController *> DrawerController::appearanceChildren() const
{
    QList<ViewController *> out;
    if (m_center)
        out.append(m_center);
    if (ViewController *d = drawerViewController(m_openSide))
        out.append(d);
    return out;
}

void DrawerController::setCenterViewController(ViewController *center)
{
    if (center == m_center)
        return;
    // Appearance transitions are sent here only while the container itself has appeared.
    const bool live = appearanceState() == AppearanceState::Appeared;
    if (m_center) {
        if (live) {
            m_center->beginAppearanceTransition(false, false);
            m_center->endAppearanceTransition();
        }
        m_center->hide();
        // Detached rather than deleted: the caller keeps ownership of the old screen.
        m_center->setParent(nullptr);
        m_center->setParentViewController(nullptr);
    }
    m_center = center;
    if (center) {
        center->setParentViewController(this);
        center->setParent(m_centerContainer);
        center->loadViewIfNeeded();
        center->setGeometry(m_centerContainer->rect());
        center->show();
        // The overlay must stay above the newly added centre to keep catching taps.
        m_overlay->raise();
        if (live) {
            center->beginAppearanceTransition(true, false);
            center->endAppearanceTransition();
        }
    }
}

// slot refers to m_left or m_right, so assigning it replaces that drawer; passing the current
// screen again does nothing.
void DrawerController::attachDrawer(QPointer<ViewController> &slot, ViewController *controller, int side)
{
    if (slot == controller)
        return;
    if (slot) {
        if (m_visibleSide == side) {
            // Close at once: the screen that was showing is going away.
            stopAnimation();
            setOffset(0);
            settle();
        }
        slot->hide();
        slot->setParent(nullptr);
        slot->setParentViewController(nullptr);
    }
    slot = controller;
    if (controller) {
        controller->setParentViewController(this);
        controller->setParent(this);
        // A new drawer starts hidden at its resting rectangle, lowered beneath the centre
        // container; prepareSide shows it when its side is revealed.
        controller->hide();
        controller->setGeometry(drawerRestRect(side));
        controller->lower();
    }
}

void DrawerController::setLeftDrawerViewController(ViewController *controller)
{
    attachDrawer(m_left, controller, SideLeft);
}

void DrawerController::setRightDrawerViewController(ViewController *controller)
{
    attachDrawer(m_right, controller, SideRight);
}

void DrawerController::setMaximumLeftDrawerWidth(qreal width)
{
    // Negative widths become 0. An open side at rest jumps to the new width; during an animation
    // the running move is left alone.
    m_maxLeft = qMax<qreal>(0, width);
    if (m_openSide == SideLeft && !isAnimating())
        setOffset(m_maxLeft);
    layoutAll();
}

void DrawerController::setMaximumRightDrawerWidth(qreal width)
{
    m_maxRight = qMax<qreal>(0, width);
    if (m_openSide == SideRight && !isAnimating())
        setOffset(-m_maxRight);
    layoutAll();
}

void DrawerController::setShowsShadow(bool shows)
{
    m_showsShadow = shows;
    layoutAll();
}

void DrawerController::setDrawerVisualStateBlock(VisualStateBlock block)
{
    m_visualState = std::move(block);
    reportVisualState();
}

QRect DrawerController::drawerRestRect(int side) const
{
    // The left drawer sits at x 0; the right one is flush with the right edge, e.g. width 800 and
    // maximum 280 give x 520. Widths are rounded to whole pixels.
    if (side == SideLeft)
        return QRect(0, 0, qRound(m_maxLeft), height());
    if (side == SideRight)
        return QRect(width() - qRound(m_maxRight), 0, qRound(m_maxRight), height());
    return {};
}

void DrawerController::setDrawerTransform(int side, const QTransform &transform)
{
    ViewController *drawer = drawerViewController(side);
    if (!drawer)
        return;
    const QRect rest = drawerRestRect(side);
    const QPointF c = QRectF(rest).center();
    // Moves the rest rectangle's centre to the origin, applies the transform and moves back, so
    // scales act about the centre. mapRect yields the bounding box, so only an axis-aligned
    // rectangle reaches the geometry.
    const QTransform about = QTransform::fromTranslate(-c.x(), -c.y()) * transform * QTransform::fromTranslate(c.x(), c.y());
    drawer->setGeometry(about.mapRect(QRectF(rest)).toAlignedRect());
}

// Limits a pan's raw offset. With m_maxLeft 280 and stretching on, raw 380 gives 280 + 100 × 0.3 =
// 310, never beyond the widget's width; with stretching off it stops at 280. A side with no
// drawer, or the side opposite the one open when the pan began, gives 0.
qreal DrawerController::clampOffset(qreal raw) const
{
    if (raw > 0) {
        if (!m_left || m_panSide == SideRight)
            return 0;
        if (raw > m_maxLeft)
            return m_shouldStretch ? qMin<qreal>(width(), m_maxLeft + (raw - m_maxLeft) * kStretchResistance) : m_maxLeft;
    } else if (raw < 0) {
        if (!m_right || m_panSide == SideLeft)
            return 0;
        if (-raw > m_maxRight)
            return m_shouldStretch ? -qMin<qreal>(width(), m_maxRight + (-raw - m_maxRight) * kStretchResistance) : -m_maxRight;
    }
    return raw;
}

void DrawerController::hideSide(int side)
{
    ViewController *drawer = drawerViewController(side);
    if (!drawer)
        return;
    // The disappear transition is sent only if the drawer has not already disappeared, so hiding
    // twice does not repeat it.
    if (drawer->appearanceState() != AppearanceState::Disappeared) {
        drawer->beginAppearanceTransition(false, true);
        drawer->endAppearanceTransition();
    }
    drawer->hide();
}

void DrawerController::prepareSide(int side)
{
    ViewController *drawer = drawerViewController(side);
    if (!drawer)
        return;
    // Loaded and placed at rest before showing; lowering keeps it under the centre container that
    // slides over it.
    drawer->loadViewIfNeeded();
    drawer->setGeometry(drawerRestRect(side));
    drawer->show();
    drawer->lower();
    // Also while the drawer container itself is coming back (the screen over it
    // sliding away): the side then appears with it.
    const AppearanceState state = appearanceState();
    if (state == AppearanceState::Appeared || state == AppearanceState::Appearing)
        drawer->beginAppearanceTransition(true, true);
}

void DrawerController::setOffset(qreal offset)
{
    // The sign picks the side: positive reveals left, negative right, and zero keeps the current
    // revealed side until settle clears it.
    const int side = offset > 0 ? SideLeft : offset < 0 ? SideRight : SideNone;
    if (side != SideNone && side != m_visibleSide) {
        // Crossing straight from one side to the other: the old side is reported at fraction 0 and
        // hidden before the new one is prepared.
        if (m_visibleSide != SideNone) {
            const int old = m_visibleSide;
            m_offset = 0;
            reportVisualState();
            hideSide(old);
        }
        m_visibleSide = side;
        prepareSide(side);
    }
    m_offset = offset;
    layoutAll();
    reportVisualState();
}

void DrawerController::layoutAll()
{
    const int w = width(), h = height();
    // Only the container moves; the centre screen fills it at 0,0.
    m_centerContainer->setGeometry(qRound(m_offset), 0, w, h);
    if (m_center)
        m_center->setGeometry(0, 0, w, h);
    m_overlay->setGeometry(0, 0, w, h);
    // The overlay stays up while the centre is off its place or a side is still open, so the
    // centre gets no input then.
    const bool covered = m_offset != 0 || m_openSide != SideNone;
    m_overlay->setVisible(covered);
    if (covered)
        m_overlay->raise();
    if (m_showsShadow && m_offset != 0) {
        m_shadow->setDarkOnRight(m_offset < 0);
        // The shadow sits just outside the moving edge: with offset 100 at x 92 (100 − 8); with
        // offset −100 in an 800-wide container at x 700, the centre's right edge.
        const int x = m_offset > 0 ? qRound(m_offset) - kShadowWidth : qRound(m_offset) + w;
        m_shadow->setGeometry(x, 0, kShadowWidth, h);
        m_shadow->show();
        m_shadow->raise();
    } else {
        m_shadow->hide();
    }
    // Raised last so the centre container lies above the lowered drawers.
    m_centerContainer->raise();
}

void DrawerController::reportVisualState()
{
    if (m_visibleSide == SideNone)
        return;
    const qreal max = maximumDrawerWidth(m_visibleSide);
    // Share of the maximum width uncovered: offset 140 of 280 gives 0.5; a stretched drag gives
    // more than 1, and a zero maximum gives 0.
    const qreal fraction = max > 0 ? qAbs(m_offset) / max : 0.0;
    if (m_visualState)
        m_visualState(this, m_visibleSide, fraction);
    else if (ViewController *drawer = drawerViewController(m_visibleSide))
        drawer->setGeometry(drawerRestRect(m_visibleSide));
}

void DrawerController::paintEvent(QPaintEvent *)
{
    // Only seen where a drawer is stretched or missing; painted here rather than
    // through the palette so the screens inside keep their own colours.
    if (m_offset == 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0x22, 0x22, 0x22));
}

void DrawerController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    // At rest with a side open, the offset is snapped to that side's full width directly;
    // layoutAll and reportVisualState below apply it.
    if (!isAnimating() && m_openSide != SideNone) {
        const qreal target = m_openSide == SideLeft ? m_maxLeft : -m_maxRight;
        m_offset = target;
    }
    layoutAll();
    // Drawers not revealed move to their new rest rectangles; the revealed one is placed by
    // reportVisualState or its block.
    if (m_left && m_visibleSide != SideLeft)
        m_left->setGeometry(drawerRestRect(SideLeft));
    if (m_right && m_visibleSide != SideRight)
        m_right->setGeometry(drawerRestRect(SideRight));
    reportVisualState();
}

void DrawerController::stopAnimation()
{
    if (m_animation->state() == QAbstractAnimation::Running) {
        // The finished connection is removed before stopping, so the settle handler of the
        // interrupted move does not run.
        disconnect(m_animation, &QVariantAnimation::finished, this, nullptr);
        m_animation->stop();
    }
    // A caller waiting on the interrupted move is told it did not finish; exchange empties
    // m_pendingDone first, so a callback that starts a new move keeps its own.
    if (auto done = std::exchange(m_pendingDone, {}))
        done(false);
}

bool DrawerController::showsADrawer() const
{
    // An animation heading to a non-zero offset counts as a drawer showing even before it has
    // moved.
    return m_openSide != SideNone || m_visibleSide != SideNone
           || (isAnimating() && !qFuzzyIsNull(m_animation->endValue().toReal()));
}

bool DrawerController::closeByBackWay()
{
    if (!showsADrawer())
        return false;
    // Still on its way in, it has not taken the keys yet: they stay where they are.
    if (m_openSide != SideNone && holdsKeys(drawerViewController(m_openSide)))
        returnFocus();
    closeDrawerAnimated(true);
    return true;
}

void DrawerController::keyPressEvent(QKeyEvent *event)
{
    // Escape is consumed only when a drawer was showing; otherwise it goes to the base class.
    if (event->key() == Qt::Key_Escape && closeByBackWay()) {
        event->accept();
        return;
    }
    ViewController::keyPressEvent(event);
}

bool DrawerController::focusNextPrevChild(bool next)
{
    ViewController *drawer = drawerViewController(m_openSide);
    if (drawer && drawer->isVisible())
        return focusNextPrevWithin(drawer, next);
    return ViewController::focusNextPrevChild(next);
}

bool DrawerController::holdsKeys(ViewController *drawer)
{
    QWidget *focus = QApplication::focusWidget();
    // No focus widget at all also counts as the drawer holding the keys, so closing then puts
    // focus back.
    return !focus || (drawer && (drawer == focus || drawer->isAncestorOf(focus)));
}

void DrawerController::returnFocus()
{
    // The opener gone meanwhile (rebuilt on a change of user): the first control of the
    // screen shown, not the nameless centre.
    if (!giveFocusBack(std::exchange(m_focusBeforeOpen, nullptr)) && m_center)
        giveKeysToScreen(m_center->shownScreen());
}

void DrawerController::settle()
{
    const int before = m_openSide;
    if (m_offset == 0) {
        // Read before the drawer is hidden, since hiding may move focus away from it.
        const bool keysInDrawer = before != SideNone && holdsKeys(drawerViewController(before));
        if (m_visibleSide != SideNone)
            hideSide(m_visibleSide);
        m_visibleSide = SideNone;
        m_openSide = SideNone;
        if (keysInDrawer)
            returnFocus();
    } else {
        m_openSide = m_visibleSide;
        if (ViewController *drawer = drawerViewController(m_openSide)) {
            // Open: the side is where the container is (its end reaches an open side).
            drawer->followAppearance(appearanceState(), true);
            // Keys go to the open drawer, so Escape closes it; they come back where
            // they were (the button that opened it) when it closes.
            QWidget *focus = QApplication::focusWidget();
            // Focus moves only on a fresh open, when the open side changed, and only if it is not
            // already inside the drawer; settling again on the same side leaves it and the saved
            // opener alone.
            if (before != m_openSide && (!focus || !drawer->isAncestorOf(focus))) {
                m_focusBeforeOpen = focus;
                drawer->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    // Each settle ends the pan's restriction to one side.
    m_panSide = SideNone;
    layoutAll();
    // openSideChanged fires only on a change; drawerSettled fires after every settle.
    if (before != m_openSide)
        Q_EMIT openSideChanged(m_openSide);
    Q_EMIT drawerSettled(m_openSide);
}

void DrawerController::animateTo(qreal offset, bool animated, std::function<void(bool)> done)
{
    stopAnimation();
    // Jumps instead of animating when asked, when the container is hidden, or when already there;
    // adding 1 lets qFuzzyCompare handle an offset of 0, which it cannot compare directly. The
    // callback then gets true at once.
    if (!animated || !isVisible() || qFuzzyCompare(offset + 1.0, m_offset + 1.0)) {
        setOffset(offset);
        settle();
        if (done)
            done(true);
        return;
    }
    // A target of 0 uses the side being closed to size the duration.
    const int side = offset > 0 ? SideLeft : offset < 0 ? SideRight : m_visibleSide;
    const qreal max = qMax<qreal>(1.0, maximumDrawerWidth(side));
    // Duration scales with the share of the width to travel, kept in 150–300 ms: closing from 280
    // on a 280 drawer takes 300 ms; from 50 it would be 53 ms and becomes 150. The floor of 1
    // guards a zero width.
    const int duration = qBound(150, int(kAnimationMs * qAbs(offset - m_offset) / max), kAnimationMs);
    m_pendingDone = std::move(done);
    m_animation->setDuration(duration);
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(offset);
    // The handler disconnects itself so the next animateTo does not stack another settle on the
    // same signal; settle runs before the callback so the callback sees the final state.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        disconnect(m_animation, &QVariantAnimation::finished, this, nullptr);
        settle();
        if (auto fn = std::exchange(m_pendingDone, {}))
            fn(true);
    });
    m_animation->start();
}

void DrawerController::openDrawerSide(int side, bool animated, std::function<void(bool)> done)
{
    if (!drawerViewController(side)) {
        if (done)
            done(false);
        return;
    }
    // Switching sides closes the other one at once, without animation, and settles it before this
    // side opens.
    if (m_visibleSide != SideNone && m_visibleSide != side) {
        stopAnimation();
        setOffset(0);
        settle();
    }
    animateTo(side == SideLeft ? m_maxLeft : -m_maxRight, animated, std::move(done));
}

void DrawerController::toggleDrawerSide(int side, bool animated, std::function<void(bool)> done)
{
    if (side != SideLeft && side != SideRight) {
        if (done)
            done(false);
        return;
    }
    // Toggling the open side closes it; otherwise this side opens, even while the other is open.
    if (m_openSide == side)
        closeDrawerAnimated(animated, std::move(done));
    else
        openDrawerSide(side, animated, std::move(done));
}

void DrawerController::closeDrawerAnimated(bool animated, std::function<void(bool)> done)
{
    // Already closed and still: the callback gets true without starting anything.
    if (m_openSide == SideNone && m_offset == 0 && !isAnimating()) {
        if (done)
            done(true);
        return;
    }
    animateTo(0, animated, std::move(done));
}

void DrawerController::handlePanGesture(Qt::GestureState state, QPointF translation)
{
    switch (state) {
    case Qt::GestureStarted:
        stopAnimation();
        // The start offset anchors all translations; m_panSide records the side open at the start,
        // which clampOffset uses to forbid crossing over.
        m_panStartOffset = m_offset;
        m_panSide = m_openSide;
        m_panActive = true;
        m_lastPanX = translation.x();
        m_lastPanMs = m_panClock.elapsed();
        m_panVelocity = 0;
        m_hasRouterVelocity = false;
        break;
    case Qt::GestureUpdated: {
        if (!m_panActive)
            handlePanGesture(Qt::GestureStarted, translation);
        const qint64 now = m_panClock.elapsed();
        const qint64 dt = qMax<qint64>(1, now - m_lastPanMs);
        // Velocity is smoothed: 70% from the latest step, 30% from the previous value. Moving 30
        // px in 20 ms is 1500 px/s, so from 0 it becomes 1050. dt is at least 1 ms to avoid
        // dividing by zero.
        m_panVelocity = 0.3 * m_panVelocity + 0.7 * (translation.x() - m_lastPanX) * 1000.0 / dt;
        m_lastPanX = translation.x();
        m_lastPanMs = now;
        setOffset(clampOffset(m_panStartOffset + translation.x()));
        break;
    }
    case Qt::GestureFinished:
    case Qt::GestureCanceled: {
        if (!m_panActive)
            return;
        m_panActive = false;
        if (state == Qt::GestureFinished)
            setOffset(clampOffset(m_panStartOffset + translation.x()));
        qreal v = m_hasRouterVelocity ? m_routerVelocity : m_panVelocity;
        // If the finger rested more than 120 ms after its last move, the own estimate is stale and
        // counts as 0; a cancel always settles by position only.
        if (m_panClock.elapsed() - m_lastPanMs > 120 && !m_hasRouterVelocity)
            v = 0;
        if (state == Qt::GestureCanceled)
            v = 0;
        m_hasRouterVelocity = false;
        qreal target = 0;
        // Left side: a fling above 300 px/s opens, one below −300 closes, otherwise more than half
        // the width stays open. With maximum 280 and offset 100, v 0 closes and v 400 opens. The
        // right side is the mirror; with no revealed side the target is 0.
        if (m_visibleSide == SideLeft) {
            const bool open = v > kFlingVelocity || (v > -kFlingVelocity && m_offset > m_maxLeft / 2);
            target = open ? m_maxLeft : 0;
        } else if (m_visibleSide == SideRight) {
            const bool open = v < -kFlingVelocity || (v < kFlingVelocity && -m_offset > m_maxRight / 2);
            target = open ? -m_maxRight : 0;
        }
        animateTo(target, true, {});
        break;
    }
    default:
        break;
    }
}

bool DrawerController::tapIsOnNavigationBar(QPoint pos) const
{
    if (!m_center)
        return false;
    // pos is in container coordinates; childAt finds the deepest child of the centre under it.
    const QPoint local = m_center->mapFrom(this, pos);
    return isInsideNavigationBar(m_center->childAt(local));
}

DrawerController *DrawerController::enclosing(QWidget *widget)
{
    // Walks widget parents; at a parentless screen it continues through its parent screen, so a
    // screen shown outside this widget tree still finds its container.
    QWidget *w = widget;
    while (w) {
        if (auto *d = qobject_cast<DrawerController *>(w))
            return d;
        QWidget *next = w->parentWidget();
        if (!next) {
            if (auto *vc = qobject_cast<ViewController *>(w))
                next = vc->parentViewController();
        }
        w = next;
    }
    return nullptr;
}

// --- ready-made visual states ----------------------------------------------

DrawerController::VisualStateBlock DrawerController::slideVisualStateBlock()
{
    // Slides the drawer in from beyond its edge: width 280 and fraction 0.5 put the left drawer
    // 140 left of rest. Fractions above 1 are capped, so a stretched drag moves it no further.
    return [](DrawerController *d, int side, qreal f) {
        const qreal w = d->maximumDrawerWidth(side);
        const qreal shift = w * (1.0 - qMin<qreal>(f, 1.0));
        d->setDrawerTransform(side, QTransform::fromTranslate(side == SideLeft ? -shift : shift, 0));
    };
}

DrawerController::VisualStateBlock DrawerController::slideAndScaleVisualStateBlock()
{
    return [](DrawerController *d, int side, qreal f) {
        const qreal p = qMin<qreal>(f, 1.0);
        const qreal w = d->maximumDrawerWidth(side);
        // Half the slide distance, with the scale growing from 0.9 when closed to 1 when open.
        const qreal shift = w * (1.0 - p) * 0.5;
        const qreal s = 0.9 + 0.1 * p;
        QTransform t = QTransform::fromScale(s, s) * QTransform::fromTranslate(side == SideLeft ? -shift : shift, 0);
        d->setDrawerTransform(side, t);
    };
}

DrawerController::VisualStateBlock DrawerController::swingingDoorVisualStateBlock()
{
    // Folded against the centre's edge, opening out like a door on its hinge.
    return [](DrawerController *d, int side, qreal f) {
        // The fraction is kept at least 0.02, so the scaled width never reaches zero, and at most
        // 1.
        const qreal p = qBound<qreal>(0.02, f, 1.0);
        const qreal w = d->maximumDrawerWidth(side);
        const qreal shift = w * (1.0 - p) / 2.0;
        QTransform t = QTransform::fromScale(p, 1.0) * QTransform::fromTranslate(side == SideLeft ? shift : -shift, 0);
        d->setDrawerTransform(side, t);
    };
}

DrawerController::VisualStateBlock DrawerController::parallaxVisualStateBlock(qreal parallaxFactor)
{
    // A factor of 0 or below falls back to 1, which moves the drawer exactly as the plain slide
    // does.
    const qreal factor = parallaxFactor > 0 ? parallaxFactor : 1.0;
    return [factor](DrawerController *d, int side, qreal f) {
        const qreal w = d->maximumDrawerWidth(side);
        // Factor 2, width 280 and fraction 0.5 give a shift of 70 instead of the plain slide's
        // 140.
        const qreal shift = f < 1.0 ? (w / factor) * (1.0 - f) : 0.0;
        d->setDrawerTransform(side, QTransform::fromTranslate(side == SideLeft ? -shift : shift, 0));
    };
}

} // namespace jr
