/*
 * Runs the question-bank tab. It loads the user's products, lists the chosen product's papers as
 * rows, and opens a paper through JRPaperHandOverHooks. A paper opens by resuming a run, showing a
 * cached result, starting a new run, showing the server's result or opening the error book. Its
 * shared state is the current product index, the row last opened, row items cached by paper id,
 * the offline flag and a fetch epoch. Callbacks hold a QPointer and a JRUserTurn and do nothing
 * once the screen is gone or the login has changed. A menu of product buttons switches products,
 * and reachability notices switch between online and offline listing.
 */
#include "exam/screens/JRExamController.h"

#include "exam/core/JRExamUser.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRPaperOpening.h"
#include "exam/core/JRPaperProduct.h"
#include "exam/core/JRQuestionText.h"
#include "exam/core/JRRunScore.h"
#include "exam/screens/JRExamMenuCell.h"
#include "exam/screens/JRPaperHandOver.h"
#include "net/AFWebServiceClient.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRChangeOutcome.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRNetworkBanner.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace jr::exam;

namespace {
// Height of a product button, and also the spacing of the buttons once the menu has settled.
constexpr int kMenuButtonHeight = 40;
// The buttons open past their places and settle there.
constexpr int kMenuOpenStep = 45;
// Height per button of the menu's scrollable content: three buttons give 150 px of content for the
// 120 px they cover once settled.
constexpr int kMenuRowHeight = 50;
// A full opening runs 350 ms of spreading and then 250 ms of settling, 600 ms in all; closing runs
// only a 350 ms slide.
constexpr int kMenuOpenMs = 350;
constexpr int kMenuSettleMs = 250;
// A toast that says why something failed stays long enough to be read.
constexpr double kReasonToastDelay = 2.5;

// Both helpers read the shared state afresh on every call, so no stale product list or network
// flag is kept here.
JRPaperProduct &store() { return JRPaperProduct::sharedInstance(); }
bool hasNetWork() { return JRReachabilityManger::sharedInstance()->hasNetWork(); }

// The name a paper is listed under, its id when no list holds it.
QString paperNameOf(const QString &paperId)
{
    // Searches every product held in memory, so a paper listed under another product still gets
    // its name. The first match with a non-empty name wins.
    for (const JRPaperCategoryPtr &category : store().categoriesInMemory()) {
        for (const PaperItemPtr &paper : category->dataList) {
            if (paper && paper->PaperId == paperId && !paper->PaperName.isEmpty())
                return paper->PaperName;
        }
    }
    // A paper found only with an empty name, or not found at all, is shown by its id.
    return paperId;
}

// A hand-in the server, or a proxy before it, turned away: the results showed, but
// the run is not on the server yet.
QString refusalText(const QString &paperName, const QString &reason)
{
    QString why = reason.trimmed();
    // Trailing full stops and exclamation marks, full-width or not, are chopped so the template's
    // own full stop is not doubled: a reason ending in "!!" loses both marks.
    while (why.endsWith(u'。') || why.endsWith(u'！') || why.endsWith(u'!') || why.endsWith(u'.'))
        why.chop(1);
    return QStringLiteral("“%1”交卷未成功：%2。答卷已保存在本机，稍后会重新提交").arg(paperName, why);
}

QFont yaHei(int px)
{
    // Pixel size rather than point size, so the labels keep the same pixel height whatever the
    // screen's DPI setting.
    QFont f(QStringLiteral("MicrosoftYaHei"));
    f.setPixelSize(px);
    return f;
}
} // namespace

JRExamController::JRExamController(QWidget *parent) : JRTabRootController(parent)
{
    setTitle(QStringLiteral("我的习题"));
    // The answers kept on this device are the tab's: it says when their file could not
    // be read and a fresh one was started.
    JRExaminationCacheTool::setUnreadableNotice([] {
        // Shown when the whole answers file could not be read and a fresh one was started.
        auto *alert = new jr::AlertView(QStringLiteral("提 示"), kCacheSetAsideText, QStringLiteral("确定"));
        alert->show();
    });
    JRExaminationCacheTool::setRunNotice([](JRExaminationCacheTool::RunNotice what, const QString &paperId) {
        const QString paper = QStringLiteral("“%1”").arg(paperNameOf(paperId));
        // SetAside means one paper's stored answers could not be read and count as unanswered. Any
        // other notice means saving that paper's answers on the device failed.
        const QString text = what == JRExaminationCacheTool::RunNotice::SetAside
                                 ? paper + QStringLiteral("的答题记录已损坏，无法读取，已按未答处理。")
                                 : paper + QStringLiteral("的答题未能保存到本机，请稍后重试。");
        auto *alert = new jr::AlertView(QStringLiteral("提 示"), text, QStringLiteral("确定"));
        alert->show();
    });
    // Said as the row's own word is, once the upload has read the server's run back.
    JRExaminationCacheTool::setUploadNotice([](JRExaminationCacheTool::UploadNotice what, const QString &paperId) {
        const QString paper = QStringLiteral("“%1”").arg(paperNameOf(paperId));
        // Replaced: a later hand-in on the server took the place of the local run. Otherwise an
        // earlier hand-in reached the server late, so the last run was kept and sent again.
        JRHUDManager::totastOnView(nullptr,
                                   what == JRExaminationCacheTool::UploadNotice::Replaced
                                       ? paper + QStringLiteral("服务器上有您更晚交的答卷，本机的答卷已由它替换")
                                       : paper + QStringLiteral("较早的一次交卷晚到了服务器，已保留您最后一次的答卷并重新提交"),
                                   JRHUDManager::kReasonDelay);
    });
    // A hand-in the server, or a proxy before it, turned away: the results showed, but
    // the run is not on the server yet.
    JRExaminationCacheTool::setRefusalNotice([](const QString &paperId, const QString &reason) {
        JRHUDManager::totastOnView(nullptr, refusalText(paperNameOf(paperId), reason), JRHUDManager::kReasonDelay);
    });
    // Its user had gone: told to them at their next login.
    JRExaminationCacheTool::setHeldRefusalNotice(
        [](const QString &userId, const QString &paperId, const QString &paperName, const QString &reason) {
            // The text waits with JRChangeOutcome for that user. The paper name the cache gave is
            // used, or the listed one when the cache gave none.
            JRChangeOutcome::keepFor(userId,
                                     refusalText(paperName.isEmpty() ? paperNameOf(paperId) : paperName, reason));
        });
    // The observer holds a QPointer, and the destructor removes the observer, so a user change
    // after destruction reaches nothing.
    QPointer<JRExamController> weak(this);
    jr::NotificationCenter::defaultCenter().addObserver(this, jr::kUserChangeNotification, [weak](const jr::Notification &) {
        if (weak)
            weak->userChange();
    });
}

