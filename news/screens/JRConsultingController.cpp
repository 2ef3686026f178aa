/*
 * Drives the news tab: it builds the list view with its model and cell delegate, the carousel
 * header and the failure notice, then loads everything through the ConsultingManger. A pull runs
 * loadDataSource, which loads the carousel first and then page 1. Scrolling to the end runs
 * infiniteScrolling for m_currentPage. Both hand a successful page to pageArrived, which on the
 * main thread raises the page number and refills the model. m_reloads tags each pull so that
 * replies of an earlier one are dropped, and m_pageInFlight holds back another page request until
 * the last page's rows are counted. Failures set retry flags, which the reachability observer uses
 * to pull or scroll again once the network returns.
 */
#include "news/screens/JRConsultingController.h"

#include "news/core/ConsultingManger.h"
#include "news/core/NewsResult.h"
#include "news/core/NewsText.h"
#include "news/screens/JRAspectImageView.h"
#include "news/screens/JRConsultingCell.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/Dispatch.h"
#include "platform/core/FirstFrame.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "settings/screens/JRMoreController.h"
#include "ui/views/JREmptyStateViews.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRImagesRepository.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QLabel>
#include <QPointer>
#include <QTimer>

using namespace jr::news;

JRConsultingController::JRConsultingController(QWidget *parent)
    : JRBaseController(parent), m_manager(new ConsultingManger(this))
{
    setTitle(QString::fromUtf8("资讯"));
    // The destructor removes the observer by the same key, this. A notification that carries a
    // status counts as reachable for anything but NotReachable; without a status, the manager's
    // last known state decides.
    jr::NotificationCenter::defaultCenter().addObserver(
        this, jr::kReachabilityChangedNotification, [this](const jr::Notification &note) {
            const auto status = JRReachabilityManger::statusFromUserInfo(note.userInfo);
            networkChanged(status ? *status != JRReachabilityManger::NotReachable
                                  : JRReachabilityManger::sharedInstance()->lastKnownHasNetWork());
        });
}

JRConsultingController::~JRConsultingController()
{
    jr::NotificationCenter::defaultCenter().removeObserver(this);
}

void JRConsultingController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
    jr::navitem::setRightItemWithEmpty(navigationItem());

    // The list fills the controller's whole rect, and resizeEvent keeps it that way.
    m_tableView = new JRConsultingListView(this);
    m_tableView->setObjectName(QStringLiteral("consultingList"));
    m_tableView->setAccessibleName(QString::fromUtf8("资讯列表"));
    m_tableView->setGeometry(rect());
    // A palette, not a style sheet: the carousel on the list keeps its own colours.
    QPalette listPalette = m_tableView->palette();
    listPalette.setColor(QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
    m_tableView->setPalette(listPalette);
    m_model = new JRConsultingListModel(this);
    // The model reserves the carousel's height as its header, so the first row starts below the
    // JRTopScrollView that is set as header widget further down.
    m_model->setHeaderHeight(kCarouselHeight);
    m_tableView->setModel(m_model);
    m_cell = new JRConsultingCell(m_tableView);
    m_tableView->setItemDelegate(m_cell);
    // The lambda captures only the delegate pointer, not this; each row is prepared through the
    // delegate before it is shown.
    m_tableView->setRowPreparer([cell = m_cell](const QModelIndex &index) { cell->prepare(index); });
    m_tableView->setMouseTracking(false);
    // The selection is cleared so that no row stays highlighted. A row for which itemAtRow returns
    // null opens nothing. fromList=true makes this tab the detail page's delegate, so
    // refreshConsultingItem can repaint the row later.
    connect(m_tableView, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const ConsultingItemPtr item = m_model->itemAtRow(index.row());
        m_tableView->clearSelection();
        if (item)
            openArticle(item, true);
    });
    connect(m_tableView, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        // Enter on a row opens it too; a click already did.
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        if (const ConsultingItemPtr item = m_model->itemAtRow(index.row()))
            openArticle(item, true);
    });

    // A row's menu: open it, or copy the address it is shared under.
    m_tableView->setRowMenu([this](QMenu *menu, const QModelIndex &index) {
        const ConsultingItemPtr item = m_model->itemAtRow(index.row());
        if (!item)
            return;
        QAction *open = menu->addAction(QString::fromUtf8("打开"), this, [this, item] { openArticle(item, true); });
        menu->setDefaultAction(open);
        const QString link = item->shareLink();
        // The link is captured by value when the menu is built. The copy action is disabled, not
        // hidden, when the record has no share link.
        QAction *copy = menu->addAction(QString::fromUtf8("复制链接"), menu, [link] { QGuiApplication::clipboard()->setText(link); });
        copy->setEnabled(!link.isEmpty());
    });

    // Under the carousel.
    m_failure = new JRListFailure(m_tableView, QStringLiteral("consultingLoadFailure"), kCarouselHeight);
    // The pull and scroll handlers check this pointer, so a call that comes after the controller
    // is gone does nothing.
    QPointer<JRConsultingController> weak(this);
    m_tableView->addPullToRefreshWithActionHandler([weak] {
        if (weak)
            weak->loadDataSource();
    });

    m_scrollView = new JRTopScrollView(QRect(0, 0, width(), kCarouselHeight), this, this);
    m_scrollView->setObjectName(QStringLiteral("carousel"));
    m_scrollView->setFixedHeight(kCarouselHeight);
    m_tableView->setHeaderWidget(m_scrollView);
    // removeTimer may have run before the carousel existed, leaving m_timerOn false; the new
    // carousel is then stopped to match.
    if (!m_timerOn)
        m_scrollView->removeTimer();

    m_tableView->addInfiniteScrollingWithActionHandler([weak] {
        if (weak)
            weak->infiniteScrolling();
    });

    // The archived rows of the last run, before any reply; the replies come after the
    // first frame of a launch.
    reloadTable();
    m_scrollView->reloadData();
    // The pull is triggered only after the first frame, so the first paint shows the archived rows
    // without waiting on a request.
    jr::afterFirstFrame(this, [this] { m_tableView->triggerPullToRefresh(); });

    auto *titleLabel = new QLabel(title());
    titleLabel->setFont(navigationTitleFont());
    QPalette pal = titleLabel->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    titleLabel->setPalette(pal);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->adjustSize();
    navigationItem()->setTitleView(titleLabel);
}

