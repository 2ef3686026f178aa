/*
 * Shows the user's courseware as a paged list with pull-to-refresh and load-more, fed by a
 * JRCourseManger; the history subclass reuses it with another fetch. The model only mirrors the
 * manager's item count, and the cell delegate reads each item back through the model to paint a
 * card. load() drives both gestures: a pull asks page 1, load-more asks m_currentPage. Success
 * reloads the model and advances the page. Failure shows a toast or a failure view and arms a
 * single retry for when the network returns. Choosing a row builds a lesson request for the video
 * hook.
 */
#include "course/screens/JRCoursewareController.h"

#include "course/screens/CourseHooks.h"
#include "net/JRReachabilityManger.h"
#include "news/core/NewsText.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/core/JRColor.h"
#include "ui/views/JRCellBackgroundViews.h"
#include "ui/views/JREmptyStateViews.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kListFailedText = QString::fromUtf8("获取课件列表失败！");
constexpr double kReasonToastDelay = 2.5;
// Builds the list's font at a pixel size, so sizes do not follow the screen's dots per inch.
QFont yaHei(int px)
{
    QFont f(QStringLiteral("MicrosoftYaHei"));
    f.setPixelSize(px);
    return f;
}
} // namespace

// ---- model ----------------------------------------------------------------------

void JRCoursewareListModel::setCourseManger(const JRCourseMangerPtr &manager)
{
    // The row count is taken once here; the view sees later changes in the manager only after
    // reload().
    beginResetModel();
    m_manager = manager;
    // No manager gives zero rows.
    m_count = manager ? int(manager->numbersOfInfoCount()) : 0;
    endResetModel();
}

void JRCoursewareListModel::reload()
{
    beginResetModel();
    m_count = m_manager ? int(m_manager->numbersOfInfoCount()) : 0;
    endResetModel();
}

JRCourseItemPtr JRCoursewareListModel::itemAtRow(int row) const
{
    // Bounds are checked against the count cached at the last reset, not the manager's live count,
    // so rows added since then read as null until reload().
    return m_manager && row >= 0 && row < m_count ? m_manager->getConsultingItemWithIndex(row) : nullptr;
}

int JRCoursewareListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_count; }

QString JRCoursewareListModel::lecturerLine(const JRCourseItemPtr &item)
{
    // The leading space is part of the painted line; the accessible description trims it.
    return QString::fromUtf8(" 讲师: %1").arg(jr::news::decodeServerText(item->Lecturer()));
}

QVariant JRCoursewareListModel::data(const QModelIndex &index, int role) const
{
    const JRCourseItemPtr item = itemAtRow(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return item->CourseName();
    case Qt::AccessibleDescriptionRole:
        // Lecturer, length and study state are joined with full-width commas for screen readers.
        return QString(lecturerLine(item).trimmed() + QStringLiteral("，") + hoursLine(item) + QStringLiteral("，")
                       + JRCoursewareCell::badgeText(item));
    default:
        return {};
    }
}

// ---- cell -----------------------------------------------------------------------

JRCoursewareCell::JRCoursewareCell(bool history, QObject *parent) : QStyledItemDelegate(parent), m_history(history) {}

QString JRCoursewareCell::badgeText(const JRCourseItemPtr &item)
{
    // Only "1" counts as studied; empty or any other value gives the not-studied badge.
    return item->IsStudy() == QLatin1String("1") ? QString::fromUtf8("已学") : QString::fromUtf8("未学");
}

QSize JRCoursewareCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

