#pragma once

#include "settings/screens/JRTabRootController.h"
#include "ui/views/JRTopScrollView.h"

#include <QAbstractButton>
#include <QVariantAnimation>

class QScrollArea;

// The empty header class of the store grid; the carousel is laid into it.
class JRStoreHeaderView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// One grid item of the store: the picture "9_ina" and the text "CFA" on a
// white rounded 95-point tile that grows to 1.1 times its size over 0.2 s while
// pressed and shrinks back over 0.2 s when let go. The widget is a margin wider
// than the tile on each side, so the grown tile is not cut off.
class JRStoreItemButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
public:
    static constexpr int kTile = 95;
    static constexpr int kMargin = 5;

    explicit JRStoreItemButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kTile + 2 * kMargin, kTile + 2 * kMargin}; }
    QRect tileRect() const { return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin); }
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    QVariantAnimation *scaleAnimation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return tileRect().contains(pos); }
    // A press dragged or let go outside the tile, or cut short by a focus change,
    // ends without a "released" signal: each of these follows the button's state.
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void followDownState();
    void animateTo(qreal scale);

    qreal m_scale = 1.0;
    QVariantAnimation *m_animation = nullptr;
};

// The store home ("商城"): eight fixed items under a banner carousel; any item
// opens the store menu.
class JRStoreController : public JRTabRootController, public JRTopScrollViewDataSource, public JRTopScrollViewDelegate {
    Q_OBJECT
public:
    explicit JRStoreController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("store_a"); }
    QString activeTabImageName() const override { return QStringLiteral("store_ina"); }

    QList<JRStoreItemButton *> items() const { return m_items; }
    JRTopScrollView *carousel() const { return m_carousel; }
    void itemSelected(int index);

    int numberOfViewControllerInJRTopScrollView(JRTopScrollView *view) override;
    QWidget *topScrollViewContentViewAtIndex(JRTopScrollView *view, int index) override;
    QString topScrollViewDescriptionForIndex(JRTopScrollView *view, int index) override;
    void topScrollViewDidScrollToPage(JRTopScrollView *view, int page) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initCollectionView();
    void layoutGrid();

    QScrollArea *m_storeView = nullptr;
    QWidget *m_grid = nullptr;
    JRStoreHeaderView *m_storeHeaderView = nullptr;
    JRTopScrollView *m_carousel = nullptr;
    QList<JRStoreItemButton *> m_items;
};