JRExamController::~JRExamController()
{
    jr::NotificationCenter::defaultCenter().removeObserver(this);
}

QWidget *JRExamController::hudView()
{
    // HUDs go over the navigation controller when there is one, so they also cover its bar;
    // otherwise they go over the bare screen.
    if (auto *nav = navigationController())
        return nav;
    return this;
}

void JRExamController::setupLeftItem()
{
    JRBaseController::setupLeftItem();
    // The left bar item opens and closes the product menu through rightNavBtn.
    jr::navitem::setLeftItemWithImage(navigationItem(), this, [this] { rightNavBtn(); },
                                      QStringLiteral("c_nav-60-60"), QStringLiteral("切换套餐"));
}

void JRExamController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    setupLeftItem();
    setupRightItem();
    // m_clearFlag true means the product menu is closed; rightNavBtn flips it on every toggle.
    m_clearFlag = true;

    m_examTableView = new jr::RefreshableListView(this);
    m_examTableView->setObjectName(QStringLiteral("examTableView"));
    m_examTableView->setAccessibleName(QStringLiteral("试卷列表"));
    m_examTableView->setFrameShape(QFrame::NoFrame);
    // Uniform sizes let the view lay out a long paper list without measuring each row.
    m_examTableView->setUniformItemSizes(true);
    m_examTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette pal = m_examTableView->palette();
    pal.setColor(QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
    m_examTableView->setPalette(pal);
    m_model = new JRExamListModel(this);
    m_examTableView->setModel(m_model);
    m_cell = new JRExamMenuCell(m_examTableView);
    m_examTableView->setItemDelegate(m_cell);
    m_examTableView->setGeometry(rect());
    // A mouse click opens the row here, and the activated handler below skips it while a button is
    // down, so a click never opens a paper twice.
    connect(m_examTableView, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { didSelectRow(i.row()); });
    connect(m_examTableView, &QAbstractItemView::activated, this, [this](const QModelIndex &i) {
        // A click already opened it; Enter and the accessibility press land here.
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            didSelectRow(i.row());
    });

    // Every label starts hidden; the load paths show at most one of them over the list.
    auto makeLabel = [this](const QString &text, int px, const char *name) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setFont(yaHei(px));
        label->setAccessibleName(text.trimmed());
        label->hide();
        return label;
    };
    // m_emptyLabel says the current product has no papers, and m_noBuyLabel says the user has no
    // products at all.
    m_emptyLabel = makeLabel(kEmptyText, 14, "emptyLabel");
    m_noBuyLabel = makeLabel(kNoBuyText, 16, "noBuyLabel");

    QPointer<JRExamController> weak(this);
    // The pull and scroll handlers hold a QPointer, so one that fires after the screen is gone
    // does nothing.
    m_examTableView->addPullToRefreshWithActionHandler([weak] {
        if (weak)
            weak->refreshData();
    });
    m_examTableView->addInfiniteScrollingWithActionHandler([weak] {
        if (weak)
            weak->infiniteScrolling();
    });

    // Offline with products in the store, rows come from the cache and the menu is built. Offline
    // with none, the network cover shows and a reachability check starts, and a notice from that
    // check can load later. Online, loadData fetches the products.
    if (!hasNetWork()) {
        m_outLineMode = true;
        if (!store().categoryListData().isEmpty()) {
            refreshData();
            creatProductWindow();
        } else {
            detectionNetwork();
            JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        }
    } else {
        loadData();
    }
}

void JRExamController::resizeEvent(QResizeEvent *event)
{
    JRTabRootController::resizeEvent(event);
    if (m_examTableView)
        m_examTableView->setGeometry(rect());
    // The labels sit in a 100 px band just above the centre: on a 768 px high screen 384 - 84 - 50
    // puts it from y 250 to 350.
    const QRect labelRect(0, height() / 2 - 84 - 50, width(), 100);
    if (m_emptyLabel)
        m_emptyLabel->setGeometry(labelRect);
    if (m_noBuyLabel)
        m_noBuyLabel->setGeometry(labelRect);
    // Keeps the menu overlay filling the window, with its buttons following the new width.
    layoutMenu();
}

