/*
 * Shows a finished run's questions read-only in a MainTopicView, and adds a variant for the
 * error-question book that reloads its entries and jumps by number. The base view loads during
 * construction, so viewDidLoad makes the hidden pager before the constructors go on; showTopics
 * then fills it, shows it and focuses it. The error-book screen gets its loader and entry counter
 * through static setters shared by every instance, which must be set before it is created to have
 * any effect there. Its reload fills places 20 and up with the fresh entries, and a failed load
 * offers a retry through an alert.
 */
#include "answering/screens/JRReportController.h"

#include "answering/screens/JRModalPresenter.h"
#include "answering/screens/MainTopicView.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRNetworkBanner.h"

#include <QPushButton>

using namespace jr::answering;

JRReportController::JRReportController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("习题解析"));
    loadViewIfNeeded(); // the pager is sized from the view, which loads with the screen
    // The pager exists at this point only because viewDidLoad already ran inside loadViewIfNeeded.
    if (m_topicView)
        m_topicView->setDescName(QString::fromUtf8("错题解析"));
}

void JRReportController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    fillAnsweringBackground(this);
    installBackKeys(this, [this] { leftButtonClicked(); });
    // The pager stays hidden until showTopics has topics for it, so an empty or unset list never
    // shows a blank pager.
    m_topicView = new MainTopicView(this);
    m_topicView->setGeometry(rect());
    m_topicView->hide();
}

void JRReportController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    if (m_topicView)
        m_topicView->setGeometry(rect());
}

void JRReportController::setPaperItem(const PaperItemPtr &item)
{
    m_paperItem = item;
    if (m_topicView && item)
        m_topicView->setDescName(paperItemName(item));
}

void JRReportController::setAllTopics(const TopicList &topics) { showTopics(topics, -1); }

bool JRReportController::showTopics(const TopicList &topics, int loadedCount)
{
    m_allTopics = topics;
    // The topics are stored even when nothing is shown, so a later reload still sees them; false
    // tells the caller the pager was not filled.
    if (!m_topicView || topics.isEmpty())
        return false;
    m_topicView->setShowResult(true);
    m_topicView->setNotShowAnswerSheetView(true);
    m_topicView->setAllTopics(topics);
    // A negative count, as setAllTopics passes, leaves the pager's paging limit unchanged.
    if (loadedCount >= 0)
        m_topicView->setChangeSize(loadedCount);
    // The start index is applied after the topics are set, so the pager can move to a page that
    // now exists.
    m_topicView->setCurrentShowTopic(m_paperAnalysisStartIndex);
    m_topicView->show();
    m_topicView->setFocus();
    return true;
}

void JRReportController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false);
}

void JRReportController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    // The bar shown in viewWillAppear is hidden again here, and the network banner is hidden with
    // it.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (auto *banner = JRNetworkBanner::current())
        banner->hide();
}

// ---------------------------------------------------------------- error book

namespace {
// Function-local statics are shared by every error-book screen and start empty until the static
// setters fill them.
JRErrorAnalysisViewController::BookLoader &bookLoader()
{
    static JRErrorAnalysisViewController::BookLoader loader;
    return loader;
}
std::function<int(int)> &bookCount()
{
    static std::function<int(int)> count;
    return count;
}
} // namespace

void JRErrorAnalysisViewController::setBookLoader(BookLoader loader) { bookLoader() = std::move(loader); }

void JRErrorAnalysisViewController::setBookCount(std::function<int(int)> count) { bookCount() = std::move(count); }

// The view has loaded inside the base creation; the bar button and the drawer come on top.
JRErrorAnalysisViewController::JRErrorAnalysisViewController(QWidget *parent) : JRReportController(parent)
{
    setupRightItem();
    m_drawerView = new JRPageJumpDrawer(this);
    m_drawerView->setDelegate(this);
    // With more than 20 entries already loaded for the current product, the drawer is told that
    // loading is finished from the start.
    if (loadedBookCount(m_currentCategoryIndex) > 20)
        m_drawerView->setIsFinishedLoad(true);
}

int JRErrorAnalysisViewController::loadedBookCount(int categoryIndex)
{
    // Without a counter, no entries count as loaded, so the drawer stays unfinished.
    return bookCount() ? bookCount()(categoryIndex) : 0;
}

void JRErrorAnalysisViewController::setupRightItem()
{
    auto *box = new QWidget;
    box->setFixedSize(44, 28);
    auto *b = new QPushButton(QString::fromUtf8("定 位"), box);
    b->setFixedSize(44, 28);
    b->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#2660AC;border:1px solid white;"
                                    "border-radius:2px;font-size:14px;font-weight:bold;}"));
    b->setAccessibleName(QString::fromUtf8("定位"));
    b->setToolTip(QString::fromUtf8("按题号跳转"));
    // The same button opens the drawer when it is closed and closes it when it is open, through
    // reMove.
    connect(b, &QPushButton::clicked, this, [this] { reMove(); });
    m_locateButton = b;
    navigationItem()->setRightBarButtonItem(box);
}

