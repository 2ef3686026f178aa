#include "course/screens/JRLearnClassViewController.h"

#include "account/core/JRCenterInfo.h"
#include "course/core/JRCourseManger.h"
#include "course/core/JRLearningManger.h"
#include "course/screens/CourseHooks.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/core/JRColor.h"
#include "ui/views/JREmptyStateViews.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRImagesRepository.h"
#include "ui/widgets/JRTapGesture.h"

#include <QAbstractListModel>
#include <QCache>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVariantAnimation>
#include <QtMath>

#include <cmath>

namespace {
constexpr int kInset = 10;
constexpr int kSpacing = 5;
constexpr int kCardHeight = 100;
constexpr int kLineSpacing = 8;
// A toast that says why something failed stays long enough to be read.
constexpr double kReasonToastDelay = 2.5;
const QString kNoClassText = QString::fromUtf8("该系列还不存在课件班");
const QString kLessonsFailedText = QString::fromUtf8("获取课件失败！");

QFont yaHei(int px)
{
    QFont f(QStringLiteral("MicrosoftYaHei"));
    f.setPixelSize(px);
    return f;
}

// The picture of a pressed card, drawn over the list so it can grow past the card's edges.
class CardLift : public QWidget {
public:
    CardLift(QWidget *host, const QPixmap &picture) : QWidget(host), m_picture(picture)
    {
        setObjectName(QStringLiteral("cardLift"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

// Pictures fitted to cards, for some screens of cards: a card coming back into view
// takes the one its class had when it was last seen, without loading its picture again
// (a flick back up goes over what the flick down showed). Bounded, so the grid holds
// as much however far it is scrolled. `source` names the picture: its address, or the
// placeholder's key.
QCache<QString, QPixmap> &fittedCards()
{
    static QCache<QString, QPixmap> fitted(16 * 1024); // KB
    return fitted;
}

QString fittedKey(const QString &source, const QSize &size, qreal dpr)
{
    return QStringLiteral("%1 %2x%3 %4").arg(source).arg(size.width()).arg(size.height()).arg(dpr);
}

QPixmap keptCardPicture(const QString &source, const QSize &size, qreal dpr)
{
    const QPixmap *hit = fittedCards().object(fittedKey(source, size, dpr));
    return hit ? *hit : QPixmap();
}

QPixmap keepCardPicture(const QString &source, const QPixmap &made, const QSize &size, qreal dpr)
{
    if (!made.isNull())
        fittedCards().insert(fittedKey(source, size, dpr), new QPixmap(made), jr::kibibytesOf(made));
    return made;
}

QPixmap fittedCardPicture(const QString &source, const QImage &image, const QSize &size, qreal dpr)
{
    const QPixmap kept = keptCardPicture(source, size, dpr);
    if (!kept.isNull())
        return kept;
    return keepCardPicture(source, jr::fittedPixmap(image, size, dpr, Qt::KeepAspectRatioByExpanding), size, dpr);
}

bool networkReachable(const jr::Notification &note)
{
    const auto status = JRReachabilityManger::statusFromUserInfo(note.userInfo);
    return status ? *status != JRReachabilityManger::NotReachable
                  : JRReachabilityManger::sharedInstance()->lastKnownHasNetWork();
}
} // namespace

// ---- card -----------------------------------------------------------------------

JRLearnMenuCell::JRLearnMenuCell(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // A click focuses any card; Tab stops at one card of the grid only (see the grid).
    setFocusPolicy(Qt::ClickFocus);
    m_scaleAnimation = new QVariantAnimation(this);
    m_scaleAnimation->setDuration(kPressMs);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setScale(value.toReal()); });
    // A click made by a call (a reader's press) paints the card down before it says so.
    connect(this, &QAbstractButton::pressed, this, &JRLearnMenuCell::followDown);
}

bool JRLearnMenuCell::event(QEvent *e)
{
    const bool handled = QAbstractButton::event(e);
    // The card covers itself (see paintEvent); set once polished, as polishing clears it.
    // It shows no hover either: the style's hover would repaint the card the rows
    // bring under a still pointer, for nothing seen.
    if (e->type() == QEvent::Polish) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_Hover, false);
    }
    // Follows the button's down state, however it changed: a release off the card
    // sets it up again without a "released" signal, pages taking the press for a drag
    // with an event of their own. Never from inside a paint: the lift is a sibling
    // being painted.
    if (isDown() != m_lifted && e->type() != QEvent::Paint)
        followDown();
    return handled;
}

void JRLearnMenuCell::followDown()
{
    if (isDown() == m_lifted)
        return;
    m_lifted = isDown();
    animateScale(m_lifted ? kPressedScale : 1.0);
}

JRLearnMenuCell::~JRLearnMenuCell()
{
    delete m_lift;
}

void JRLearnMenuCell::animateScale(qreal to)
{
    {
        // A stopped animation reports its value at the old end time as the ends change:
        // that would drop the lift and grab it again in passing.
        const QSignalBlocker quiet(m_scaleAnimation);
        m_scaleAnimation->stop();
        m_scaleAnimation->setStartValue(m_scale);
        m_scaleAnimation->setEndValue(to);
    }
    m_scaleAnimation->start();
}

void JRLearnMenuCell::setScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    if (m_scale <= 1.0001) {
        delete m_lift;
    } else {
        if (!m_lift) {
            // Above the list's other rows, clipped only by the list itself.
            QWidget *host = window();
            for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
                if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
                    host = area->viewport();
                    break;
                }
            }
            m_lift = new CardLift(host, grab());
            m_lift->setAccessibleName(accessibleName());
            m_lift->show();
        }
        const QSizeF size = QSizeF(this->size()) * m_scale;
        const QPointF centre = QPointF(mapTo(m_lift->parentWidget(), QPoint(0, 0))) + QPointF(width(), height()) / 2;
        m_lift->setGeometry(QRectF(centre - QPointF(size.width(), size.height()) / 2, size).toRect());
        m_lift->raise();
    }
    Q_EMIT pressScaleChanged(m_scale);
}

void JRLearnMenuCell::updatCellWithCourseItem(const JRLearningClassCourseInfoItemPtr &item)
{
    // A card shown for another class starts at its own size.
    if (m_lift || m_scaleAnimation->state() == QAbstractAnimation::Running) {
        const QSignalBlocker quiet(m_scaleAnimation);
        m_scaleAnimation->stop();
        setScale(1.0);
    }
    m_item = item;
    m_fitted = QPixmap();
    m_nameWidth = -1;
    m_placeholder = JRImagesRepository::sharedInstance().defaultLearnUtinImage(item ? item->imageUnit() : QString());
    const QString name = item ? item->className() : QString();
    setAccessibleName(name);
    setToolTip(name);
    ++m_loadTicket;
    m_url = QUrl(item ? item->classImageUrl() : QString());
    m_loadAsked = false;
    // A class seen lately takes its fitted picture when painted; others load then, at
    // the size the card has by then (its line places it after this).
    update();
}

