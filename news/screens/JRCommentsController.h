#pragma once

#include "news/core/ConsultingItem.h"
#include "ui/widgets/JRBaseController.h"

#include <QLabel>
#include <QPointer>

class JRCommentManger;
class JRListFailure;
class JRCommentListModel;
class JRCommentToolBar;
class JRTextView;
class QAbstractButton;
namespace jr {
class RefreshableListView;
}

// "资讯评论": the comments of one article, ten at a time as the list is scrolled to
// its end, with the comment bar at the bottom. Every appearance reloads from page 1.
class JRCommentsController : public JRBaseController {
    Q_OBJECT
public:
    static constexpr quint32 kPageSize = 10;

    explicit JRCommentsController(QWidget *parent = nullptr);
    ~JRCommentsController() override;

    // The article (the very record the article page shows, so a raised comment count
    // is seen there too). Set before the screen is shown.
    ConsultingItemPtr consultingItem() const { return m_item; }
    void setConsultingItem(const ConsultingItemPtr &item) { m_item = item; }

    JRCommentManger *consultingCommentsManger() const { return m_manager; }
    quint32 currentPage() const { return m_currentPage; }
    jr::RefreshableListView *tableView() const { return m_tableView; }
    // The reason and retry hint over the list after a failed first load, or nullptr.
    QLabel *loadFailureView() const;
    JRCommentListModel *listModel() const { return m_model; }
    JRCommentToolBar *toolBar() const { return m_toolBar; }
    QString preSendText() const { return m_preSendText; }

    // Pull-to-refresh (page 1) and infinite-scrolling loads.
    void loadDataSource();
    void infiniteScrolling();

    // The comment bar: collapsed (keeps the text typed), expanded (with the kept text).
    void showUnderToolBarView();
    void showUpToolBarView();
    // The send button: the login screen when nobody is logged in, else posts the text.
    void subInfoComment();

    void leftButtonClicked() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // message empty: takes the failure view away.
    void showLoadFailure(const QString &message);
    void reloadTable();

    ConsultingItemPtr m_item;
    JRCommentManger *m_manager;
    quint32 m_currentPage = 1;
    jr::RefreshableListView *m_tableView = nullptr;
    // Over the empty list after a failed first load: the reason, and a tap to retry.
    JRListFailure *m_failure = nullptr; // the list's
    JRCommentListModel *m_model = nullptr;
    JRCommentToolBar *m_toolBar = nullptr;
    QString m_preSendText;
};