void JRExamController::viewWillAppear(bool animated)
{
    QPointer<JRExamController> weak(this);
    // The reachability observer lives only while the tab shows, and viewWillDisappear removes it.
    // A notice that carries no status falls back to hasNetWork.
    jr::NotificationCenter::defaultCenter().addObserver(
        this, jr::kReachabilityChangedNotification, [weak](const jr::Notification &note) {
            if (!weak)
                return;
            const auto status = JRReachabilityManger::statusFromUserInfo(note.userInfo);
            weak->reachabilityChanged(status ? *status != JRReachabilityManger::NotReachable : hasNetWork());
        });
    JRTabRootController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    removeLeftSidebarViewController();
    // A user change seen while the tab was hidden reloads the products here, once.
    if (m_userChanged) {
        loadData();
        m_userChanged = false;
    }
    // modeMatches holds when the offline flag agrees with the network: offline with no network, or
    // online with it.
    const bool modeMatches = m_outLineMode != hasNetWork();
    // With a row opened and the mode unchanged, only that row is rebuilt. After a mode change
    // every cached row item and show flag goes, so rows are rebuilt from the store; online the
    // table is redrawn at once.
    if (m_selectedIndex >= 0 && modeMatches) {
        refurbish();
    } else if (!modeMatches) {
        m_examCellItems.clear();
        store().paperItemShowFlags().clear();
        if (!m_outLineMode)
            reloadTable();
    }
    // The app's network banner hides while this tab shows, and viewWillDisappear shows it again.
    if (auto *banner = JRNetworkBanner::current())
        banner->hide();
}

void JRExamController::viewWillDisappear(bool animated)
{
    // A paper opened meanwhile would cover whatever the user went to.
    dropOpening();
    // The catalogue is written each time the tab is left; a failure is only logged.
    if (!store().writeCatalogue())
        qDebug() << "目录未找到";
    JRTabRootController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, true);
    if (auto *banner = JRNetworkBanner::current())
        banner->show();
    jr::NotificationCenter::defaultCenter().removeObserver(this, jr::kReachabilityChangedNotification);
    // m_clearFlag false means the menu is open; toggling closes it so the tab does not come back
    // with the menu over it.
    if (!m_clearFlag)
        rightNavBtn();
}

void JRExamController::onNetworkView()
{
    JRTabRootController::onNetworkView();
    // Tapping the network cover retries the whole product load.
    loadData();
}

void JRExamController::loadData()
{
    // Without network nothing is asked: the cover shows, and the reachability check may later call
    // reachabilityChanged, which can load.
    if (!hasNetWork()) {
        detectionNetwork();
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        return;
    }
    m_noBuyLabel->hide();
    const auto hud = JRHUDManager::sharedInstance()->progressHUDOnView(hudView(), nullptr, 0,
                                                                      QStringLiteral("正在加载.."), QString());
    QPointer<JRExamController> weak(this);
    // The turn records the current login; a reply arriving after another login is dropped.
    const JRUserTurn turn = JRUserTurn::now();
    store().GetPaperProductByUserId(JRExamUser::userId(), [weak, hud, turn](const Result &r) {
        // Another login since: the products are not the tab's any more.
        if (!weak || isIgnored(r) || !turn.loginHolds())
            return;
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
        // An empty store after a failure shows the cover with the reason. An empty store after
        // success means the user has no products.
        if (store().categoryListData().isEmpty() && !isSuccess(r)) {
            // Products that could not be loaded are no user without products: the
            // cover says what happened, and its tap asks again.
            weak->detectionNetwork(failureReason(r, kProductsFailedText));
            return;
        }
        if (store().categoryListData().isEmpty()) {
            weak->m_noBuyLabel->show();
            weak->reloadTable();
            return;
        }
        weak->removeNetworkView();
        weak->creatProductWindow();
        // With products, triggering the pull runs refreshData through the pull handler and loads
        // the current product's rows.
        weak->m_examTableView->triggerPullToRefresh();
    });
}

void JRExamController::refreshData()
{
    // No products: the pull spinner stops and nothing is asked.
    if (store().categoryListData().isEmpty()) {
        m_examTableView->stopAnimating();
        return;
    }
    // Turned on again for every refresh; an empty or failed list turns it back off.
    m_examTableView->setShowsInfiniteScrolling(true);
    m_emptyLabel->hide();
    // A pull is the user asking again: a hand-in turned away goes with its row.
    JRExaminationCacheTool::sendTurnedAwayAtNextShowing();
    QPointer<JRExamController> weak(this);
    const JRUserTurn turn = JRUserTurn::now();
    store().refreshCourseBoxListByUserId(JRExamUser::userId(), m_currentCategoryIndex, [weak, turn](const Result &r) {
        // The list of a user who left: the tab, emptied then, is the next user's, and
        // so is its spinner.
        if (!weak || !turn.loginHolds())
            return;
        // An ignored reply still stops the spinner. A reply for a previous login does not, because
        // the spinner then belongs to the next user's pull.
        if (isIgnored(r)) {
            weak->m_examTableView->stopAnimating();
            return;
        }
        weak->m_examTableView->stopAnimating();
        // sayListFailure has already shown the failure, by toast or by cover.
        if (weak->sayListFailure(r))
            return;
        // Each row is set against the records just read: a run handed in elsewhere shows,
        // and one turned away before goes now.
        if (isSuccess(r))
            weak->m_examCellItems.clear();
        // Only a success drops the cached items, so rowItem rebuilds each one against the paper
        // records just read.
        weak->showRowsOrSayNone();
        weak->m_examTableView->scrollToTop();
    });
    // Offline the rows are what the cache holds, known now: the request may take long to
    // fail when no network is there at all.
    if (!hasNetWork())
        showRowsOrSayNone();
}