void JRCoursewareCell::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Paints only rows of a JRCoursewareListModel; any other model leaves the row blank.
    auto *model = qobject_cast<const JRCoursewareListModel *>(index.model());
    const JRCourseItemPtr item = model ? model->itemAtRow(index.row()) : nullptr;
    if (!item)
        return;
    const QRect r = option.rect;
    p->save();
    // From here on coordinates are relative to the row's top-left corner.
    p->translate(r.topLeft());
    // The row's card, and its dashed rule beside the picture half-way down.
    JRTableViewCellBackgroudView look(0, JRTableViewCellBackgroudView::Card,
                                      bool(option.state & (QStyle::State_Selected | QStyle::State_MouseOver)));
    look.hasLine = true;
    look.lineX = 140;
    look.lineBottom = 42;
    look.lineWidth = r.width() - 20;
    look.paint(*p, QRectF(0, 0, r.width(), r.height()));
    // The picture area, 125 by 84 at (15, 10), is only filled grey here.
    const QRectF image(15, 10, 125, 84);
    p->fillRect(image, colorWithHexString(QStringLiteral("d8dee8")));
    // A 23-high dark strip (alpha 153 of 255) across the picture's foot, from y = 71 to 94.
    const QRectF strip(image.left(), image.bottom() - 23, 125, 23);
    p->fillRect(strip, QColor(0, 0, 0, 153));
    p->setFont(yaHei(12));
    p->setPen(Qt::white);
    // The lecturer is elided to 93 pixels, keeping the strip's right 32 for the badge.
    p->drawText(strip.adjusted(0, 0, -32, 0), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(yaHei(12)).elidedText(JRCoursewareListModel::lecturerLine(item), Qt::ElideRight, 93));
    const QString badge = badgeText(item);
    const QPixmap badgeImage = jr::pixmapNamed(badge);
    // A 30-by-30 badge 2 in from the strip's right and the picture's foot: x = 140 - 32 = 108, y =
    // 94 - 32 = 62. The badge text doubles as the picture name, with coloured text when no picture
    // exists.
    const QRectF badgeRect(strip.right() - 2 - 30, image.bottom() - 2 - 30, 30, 30);
    if (!badgeImage.isNull()) {
        p->drawPixmap(badgeRect, badgeImage, QRectF(badgeImage.rect()));
    } else {
        QFont bf = yaHei(10);
        bf.setBold(true);
        p->setFont(bf);
        p->setPen(item->IsStudy() == QLatin1String("1") ? QColor(0x7c, 0xd3, 0x6b) : QColor(0xff, 0xc2, 0x4d));
        p->drawText(badgeRect, Qt::AlignCenter, badge);
    }
    // The name sits right of the picture in a 45-high box, 15 short of the row's right edge.
    const QRectF title(image.right() + 5, image.top(), r.width() - image.right() - 15, 45);
    p->setFont(yaHei(15));
    p->setPen(colorWithHexString(QStringLiteral("#1F1F1F")));
    const QFontMetrics tfm(yaHei(15));
    QString name = item->CourseName();
    // Eliding happens only when the wrapped name overflows 45; a 220-wide box then allows 440
    // pixels less two average characters, about two lines.
    if (tfm.boundingRect(title.toRect(), Qt::TextWordWrap, name).height() > title.height())
        name = tfm.elidedText(name, Qt::ElideRight, int(title.width() * 2 - tfm.averageCharWidth() * 2));
    p->drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
    // The clock and length sit higher in the history rows, above the last-study line.
    const qreal clockTop = image.center().y() + (m_history ? 10 : 20);
    const QRectF clock(image.right() + 7, clockTop, 12, 12);
    const QPixmap clockImage = jr::pixmapNamed(QStringLiteral("hours"));
    if (!clockImage.isNull())
        p->drawPixmap(clock, clockImage, QRectF(clockImage.rect()));
    else {
        p->setPen(colorWithHexString(QStringLiteral("#444444")));
        p->drawEllipse(clock.adjusted(1, 1, -1, -1));
    }
    p->setFont(yaHei(12));
    p->setPen(colorWithHexString(QStringLiteral("#444444")));
    p->drawText(QRectF(clock.right() + 7, clock.top() - 1, 70, 14), Qt::AlignLeft | Qt::AlignVCenter,
                JRCoursewareListModel::hoursLine(item));
    if (m_history)
        p->drawText(QRectF(clock.left(), clock.bottom() + 5, qMax<qreal>(120, r.width() - clock.left() - 10), 14),
                    Qt::AlignLeft | Qt::AlignVCenter, JRCoursewareListModel::studyLine(item));
    p->restore();
}

// ---- courseware screen -------------------------------------------------------------

JRCoursewareController::JRCoursewareController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("我的课件"));
    // Registered here and removed in the destructor, so no note reaches a deleted screen.
    jr::NotificationCenter::defaultCenter().addObserver(
        this, jr::kReachabilityChangedNotification, [this](const jr::Notification &note) {
            const auto status = JRReachabilityManger::statusFromUserInfo(note.userInfo);
            // A note without a status falls back to the last known reachability.
            networkChanged(status ? *status != JRReachabilityManger::NotReachable
                                  : JRReachabilityManger::sharedInstance()->lastKnownHasNetWork());
        });
}