void JRErrorAnalysisViewController::reMove()
{
    if (!m_drawerView)
        return;
    if (m_drawerView->isOpen())
        m_drawerView->closePageJumpDrawer();
    else
        m_drawerView->openPageJumpDrawer();
}

void JRErrorAnalysisViewController::setAllTopics(const TopicList &topics)
{
    // The count passed in limits how far the pager lets the user page before the reload has come
    // back.
    if (!showTopics(topics, loadedBookCount(m_currentCategoryIndex)))
        return;
    // The product on show decides, not the one the screen had while it was created.
    if (m_drawerView && loadedBookCount(m_currentCategoryIndex) > 20)
        m_drawerView->setIsFinishedLoad(true);
    // The reload is asked for as many entries as there are topics now; it is a first try, so no
    // HUD is shown.
    reload(int(topics.size()), false);
}

void JRErrorAnalysisViewController::applyReload(const TopicList &loaded, int loadedCount)
{
    if (m_topicView)
        m_topicView->setChangeSize(loadedCount);
    // Bound by what came back: a reload may bring fewer entries than places.
    const int n = int(m_allTopics.size());
    // Only places from index 20 on are replaced, bounded by both lists: with 35 topics and 30
    // entries back, places 20 to 29 get fresh entries and places 30 to 34 stay as they were.
    for (int j = 20; j < n && j < loaded.size(); ++j) {
        const TopicPtr fresh = loaded[j];
        // The fresh entry takes over the temporary number of the place-holder, so the numbering
        // does not change.
        setTopicTempNumber(fresh, topicTempNumber(m_allTopics[j]));
        replaceTopicInPlace(m_allTopics, j, fresh);
        // The pager keeps its own list: it must show the entry, not the place-holder.
        if (m_topicView)
            m_topicView->replaceTopic(j, fresh);
    }
    if (m_drawerView)
        m_drawerView->setIsFinishedLoad(true);
}

void JRErrorAnalysisViewController::reload(int n, bool retry)
{
    if (!bookLoader())
        return;
    QPointer<JRErrorAnalysisViewController> self = this;
    JRHUDManager::Handle hud;
    // The progress HUD shows only on a retry with a navigation controller; otherwise the handle
    // stays default and is still passed to progressHUDDismiss.
    if (retry && navigationController())
        hud = JRHUDManager::sharedInstance()->progressHUDOnView(navigationController(), nullptr, 0,
                                                                QString::fromUtf8("正在加载.."), QString());
    bookLoader()(n, m_currentCategoryIndex, [self, retry, hud](const TopicList &loaded, int count, bool ok) {
        // The HUD is dismissed before the screen check, so it goes away even when the screen was
        // destroyed while loading.
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
        if (!self)
            return;
        if (ok) {
            self->applyReload(loaded, count);
            return;
        }
        const QString message = retry ? QString::fromUtf8(" 网络数据请求失败 ， 请检查网络连接是否正常 ！")
                                      : QString::fromUtf8("数据加载不成功 ，是否请求网络重新加载 ?");
        // After a failed retry, only the back button is offered, so a second failure cannot lead
        // to an endless retry loop through the alert.
        const QStringList others = retry ? QStringList{} : QStringList{yesButtonTitle()};
        auto *alert = new jr::AlertView(QString::fromUtf8("提 示"), message, noButtonTitle(), others,
                                        [self](jr::AlertView *a, int index) {
                                            if (!self)
                                                return;
                                            const QString title = a->buttonTitleAtIndex(index);
                                            // The buttons are told apart by their titles; the yes
                                            // button retries with the full current list size and a
                                            // HUD, and the back button pops the screen.
                                            if (title == yesButtonTitle())
                                                self->reload(int(self->m_allTopics.size()), true);
                                            else if (title == noButtonTitle() && self->navigationController())
                                                self->navigationController()->popViewControllerAnimated(true);
                                        });
        alert->show();
    });
}

void JRErrorAnalysisViewController::didTapButtonAtIndex(int number)
{
    // Numbers from the drawer count from 1 and are clamped into the list: with 35 topics, 0 goes
    // to index 0 and 50 goes to index 34.
    int i = number - 1;
    if (i < 0)
        i = 0;
    else if (i >= m_allTopics.size())
        i = int(m_allTopics.size()) - 1;
    if (m_topicView)
        m_topicView->setCurrentShowTopic(i);
}
