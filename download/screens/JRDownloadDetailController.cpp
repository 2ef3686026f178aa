#include "download/screens/JRDownloadDetailController.h"

#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "download/screens/JRDownloadListView.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace {
// For the bar, a lesson that stalled and waits to try again by itself still runs:
// pausing all is what stops it, as its row says ("稍后自动重试").
bool runsForTheBar(const QString &courseId)
{
    return ZSShareDownloadOperation::isDownloaddingWithCourseId(courseId)
        || ZSShareDownloadOperation::isRecovering(courseId);
}

JRDownloadDetailController::OfflinePlayerHook &playerHook()
{
    static JRDownloadDetailController::OfflinePlayerHook hook;
    return hook;
}
} // namespace

void JRDownloadDetailController::setOfflinePlayerHook(OfflinePlayerHook hook)
{
    playerHook() = std::move(hook);
}

JRDownloadDetailHeaderView::JRDownloadDetailHeaderView(QWidget *parent)
    : QWidget(parent)
    , m_pauseAllBtn(new QPushButton(this))
    , m_clearAllBtn(new QPushButton(this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("#dcdcdc")));
    setPalette(pal);
    for (QPushButton *b : {m_pauseAllBtn, m_clearAllBtn}) {
        b->setFlat(true);
        b->setIconSize(QSize(22, 22));
        b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"
                                        "QPushButton:focus{background:rgba(38,96,172,40);}"));
    }
    // The other state's picture is read now, off this thread: read on the first change,
    // it held the screen while downloads went on.
    jr::preloadImagesNamed({QStringLiteral("btn_downloadsound_continue_n")});
    m_clearAllBtn->setIcon(QIcon(jr::pixmapNamed(QStringLiteral("btn_downloadsound_clear_n"))));
    m_clearAllBtn->setToolTip(QString::fromUtf8("全部删除"));
    m_clearAllBtn->setAccessibleName(QString::fromUtf8("全部删除"));
    setDownloadBtnState(0);
}

void JRDownloadDetailHeaderView::setDownloadBtnState(int state)
{
    m_downloadBtnState = state;
    m_pauseImage = state == 0 ? QStringLiteral("btn_downloadsound_pause_n") : QStringLiteral("btn_downloadsound_continue_n");
    m_pauseAllBtn->setIcon(QIcon(jr::pixmapNamed(m_pauseImage)));
    const QString name = state == 0 ? QString::fromUtf8("全部暂停") : QString::fromUtf8("全部开始");
    m_pauseAllBtn->setToolTip(name);
    m_pauseAllBtn->setAccessibleName(name);
}

void JRDownloadDetailHeaderView::resizeEvent(QResizeEvent *)
{
    const int w = width() / 2;
    m_pauseAllBtn->setGeometry(0, 0, w, height());
    m_clearAllBtn->setGeometry(w, 0, width() - w, height());
}

JRDownloadDetailController::JRDownloadDetailController(QWidget *parent)
    : JRBaseController(parent)
{
}

JRDownloadDetailController::~JRDownloadDetailController() = default;

QList<JRDownloadCourseModelPtr> &JRDownloadDetailController::downloadDetailModels()
{
    if (!m_modelsLoaded) {
        m_models = m_box ? JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(m_box->classId)
                         : QList<JRDownloadCourseModelPtr>();
        m_modelsLoaded = true;
        // After a kill the box's run comes back paused, the lessons that waited included.
        ZSShareDownloadOperation::settleInterruptedRun(m_models);
    }
    return m_models;
}

JRDownloadDetailCell *JRDownloadDetailController::cellAt(int row) const
{
    return m_tableView ? qobject_cast<JRDownloadDetailCell *>(m_tableView->rowAt(row)) : nullptr;
}