JRCoursewareController::~JRCoursewareController()
{
    jr::NotificationCenter::defaultCenter().removeObserver(this, jr::kReachabilityChangedNotification);
}

QLabel *JRCoursewareController::failureView() const
{
    return m_failure ? m_failure->view() : nullptr;
}

void JRCoursewareController::networkChanged(bool reachable)
{
    // Retries only when online, after a failure armed it, with the list built and visible and no
    // pull or load-more running.
    if (!reachable || !m_retryWhenOnline || !m_table || !isVisible()
        || m_table->pullToRefreshState() == jr::RefreshableListView::Loading
        || m_table->infiniteScrollingState() == jr::RefreshableListView::Loading)
        return;
    // Cleared before retrying, so further notes queue no second retry.
    m_retryWhenOnline = false;
    QPointer<JRCoursewareController> self(this);
    // Deferred to the next event-loop turn; the QPointer stops the call if the screen is gone by
    // then.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_failure->hide();
        // With no rows a pull reloads from page 1; otherwise the failed next page is asked again.
        if (self->m_model->rowCount() == 0)
            self->m_table->triggerPullToRefresh();
        else
            self->m_table->triggerInfiniteScrolling();
    });
}

void JRCoursewareController::setCourseManger(const JRCourseMangerPtr &manager)
{
    m_courseManger = manager;
    if (m_model)
        m_model->setCourseManger(manager);
}

void JRCoursewareController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    if (!isHistory())
        jr::navitem::setRightItemWithEmpty(navigationItem());
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_table = new jr::RefreshableListView(this);
    // The model is parented to the table and deleted with it.
    m_model = new JRCoursewareListModel(m_table);
    m_model->setCourseManger(m_courseManger);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new JRCoursewareCell(isHistory(), m_table));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setMouseTracking(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_table->viewport()->setAutoFillBackground(false);
    m_table->setAccessibleName(isHistory() ? QString::fromUtf8("学习记录") : title());
    box->addWidget(m_table);
    m_failure = new JRListFailure(m_table, QStringLiteral("coursewareLoadFailure"));
    QPointer<JRCoursewareController> weak(this);
    // Weak pointers, since the table keeps these handlers and may call them while the screen is
    // being torn down.
    m_table->addPullToRefreshWithActionHandler([weak] {
        if (weak)
            weak->loadDataSource();
    });
    m_table->addInfiniteScrollingWithActionHandler([weak] {
        if (weak)
            weak->infiniteScrolling();
    });
    connect(m_table, &QListView::clicked, this, [this](const QModelIndex &i) { didSelectRow(i.row()); });
    // Only keyboard or screen-reader activations go through here; a mouse click is already handled
    // by clicked().
    connect(m_table, &QListView::activated, this, [this](const QModelIndex &i) {
        if (!(QApplication::mouseButtons() & Qt::LeftButton))
            didSelectRow(i.row());
    });
}

void JRCoursewareController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    // The bar shows while this screen is up and is hidden again in viewWillDisappear, both without
    // animation.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void JRCoursewareController::viewDidAppear(bool animated)
{
    JRBaseController::viewDidAppear(animated);
    triggerWhenEmpty();
}

void JRCoursewareController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void JRCoursewareController::triggerWhenEmpty()
{
    // Loads only when the manager has no items, so returning to a filled list keeps it; no
    // manager, no load.
    if (m_courseManger && m_courseManger->numbersOfInfoCount() == 0)
        m_table->triggerPullToRefresh();
}

void JRCoursewareController::fetchPage(quint32 page, jr::course::Completion done)
{
    // The one fetch the history screen overrides; paging and error handling stay shared.
    m_courseManger->getCourseWithPage(page, kPageSize, std::move(done));
}

void JRCoursewareController::loadDataSource()
{
    // A pull turns load-more back on after an end of data turned it off.
    m_table->setShowsInfiniteScrolling(true);
    load(true);
}

void JRCoursewareController::infiniteScrolling() { load(false); }

