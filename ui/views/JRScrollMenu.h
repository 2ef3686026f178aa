#pragma once

#include "ui/views/JRIndicatorView.h"
#include "ui/views/JRMenu.h"

#include <QPointer>
#include <QWidget>

class JRScrollMenu;
class JRScrollPane;
class QLabel;
class QPushButton;

class JRScrollMenuDelegate {
public:
    virtual ~JRScrollMenuDelegate() = default;
    virtual void scrollMenuDidSelected(JRScrollMenu *menu, int menuIndex) = 0;
};

// A horizontal row of title buttons, one per entry, showing at most four at a
// time. With five or more entries the row scrolls, a shadow at the left and a
// "more" arrow at the right show while there is more to see, and the chosen
// button is centred. An indicator under the chosen button follows the selection.
class JRScrollMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxVisibleButtons = 4;
    static constexpr int kButtonTagBase = 1000;
    static constexpr qreal kShadowWidth = 7;
    static constexpr qreal kMoreButtonWidth = 15;

    explicit JRScrollMenu(QWidget *parent = nullptr);
    JRScrollMenu(const QRect &frame, QWidget *parent);

    void setDelegate(JRScrollMenuDelegate *delegate) { m_delegate = delegate; }
    JRScrollMenuDelegate *delegate() const { return m_delegate; }

    JRMenuList menus() const { return m_menus; }
    // Stores the entries and lays the row out again on the next turn of the event loop.
    virtual void setMenus(const JRMenuList &menus);

    JRIndicatorView *indicatorView() const { return m_indicator; }
    // Takes ownership. The indicator it replaces is removed, so a reload never
    // leaves a stale marker behind.
    virtual void setIndicatorView(JRIndicatorView *indicator);

    int selectedIndex() const { return m_selectedIndex; }
    // Stores the index only: picks the first selection before the buttons exist.
    void setSelectedIndex(int index) { m_selectedIndex = index; }
    // Indexes outside the present buttons are ignored.
    virtual void setSelectedIndex(int index, bool animated, bool calledDelegate);

    // Builds the buttons again (every layout pass does).
    virtual void reloadData();
    virtual void layoutSubviews();
    // Runs layoutSubviews once on the next turn of the event loop.
    void setNeedsLayout();

    JRMenuButton *menuButtonAtIndex(int index) const;
    // The button's frame in the row's content coordinates; empty when there is none.
    QRectF rectForSelectedItemAtIndex(int index) const;
    QList<JRMenuButton *> menuButtons() const { return m_menuButtons; }

    JRScrollPane *scrollView() const { return m_scrollView; }
    QLabel *leftShadowView() const { return m_leftShadow; }
    QPushButton *rightMoreButton() const { return m_rightMore; }

    virtual JRMenuButton *getButtonWithMenu(const JRMenuPtr &menu);
    virtual void setupIndicatorFrame(const QRectF &rect, bool animated, bool callDelegate);
    void menuButtonSelected(JRMenuButton *button);
    void scrollViewDidScroll();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setup();
    QLabel *getShadowView(bool left);
    QPushButton *getMoreButton();

    JRScrollMenuDelegate *m_delegate = nullptr;
    JRMenuList m_menus;
    QPointer<JRIndicatorView> m_indicator;
    int m_selectedIndex = 0;
    JRScrollPane *m_scrollView = nullptr;
    QLabel *m_leftShadow = nullptr;
    QPushButton *m_rightMore = nullptr;
    QList<JRMenuButton *> m_menuButtons;
    bool m_layoutPending = false;
};
