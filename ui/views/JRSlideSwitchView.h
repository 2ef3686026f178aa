#pragma once

#include "ui/views/JRMenu.h"
#include "ui/views/JRScrollMenu.h"
#include "ui/views/JRScrollPane.h"

#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class JRSlideSwitchView;

class JRSlideSwitchViewDataSource {
public:
    virtual ~JRSlideSwitchViewDataSource() = default;
    virtual JRMenuList slideSwitchViewMenuData(JRSlideSwitchView *view) = 0;
    // One page per entry, in entry order. The switch takes ownership of the pages;
    // pages that a later reload no longer returns are deleted.
    virtual QList<QWidget *> slideSwitchViewRootScrollView(JRSlideSwitchView *view) = 0;
    // 0 plain bar, 1 line with an upward notch, 2 thin line; anything else: none.
    virtual int slideSwitchViewIndicatorViewType(JRSlideSwitchView *) { return 0; }
};

class JRSlideSwitchViewDelegate {
public:
    virtual ~JRSlideSwitchViewDelegate() = default;
    virtual void slideSwitchViewSelectedIndex(JRSlideSwitchView *view, int index) = 0;
    // The title of the page already shown was tapped (a page that may load again).
    virtual void slideSwitchViewReselectedIndex(JRSlideSwitchView *, int) {}
    // A drag that tries to go past the first / last page, on every step of the drag
    // (the owner hands it to its drawer, for instance).
    virtual void slideSwitchViewPanLeftEdge(JRSlideSwitchView *, Qt::GestureState, QPointF) {}
    virtual void slideSwitchViewPanRightEdge(JRSlideSwitchView *, Qt::GestureState, QPointF) {}
};

// A row of titled tabs over one full-width page per tab in a paging row. Swiping
// the pages moves the tab indicator continuously; tapping a title scrolls to its
// page; a drag past either end is reported to the delegate.
//
// Create, set the data source and delegate, add to a parent, call reloadData().
// The first selection (page 0) is reported after the tab row's next layout.
// A subclass with a different tab row height calls setMenuHeight() once it is
// constructed (a base constructor cannot reach the subclass's overrides).
class JRSlideSwitchView : public QWidget, public JRScrollMenuDelegate {
    Q_OBJECT
public:
    static constexpr qreal kDefaultMenuHeight = 46;

    explicit JRSlideSwitchView(QWidget *parent = nullptr);
    JRSlideSwitchView(const QRect &frame, QWidget *parent);
    ~JRSlideSwitchView() override;

    void setDataSource(JRSlideSwitchViewDataSource *dataSource) { m_dataSource = dataSource; }
    JRSlideSwitchViewDataSource *dataSource() const { return m_dataSource; }
    void setDelegate(JRSlideSwitchViewDelegate *delegate) { m_delegate = delegate; }
    JRSlideSwitchViewDelegate *delegate() const { return m_delegate; }

    virtual qreal menuHeight() const { return m_menuHeight; }
    virtual void setMenuHeight(qreal height);

    virtual JRScrollMenu *scrollMenu() const { return m_scrollMenu; }
    virtual JRScrollPane *rootScrollView() const { return m_rootScrollView; }
    JRMenuList menus() const { return m_menus; }
    QList<QWidget *> pages() const;
    virtual bool shouldObserving() const { return m_shouldObserving; }
    virtual void setShouldObserving(bool on) { m_shouldObserving = on; }
    int selectIndex() const { return m_selectIndex; }

    virtual void reloadData();
    // Ignored for an index outside the present entries.
    virtual void setSelectedIndex(int index, bool animated, bool calledDelegate);

    void startObservingContentOffsetForScrollView(JRScrollPane *scrollView);
    void stopObservingContentOffset();

    virtual void scrollViewDidEndDecelerating();
    virtual void observeContentOffset();
    void scrollMenuDidSelected(JRScrollMenu *menu, int menuIndex) override;
    virtual void menuSelectedIndex(int index);
    virtual void scrollHandlePan(Qt::GestureState state, QPointF translation);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setup();
    void layoutPages();

    JRSlideSwitchViewDataSource *m_dataSource = nullptr;
    JRSlideSwitchViewDelegate *m_delegate = nullptr;
    qreal m_menuHeight = kDefaultMenuHeight;
    JRScrollMenu *m_scrollMenu = nullptr;
    QPointer<JRScrollPane> m_rootScrollView;
    JRMenuList m_menus;
    QList<QPointer<QWidget>> m_pages;
    bool m_shouldObserving = true;
    int m_selectIndex = -1;
    QMetaObject::Connection m_observation;
};
