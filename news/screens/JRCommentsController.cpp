/*
 * Runs the comment list screen for one article: a list whose model reads from the comment manager,
 * a failure overlay, pull-to-refresh and infinite-scroll handlers, and the list form of the
 * comment bar. loadDataSource asks for page 1 and, on success, sets m_currentPage to 2;
 * infiniteScrolling asks for m_currentPage and moves it on by one only on success. The bar's
 * expand and collapse pass the typed text through m_preSendText, so it survives collapses and
 * reappearances; sending goes through sendComment, and when that succeeds the text is cleared and
 * page 1 is reloaded. Every asynchronous callback holds a QPointer and returns early once the
 * screen is gone, and the list updates are deferred with Dispatch::mainAsync.
 */
#include "news/screens/JRCommentsController.h"

#include "news/core/JRCommentManger.h"
#include "news/core/NewsResult.h"
#include "news/screens/CommentSending.h"
#include "news/screens/JRCommentToolBar.h"
#include "news/screens/JRConsultingCommentCell.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/views/JREmptyStateViews.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

using namespace jr::news;

namespace {
// When this notification arrives, the bar collapses and its text is kept.
const QString kKeyboardPanningDone = QStringLiteral("kViewOfKeyboardPanningDoneNotification");
}

// The manager is a child of the screen. The observer added here is removed in the destructor, so
// its lambda never runs on a destroyed screen.
JRCommentsController::JRCommentsController(QWidget *parent)
    : JRBaseController(parent), m_manager(new JRCommentManger(this))
{
    setTitle(QString::fromUtf8("资讯评论"));
    setHidesBottomBarWhenPushed(true);
    jr::NotificationCenter::defaultCenter().addObserver(this, kKeyboardPanningDone,
                                                        [this](const jr::Notification &) { showUnderToolBarView(); });
}

JRCommentsController::~JRCommentsController()
{
    jr::NotificationCenter::defaultCenter().removeObserver(this);
}

void JRCommentsController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    jr::navitem::setRightItemWithEmpty(navigationItem());

    m_tableView = new jr::RefreshableListView(this);
    m_tableView->setObjectName(QStringLiteral("commentList"));
    m_tableView->setAccessibleName(QString::fromUtf8("资讯评论列表"));
    // Comments differ in height, so each row is measured on its own.
    m_tableView->setUniformItemSizes(false);
    m_tableView->setResizeMode(QListView::Adjust);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    QPalette listPalette = m_tableView->palette();
    listPalette.setColor(QPalette::Base, Qt::white);
    m_tableView->setPalette(listPalette);
    m_model = new JRCommentListModel(m_manager, this);
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(new JRConsultingCommentDelegate(m_tableView));
    m_tableView->setRowMenu([](QMenu *menu, const QModelIndex &row) {
        const QString text = row.data(Qt::DisplayRole).toString();
        // The copy action captures the row's text when the menu is built; it is disabled for rows
        // without text.
        QAction *copy = menu->addAction(QString::fromUtf8("复制"), menu, [text] { QGuiApplication::clipboard()->setText(text); });
        copy->setEnabled(!text.isEmpty());
    });
    // Over the whole list: a comment screen has nothing else to show.
    m_failure = new JRListFailure(m_tableView, QStringLiteral("commentLoadFailure"), 0, 1.0);
    // The list keeps these handlers, so they check the weak pointer before calling back into the
    // screen.
    QPointer<JRCommentsController> weak(this);
    m_tableView->addPullToRefreshWithActionHandler([weak] {
        if (weak)
            weak->loadDataSource();
    });
    m_tableView->addInfiniteScrollingWithActionHandler([weak] {
        if (weak)
            weak->infiniteScrolling();
    });

    // The bar's requests go to this screen's slots, which hold the kept text and the sending
    // logic.
    m_toolBar = new JRCommentToolBar(JRCommentToolBar::CommentListBar, this);
    connect(m_toolBar, &JRCommentToolBar::expandRequested, this, &JRCommentsController::showUpToolBarView);
    connect(m_toolBar, &JRCommentToolBar::collapseRequested, this, &JRCommentsController::showUnderToolBarView);
    connect(m_toolBar, &JRCommentToolBar::sendClicked, this, &JRCommentsController::subInfoComment);
}

void JRCommentsController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    // The list stops the collapsed bar's height above the bottom; the expanded bar overlaps the
    // list instead of shrinking it.
    if (m_tableView)
        m_tableView->setGeometry(0, 0, width(), height() - JRCommentToolBar::kCollapsedHeight);
}

void JRCommentsController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
    m_tableView->setGeometry(0, 0, width(), height() - JRCommentToolBar::kCollapsedHeight);
    // The bar always reappears collapsed; viewDidAppear may reopen it.
    m_toolBar->showCollapsed();
}

void JRCommentsController::viewDidAppear(bool animated)
{
    JRBaseController::viewDidAppear(animated);
    // Text kept from an earlier collapse or an unfinished send reopens the bar expanded with that
    // text.
    if (!m_preSendText.isEmpty())
        showUpToolBarView();
    m_tableView->triggerPullToRefresh();
}

