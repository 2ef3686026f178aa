/*
 * Runs the open-class tab: it reads the categories through its own manager, gives them to the left
 * drawer and shows one menu page for the chosen category, made anew on each change and sized to
 * the whole view. m_loading allows one request at a time. Without network, held categories get a
 * toast and an empty tab gets the no-network cover. A reachability notification arriving while
 * that cover shows on a visible tab starts the load again. A drawer choice replaces the page only
 * when the row changes, and always calls leftSideButtonClicked.
 */
#include "course/screens/JROpenClassController.h"

#include "course/screens/JROpenClassCategoryController.h"
#include "course/screens/JROpenClassMenuController.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "ui/widgets/NavBarButtonItem.h"
#include "ui/widgets/JRBarButton.h"
#include "ui/widgets/JRHUDManager.h"

#include <QResizeEvent>
#include <QTimer>

namespace {
// Long enough to read a reason.
constexpr double kReasonToastDelay = 2.5;
} // namespace

JROpenClassController::JROpenClassController(QWidget *parent)
    : JRTabRootController(parent), m_openClassManger(new JROpenClassManger(this))
{
    setTitle(QString::fromUtf8("公开课"));
    // Under the no-network cover, the categories are asked for again once the network is back.
    jr::NotificationCenter::defaultCenter().addObserver(
        this, jr::kReachabilityChangedNotification, [this](const jr::Notification &note) {
            const auto status = JRReachabilityManger::statusFromUserInfo(note.userInfo);
            // A note without a status falls back to the last known state.
            const bool reachable = status ? *status != JRReachabilityManger::NotReachable
                                          : JRReachabilityManger::sharedInstance()->lastKnownHasNetWork();
            // Ignored during loadData's own check and while a load runs; only a visible tab under
            // the cover reloads.
            if (!reachable || m_checkingNetwork || m_loading || !networkView() || !isVisible())
                return;
            QPointer<JROpenClassController> self(this);
            // Deferred a turn, so the cover and load state are checked again before loading.
            QTimer::singleShot(0, this, [self] {
                if (self && self->networkView() && !self->m_loading)
                    self->loadData();
            });
        });
}

JROpenClassController::~JROpenClassController()
{
    jr::NotificationCenter::defaultCenter().removeObserver(this);
}

void JROpenClassController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
    jr::navitem::setRightItemWithEmpty(navigationItem());
    loadData();
}

void JROpenClassController::viewWillAppear(bool animated)
{
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    JRTabRootController::viewWillAppear(animated);
}

void JROpenClassController::viewWillDisappear(bool animated)
{
    JRTabRootController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void JROpenClassController::setupLeftItem()
{
    if (!m_leftController) {
        m_leftController = new JROpenClassCategoryController;
        QPointer<JROpenClassController> self(this);
        m_leftController->categoryCurrentRow = [self](int row) {
            if (self)
                self->categoryCurrentRow(row);
        };
        // The drawer starts with the categories held now; each successful load gives it the new
        // list.
        m_leftController->setCategory(classArray());
    }
    addLeftSidebarViewController(m_leftController);
    jr::navitem::setLeftItemWithImage(navigationItem(), this, [this] { leftSideButtonClicked(); },
                                      QString::fromUtf8("菜单"), QString::fromUtf8("公开课分类"));
}

void JROpenClassController::loadData()
{
    if (!JRReachabilityManger::sharedInstance()->hasNetWork()) {
        // Categories held stay in sight, with their classes; the reason is told over them.
        if (!classArray().isEmpty())
            JRHUDManager::totastOnView(this, kNoNetworkReason, kReasonToastDelay);
        else
            detectionNetwork();
        // Set around the check so a reachability notification delivered during it does not start a
        // second load.
        m_checkingNetwork = true;
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        m_checkingNetwork = false;
        return;
    }
    if (m_loading)
        return;
    removeNetworkView();
    showWaiting();
    m_loading = true;
    QPointer<JROpenClassController> self(this);
    m_openClassManger->getPublicCategoryListWithcompleteBlock([self](const jr::course::Result &result) {
        // The controller may be gone when the answer comes.
        if (!self)
            return;
        self->m_loading = false;
        const auto &categories = self->classArray();
        if (jr::course::isSuccess(result) && !categories.isEmpty()) {
            // The first category is marked so the drawer's mark matches the page shown for row 0.
            categories.first()->setIsSelected(true);
            if (self->m_leftController) {
                self->m_leftController->setCategory(categories);
                self->m_leftController->reloadData();
            }
            self->selectCategoryRow(0);
        }
        // The spinner goes in every case: left under the cover it would spin on above it.
        self->hideWaiting();
        // With categories held, the cover goes whatever the result; with none, the cover shows
        // either the empty text or the failure reason.
        if (!categories.isEmpty()) {
            self->removeNetworkView();
            // A failed read keeps the categories and the classes shown, and says why.
            if (!jr::course::isSuccess(result))
                JRHUDManager::totastOnView(self, jr::course::failureReason(result, kCategoriesFailedText),
                                           kReasonToastDelay);
        } else if (jr::course::isSuccess(result))
            self->detectionNetwork(kNoCategoryText);
        else
            self->detectionNetwork(jr::course::failureReason(result, kCategoriesFailedText));
    });
}

void JROpenClassController::onNetworkView()
{
    JRTabRootController::onNetworkView();
    loadData();
}

void JROpenClassController::selectCategoryRow(int row)
{
    const auto &categories = classArray();
    if (row < 0 || row >= categories.size())
        return;
    if (m_menuController) {
        m_menuController->hide();
        // The old page is hidden at once and deleted later, outside any of its own events still
        // running.
        m_menuController->deleteLater();
    }
    m_menuController = new JROpenClassMenuController(this);
    m_menuController->setGeometry(rect());
    m_menuController->setOpenClassManger(m_openClassManger);
    m_menuController->setCourseItem(categories.at(row));
    m_menuController->show();
    m_menuController->raise();
    // The no-network cover stays above the new page.
    if (QWidget *cover = networkView())
        cover->raise();
    // Each new page loads its classes by starting its own pull-to-refresh.
    m_menuController->triggerPullToRefresh();
}

void JROpenClassController::categoryCurrentRow(int row)
{
    // Choosing the row already shown makes no new page, but the drawer button action still runs.
    if (row != m_selectedIndex) {
        selectCategoryRow(row);
        m_selectedIndex = row;
    }
    leftSideButtonClicked();
}

void JROpenClassController::resizeEvent(QResizeEvent *event)
{
    JRTabRootController::resizeEvent(event);
    // The menu page always covers the whole controller.
    if (m_menuController)
        m_menuController->setGeometry(rect());
}
