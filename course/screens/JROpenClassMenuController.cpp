#include "course/screens/JROpenClassMenuController.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "course/screens/CourseHooks.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/TabBarController.h"
#include "ui/core/JRColor.h"
#include "ui/views/JREmptyStateViews.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"

#include <QApplication>
#include <QPaintEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {
// A toast that says why a load failed stays long enough to be read.
constexpr double kReasonToastDelay = 2.5;
} // namespace

// ---- model ----------------------------------------------------------------------

void JROpenClassListModel::setCourseItem(const JROpenClassCourseItemPtr &item)
{
    beginResetModel();
    m_item = item;
    take(item ? item->openClassCourses() : QList<JROpenClassCourseInfoItemPtr>());
    endResetModel();
}

void JROpenClassListModel::take(const QList<JROpenClassCourseInfoItemPtr> &rows)
{
    m_count = int(rows.size());
    m_first = rows.isEmpty() ? nullptr : rows.first();
    m_last = rows.isEmpty() ? nullptr : rows.last();
}

void JROpenClassListModel::reload()
{
    static const QList<JROpenClassCourseInfoItemPtr> none;
    const QList<JROpenClassCourseInfoItemPtr> &now = m_item ? m_item->openClassCourses() : none;
    const bool grewAtEnd = now.size() > m_count && m_count > 0 && now.first() == m_first
        && now.at(m_count - 1) == m_last;
    if (grewAtEnd) {
        beginInsertRows({}, m_count, int(now.size()) - 1);
        take(now);
        endInsertRows();
        return;
    }
    // A load that failed leaves the rows as they were: nothing to show again.
    const bool same = now.size() == m_count
        && (m_count == 0 || (now.first() == m_first && now.last() == m_last));
    if (same)
        return;
    beginResetModel();
    take(now);
    endResetModel();
}

JROpenClassCourseInfoItemPtr JROpenClassListModel::itemAtRow(int row) const
{
    return m_item && row >= 0 && row < m_count && row < m_item->courseCount() ? m_item->openClassCourses().at(row)
                                                                              : nullptr;
}

int JROpenClassListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant JROpenClassListModel::data(const QModelIndex &index, int role) const
{
    const auto item = itemAtRow(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item->CourseName();
    case Qt::AccessibleDescriptionRole: {
        QString d = item->PublishDate() + QStringLiteral("，") + JROpenClassCell::hoursText(item->Hours());
        if (item->isMembersOnly())
            d += QString::fromUtf8("，会员专享");
        return d;
    }
    case Qt::ToolTipRole:
        return item->CourseName();
    default:
        return {};
    }
}

// ---- cell -----------------------------------------------------------------------

JROpenClassCell::JROpenClassCell(QAbstractItemView *view)
    : QStyledItemDelegate(view), m_view(view), m_texts(3 * 300)
{
    // Some hundreds of rows (in KiB, a picture being some 55 on a plain screen, 220 at
    // twice the density): a reader going back up over the last few minutes' reading
    // finds the pictures there, without each decoded again; a long list still keeps no
    // picture per row it once showed.
    m_pictures.setMaxCost(64 * 1024);
    // A row's name, date and length are laid out for as many rows as the pictures above:
    // a step of the wheel lays out only the rows it brings into view.
    jr::ImageLoader::shared()->repaintWhenFailuresForgotten(view);
}

namespace {
// A picture of the card at the size it is drawn, so a frame copies it rather than scaling it.
QPixmap cardPicture(const QString &name, const QRectF &frame, qreal dpr,
                    Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio)
{
    return jr::pixmapNamed(name, frame.size().toSize(), dpr, mode);
}
} // namespace

