#include "course/screens/JRLearnOnlineController.h"

#include "platform/widgets/NavigationItem.h"
#include "ui/widgets/JRPlaceholder.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QVBoxLayout>

namespace {
const char *const kPageTitles[] = {"我的课程", "下载管理"};
}

JRLearnOnlineController::JRLearnOnlineController(QWidget *parent) : JRTabRootController(parent)
{
    setTitle(QString::fromUtf8("在线学习"));
}

void JRLearnOnlineController::viewDidLoad()
{
    JRTabRootController::viewDidLoad();
    for (const char *pageTitle : kPageTitles) {
        auto *page = new QWidget;
        addUnderConstructionNote(page, QString::fromUtf8(pageTitle));
        m_pages << page;
    }
    m_slideSwitchView = new JRSlideSwitchView(this);
    m_slideSwitchView->setDataSource(this);
    m_slideSwitchView->setDelegate(this);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_slideSwitchView);
    m_slideSwitchView->reloadData();
}

JRMenuList JRLearnOnlineController::slideSwitchViewMenuData(JRSlideSwitchView *)
{
    JRMenuList menus;
    for (const char *pageTitle : kPageTitles)
        menus << JRMenu::create(QString::fromUtf8(pageTitle));
    return menus;
}

QList<QWidget *> JRLearnOnlineController::slideSwitchViewRootScrollView(JRSlideSwitchView *)
{
    return m_pages;
}

void JRLearnOnlineController::slideSwitchViewSelectedIndex(JRSlideSwitchView *, int index)
{
    // The download page has no menu drawer.
    jr::navitem::setLeftItemHidden(navigationItem(), index == 1);
}

void JRLearnOnlineController::slideSwitchViewPanLeftEdge(JRSlideSwitchView *, Qt::GestureState state,
                                                         QPointF translation)
{
    transmitLeftPanGestureRecognizer(state, translation);
}

void JRLearnOnlineController::slideSwitchViewPanRightEdge(JRSlideSwitchView *, Qt::GestureState state,
                                                          QPointF translation)
{
    transmitRightPanGestureRecognizer(state, translation);
}

void JRLearnOnlineController::onNetworkView()
{
    // Nothing to load yet: the cover just goes away.
    removeNetworkView();
}
