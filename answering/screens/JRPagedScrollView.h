#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class JROffscreenPages;
class QVariantAnimation;

// A horizontally paged scroll view: the pages are children of contentView(), placed
// at x = i × page width, and the content moves under the view. Dragging (anywhere,
// also on a page's rows), the wheel and the arrow keys move between pages; the
// subclasses hear the same moments a paging scroll view reports.
class JRPagedScrollView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageAnimationMs = 250;
    // Tests slow the slide down to act while it runs; 0 restores the usual length.
    static void setSlideMsForTesting(int ms);

    explicit JRPagedScrollView(QWidget *parent = nullptr);
    ~JRPagedScrollView() override;

    QWidget *contentView() const { return m_content; }

    qreal contentOffsetX() const { return m_offsetX; }
    void setContentOffsetX(qreal x, bool animated);
    // The page the offset stands for, counted in the width the offset was set at: a
    // resize (also one Qt delivers late, without the old size) keeps that page.
    int pageOfOffset() const;
    qreal contentWidth() const { return m_contentWidth; }
    void setContentWidth(qreal width);
    // The width of one page; the views of the pager use the pager's width.
    qreal pageWidth() const { return qMax(1, width()); }
    int pageCount() const;
    int currentPage() const;

    bool isAnimating() const;
    bool isDragging() const { return m_dragging; }

    // While off, the pager and its pages take no mouse, wheel or key input.
    void setUserInteractionEnabled(bool enabled);
    bool isUserInteractionEnabled() const { return m_interaction; }

    // One page towards the given side, animated, as a flick would; false when there is none.
    // A slide under way ends at once first.
    bool flickPage(int direction);
    void finishSlide();
    bool canMove(int direction) const;

    // Where the focus goes on the page that shows once a turn ends (null: it stays
    // with the pager).
    virtual QWidget *focusTargetOnShownPage() const { return nullptr; }

protected:
    virtual void scrollViewDidScroll() {}
    virtual void scrollViewWillBeginDragging() {}
    virtual void scrollViewDidEndDecelerating() {}
    virtual void scrollViewDidEndScrollingAnimation() {}
    // The pager that a key press or a wheel step should move first (a nested one on the shown page).
    virtual JRPagedScrollView *nestedPagerOnShownPage() const { return nullptr; }

    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // A focused page that slides away would hand the focus to whatever comes next in
    // the window (the bar's back button): the pager holds it during the turn and
    // gives it to the page that shows when the turn ends.
    void holdPageFocus();
    // Between the two, pages and offset may move in steps without a page being hidden
    // as off screen halfway.
    void beginRelayout();
    void endRelayout();
    void returnPageFocus();

private:
    friend class JRPagedScrollRouter;
    void applyOffset();
    void scrolled();
    void setOffset(qreal x);
    void beginDrag();
    void dragTo(qreal dx);
    void endDrag(qreal dx, qreal velocity);
    void animateTo(qreal x, bool decelerating);
    void wheelStep(int direction);

    QWidget *m_content = nullptr;
    JROffscreenPages *m_offscreen = nullptr;
    QVariantAnimation *m_animation = nullptr;
    qreal m_offsetX = 0;
    qreal m_offsetPageWidth = 1;
    qreal m_contentWidth = 0;
    qreal m_dragStartOffset = 0;
    bool m_dragging = false;
    bool m_decelerating = false;
    bool m_interaction = true;
    bool m_holdsPageFocus = false;
    QPointer<QWidget> m_focusBefore;
    int m_focusPage = -1;
};