JROpenClassCell::Layout JROpenClassCell::layoutForWidth(qreal w)
{
    Layout l;
    l.card = QRectF(8.5, 0, w, 98);
    l.avatar = QRectF(0, 0, 145 - qMax<qreal>(0, 303 - w), 95);
    l.timeIcon = QRectF(l.avatar.right() + 7, 12, 10, 10);
    l.time = QRectF(l.timeIcon.right() + 2, l.timeIcon.y() - 2, 70, 12);
    l.divider = QRectF(l.time.right(), l.timeIcon.y(), 1, l.timeIcon.height());
    l.hoursIcon = QRectF(l.divider.right() + 7, l.timeIcon.y(), 10, 10);
    l.hours = QRectF(l.hoursIcon.x() + 12, l.timeIcon.y() - 2, 60, 12);
    l.content = QRectF(l.avatar.x() + l.avatar.width() + 5, l.timeIcon.bottom(), w - l.avatar.right() - 5, 52);
    l.vip = QRectF(l.content.x(), l.content.bottom() - 3, 25, 13.5);
    return l;
}

QRect JROpenClassCell::pictureFrame(const QRect &row)
{
    const Layout l = layoutForWidth(cardWidthForRow(row.width()));
    return l.avatar.translated(row.left() + l.card.x(), row.top()).toAlignedRect();
}

QSize JROpenClassCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

QPixmap JROpenClassCell::picture(const QUrl &url, const QSize &size, qreal dpr, bool ahead) const
{
    if (!url.isValid() || url.isEmpty())
        return {};
    if (QPixmap *hit = m_pictures.object(url))
        return *hit;
    if (m_pending.contains(url)) {
        // Asked for before its row showed: now it is wanted first.
        if (!ahead)
            jr::ImageLoader::shared()->hurry(url);
        return {};
    }
    // A picture that failed is asked again once the loader lets it go (failuresForgotten).
    if (jr::ImageLoader::shared()->hasFailed(url))
        return {};
    m_pending.insert(url);
    ++m_requests;
    QPointer<JROpenClassCell> self(const_cast<JROpenClassCell *>(this));
    const auto load = ahead ? &jr::ImageLoader::prefetchFittedImage : &jr::ImageLoader::loadFittedImage;
    (jr::ImageLoader::shared()->*load)(url, {size, dpr, Qt::KeepAspectRatioByExpanding}, self,
                                       [self](const QImage &image, const QUrl &loaded) {
        if (!self)
            return;
        self->m_pending.remove(loaded);
        const bool shown = self->m_shownWithout.remove(loaded);
        if (image.isNull())
            return;
        // The row keeps its fitted copy; the picture it was made of would otherwise stay
        // in memory for every row the reader passed.
        jr::ImageLoader::shared()->releaseFromMemory(loaded);
        auto *fitted = new QPixmap(QPixmap::fromImage(image));
        self->m_pictures.insert(loaded, fitted, jr::kibibytesOf(*fitted));
        if (!shown)
            return;
        // Only the picture's frame: the row's texts and card are as they were.
        jr::RefreshableListView::updateRowsInView(
            self->m_view,
            [&loaded](const QModelIndex &index) {
                auto *model = qobject_cast<const JROpenClassListModel *>(index.model());
                const auto row = model ? model->itemAtRow(index.row()) : nullptr;
                return row && QUrl(row->ImageUrl()) == loaded;
            },
            [](const QRect &row) { return pictureFrame(row); });
    });
    return {};
}

void JROpenClassCell::prepare(const QModelIndex &index) const
{
    auto *model = qobject_cast<const JROpenClassListModel *>(index.model());
    const auto item = model ? model->itemAtRow(index.row()) : nullptr;
    if (item && m_view)
        picture(QUrl(item->ImageUrl()), layoutForWidth(303).avatar.size().toSize(), m_view->viewport()->devicePixelRatioF(),
                true);
}