void JRLearnMenuCell::preparePicture()
{
    if (m_fitted.isNull() || m_fittedSize != size()) {
        if (keptCardPicture(m_url.toString(), size(), devicePixelRatioF()).isNull())
            loadPicture();
    }
}

void JRLearnMenuCell::loadPicture()
{
    if (!m_item || !m_url.isValid() || m_url.isEmpty() || m_loadAsked)
        return;
    m_loadAsked = true;
    const quint64 ticket = m_loadTicket;
    const QSize size = this->size();
    const qreal dpr = devicePixelRatioF();
    QPointer<JRLearnMenuCell> self(this);
    jr::ImageLoader::shared()->loadFittedImage(
        m_url, {size, dpr, Qt::KeepAspectRatioByExpanding}, this,
        [self, ticket, size, dpr](const QImage &image, const QUrl &loaded) {
            // A late picture never replaces the one of a newer class.
            if (!self || ticket != self->m_loadTicket || image.isNull())
                return;
            // The fitted copies hold it now: the loader's decoded copy would otherwise
            // stay for every class the grid passed.
            jr::ImageLoader::shared()->releaseFromMemory(loaded);
            const QPixmap fitted = keepCardPicture(loaded.toString(), QPixmap::fromImage(image), size, dpr);
            // Kept at this size only: the card asks again when it shows at another.
            self->m_loadAsked = false;
            if (self->size() == size && qFuzzyCompare(self->devicePixelRatioF(), dpr)) {
                self->m_fitted = fitted;
                self->m_fittedSize = size;
            } else {
                // Fitted for a size the card no longer has: painted, it asks again.
                self->m_fitted = QPixmap();
            }
            self->update();
        });
}

qreal JRLearnMenuCell::classInfolableHight() const
{
    const QFontMetricsF fm(yaHei(12));
    const QString name = m_item ? m_item->className() : QString();
    return fm.boundingRect(QRectF(0, 0, qMax(1, width() - 8), 1000), Qt::TextWordWrap, name).height();
}

void JRLearnMenuCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    const qreal dpr = devicePixelRatioF();
    if (m_fittedSize != size() || (!m_fitted.isNull() && m_fitted.devicePixelRatio() != dpr))
        m_fitted = QPixmap();
    if (m_fitted.isNull()) {
        m_fitted = keptCardPicture(m_url.toString(), size(), dpr);
        if (m_fitted.isNull()) {
            loadPicture(); // not kept at this size
            m_fitted = fittedCardPicture(QStringLiteral("#%1").arg(m_placeholder.cacheKey()), m_placeholder, size(), dpr);
        }
        m_fittedSize = size();
    }
    if (!m_fitted.isNull()) {
        // What a see-through picture lets through: the ground the card stands on.
        if (m_fitted.hasAlphaChannel())
            p.fillRect(r, palette().color(QPalette::Window));
        jr::drawPixmapInBands(p, QPointF(0, 0), m_fitted);
    } else {
        p.fillRect(r, colorWithHexString(QStringLiteral("5b7fb8")));
    }
    if (m_nameWidth != width()) {
        m_nameHeight = classInfolableHight();
        m_nameWidth = width();
    }
    const int h = qCeil(qMin(m_nameHeight, r.height() - 5));
    const QRect band(0, height() - h - 5, width(), h + 5);
    // The band's picture, stretched to it: darker towards the bottom, so the name
    // reads on any class picture.
    const QPixmap bandPicture = jr::pixmapNamed(QStringLiteral("lable"), band.size(), dpr);
    if (!bandPicture.isNull())
        p.drawPixmap(band.topLeft(), bandPicture);
    else
        p.fillRect(band, QColor(0, 0, 0, 102));
    p.setFont(yaHei(12));
    p.setPen(Qt::white);
    const QString name = m_item ? m_item->className() : QString();
    const QFontMetrics fm(yaHei(12));
    p.drawText(QRectF(band).adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               m_nameHeight >= r.height() - 5 ? fm.elidedText(name, Qt::ElideRight, int(band.width() * 3)) : name);
    if (hasFocus()) {
        // Dark round white dots: the ring shows on a light picture as on a dark one.
        p.setPen(QPen(palette().color(QPalette::Highlight), 3));
        p.drawRect(r.adjusted(1.5, 1.5, -1.5, -1.5));
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(r.adjusted(3.5, 3.5, -3.5, -3.5));
    }
}

// ---- header ---------------------------------------------------------------------

namespace {
// A label's text in `colour` on the ground's own colour, covering what lies under it:
// a header scrolled into view is painted once, by the label where it stands.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}
} // namespace

JRLearnOnlineHeaderView::JRLearnOnlineHeaderView(QWidget *parent) : QWidget(parent)
{
    // Opaque on the ground, as its labels are: the line under it paints only its margin.
    setAutoFillBackground(true);
    m_icon = new QLabel(this);
    m_icon->setAutoFillBackground(true);
    m_icon->setPixmap(jr::pixmapNamed(QStringLiteral("categoryHeader")).scaled(16, 16, Qt::KeepAspectRatio,
                                                                               Qt::SmoothTransformation));
    m_categoryLable = new QLabel(this);
    m_categoryLable->setFont(yaHei(16));
    m_categoryLable->setWordWrap(true);
    m_categoryLable->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Coloured by palette, not by a style sheet: a header comes into view at every few
    // notches of the wheel, and a styled label paints through the style sheet's rules.
    setTextColour(m_categoryLable, QColor(0x22, 0x22, 0x22));
    m_validLable = new QLabel(this);
    m_validLable->setFont(yaHei(13));
    m_validLable->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(m_validLable, QColor(0x99, 0x99, 0x99));
}

void JRLearnOnlineHeaderView::setPackage(const QString &name, const QString &validateDate)
{
    m_name = name;
    m_validateDate = validateDate;
    m_categoryLable->setToolTip(name);
    m_categoryLable->setAccessibleName(name);
    m_validLable->setText(QString::fromUtf8("有效期:") + validateDate);
    m_validLable->setAccessibleName(m_validLable->text());
    setAccessibleName(name);
    setAccessibleDescription(m_validLable->text());
    resizeEvent(nullptr);
}

namespace {
// Measured for every package of the grid as it is laid out: made once.
const QFontMetrics &nameMetrics()
{
    static const QFontMetrics metrics(yaHei(16));
    return metrics;
}
} // namespace

int JRLearnOnlineHeaderView::nameWidthFor(const QString &validText, int width)
{
    // The date keeps its whole text; the name has the rest of the line.
    static const QFontMetrics dateMetrics(yaHei(13));
    const int validWidth = qMax(120, dateMetrics.horizontalAdvance(validText) + 4);
    return qMax(40, width - 34 - validWidth - 20);
}

