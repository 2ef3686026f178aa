#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

class JRActivityIndicator;
class JRListFailure;
class JRCommentManger;
class JRCommentListModel;
class JRLearnningOnlineCommentsView;

namespace jr {
class RefreshableListView;
}

class JRLearnningOnlineCommentsViewDataSource {
public:
    virtual ~JRLearnningOnlineCommentsViewDataSource() = default;
    // The comments loaded so far (the manager that pages them).
    virtual JRCommentManger *commentsManagerOf(JRLearnningOnlineCommentsView *view) = 0;
    virtual void triggerPullToRefresh() = 0;
    virtual void infiniteScrolling() = 0;
};

// The "评论" page: the comments of the shown video with pull-to-refresh at the top
// and the next page at the end; the empty-comments picture while there is none.
// It holds no comments: each reloadData() takes its data source's list afresh.
class JRLearnningOnlineCommentsView : public QWidget {
    Q_OBJECT
public:
    explicit JRLearnningOnlineCommentsView(QWidget *parent = nullptr);

    void setDataSource(JRLearnningOnlineCommentsViewDataSource *dataSource);
    jr::RefreshableListView *tableView() const { return m_tableView; }
    void reloadData();
    // Why the comments could not be read, in the page's middle in place of the
    // no-comments picture, until rows arrive; an empty reason takes it away. A tap
    // on it pulls the list again.
    void showLoadFailure(const QString &reason);
    QLabel *loadFailureView() const;
    // A class whose comments cannot be read: the page says so (in the failure's place)
    // and offers nothing that could not work, neither a tap nor a pull nor paging.
    void showUnavailable(const QString &text);
    // A small spinner in the middle of the page (made on first use, hidden when stopped).
    void startLoading();
    void stopLoading();
    JRActivityIndicator *activityIndicatorView();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    JRLearnningOnlineCommentsViewDataSource *m_dataSource = nullptr;
    jr::RefreshableListView *m_tableView;
    QPointer<JRCommentListModel> m_model;
    JRActivityIndicator *m_activityIndicatorView = nullptr;
    JRListFailure *m_failure = nullptr; // the list's
    QPointer<QLabel> m_unavailableView;
    bool m_unavailable = false;
};
