/*
 * Shows a comment list whose model is built over the comment manager that the data source hands
 * out, and sends pull-to-refresh and end-of-list paging back to that data source. reloadData()
 * rebuilds the model when the manager changes, then chooses what fills the middle of an empty
 * list: the no-comments picture, a load-failure notice, or the "unavailable" label. Once
 * showUnavailable() has run, later failures are no longer shown. The spinner is made on first use
 * and kept centred by resizeEvent.
 */
#include "video/screens/JRLearnningOnlineCommentsView.h"

#include "news/core/JRCommentManger.h"
#include "news/screens/JRConsultingCommentCell.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/views/JREmptyStateViews.h"
#include "ui/widgets/JRActivityIndicator.h"

#include <QLabel>
#include <QResizeEvent>

JRLearnningOnlineCommentsView::JRLearnningOnlineCommentsView(QWidget *parent)
    : QWidget(parent), m_tableView(new jr::RefreshableListView(this))
{
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setItemDelegate(new JRConsultingCommentDelegate(m_tableView));
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    // Each row is as high as its comment at the list's width.
    m_tableView->setUniformItemSizes(false);
    m_tableView->setAccessibleName(QStringLiteral("评论列表"));
    // The handlers can outlive the view, so each one checks this guarded pointer and does nothing
    // once the view is gone.
    QPointer<JRLearnningOnlineCommentsView> self(this);
    m_tableView->addInfiniteScrollingWithActionHandler([self] {
        if (self && self->m_dataSource)
            self->m_dataSource->infiniteScrolling();
    });
    m_tableView->addPullToRefreshWithActionHandler([self] {
        if (self && self->m_dataSource)
            self->m_dataSource->triggerPullToRefresh();
    });
    setAccessibleName(QStringLiteral("评论"));
    m_failure = new JRListFailure(m_tableView, QStringLiteral("commentLoadFailure"), 0, 1.0);
}

void JRLearnningOnlineCommentsView::setDataSource(JRLearnningOnlineCommentsViewDataSource *dataSource)
{
    m_dataSource = dataSource;
}

void JRLearnningOnlineCommentsView::reloadData()
{
    JRCommentManger *manager = m_dataSource ? m_dataSource->commentsManagerOf(this) : nullptr;
    // The model is rebuilt when there is none, or when a manager is given that is not the current
    // model's parent. It is parented to the manager, so it is deleted along with it and the
    // guarded pointer goes null. With no manager, an existing model is kept.
    if (!m_model || (manager && m_model->parent() != manager)) {
        delete m_model;
        m_model = new JRCommentListModel(manager, manager ? static_cast<QObject *>(manager) : this);
        m_tableView->setModel(m_model);
    }
    m_model->reloadData();
    // With no manager the count is 0, so only the no-comments picture or a notice can show.
    const int count = manager ? int(manager->numbersOfInfoCount()) : 0;
    // Rows that arrived end a failure notice and hide the unavailable label, but m_unavailable
    // stays set.
    if (count > 0) {
        showLoadFailure(QString());
        if (m_unavailableView)
            m_unavailableView->hide();
    }
    // "No comments" only while nothing says the comments could not be read.
    const bool failed = loadFailureView()
                        || (m_unavailableView && !m_unavailableView->isHidden());
    // A count of 1 keeps the no-comments picture away. For example, 0 rows with a failure showing
    // passes 1, so only the failure is seen.
    JRNoDataShow::noCommentWithCount(failed ? 1 : count, m_tableView);
}

void JRLearnningOnlineCommentsView::showUnavailable(const QString &text)
{
    // This flag is never cleared, so from now on showLoadFailure() with a reason returns without
    // showing anything.
    m_unavailable = true;
    showLoadFailure(QString());
    m_tableView->setShowsPullToRefresh(false);
    m_tableView->setShowsInfiniteScrolling(false);
    if (!m_unavailableView) {
        m_unavailableView = new QLabel(m_tableView);
        m_unavailableView->setObjectName(QStringLiteral("commentsUnavailable"));
        m_unavailableView->setAlignment(Qt::AlignCenter);
        m_unavailableView->setWordWrap(true);
        m_unavailableView->setStyleSheet(QStringLiteral("color: #808080; font-size: 15px; background: transparent;"));
    }
    m_unavailableView->setText(text);
    m_unavailableView->setAccessibleName(text);
    // A count of 1 keeps the no-comments picture from showing under the label.
    JRNoDataShow::noCommentWithCount(1, m_tableView);
    // The label is inset 20 px on each side. resizeEvent repeats the same inset.
    m_unavailableView->setGeometry(m_tableView->rect().adjusted(20, 0, -20, 0));
    m_unavailableView->show();
    m_unavailableView->raise();
}

void JRLearnningOnlineCommentsView::showLoadFailure(const QString &reason)
{
    // An empty reason hides the notice even when the page is unavailable.
    if (reason.isEmpty()) {
        m_failure->hide();
        return;
    }
    // Nothing to try again where the comments cannot be read at all.
    if (m_unavailable)
        return;
    // The no-comments picture is withdrawn so that the failure stands alone.
    JRNoDataShow::noCommentWithCount(1, m_tableView);
    m_failure->show(reason);
}

QLabel *JRLearnningOnlineCommentsView::loadFailureView() const
{
    return m_failure->view();
}

JRActivityIndicator *JRLearnningOnlineCommentsView::activityIndicatorView()
{
    if (!m_activityIndicatorView) {
        // The spinner's position comes from the size at creation; resizeEvent moves it later but
        // never resizes it.
        m_activityIndicatorView = new JRActivityIndicator(JRActivityIndicator::Style::Gray, this);
        m_activityIndicatorView->setAccessibleName(QStringLiteral("正在加载评论"));
        m_activityIndicatorView->setGeometry((width() - 20) / 2, (height() - 20) / 2, 20, 20);
        m_activityIndicatorView->hide();
    }
    return m_activityIndicatorView;
}

void JRLearnningOnlineCommentsView::startLoading()
{
    JRActivityIndicator *spinner = activityIndicatorView();
    spinner->show();
    spinner->raise();
    spinner->startAnimating();
}

void JRLearnningOnlineCommentsView::stopLoading()
{
    // Calling this before startLoading() creates the spinner just to stop and hide it.
    JRActivityIndicator *spinner = activityIndicatorView();
    spinner->stopAnimating();
    spinner->hide();
}

void JRLearnningOnlineCommentsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The list fills the whole view, and the overlays are laid out against the list's rect.
    m_tableView->setGeometry(rect());
    if (m_unavailableView)
        m_unavailableView->setGeometry(m_tableView->rect().adjusted(20, 0, -20, 0));
    if (m_activityIndicatorView)
        m_activityIndicatorView->move((width() - 20) / 2, (height() - 20) / 2);
}