int JRLearnOnlineHeaderView::lineHeight(const QString &name)
{
    // Measured on the name itself: its glyphs may come from a taller fallback font.
    const QFontMetrics &fm = nameMetrics();
    return qMax(fm.lineSpacing(), fm.boundingRect(QRect(0, 0, 100000, 100000), 0, name + QStringLiteral("…")).height());
}

int JRLearnOnlineHeaderView::textHeightFor(const QString &text, int nameWidth)
{
    return nameMetrics().boundingRect(QRect(0, 0, nameWidth, 100000), Qt::TextWordWrap, text).height();
}

JRLearnOnlineHeaderView::NameLines JRLearnOnlineHeaderView::nameLinesFor(const QString &name, int nameWidth)
{
    // A header is measured again each time it scrolls into view: the packages seen
    // lately are kept.
    static QCache<QString, NameLines> measured(512);
    const QString key = QString::number(nameWidth) + u'|' + name;
    if (const NameLines *hit = measured.object(key))
        return *hit;
    const int line = lineHeight(name);
    const int twoLines = 2 * line + line / 2;
    NameLines lines{name, textHeightFor(name, nameWidth), line};
    if (lines.height > twoLines) {
        QString text = name;
        while (!text.isEmpty() && textHeightFor(text + QStringLiteral("…"), nameWidth) > twoLines)
            text.chop(1);
        lines.text = text + QStringLiteral("…");
        lines.height = textHeightFor(lines.text, nameWidth);
    }
    measured.insert(key, new NameLines(lines));
    return lines;
}

int JRLearnOnlineHeaderView::heightFor(const QString &name, const QString &validateDate, int width)
{
    const int nameWidth = nameWidthFor(QString::fromUtf8("有效期:") + validateDate, width);
    // A name on one line needs no wrapping measured.
    if (nameMetrics().horizontalAdvance(name) <= nameWidth)
        return kHeight;
    const NameLines lines = nameLinesFor(name, nameWidth);
    return lines.height < lines.line * 3 / 2 ? kHeight : 10 + lines.height + 4;
}

int JRLearnOnlineHeaderView::heightForWidth(int width) const
{
    return heightFor(m_name, m_validateDate, width);
}

void JRLearnOnlineHeaderView::resizeEvent(QResizeEvent *)
{
    const int w = width(), h = height();
    m_icon->setGeometry(10, 12, 16, 16);
    const int nameWidth = nameWidthFor(m_validLable->text(), w);
    const int validWidth = w - 34 - nameWidth - 20;
    m_validLable->setGeometry(w - 10 - validWidth, 12, validWidth, kHeight - 15);
    const NameLines lines = nameLinesFor(m_name, nameWidth);
    const QString &text = lines.text;
    const int textHeight = lines.height;
    if (h > kHeight) {
        m_categoryLable->setGeometry(34, 10, nameWidth, textHeight);
    } else {
        // One line in the 20 points under the top 10, grown upwards when its glyphs need more.
        const int labelHeight = qMin(kHeight, qMax(kHeight - 10, textHeight));
        m_categoryLable->setGeometry(34, kHeight - labelHeight, nameWidth, labelHeight);
    }
    m_categoryLable->setText(text);
}

// ---- rows -----------------------------------------------------------------------

// The grid's lines: a package's header, then its cards, one line of one, two or three.
// They are the list's rows; each knows its height at the width laid out last.
class JRLearnGridRows : public QAbstractListModel {
public:
    enum Kind { HeaderLine = 0, CardLine = 1 };
    struct Line {
        int section = 0;
        Kind kind = HeaderLine;
        int first = 0;     // the first card's row in its package
        int count = 0;     // cards on the line
        int types[3] = {1, 1, 1};
        bool lastOfSection = false;
    };

    using QAbstractListModel::QAbstractListModel;

    // The packages as the grid shows them; the cards of a package without classes are its placeholder.
    void setPackages(QList<JRLearningClassItemPtr> packages, QList<QList<JRLearningClassCourseInfoItemPtr>> cards,
                     QList<Line> lines, QList<int> headerRows)
    {
        beginResetModel();
        m_packages = std::move(packages);
        m_cards = std::move(cards);
        m_lines = std::move(lines);
        m_headerRows = std::move(headerRows);
        m_heights = QList<int>(m_lines.size(), 0);
        endResetModel();
    }
    void setHeights(QList<int> heights) { m_heights = std::move(heights); }

    const Line &line(int row) const { return m_lines.at(row); }
    const QList<Line> &lines() const { return m_lines; }
    int headerRow(int section) const { return section >= 0 && section < m_headerRows.size() ? m_headerRows.at(section) : -1; }
    // The next line of cards from `row` going by `step` (1 or -1), past a header; -1 at the end.
    int cardLineFrom(int row, int step) const
    {
        for (row += step; row >= 0 && row < m_lines.size(); row += step)
            if (m_lines.at(row).kind == CardLine)
                return row;
        return -1;
    }
    int sectionCount() const { return int(m_packages.size()); }
    int cardCount(int section) const { return int(m_cards.value(section).size()); }
    JRLearningClassItemPtr package(int section) const { return m_packages.value(section); }
    JRLearningClassCourseInfoItemPtr card(int section, int row) const
    {
        return section >= 0 && section < m_cards.size() ? m_cards.at(section).value(row) : nullptr;
    }
    // The row of the line showing card `row` of package `section`, or -1.
    int lineOf(int section, int row) const
    {
        int at = headerRow(section);
        if (at < 0)
            return -1;
        for (++at; at < m_lines.size() && m_lines.at(at).section == section; ++at) {
            const Line &l = m_lines.at(at);
            if (row >= l.first && row < l.first + l.count)
                return at;
        }
        return -1;
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_lines.size())
            return {};
        const Line &l = m_lines.at(index.row());
        switch (role) {
        case Qt::SizeHintRole:
            return QSize(1, m_heights.value(index.row()));
        case Qt::AccessibleTextRole: {
            // What a reader hears of a line not in view: its package, or its classes.
            if (l.kind == HeaderLine)
                return m_packages.at(l.section)->ProductName();
            QStringList names;
            for (int k = 0; k < l.count; ++k)
                if (const auto cls = card(l.section, l.first + k))
                    names << cls->className();
            return names.join(QStringLiteral("、"));
        }
        case Qt::AccessibleDescriptionRole:
            return l.kind == HeaderLine ? QString::fromUtf8("有效期:") + m_packages.at(l.section)->ValidateDate()
                                        : m_packages.at(l.section)->ProductName();
        default:
            return {};
        }
    }

private:
    QList<JRLearningClassItemPtr> m_packages;
    QList<QList<JRLearningClassCourseInfoItemPtr>> m_cards;
    QList<Line> m_lines;
    QList<int> m_headerRows;
    QList<int> m_heights;
};