void JRCoursewareController::load(bool refresh)
{
    // No manager: stop any spinner so the gesture does not hang.
    if (!m_courseManger) {
        m_table->stopAnimating();
        return;
    }
    // A pull asks page 1 and leaves the page number until it comes: a pull that fails
    // leaves the rows shown and the next page to ask as they were.
    const quint32 page = refresh ? 1 : m_currentPage;
    QPointer<JRCoursewareController> self(this);
    fetchPage(page, [self, refresh, page](const jr::course::Result &result) {
        if (!self)
            return;
        // Overtaken by a later ask (a pull, another user): that one owns the spinner and the page.
        if (jr::course::isIgnored(result)) {
            // The spinner stops only if the manager's paging awaits no other answer.
            if (!self->m_courseManger || !self->m_courseManger->paging().isAwaiting())
                self->m_table->stopAnimating();
            return;
        }
        self->m_table->stopAnimating();
        if (jr::course::isSuccess(result)) {
            // The page to ask next moves past the one answered: page 1 leaves 2 for load-more.
            self->m_currentPage = page + 1;
            self->m_retryWhenOnline = false;
            self->m_failure->hide();
            self->m_model->reload();
            return;
        }
        // A failed load leaves the page, so the next attempt asks for the same one.
        const QString text = jr::course::errorText(result);
        // The end of data met by load-more, when the last load filled the window, passes silently.
        if (!refresh && text == jr::course::kNoMoreDataText && self->m_table->lastLoadFillsWindow()) {
            // The end met while filling a tall window is no news to tell.
        } else if (!text.isEmpty()) {
            JRHUDManager::totastOnView(self, text);
        } else if (jr::course::isClientFailure(result)) {
            // No answer came: say why, long enough to be read.
            const QString reason = jr::course::failureReason(result, QString());
            JRHUDManager::totastOnView(self, reason.isEmpty() ? kListFailedText
                                                              : kListFailedText + QLatin1Char('\n') + reason,
                                       kReasonToastDelay);
        } else {
            JRHUDManager::totastOnView(self, kListFailedText);
        }
        // The end of data on load-more hides it; any other failure, including the end of data on a
        // pull, arms the network retry.
        if (!refresh && text == jr::course::kNoMoreDataText)
            self->m_table->setShowsInfiniteScrolling(false);
        else
            self->m_retryWhenOnline = true;
        // No lesson to show: the reason stays in their place.
        if (refresh && self->m_model->rowCount() == 0) {
            const QString reason = jr::course::failureReason(result, QString());
            // A reason equal to the generic text is not shown twice.
            self->m_failure->show(reason.isEmpty() || reason == kListFailedText ? kListFailedText
                                                                              : kListFailedText + QLatin1Char('\n') + reason);
        }
    });
}

void JRCoursewareController::didSelectRow(int row)
{
    const JRCourseItemPtr item = m_model->itemAtRow(row);
    // Selection is cleared so the row does not stay lit when returning from the video.
    m_table->clearSelection();
    if (!item)
        return;
    JRVideoOpenRequest request;
    // Only the lesson is set; no lesson list or local file goes with it.
    request.type = JRVideoOpenRequest::Lesson;
    request.learnningOnlineCourseItem = item;
    jr::course::openVideo(request);
}

// ---- history screen ---------------------------------------------------------------

JRHistoryLearnController::JRHistoryLearnController(QWidget *parent) : JRCoursewareController(parent)
{
    setTitle(QString());
    // No title on the bar; a screen reader still says what the screen is.
    setAccessibleName(QString::fromUtf8("学习记录"));
    // History pages are asked from 0 rather than the base screen's start.
    m_currentPage = 0;
    jr::NotificationCenter::defaultCenter().addObserver(this, jr::kUserChangeNotification,
                                                         [this](const jr::Notification &) { userChange(); });
}

void JRHistoryLearnController::userChange()
{
    // Switching users empties the list at once; the next appearance refetches it through
    // triggerWhenEmpty.
    if (m_courseManger)
        m_courseManger->clearInfoData();
    if (m_model)
        m_model->reload();
}

void JRHistoryLearnController::fetchPage(quint32 page, jr::course::Completion done)
{
    m_courseManger->getCourseRecordWithPage(page, kPageSize, std::move(done));
}

void JRHistoryLearnController::viewWillAppear(bool animated)
{
    // Calls the grandparent directly, skipping the base screen's bar handling, and loads on
    // will-appear rather than did-appear.
    JRBaseController::viewWillAppear(animated);
    triggerWhenEmpty();
}

// Skips the base screen's did-appear, so no second empty check runs.
void JRHistoryLearnController::viewDidAppear(bool animated) { JRBaseController::viewDidAppear(animated); }

// Skips the base screen's hiding of the navigation bar on leaving.
void JRHistoryLearnController::viewWillDisappear(bool animated) { JRBaseController::viewWillDisappear(animated); }
