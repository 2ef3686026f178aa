/*
 * Draws comment rows (avatar, name, date, wrapped remark and a separator line) both in a
 * standalone widget and through a list delegate over a model filled from a comment manager. The
 * static layout and paint functions are shared: the widget paints from paintEvent with its own
 * avatar, and the delegate passes one from its per-URL cache. Row height comes from the decoded
 * remark measured at width W - 76 and capped at 400. The painted text box stops at 300, where a
 * fitted prefix with an ellipsis replaces the remark. Avatars load through jr::ImageLoader and are
 * drawn round.
 */
#include "news/screens/JRConsultingCommentCell.h"

#include "ui/widgets/JRDrawing.h"

#include "news/core/JRCommentManger.h"
#include "news/core/NewsText.h"
#include "platform/widgets/ImageLoader.h"
#include "ui/widgets/JRImagesRepository.h"

#include <QAbstractItemView>
#include <QCache>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// AvatarUrlRole carries the record's head image URL, which the delegate uses to look up or request
// the avatar.
enum { ItemPtrRole = Qt::UserRole + 1, AvatarUrlRole };

QImage placeholderAvatar()
{
    return JRImagesRepository::sharedInstance().AvatarMenuImage();
}

} // namespace

// ---------------------------------------------------------------- cell

JRConsultingCommentCell::JRConsultingCommentCell(QWidget *parent) : QWidget(parent)
{
    // Until setItem loads a picture, the widget shows the round placeholder.
    m_avatar = roundAvatar(placeholderAvatar());
}

QFont JRConsultingCommentCell::nameFont()
{
    QFont f;
    f.setPixelSize(12);
    return f;
}

QFont JRConsultingCommentCell::textFont()
{
    QFont f;
    f.setPixelSize(15);
    return f;
}

QString JRConsultingCommentCell::nameText(const ConsultingCommentItem *item)
{
    return item ? jr::news::decodeServerText(item->UserName()) : QString();
}

QString JRConsultingCommentCell::remarkText(const ConsultingCommentItem *item)
{
    return item ? jr::news::decodeServerText(item->Remark()) : QString();
}

// Wrapping anywhere as well as at words lets a long run without spaces break, and measuring and
// drawing use the same flags so the measured height matches what is painted.
constexpr int kTextWrap = Qt::TextWordWrap | Qt::TextWrapAnywhere;
constexpr qreal kTextBoxLimit = 300;

static qreal measuredTextHeight(const QString &text, qreal width, qreal limit)
{
    if (text.isEmpty())
        return 0;
    const QFontMetricsF fm(JRConsultingCommentCell::textFont());
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, limit), kTextWrap, text);
    // Rounded up and clamped: a text measuring 412.3 with a limit of 400 gives 400.
    return qMin(limit, std::ceil(r.height()));
}

// The text as it fits a box of that size: whole, or its longest beginning that
// fits with "…" after it, so that no line is ever cut through.
static QString fittedTextUncached(const QString &text, qreal width, qreal height)
{
    // The limit is huge so the text's real height is compared with the box, not a height already
    // clamped to it.
    const auto fits = [&](const QString &t) { return measuredTextHeight(t, width, 100000) <= height; };
    if (text.isEmpty() || fits(text))
        return text;
    const QString ellipsis(QChar(0x2026));
    // Binary search for the longest prefix length lo whose trimmed text plus the ellipsis still
    // fits; lo always fits and hi never exceeds the answer.
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        // Rounding mid up makes every step move: with lo 0 and hi 1, mid is 1, so the loop cannot
        // stall.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(QStringView(text).left(mid).trimmed().toString() + ellipsis))
            lo = mid;
        else
            hi = mid - 1;
    }
    // Never half of a character that takes two code units.
    if (lo > 0 && text.at(lo - 1).isHighSurrogate())
        --lo;
    // When not even one character fits, lo is 0 and the ellipsis alone is shown.
    return QStringView(text).left(lo).trimmed().toString() + ellipsis;
}

// The search measures a long text some ten times (milliseconds): a row painted again,
// as on every step of a scroll, takes the text found before.
static QString fittedText(const QString &text, qreal width, qreal height)
{
    // Shared by every cell and delegate, it holds 128 entries, since each string is inserted at
    // the default cost of 1.
    static QCache<QString, QString> fitted(128);
    // Width and height are in the key, so after a resize the text is fitted again rather than
    // reused from the old size.
    const QString key = QString::number(width) + QLatin1Char('x') + QString::number(height) + QLatin1Char(':') + text;
    if (const QString *known = fitted.object(key))
        return *known;
    const QString shown = fittedTextUncached(text, width, height);
    fitted.insert(key, new QString(shown));
    return shown;
}

// The row height for a text of that measured height (at most 400): 67 for the
// avatar, or the text under the name and 10 below it when that is more. A second
// line ends below 67 though it is no higher than the avatar.
static qreal rowHeightFor(qreal textHeight)
{
    // 43 is the name's top 8, its height 20, the gap of 5 and 10 below the text; a text 60 high
    // gives a row of 103 when that beats the avatar's height.
    return qMax(JRConsultingCommentCell::kAvatarSize + 18, textHeight + 43);
}

