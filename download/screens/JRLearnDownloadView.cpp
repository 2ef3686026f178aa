/*
 * A panel that slides up from the bottom of a video screen so the user can pick which lessons of
 * one course to download. It builds its lesson list lazily from the course manager, leaving out
 * lessons already recorded and any repeated lesson ids. A JRDownloadListView shows the list with
 * one check row per lesson, and downloadState 0, 1 and 2 draw as unchosen, chosen and cached.
 * open() places the panel just below its screen and slides it up; cancelBtnClick() slides it down
 * and hides it; resizes of the parent keep it on the bottom edge. Confirming records each chosen
 * lesson in its own transaction, starts its download, then rebuilds the list.
 */
#include "download/screens/JRLearnDownloadView.h"

#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "download/screens/JRDownloadListView.h"
#include "download/screens/JRDownloadNetworkCheck.h"
#include "platform/core/PrivateFiles.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/ImageNamed.h"
#include "ui/views/JRImageButtons.h"
#include "ui/widgets/JRHUDManager.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace {
const QColor kBlue(29, 73, 160);
// showForCourse finds an existing panel by this object name among the screen's direct children.
const char *const kPanelName = "JRLearnDownloadView";
} // namespace

JRLearnDownloadHeader::JRLearnDownloadHeader(QWidget *parent)
    : QWidget(parent)
    , m_cancelBtn(new JRLearnCommentBtn(this))
    , m_titleLabel(new QLabel(QString::fromUtf8("缓存视频"), this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBlue);
    setPalette(pal);
    m_cancelBtn->setImage(jr::pixmapNamed(QStringLiteral("Close_a")));
    m_cancelBtn->setToolTip(QString::fromUtf8("关闭"));
    m_cancelBtn->setAccessibleName(QString::fromUtf8("关闭"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
}

void JRLearnDownloadHeader::resizeEvent(QResizeEvent *)
{
    // The close button is a square as wide as the header is high; the title is centred in 100
    // pixels.
    m_cancelBtn->setGeometry(0, 0, height(), height());
    m_titleLabel->setGeometry((width() - 100) / 2, 0, 100, height());
}

JRBottomBtnView::JRBottomBtnView(QWidget *parent)
    : QWidget(parent)
    , m_seletedAllBtn(new QPushButton(QString::fromUtf8("全选"), this))
    , m_comfirmBtn(new QPushButton(QString::fromUtf8("确认缓存"), this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    for (QPushButton *b : {m_seletedAllBtn, m_comfirmBtn}) {
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("QPushButton{color:rgb(29,73,160);background:transparent;border:none;}"
                                        "QPushButton:disabled{color:#a0a0a0;}"
                                        "QPushButton:focus{background:rgba(29,73,160,30);}"));
    }
    m_seletedAllBtn->setAccessibleName(QString::fromUtf8("全选"));
    m_comfirmBtn->setAccessibleName(QString::fromUtf8("确认缓存"));
}

void JRBottomBtnView::resizeEvent(QResizeEvent *)
{
    // The buttons split the width below the 1-pixel blue line painted at the top; an odd width
    // gives the extra pixel to 确认缓存, e.g. 375 gives 187 and 188.
    const int half = width() / 2;
    m_seletedAllBtn->setGeometry(0, 1, half, height() - 1);
    m_comfirmBtn->setGeometry(half, 1, width() - half, height() - 1);
}

void JRBottomBtnView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), kBlue);
}

JRLearnDownloadCell::JRLearnDownloadCell(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Read as a check box that is pressed, as a tap presses it.
    jr::a11y::setPressHandler(this, [self = QPointer<JRLearnDownloadCell>(this)] {
        if (self)
            self->animateClick();
    }, QAccessible::CheckBox);
}

void JRLearnDownloadCell::setModel(const JRLearnDownloadModelPtr &model)
{
    m_model = model;
    // 0 shows an empty mark, 1 a chosen mark, and 2 (already cached) no mark.
    if (model->downloadState == 0) {
        m_buttonShown = true;
        m_buttonSelected = false;
    } else if (model->downloadState == 1) {
        m_buttonShown = true;
        m_buttonSelected = true;
    } else if (model->downloadState == 2) {
        m_buttonShown = false;
    }
    // A lesson still to choose is checked when chosen.
    setCheckable(m_buttonShown);
    // Checked only when the mark shows and is chosen, so a cached row is neither checkable nor
    // checked.
    setChecked(m_buttonShown && m_buttonSelected);
    setAccessibleName(model->title);
    setAccessibleDescription(!m_buttonShown      ? QString::fromUtf8("已缓存")
                             : m_buttonSelected ? QString::fromUtf8("已选")
                                                : QString::fromUtf8("未选"));
    setToolTip(model->title);
    update();
}

