#include "news/screens/JRConsultingCell.h"

#include "news/core/NewsText.h"
#include "news/screens/NewsIcons.h"
#include "platform/widgets/ImageLoader.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRImagesRepository.h"
#include "platform/widgets/ImageNamed.h"
#include "ui/widgets/JRDrawing.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The width of a frame that never cuts its line.
constexpr qreal kUnbounded = 0x01000000;

} // namespace

// ---------------------------------------------------------------- model

JRConsultingListModel::JRConsultingListModel(QObject *parent) : QAbstractListModel(parent)
{
    m_decoded.setMaxCost(256); // several screens of rows, at any width
}

void JRConsultingListModel::setHeaderHeight(int height)
{
    beginResetModel();
    m_headerHeight = qMax(0, height);
    endResetModel();
}

const JRConsultingListModel::Decoded &JRConsultingListModel::decoded(int article) const
{
    if (Decoded *known = m_decoded.object(article))
        return *known;
    auto *d = new Decoded;
    if (const ConsultingItemPtr &item = m_rows.at(article)) {
        d->title = jr::news::decodeServerText(item->Title());
        d->detail = jr::news::decodeServerText(item->Description()).simplified();
        const QString image = item->Image();
        if (!image.isEmpty())
            d->image = QUrl(image);
    }
    m_decoded.insert(article, d);
    return *d;
}

void JRConsultingListModel::setItems(const QList<ConsultingItemPtr> &items)
{
    const int old = int(m_rows.size());
    // The manager appends a page or starts over with new records: the ends tell which,
    // where comparing every row made a page at row 10,000 cost what the list holds.
    const bool grew = items.size() > old && old > 0 && m_rows.first() == items.first()
        && m_rows.last() == items.at(old - 1);
    if (grew) {
        const int first = headerRows() + old;
        beginInsertRows({}, first, headerRows() + int(items.size()) - 1);
        m_rows.append(QVector<ConsultingItemPtr>(items.cbegin() + old, items.cend()));
        endInsertRows();
        // The former last row now has a line under it. Named, the change repaints that
        // row; unnamed, it could have changed any row's height, and the view measured
        // every row again, so a page at row 10,000 cost what the list holds.
        const QModelIndex formerLast = index(first - 1);
        Q_EMIT dataChanged(formerLast, formerLast, {IsLastRole});
        return;
    }
    beginResetModel();
    m_rows = QVector<ConsultingItemPtr>(items.cbegin(), items.cend());
    m_decoded.clear();
    endResetModel();
}

ConsultingItemPtr JRConsultingListModel::itemAtRow(int row) const
{
    const int i = articleOfRow(row);
    return (i >= 0 && i < m_rows.size()) ? m_rows.at(i) : nullptr;
}

bool JRConsultingListModel::refreshItem(const ConsultingItemPtr &item)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i) == item) {
            m_decoded.remove(i);
            const QModelIndex idx = index(rowOfArticle(i));
            Q_EMIT dataChanged(idx, idx);
            return true;
        }
    }
    return false;
}

int JRConsultingListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headerRows() + int(m_rows.size());
}

QVariant JRConsultingListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int i = articleOfRow(index.row());
    if (role == IsHeaderRole)
        return i < 0;
    if (i < 0 && role == Qt::AccessibleTextRole)
        return QStringLiteral("轮播图");
    if (i < 0 || i >= m_rows.size())
        return {};
    const ConsultingItemPtr &item = m_rows.at(i);
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
    case Qt::AccessibleTextRole:
        return decoded(i).title;
    case DetailRole:
        return decoded(i).detail;
    case ImageUrlRole:
        return decoded(i).image;
    case IsLastRole:
        return i == m_rows.size() - 1;
    case Qt::AccessibleDescriptionRole: {
        // The painted lines under the title: summary, read count, date.
        QStringList parts;
        const QString detail = decoded(i).detail;
        if (!detail.isEmpty())
            parts << detail;
        const QString hits = item ? item->Hits() : QString();
        if (!hits.isEmpty())
            parts << QStringLiteral("阅读%1次").arg(hits);
        const QString date = item ? item->PubDate() : QString();
        if (!date.isEmpty())
            parts << date;
        return parts.join(QStringLiteral("，"));
    }
    default:
        return {};
    }
}