bool JRExamController::sayListFailure(const Result &r)
{
    // Offline the rows are the cache's, and the request could not but fail.
    if (isSuccess(r) || !hasNetWork())
        return false;
    // A failed read is no answer: the papers shown stay where they are, and the user is
    // told why; with none to show, the cover says it and its tap loads again.
    const QString reason = failureReason(r, kListFailedText);
    // With rows already listed, they stay and a toast gives the reason. The toast is posted with a
    // zero timer, so it shows after the current work and not at all if the screen is gone.
    if (store().countOfCategoryListDataByIndex(m_currentCategoryIndex) > 0) {
        reloadTable();
        QPointer<JRExamController> weak(this);
        QTimer::singleShot(0, this, [weak, reason] {
            if (weak)
                JRHUDManager::totastOnView(weak, reason, kReasonToastDelay);
        });
    } else {
        // With no rows, scrolling for more is turned off and the network cover shows the reason;
        // tapping the cover loads again.
        m_emptyLabel->hide();
        m_examTableView->setShowsInfiniteScrolling(false);
        reloadTable();
        detectionNetwork(reason);
    }
    // true tells the caller the reply was handled as a failure and no rows are to be drawn from
    // it.
    return true;
}

void JRExamController::showRowsOrSayNone()
{
    // The rows shown, not the papers loaded: offline a product may list none of them.
    const int i = m_currentCategoryIndex;
    // An index past the loaded products counts as no rows: index 2 with two products shows the
    // empty label.
    if (i >= store().categoryListData().size() || store().countOfCategoryListDataByIndex(i) == 0) {
        m_emptyLabel->show();
        m_examTableView->setShowsInfiniteScrolling(false);
    } else {
        m_emptyLabel->hide();
    }
    // The table reloads in both cases, so the model always matches the store, even when it is
    // empty.
    reloadTable();
}

void JRExamController::infiniteScrolling()
{
    if (store().categoryListData().isEmpty()) {
        m_examTableView->stopAnimating();
        return;
    }
    QPointer<JRExamController> weak(this);
    const JRUserTurn turn = JRUserTurn::now();
    store().infiniteScrollingCourseBoxListByUserId(JRExamUser::userId(), m_currentCategoryIndex, [weak, turn](const Result &r) {
        if (!weak || !turn.loginHolds())
            return;
        // The spinner stops for any reply of the current login, ignored ones included.
        weak->m_examTableView->stopAnimating();
        if (isIgnored(r))
            return;
        if (!isSuccess(r)) {
            const QString text = errorText(r);
            // A null text means the reply carried no message, and the generic list-failure text is
            // shown instead.
            const QString shown = text.isNull() ? kListFailedText : text;
            // The end met while filling a tall window is no news to tell.
            if (!(text == kNoMoreDataText && weak->m_examTableView->lastLoadFillsWindow()))
                QTimer::singleShot(0, weak, [weak, shown] {
                    if (weak)
                        JRHUDManager::totastOnView(weak, shown);
                });
            // The end of the list turns infinite scrolling off, so no further page is asked for.
            if (text == kNoMoreDataText)
                weak->m_examTableView->setShowsInfiniteScrolling(false);
            return;
        }
        // On success every row is redrawn; existing rows keep their cached items by paper id.
        weak->reloadTable();
    });
}

JRExamCellItemPtr JRExamController::rowItem(const PaperItemPtr &paper)
{
    // Items are cached by paper id, so a row keeps its object across reloads. A newer record
    // replaces the item's paper only when IsAnswer changed, for example from "0" to "1" after a
    // hand-in elsewhere.
    JRExamCellItemPtr item = m_examCellItems.value(paper->PaperId);
    if (!item) {
        const QList<JRPaperCategoryPtr> &list = store().categoriesInMemory();
        item = std::make_shared<JRExamCellItem>();
        // The product ids stay empty when the current index is past the loaded products.
        if (m_currentCategoryIndex < list.size()) {
            item->ProductId = list.at(m_currentCategoryIndex)->ProductId;
            item->ProductType = list.at(m_currentCategoryIndex)->ProductType;
        }
        item->setPaperItem(paper);
        m_examCellItems.insert(paper->PaperId, item);
        // A new or changed item may carry a notice from setPaperItem, which is shown once here.
        sayRowNotice(item);
    } else if (item->paperItem()->IsAnswer != paper->IsAnswer) {
        item->setPaperItem(paper);
        sayRowNotice(item);
    }
    return item;
}

void JRExamController::sayRowNotice(const JRExamCellItemPtr &item)
{
    if (item->notice.isEmpty())
        return;
    // The notice is taken out of the item, so redrawing the row never repeats the toast.
    const QString text = std::exchange(item->notice, QString());
    QPointer<JRExamController> weak(this);
    QTimer::singleShot(0, this, [weak, text] {
        if (weak)
            JRHUDManager::totastOnView(weak, text, JRHUDManager::kReasonDelay);
    });
}

void JRExamController::reloadTable()
{
    QList<JRExamCellItemPtr> rows;
    // Rows follow store order. A position without a paper is skipped, so the model can hold fewer
    // rows than count.
    const int count = store().countOfCategoryListDataByIndex(m_currentCategoryIndex);
    for (int row = 0; row < count; ++row) {
        if (PaperItemPtr paper = store().paperItemOfCategoryIndex(m_currentCategoryIndex, row))
            rows.append(rowItem(paper));
    }
    m_model->setItems(rows);
}

void JRExamController::refurbish()
{
    // Rebuilds only the row last opened, whose run may have changed while the paper was shown.
    const PaperItemPtr paper = store().paperItemOfCategoryIndex(m_currentCategoryIndex, m_selectedIndex);
    if (!paper)
        return;
    const QList<JRPaperCategoryPtr> &list = store().categoriesInMemory();
    // A fresh item always replaces the cached one here, unlike rowItem, so the row shows the
    // paper's current state.
    auto item = std::make_shared<JRExamCellItem>();
    if (m_currentCategoryIndex < list.size()) {
        item->ProductId = list.at(m_currentCategoryIndex)->ProductId;
        item->ProductType = list.at(m_currentCategoryIndex)->ProductType;
    }
    item->setPaperItem(paper);
    m_examCellItems.insert(paper->PaperId, item);
    sayRowNotice(item);
    // When the model has fewer rows than the index, the whole table is rebuilt instead.
    if (m_selectedIndex < m_model->rowCount())
        m_model->replaceItem(m_selectedIndex, item);
    else
        reloadTable();
}

