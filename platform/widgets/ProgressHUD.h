#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

class QShortcut;
class QVariantAnimation;
class QTimer;

namespace jr {

// A panel laid over a host widget: a child of the host that covers it, draws a
// rounded panel in the middle with an indicator (or a custom view) and up to two
// lines of text. While user interaction is on, touches on the host are swallowed;
// while it also waits (a spinner or a progress), so are clicks and keys meant for
// what it covers (typing, Tab, Return, Space, shortcuts), from the moment it is
// asked for, and Tab from outside passes over it. With interaction off, both pass
// through to what lies below.
//
// A HUD waits for a screen: the one it is laid on (or in), or the top screen of the
// stack it is laid over. The back keys and the mouse's back button under it go to
// that screen's stack, and the stack's way back on its bar stays in reach of the
// mouse and of Tab: a user can always leave. When its screen leaves the stack, the
// HUD goes with it. The shortcuts that take the user elsewhere as a way back does
// (the tab keys, quitting) are let through too: see leadsAway().
class ProgressHUD : public QWidget {
    Q_OBJECT
public:
    enum Mode {
        Indeterminate = 0,       // spinning activity indicator + title
        Determinate = 1,         // round pie progress
        AnnularDeterminate = 2,  // round ring progress
        CustomView = 3,          // the caller's widget + title
        Text = 4,                // text only
    };

    // Adds itself to host as a top-most child covering it. Not shown until show().
    explicit ProgressHUD(QWidget *host);
    ~ProgressHUD() override;

    // Creates a HUD on host and shows it.
    static ProgressHUD *showHUDAddedTo(QWidget *host, bool animated);
    // The top-most HUD child of host, or nullptr.
    static ProgressHUD *HUDForView(QWidget *host);

    int mode() const { return m_mode; }
    void setMode(int mode);

    QString labelText() const { return m_labelText; }
    void setLabelText(const QString &text);
    QString detailsLabelText() const { return m_detailsText; }
    void setDetailsLabelText(const QString &text);
    QFont labelFont() const { return m_labelFont; }
    void setLabelFont(const QFont &font);
    QFont detailsLabelFont() const { return m_detailsFont; }
    void setDetailsLabelFont(const QFont &font);

    // Shown in mode CustomView; the HUD takes ownership (a previous custom view is deleted).
    QWidget *customView() const { return m_customView; }
    void setCustomView(QWidget *view);

    // 0..1, for the progress modes.
    float progress() const { return m_progress; }
    void setProgress(float progress);

    // Opacity of the panel colour (default 0.8) and of the whole HUD (default 1.0).
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);
    // Panel colour; invalid means black at opacity().
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // Space between the panel edge and its content (default 20 each way).
    qreal horizontalMargin() const { return m_hMargin; }
    void setHorizontalMargin(qreal margin);
    qreal verticalMargin() const { return m_vMargin; }
    void setVerticalMargin(qreal margin);
    void setMargin(qreal margin);

    // Offset of the panel centre from the host centre.
    qreal xOffset() const { return m_xOffset; }
    void setXOffset(qreal offset);
    qreal yOffset() const { return m_yOffset; }
    void setYOffset(qreal offset);

    bool removeFromSuperViewOnHide() const { return m_removeOnHide; }
    void setRemoveFromSuperViewOnHide(bool remove);

    bool isUserInteractionEnabled() const { return m_interaction; }
    void setUserInteractionEnabled(bool enabled);

    // A spinner or a progress that takes input: it waits on a request.
    bool waitsOnARequest() const;
    // The screen it waits for is screen, or lies inside it.
    bool waitsFor(const QWidget *screen) const;
    // The control it leaves in reach over its host (the bar's way back of the stack it
    // covers, while its screen is that stack's top and it waits), or nullptr.
    QWidget *controlInReach() const;
    // A screen left its stack: the HUDs that wait for it go at once, with no fade.
    static void screenLeft(const QWidget *screen);
    // shortcut takes the user away from what a HUD covers (another tab): under a HUD
    // it still works, as the ways back do, and the request under it goes on.
    static void leadsAway(QShortcut *shortcut);

    // Shows the HUD, fading in when animated.
    void show(bool animated);
    // Covers the host's input from now, as a shown HUD does, for a show() on a later
    // turn: a key pressed in between reaches nothing under it.
    void holdInputUntilShown();
    // It takes the host's keys now (interaction on, waiting, shown or about to be and not
    // fading out, host shown).
    bool holdsInput() const;
    // The HUD whose host's input covers widget (widget lies under it), or nullptr.
    static ProgressHUD *coveringHUD(const QWidget *widget);
    // Hides it (fading out when animated); hudWasHidden follows once it is gone.
    void hide(bool animated);
    // The same after delaySeconds; a later call replaces a pending one.
    void hide(bool animated, double delaySeconds);
    using QWidget::hide;
    using QWidget::show;

    // True from show() until a hide starts.
    bool isShowing() const { return m_state == State::Shown; }
    // The panel's rectangle in HUD (= host) coordinates.
    QRect panelRect() const;

    // Detaches from the host and deletes itself later.
    void removeFromSuperview();

Q_SIGNALS:
    // Once the HUD has finished hiding (after the fade when animated).
    void hudWasHidden(jr::ProgressHUD *hud);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void relayout();
    // Tells a screen reader the texts now shown, once this turn's changes are made.
    void announceSoon();
    // Lets the mouse through to the control in reach (or nowhere).
    void updateReach();
    // Takes the screen it waits for from where it lies.
    void followScreen();
    void setFadeLevel(qreal level);
    void doneHiding();
    QSizeF indicatorSize() const;
    qreal maxTextWidth() const;

    int m_mode = Indeterminate;
    QString m_labelText;
    QString m_detailsText;
    QFont m_labelFont;
    QFont m_detailsFont;
    QPointer<QWidget> m_customView;
    float m_progress = 0.f;
    qreal m_opacity = 0.8;
    qreal m_alpha = 1.0;
    QColor m_color;
    qreal m_hMargin = 20;
    qreal m_vMargin = 20;
    qreal m_xOffset = 0;
    qreal m_yOffset = 0;
    bool m_removeOnHide = false;
    bool m_interaction = true;
    enum class State { Idle, Pending, Shown, Hiding, Hidden };
    State m_state = State::Idle;
    int m_spinStep = 0;
    QTimer *m_spinTimer = nullptr;
    QTimer *m_hideTimer = nullptr;
    bool m_pendingHideAnimated = false;
    qreal m_fadeLevel = 0.0;  // of the whole panel, while it fades in or out
    QVariantAnimation *m_fade = nullptr;
    QPointer<QWidget> m_screen; // the screen it waits for
    bool m_announcePending = false;
};

} // namespace jr