void JRDownloadDetailController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    setTitle(m_box ? m_box->className : QString());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("#f0f0f0")));
    setPalette(pal);

    m_tableView = new JRDownloadListView(this);
    m_tableView->setAccessibleName(QString::fromUtf8("下载列表"));
    m_tableView->rowHeight = 60;
    m_tableView->didSelectRow = [this](int row) { didSelectRow(row); };
    m_tableView->numberOfRows = [this] { return int(downloadDetailModels().size()); };
    m_tableView->cellForRow = [this](int row, QWidget *reusable) -> QWidget * {
        auto *cell = qobject_cast<JRDownloadDetailCell *>(reusable);
        if (!cell) {
            cell = new JRDownloadDetailCell;
            cell->setDelegate(this);
            cell->setContextMenuPolicy(Qt::ActionsContextMenu);
            auto *del = new QAction(QString::fromUtf8("删除"), cell);
            del->setShortcut(QKeySequence::Delete);
            del->setShortcutContext(Qt::WidgetShortcut);
            connect(del, &QAction::triggered, this, [this, cell] { confirmDeleteRow(m_tableView->indexOfRow(cell)); });
            cell->addAction(del);
        }
        cell->setModel(downloadDetailModels().at(row));
        return cell;
    };

    // The flag: continue all is offered unless a lesson of the box runs.
    m_downloadBtnState = 1;
    for (const auto &m : downloadDetailModels()) {
        if (runsForTheBar(m->courseId())) {
            m_downloadBtnState = jr::UserDefaults::standard().boolForKey(m_box->classId) ? 1 : 0;
            break;
        }
    }
    setupBottomView();
    m_emptyView = JRDownloadListView::newEmptyNotice(this);
    m_emptyView->setObjectName(QStringLiteral("downloadDetailEmpty"));
    // The queue starts waiting lessons by itself (a slot came free, a retry): their
    // rows follow, and those still waiting say so.
    connect(JRDownloadChanges::instance(), &JRDownloadChanges::runningChanged, this, [this] {
        if (m_followQueued)
            return;
        m_followQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_followQueued = false;
            followQueue();
        }, Qt::QueuedConnection);
    });
    resizeEvent(nullptr);
    m_tableView->show(); // the screen may already be on screen when it loads
    m_headerView->show();
    reloadData();
}

void JRDownloadDetailController::setupBottomView()
{
    m_headerView = new JRDownloadDetailHeaderView(this);
    m_headerView->setDownloadBtnState(m_downloadBtnState);
    connect(m_headerView->pauseAllBtn(), &QPushButton::clicked, this, &JRDownloadDetailController::pauseAllBtnClick);
    connect(m_headerView->clearAllBtn(), &QPushButton::clicked, this, &JRDownloadDetailController::clearAllBtnClick);
}

void JRDownloadDetailController::resizeEvent(QResizeEvent *event)
{
    if (event)
        JRBaseController::resizeEvent(event);
    if (!m_tableView)
        return;
    m_tableView->setGeometry(0, 0, width(), height() - 44);
    m_headerView->setGeometry(0, height() - 44, width(), 44);
    if (m_emptyView)
        m_emptyView->setGeometry(m_tableView->geometry().adjusted(20, 0, -20, 0));
}

void JRDownloadDetailController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    setDragBackEnabled(false);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void JRDownloadDetailController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    setDragBackEnabled(true);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

void JRDownloadDetailController::followQueue()
{
    if (!m_modelsLoaded)
        return;
    const auto waitsOrPaused = [](int state) {
        return state == JRDownloadCourseModel::NotDownloaded || state == JRDownloadCourseModel::Paused;
    };
    // The box's records in one read: a read per lesson held a box of thousands.
    QHash<QString, JRDownloadCourseModelPtr> storedRecords;
    if (m_box) {
        for (const auto &stored : JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(m_box->classId))
            storedRecords.insert(stored->courseId(), stored);
    }
    for (const auto &m : m_models) {
        if (m->downloadState() == JRDownloadCourseModel::Downloading)
            continue;
        const bool running = ZSShareDownloadOperation::isDownloaddingWithCourseId(m->courseId());
        const auto stored = storedRecords.value(m->courseId());
        if (!stored)
            continue;
        if (running && stored->downloadState() == JRDownloadCourseModel::Downloading)
            m->setDownloadState(JRDownloadCourseModel::Downloading);
        // A lesson that failed on the way and now waits in line again reads so.
        else if (!running && waitsOrPaused(m->downloadState()) && waitsOrPaused(stored->downloadState()))
            m->setDownloadState(stored->downloadState());
    }
    // The bar follows the queue. Once nothing of the box runs (the last lesson finished
    // or failed), pausing all means nothing: continuing is offered, as opening the box
    // then would. When the queue starts lessons again by itself (a retry, the next in
    // line), pausing them is offered, and kept for the box's next opening. Not during
    // a notice, whose step reads the flag the user tapped.
    const bool anyRunning = std::any_of(m_models.begin(), m_models.end(), [](const JRDownloadCourseModelPtr &m) {
        return runsForTheBar(m->courseId());
    });
    if (!anyRunning && m_downloadBtnState == 0 && !m_allPending) {
        m_downloadBtnState = 1;
        if (m_headerView)
            m_headerView->setDownloadBtnState(1);
    } else if (anyRunning && m_downloadBtnState != 0 && !m_allPending) {
        storeFlag(0);
    }
    reloadData();
}