// ---- product menu ---------------------------------------------------------

void JRExamController::creatProductWindow()
{
    // The overlay and its content widget are made once and kept; only the buttons are rebuilt on
    // each call.
    if (!m_clearImgView) {
        m_clearImgView = new QScrollArea(this);
        m_clearImgView->setObjectName(QStringLiteral("productMenu"));
        m_clearImgView->setAccessibleName(QStringLiteral("套餐列表"));
        m_clearImgView->setFrameShape(QFrame::NoFrame);
        m_clearImgView->setStyleSheet(QStringLiteral("QScrollArea{background: transparent;}"));
        m_clearImgView->setWidgetResizable(false);
        m_menuContent = new QWidget;
        m_clearImgView->setWidget(m_menuContent);
        // The scroll area fills its content by default; the dim behind must show.
        m_menuContent->setAutoFillBackground(false);
        // The dim covers the whole screen behind the product buttons.
        m_clearImgView->viewport()->setObjectName(QStringLiteral("productMenuViewport"));
        m_clearImgView->viewport()->setStyleSheet(
            QStringLiteral("#productMenuViewport{background: rgba(0,0,0,191);}"));
        m_clearImgView->hide();
    }
    // Rebuilt from the products on every build: never two buttons for one product.
    for (const auto &b : m_btnArray) {
        // deleteLater defers deletion to the event loop, so a button whose own click led here is
        // not deleted while its signal runs.
        if (b)
            b->deleteLater();
    }
    m_btnArray.clear();
    const QList<JRPaperCategoryPtr> &list = store().categoriesInMemory();
    for (int i = 0; i < list.size(); ++i) {
        auto *button = new QPushButton(m_menuContent);
        // Product names are stored encoded and are decoded for display, tooltip and accessibility.
        const QString name = JRQuestionText::decodeEncodedText(list.at(i)->ProductName);
        // Tags start at 1000: the first product's button is 1000 and the fourth one's is 1003.
        button->setProperty("tag", 1000 + i);
        button->setText(name);
        button->setAccessibleName(name);
        button->setToolTip(name);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton{color:white;text-align:left;padding-left:10px;border:none;"
                                             "background:transparent;font-size:16px;}"
                                             "QPushButton:focus,QPushButton:hover{background:rgba(255,255,255,40);}"));
        // Each button captures its product's position and hands it to btnSelect.
        connect(button, &QPushButton::clicked, this, [this, i] { btnSelect(i); });
        // Every button starts at the menu's top, clear; opening spreads them.
        auto *fade = new QGraphicsOpacityEffect(button);
        // Buttons made while the menu is closed start invisible, for the opening to fade in; while
        // it is open they show at once.
        fade->setOpacity(m_clearFlag ? 0.0 : 1.0);
        button->setGraphicsEffect(fade);
        m_btnArray.append(button);
    }
    layoutMenu();
    m_clearImgView->raise();
}

void JRExamController::layoutMenu()
{
    if (!m_clearImgView)
        return;
    m_clearImgView->setGeometry(rect());
    // Buttons are the window width less 20, at most 300: an 800 px window gives 300, a 200 px one
    // gives 180.
    const int w = std::max(0, width() - 20);
    int k = 0;
    for (const auto &b : m_btnArray) {
        if (!b)
            continue;
        // A button keeps its place in the animation; only the width follows the window.
        const int y = m_menuAnimation ? b->y() : (m_clearFlag ? 0 : kMenuButtonHeight * k);
        // x is 10, matching the end point of the menu animations.
        b->setGeometry(10, y, std::min(300, w), kMenuButtonHeight);
        const QFontMetrics fm(b->font());
        // The text is elided again from the accessible name, which keeps the full product name, so
        // widening the window brings back text that an earlier width cut.
        b->setText(fm.elidedText(b->accessibleName(), Qt::ElideRight, b->width() - 20));
        ++k;
    }
    // The content is at least 320 px wide and 1 px high, so an empty menu still has a valid size.
    m_menuContent->resize(std::max(320, width()), std::max(kMenuRowHeight * k, 1));
}

