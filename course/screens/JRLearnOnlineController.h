/*
 * Declares the online-study tab controller, both data source and delegate of its slide switcher:
 * it hands out the titles and pages, hears page turns, reselections and edge pans, and keeps the
 * pages, the left chooser and the index of the page shown.
 */
#pragma once

#include "course/screens/JRLearnCategoryController.h"
#include "course/screens/JRLearnClassViewController.h"
#include "settings/screens/JRTabRootController.h"
#include "ui/views/JRSlideSwitchView.h"

#include <QPointer>

class QAbstractButton;


// The online-study tab (the shell refuses it while nobody is logged in): the paged
// switcher of "我的课程" (the package grid) and "下载管理", the series chooser as the
// left drawer and the shared "more" screen as the right one.
class JRLearnOnlineController : public JRTabRootController,
                                public JRSlideSwitchViewDataSource,
                                public JRSlideSwitchViewDelegate {
    Q_OBJECT
public:
    explicit JRLearnOnlineController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("learnClass_a"); }
    QString activeTabImageName() const override { return QStringLiteral("learnClass_ina"); }

    void setupLeftItem() override;
    void setupRightItem() override;
    void onNetworkView() override;
    void loadData();

    JRSlideSwitchView *slideSwitchView() const { return m_slideSwitchView; }
    JRLearnCategoryController *leftController() const { return m_leftController; }
    const QList<jr::ViewController *> &subControllers() const { return m_subControllers; }
    // The first page as a package grid, or nullptr.
    JRLearnClassViewController *gridController() const;

    JRMenuList slideSwitchViewMenuData(JRSlideSwitchView *view) override;
    QList<QWidget *> slideSwitchViewRootScrollView(JRSlideSwitchView *view) override;
    void slideSwitchViewSelectedIndex(JRSlideSwitchView *view, int index) override;
    void slideSwitchViewReselectedIndex(JRSlideSwitchView *view, int index) override;
    void slideSwitchViewPanLeftEdge(JRSlideSwitchView *view, Qt::GestureState state, QPointF translation) override;
    void slideSwitchViewPanRightEdge(JRSlideSwitchView *view, Qt::GestureState state, QPointF translation) override;

protected:
    void viewDidLoad() override;
    QList<jr::ViewController *> appearanceChildren() const override;

private:
    void positionChooser();
    QAbstractButton *pageOwnItem() const;
    // Puts the menu button or the shown page's own button into the left slot.
    void installLeftItem();

    JRSlideSwitchView *m_slideSwitchView = nullptr;
    QPointer<JRLearnCategoryController> m_leftController;
    bool m_rightInstalled = false;
    // In switcher order, made on the first ask and reused.
    QList<jr::ViewController *> m_subControllers;
    // Index of the shown page; 0 is the grid's place.
    int m_page = 0;
};
