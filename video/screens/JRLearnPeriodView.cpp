/*
 * The lesson list of a class: a header with a coloured bar and the class name over a list. The
 * list model holds one row per lesson, with a learning state: 1 is being learned, 2 is learned,
 * other values are not learned. The cell delegate paints each row's state icon and its elided
 * title. Choosing a row refuses lessons whose IsExpired is "0" with a HUD message. Otherwise it
 * marks the previous row learned and this one being learned, then tells the delegate the lesson's
 * id.
 */
#include "video/screens/JRLearnPeriodView.h"

#include "platform/widgets/ViewController.h"
#include "ui/widgets/JRHUDManager.h"
#include "video/screens/VideoIcons.h"

#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QPainter>

// The whole list is replaced, so any view selection is reset.
void JRLearnPeriodListModel::setModels(const QList<JRLearnPeriodModel> &models)
{
    beginResetModel();
    m_models = models;
    endResetModel();
}

// Callers edit `models()` in place and then call this so the row is repainted.
void JRLearnPeriodListModel::rowChanged(int row)
{
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i);
}

int JRLearnPeriodListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : int(m_models.size());
}

// Chosen by learning state: 0 gives "sound", 1 gives "sound_ina", any other value (2, say) gives
// "sound-1".
QString JRLearnPeriodListModel::iconName(int state)
{
    switch (state) {
    case 0: return QStringLiteral("sound");
    case 1: return QStringLiteral("sound_ina");
    default: return QStringLiteral("sound-1");
    }
}

QVariant JRLearnPeriodListModel::data(const QModelIndex &index, int role) const
{
    // A row past the end gives an empty value.
    if (!index.isValid() || index.row() >= m_models.size())
        return {};
    const JRLearnPeriodModel &m = m_models.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m.title;
    case Qt::ToolTipRole:
        return m.title;
    case Qt::AccessibleDescriptionRole:
        // Expired is read before the learning state, so an expired lesson is announced as expired
        // whatever its state.
        if (m.IsExpired == QLatin1String("0"))
            return QStringLiteral("已过期");
        return m.learningState == 1 ? QStringLiteral("正在学习") : m.learningState == 2 ? QStringLiteral("已学习") : QStringLiteral("未学习");
    case StateRole:
        return m.learningState;
    case IconNameRole:
        return iconName(m.learningState);
    default:
        return {};
    }
}

void JRLearnPeriodCellDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    p->save();
    const QRect r = option.rect;
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, QColor(240, 244, 250));
    // The 18-pixel icon is centred vertically with the same margin on the left: a 44-pixel row
    // gives m=13.
    const int h = r.height(), m = (h - 18) / 2;
    const QRect icon(r.left() + m, r.top() + m, 18, 18);
    p->fillRect(icon, Qt::red);
    p->drawPixmap(icon, jr::video::videoPixmap(index.data(JRLearnPeriodListModel::IconNameRole).toString(), QSize(18, 18)));
    QFont f = option.font;
    f.setPixelSize(12);
    p->setFont(f);
    p->setPen(QColor(34, 34, 34));
    // The title runs from the icon plus the margin to the row's right edge and is elided to that
    // width.
    const QRect text(icon.right() + 1 + m, r.top(), r.right() - icon.right() - m, h);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    // A half-pixel line at the bottom separates the rows.
    p->fillRect(QRectF(r.left(), r.bottom() + 0.5, r.width(), 0.5), QColor(210, 210, 210));
    // A dotted frame marks the row with keyboard focus.
    if (option.state & QStyle::State_HasFocus)
        p->setPen(QPen(QColor(45, 99, 172), 1, Qt::DotLine)), p->drawRect(r.adjusted(0, 0, -1, -1));
    p->restore();
}

QSize JRLearnPeriodCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Rows span the list's width whatever their hint; a wide hint would only bring a
    // horizontal scroll bar.
    return QSize(1, JRLearnPeriodView::kRowHeight);
}

JRLearnPeriodHeaderView::JRLearnPeriodHeaderView(QWidget *parent)
    : QWidget(parent), m_redRectLabel(new QWidget(this)), m_titleLabel(new QLabel(this))
{
    m_redRectLabel->setAutoFillBackground(true);
    QPalette pal = m_redRectLabel->palette();
    pal.setColor(QPalette::Window, QColor(29, 72, 160));
    m_redRectLabel->setPalette(pal);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("background: transparent;"));
}