void JRExamController::animateMenu(bool open)
{
    // A running animation is stopped and deleted first, so two never drive the same buttons.
    if (m_menuAnimation) {
        m_menuAnimation->stop();
        delete m_menuAnimation;
    }
    auto move = [](QPushButton *b, int y, int ms) {
        auto *a = new QPropertyAnimation(b, "pos");
        a->setDuration(ms);
        a->setEasingCurve(QEasingCurve::InOutQuad);
        a->setEndValue(QPoint(10, y));
        return a;
    };
    auto fade = [](QPushButton *b, qreal to, int ms) -> QAbstractAnimation * {
        // Works on the QGraphicsOpacityEffect that creatProductWindow gave the button; the loop
        // below adds a fade only where an effect is set.
        auto *a = new QPropertyAnimation(b->graphicsEffect(), "opacity");
        a->setDuration(ms);
        a->setEasingCurve(QEasingCurve::InOutQuad);
        a->setEndValue(to);
        return a;
    };
    auto *first = new QParallelAnimationGroup;
    int k = 0;
    for (const auto &b : m_btnArray) {
        if (!b)
            continue;
        // Opening spreads the buttons 45 px apart, past their 40 px places: the fourth button goes
        // to 135 and then settles at 120. Closing slides every button to 0.
        first->addAnimation(move(b, open ? kMenuOpenStep * k : 0, kMenuOpenMs));
        if (b->graphicsEffect())
            first->addAnimation(fade(b, open ? 1.0 : 0.0, kMenuOpenMs));
        ++k;
    }
    // The sequence is parented to the controller and takes ownership of the groups added to it.
    auto *whole = new QSequentialAnimationGroup(this);
    whole->addAnimation(first);
    if (open) {
        auto *settle = new QParallelAnimationGroup;
        k = 0;
        for (const auto &b : m_btnArray) {
            // k counts only real buttons, so the settled places match the ones layoutMenu gives.
            if (b)
                settle->addAnimation(move(b, kMenuButtonHeight * k++, kMenuSettleMs));
        }
        whole->addAnimation(settle);
    }
    // Only the animation still current clears m_menuAnimation, so an older one that finishes late
    // cannot clear a newer one.
    connect(whole, &QAbstractAnimation::finished, this, [this, whole] {
        if (m_menuAnimation == whole) {
            m_menuAnimation = nullptr;
            whole->deleteLater();
        }
    });
    m_menuAnimation = whole;
    whole->start();
}

void JRExamController::rightNavBtn()
{
    // Without an overlay, only the flag flips.
    if (m_clearImgView) {
        if (m_clearFlag) {
            m_clearImgView->show();
            m_clearImgView->raise();
            animateMenu(true);
            // Focus moves to the first product so the keyboard can pick one at once.
            if (!m_btnArray.isEmpty() && m_btnArray.first())
                m_btnArray.first()->setFocus();
        } else {
            m_clearImgView->hide();
            animateMenu(false);
        }
    }
    m_clearFlag = !m_clearFlag;
}

void JRExamController::btnSelect(int index)
{
    // Setting the flag to false makes rightNavBtn take its closing branch.
    m_clearFlag = false;
    rightNavBtn();
    m_currentCategoryIndex = index;
    const auto hud = JRHUDManager::sharedInstance()->progressHUDOnView(hudView(), nullptr, 0,
                                                                      QStringLiteral("正在加载.."), QString());
    m_examTableView->setShowsInfiniteScrolling(true);
    m_emptyLabel->hide();
    // The offline flag at the time of the tap is handed to switchCompletion, which sets it again
    // when the reply arrives.
    const bool mode = m_outLineMode;
    QPointer<JRExamController> weak(this);
    const JRUserTurn turn = JRUserTurn::now();
    store().refreshCourseBoxListByUserId(JRExamUser::userId(), m_currentCategoryIndex, [weak, mode, hud, turn](const Result &r) {
        if (weak && !isIgnored(r) && turn.loginHolds())
            weak->switchCompletion(mode, hud, r);
    });
    // Cached items and show flags go now, before the reply, because they belong to the product
    // just left.
    m_examCellItems.clear();
    store().paperItemShowFlags().clear();
    // -1 means no row is open, so viewWillAppear does not rebuild one.
    m_selectedIndex = -1;
}

// ---- modes and user ---------------------------------------------------------

void JRExamController::switchCompletion(bool finalOutLine, const JRHUDManager::Handle &hud, const Result &r)
{
    QList<JRPaperCategoryPtr> &list = store().categoryListData();
    const int i = m_currentCategoryIndex;
    // An online failure is shown by sayListFailure, and only the loading HUD is left to go.
    if (sayListFailure(r)) {
        // Said by the toast or the cover: the loading HUD only goes.
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
    } else if (i < list.size() && store().countOfCategoryListDataByIndex(i) > 0) {
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
    } else {
        // The product has no papers: the HUD ends with an error icon and a no-data message, and
        // the empty label shows.
        auto *icon = new QLabel;
        icon->setPixmap(jr::pixmapNamed(QStringLiteral("ProgressHUD.bundle/error-black.png")));
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud, true, 1.0, icon, 3, QStringLiteral("暂无数据..."),
                                                           QString(), [] {});
        m_emptyLabel->show();
        m_examTableView->setShowsInfiniteScrolling(false);
    }
    reloadTable();
    m_examTableView->scrollToTop();
    // The offline flag changes only once the reply has arrived, so until then reachabilityChanged
    // still sees the old mode.
    m_outLineMode = finalOutLine;
}

void JRExamController::switchMode(bool toOffline)
{
    const auto hud = JRHUDManager::sharedInstance()->progressHUDOnView(
        hudView(), nullptr, 0, toOffline ? QStringLiteral("正在切换离线状态..") : QStringLiteral("正在切换在线状态.."),
        QString());
    m_examTableView->setShowsInfiniteScrolling(true);
    m_emptyLabel->hide();
    QPointer<JRExamController> weak(this);
    const JRUserTurn turn = JRUserTurn::now();
    store().refreshCourseBoxListByUserId(JRExamUser::userId(), m_currentCategoryIndex, [weak, toOffline, hud, turn](const Result &r) {
        if (weak && !isIgnored(r) && turn.loginHolds())
            weak->switchCompletion(toOffline, hud, r);
    });
    m_examCellItems.clear();
    store().paperItemShowFlags().clear();
}

void JRExamController::reachabilityChanged(bool reachable)
{
    if (reachable && m_outLineMode) {
        // Back online without products there is no list to switch, so a full load runs.
        if (store().categoryListData().isEmpty()) {
            loadData();
            return;
        }
        switchMode(false);
    } else if (!reachable && !m_outLineMode) {
        // Going offline lists the current product again from the cache.
        switchMode(true);
    } else if (reachable && networkView() && !store().isLoadingProducts() && isVisible()) {
        // The server did not answer while the machine stayed online: a check that finds
        // the network there asks again, as a tap on the cover does.
        loadData();
    }
}