namespace {

// The widget lent to a line in view: a header, or up to three cards side by side.
class GridLine : public QWidget {
public:
    GridLine(int kind, QWidget *parent) : QWidget(parent)
    {
        // Opaque, on the ground's colour, with opaque cards: a strip scrolled into view
        // is painted once, by what shows there, not by every layer under it too.
        setAutoFillBackground(true);
        if (kind == JRLearnGridRows::HeaderLine) {
            header = new JRLearnOnlineHeaderView(this);
        } else {
            for (auto *&card : cards)
                card = new JRLearnMenuCell(this);
        }
    }

    void show(const JRLearnGridRows &rows, int row)
    {
        line = rows.line(row);
        const JRLearningClassItemPtr package = rows.package(line.section);
        if (header) {
            header->setPackage(package->ProductName(), package->ValidateDate());
        } else {
            for (int k = 0; k < 3; ++k) {
                JRLearnMenuCell *card = cards[k];
                if (k >= line.count) {
                    card->hide();
                    continue;
                }
                card->updatCellWithCourseItem(rows.card(line.section, line.first + k));
                card->setAccessibleDescription(package->ProductName());
                card->show();
            }
        }
        place();
        // Lines are lent a little before they come into view: their pictures are on
        // their way by then, at the sizes just given.
        for (int k = 0; !header && k < line.count && k < 3; ++k)
            cards[k]->preparePicture();
    }
    // Which of the line's cards `card` is, or -1.
    int placeOf(const QWidget *card) const
    {
        for (int k = 0; k < line.count && k < 3; ++k)
            if (cards[k] == card)
                return k;
        return -1;
    }
    JRLearnMenuCell *cardOf(int section, int row) const
    {
        if (header || section != line.section || row < line.first || row >= line.first + line.count)
            return nullptr;
        return cards[row - line.first];
    }

    JRLearnGridRows::Line line;
    JRLearnOnlineHeaderView *header = nullptr;
    JRLearnMenuCell *cards[3] = {};

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        const int w = width();
        if (header) {
            header->setGeometry(0, 0, w, qMax(JRLearnOnlineHeaderView::kHeight, height() - kInset));
            return;
        }
        qreal x = kInset;
        for (int k = 0; k < line.count && k < 3; ++k) {
            const QSizeF size = JRLearnClassViewController::cardSizeOfType(line.types[k], w);
            cards[k]->setGeometry(QRectF(QPointF(x, 0), size).toRect());
            x += size.width() + kSpacing;
        }
    }
};

// Where card `k` of a line `width` wide stands across it, as the line places it.
QPair<qreal, qreal> cardSpan(const JRLearnGridRows::Line &line, int k, int width)
{
    qreal x = kInset;
    for (int i = 0; i < k; ++i)
        x += JRLearnClassViewController::cardSizeOfType(line.types[i], width).width() + kSpacing;
    return {x, x + JRLearnClassViewController::cardSizeOfType(line.types[k], width).width()};
}

// The card of `line` most under (or over) card `k` of `from`, the first of those as much so.
int cardBelow(const JRLearnGridRows::Line &from, int k, const JRLearnGridRows::Line &line, int width)
{
    const auto [left, right] = cardSpan(from, k, width);
    int best = 0;
    qreal most = -1e9;
    for (int i = 0; i < line.count && i < 3; ++i) {
        const auto [l, r] = cardSpan(line, i, width);
        const qreal shared = qMin(r, right) - qMax(l, left);
        if (shared > most + 1) {
            most = shared;
            best = i;
        }
    }
    return best;
}

} // namespace

// ---- grid -----------------------------------------------------------------------

JRLearnClassViewController::JRLearnClassViewController(QWidget *parent) : jr::ViewController(parent)
{
    jr::NotificationCenter &center = jr::NotificationCenter::defaultCenter();
    center.addObserver(this, jr::kUserChangeNotification, [this](const jr::Notification &) { userChange(); });
    center.addObserver(this, jr::kReachabilityChangedNotification,
                       [this](const jr::Notification &note) { networkChanged(networkReachable(note)); });
    // Whoever logs in while the grid is on screen sees their own packages at once.
    connect(&JRCenterInfo::sharedInstance(), &JRCenterInfo::isLoginChanged, this, [this](bool isLogin) {
        if (isLogin && m_collectionView && isOnScreen() && JRLearningManger::sharedInstance().learnningInfoCount() <= 0)
            m_collectionView->triggerPullToRefresh();
    });
}

JRLearnClassViewController::~JRLearnClassViewController()
{
    jr::NotificationCenter::defaultCenter().removeObserver(this);
}

QSizeF JRLearnClassViewController::cardSizeOfType(int sizeType, qreal gridWidth)
{
    const qreal content = qMax<qreal>(0, gridWidth - 2 * kInset);
    const int perLine = sizeType == 2 ? 2 : sizeType == 3 ? 3 : 1;
    const qreal designed = sizeType == 2 ? 145 : sizeType == 3 ? 96.5 : 300;
    // The line of the 300 points between a phone's insets, its spacing and the little
    // it leaves at the end kept as they are, its cards taking the rest of a wider grid.
    const qreal leftOver = 300 - designed * perLine - kSpacing * (perLine - 1);
    const qreal width = qMax<qreal>(0, (content - kSpacing * (perLine - 1) - leftOver) / perLine);
    // Past a phone's width a quarter of the line high, so a picture keeps about its proportions.
    return QSizeF(width, qMax<qreal>(kCardHeight, std::round(content / 4)));
}

