#pragma once

#include "platform/widgets/ViewController.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTransform>
#include <functional>

class QVariantAnimation;

namespace jr {

class EdgeShadow;

// A centre screen with a drawer screen on either side. Opening slides the
// centre aside to reveal the drawer (at most its maximum width); gestures are
// enabled by the open / close masks.
class DrawerController : public ViewController {
    Q_OBJECT
public:
    enum Side { SideNone = 0, SideLeft = 1, SideRight = 2 };
    enum OpenGestureMode {
        OpenGestureNone = 0,
        OpenGesturePanningNavigationBar = 1 << 1,
        OpenGesturePanningCenterView = 1 << 2,
        OpenGestureBezelPanningCenterView = 1 << 3,
        OpenGestureCustom = 1 << 4,
        OpenGestureAll = OpenGesturePanningNavigationBar | OpenGesturePanningCenterView
                         | OpenGestureBezelPanningCenterView | OpenGestureCustom,
    };
    enum CloseGestureMode {
        CloseGestureNone = 0,
        CloseGesturePanningNavigationBar = 1 << 1,
        CloseGesturePanningCenterView = 1 << 2,
        CloseGestureBezelPanningCenterView = 1 << 3,
        CloseGestureTapNavigationBar = 1 << 4,
        CloseGestureTapCenterView = 1 << 5,
        CloseGesturePanningDrawerView = 1 << 6,
        CloseGestureCustom = 1 << 7,
        CloseGestureAll = 0xfe,
    };
    // (drawer, side, visible fraction: 0 closed, 1 open, above 1 dragged past the width)
    using VisualStateBlock = std::function<void(DrawerController *, int side, qreal fraction)>;
    // Decides whether a custom-mode gesture starting at a point of this container may begin.
    using GestureShouldRecognize = std::function<bool(DrawerController *, QPointF pos)>;

    static constexpr int kAnimationMs = 300;
    static constexpr int kBezelWidth = 20;

    explicit DrawerController(ViewController *center, ViewController *leftDrawer = nullptr,
                              ViewController *rightDrawer = nullptr, QWidget *parent = nullptr);
    ~DrawerController() override;

    ViewController *centerViewController() const { return m_center; }
    void setCenterViewController(ViewController *center);
    ViewController *leftDrawerViewController() const { return m_left; }
    ViewController *rightDrawerViewController() const { return m_right; }
    // nullptr removes the drawer screen (closing that side first when open).
    // A replaced screen is detached (parentless, hidden), not deleted: its owner keeps it.
    void setLeftDrawerViewController(ViewController *controller);
    void setRightDrawerViewController(ViewController *controller);
    ViewController *drawerViewController(int side) const;

    void setMaximumLeftDrawerWidth(qreal width);
    void setMaximumRightDrawerWidth(qreal width);
    qreal maximumLeftDrawerWidth() const { return m_maxLeft; }
    qreal maximumRightDrawerWidth() const { return m_maxRight; }
    qreal maximumDrawerWidth(int side) const;
    // Width of the drawer currently visible (distance the centre moved aside).
    qreal visibleDrawerWidth() const;

    void setShowsShadow(bool shows);
    bool showsShadow() const { return m_showsShadow; }
    void setShouldStretchDrawer(bool stretch) { m_shouldStretch = stretch; }
    void setOpenDrawerGestureModeMask(int mask) { m_openMask = mask; }
    void setCloseDrawerGestureModeMask(int mask) { m_closeMask = mask; }
    int openDrawerGestureModeMask() const { return m_openMask; }
    int closeDrawerGestureModeMask() const { return m_closeMask; }
    void setGestureShouldRecognize(GestureShouldRecognize fn) { m_customGesture = std::move(fn); }
    void setDrawerVisualStateBlock(VisualStateBlock block);
    void setRestorationIdentifier(const QString &id) { m_restorationId = id; }
    QString restorationIdentifier() const { return m_restorationId; }