Qt::ItemFlags JRConsultingListModel::flags(const QModelIndex &index) const
{
    if (articleOfRow(index.row()) < 0)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------- cell

JRConsultingCell::JRConsultingCell(QAbstractItemView *view)
    : QStyledItemDelegate(view), m_view(view), m_texts(4 * 256)
{
    // Some screens of rows (in KiB, a thumbnail being some 75 at twice the density),
    // enough for a flick back up over what a flick down showed: a long list keeps no
    // picture per row it once showed.
    m_thumbs.setMaxCost(8 * 1024);
    const QImage placeholder = JRImagesRepository::sharedInstance().consultingMenuImage();
    if (!placeholder.isNull())
        m_placeholder = jr::fittedPixmap(placeholder, QSize(79, 59), 2.0, Qt::KeepAspectRatioByExpanding);
    m_hitIcon = jr::news::newsPixmap(QStringLiteral("pingluncount_a"), QSize(10, 7));
    jr::ImageLoader::shared()->repaintWhenFailuresForgotten(view);
}

// Made once: every row's paint asks for them.
QFont JRConsultingCell::titleFont()
{
    static const QFont font = jr::appFont(15);
    return font;
}

QFont JRConsultingCell::smallFont()
{
    static const QFont font = jr::appFont(12);
    return font;
}

JRConsultingCell::Layout JRConsultingCell::layoutForWidth(qreal W)
{
    Layout l;
    l.imageBack = QRectF(8, 10, 81, 61);
    l.image = QRectF(9, 11, 79, 59);
    l.title = QRectF(l.imageBack.right() + 7, l.imageBack.top() - 10, W - 16 - 81 - 7, 25);
    l.detail = QRectF(l.title.x(), l.title.bottom() + 1, W - 104, 34);
    l.hitIcon = QRectF(l.title.x(), 1 + 59 + 5, 10, 7);
    l.hitLabel = QRectF(l.hitIcon.right() + 7, l.hitIcon.y() - 6, 100, 20);
    l.date = QRectF(W - 82, l.hitLabel.y(), 74, 20);
    l.line = QRectF(5, 81, W - 10, 1);
    return l;
}

QSize JRConsultingCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(JRConsultingListModel::IsHeaderRole).toBool()) {
        const auto *model = qobject_cast<const JRConsultingListModel *>(index.model());
        return QSize(option.rect.width(), model ? model->headerHeight() : 0);
    }
    return QSize(option.rect.width(), kRowHeight);
}

QPixmap JRConsultingCell::thumbnail(const QUrl &url, const QSize &size, bool ahead) const
{
    if (!url.isValid())
        return {};
    if (QPixmap *cached = m_thumbs.object(url))
        return *cached;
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
    QPointer<QAbstractItemView> view = m_view;
    auto *self = const_cast<JRConsultingCell *>(this);
    // At the screen's density: twice it held four times the pixels on a plain screen.
    const qreal dpr = view ? view->devicePixelRatioF() : 2.0;
    const auto load = ahead ? &jr::ImageLoader::prefetchFittedImage : &jr::ImageLoader::loadFittedImage;
    (jr::ImageLoader::shared()->*load)(url, {size, dpr, Qt::KeepAspectRatioByExpanding}, self,
                                       [self, view](const QImage &image, const QUrl &loaded) {
        self->m_pending.remove(loaded);
        const bool shown = self->m_shownWithout.remove(loaded);
        if (image.isNull())
            return;
        auto *thumb = new QPixmap(QPixmap::fromImage(image));
        self->m_thumbs.insert(loaded, thumb, jr::kibibytesOf(*thumb));
        // The row keeps its thumbnail; the picture it was made of would otherwise stay
        // in memory for every row the reader passed.
        jr::ImageLoader::shared()->releaseFromMemory(loaded);
        if (!shown)
            return;
        jr::RefreshableListView::updateRowsInView(view, [&loaded](const QModelIndex &index) {
            return index.data(JRConsultingListModel::ImageUrlRole).toUrl() == loaded;
        });
    });
    if (QPixmap *cached = m_thumbs.object(url)) // answered from a cache at once
        return *cached;
    return {};
}

void JRConsultingCell::prepare(const QModelIndex &index) const
{
    if (!index.data(JRConsultingListModel::IsHeaderRole).toBool())
        thumbnail(index.data(JRConsultingListModel::ImageUrlRole).toUrl(), layoutForWidth(0).image.size().toSize(), true);
}

