#pragma once

#include "news/core/ConsultingItem.h"
#include "news/core/NewsResult.h"
#include "news/screens/JRConsultingDetailController.h"
#include "ui/views/JRTopScrollView.h"
#include "ui/widgets/JRBaseController.h"

class ConsultingManger;
class QLabel;
class JRConsultingCell;
class JRConsultingListModel;
class JRConsultingListView;
class JRListFailure;

// "资讯", the first tab: a carousel of featured articles over the paged article list.
// A pull reloads the carousel and then page 1; reaching the end loads the next page.
// The manager starts from its archives, so the last run's rows show at once, also
// without network. A first page that fails with no rows to show says why in the
// list's place, with a tap to try again; any failed load is tried again when the
// network comes back. A row, a carousel page or a push opens the article page.
class JRConsultingController : public JRBaseController,
                               public JRTopScrollViewDataSource,
                               public JRTopScrollViewDelegate,
                               public JRConsultingDetailDelegate {
    Q_OBJECT
public:
    static constexpr quint32 kPageSize = 10;
    static constexpr int kCarouselHeight = 210;
    static constexpr quint32 kCarouselCount = 4;

    explicit JRConsultingController(QWidget *parent = nullptr);
    ~JRConsultingController() override;

    QString tabImageName() const override { return QStringLiteral("zx_a"); }
    QString activeTabImageName() const override { return QStringLiteral("zx_ina"); }

    // The carousel's auto-advance: on while the tab shows and the app is active
    // (it advances as soon as there are pages).
    void addTimer();
    void removeTimer();
    bool isTimerRunning() const { return m_timerOn; }

    // Opens the article with that id (a push of type "1") on the outer stack.
    void skipToConsultingDetailWithRelationId(const QString &relationId);

    void setupRightItem() override;

    // Loads: the carousel, then page 1; the next page (currentPage). The page number
    // moves only when a page arrives: a failed pull leaves the list and its paging.
    void loadDataSource();
    void infiniteScrolling();

    ConsultingManger *consultingManger() const { return m_manager; }
    quint32 currentPage() const { return m_currentPage; }
    JRConsultingListView *tableView() const { return m_tableView; }
    JRConsultingListModel *listModel() const { return m_model; }
    JRConsultingCell *cellDelegate() const { return m_cell; }
    JRTopScrollView *scrollView() const { return m_scrollView; }
    // The reason and retry hint over the empty list after a failed first page, or nullptr.
    QLabel *failureView() const;

    // Opens an article page for the record (delegate: this tab, for list rows).
    JRConsultingDetailController *openArticle(const ConsultingItemPtr &item, bool fromList, int comeFromType = 0);

    // JRTopScrollViewDataSource / Delegate
    int numberOfViewControllerInJRTopScrollView(JRTopScrollView *view) override;
    QWidget *topScrollViewContentViewAtIndex(JRTopScrollView *view, int index) override;
    QString topScrollViewDescriptionForIndex(JRTopScrollView *view, int index) override;
    void topScrollViewDidSelectAtIndex(JRTopScrollView *view, int index) override;

    // JRConsultingDetailDelegate: the page has shown the record; repaint its row.
    void refreshConsultingItem(const ConsultingItemPtr &item) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The reload (pull) failed: the rows shown stay and the reason comes as a toast,
    // or, with none, the reason stays in their place.
    void reloadFailed(const jr::news::Result &result);
    void networkChanged(bool reachable);
    void reloadTable();
    // Page `page` of this reload came: the next page is the one after it and the rows
    // show, later on the main thread, unless another reload has started by then.
    void pageArrived(quint64 reload, quint32 page);

    ConsultingManger *m_manager;
    quint32 m_currentPage = 1;
    // A page is asked for and its rows not yet counted in m_currentPage: the manager
    // is free again as soon as the reply lands, before the page number is raised.
    bool m_pageInFlight = false;
    // Counts the reloads (pulls): what a request began under an earlier one is stale.
    quint64 m_reloads = 0;
    JRConsultingListView *m_tableView = nullptr;
    JRConsultingListModel *m_model = nullptr;
    JRConsultingCell *m_cell = nullptr;
    JRTopScrollView *m_scrollView = nullptr;
    bool m_timerOn = false;
    JRListFailure *m_failure = nullptr; // the list's
    // The last load failed: the network coming back tries it again (a reload, or the
    // next page).
    bool m_retryWhenOnline = false;
    bool m_retryReload = false;
};
