/*
 * Runs the online-study tab around a slide switcher whose titles and pages come from the learning
 * manager's entries. The page controllers are made on the first ask and handed back unchanged on
 * every later one. The first page, when it is the package grid, is the one the left chooser
 * scrolls and the one that reloads when turned to or tapped again; after each of its loads it
 * calls positionChooser to refresh the chooser. The left bar slot holds either the menu button or
 * a copy of the shown page's own bar button that forwards clicks and follows its enabled state.
 * Edge pans are passed on to the tab root's drawers.
 */
#include "course/screens/JRLearnOnlineController.h"

#include "course/core/JRLearningManger.h"
#include "course/screens/CourseHooks.h"
#include "course/screens/JRLearnCategoryController.h"
#include "course/screens/JRLearnClassViewController.h"
#include "platform/widgets/NavigationItem.h"
#include "settings/screens/JRMoreController.h"
#include "ui/widgets/JRBarButton.h"
#include "ui/widgets/JRPlaceholder.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QAbstractButton>
#include <QEvent>
#include <QVBoxLayout>

namespace {
// The bar's stand-in for a page's own button is on exactly while that button is: a
// 清空 with nothing to clear is off in the bar too, and out of the way of the keys.
class FollowsEnabled : public QObject {
public:
    FollowsEnabled(QAbstractButton *own, QAbstractButton *standIn) : QObject(standIn), m_standIn(standIn)
    {
        own->installEventFilter(this);
        follow(own);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            follow(static_cast<QAbstractButton *>(watched));
        // Returning false lets the page's own button handle its events as before.
        return false;
    }

private:
    void follow(const QAbstractButton *own)
    {
        m_standIn->setEnabled(own->isEnabled());
        m_standIn->setFocusPolicy(own->isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
    }
    QAbstractButton *m_standIn;
};
} // namespace

JRLearnOnlineController::JRLearnOnlineController(QWidget *parent) : JRTabRootController(parent)
{
    setTitle(QString::fromUtf8("在线学习"));
}

void JRLearnOnlineController::viewDidLoad()
{
    JRTabRootController::viewDidLoad();
    // Both bar slots start empty; the buttons come later from setupLeftItem and setupRightItem.
    jr::navitem::setLeftItemWithEmpty(navigationItem());
    jr::navitem::setRightItemWithEmpty(navigationItem());
    m_slideSwitchView = new JRSlideSwitchView(this);
    m_slideSwitchView->setDataSource(this);
    m_slideSwitchView->setDelegate(this);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_slideSwitchView);
    loadData();
}

void JRLearnOnlineController::loadData() { m_slideSwitchView->reloadData(); }

// The grid comes and goes with the tab, whichever page is turned: it loads for the
// user logged in when it comes, and a later coming is a real one again.
QList<jr::ViewController *> JRLearnOnlineController::appearanceChildren() const
{
    if (JRLearnClassViewController *grid = gridController())
        return {grid};
    return {};
}

JRLearnClassViewController *JRLearnOnlineController::gridController() const
{
    // Only the first page counts as the grid: if the first entry is some other class, the cast
    // gives nullptr and every grid-dependent step is skipped.
    return m_subControllers.isEmpty() ? nullptr : qobject_cast<JRLearnClassViewController *>(m_subControllers.first());
}

void JRLearnOnlineController::setupLeftItem()
{
    // The first call only creates the chooser; its callback is wired by positionChooser. Later
    // calls point it at the current grid, through a QPointer so a deleted grid is skipped.
    if (!m_leftController)
        m_leftController = new JRLearnCategoryController;
    else if (JRLearnClassViewController *grid = gridController())
        m_leftController->categoryCurrentRow = [grid = QPointer<JRLearnClassViewController>(grid)](int row) {
            if (grid)
                grid->categoryCurrentRow(row);
        };
    addLeftSidebarViewController(m_leftController);
    installLeftItem();
}

QAbstractButton *JRLearnOnlineController::pageOwnItem() const
{
    jr::ViewController *page = m_subControllers.value(m_page);
    // Page 0 never lends its bar button; an index past the pages gives nullptr through value(),
    // and the menu button is used.
    if (m_page == 0 || !page)
        return nullptr;
    // A right bar item that is not a button also gives nullptr.
    return qobject_cast<QAbstractButton *>(page->navigationItem()->rightBarButtonItem());
}

