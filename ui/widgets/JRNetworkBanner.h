#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPropertyAnimation;
class QTimer;

// The small dark "网络不给力" banner that slides in from the right edge of the
// window when the network is found gone, stands for a second and slides out.
// It listens to "kReachabilityChangedNotification" and reads the tested state from
// the notification's userInfo ("reachable"), so it needs nothing from net.
// A tap hides it at once. Screens may hide() it while they are shown; the slide
// still runs but nothing shows until it is shown again.
class JRNetworkBanner : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal bannerWidth READ bannerWidth WRITE setBannerWidth)
public:
    static constexpr qreal kShownWidth = 120;
    static constexpr int kSlideMs = 500;
    static constexpr int kStandMs = 1000;

    // Creates the process's banner on `window` (replacing an earlier one) and returns it.
    static JRNetworkBanner *install(QWidget *window);
    // The installed banner, or nullptr.
    static JRNetworkBanner *current();
    // How to test the network for a notification that carries no state (a bare
    // post from code that cannot reach the reachability manager). Unset: such
    // posts are ignored. The app sets it to the manager's hasNetWork().
    static void setReachabilityTest(std::function<bool()> test);

    explicit JRNetworkBanner(QWidget *window);
    ~JRNetworkBanner() override;

    // Animates the width to `width` (0 hides, 120 shows); a width above 0 slides
    // back to 0 after the stand time. Always runs later, on the main thread.
    void resetBannerViewWith(qreal width);
    // What a tap does: slide out now.
    void onBannerView();

    qreal bannerWidth() const { return m_width; }
    void setBannerWidth(qreal width);

    QLabel *redminLable() const { return m_label; }
    QLabel *xImageView() const { return m_icon; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void animateTo(qreal width);
    void relayout();

    QLabel *m_label = nullptr;
    QLabel *m_icon = nullptr;
    QPropertyAnimation *m_animation = nullptr;
    QTimer *m_standTimer = nullptr; // one pending slide-out: a newer banner restarts it
    qreal m_width = 0;
    static QPointer<JRNetworkBanner> s_current;
};