void JRCommentsController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    showUnderToolBarView();
    // The article page below keeps the bar hidden; a login screen shows its own.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void JRCommentsController::leftButtonClicked()
{
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void JRCommentsController::reloadTable()
{
    m_model->reloadData();
}

void JRCommentsController::loadDataSource()
{
    if (!m_item) {
        m_tableView->stopAnimating();
        return;
    }
    // Turned back on for each first page, because an empty or failed load turns it off.
    m_tableView->setShowsInfiniteScrolling(true);
    QPointer<JRCommentsController> self(this);
    // Page 1; the page number moves only when it comes.
    m_manager->getInfoCommentListOfInfoId(m_item->InfoId(), 1, kPageSize, [self](const Result &r) {
        if (!self)
            return;
        if (isIgnored(r)) {
            // An ignored answer stops the spinner only if no other load is still running, since
            // that load is the one that owns the spinner.
            if (!self->m_manager->isLoading())
                self->m_tableView->stopAnimating();
            return;
        }
        // "No comments" only when the server said so; a failed load is no answer.
        if (isSuccess(r)) {
            self->showLoadFailure(QString());
            JRNoDataShow::noCommentWithCount(int(self->m_manager->numbersOfInfoCount()), self->m_tableView);
            if (self->m_manager->numbersOfInfoCount() == 0)
                self->m_tableView->setShowsInfiniteScrolling(false);
            // The page number moves and the rows reload on a later turn of the main loop; page 2
            // is what the next scroll asks for.
            jr::Dispatch::mainAsync([self] {
                if (!self)
                    return;
                self->m_tableView->stopAnimating();
                self->m_currentPage = 2;
                self->reloadTable();
            });
        } else {
            // After a failure there is no next page to ask for. The failure overlay appears only
            // over an empty list, so rows already loaded stay visible with just the toast.
            self->m_tableView->setShowsInfiniteScrolling(false);
            const QString message = displayText(r, kCommentListFailedText);
            jr::Dispatch::mainAsync([self, message] {
                if (!self)
                    return;
                JRHUDManager::totastOnView(self, message);
                self->m_tableView->stopAnimating();
                if (self->m_model->rowCount() == 0)
                    self->showLoadFailure(message);
            });
        }
    });
}

void JRCommentsController::showLoadFailure(const QString &message)
{
    if (message.isEmpty()) {
        m_failure->hide();
        return;
    }
    JRNoDataShow::noCommentWithCount(1, m_tableView); // takes a stale "no comments" away
    m_failure->show(message);
}

QLabel *JRCommentsController::loadFailureView() const
{
    return m_failure ? m_failure->view() : nullptr;
}

void JRCommentsController::infiniteScrolling()
{
    if (!m_item) {
        m_tableView->stopAnimating();
        return;
    }
    QPointer<JRCommentsController> self(this);
    // Example: after a good first load this asks for page 2, and a good answer moves the page to
    // 3.
    m_manager->getInfoCommentListOfInfoId(m_item->InfoId(), m_currentPage, kPageSize, [self](const Result &r) {
        if (!self)
            return;
        if (isIgnored(r)) {
            if (!self->m_manager->isLoading())
                self->m_tableView->stopAnimating();
            return;
        }
        const bool ok = isSuccess(r);
        const QString message = ok ? QString() : displayText(r, kCommentListFailedText);
        // The end of the comments met while filling a tall window is no news to tell.
        const bool quiet = !ok && errorText(r) == kNoMoreDataText && self->m_tableView->lastLoadFillsWindow();
        jr::Dispatch::mainAsync([self, ok, message, quiet] {
            if (!self)
                return;
            self->m_tableView->stopAnimating();
            if (ok) {
                // A failed page leaves the number unchanged, so the same page is asked for again
                // on the next scroll.
                ++self->m_currentPage;
                self->reloadTable();
            } else if (!quiet) {
                JRHUDManager::totastOnView(self, message);
            }
        });
    });
}

void JRCommentsController::showUnderToolBarView()
{
    if (!m_toolBar)
        return;
    // Only an open bar's text is read, so collapsing a bar that is already collapsed leaves the
    // kept text as it was.
    if (m_toolBar->isExpanded())
        m_preSendText = m_toolBar->text();
    m_toolBar->showCollapsed();
}

void JRCommentsController::showUpToolBarView()
{
    if (m_toolBar)
        m_toolBar->showExpanded(m_preSendText);
}

void JRCommentsController::subInfoComment()
{
    if (!m_toolBar)
        return;
    // Saved before sending, so the text is still kept if the send does not succeed.
    m_preSendText = m_toolBar->text();
    QPointer<JRCommentsController> self(this);
    sendComment(this, m_toolBar, m_item, [self] {
        if (!self)
            return;
        // The field is emptied first, so the collapse that follows stores an empty m_preSendText
        // and the bar will not reopen with the sent text.
        self->m_toolBar->setText(QString());
        self->showUnderToolBarView();
        self->m_tableView->triggerPullToRefresh();
    });
}