void JRConsultingController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    // m_tableView is null until viewDidLoad, and resize events can come earlier.
    if (m_tableView)
        m_tableView->setGeometry(rect());
}

void JRConsultingController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    setupRightItem();
    setupLeftItem();
    // addTimer here and removeTimer in viewDidDisappear keep the carousel advancing only while the
    // tab is on screen.
    addTimer();
}

void JRConsultingController::viewDidDisappear(bool animated)
{
    JRBaseController::viewDidDisappear(animated);
    removeTimer();
}

void JRConsultingController::setupRightItem()
{
    JRMoreController::installAsRightDrawer(this);
}

void JRConsultingController::addTimer()
{
    m_timerOn = true;
    if (m_scrollView)
        m_scrollView->addTimer();
}

void JRConsultingController::removeTimer()
{
    m_timerOn = false;
    if (m_scrollView)
        m_scrollView->removeTimer();
}

void JRConsultingController::reloadTable()
{
    // The model takes the manager's whole list each time, so the rows of every page loaded so far
    // are shown.
    m_model->setItems(m_manager->InfoList());
}

void JRConsultingController::loadDataSource()
{
    // The list starts over: a page the reader scrolled to and that is still on its
    // way adds no rows and raises no page number, or this reload would ask that page
    // again in place of page 1 and show its rows twice. Scrolling waits for this
    // reload's page.
    const quint64 reload = ++m_reloads;
    m_manager->dropListRequests();
    // Set here so that infiniteScrolling, which checks this flag, waits for this reload's page 1.
    m_pageInFlight = true;
    QPointer<JRConsultingController> self(this);
    m_manager->getInfoListAboutFocusShowCount(kCarouselCount, [self, reload](const Result &focus) {
        // Ignored results and replies of an older reload change nothing: a newer reload owns the
        // flag and the spinner.
        if (!self || isIgnored(focus) || reload != self->m_reloads)
            return;
        // A failed carousel request ends the pull without asking for page 1. The flag is cleared
        // at once; the message and the spinner stop are handled on the main thread.
        if (!isSuccess(focus)) {
            self->m_pageInFlight = false;
            jr::Dispatch::mainAsync([self, focus] {
                if (!self)
                    return;
                self->reloadFailed(focus);
                self->m_tableView->stopAnimating();
            });
            return;
        }
        jr::Dispatch::mainAsync([self] {
            if (self)
                self->m_scrollView->reloadData();
        });
        // Every successful carousel load switches end-of-list loading back on, because a failed
        // page 1 switched it off.
        self->m_tableView->setShowsInfiniteScrolling(true);
        self->m_manager->getInfomationListPage(1, kPageSize, [self, reload](const Result &page) {
            if (!self || reload != self->m_reloads)
                return;
            if (isIgnored(page)) {
                self->m_pageInFlight = false;
                // If the manager still has a list load running, that load will stop the spinner
                // instead.
                if (!self->m_manager->isLoadingList())
                    self->m_tableView->stopAnimating();
                return;
            }
            jr::Dispatch::mainAsync([self] {
                if (self)
                    self->m_tableView->stopAnimating();
            });
            // On success m_pageInFlight stays set; pageArrived clears it only after it has raised
            // the page number.
            if (isSuccess(page)) {
                self->pageArrived(reload, 1);
            } else {
                self->m_pageInFlight = false;
                // After page 1 fails there is no next page to ask for, so end-of-list loading
                // stays hidden until a pull succeeds.
                self->m_tableView->setShowsInfiniteScrolling(false);
                jr::Dispatch::mainAsync([self, page] {
                    if (self)
                        self->reloadFailed(page);
                });
            }
        });
    });
}