const JROpenClassCell::Pictures &JROpenClassCell::namedPictures(qreal cardWidth, qreal dpr) const
{
    if (m_named.cardWidth == cardWidth && m_named.dpr == dpr)
        return m_named;
    const Layout l = layoutForWidth(cardWidth);
    m_named.cardWidth = cardWidth;
    m_named.dpr = dpr;
    m_named.back = cardPicture(QStringLiteral("white-bj"), QRectF(0, 0, cardWidth, 98), dpr);
    m_named.placeholder = cardPicture(QStringLiteral("pic-bj"), l.avatar, dpr, Qt::KeepAspectRatioByExpanding);
    m_named.timeIcon = cardPicture(QString::fromUtf8("时间"), l.timeIcon, dpr);
    m_named.hoursIcon = cardPicture(QString::fromUtf8("时长"), l.hoursIcon, dpr);
    m_named.vip = cardPicture(QStringLiteral("VIP_second"), l.vip, dpr);
    return m_named;
}

void JROpenClassCell::drawFitted(QPainter *p, const QRectF &frame, int flags, const QString &text, Fit fit) const
{
    m_texts.draw(p, frame, flags, text, fit == Fit::TwoLines ? jr::FittedTexts::Fit::Wrapped : jr::FittedTexts::Fit::OneLine);
}

void JROpenClassCell::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    auto *model = qobject_cast<const JROpenClassListModel *>(index.model());
    const auto item = model ? model->itemAtRow(index.row()) : nullptr;
    if (!item)
        return;
    static const QColor dateColor = colorWithHexString(QStringLiteral("#990000"));
    static const QColor hoursColor = colorWithHexString(QStringLiteral("#c6980b"));
    static const QColor nameColor = colorWithHexString(QStringLiteral("1f1f1f"));
    static const QFont small = [] {
        QFont f(QStringLiteral("MicrosoftYaHei"));
        f.setPixelSize(11);
        return f;
    }();
    static const QFont title = [] {
        QFont f(QStringLiteral("MicrosoftYaHei"));
        f.setPixelSize(14);
        return f;
    }();
    const QRect r = option.rect;
    // Within the row whatever its width: a row beside a scroll bar ends where the bar begins.
    const qreal cardWidth = cardWidthForRow(r.width());
    const Layout l = layoutForWidth(cardWidth);
    p->save();
    p->translate(r.left() + l.card.x(), r.top());
    const QRectF card(0, 0, cardWidth, 98);
    const qreal dpr = p->device()->devicePixelRatio();
    const Pictures &named = namedPictures(cardWidth, dpr);
    if (!named.back.isNull())
        jr::drawPixmapInBands(*p, card.topLeft(), named.back);
    else
        p->fillRect(card, Qt::white);
    if (option.state & QStyle::State_Selected)
        p->fillRect(card, QColor(0, 0, 0, 20));

    // Fetched at its full size whatever the width (the rows ahead ask for it so); a
    // narrower card shows its middle.
    const QUrl url(item->ImageUrl());
    QPixmap shown = picture(url, layoutForWidth(303).avatar.size().toSize(), dpr);
    if (shown.isNull() && m_pending.contains(url))
        m_shownWithout.insert(url);
    if (shown.isNull())
        shown = named.placeholder;
    const QSizeF has = shown.deviceIndependentSize();
    if (!shown.isNull() && has.width() > l.avatar.width() + 0.5) {
        const qreal by = shown.devicePixelRatio();
        const QRectF middle((has.width() - l.avatar.width()) / 2, 0, l.avatar.width(), qMin(has.height(), l.avatar.height()));
        p->drawPixmap(QRectF(l.avatar.topLeft(), middle.size()), shown,
                      QRectF(middle.topLeft() * by, middle.size() * by));
    } else if (!shown.isNull())
        jr::drawPixmapInBands(*p, l.avatar.topLeft(), shown);
    else
        p->fillRect(l.avatar, colorWithHexString(QStringLiteral("dddddd")));

    p->setFont(small);
    if (!named.timeIcon.isNull())
        p->drawPixmap(l.timeIcon.topLeft(), named.timeIcon);
    p->setPen(dateColor);
    drawFitted(p, l.time, Qt::AlignLeft | Qt::AlignVCenter, item->PublishDate(), Fit::OneLine);
    QColor divider(Qt::black);
    divider.setAlphaF(0.5);
    p->fillRect(l.divider, divider);
    if (!named.hoursIcon.isNull())
        p->drawPixmap(l.hoursIcon.topLeft(), named.hoursIcon);
    p->setPen(hoursColor);
    const QRectF hours(l.hours.x(), l.hours.y(), qMax(l.hours.width(), cardWidth - l.hours.x() - 4), l.hours.height());
    drawFitted(p, hours, Qt::AlignLeft | Qt::AlignVCenter, hoursText(item->Hours()), Fit::OneLine);

    p->setFont(title);
    p->setPen(nameColor);
    drawFitted(p, l.content.adjusted(0, 4, -6, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, item->CourseName(),
               Fit::TwoLines);

    if (item->isMembersOnly()) {
        if (!named.vip.isNull()) {
            p->drawPixmap(l.vip, named.vip, QRectF(named.vip.rect()));
        } else {
            p->setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(l.vip, 3, 3);
            p->fillPath(path, hoursColor);
            QFont vf = small;
            vf.setPixelSize(9);
            vf.setBold(true);
            p->setFont(vf);
            p->setPen(Qt::white);
            p->drawText(l.vip, Qt::AlignCenter, QStringLiteral("VIP"));
        }
    }
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(colorWithHexString(QStringLiteral("2660AC")), 1, Qt::DotLine));
        p->drawRect(card.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p->restore();
}