void JRLearnClassViewController::viewDidLoad()
{
    jr::ViewController::viewDidLoad();
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_collectionView = new jr::RefreshableListView(this);
    // A wide window shows the grid in the centred column of the app's other lists: its
    // lines stay full, each package's date over the end of its cards.
    m_collectionView->setUniformItemSizes(false);
    m_rows = new JRLearnGridRows(this);
    m_collectionView->setModel(m_rows);
    m_collectionView->setSelectionMode(QAbstractItemView::NoSelection);
    m_collectionView->setFocusPolicy(Qt::NoFocus);
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows are built for the viewport's width: a scroll bar that came and went
    // would narrow it under cards already laid out.
    m_collectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows stand on the screen's own ground, painted by the list itself: a scroll
    // then moves what is drawn and paints only the strip coming into view.
    m_collectionView->viewport()->setBackgroundRole(QPalette::Window);
    m_collectionView->viewport()->setAutoFillBackground(true);
    m_collectionView->setAccessibleName(QString::fromUtf8("我的课程"));
    // Headers and cards are widgets lent to the lines in view.
    QPointer<JRLearnClassViewController> self(this);
    m_collectionView->setRowWidgets({
        [self](const QModelIndex &index) {
            return self && index.isValid() ? int(self->m_rows->line(index.row()).kind) : -1;
        },
        [self](int kind) { return self ? self->makeLine(kind) : nullptr; },
        [self](QWidget *line, const QModelIndex &index) {
            if (self)
                self->showLine(line, index.row());
        },
    });
    // The pictures of the lines about to show come before their cards do: one that
    // comes in time paints with its card rather than over it.
    m_collectionView->setRowPreparer([self](const QModelIndex &index) {
        if (self)
            self->preparePictures(index.row());
    });
    // The viewport's own size is the one the cards are laid out for: the screen's may
    // arrive before it, as when the window changed while another tab was shown.
    m_collectionView->viewport()->installEventFilter(this);
    // The card Tab comes in on follows the view while the keys are elsewhere.
    connect(m_collectionView->verticalScrollBar(), &QScrollBar::valueChanged, this, [self] {
        if (self)
            self->updateTabStop();
    });
    box->addWidget(m_collectionView);

    // Over the grid's rows, hidden until a message shows. A child of the grid itself, not
    // of its rows' viewport: assistive tools read a list's viewport as its rows alone.
    m_messageLable = new QLabel(kNoNetworkText, m_collectionView);
    m_messageLable->hide();
    m_messageLable->setStyleSheet(QStringLiteral("color: #383838; background: transparent;"));
    auto *shadow = new QGraphicsDropShadowEffect(m_messageLable);
    QColor shadowColor(Qt::white);
    shadowColor.setAlphaF(0.75);
    shadow->setColor(shadowColor);
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(0);
    m_messageLable->setGraphicsEffect(shadow);
    m_messageLable->setAccessibleName(kNoNetworkText);
    m_messageLable->adjustSize();

    // Why nothing could be read, with a way to try again, as the app's other lists say it.
    m_failure = new JRListFailure(m_collectionView, QStringLiteral("learnLoadFailure"));

    QPointer<JRLearnClassViewController> weak(this);
    m_collectionView->addPullToRefreshWithActionHandler([weak] {
        if (!weak)
            return;
        weak->hideMessage();
        weak->loadDataSource();
    });
}

void JRLearnClassViewController::viewWillAppear(bool animated)
{
    jr::ViewController::viewWillAppear(animated);
    if (JRLearningManger::sharedInstance().learnningInfoCount() <= 0)
        m_collectionView->triggerPullToRefresh();
}

void JRLearnClassViewController::viewWillDisappear(bool animated)
{
    jr::ViewController::viewWillDisappear(animated);
    // A card opened meanwhile would cover whatever the user went to.
    dropOpening();
}

bool JRLearnClassViewController::isOnScreen() const
{
    return appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
}

void JRLearnClassViewController::loadDataSource()
{
    if (!JRReachabilityManger::sharedInstance()->hasNetWork()) {
        m_collectionView->stopAnimating();
        showMessageLable(kNoNetworkText);
        m_retryWhenOnline = true;
        // Our own re-check must not count as the network coming back.
        m_checkingNetwork = true;
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        m_checkingNetwork = false;
        return;
    }
    if (m_loading)
        return;
    m_loading = true;
    QPointer<JRLearnClassViewController> self(this);
    const quint64 serial = m_loadSerial;
    JRLearningManger::sharedInstance().getLearningInfoWithItem(0, [self, serial](const jr::course::Result &result) {
        if (!self || self->m_loadSerial != serial)
            return;
        self->m_loading = false;
        self->m_collectionView->stopAnimating();
        self->reloadGrid();
        if (self->m_refreshCategoryBlock)
            self->m_refreshCategoryBlock();
        const bool empty = JRLearningManger::sharedInstance().learnningInfoCount() <= 0;
        // A failed exchange is no answer: the packages shown stay, and the user is told
        // why. An empty grid says "no course bought" when the server answered; a failed
        // server or a damaged reply is named as what it is, not as missing courses.
        const bool unreachable = (jr::course::isClientFailure(result) && !jr::course::isIgnored(result))
            || jr::course::isNetworkPartMissing(result);
        const bool noConnection = jr::course::isClientFailure(result)
            && result.value(jr::course::kErrorKey).value<jr::news::ClientError>().error.kind
                == jr::WebServiceError::Transport;
        const QString reason = unreachable ? jr::course::failureReason(result, kNoNetworkText) : QString();
        self->m_retryWhenOnline = unreachable;
        const QString message = !empty ? QString()
            : noConnection             ? kNoNetworkText
            : unreachable              ? reason
                                       : kNoPackageText;
        if (unreachable && reason != message)
            JRHUDManager::totastOnView(self, reason, kReasonToastDelay);
        // Refused with the server's words while packages show: they stay, and the words
        // are said, as for any failed read.
        const QString refusal = jr::course::errorText(result);
        if (!empty && !unreachable && !refusal.isEmpty() && refusal != jr::course::kNoMoreDataText)
            JRHUDManager::totastOnView(self, refusal, kReasonToastDelay);
        if (!empty)
            self->hideMessage();
        else
            self->showMessageLable(message);
    });
}

void JRLearnClassViewController::reloadIfWanting()
{
    if (!m_collectionView || m_loading || !JRCenterInfo::sharedInstance().isLogin())
        return;
    if (m_retryWhenOnline || JRLearningManger::sharedInstance().learnningInfoCount() <= 0)
        m_collectionView->triggerPullToRefresh();
}

void JRLearnClassViewController::networkChanged(bool reachable)
{
    if (!reachable || m_checkingNetwork || !m_retryWhenOnline || m_loading || !m_collectionView || !isOnScreen())
        return;
    m_retryWhenOnline = false;
    QPointer<JRLearnClassViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_collectionView)
            self->m_collectionView->triggerPullToRefresh();
    });
}

void JRLearnClassViewController::showMessageLable(const QString &text)
{
    // Nothing could be read: the reason, and how to try again. No course bought is an
    // answer, with nothing to try again.
    if (text != kNoPackageText) {
        m_messageLable->hide();
        m_failure->show(text);
        return;
    }
    m_messageLable->setText(text);
    m_messageLable->setAccessibleName(text);
    m_messageLable->adjustSize();
    m_messageLable->show();
    m_messageLable->raise();
    placeMessage();
    // The keys on the retry hear the answer rather than leave the grid.
    QLabel *failure = m_failure->view();
    if (failure && failure->hasFocus())
        m_messageLable->setFocus(Qt::OtherFocusReason);
    m_failure->hide();
}

QLabel *JRLearnClassViewController::failureView() const
{
    return m_failure ? m_failure->view() : nullptr;
}

void JRLearnClassViewController::hideMessage()
{
    QLabel *failure = m_failure->view();
    if ((failure && failure->hasFocus()) || m_messageLable->hasFocus()) {
        // The keys go to the first card; with none yet, the reason and retry stay,
        // the keys on them, until a load brings cards or says why again.
        JRLearnMenuCell *first = cardAt(0, 0);
        if (!first && m_rows && m_rows->rowCount() > 0) {
            scrollToCard(0, 0);
            first = cardAt(0, 0);
        }
        if (first)
            first->setFocus(Qt::OtherFocusReason);
        else if (!m_rows || m_rows->rowCount() == 0)
            return;
    }
    m_messageLable->hide();
    m_failure->hide();
}