void JRLearnPeriodHeaderView::setTitle(const QString &title)
{
    m_title = title;
    // Elided to the label's width (the bar takes 15 pixels), never under 10; `resizeEvent` calls
    // this again so the elision follows the width.
    m_titleLabel->setText(QFontMetrics(m_titleLabel->font()).elidedText(title, Qt::ElideRight, qMax(10, width() - 15)));
    // The full title stays available in the tooltip and the accessible name.
    m_titleLabel->setToolTip(title);
    m_titleLabel->setAccessibleName(title);
}

void JRLearnPeriodHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A 5-pixel bar, inset 3 pixels at the top and bottom.
    m_redRectLabel->setGeometry(0, 3, 5, height() - 6);
    m_titleLabel->setGeometry(15, 0, width() - 15, height());
    setTitle(m_title);
}

void JRLearnPeriodHeaderView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(218, 218, 218));
}

JRLearnPeriodView::JRLearnPeriodView(QWidget *parent)
    : QWidget(parent)
    , m_header(new JRLearnPeriodHeaderView(this))
    , m_tableView(new QListView(this))
    , m_model(new JRLearnPeriodListModel(this))
{
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(new JRLearnPeriodCellDelegate(m_tableView));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setMouseTracking(true);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setStyleSheet(QStringLiteral("QListView { background: white; }"));
    m_tableView->setAccessibleName(QStringLiteral("课件列表"));
    // A click and Enter (and the accessibility press) choose a lesson.
    connect(m_tableView, &QListView::clicked, this, [this](const QModelIndex &i) { selectRow(i.row()); });
    connect(m_tableView, &QListView::activated, this, [this](const QModelIndex &i) {
        // A mouse click is already handled by `clicked`; skipping activations under the mouse
        // keeps a click from choosing a lesson twice.
        if (!m_tableView->underMouse())
            selectRow(i.row());
    });
    setAccessibleName(QStringLiteral("课件"));
}

QList<JRLearnPeriodModel> JRLearnPeriodView::modelsFromLessons(const QList<JRCourseItemPtr> &lessons)
{
    QList<JRLearnPeriodModel> out;
    for (const JRCourseItemPtr &lesson : lessons) {
        // Null lessons are left out, so row numbers count only real lessons.
        if (!lesson)
            continue;
        JRLearnPeriodModel m;
        m.courseID = lesson->CourseId();
        m.title = lesson->CourseName();
        m.IsExpired = lesson->IsExpired();
        const QString study = lesson->IsStudy();
        // IsStudy "1" gives 2 (learned), "0" gives 0, and any other value, an empty one included,
        // gives 1.
        m.learningState = study == QLatin1String("1") ? 2 : study == QLatin1String("0") ? 0 : 1;
        out.append(m);
    }
    return out;
}

void JRLearnPeriodView::setCourseManager(const JRCourseMangerPtr &manager)
{
    m_courseManager = manager;
    // A null manager empties the list and the title.
    m_model->setModels(manager ? modelsFromLessons(manager->InfoList()) : QList<JRLearnPeriodModel>());
    m_header->setTitle(manager ? manager->ClassName() : QString());
    // The row chosen before is chosen again in the new list, which also tells the delegate; an
    // index past the end does nothing.
    if (m_model->rowCount() > 0)
        selectRow(m_previousRow);
}

void JRLearnPeriodView::deselectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The row left is marked learned, whatever its state was before.
    m_model->models()[row].learningState = 2;
    m_model->rowChanged(row);
}

void JRLearnPeriodView::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    JRLearnPeriodModel &model = m_model->models()[row];
    // An expired lesson keeps its state, leaves `m_previousRow` unchanged and is not passed to the
    // delegate; the message shows only on a view controller above the list and only while the list
    // is visible.
    if (model.IsExpired == QLatin1String("0")) {
        m_tableView->clearSelection();
        // Shown on the screen that holds the list (the video screen).
        QWidget *host = nullptr;
        for (QWidget *w = parentWidget(); w && !host; w = w->parentWidget())
            if (qobject_cast<jr::ViewController *>(w))
                host = w;
        if (host && isVisible())
            JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(host, QStringLiteral("哎呀~该课件已过期"), [] {});
        return;
    }
    // Choosing the same row again sets it to 2 and then back to 1.
    deselectRow(m_previousRow);
    model.learningState = 1;
    m_model->rowChanged(row);
    m_previousRow = row;
    // The delegate is told on every choice, including a repeat of the current row.
    if (m_delegate)
        m_delegate->learnPeriodView(this, model.courseID);
}

void JRLearnPeriodView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The header has a fixed height at the top; the list fills the rest.
    m_header->setGeometry(0, 0, width(), kHeaderHeight);
    m_tableView->setGeometry(0, kHeaderHeight, width(), height() - kHeaderHeight);
}