// ---- screen ---------------------------------------------------------------------

JROpenClassMenuController::JROpenClassMenuController(QWidget *parent) : JRBaseController(parent)
{
    jr::NotificationCenter::defaultCenter().addObserver(
        this, jr::kReachabilityChangedNotification, [this](const jr::Notification &note) {
            const auto status = JRReachabilityManger::statusFromUserInfo(note.userInfo);
            networkChanged(status ? *status != JRReachabilityManger::NotReachable
                                  : JRReachabilityManger::sharedInstance()->lastKnownHasNetWork());
        });
}

JROpenClassMenuController::~JROpenClassMenuController()
{
    jr::NotificationCenter::defaultCenter().removeObserver(this);
}

void JROpenClassMenuController::paintEvent(QPaintEvent *event)
{
    // The screen's ground picture, as large as the screen, round the list: scaled once.
    const QPixmap &ground = groundPicture();
    if (ground.isNull()) {
        JRBaseController::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, ground);
}

bool JROpenClassMenuController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && m_openClassList && watched == m_openClassList->viewport())
        paintListGround(static_cast<QPaintEvent *>(event)->region());
    return JRBaseController::eventFilter(watched, event);
}

const QPixmap &JROpenClassMenuController::groundPicture()
{
    // Kept here: every step of the wheel paints it, and the named pictures' cache is
    // looked up by a text made for each look.
    const qreal dpr = devicePixelRatioF();
    if (m_groundSize != size() || m_groundDpr != dpr) {
        m_groundSize = size();
        m_groundDpr = dpr;
        m_ground = jr::pixmapNamed(QStringLiteral("list-bj"), size(), dpr);
        m_mirroredGround = {};
        if (!m_ground.isNull()) {
            QImage flipped = m_ground.toImage().mirrored(false, true);
            flipped.setDevicePixelRatio(m_ground.devicePixelRatio());
            m_mirroredGround = QPixmap::fromImage(std::move(flipped));
        }
    }
    return m_ground;
}