    void toggleDrawerSide(int side, bool animated, std::function<void(bool finished)> done = {});
    void openDrawerSide(int side, bool animated, std::function<void(bool finished)> done = {});
    void closeDrawerAnimated(bool animated, std::function<void(bool finished)> done = {});
    int openSide() const { return m_openSide; }
    // A drawer is open, or in sight on its way in or out.
    bool showsADrawer() const;
    // What Escape and the other ways back do on a drawer open or opening: the keys go
    // back where they were, and it closes. False when none shows.
    bool closeByBackWay();
    bool isAnimating() const;

    // A pan handed over from a screen (e.g. a paged view at its first page):
    // Started/Updated/Finished/Canceled with the translation since the start.
    void handlePanGesture(Qt::GestureState state, QPointF translation);

    // For visual-state blocks: a transform of the drawer screen's resting rectangle
    // about its centre (translation and horizontal/vertical scale are honoured).
    void setDrawerTransform(int side, const QTransform &transform);
    // Ready-made visual states.
    static VisualStateBlock slideVisualStateBlock();
    static VisualStateBlock slideAndScaleVisualStateBlock();
    static VisualStateBlock swingingDoorVisualStateBlock();
    static VisualStateBlock parallaxVisualStateBlock(qreal parallaxFactor);

    // The drawer container at or above `widget` (following widget parents and
    // parent screens), or nullptr.
    static DrawerController *enclosing(QWidget *widget);

Q_SIGNALS:
    void openSideChanged(int side);
    void drawerSettled(int side);

protected:
    QList<ViewController *> appearanceChildren() const override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // While a drawer is open Tab goes round it alone: the centre it covers (slid
    // mostly off screen) is out of the keys' reach, as it is out of the mouse's.
    bool focusNextPrevChild(bool next) override;

private:
    friend class DrawerGestures;
    friend class DrawerOverlay;
    void attachDrawer(QPointer<ViewController> &slot, ViewController *controller, int side);
    void setOffset(qreal offset); // centre x offset: >0 left drawer visible, <0 right
    void animateTo(qreal offset, bool animated, std::function<void(bool)> done);
    void stopAnimation();
    void settle();
    void prepareSide(int side);
    void hideSide(int side);
    void layoutAll();
    QRect drawerRestRect(int side) const;
    void reportVisualState();
    qreal clampOffset(qreal raw) const;
    bool tapIsOnNavigationBar(QPoint pos) const;
    static bool holdsKeys(ViewController *drawer);
    void returnFocus();

    QPointer<ViewController> m_center, m_left, m_right;
    QWidget *m_centerContainer = nullptr;
    QWidget *m_overlay = nullptr;
    EdgeShadow *m_shadow = nullptr;
    qreal m_maxLeft = 280, m_maxRight = 280;
    bool m_showsShadow = true;
    bool m_shouldStretch = true;
    int m_openMask = 0;
    int m_closeMask = 0;
    GestureShouldRecognize m_customGesture;
    VisualStateBlock m_visualState;
    QString m_restorationId;
    int m_openSide = SideNone;
    int m_visibleSide = SideNone; // side being revealed (during drags and animations too)
    qreal m_offset = 0;
    QVariantAnimation *m_animation = nullptr;
    std::function<void(bool)> m_pendingDone;
    QPointer<QWidget> m_focusBeforeOpen; // where the keys go back to once the drawer closes
    class DrawerGestures *m_gestures = nullptr;
    // pan state
    qreal m_panStartOffset = 0;
    int m_panSide = SideNone; // the side a pan started open on (it may not cross to the other)
    bool m_panActive = false;
    qreal m_lastPanX = 0;
    qint64 m_lastPanMs = 0;
    qreal m_panVelocity = 0;
    qreal m_routerVelocity = 0;
    bool m_hasRouterVelocity = false;
    QElapsedTimer m_panClock;
};

} // namespace jr