// The mark is centred in a square as wide as the row is high, at the left. The title is cut with
// an ellipsis to the rest of the width less 8, and a half-pixel grey line closes the row.
void JRLearnDownloadCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), isDown() || hasFocus() ? QColor(0xee, 0xf2, 0xf9) : Qt::white);
    const int h = height();
    if (m_buttonShown) {
        const QPixmap img = jr::pixmapNamed(m_buttonSelected ? QStringLiteral("选中_ina") : QStringLiteral("未选_a"));
        const QSizeF s = img.deviceIndependentSize();
        p.drawPixmap(QRectF((h - s.width()) / 2, (h - s.height()) / 2, s.width(), s.height()), img, img.rect());
    }
    p.setPen(Qt::black);
    const QRect text(h, 0, width() - h, h);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(m_model ? m_model->title : QString(), Qt::ElideRight, text.width() - 8));
    p.fillRect(QRectF(0, h - 0.5, width(), 0.5), QColor(0xd0, 0xd0, 0xd0));
}

// ---- panel

JRLearnDownloadView::JRLearnDownloadView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    , m_headerView(new JRLearnDownloadHeader(this))
    , m_tableView(new JRDownloadListView(this))
    , m_bottomView(new JRBottomBtnView(this))
    , m_sectionHeader(new QLabel)
    , m_restY(frame.y())
{
    setObjectName(QString::fromLatin1(kPanelName));
    setAccessibleName(QString::fromUtf8("缓存视频"));
    setGeometry(frame);
    setAutoFillBackground(true);
    // The list fills the space between the header and the bottom bar; resizeEvent keeps it so.
    m_tableView->setGeometry(0, kHeaderHeight, frame.width(), frame.height() - kHeaderHeight - kBottomHeight);
    m_tableView->setAccessibleName(QString::fromUtf8("课程列表"));
    QPalette pal = m_tableView->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_tableView->setPalette(pal);
    m_tableView->viewport()->setAutoFillBackground(true);
    m_tableView->rowHeight = 44;
    m_tableView->didSelectRow = [this](int row) { didSelectRow(row); };
    // The section header: the class name on light grey beside a blue bar.
    m_sectionHeader->setStyleSheet(QStringLiteral(
        "QLabel{background:rgb(218,218,218);border-left:4px solid #2660AC;padding-left:10px;color:black;}"));
    // The class name stands as a 40-high header above the lesson rows.
    m_tableView->setHeaderView(m_sectionHeader, 40);
    // Both callbacks go through downloadModels, so the first count builds the list.
    m_tableView->numberOfRows = [this] { return int(downloadModels().size()); };
    m_tableView->cellForRow = [this](int row, QWidget *reusable) -> QWidget * {
        auto *cell = qobject_cast<JRLearnDownloadCell *>(reusable);
        if (!cell)
            cell = new JRLearnDownloadCell;
        cell->setModel(downloadModels().at(row));
        return cell;
    };
    // It belongs to its screen's bottom edge, whatever size the screen takes later.
    if (parent)
        parent->installEventFilter(this);
    connect(m_headerView->cancelBtn(), &QAbstractButton::clicked, this, &JRLearnDownloadView::cancelBtnClick);
    // Alt+Left and the mouse's back button close the chooser, as Escape does, before
    // they leave the screen under it.
    jr::setClosesOnBack(this, [this] { return m_open; }, [this] { cancelBtnClick(); });
    connect(m_bottomView->seletedAllBtn(), &QPushButton::clicked, this, &JRLearnDownloadView::seletedAllBtnClick);
    connect(m_bottomView->comfirmBtn(), &QPushButton::clicked, this, &JRLearnDownloadView::comfirmBtnClick);
    m_selectedAll = false;
}

