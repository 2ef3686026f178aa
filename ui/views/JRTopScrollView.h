#pragma once

#include "ui/views/JRScrollView.h"

#include <QPointer>
#include <QWidget>

class JRTopScrollView;
class QLabel;
class QTimer;
class QWindow;
namespace jr {
class PageControl;
}

class JRTopScrollViewDataSource {
public:
    virtual ~JRTopScrollViewDataSource() = default;
    virtual int numberOfViewControllerInJRTopScrollView(JRTopScrollView *view) = 0;
    // A new view for each request; the carousel owns it.
    virtual QWidget *topScrollViewContentViewAtIndex(JRTopScrollView *view, int index) = 0;
    virtual QString topScrollViewDescriptionForIndex(JRTopScrollView *view, int index) = 0;
};

class JRTopScrollViewDelegate {
public:
    virtual ~JRTopScrollViewDelegate() = default;
    virtual void topScrollViewDidScrollToPage(JRTopScrollView *, int /*page*/) {}
    virtual void topScrollViewDidSelectAtIndex(JRTopScrollView *, int /*index*/) {}
};

// A banner carousel: full-width pages that wrap around, advancing by themselves
// every 3 s, with a dark strip at the bottom carrying the page's caption and dots.
// A tap reports the current page. Made with a data source, it starts its timer
// and its first advance at once.
//
// The advance timer is driven by the owner: addTimer() when its screen appears
// or the app becomes active, removeTimer() when it disappears or goes to the
// background. Without pages no timer runs; one asked for starts as soon as a
// reload brings pages. A running timer only ticks while the carousel can be
// seen (shown, inside what its parents show, its window exposed and not
// minimised): an advance nobody sees would only wake the process.
class JRTopScrollView : public QWidget, public JRScrollViewDataSource, public JRScrollViewDelegate {
    Q_OBJECT
public:
    static constexpr int kAutoScrollIntervalMs = 3000;
    static constexpr int kFooterHeight = 30;
    static constexpr int kPageControlWidth = 50;
    static constexpr int kCaptionInset = 10;

    JRTopScrollView(const QRect &frame, JRTopScrollViewDataSource *dataSource, JRTopScrollViewDelegate *delegate,
                    QWidget *parent = nullptr);
    explicit JRTopScrollView(QWidget *parent = nullptr);
    ~JRTopScrollView() override;

    JRTopScrollViewDataSource *dataSource() const { return m_dataSource; }
    JRTopScrollViewDelegate *delegate() const { return m_delegate; }
    // Setting a data source later fills the pager.
    void setDataSource(JRTopScrollViewDataSource *dataSource);
    void setDelegate(JRTopScrollViewDelegate *delegate) { m_delegate = delegate; }

    void addTimer();
    void removeTimer();
    // The timer is on: asked for by the owner, with pages to advance through.
    bool isTimerRunning() const;
    // ... and its clock runs, because the carousel can be seen.
    bool isTimerTicking() const;
    bool isOnScreen() const;
    void autoScroll();
    void reloadData();
    // What a tap does: reports the page on show (also the accessibility "press").
    void openCurrentPage();

    JRScrollView *scrollView() const { return m_scrollView; }
    QLabel *desLabel() const { return m_desLabel; }
    jr::PageControl *pageControl() const { return m_pageControl; }
    QWidget *footerView() const { return m_footerView; }

    // JRScrollViewDataSource
    int numberOfViewControllerInJRScrollView(JRScrollView *view) override;
    QWidget *scrollViewContentViewAtIndex(JRScrollView *view, int index) override;
    // JRScrollViewDelegate
    void scrollViewDidScrollToPage(JRScrollView *view, int page) override;
    void scrollViewDidSelectAtIndex(JRScrollView *view, int index) override;
    void triggerLongPressInJRScrollView(JRScrollView *view, int state) override;
    void scrollViewWillBeginDragging(JRScrollView *view) override;
    void scrollViewDidEndDragging(JRScrollView *view, bool willDecelerate) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initialization();
    void layoutParts();
    void startTimerIfPossible();
    void stopTimer(); // the owner's wish (m_timerWanted) is left as it is
    void updateTicking();
    void watchWindow();

    JRTopScrollViewDataSource *m_dataSource = nullptr;
    JRTopScrollViewDelegate *m_delegate = nullptr;
    JRScrollView *m_scrollView = nullptr;
    QLabel *m_desLabel = nullptr;
    jr::PageControl *m_pageControl = nullptr;
    QWidget *m_footerView = nullptr;
    QTimer *m_timer = nullptr;
    bool m_timerWanted = false;
    QPointer<QWidget> m_watchedTop;
    QPointer<QWindow> m_watchedWindow;
};