void JRDownloadDetailController::reloadData()
{
    if (!m_tableView)
        return;
    m_tableView->reloadData();
    showWhetherEmpty();
}

void JRDownloadDetailController::showWhetherEmpty()
{
    // An empty box says so, and its bar offers nothing that would act on no lesson:
    // its buttons are off, out of the way of the keys too.
    if (!m_emptyView || !m_headerView)
        return;
    const bool empty = downloadDetailModels().isEmpty();
    m_emptyView->setVisible(empty);
    if (empty)
        m_emptyView->raise();
    for (QPushButton *b : {m_headerView->pauseAllBtn(), m_headerView->clearAllBtn()}) {
        b->setEnabled(!empty);
        b->setFocusPolicy(empty ? Qt::NoFocus : Qt::StrongFocus);
    }
}

void JRDownloadDetailController::storeFlag(int flag)
{
    m_downloadBtnState = flag;
    if (m_headerView)
        m_headerView->setDownloadBtnState(flag);
    jr::UserDefaults::standard().setBool(m_box->classId, flag != 0);
    jr::UserDefaults::standard().synchronize();
}

void JRDownloadDetailController::didSelectRow(int row)
{
    if (row < 0 || row >= downloadDetailModels().size())
        return;
    const JRDownloadCourseModelPtr model = downloadDetailModels().at(row);
    if (model->downloadState() == JRDownloadCourseModel::Finished && QFileInfo::exists(model->filePath())) {
        if (!playerHook())
            return;
        QPointer<JRDownloadDetailController> self(this);
        if (!m_player)
            m_player = playerHook()(model, [self] {
                if (self)
                    self->videoPlayerOffLineControllerDidDismiss();
            });
        if (m_player) {
            if (auto *nav = JRAppContext::navigationController())
                nav->pushViewController(m_player, true);
        }
    } else if (model->downloadState() == JRDownloadCourseModel::Finished) {
        JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(this, QString::fromUtf8("您的空间不足，该视频已被系统删除！"),
                                                                [] {});
    } else {
        JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(this, QString::fromUtf8("视频还未下载完，不能播放！"), [] {});
    }
}

void JRDownloadDetailController::videoPlayerOffLineControllerDidDismiss()
{
    if (auto *nav = JRAppContext::navigationController())
        nav->popViewControllerAnimated(true);
    m_player = nullptr;
}

void JRDownloadDetailController::deleteRow(int row)
{
    if (row < 0 || row >= downloadDetailModels().size())
        return;
    const JRDownloadCourseModelPtr model = downloadDetailModels().at(row);
    // The lesson and its box's count go together; when they cannot, the row stays.
    JRDownloadTransaction together;
    if (!JRDownloadCourseCacheTool::removeDownloadDetailModel(model))
        return;
    const int remaining = JRDownloadCourseCacheTool::downloadDetailModelCountWithClassId(model->classId());
    if (remaining == 0) {
        if (!JRDownloadCourseBoxCacheTool::removeDownloadMangerModelWithClassId(model->classId()))
            return;
    } else if (auto box = JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(model->classId())) {
        box->courseCount = remaining;
        if (!JRDownloadCourseBoxCacheTool::updateDownloadManagerModel(*box))
            return;
    }
    if (!together.commit())
        return;
    if (remaining == 0)
        jr::UserDefaults::standard().removeObjectForKey(m_box->classId);
    downloadDetailModels().removeAt(row);
    reloadData();
}