// A panel for the same course manager (same shared pointer) is reused; any other is deleted and
// replaced by one placed just below the screen, e.g. a 375×667 screen gets a 375×360 panel at y
// 667. When every lesson is already recorded, a toast says so and the panel stays closed.
JRLearnDownloadView *JRLearnDownloadView::showForCourse(QWidget *videoScreen, const JRCourseMangerPtr &courseManager)
{
    if (!videoScreen)
        return nullptr;
    auto *panel = videoScreen->findChild<JRLearnDownloadView *>(QString::fromLatin1(kPanelName),
                                                                Qt::FindDirectChildrenOnly);
    if (!panel || panel->courseManager() != courseManager) {
        delete panel;
        const int height = heightFor(videoScreen->height());
        panel = new JRLearnDownloadView(QRect(0, videoScreen->height(), videoScreen->width(), height), videoScreen);
        panel->setCourseManager(courseManager);
        panel->show();
    }
    if (panel->isEmpty()) {
        JRHUDManager::totastOnView(videoScreen, QString::fromUtf8("所有视频已全被缓存"));
        return panel;
    }
    panel->open();
    return panel;
}

// Screens at least 568 high get a 360-high panel, lower ones 272.
int JRLearnDownloadView::heightFor(int screenHeight)
{
    return screenHeight >= 568 ? 360 : 272;
}

