#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;
namespace jr {
class RefreshableListView;
}

// The "no comments yet" picture in the middle of a list.
class JRNoDataShow {
public:
    static constexpr const char *kPictureName = "空评论"; // UTF-8
    // Takes away a picture it put there earlier and, for a count of 0 or less,
    // puts one in the middle of listView (kept centred as the list resizes).
    // Other children of the list are left alone.
    static void noCommentWithCount(int count, QWidget *listView);
    // The picture currently shown in listView, or nullptr.
    static QLabel *pictureIn(QWidget *listView);
};

// Why a list's rows could not be loaded, kept over the list: the reason and
// "点击重新加载" in grey wrapping text, made when first shown, placed again whenever the
// list resizes (from `top` points down, the list's width less 20 at either side, over
// `share` of the height left and never lower than its wrapped lines). A tap, Return or
// Space, or a screen reader's press pulls the list again. With the keys on it, it
// stays until the answer, so they stay on something shown: a failure again is said
// where they are, rows (hide()) take them to the list. Lives as long as the list.
class JRListFailure : public QObject {
public:
    JRListFailure(jr::RefreshableListView *list, QString objectName, int top = 0, qreal share = 2.0 / 3.0);
    void show(const QString &reason);
    void hide();
    QLabel *view() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void press();
    void place();

    jr::RefreshableListView *m_list; // its parent
    QString m_name;
    int m_top;
    qreal m_share;
    QPointer<QLabel> m_view;
};

// A grey progress arc that can spin; the pull indicator of refreshable lists.
class CircleView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)
public:
    explicit CircleView(QWidget *parent = nullptr);

    // Every list with pull-to-refresh made from now on shows a CircleView as its
    // pull indicator: filled by (pull - 15) / 50 of a pull capped at 65, full and
    // spinning while it loads, still when loading ends.
    static void installAsPullIndicator();

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    void setProgressValue(qreal progress) { setProgress(progress); }

    // A quarter turn every 0.25 s until stopped; starting again restarts the spin.
    Q_INVOKABLE void startAnimating();
    // Stops and shows the arc unrotated.
    Q_INVOKABLE void stopAnimating();
    bool isAnimating() const;
    qreal rotationDegrees() const { return m_rotation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_progress = 0;
    qreal m_rotation = 0;
    qint64 m_spinStart = 0;
    QTimer *m_spin = nullptr;
};

// An empty-state view: a 60 x 60 picture area in the middle and a grey hint below.
class JRDefaultBackGroundView : public QWidget {
    Q_OBJECT
public:
    explicit JRDefaultBackGroundView(QWidget *parent = nullptr);

    QString hintString() const { return m_hintString; }
    void setHintString(const QString &hint);
    QLabel *logView() const { return m_logView; }
    QLabel *titleLabel() const { return m_titleLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupView();
    void setupLayout();

    QString m_hintString;
    QLabel *m_logView = nullptr;
    QLabel *m_titleLabel = nullptr;
};

// One clear background view (tag 1000) managed inside any view.
namespace JRViewBackground {
constexpr int kBackgroundViewTag = 1000;
// Adds a new clear view covering view, tagged 1000.
QWidget *addBackgroundView(QWidget *view);
// Adds one when there is none, then raises it above view's other children.
QWidget *bringBackgroundViewToFront(QWidget *view);
// Removes (deletes) the tagged view when there is one.
void sendBackgroundviewToBack(QWidget *view);
// A single tap on the tagged view runs action; nothing when there is none.
void addTapGestureRecognizerOnBackgroundView(QWidget *view, QObject *context, std::function<void()> action);
} // namespace JRViewBackground
