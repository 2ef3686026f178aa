/*
 * Shows the store menu as a slide switch fed from JRStoreManger's entries: one tab title and one
 * new products page per entry, typed by its index. The switch is reloaded only when the network is
 * reachable. Otherwise the screen starts network detection and a status check instead.
 */
#include "settings/screens/JRStoreMenuController.h"

#include "net/JRReachabilityManger.h"
#include "settings/screens/JRStoreManger.h"
#include "settings/screens/JRStoreProductsController.h"
#include "ui/widgets/JRDrawing.h"

JRStoreMenuController::JRStoreMenuController(QWidget *parent) : JRPushedScreen(parent)
{
    setTitle(QString::fromUtf8("商城"));
}

void JRStoreMenuController::viewDidLoad()
{
    JRPushedScreen::viewDidLoad();
    m_slideSwitchView = new JRSlideSwitchView(this);
    // Fills the whole screen; resizeEvent keeps it that way.
    m_slideSwitchView->setGeometry(rect());
    m_slideSwitchView->setDataSource(this);
    m_slideSwitchView->setDelegate(this);
    loadData();
}

void JRStoreMenuController::resizeEvent(QResizeEvent *event)
{
    JRPushedScreen::resizeEvent(event);
    // A resize can arrive before viewDidLoad creates the switch.
    if (m_slideSwitchView)
        m_slideSwitchView->setGeometry(rect());
}

void JRStoreMenuController::loadData()
{
    JRReachabilityManger *reach = JRReachabilityManger::sharedInstance();
    if (reach->hasNetWork()) {
        m_slideSwitchView->reloadData();
        return;
    }
    // Without a network the switch is not reloaded here.
    detectionNetwork();
    reach->checkNetworkStatus();
}

QList<JRStoreProductsController *> JRStoreMenuController::subControllers() const
{
    QList<JRStoreProductsController *> out;
    // Pages already destroyed read as null and are left out.
    for (const auto &page : m_subControllers)
        if (page)
            out.append(page);
    return out;
}

JRMenuList JRStoreMenuController::slideSwitchViewMenuData(JRSlideSwitchView *)
{
    JRMenuList menus;
    for (const auto &entry : JRStoreManger::sharedInstance().controlleres()) {
        auto menu = JRMenu::create(entry.title, jr::appFont(17));
        menu->titleNormalColor = QColor::fromRgbF(0.141, 0.141, 0.141, 1);
        menus.append(menu);
    }
    return menus;
}

QList<QWidget *> JRStoreMenuController::slideSwitchViewRootScrollView(JRSlideSwitchView *)
{
    QList<QWidget *> pages;
    const auto &entries = JRStoreManger::sharedInstance().controlleres();
    for (int i = 0; i < entries.size(); ++i) {
        // The page is typed by the entry's position, which matches its productsType because setup
        // lists them as 0, 1 and 2.
        auto *page = qobject_cast<JRStoreProductsController *>(entries.at(i).controllerClass());
        page->setProductsType(i);
        page->setParentViewController(this);
        // Loaded now, so its view is built before the page is handed to the switch.
        page->loadViewIfNeeded();
        m_subControllers.append(page);
        pages.append(page);
    }
    return pages;
}