bool JRLearnDownloadView::eventFilter(QObject *watched, QEvent *event)
{
    // Each resize of the screen refits the panel, and a queued raise follows so that it ends up
    // above bars the screen lays out afterwards.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        fitToScreen();
        // The screen lays out and raises its own bars after this: an open panel stays
        // above them.
        QMetaObject::invokeMethod(this, [this] {
            if (m_open)
                raise();
        }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// m_restY is the screen's bottom edge. Open, the panel stands its own height above it, e.g. 667 −
// 360 = 307; closed, it stays below the edge and hidden.
void JRLearnDownloadView::fitToScreen()
{
    QWidget *screen = parentWidget();
    if (!screen)
        return;
    // A slide under way ends where it was going, at the new size.
    if (m_slide)
        m_slide->stop();
    m_restY = screen->height();
    const int h = heightFor(screen->height());
    setGeometry(0, m_open ? m_restY - h : m_restY, screen->width(), h);
    if (!m_open)
        hide();
}

void JRLearnDownloadView::resizeEvent(QResizeEvent *)
{
    // The bottom bar starts one past the list's bottom(), right under it.
    m_headerView->setGeometry(0, 0, width(), kHeaderHeight);
    m_tableView->setGeometry(0, kHeaderHeight, width(), height() - kHeaderHeight - kBottomHeight);
    m_bottomView->setGeometry(0, m_tableView->geometry().bottom() + 1, width(), kBottomHeight);
}

void JRLearnDownloadView::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the panel like the close button; other keys go to QWidget.
    if (event->key() == Qt::Key_Escape) {
        cancelBtnClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Built once until setDownloadModels(nullptr) clears the flag. A reference is returned, so
// didSelectRow and seletedAllBtnClick change the states in place.
QList<JRLearnDownloadModelPtr> &JRLearnDownloadView::downloadModels()
{
    if (!m_modelsBuilt) {
        m_models.clear();
        if (m_courseManager) {
            // A lesson listed twice in the reply is offered once: it is one download.
            QSet<QString> offered;
            for (const JRCourseItemPtr &lesson : m_courseManager->InfoList()) {
                // A lesson is skipped when its id was already offered or the store has a record
                // for it in this class.
                if (offered.contains(lesson->CourseId())
                    || JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(lesson->CourseId(), lesson->ClassId()))
                    continue;
                offered.insert(lesson->CourseId());
                auto model = std::make_shared<JRLearnDownloadModel>();
                model->title = lesson->CourseName();
                model->courseItem = lesson;
                m_models.append(model);
            }
        }
        m_modelsBuilt = true;
    }
    return m_models;
}

// A list given here is copied and used as it stands; null asks for a rebuild on the next read.
void JRLearnDownloadView::setDownloadModels(const QList<JRLearnDownloadModelPtr> *models)
{
    if (models) {
        m_models = *models;
        m_modelsBuilt = true;
    } else {
        m_modelsBuilt = false;
    }
}

bool JRLearnDownloadView::isEmpty()
{
    return downloadModels().isEmpty();
}

JRLearnDownloadCell *JRLearnDownloadView::cellAt(int row) const
{
    return qobject_cast<JRLearnDownloadCell *>(m_tableView->rowAt(row));
}

// A running slide is stopped first. The end position keeps the current x. Hiding at the end
// happens only if the panel is still closed by then, so an open() during a slide down keeps it
// shown.
void JRLearnDownloadView::slideTo(int y, bool hideAtEnd)
{
    if (m_slide)
        m_slide->stop();
    auto *anim = new QPropertyAnimation(this, "pos", this);
    anim->setDuration(250);
    anim->setEndValue(QPoint(x(), y));
    if (hideAtEnd)
        connect(anim, &QPropertyAnimation::finished, this, [this] {
            if (!m_open)
                hide();
        });
    m_slide = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void JRLearnDownloadView::open()
{
    m_sectionHeader->setText(m_courseManager ? m_courseManager->ClassName() : QString());
    m_tableView->reloadData();
    // m_open is false while fitting, so the panel starts hidden just below the screen; it is set
    // true before the slide up.
    m_open = false;
    fitToScreen(); // from below its screen, at the screen's size now
    m_open = true;
    // The widget that had focus outside the panel is kept, so that closing can hand focus back to
    // it.
    if (QWidget *focus = jr::focusOutside(this))
        m_opener = focus;
    raise();
    show();
    setFocus();
    slideTo(m_restY - height(), false);
}

void JRLearnDownloadView::cancelBtnClick()
{
    // m_open drops first, so the finished slide and any queued raise see the panel as closed.
    m_open = false;
    // Keys on the panel go back to what opened it.
    if (QApplication::focusWidget() && !jr::focusOutside(this))
        jr::giveFocusBack(m_opener);
    slideTo(m_restY, true);
}

void JRLearnDownloadView::setSelectAllTitle(bool cancel)
{
    // true means the button now clears every choice.
    m_selectedAll = cancel;
    const QString title = cancel ? QString::fromUtf8("取消全选") : QString::fromUtf8("全选");
    m_bottomView->seletedAllBtn()->setText(title);
    m_bottomView->seletedAllBtn()->setAccessibleName(title);
}

void JRLearnDownloadView::didSelectRow(int row)
{
    auto &models = downloadModels();
    if (row < 0 || row >= models.size())
        return;
    auto &model = models[row];
    // Rows toggle between 0 and 1; a cached row (2) stays as it is.
    if (model->downloadState == 0)
        model->downloadState = 1;
    else if (model->downloadState == 1)
        model->downloadState = 0;
    m_tableView->reloadData();
    if (model->downloadState == 0)
        setSelectAllTitle(false);
    const bool anyZero = std::any_of(models.begin(), models.end(), [](const auto &m) { return m->downloadState == 0; });
    const bool anyOne = std::any_of(models.begin(), models.end(), [](const auto &m) { return m->downloadState == 1; });
    // E.g. states [1,0,2], tap row 1 gives [1,1,2]: no 0 is left, so the title becomes 取消全选. With
    // no 1 left, e.g. all 2, it ends as 全选.
    if (!anyZero)
        setSelectAllTitle(true);
    if (!anyOne)
        setSelectAllTitle(false);
}

void JRLearnDownloadView::seletedAllBtnClick()
{
    bool changed = false;
    // Every row in the `from` state flips; the title changes only when some row did, e.g. all
    // cached leaves 全选.
    const int from = m_selectedAll ? 1 : 0;
    for (auto &m : downloadModels()) {
        if (m->downloadState == from) {
            m->downloadState = 1 - from;
            changed = true;
        }
    }
    if (changed)
        setSelectAllTitle(!m_selectedAll);
    m_tableView->reloadData();
}

void JRLearnDownloadView::comfirmBtnClick()
{
    // HUDs are dismissed after 2 seconds either way, even when the network check still waits for
    // an answer.
    QTimer::singleShot(2000, [] { JRHUDManager::dismissAll(); });
    jrCheckNetworkBeforeDownload(this, [this] { setupAllDownloadTask(); });
}

void JRLearnDownloadView::setupAllDownloadTask()
{
    int count = 0;
    int failed = 0;
    {
        // The outcome is told here, as one message.
        JRDownloadWriteWatch watch;
        // A copy of the list of shared models, so the state 2 set here lands in the panel's own
        // models.
        const auto models = downloadModels();
        for (const auto &m : models) {
            if (m->downloadState != 1)
                continue;
            m->downloadState = 2;
            if (setupDownloadTaskWithModel(m))
                ++count;
            else
                ++failed;
        }
    }
    // Rebuilt from the store: recorded lessons drop out, and lessons that failed are offered again
    // as new rows.
    setDownloadModels(nullptr);
    m_tableView->reloadData();
    cancelBtnClick();
    // The message goes on the video screen, because the panel is sliding away.
    QWidget *on = parentWidget() ? parentWidget() : this;
    if (failed == 0) {
        JRHUDManager::sharedInstance()->showHUDOnViewSuccessTitle(on, QString::fromUtf8("%1条加入了缓存列表").arg(count),
                                                                  [] {});
    } else {
        // Lessons that could not be recorded are not said to be added: they stay offered.
        // Said in an alert, whose lines wrap: a HUD's one line cut the cause short.
        QString text = QString::fromUtf8("%1条未能加入缓存列表：本机的下载记录无法保存").arg(failed);
        // E.g. 3 added and 1 failed: "3条加入了缓存列表，1条未能加入缓存列表：…".
        if (count > 0)
            text = QString::fromUtf8("%1条加入了缓存列表，").arg(count) + text;
        // Closed, the keys go back to what opened the chooser, as its own closing gives them.
        QPointer<QWidget> opener = m_opener;
        (new jr::AlertView(QString(), text, QString::fromUtf8("确定"), {},
                           [opener](jr::AlertView *, int) { jr::giveFocusBack(opener); }))
            ->show();
    }
    // The list is made anew with nothing chosen: the button chooses again, whatever
    // the confirmation left (a lesson that could not be recorded is offered again).
    setSelectAllTitle(false);
    // With every lesson recorded, 全选 has nothing left to choose.
    if (downloadModels().isEmpty())
        m_bottomView->seletedAllBtn()->setEnabled(false);
}

bool JRLearnDownloadView::setupDownloadTaskWithModel(const JRLearnDownloadModelPtr &row)
{
    JRDownloadPaths::ensureDownloadsDirectory();
    const JRCourseItemPtr &lesson = row->courseItem;
    const QString fileName = JRDownloadPaths::fileNameForLesson(lesson->CourseName(), lesson->CourseId());

    // The box's count, the lesson's link and its row are one change: none of them is
    // kept without the others.
    JRDownloadTransaction together;
    // An existing box counts one more lesson; a new box starts at one with the class's name and
    // picture. A failed store write returns false before any task starts, with nothing committed.
    JRDownloadCourseBoxModelPtr box = JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(m_courseManager->ClassId());
    bool boxStored = false;
    if (box) {
        box->courseCount += 1;
        boxStored = JRDownloadCourseBoxCacheTool::updateDownloadManagerModel(*box);
    } else {
        JRDownloadCourseBoxModel fresh;
        fresh.classId = m_courseManager->ClassId();
        fresh.className = m_courseManager->ClassName();
        fresh.courseCount = 1;
        fresh.iconURL = m_courseManager->classImageUrl();
        boxStored = JRDownloadCourseBoxCacheTool::addDownloadManagerModel(fresh);
    }
    if (!boxStored)
        return false;

    auto record = JRDownloadCourseModel::downloadDetailModelWithCourseItem(lesson);
    record->setFilePath(fileName);
    // The start opens the lesson's .part file at once: one it made goes again with a
    // lesson that is not recorded (one there before is not this start's to take).
    const QString part = record->filePath() + QStringLiteral(".part");
    // exists() follows symlinks and is false for a dangling link, so isSymLink catches that case
    // too.
    const bool partWasThere = QFileInfo(part).exists() || QFileInfo(part).isSymLink();
    ZSShareDownloadOperation::addStoredDownloadTask(record);
    const bool added = JRDownloadCourseCacheTool::addDownloadDetailModel(record);
    // Success needs both the commit and the lesson's row.
    if (together.commit() && added)
        return true;
    // No record: the lesson does not download unseen (another user's stays).
    if (!JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(lesson->CourseId())) {
        ZSShareDownloadOperation::removeDownloadTaskWithCourseId(lesson->CourseId());
        if (!partWasThere)
            jr::PrivateFiles::removeFile(part);
    }
    return false;
}
