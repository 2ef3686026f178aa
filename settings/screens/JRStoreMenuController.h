/*
 * Declares the store menu screen, which serves its slide switch as both data source and delegate.
 * It keeps weak handles to the product pages it creates, so pages destroyed elsewhere are never
 * reached through it.
 */
#pragma once

#include "settings/screens/JRPushedScreen.h"
#include "ui/views/JRSlideSwitchView.h"

#include <QPointer>

class JRStoreProductsController;

// The store menu ("商城"): a sliding tab switch over the three product lists.
class JRStoreMenuController : public JRPushedScreen, public JRSlideSwitchViewDataSource, public JRSlideSwitchViewDelegate {
    Q_OBJECT
public:
    explicit JRStoreMenuController(QWidget *parent = nullptr);

    JRSlideSwitchView *slideSwitchView() const { return m_slideSwitchView; }
    QList<JRStoreProductsController *> subControllers() const;
    void loadData();

    JRMenuList slideSwitchViewMenuData(JRSlideSwitchView *view) override;
    QList<QWidget *> slideSwitchViewRootScrollView(JRSlideSwitchView *view) override;
    // Choosing a tab needs nothing from this screen.
    void slideSwitchViewSelectedIndex(JRSlideSwitchView *, int) override {}

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    JRSlideSwitchView *m_slideSwitchView = nullptr;
    // A page destroyed elsewhere reads as null here, and subControllers skips it.
    QList<QPointer<JRStoreProductsController>> m_subControllers;
};