void JRConsultingController::infiniteScrolling()
{
    // The last page's rows are on their way to the table: asking now would ask for
    // that page again and show its rows twice.
    if (m_pageInFlight) {
        // If the manager is still loading, its reply will stop the spinner; otherwise nothing else
        // would, so it is stopped here.
        if (!m_manager->isLoadingList())
            m_tableView->stopAnimating();
        return;
    }
    m_pageInFlight = true;
    const quint64 reload = m_reloads;
    QPointer<JRConsultingController> self(this);
    // The reply uses this captured number, not the field, to set the next page. Example: asked = 3
    // leads to m_currentPage = 4.
    const quint32 asked = m_currentPage;
    m_manager->getInfomationListPage(asked, kPageSize, [self, reload, asked](const Result &page) {
        // A reload started meanwhile owns the list, its spinners and the page number.
        if (!self || reload != self->m_reloads)
            return;
        if (isIgnored(page)) {
            if (!self->m_manager->isLoadingList())
                self->m_tableView->stopAnimating();
            return;
        }
        // A real reply, good or bad, ends the spinner at once.
        self->m_tableView->stopAnimating();
        if (isSuccess(page)) {
            self->pageArrived(reload, asked);
        } else {
            self->m_pageInFlight = false;
            const QString text = errorText(page);
            // The end of the list met while filling a tall window is no news to tell.
            if (text == kNoMoreDataText && self->m_tableView->lastLoadFillsWindow())
                return;
            // Only real failures are retried when the network comes back, and they are retried as
            // a next page (m_retryReload false). Running out of data is only told in a toast.
            if (text != kNoMoreDataText) {
                self->m_retryWhenOnline = true;
                self->m_retryReload = false;
            }
            const QString message = displayText(page, kArticleListFailedText);
            jr::Dispatch::mainAsync([self, message] {
                if (self)
                    JRHUDManager::totastOnView(self, message);
            });
        }
    });
}

void JRConsultingController::pageArrived(quint64 reload, quint32 page)
{
    QPointer<JRConsultingController> self(this);
    jr::Dispatch::mainAsync([self, reload, page] {
        // A reload may start between the reply and this turn: its page 1 counts, not this one.
        if (!self || reload != self->m_reloads)
            return;
        // Example: page 1 arriving sets m_currentPage to 2, which is the page the next
        // infiniteScrolling asks for.
        self->m_currentPage = page + 1;
        self->m_pageInFlight = false;
        self->m_retryWhenOnline = false;
        // Any page that arrives takes away the notice left by an earlier failure.
        self->m_failure->hide();
        self->reloadTable();
    });
}

void JRConsultingController::reloadFailed(const Result &result)
{
    m_retryWhenOnline = true;
    // A failed pull is retried as a whole pull once the network returns.
    m_retryReload = true;
    // Rows shown stay, the reason passing over them.
    if (m_model->articleCount() > 0) {
        m_failure->hide();
        JRHUDManager::totastOnView(this, displayText(result, kArticleListFailedText));
        return;
    }
    // Without network, the fixed no-network reason replaces the one derived from the result.
    m_failure->show(JRReachabilityManger::sharedInstance()->hasNetWork() ? failureReason(result, kArticleListFailedText)
                                                                         : kNoNetworkReason);
}