void JRLearnClassViewController::placeMessage()
{
    if (!m_messageLable)
        return;
    const QRect rows = m_collectionView->viewport()->geometry();
    m_messageLable->move(rows.x() + (rows.width() - m_messageLable->width()) / 2,
                         rows.y() + qMax(20, rows.height() / 2 - 150 - m_messageLable->height() / 2));
}

bool JRLearnClassViewController::isMessageShown() const
{
    return m_messageLable && (!m_messageLable->isHidden() || failureView());
}

bool JRLearnClassViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *card = qobject_cast<JRLearnMenuCell *>(watched);
        if (card && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && moveFocusFrom(card, key->key()))
            return true;
    }
    if (event->type() == QEvent::FocusIn) {
        // The card the keys reached (by a key or a click) is where Tab comes back to.
        auto *card = qobject_cast<JRLearnMenuCell *>(watched);
        auto *line = card ? dynamic_cast<GridLine *>(card->parentWidget()) : nullptr;
        const int k = line ? line->placeOf(card) : -1;
        if (k >= 0) {
            m_lastSection = line->line.section;
            m_lastRow = line->line.first + k;
            setTabStop(card);
        }
    }
    if (m_collectionView && watched == m_collectionView->viewport()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        if (m_collectionView->viewport()->width() != m_laidOutWidth)
            layoutGrid();
        placeMessage();
    }
    return jr::ViewController::eventFilter(watched, event);
}

void JRLearnClassViewController::reloadGrid()
{
    m_built = false;
    layoutGrid();
}

void JRLearnClassViewController::buildRows()
{
    JRLearningManger &manager = JRLearningManger::sharedInstance();
    m_built = true;
    const QList<JRLearningClassItemPtr> packages = manager.packages();
    QList<QList<JRLearningClassCourseInfoItemPtr>> cards;
    QList<JRLearnGridRows::Line> lines;
    QList<int> headerRows;
    cards.reserve(packages.size());
    headerRows.reserve(packages.size());
    for (int s = 0; s < packages.size(); ++s) {
        const JRLearningClassItemPtr &package = packages.at(s);
        headerRows << int(lines.size());
        JRLearnGridRows::Line header;
        header.section = s;
        lines << header;

        const auto &classes = package->learningClassCourses();
        const int n = int(classes.size());
        QList<JRLearningClassCourseInfoItemPtr> shown;
        if (n == 0) {
            auto placeholder = std::make_shared<JRLearningClassCourseInfoItem>();
            placeholder->setClassName(kNoClassText);
            placeholder->setImageUnit(QStringLiteral("_1"));
            shown << placeholder;
        } else {
            shown.reserve(n);
            for (int r = 0; r < n; ++r) {
                const JRLearningClassCourseInfoItemPtr &cls = classes.at(r);
                const int type = JRLearningManger::sizeTypeOfCount(n, r);
                // The data keep the rewritten address, so a course manager made later carries it.
                cls->setClassImageUrl(JRLearningManger::pictureAddressForType(cls->classImageUrl(), type));
                cls->setImageUnit(JRLearningManger::imageUnitOfType(type));
                shown << cls;
            }
        }
        // The cards of the package, line by line.
        const int cardCount = int(shown.size());
        int r = 0;
        while (r < cardCount) {
            const int firstType = JRLearningManger::sizeTypeOfCount(n, r);
            const int perLine = firstType == 3 ? 3 : firstType == 2 ? 2 : 1;
            JRLearnGridRows::Line line;
            line.section = s;
            line.kind = JRLearnGridRows::CardLine;
            line.first = r;
            for (int k = 0; k < perLine && r < cardCount; ++k, ++r)
                line.types[line.count++] = JRLearningManger::sizeTypeOfCount(n, r);
            line.lastOfSection = r >= cardCount;
            lines << line;
        }
        cards << shown;
    }
    m_rows->setPackages(packages, std::move(cards), std::move(lines), std::move(headerRows));
}

void JRLearnClassViewController::layoutGrid()
{
    if (!m_collectionView)
        return;
    const int width = m_collectionView->viewport()->width();
    m_laidOutWidth = width;
    // Another width makes every line another height: the line at the top of the view
    // stays there, where the same offset in points landed hundreds of classes away.
    QPersistentModelIndex top;
    qreal within = 0;
    QScrollBar *bar = m_collectionView->verticalScrollBar();
    if (m_built && bar->value() > 0) {
        top = m_collectionView->indexAt(QPoint(width / 2, 0));
        const QRect r = top.isValid() ? m_collectionView->visualRect(top) : QRect();
        within = r.height() > 0 ? qreal(-r.top()) / r.height() : 0;
    }
    if (!m_built)
        buildRows();

    // Every card of a grid is as high; a header as its name needs at this width.
    const int cardHeight = QRectF(QPointF(0, 0), cardSizeOfType(1, width)).toRect().height();
    QList<int> heights;
    heights.reserve(m_rows->rowCount());
    for (const JRLearnGridRows::Line &line : m_rows->lines()) {
        if (line.kind == JRLearnGridRows::HeaderLine) {
            const JRLearningClassItemPtr package = m_rows->package(line.section);
            heights << JRLearnOnlineHeaderView::heightFor(package->ProductName(), package->ValidateDate(), width) + kInset;
        } else {
            heights << cardHeight + (line.lastOfSection ? kInset : kLineSpacing);
        }
    }
    m_rows->setHeights(std::move(heights));
    m_collectionView->doItemsLayout();
    if (top.isValid()) {
        const QRect r = m_collectionView->visualRect(top);
        bar->setValue(bar->value() + r.top() + qRound(within * r.height()));
    }
    updateTabStop();
    placeMessage();
}

QWidget *JRLearnClassViewController::makeLine(int kind)
{
    auto *line = new GridLine(kind, nullptr);
    for (int k = 0; k < 3; ++k) {
        JRLearnMenuCell *card = line->cards[k];
        if (!card)
            continue;
        // The keys that go up and down the grid, not along its cards.
        card->installEventFilter(this);
        QPointer<JRLearnClassViewController> self(this);
        connect(card, &QAbstractButton::clicked, this, [self, line, k] {
            if (self)
                self->didSelectItem(line->line.section, line->line.first + k);
        });
    }
    return line;
}