void JROpenClassMenuController::paintListGround(const QRegion &region)
{
    // The screen's ground picture carried along with the rows: at the top as the screen
    // shows it round the list, then mirrored screen by screen, so it never breaks.
    QWidget *rows = m_openClassList->viewport();
    const QPixmap &ground = groundPicture();
    QPainter p(rows);
    if (ground.isNull()) {
        for (const QRect &r : region)
            p.fillRect(r, palette().color(QPalette::Window));
        return;
    }
    const QPoint origin = rows->mapTo(this, QPoint(0, 0));
    const int period = height();
    if (period <= 0)
        return;
    // Where the screen's ground would start, among the rows: it moves with them, and
    // with the rows at the top it goes on from the screen's own round the list.
    const int top = (m_model->rowCount() > 0 ? m_openClassList->visualRect(m_model->index(0)).top() : 0) - origin.y();
    // Only the parts asked for are copied: a step of the wheel asks for a strip.
    const qreal dpr = ground.devicePixelRatio();
    for (const QRect &r : region) {
        int tile = int(std::floor(double(r.top() - top) / period));
        for (int y = top + tile * period; y <= r.bottom(); y += period, ++tile) {
            const QRect part = r & QRect(-origin.x(), y, width(), period);
            if (part.isEmpty())
                continue;
            const QRectF source(QPointF(part.x() + origin.x(), part.y() - y) * dpr, QSizeF(part.size()) * dpr);
            // In bands: a row's repaint, as its picture comes, is high enough for Qt to
            // wake its pooled threads for the copy otherwise.
            jr::drawPixmapInBands(p, QPointF(part.topLeft()), (tile % 2 == 0) ? ground : m_mirroredGround, source);
        }
    }
}

void JROpenClassMenuController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 6, 0, 0);
    m_openClassList = new jr::RefreshableListView(this);
    m_model = new JROpenClassListModel(m_openClassList);
    m_cell = new JROpenClassCell(m_openClassList);
    m_openClassList->setModel(m_model);
    m_openClassList->setItemDelegate(m_cell);
    m_openClassList->setRowPreparer([cell = m_cell](const QModelIndex &index) { cell->prepare(index); });
    m_openClassList->setUniformItemSizes(true);
    m_openClassList->setFrameShape(QFrame::NoFrame);
    m_openClassList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows paint their own ground (see eventFilter), opaque, so a scroll moves what
    // is drawn and paints only the strip it uncovers; see-through, every step repainted
    // the whole list and the screen behind it.
    m_openClassList->viewport()->setAutoFillBackground(false);
    m_openClassList->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_openClassList->viewport()->installEventFilter(this);
    m_openClassList->setAccessibleName(QString::fromUtf8("公开课列表"));
    box->addWidget(m_openClassList);
    m_failure = new JRListFailure(m_openClassList, QStringLiteral("openClassLoadFailure"));

    QPointer<JROpenClassMenuController> weak(this);
    m_openClassList->addPullToRefreshWithActionHandler([weak] {
        if (weak)
            weak->refreshData();
    });
    m_openClassList->addInfiniteScrollingWithActionHandler([weak] {
        if (weak)
            weak->infiniteScrolling();
    });
    connect(m_openClassList, &QListView::clicked, this, [this](const QModelIndex &i) { didSelectRow(i.row()); });
    connect(m_openClassList, &QListView::activated, this, [this](const QModelIndex &i) {
        if (!(QApplication::mouseButtons() & Qt::LeftButton))
            didSelectRow(i.row());
    });
}

void JROpenClassMenuController::setCourseItem(const JROpenClassCourseItemPtr &item)
{
    m_courseItem = item;
    loadViewIfNeeded();
    m_model->setCourseItem(item);
    // A category shown again goes on after the pages it already holds. A page an
    // earlier list of it still waits for would land unseen here: this list asks anew.
    if (item)
        item->paging().drop();
    m_openClassList->setShowsInfiniteScrolling(item && item->courseCount() > 0 && hasMorePages());
    // The classes held from an earlier visit fill a tall window as a first page does.
    if (item && item->courseCount() > 0)
        m_openClassList->fillWindowWithRowsShown();
}

quint32 JROpenClassMenuController::currentPage() const
{
    return m_courseItem ? m_courseItem->paging().nextPage() : 1;
}

bool JROpenClassMenuController::hasMorePages() const
{
    // Until the server has counted the pages, there may be more.
    return !m_courseItem || m_courseItem->PageCount() == 0 || currentPage() <= m_courseItem->PageCount();
}