void JRDownloadDetailController::confirmDeleteRow(int row)
{
    if (row < 0 || row >= downloadDetailModels().size())
        return;
    // A key press is easily made by mistake, unlike the swipe it stands for.
    const JRDownloadCourseModelPtr model = downloadDetailModels().at(row);
    QPointer<JRDownloadDetailController> self(this);
    (new jr::AlertView(QString(), QString::fromUtf8("您是否确定删除“%1”？").arg(model->courseName()),
                       QString::fromUtf8("取消"), {QString::fromUtf8("删除")}, [self, model](jr::AlertView *, int index) {
                           if (index != 1 || !self)
                               return;
                           const int at = int(self->downloadDetailModels().indexOf(model));
                           self->deleteRow(at);
                           self->focusAfterDeletion(at);
                       }))
        ->show();
}

void JRDownloadDetailController::focusAfterDeletion(int row)
{
    // The keys were on the row that went: the one that took its place, else the one
    // before it, else the bar, else the notice of an empty box.
    const int count = m_tableView ? m_tableView->rowCount() : 0;
    QWidget *next = count > 0 ? m_tableView->showRow(qBound(0, row, count - 1)) : nullptr;
    if (!next && m_headerView && m_headerView->pauseAllBtn()->isEnabled())
        next = m_headerView->pauseAllBtn();
    // None left: the notice that says so, read where the rows were.
    if (!next && m_emptyView && m_emptyView->isVisible())
        next = m_emptyView;
    if (next)
        next->setFocus(Qt::OtherFocusReason);
}

void JRDownloadDetailController::pauseAllBtnClick()
{
    const auto &models = downloadDetailModels();
    const bool allDone = std::all_of(models.begin(), models.end(), [](const JRDownloadCourseModelPtr &m) {
        return m->downloadState() == JRDownloadCourseModel::Finished;
    });
    // A second tap during the notice would undo the first.
    if (models.isEmpty() || allDone || m_allPending)
        return;
    m_allPending = true;
    const QString notice = m_downloadBtnState == 0 ? QString::fromUtf8("正在全部暂停...") : QString::fromUtf8("正在全部下载...");
    // Held for the step: it runs when the notice ends, also if the screen is gone by then.
    QPointer<JRDownloadDetailController> self(this);
    const QList<JRDownloadCourseModelPtr> held = models;
    const QString classId = m_box->classId;
    const int flagAtTap = m_downloadBtnState;
    // The step acts for the user who tapped: after a change of user it does nothing.
    const QString user = ZSShareDownloadOperation::owner();
    JRHUDManager::sharedInstance()->showHUDOnView(this, notice, JRDownloadDetailCell::kNoticeSeconds,
                                                  [self, held, classId, flagAtTap, user] {
        if (self)
            self->m_allPending = false;
        if (!ZSShareDownloadOperation::isStillOwner(user))
            return;
        const int flag = self ? self->m_downloadBtnState : flagAtTap;
        if (flag == 0) {
            for (const auto &m : held) {
                // A lesson waiting to try again by itself is stopped too.
                if (!ZSShareDownloadOperation::isDownloaddingWithCourseId(m->courseId())
                    && ZSShareDownloadOperation::isRecovering(m->courseId()))
                    ZSShareDownloadOperation::removeDownloadTaskWithCourseId(m->courseId());
                if (m->downloadState() != 1 || !ZSShareDownloadOperation::isDownloaddingWithCourseId(m->courseId()))
                    continue;
                m->setDownloadState(JRDownloadCourseModel::Paused);
                if (auto *running = ZSShareDownloadOperation::getDownloadTaskWithWithCourseId(m->courseId()))
                    m->setDownloadedByte(running->receivedBytes());
                ZSShareDownloadOperation::removeDownloadTaskWithCourseId(m->courseId());
                JRDownloadCourseCacheTool::updateDownloadDetailModel(m);
            }
        } else {
            for (const auto &m : held) {
                // From the stored record: the queue may have finished it during the notice.
                if (ZSShareDownloadOperation::finishedMeanwhile(m) || m->downloadState() == JRDownloadCourseModel::Finished
                    || ZSShareDownloadOperation::isDownloaddingWithCourseId(m->courseId()))
                    continue;
                // Failures are stored even if no row shows this lesson.
                ZSShareDownloadOperation::addStoredDownloadTask(m);
                JRDownloadCourseCacheTool::updateDownloadDetailModel(m);
            }
            // Those beyond the limit wait in line behind the box's running lessons (the
            // queue's next step takes them, paused or not): they say so.
            const auto runs = [](const JRDownloadCourseModelPtr &m) {
                return ZSShareDownloadOperation::isDownloaddingWithCourseId(m->courseId());
            };
            if (std::any_of(held.begin(), held.end(), runs)) {
                for (const auto &m : held) {
                    if (m->downloadState() != JRDownloadCourseModel::Paused || runs(m))
                        continue;
                    m->setDownloadState(JRDownloadCourseModel::NotDownloaded);
                    JRDownloadCourseCacheTool::updateDownloadDetailModel(m);
                }
            }
        }
        const int flipped = flag == 0 ? 1 : 0;
        if (self) {
            self->storeFlag(flipped);
            self->reloadData();
        } else {
            jr::UserDefaults::standard().setBool(classId, flipped != 0);
            jr::UserDefaults::standard().synchronize();
        }
    });
}