qreal JRConsultingCommentCell::heightOfConsultingComment(const ConsultingCommentItem *item, qreal W)
{
    // Measured with the same 400 limit as layoutOf, so the height a list reserves matches where
    // the painted line falls.
    return rowHeightFor(measuredTextHeight(remarkText(item), W - 76, 400));
}

// The layout for an already decoded remark: painting decodes and measures it once.
static JRConsultingCommentCell::Layout layoutOf(const ConsultingCommentItem *item, const QString &remark, qreal W)
{
    constexpr qreal kAvatarSize = JRConsultingCommentCell::kAvatarSize;
    JRConsultingCommentCell::Layout l;
    l.avatar = QRectF(10, 8, kAvatarSize, kAvatarSize);
    // The date ends 10 points from the right edge whatever the width, and takes
    // what its text needs when that is more than 100 (a time of day after the date).
    const qreal dateWidth = qMax<qreal>(100, std::ceil(QFontMetricsF(JRConsultingCommentCell::nameFont())
                                                             .horizontalAdvance(item ? item->CreateDate() : QString())) + 1);
    // The name takes what is left: the width less 10 on each side, the avatar, the 7-point gap and
    // the date.
    l.name = QRectF(10 + kAvatarSize + 7, 8, W - 20 - kAvatarSize - 7 - dateWidth, 20);
    l.date = QRectF(l.name.right(), 8, dateWidth, l.name.height());
    // One measurement serves both limits: the text box stops at 300, the row at 400.
    const qreal textHeight = measuredTextHeight(remark, W - 76, 400);
    // The same width W - 76 that sized the row, so the height agrees with the text drawn in it.
    l.text = QRectF(l.name.x(), l.name.bottom() + 5, W - 76, qMin<qreal>(kTextBoxLimit, textHeight));
    // The line sits on the row's last pixel row, as rowHeightFor computed it.
    l.line = QRectF(5, rowHeightFor(textHeight) - 1, W - 10, 1);
    return l;
}

// Below the box's limit the text was measured whole and fits as it is.
static QString shownText(const QString &remark, const JRConsultingCommentCell::Layout &l)
{
    // Only a text whose measured height reached the 300 cap can overflow its box, so only then is
    // the fitted text looked up.
    return l.text.height() < kTextBoxLimit ? remark : fittedText(remark, l.text.width(), l.text.height());
}

QString JRConsultingCommentCell::shownRemark(const ConsultingCommentItem *item, qreal W)
{
    const QString remark = remarkText(item);
    const Layout l = layoutOf(item, remark, W);
    return shownText(remark, l);
}

JRConsultingCommentCell::Layout JRConsultingCommentCell::layoutFor(const ConsultingCommentItem *item, qreal W)
{
    return layoutOf(item, remarkText(item), W);
}

QPixmap JRConsultingCommentCell::roundAvatar(const QImage &image, qreal dpr)
{
    return jr::roundImage(image, kAvatarSize, dpr, 1.0, Qt::white, QColor(0xdd, 0xdd, 0xdd));
}

void JRConsultingCommentCell::paint(QPainter &p, const QRectF &row, const ConsultingCommentItem *item,
                                    const QPixmap &avatar)
{
    const QString remark = remarkText(item);
    const Layout l = layoutOf(item, remark, row.width());
    p.save();
    p.translate(row.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!avatar.isNull())
        p.drawPixmap(l.avatar, avatar, QRectF(avatar.rect()));

    p.setFont(nameFont());
    p.setPen(QColor(0x26, 0x60, 0xac));
    const QFontMetricsF nfm(nameFont());
    // The name is cut to one line with an ellipsis at the right, leaving the date its space.
    p.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, nfm.elidedText(nameText(item), Qt::ElideRight, l.name.width()));
    p.setPen(QColor(0xbe, 0xbe, 0xbe));
    p.drawText(l.date, Qt::AlignRight | Qt::AlignVCenter,
               nfm.elidedText(item ? item->CreateDate() : QString(), Qt::ElideRight, l.date.width()));

    p.setFont(textFont());
    p.setPen(Qt::black);
    p.drawText(l.text, Qt::AlignLeft | Qt::AlignTop | kTextWrap, shownText(remark, l));

    QLinearGradient g(l.line.topLeft(), l.line.bottomLeft());
    g.setColorAt(0, QColor(0xca, 0xca, 0xca));
    g.setColorAt(1, Qt::white);
    p.fillRect(l.line, g);
    p.restore();
}

void JRConsultingCommentCell::setItem(const ConsultingCommentItemPtr &item)
{
    m_item = item;
    m_loaded = false;
    m_avatar = roundAvatar(placeholderAvatar());
    // The remark sets the row's height, so the layout is asked for again.
    updateGeometry();
    update();
    const QUrl url(item ? item->HeadImg() : QString());
    if (!url.isValid() || url.isEmpty())
        return;
    // The callback compares the record it asked for with the one now held, so an avatar arriving
    // after setItem was called again is dropped.
    const ConsultingCommentItemPtr asked = item;
    jr::ImageLoader::shared()->loadImage(url, this, [this, asked](const QImage &image, const QUrl &) {
        if (asked != m_item || image.isNull())
            return;
        m_avatar = roundAvatar(image);
        m_loaded = true;
        update();
    }, avatarPixels());
}