void JRExamController::userChange()
{
    // Every trace of the old user goes: products, rows and their badges, the menu.
    store().clear();
    // A running menu animation is deleted before the buttons it drives are removed.
    if (m_menuAnimation) {
        m_menuAnimation->stop();
        delete m_menuAnimation;
    }
    for (const auto &b : m_btnArray) {
        if (b)
            b->deleteLater();
    }
    m_btnArray.clear();
    m_currentCategoryIndex = 0;
    // The whole overlay goes, and creatProductWindow builds a new one for the next user's
    // products.
    if (m_clearImgView) {
        m_clearImgView->deleteLater();
        m_clearImgView = nullptr;
        m_menuContent = nullptr;
    }
    m_clearFlag = true;
    m_userChanged = true;
    m_selectedIndex = -1;
    m_examCellItems.clear();
    // A new epoch makes any paper fetch still under way stale, so its reply only dismisses its
    // HUD.
    ++m_fetchEpoch;
    dropOpening();
    // A pull still spinning for the last user would keep the next one's from starting.
    if (m_examTableView)
        m_examTableView->stopAnimating();
    if (m_model)
        m_model->setItems({});
    if (m_noBuyLabel)
        m_noBuyLabel->hide();
    if (m_emptyLabel)
        m_emptyLabel->hide();
}

void JRExamController::dropOpening()
{
    // std::exchange empties m_openingHud before the dismissal, so a second call passes an empty
    // handle.
    JRHUDManager::sharedInstance()->progressHUDDismiss(std::exchange(m_openingHud, {}));
}

// ---- opening a paper --------------------------------------------------------

void JRExamController::didSelectRow(int row)
{
    // The selection is cleared so the row is not left highlighted when the user comes back.
    m_examTableView->clearSelection();
    const PaperItemPtr paper = store().paperItemOfCategoryIndex(m_currentCategoryIndex, row);
    if (!paper)
        return;
    const QList<JRPaperCategoryPtr> &list = store().categoriesInMemory();
    if (m_currentCategoryIndex >= list.size())
        return;
    const JRPaperCategoryPtr product = list.at(m_currentCategoryIndex);
    // cachedRoad decides from the device cache whether to resume a run under way, show a cached
    // result, or fetch the paper.
    const JRPaperOpening::CachedRoad road =
        JRPaperOpening::cachedRoad(product->ProductId, product->ProductType, *paper, JRExamUser::userId());
    JRPaperHandOver h;
    h.from = this;
    h.navigation = JRAppContext::navigationController();
    h.paperItem = paper;
    h.productId = product->ProductId;
    h.productType = product->ProductType;
    h.allTopics = road.topics;
    h.exhausted = road.exhausted;
    switch (road.kind) {
    case JRPaperOpening::CachedRoad::Resume:
        h.road = JRPaperHandOver::Road::Resume;
        JRPaperHandOverHooks::open(h);
        break;
    case JRPaperOpening::CachedRoad::CachedResult:
        h.road = JRPaperHandOver::Road::CachedResult;
        h.finishTestDate = road.finishTestDate;
        JRPaperHandOverHooks::open(h);
        break;
    case JRPaperOpening::CachedRoad::Fetch:
        loadPaperJsonData(paper);
        break;
    }
    // Recorded on every road, fetch included, so viewWillAppear rebuilds this row once the user
    // comes back.
    m_selectedIndex = row;
}

void JRExamController::loadPaperJsonData(const PaperItemPtr &paper)
{
    if (!hasNetWork()) {
        detectionNetwork();
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        return;
    }
    const auto hud = JRHUDManager::sharedInstance()->progressHUDOnView(hudView(), nullptr, 0,
                                                                      QStringLiteral("正在加载.."), QString());
    // Each fetch takes a new epoch, so a later tap or a user change makes earlier replies stale.
    const quint64 epoch = ++m_fetchEpoch;
    // This turn is tied to the screen, so leaving the tab voids it as well as a new login does.
    const JRUserTurn turn = JRUserTurn::now(this);
    // Kept so leaving the tab or a user change can dismiss it through dropOpening.
    m_openingHud = hud;
    QPointer<JRExamController> weak(this);
    AFWebServiceClient::sharedClient()->getQuestionListByPaperId(
        paper->PaperId, JRExamUser::userId(), paper->PaperInstanceId,
        [weak, epoch, paper, hud, turn](const jr::WebServiceResult &result) {
            // A later tap, another login or the tab left has taken over; this fetch's HUD still goes.
            if (!weak || epoch != weak->m_fetchEpoch || !turn.holds()) {
                JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
                return;
            }
            const JRPaperOpening::Fetched fetched = JRPaperOpening::readReply(result);
            // The JSON is kept whenever the service answered with a result other than "0", even if
            // reading it then failed.
            if (result.ok() && result.reply().result() != QLatin1String("0")) {
                weak->m_paperJson = fetched.paperJson;
                weak->m_userAnswerJson = fetched.userAnswerJson;
            }
            if (!fetched.ok) {
                // On failure the HUD turns into a text with the reason, and nothing opens.
                JRHUDManager::sharedInstance()->progressHUDDismiss(hud, true, JRHUDManager::kReasonDelay, nullptr,
                                                                   jr::ProgressHUD::Text, QStringLiteral("获取失败"),
                                                                   fetched.reason, {});
                return;
            }
            JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
            weak->removeNetworkView();
            // Without an answer record the paper has no run on the server, so it opens as a new
            // run.
            if (!weak->m_userAnswerJson) {
                const QList<JRPaperCategoryPtr> &list = store().categoriesInMemory();
                // An index past the loaded products opens nothing.
                if (weak->m_currentCategoryIndex >= list.size())
                    return;
                JRPaperHandOver h;
                h.road = JRPaperHandOver::Road::NewRun;
                h.from = weak;
                h.navigation = JRAppContext::navigationController();
                h.paperJson = weak->m_paperJson;
                h.paperItem = paper;
                h.productId = list.at(weak->m_currentCategoryIndex)->ProductId;
                h.productType = list.at(weak->m_currentCategoryIndex)->ProductType;
                JRPaperHandOverHooks::open(h);
                return;
            }
            // With an answer record, the server's run is rebuilt and shown as a result.
            weak->addZSTestResultView(paper);
        });
}