void JRDownloadDetailController::clearAllBtnClick()
{
    if (downloadDetailModels().isEmpty())
        return;
    QPointer<JRDownloadDetailController> self(this);
    (new jr::AlertView(QString(), QString::fromUtf8("您是否确定全部删除？"), QString::fromUtf8("取消"),
                       {QString::fromUtf8("全删")}, [self](jr::AlertView *, int index) {
                           if (index != 1 || !self)
                               return;
                           // All of the box goes, or nothing of it.
                           QString classId;
                           bool removed = true;
                           {
                               JRDownloadTransaction together;
                               for (const auto &m : self->downloadDetailModels()) {
                                   removed = removed && JRDownloadCourseCacheTool::removeDownloadDetailModel(m);
                                   classId = m->classId();
                               }
                               removed = removed
                                         && JRDownloadCourseBoxCacheTool::removeDownloadMangerModelWithClassId(classId)
                                         && together.commit();
                           }
                           if (removed)
                               jr::UserDefaults::standard().removeObjectForKey(self->m_box->classId);
                           self->m_modelsLoaded = false;
                           self->reloadData();
                           // The keys were on the button that is off now.
                           if (self->downloadDetailModels().isEmpty())
                               self->focusAfterDeletion(0);
                       }))
        ->show();
}

bool JRDownloadDetailController::anyRegisteredInState(int state, bool all) const
{
    for (const auto &m : m_models) {
        if (!runsForTheBar(m->courseId()))
            continue;
        // Waiting to try again, it runs for the bar.
        const int shown = ZSShareDownloadOperation::isDownloaddingWithCourseId(m->courseId())
                              ? m->downloadState()
                              : int(JRDownloadCourseModel::Downloading);
        if (all && shown != state)
            return false;
    }
    return true;
}

void JRDownloadDetailController::rowActedWithoutScreen(const QString &classId, int state)
{
    // As the screen would have set its flag, from the box's lessons as stored.
    const auto records = JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(classId);
    const bool all = std::all_of(records.begin(), records.end(), [state](const JRDownloadCourseModelPtr &m) {
        if (!runsForTheBar(m->courseId()))
            return true;
        return ZSShareDownloadOperation::isDownloaddingWithCourseId(m->courseId())
            ? m->downloadState() == state
            : state == JRDownloadCourseModel::Downloading;
    });
    if ((state != 1 && state != 2) || !all)
        return;
    jr::UserDefaults::standard().setBool(classId, state == 2);
    jr::UserDefaults::standard().synchronize();
}

void JRDownloadDetailController::downloadDetailCellDidDownloadComplete(JRDownloadDetailCell *cell)
{
    // The row's record is one of the list's own and says finished: the row has drawn it.
    // Reading the box anew and drawing every row held the screen while the other
    // lessons went on.
    if (cell && m_modelsLoaded && m_models.contains(cell->model()))
        return;
    m_modelsLoaded = false;
    reloadData();
}

void JRDownloadDetailController::downloadDetailCellDownloadBtnClickWithDownloadState(JRDownloadDetailCell *, int state)
{
    reloadData();
    if ((state == 1 && anyRegisteredInState(1, true)) ) {
        storeFlag(0);
        reloadData();
    } else if (state == 2 && anyRegisteredInState(2, true)) {
        storeFlag(1);
        reloadData();
    }
}