QSize JRConsultingCommentCell::sizeHint() const
{
    // Before the widget has a width, its height is measured at 320.
    const int w = width() > 0 ? width() : 320;
    return QSize(w, int(std::ceil(heightOfConsultingComment(m_item, w))));
}

void JRConsultingCommentCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_item.get(), m_avatar);
}

// ---------------------------------------------------------------- model

JRCommentListModel::JRCommentListModel(JRCommentManger *manager, QObject *parent)
    : QAbstractListModel(parent), m_manager(manager)
{
}

void JRCommentListModel::reloadData()
{
    const QList<ConsultingCommentItemPtr> items = m_manager ? m_manager->InfoList() : QList<ConsultingCommentItemPtr>();
    // The rows grow in place only when every current record is still at its index and more follow;
    // an empty list or any change resets.
    bool grew = items.size() > m_items.size() && !m_items.isEmpty();
    for (int i = 0; grew && i < m_items.size(); ++i)
        grew = items.at(i) == m_items.at(i);
    if (grew) {
        // New rows start at the old count, so the rows already shown and the scroll position stay.
        beginInsertRows({}, int(m_items.size()), int(items.size()) - 1);
        m_items = items;
        endInsertRows();
        return;
    }
    beginResetModel();
    m_items = items;
    endResetModel();
}

ConsultingCommentItemPtr JRCommentListModel::itemAtRow(int row) const
{
    return (row >= 0 && row < m_items.size()) ? m_items.at(row) : nullptr;
}

int JRCommentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant JRCommentListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index or a row out of range yields no record, so every role answers empty.
    const ConsultingCommentItemPtr item = itemAtRow(index.row());
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return JRConsultingCommentCell::remarkText(item.get());
    // Reads as the name, a full-width colon, then the remark.
    case Qt::AccessibleTextRole:
        // Who wrote it comes first, as on screen.
        return QStringLiteral("%1：%2").arg(JRConsultingCommentCell::nameText(item.get()),
                                           JRConsultingCommentCell::remarkText(item.get()));
    case Qt::AccessibleDescriptionRole:
        return item->CreateDate();
    case AvatarUrlRole:
        return QUrl(item->HeadImg());
    default:
        return {};
    }
}

// ---------------------------------------------------------------- delegate

JRConsultingCommentDelegate::JRConsultingCommentDelegate(QAbstractItemView *view)
    : QStyledItemDelegate(view), m_view(view)
{
    // 300 avatars, since each is inserted without a cost and counts 1.
    m_avatars.setMaxCost(300);
    m_placeholder = JRConsultingCommentCell::roundAvatar(placeholderAvatar());
    jr::ImageLoader::shared()->repaintWhenFailuresForgotten(view);
}

QPixmap JRConsultingCommentDelegate::avatar(const QUrl &url) const
{
    if (!url.isValid() || url.isEmpty())
        return m_placeholder;
    if (QPixmap *cached = m_avatars.object(url))
        return *cached;
    // A picture that failed is asked again once the loader lets it go (failuresForgotten).
    if (!m_pending.contains(url) && !jr::ImageLoader::shared()->hasFailed(url)) {
        m_pending.insert(url);
        auto *self = const_cast<JRConsultingCommentDelegate *>(this);
        QPointer<QAbstractItemView> view = m_view;
        jr::ImageLoader::shared()->loadImage(url, self, [self, view](const QImage &image, const QUrl &loaded) {
            self->m_pending.remove(loaded);
            if (image.isNull())
                return;
            self->m_avatars.insert(loaded, new QPixmap(JRConsultingCommentCell::roundAvatar(image)));
            // The whole viewport repaints, since any visible row may share the URL.
            if (view)
                view->viewport()->update();
        }, JRConsultingCommentCell::avatarPixels());
        // The loader may answer at once from its own cache, filling the entry before this call
        // returns.
        if (QPixmap *cached = m_avatars.object(url))
            return *cached;
    }
    return m_placeholder;
}

void JRConsultingCommentDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const auto *model = qobject_cast<const JRCommentListModel *>(index.model());
    const ConsultingCommentItemPtr item = model ? model->itemAtRow(index.row()) : nullptr;
    if (!item)
        return;
    JRConsultingCommentCell::paint(*painter, QRectF(option.rect), item.get(),
                                   avatar(index.data(AvatarUrlRole).toUrl()));
}

QSize JRConsultingCommentDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const JRCommentListModel *>(index.model());
    const ConsultingCommentItemPtr item = model ? model->itemAtRow(index.row()) : nullptr;
    qreal width = option.rect.width();
    // The viewport's width is preferred once known; otherwise the option's rect width is used.
    if (m_view && m_view->viewport()->width() > 0)
        width = m_view->viewport()->width();
    return QSize(int(width), int(std::ceil(JRConsultingCommentCell::heightOfConsultingComment(item.get(), width))));
}
