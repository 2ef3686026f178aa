#pragma once

#include "settings/screens/JRTabRootController.h"
#include "ui/views/JRTopScrollView.h"

#include <QAbstractButton>

class QScrollArea;

// The empty header class of the store grid; the carousel is laid into it.
class JRStoreHeaderView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// One grid item of the store: the picture "9_ina" and the text "CFA" on a
// white rounded tile that grows a little while pressed.
class JRStoreItemButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit JRStoreItemButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {95, 95}; }
    qreal scale() const { return isDown() ? 1.1 : 1.0; }

protected:
    void paintEvent(QPaintEvent *event) override;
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
