#pragma once

#include "platform/widgets/ViewController.h"

#include <QPointF>
#include <QPointer>

class JRActivityIndicator;
class JRBarButton;

namespace jr {
class DrawerController;
}

// The base of every screen of the app: its background and bar title style, a
// back button, page views for the analytics, a network re-check on every
// appearance, the full-screen no-network cover, a waiting spinner, and the
// operations on the side drawers of the root drawer.
class JRBaseController : public jr::ViewController {
    Q_OBJECT
public:
    static constexpr int kNoNetworkViewTag = 1024;
    static constexpr qreal kWaitingCenterY = 240.0;

    explicit JRBaseController(QWidget *parent = nullptr);
    ~JRBaseController() override;

    QString tabTitle() const override { return title(); }

    // The title text style of every navigation bar: white, "MicrosoftYaHei" 20.
    static QFont navigationTitleFont();

    // Navigation: pops this screen's own stack. Screens override it where the back button must do more.
    virtual void leftButtonClicked();
    JRBarButton *backButton() const { return m_backButton; }

    // No-network cover (tag 1024): one at most; a tap on it runs onNetworkView(). Under
    // "点击屏幕重新加载" it says what happened: `reason`, or no network when empty.
    static inline const QString kNoNetworkReason = QString::fromUtf8("网络不可用，请检查网络连接后再试");
    void detectionNetwork(const QString &reason = QString());
    virtual void onNetworkView();
    void removeNetworkView();
    QWidget *networkView() const;
    // A bar of the screen kept usable over the cover (raised, its stops in the keys' reach).
    void raiseOverNetworkView(QWidget *bar);

    // Waiting spinner, floating over the screen's navigation stack.
    void showWaiting();
    void hideWaiting();
    JRActivityIndicator *progressInd() const;

    // Side drawers of the root drawer (the one holding the tab bar).
    virtual void setupLeftItem();
    virtual void setupRightItem();
    void leftSideButtonClicked();
    void rightSideButtonClicked();
    void addLeftSidebarViewController(jr::ViewController *controller);
    void addRightSidebarViewController(jr::ViewController *controller);
    void removeLeftSidebarViewController();
    void removeRightSidebarViewController();
    // A paged screen hands its pan over to open a drawer from its own gesture.
    void transmitLeftPanGestureRecognizer(Qt::GestureState state, QPointF translation);
    void transmitRightPanGestureRecognizer(Qt::GestureState state, QPointF translation);
    void closeDrawerAnimated(bool animated);
    void dismissSidebarView() {}
    static jr::DrawerController *drawerController();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool focusNextPrevChild(bool next) override;

private:
    JRBarButton *m_backButton = nullptr;
    QPointer<JRActivityIndicator> m_progressInd;
};