void JRLearnClassViewController::showLine(QWidget *line, int row)
{
    auto *shown = static_cast<GridLine *>(line);
    shown->show(*m_rows, row);
    if (shown->header || shown->line.count == 0)
        return;
    // A grid without a stop takes one at once: the keys given to the screen look for
    // it as its lines come. The card in view takes over once they are placed.
    if (!m_tabStop || !m_tabStop->isVisibleTo(m_collectionView->viewport()))
        setTabStop(shown->cards[0]);
    if (!m_tabStopQueued) {
        m_tabStopQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_tabStopQueued = false;
            updateTabStop();
        }, Qt::QueuedConnection);
    }
}

void JRLearnClassViewController::preparePictures(int row)
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount())
        return;
    const JRLearnGridRows::Line &line = m_rows->line(row);
    if (line.kind != JRLearnGridRows::CardLine)
        return;
    // As the line will place its cards (see GridLine::place).
    const int width = m_collectionView->visualRect(m_rows->index(row)).width();
    const qreal dpr = m_collectionView->viewport()->devicePixelRatioF();
    jr::ImageLoader *loader = jr::ImageLoader::shared();
    for (int k = 0; k < line.count && k < 3; ++k) {
        const JRLearningClassCourseInfoItemPtr cls = m_rows->card(line.section, line.first + k);
        const QUrl url(cls ? cls->classImageUrl() : QString());
        if (!url.isValid() || url.isEmpty() || loader->isDownloading(url) || loader->hasFailed(url))
            continue;
        const QSize size =
            QRectF(QPointF(cardSpan(line, k, width).first, 0), cardSizeOfType(line.types[k], width)).toRect().size();
        if (!keptCardPicture(url.toString(), size, dpr).isNull())
            continue;
        loader->prefetchFittedImage(url, {size, dpr, Qt::KeepAspectRatioByExpanding}, this,
                                    [size, dpr](const QImage &image, const QUrl &loaded) {
            if (image.isNull())
                return;
            // Kept fitted, as a card keeps what it loads.
            jr::ImageLoader::shared()->releaseFromMemory(loaded);
            keepCardPicture(loaded.toString(), QPixmap::fromImage(image), size, dpr);
        });
    }
}

JRLearnMenuCell *JRLearnClassViewController::cardAt(int section, int row) const
{
    if (!m_collectionView || !m_rows)
        return nullptr;
    for (const auto &lent : m_collectionView->lentRowWidgets())
        if (JRLearnMenuCell *card = static_cast<GridLine *>(lent.second)->cardOf(section, row))
            return card;
    return nullptr;
}

JRLearnOnlineHeaderView *JRLearnClassViewController::headerAt(int section) const
{
    if (!m_collectionView || !m_rows)
        return nullptr;
    const int row = m_rows->headerRow(section);
    auto *line = row < 0 ? nullptr : static_cast<GridLine *>(m_collectionView->rowWidget(m_rows->index(row)));
    return line ? line->header : nullptr;
}

void JRLearnClassViewController::scrollToCard(int section, int row)
{
    if (!m_rows)
        return;
    const int line = m_rows->lineOf(section, row);
    if (line < 0)
        return;
    // A package's first line comes with its header.
    const int header = m_rows->headerRow(section);
    if (m_rows->line(line).first == 0)
        m_collectionView->scrollTo(m_rows->index(header), QAbstractItemView::EnsureVisible);
    m_collectionView->scrollTo(m_rows->index(line), QAbstractItemView::EnsureVisible);
}

bool JRLearnClassViewController::isInView(const QWidget *card) const
{
    // Shown by its line, whether or not the grid's page is on screen now.
    const QWidget *rows = m_collectionView->viewport();
    return card->isVisibleTo(rows) && QRect(card->mapTo(rows, QPoint(0, 0)), card->size()).intersects(rows->rect());
}

JRLearnMenuCell *JRLearnClassViewController::firstCardInView() const
{
    const QRect rows = m_collectionView->viewport()->rect();
    JRLearnMenuCell *partly = nullptr;
    for (const auto &lent : m_collectionView->lentRowWidgets()) {
        auto *line = static_cast<GridLine *>(lent.second);
        for (int k = 0; !line->header && k < line->line.count && k < 3; ++k) {
            JRLearnMenuCell *card = line->cards[k];
            if (!isInView(card))
                continue;
            if (rows.contains(QRect(card->mapTo(m_collectionView->viewport(), QPoint(0, 0)), card->size())))
                return card;
            if (!partly)
                partly = card;
        }
    }
    return partly;
}

void JRLearnClassViewController::setTabStop(JRLearnMenuCell *card)
{
    if (m_tabStop == card)
        return;
    if (m_tabStop)
        m_tabStop->setFocusPolicy(Qt::ClickFocus);
    m_tabStop = card;
    if (!card)
        return;
    card->setFocusPolicy(Qt::StrongFocus);
    // Where the grid stands among the screen's stops.
    jr::placeInTabOrder(m_collectionView, {card});
}

void JRLearnClassViewController::updateTabStop()
{
    if (!m_collectionView || !m_rows)
        return;
    // The keys on a card keep it the stop, wherever the view goes.
    if (m_tabStop && m_tabStop->hasFocus())
        return;
    JRLearnMenuCell *card = cardAt(m_lastSection, m_lastRow);
    if (!card || !isInView(card))
        card = firstCardInView();
    // Lines not placed yet: the stop taken as they came stays.
    if (!card && m_tabStop && m_tabStop->isVisibleTo(m_collectionView->viewport()))
        return;
    setTabStop(card);
}

