#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class JRScrollPane;
class JRScrollView;
class QTimer;

class JRScrollViewDataSource {
public:
    virtual ~JRScrollViewDataSource() = default;
    virtual int numberOfViewControllerInJRScrollView(JRScrollView *view) = 0;
    // A new view for each request; the pager owns it.
    virtual QWidget *scrollViewContentViewAtIndex(JRScrollView *view, int index) = 0;
};

class JRScrollViewDelegate {
public:
    virtual ~JRScrollViewDelegate() = default;
    virtual void scrollViewDidScrollToPage(JRScrollView *, int /*page*/) {}
    virtual void scrollViewDidSelectAtIndex(JRScrollView *, int /*index*/) {}
    // Long-press states as the gesture numbering goes: 1 began, 2 changed, 3 ended, 4 cancelled.
    virtual void triggerLongPressInJRScrollView(JRScrollView *, int /*state*/) {}
    virtual void scrollViewWillBeginDragging(JRScrollView *) {}
    virtual void scrollViewDidEndDragging(JRScrollView *, bool /*willDecelerate*/) {}
};

// An endless pager: three slots (previous, current, next) in a paging row,
// re-filled around the new page whenever the current page changes, so it pages
// forever in both directions. Page indexes wrap modulo the page count; with no
// pages nothing is asked of the data source and nothing moves.
class JRScrollView : public QWidget {
    Q_OBJECT
public:
    enum LongPressState { LongPressBegan = 1, LongPressChanged = 2, LongPressEnded = 3, LongPressCancelled = 4 };
    static constexpr int kSlotCount = 3;
    static constexpr qreal kAllowableMovement = 50;

    explicit JRScrollView(QWidget *parent = nullptr);

    // Setting either fills the slots again.
    void setDataSource(JRScrollViewDataSource *dataSource);
    JRScrollViewDataSource *dataSource() const { return m_dataSource; }
    void setDelegate(JRScrollViewDelegate *delegate);
    JRScrollViewDelegate *delegate() const { return m_delegate; }

    void reloadData();
    int numberOfControllers() const;
    // Wraps any index into 0..count-1 (0 when there are no pages).
    int validIndexValue(int index) const;

    int activeIndex() const { return m_activeIndex; }
    void setActiveIndex(int index);
    qreal offsetRadio() const { return m_offsetRadio; }
    void setOffsetRadio(qreal radio);

    // Animates one page on.
    void autoScroll();

    JRScrollPane *scrollView() const { return m_scrollView; }
    // The views in the slots (previous, current, next); empty without pages.
    QList<QWidget *> contents() const;
    // The page each slot shows, in slot order; empty without pages.
    QList<int> slotPageIndexes() const { return m_slotPages; }

    void tapSelf();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initControl();
    void scrollViewDidScroll();
    void placeSlots();
    void syncPaneGeometry();
    void setLongPressState(int state);

    JRScrollViewDataSource *m_dataSource = nullptr;
    JRScrollViewDelegate *m_delegate = nullptr;
    JRScrollPane *m_scrollView = nullptr;
    QList<QPointer<QWidget>> m_contents;
    QList<int> m_slotPages;
    qreal m_offsetRadio = 0;
    int m_activeIndex = 0;
    int m_count = 0;

    QTimer *m_longPressTimer = nullptr;
    QPointF m_pressPos;
    int m_longPressState = 0; // 0: no long press under way
};