void JROpenClassMenuController::triggerPullToRefresh()
{
    if (m_courseItem && m_courseItem->courseCount() > 0)
        return;
    m_openClassList->triggerPullToRefresh();
}

void JROpenClassMenuController::refreshData() { load(true); }

void JROpenClassMenuController::infiniteScrolling() { load(false); }

void JROpenClassMenuController::load(bool refresh)
{
    if (!m_openClassManger || !m_courseItem) {
        m_openClassList->stopAnimating();
        return;
    }
    if (!refresh && !hasMorePages()) {
        m_openClassList->stopAnimating();
        m_openClassList->setShowsInfiniteScrolling(false);
        return;
    }
    if (!JRReachabilityManger::sharedInstance()->hasNetWork()) {
        m_openClassList->stopAnimating();
        showFailure(kNoNetworkText);
        // Our own re-check must not count as the network coming back.
        m_checkingNetwork = true;
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        m_checkingNetwork = false;
        return;
    }
    m_loading = true;
    // The completion keeps the screen until it has run.
    QPointer<JROpenClassMenuController> self(this);
    const JROpenClassCourseItemPtr item = m_courseItem;
    m_openClassManger->getPublicCourseListWithCategoryItem(
        // A pull asks page 1; the page number moves only when a page comes (the
        // category's paging), so a pull that fails leaves the rows and the next page.
        item, refresh ? 1 : currentPage(), kPageSize, [self, item](const jr::course::Result &result) {
            // The ask that is awaited owns the list, its spinners and the page number.
            if (!self || jr::course::isIgnored(result))
                return;
            self->m_loading = false;
            self->m_openClassList->stopAnimating();
            self->m_model->reload();
            // A failed page is asked for again next time rather than skipped.
            if (jr::course::isSuccess(result)) {
                self->m_retryWhenOnline = false;
                self->m_failure->hide();
            } else {
                self->showFailure(jr::course::failureReason(result, kListFailedText));
            }
            self->m_openClassList->setShowsInfiniteScrolling(item->courseCount() > 0 && self->hasMorePages());
        });
}

void JROpenClassMenuController::showFailure(const QString &reason)
{
    m_retryWhenOnline = true;
    // Rows already shown stay; the reason comes as a toast over them.
    if (m_model->rowCount() > 0) {
        m_failure->hide();
        JRHUDManager::totastOnView(this, reason, kReasonToastDelay);
        return;
    }
    m_failure->show(reason);
}

QLabel *JROpenClassMenuController::failureView() const
{
    return m_failure ? m_failure->view() : nullptr;
}

void JROpenClassMenuController::networkChanged(bool reachable)
{
    if (!reachable || m_checkingNetwork || !m_retryWhenOnline || m_loading || !isVisible())
        return;
    m_retryWhenOnline = false;
    QPointer<JROpenClassMenuController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_failure->hide();
        if (self->m_model->rowCount() == 0)
            self->m_openClassList->triggerPullToRefresh();
        else if (self->hasMorePages())
            self->m_openClassList->triggerInfiniteScrolling();
    });
}

void JROpenClassMenuController::didSelectRow(int row)
{
    const auto cls = m_model->itemAtRow(row);
    if (!cls || !m_courseItem)
        return;
    m_openClassList->clearSelection();
    if (cls->isMembersOnly() && !JRCenterInfo::sharedInstance().isLogin()) {
        auto *login = new JRLoginController;
        jr::TabBarController *tabs = JRAppContext::tabBarController();
        login->setControllerTag(tabs ? tabs->selectedIndex() : 1);
        if (!JRAppContext::pushOnOuterStack(login))
            delete login;
        return;
    }
    JRVideoOpenRequest request;
    request.type = JRVideoOpenRequest::OpenClass;
    request.courseId = cls->CourseId();
    request.openClassPacketId = m_courseItem->SubjectId();
    jr::course::openVideo(request);
}
