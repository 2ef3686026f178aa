#pragma once

#include "ui/views/JRSlideSwitchView.h"
#include "settings/screens/JRTabRootController.h"

// The online-study tab's root (needs a logged-in user): a paged switcher of
// "我的课程" and "下载管理", whose pages are still being built.
class JRLearnOnlineController : public JRTabRootController,
                                public JRSlideSwitchViewDataSource,
                                public JRSlideSwitchViewDelegate {
    Q_OBJECT
public:
    explicit JRLearnOnlineController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("learnClass_a"); }
    QString activeTabImageName() const override { return QStringLiteral("learnClass_ina"); }

    void onNetworkView() override;

    JRSlideSwitchView *slideSwitchView() const { return m_slideSwitchView; }

    JRMenuList slideSwitchViewMenuData(JRSlideSwitchView *view) override;
    QList<QWidget *> slideSwitchViewRootScrollView(JRSlideSwitchView *view) override;
    void slideSwitchViewSelectedIndex(JRSlideSwitchView *view, int index) override;
    void slideSwitchViewPanLeftEdge(JRSlideSwitchView *view, Qt::GestureState state, QPointF translation) override;
    void slideSwitchViewPanRightEdge(JRSlideSwitchView *view, Qt::GestureState state, QPointF translation) override;

protected:
    void viewDidLoad() override;

private:
    JRSlideSwitchView *m_slideSwitchView = nullptr;
    QList<QWidget *> m_pages;
};