void JRExamController::addZSTestResultView(const PaperItemPtr &paper)
{
    const QList<JRPaperCategoryPtr> &list = store().categoriesInMemory();
    // Both JSON records are needed; if either is missing, or the index is past the products,
    // nothing opens.
    if (!m_paperJson || !m_userAnswerJson || m_currentCategoryIndex >= list.size())
        return;
    const JRPaperCategoryPtr product = list.at(m_currentCategoryIndex);
    // Rebuilds the topics with the user's answers, and returns the seconds spent and the finish
    // date as a value and as text.
    const JRPaperOpening::Rebuilt run = JRPaperOpening::rebuild(*m_paperJson, *m_userAnswerJson);
    JRPaperHandOver h;
    h.road = JRPaperHandOver::Road::ServerResult;
    h.from = this;
    h.navigation = JRAppContext::navigationController();
    h.paperJson = m_paperJson;
    h.paperItem = paper;
    h.allTopics = run.topics;
    h.exhausted = run.seconds;
    h.finishTestDate = run.finishTestDate;
    h.productId = product->ProductId;
    h.productType = product->ProductType;
    JRPaperHandOverHooks::open(h);
    // Stored after the hand-over: the next tap shows it from the cache, no request.
    // The stored record says handed in even when the listed one is older than the
    // server's answer; otherwise the run would reopen as one under way. It is the
    // server's run: stored as one the server has, so going back never sends it again.
    PaperItem stored = *paper;
    stored.IsAnswer = QStringLiteral("1");
    stored.AnswerDate = run.finishTestDateText;
    // The wrong questions come from the same scoring the result screens use, so a case question is
    // stored split by its sub-questions.
    JRExaminationCacheTool::addServerRunWithQuestionTestManger(run.topics, JRRunScore::of(run.topics).errorQuestions,
                                                               product->ProductId, product->ProductType,
                                                               paper->PaperId, std::make_shared<PaperItem>(stored),
                                                               run.seconds, run.finishTestDateText);
    // The listed record, loaded before that run was handed in, learns it as the server
    // said it: the row shows it answered at that time.
    paper->IsAnswer = QStringLiteral("1");
    paper->AnswerDate = run.finishTestDateText;
}

// ---- error book ---------------------------------------------------------------

void JRExamController::JumpToErrorViewController()
{
    QList<MyErrorQuestionCategoryPtr> &books = store().ErrorCategoryListData();
    const int index = m_currentCategoryIndex;
    // Books are indexed like products; an index with no book opens nothing.
    if (books.isEmpty() || index < 0 || index >= books.size())
        return;
    // A book that already has entries opens at once; otherwise page 1 is fetched first.
    if (!books.at(index)->dataList.isEmpty()) {
        openErrorBook(index, false);
        return;
    }
    const auto hud = JRHUDManager::sharedInstance()->progressHUDOnView(hudView(), nullptr, 0,
                                                                      QStringLiteral("正在加载.."), QString());
    QPointer<JRExamController> weak(this);
    const JRUserTurn turn = JRUserTurn::now(this);
    store().refreshMyErrorQuestionListByUserId(JRExamUser::userId(), index, [weak, index, hud, turn](const Result &r) {
        // holds also voids the reply if the tab was left while loading.
        if (!weak || isIgnored(r) || !turn.holds())
            return;
        if (!isSuccess(r)) {
            // A failure of the client itself carries no text to show.
            const QString text = errorText(r);
            JRHUDManager::sharedInstance()->progressHUDDismissWithText(
                hud, text.isEmpty() ? QStringLiteral("获取失败") : text);
            return;
        }
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
        // reloaded lets openErrorBook refuse a book the server has just reported empty.
        weak->openErrorBook(index, true);
    });
}

void JRExamController::openErrorBook(int categoryIndex, bool reloaded)
{
    const QList<MyErrorQuestionCategoryPtr> &books = store().ErrorCategoryListData();
    if (categoryIndex >= books.size())
        return;
    const MyErrorQuestionCategoryPtr book = books.at(categoryIndex);
    // InfoCount is the server's total, which can be larger than the entries held.
    const int total = int(book->InfoCount);
    // Only a fresh load with a total of zero opens nothing; a book opened from memory opens as it
    // is.
    if (reloaded && total == 0)
        return;
    JRPaperHandOver h;
    h.road = JRPaperHandOver::Road::ErrorBook;
    h.from = this;
    h.navigation = JRAppContext::navigationController();
    h.categoryIndex = categoryIndex;
    for (const MyErrorQuestionItemPtr &item : book->dataList)
        h.allTopics.append(Questions::initWithErrorQuestionItem(*item));
    // Blank questions fill the gap up to the total: with InfoCount 25 and 20 entries loaded, five
    // empty Questions follow, so the screen counts all 25.
    while (h.allTopics.size() < total)
        h.allTopics.append(std::make_shared<Questions>());
    JRPaperHandOverHooks::open(h);
}