QLabel *JRConsultingController::failureView() const
{
    return m_failure ? m_failure->view() : nullptr;
}

void JRConsultingController::networkChanged(bool reachable)
{
    // A retry needs all of these: the network is back, something failed, nothing is on its way,
    // the list exists and the tab is visible. The flag is cleared before the deferred call, so a
    // second notification does not retry twice.
    if (!reachable || !m_retryWhenOnline || m_pageInFlight || !m_tableView || !isVisible())
        return;
    m_retryWhenOnline = false;
    QPointer<JRConsultingController> self(this);
    // The retry runs on a later event-loop turn, outside the notification's dispatch; the QPointer
    // covers the controller going away in between.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_failure->hide();
        // With no rows shown, a failed next page has nothing to follow, so a full pull is made
        // instead.
        if (self->m_retryReload || self->m_model->articleCount() == 0)
            self->m_tableView->triggerPullToRefresh();
        else
            self->m_tableView->triggerInfiniteScrolling();
    });
}

int JRConsultingController::numberOfViewControllerInJRTopScrollView(JRTopScrollView *)
{
    // The carousel has one page per record of the focus list.
    return int(m_manager->InfoListAboutFocus().size());
}

QWidget *JRConsultingController::topScrollViewContentViewAtIndex(JRTopScrollView *, int index)
{
    auto *view = new JRAspectImageView;
    // Made only if shown: a banner kept from an earlier run usually arrives first.
    view->setPlaceholder([] { return JRImagesRepository::sharedInstance().consultingFocusDefaultImage(); });
    // A missing record or an empty image address keeps the placeholder.
    if (const ConsultingItemPtr item = m_manager->getAboutFocusConsultingItemWithIndex(index)) {
        const QString url = item->HotImage();
        if (!url.isEmpty())
            view->setImageUrl(QUrl(url));
    }
    return view;
}

QString JRConsultingController::topScrollViewDescriptionForIndex(JRTopScrollView *, int index)
{
    const ConsultingItemPtr item = m_manager->getAboutFocusConsultingItemWithIndex(index);
    return item ? decodeServerText(item->Title()) : QString();
}

void JRConsultingController::topScrollViewDidSelectAtIndex(JRTopScrollView *, int index)
{
    // With an empty focus list nothing is opened. Otherwise a null record from the index lookup is
    // turned away by openArticle.
    if (m_manager->InfoListAboutFocus().isEmpty())
        return;
    // fromList=false gives the detail page no delegate, so no list row is repainted for it.
    openArticle(m_manager->getAboutFocusConsultingItemWithIndex(index), false);
}

void JRConsultingController::refreshConsultingItem(const ConsultingItemPtr &item)
{
    // Only a record that is in the manager's list has a row; m_model is null before viewDidLoad.
    if (m_manager->getConsultingIndexWithItem(item) >= 0 && m_model)
        m_model->refreshItem(item);
}

JRConsultingDetailController *JRConsultingController::openArticle(const ConsultingItemPtr &item, bool fromList,
                                                                  int comeFromType)
{
    if (!item)
        return nullptr;
    auto *detail = new JRConsultingDetailController;
    if (fromList)
        detail->setDelegate(this);
    detail->setConsultingItem(item);
    detail->setComeFromType(comeFromType);
    detail->setConsultingManger(m_manager);
    // The outer stack is tried first, then the tab's own navigation controller. With neither, the
    // page is deleted and nullptr returned, so callers must check the result.
    if (JRAppContext::pushOnOuterStack(detail, true))
        return detail;
    if (auto *nav = navigationController()) {
        nav->pushViewController(detail, true);
        return detail;
    }
    delete detail;
    return nullptr;
}

void JRConsultingController::skipToConsultingDetailWithRelationId(const QString &relationId)
{
    // The record holds only the id. Its empty Content makes the detail page, as come-from type 1,
    // fetch it through requestPushData.
    auto item = std::make_shared<ConsultingItem>();
    item->setInfoId(relationId);
    openArticle(item, false, 1);
}