void JRConsultingCell::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(JRConsultingListModel::IsHeaderRole).toBool())
        return;
    const QRectF r = option.rect;
    const Layout l = layoutForWidth(r.width());
    p->save();
    p->translate(r.topLeft());
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);

    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(QRectF(0, 0, r.width(), r.height()), selected ? QColor(0xed, 0xed, 0xed) : QColor(Qt::white));
    if (selected) {
        p->fillRect(QRectF(5, 81.5, r.width() - 10, 0.5), QColor(0x29, 0x62, 0xa9));
    } else if (!index.data(JRConsultingListModel::IsLastRole).toBool()) {
        QLinearGradient g(l.line.topLeft(), l.line.bottomLeft());
        g.setColorAt(0, QColor(0xca, 0xca, 0xca));
        g.setColorAt(1, Qt::white);
        p->fillRect(l.line, g);
    }

    // Thumbnail in its frame.
    QPainterPath frame;
    frame.addRoundedRect(l.imageBack, 2, 2);
    p->fillPath(frame, QColor(0xe6, 0xe6, 0xe6));
    const QUrl url = index.data(JRConsultingListModel::ImageUrlRole).toUrl();
    const QPixmap thumb = thumbnail(url, l.image.size().toSize());
    if (thumb.isNull() && m_pending.contains(url))
        m_shownWithout.insert(url);
    const QPixmap &shown = thumb.isNull() ? m_placeholder : thumb;
    if (!shown.isNull())
        p->drawPixmap(l.image, shown, QRectF(shown.rect()));

    // Title, one line; summary, two lines at most, 3 points apart. Both fitted and laid
    // out once per text, font and width: a step of the wheel paints rows it painted before.
    const QFont title = titleFont();
    p->setFont(title);
    p->setPen(QColor(0x22, 0x22, 0x22));
    m_texts.draw(p, l.title, Qt::AlignLeft | Qt::AlignVCenter, index.data(JRConsultingListModel::TitleRole).toString(),
                 jr::FittedTexts::Fit::OneLine);
    const QFont small = smallFont();
    p->setFont(small);
    p->setPen(QColor(0x99, 0x99, 0x99));
    const QFontMetricsF sfm(small);
    // Down to the row's bottom: the two lines are never clipped, whatever the face's height.
    const QRectF summary(l.detail.topLeft(), QSizeF(l.detail.width(), r.height() - l.detail.top()));
    m_texts.draw(p, summary, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 index.data(JRConsultingListModel::DetailRole).toString(), jr::FittedTexts::Fit::Wrapped, 2, 3);

    // Read count and date on the bottom line.
    p->drawPixmap(l.hitIcon, m_hitIcon, QRectF(m_hitIcon.rect()));
    p->setPen(QColor(0xae, 0xae, 0xae));
    const auto *model = qobject_cast<const JRConsultingListModel *>(index.model());
    const ConsultingItemPtr record = model ? model->itemAtRow(index.row()) : nullptr;
    const qreal lineHeight = sfm.height();
    const QRectF hit(l.hitLabel.x(), l.hitIcon.center().y() - lineHeight / 2, l.hitLabel.width(), lineHeight);
    m_texts.draw(p, hit, Qt::AlignLeft | Qt::AlignVCenter, record ? record->Hits() : QString(),
                 jr::FittedTexts::Fit::OneLine);
    // The date ends 8 points from the right edge, however long the server writes it.
    const QString date = record ? record->PubDate() : QString();
    const QRectF dateLine(0, hit.y(), kUnbounded, lineHeight);
    const qreal dateWidth = m_texts.width(p, dateLine.size(), Qt::AlignLeft | Qt::AlignVCenter, date);
    m_texts.draw(p, dateLine.translated(qMin(l.date.x(), r.width() - 8 - dateWidth), 0),
                 Qt::AlignLeft | Qt::AlignVCenter, date, jr::FittedTexts::Fit::OneLine);
    p->restore();
}

// ---------------------------------------------------------------- view

JRConsultingListView::JRConsultingListView(QWidget *parent) : jr::RefreshableListView(parent)
{
    // The header row is taller than the article rows.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    // The line under the last row only.
    setHeightKeepingRoles({JRConsultingListModel::IsLastRole});
}

void JRConsultingListView::setHeaderWidget(QWidget *header)
{
    m_header = header;
    if (header) {
        // On the rows, so a scroll moves it with them in one blit; laid over them from
        // outside, it made every scroll repaint the whole list. With the colours it has
        // outside a list, not the rows' own.
        header->setParent(viewport());
        header->setBackgroundRole(QPalette::Window);
        header->setForegroundRole(QPalette::WindowText);
        header->show();
        placeHeader();
    }
}

void JRConsultingListView::placeHeader()
{
    if (!m_header || !model() || model()->rowCount() == 0)
        return;
    const QRect r = visualRect(model()->index(0, 0));
    const QRect target(0, r.top(), viewport()->width(), m_header->height());
    if (m_header->geometry() != target)
        m_header->setGeometry(target);
}

void JRConsultingListView::updateGeometries()
{
    jr::RefreshableListView::updateGeometries();
    placeHeader();
}

void JRConsultingListView::scrollContentsBy(int dx, int dy)
{
    jr::RefreshableListView::scrollContentsBy(dx, dy);
    placeHeader();
}

void JRConsultingListView::resizeEvent(QResizeEvent *event)
{
    jr::RefreshableListView::resizeEvent(event);
    placeHeader();
}

QModelIndex JRConsultingListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The carousel's row is no row to stand on, and the view leaves a Home that
    // names it where it was: Home goes to the first article.
    if (action == MoveHome && model()) {
        for (int row = 0; row < model()->rowCount(); ++row) {
            const QModelIndex index = model()->index(row, 0);
            if (index.flags() & Qt::ItemIsEnabled)
                return index;
        }
    }
    return jr::RefreshableListView::moveCursor(action, modifiers);
}

void JRConsultingListView::keyPressEvent(QKeyEvent *event)
{
    jr::RefreshableListView::keyPressEvent(event);
    // ...and shows the carousel above it, as the top of the list does.
    if (event->key() == Qt::Key_Home && event->isAccepted())
        scrollToTop();
}