void JRLearnOnlineController::installLeftItem()
{
    // A page's own bar button (the download page's 清空) would never be seen: the bar
    // shows this screen's items. It takes the place the hidden menu button leaves.
    if (QAbstractButton *own = pageOwnItem()) {
        NavBarButtonItem *item = jr::navitem::setLeftItemWithTitle(
            navigationItem(), this,
            [own = QPointer<QAbstractButton>(own)] {
                // The click is forwarded only while the page's button still exists.
                if (own)
                    own->click();
            },
            own->text());
        item->button()->setAccessibleName(own->accessibleName());
        item->button()->setToolTip(own->toolTip());
        new FollowsEnabled(own, item->button());
        return;
    }
    jr::navitem::setLeftItemWithImage(navigationItem(), this, [this] { leftSideButtonClicked(); },
                                      QString::fromUtf8("菜单"), QString::fromUtf8("系列分类"));
    // Page 1 without its own button hides the menu button; on page 0 it shows.
    jr::navitem::setLeftItemHidden(navigationItem(), m_page == 1);
}

void JRLearnOnlineController::setupRightItem()
{
    // The shared "more" drawer may have been taken by another tab meanwhile.
    JRMoreController::installAsRightDrawer(this);
    m_rightInstalled = true;
}

void JRLearnOnlineController::positionChooser()
{
    // Makes the chooser on the first load, so the wiring below always has one to set when a grid
    // exists.
    setupLeftItem();
    if (m_leftController) {
        if (JRLearnClassViewController *grid = gridController())
            m_leftController->categoryCurrentRow = [grid = QPointer<JRLearnClassViewController>(grid)](int row) {
                if (grid)
                    grid->categoryCurrentRow(row);
            };
        // The chooser's view is loaded before its rows are reloaded.
        m_leftController->loadViewIfNeeded();
        m_leftController->reloadData();
    }
}

JRMenuList JRLearnOnlineController::slideSwitchViewMenuData(JRSlideSwitchView *)
{
    JRMenuList menus;
    QFont font(QStringLiteral("MicrosoftYaHei"));
    font.setPixelSize(17);
    for (const JRLearnClassIndexPtr &entry : JRLearningManger::sharedInstance().controlleres()) {
        JRMenuPtr menu = JRMenu::create(entry->title(), font);
        menu->titleNormalColor = QColor::fromRgbF(0.141, 0.141, 0.141, 1.0);
        menus << menu;
    }
    return menus;
}

QList<QWidget *> JRLearnOnlineController::slideSwitchViewRootScrollView(JRSlideSwitchView *)
{
    QList<QWidget *> pages;
    // Pages are built once, so a later change in the manager's entries changes the titles but
    // never the pages.
    if (!m_subControllers.isEmpty()) {
        for (jr::ViewController *c : m_subControllers)
            pages << c;
        return pages;
    }
    for (const JRLearnClassIndexPtr &entry : JRLearningManger::sharedInstance().controlleres()) {
        jr::ViewController *page = nullptr;
        // Grid entries get the package grid; every other entry gets the downloads page, or a plain
        // page with a note when none can be made.
        if (entry->controllerClass() == JRLearningManger::kGridClass) {
            auto *grid = new JRLearnClassViewController;
            QPointer<JRLearnOnlineController> self(this);
            // The block is kept by the grid and may run after this tab is gone, hence the
            // QPointer.
            grid->positioningBlock([self] {
                if (self)
                    self->positionChooser();
            });
            page = grid;
        } else {
            page = jr::course::makeDownloadsPage();
            if (!page) {
                page = new jr::ViewController;
                addUnderConstructionNote(page, entry->title());
            }
        }
        // The pages stay listed in the same order as the entries, so index 0 is the first entry.
        page->setParentViewController(this);
        m_subControllers << page;
        pages << page;
    }
    return pages;
}

void JRLearnOnlineController::slideSwitchViewSelectedIndex(JRSlideSwitchView *, int index)
{
    // Only a real turn swaps the left bar item; a repeated selection of the same index does
    // nothing here.
    const bool turned = m_page != index;
    m_page = index;
    // The download page has no menu drawer.
    if (turned)
        installLeftItem();
    // Back on the grid, as when the tab comes back: it loads again if it has nothing to show.
    if (turned && index == 0)
        if (JRLearnClassViewController *grid = gridController())
            grid->reloadIfWanting();
}

void JRLearnOnlineController::slideSwitchViewReselectedIndex(JRSlideSwitchView *, int index)
{
    if (index == 0)
        if (JRLearnClassViewController *grid = gridController())
            grid->reloadIfWanting();
}

void JRLearnOnlineController::slideSwitchViewPanLeftEdge(JRSlideSwitchView *, Qt::GestureState state,
                                                         QPointF translation)
{
    // Edge pans open or close the tab root's drawers.
    transmitLeftPanGestureRecognizer(state, translation);
}

void JRLearnOnlineController::slideSwitchViewPanRightEdge(JRSlideSwitchView *, Qt::GestureState state,
                                                          QPointF translation)
{
    transmitRightPanGestureRecognizer(state, translation);
}

void JRLearnOnlineController::onNetworkView()
{
    // This tab does not reload on the cover's tap: after the base handling the cover is only
    // removed.
    JRTabRootController::onNetworkView();
    removeNetworkView();
}