bool JRLearnClassViewController::moveFocusFrom(JRLearnMenuCell *card, int key)
{
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp && key != Qt::Key_PageDown
        && key != Qt::Key_Home && key != Qt::Key_End && key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    auto *shown = dynamic_cast<GridLine *>(card->parentWidget());
    const int k = shown ? shown->placeOf(card) : -1;
    const int from = k < 0 ? -1 : m_rows->lineOf(shown->line.section, shown->line.first + k);
    if (from < 0 || !m_collectionView)
        return false;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        // Card by card in the grid's order, package after package; the ends keep the keys.
        const bool forward = (key == Qt::Key_Right) == (card->layoutDirection() == Qt::LeftToRight);
        int section = shown->line.section;
        int row = shown->line.first + k;
        if (forward && row + 1 < m_rows->cardCount(section)) {
            ++row;
        } else if (forward && section + 1 < m_rows->sectionCount()) {
            ++section;
            row = 0;
        } else if (!forward && row > 0) {
            --row;
        } else if (!forward && section > 0) {
            --section;
            row = m_rows->cardCount(section) - 1;
        }
        scrollToCard(section, row);
        if (JRLearnMenuCell *next = cardAt(section, row))
            next->setFocus(Qt::OtherFocusReason);
        return true;
    }
    const int rows = m_rows->rowCount();
    const int width = shown->width();
    auto index = [this](int row) { return m_rows->index(row); };
    int to = from;
    int place = k;
    int pageStep = 0;
    switch (key) {
    case Qt::Key_Home:
        to = m_rows->cardLineFrom(-1, 1);
        place = 0;
        break;
    case Qt::Key_End:
        to = m_rows->cardLineFrom(rows, -1);
        place = to < 0 ? 0 : m_rows->line(to).count - 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // At the first or last line the keys stay on the card.
        const int next = m_rows->cardLineFrom(from, key == Qt::Key_Down ? 1 : -1);
        to = next < 0 ? from : next;
        break;
    }
    default: {
        // The line a view's height away, under the card's middle; a package's header gives
        // the package's first line, and the ends of the grid its first or last line.
        const int step = key == Qt::Key_PageDown ? 1 : -1;
        const QRect at = m_collectionView->visualRect(index(from));
        const QPoint aim(at.center().x(), card->mapTo(m_collectionView->viewport(), card->rect().center()).y()
                                              + step * m_collectionView->viewport()->height());
        const QModelIndex there = m_collectionView->indexAt(aim);
        if (!there.isValid())
            to = aim.y() < at.top() ? m_rows->cardLineFrom(-1, 1) : m_rows->cardLineFrom(rows, -1);
        else
            to = m_rows->line(there.row()).kind == JRLearnGridRows::CardLine ? there.row()
                                                                            : m_rows->cardLineFrom(there.row(), 1);
        // A view lower than a line moves a line at least.
        if (to == from || to < 0 || (to - from) * step < 0)
            to = m_rows->cardLineFrom(from, step);
        if (to < 0)
            to = from;
        pageStep = step;
        break;
    }
    }
    if (to < 0)
        return true;
    const JRLearnGridRows::Line &target = m_rows->line(to);
    if (key != Qt::Key_Home && key != Qt::Key_End)
        place = to == from ? k : cardBelow(shown->line, k, target, width);
    // A page turns the view by its height, so no line goes by unseen, and the card taken
    // shows about where the one left was.
    if (pageStep != 0 && to != from) {
        QScrollBar *bar = m_collectionView->verticalScrollBar();
        bar->setValue(bar->value() + pageStep * m_collectionView->viewport()->height());
    }
    scrollToCard(target.section, target.first + place);
    if (JRLearnMenuCell *next = cardAt(target.section, target.first + place))
        next->setFocus(Qt::OtherFocusReason);
    return true;
}

void JRLearnClassViewController::categoryCurrentRow(int row)
{
    if (!m_rows)
        return;
    const int header = m_rows->headerRow(row);
    if (header < 0)
        return;
    m_collectionView->scrollTo(m_rows->index(header), QAbstractItemView::PositionAtTop);
}

void JRLearnClassViewController::userChange()
{
    dropOpening();
    JRLearningManger::sharedInstance().clearLearnningInfoData();
    m_retryWhenOnline = false;
    ++m_loadSerial;
    m_loading = false;
    if (!m_collectionView)
        return;
    m_collectionView->stopAnimating();
    reloadGrid();
    // Shown now: load for whoever is logged in; otherwise the next appearance does.
    if (isOnScreen() && JRCenterInfo::sharedInstance().isLogin())
        m_collectionView->triggerPullToRefresh();
}

void JRLearnClassViewController::didSelectItem(int section, int row)
{
    // What was tapped is taken now: a refresh landing before the card opens may
    // reorder or replace the packages, and the user meant this one.
    const auto &packages = JRLearningManger::sharedInstance().packages();
    JRLearningClassItemPtr package;
    JRLearningClassCourseInfoItemPtr cls;
    if (section >= 0 && section < packages.size()) {
        package = packages.at(section);
        const auto &classes = package->learningClassCourses();
        if (row >= 0 && row < classes.size())
            cls = classes.at(row);
    }
    // Whose tap it is and where: the lessons open only for that user, on this grid.
    const JRUserTurn turn = JRUserTurn::now(this);
    const auto hud = JRHUDManager::sharedInstance()->progressHUDOnView(this, nullptr, 0, QString::fromUtf8("正在加载.."),
                                                                      QString());
    m_openingHud = hud;
    QPointer<JRLearnClassViewController> self(this);
    QTimer::singleShot(200, this, [self, package, cls, hud, turn] {
        if (self)
            self->openCard(package, cls, hud, turn);
    });
}

void JRLearnClassViewController::dropOpening()
{
    JRHUDManager::sharedInstance()->progressHUDDismiss(std::exchange(m_openingHud, {}));
    setEnabled(true);
}

void JRLearnClassViewController::openCard(const JRLearningClassItemPtr &package,
                                          const JRLearningClassCourseInfoItemPtr &cls, const JRHUDManager::Handle &hud,
                                          const JRUserTurn &turn)
{
    if (!package || !turn.holds()) {
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
        return;
    }
    if (!cls) {
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
        JRHUDManager::totastOnView(this, kNoClassText);
        return;
    }
    auto manager = std::make_shared<JRCourseManger>();
    manager->setClassId(cls->classId());
    manager->setOrgCode(package->OrgCode());
    manager->setPackageId(package->ProductId());
    manager->setClassName(cls->className());
    manager->setClassImageUrl(cls->classImageUrl());
    setEnabled(false);
    QPointer<JRLearnClassViewController> self(this);
    manager->getCourseListsWithReturnBlock([self, manager, hud, turn](const jr::course::Result &result) {
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
        if (!self)
            return;
        self->setEnabled(true);
        // The user logged out, another logged in, or the grid was left meanwhile: the
        // lessons are not theirs to open, nor anybody's to be told about.
        if (!turn.holds())
            return;
        self->m_openingHud = {};
        if (!jr::course::isSuccess(result)) {
            const QString text = jr::course::errorText(result);
            if (!text.isEmpty()) {
                JRHUDManager::totastOnView(self, text);
            } else if (jr::course::isClientFailure(result)) {
                // No answer came: say why, long enough to be read.
                JRHUDManager::totastOnView(
                    self, kLessonsFailedText + QLatin1Char('\n') + jr::course::failureReason(result, QString()),
                    kReasonToastDelay);
            } else {
                JRHUDManager::totastOnView(self, kLessonsFailedText);
            }
            return;
        }
        JRCourseItemPtr lesson;
        for (int i = 0; i < int(manager->numbersOfInfoCount()); ++i) {
            const JRCourseItemPtr candidate = manager->getConsultingItemWithIndex(i);
            if (candidate && candidate->isPlayable()) {
                lesson = candidate;
                break;
            }
        }
        if (!lesson) {
            JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(self, QString::fromUtf8("哎呀~该课件包所有课程都已过期"),
                                                                    [] {});
            return;
        }
        lesson->setIsStudy(QStringLiteral("2"));
        JRVideoOpenRequest request;
        request.type = JRVideoOpenRequest::Lesson;
        request.courseManager = manager;
        request.learnningOnlineCourseItem = lesson;
        request.videoLocalPath = jr::course::localLessonFile(lesson->CourseId());
        jr::course::openVideo(request);
    });
}
