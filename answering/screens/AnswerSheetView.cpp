#include "answering/screens/AnswerSheetView.h"

#include "answering/screens/JRPressableRow.h"
#include "answering/screens/PageTurnKeys.h"
#include "answering/screens/TopicResultView.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/core/JRColor.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace jr::answering;

namespace {
// The grid scrolls up and down; Left and Right belong to the pager around the card.
class CardGrid : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (jr::answering::isPageTurnKey(event->key()))
            event->ignore();
        else
            QScrollArea::keyPressEvent(event);
    }
};
} // namespace

AnswerSheetViewCell::AnswerSheetViewCell(QWidget *parent) : QWidget(parent)
{
    resize(AnswerSheetView::kItem, AnswerSheetView::kItem);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    markPressableRow(this);
    setAnswerd(false);
}

void AnswerSheetViewCell::setNumber(int number)
{
    m_number = number;
    setAccessibleName(QString::fromUtf8("第%1题").arg(number));
    update();
}

QString AnswerSheetViewCell::numberText() const
{
    return QString::number(m_number);
}

QColor AnswerSheetViewCell::numberColor() const
{
    return m_answerd ? QColor(Qt::white) : colorWithHexString(QStringLiteral("#2660AC"));
}

void AnswerSheetViewCell::setAnswerd(bool answered)
{
    // The card redraws every mark on each open: an unchanged one costs nothing.
    if (m_marked && m_answerd == answered)
        return;
    m_marked = true;
    m_answerd = answered;
    setAccessibleDescription(answered ? QString::fromUtf8("已答") : QString::fromUtf8("未答"));
    update();
}

void AnswerSheetViewCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage img = jr::imageNamed(m_answerd ? QStringLiteral("answer") : QStringLiteral("not_answer"));
    if (!img.isNull()) {
        p.drawImage(rect(), img);
    } else {
        const QColor blue = colorWithHexString(QStringLiteral("#2660AC"));
        p.setPen(QPen(blue, 1));
        p.setBrush(m_answerd ? blue : QColor(Qt::white));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    // The number is drawn here rather than by a child label: a long paper's card
    // stays one node per number for a screen reader, which reads it by its name.
    if (m_number > 0) {
        p.setPen(numberColor());
        p.drawText(rect(), Qt::AlignCenter, numberText());
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(253, 151, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void AnswerSheetViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tapped)
        tapped();
}

void AnswerSheetViewCell::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && tapped) {
        tapped();
        return;
    }
    // Home and End go to the first and last number, PageUp and PageDown a screenful up
    // or down the same column: with hundreds of numbers Tab alone is no way through.
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier && parentWidget()
        && (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        const QList<AnswerSheetViewCell *> cells =
            parentWidget()->findChildren<AnswerSheetViewCell *>(Qt::FindDirectChildrenOnly);
        AnswerSheetViewCell *to = nullptr;
        if (key == Qt::Key_Home || key == Qt::Key_End) {
            to = key == Qt::Key_Home ? cells.first() : cells.last();
        } else {
            QWidget *view = parentWidget()->parentWidget(); // the scroll area's viewport
            const int page = qMax(height(), (view ? view->height() : height()) - height());
            const int down = key == Qt::Key_PageDown ? 1 : -1;
            AnswerSheetViewCell *near = nullptr;
            for (AnswerSheetViewCell *cell : cells) {
                const int dy = (cell->y() - y()) * down;
                if (cell->x() != x() || dy <= 0)
                    continue;
                // The farthest one within a screenful, else the next one past it.
                if (dy <= page && (!to || dy > (to->y() - y()) * down))
                    to = cell;
                if (!near || dy < (near->y() - y()) * down)
                    near = cell;
            }
            if (!to)
                to = near;
        }
        if (to && to != this) {
            to->setFocus(Qt::OtherFocusReason);
            for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(w)) {
                    area->ensureWidgetVisible(to, 0, 0);
                    break;
                }
            }
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- card

AnswerSheetView::AnswerSheetView(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(245, 245, 245));
    setPalette(pal);
    setAccessibleName(QString::fromUtf8("答题卡"));
    m_collectionView = new CardGrid(this);
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_collectionView->viewport()->setAutoFillBackground(false);
    // The numbers are the stops; the grid scrolls to the one that has the focus.
    m_collectionView->setFocusPolicy(Qt::NoFocus);
    m_grid = new QWidget;
    m_collectionView->setWidget(m_grid);
    m_btnSubmit = new QPushButton(QString::fromUtf8("交卷"), this);
    m_btnSubmit->setAccessibleName(QString::fromUtf8("交卷"));
    const QImage normal = jr::imageNamed(QStringLiteral("submit_button"));
    m_btnSubmit->setStyleSheet(normal.isNull()
        ? QStringLiteral("QPushButton{color:white;background:#fd4a51;border:none;font-size:18px;}"
                         "QPushButton:pressed{background:#ea0015;}"
                         "QPushButton:focus{border:3px solid #fd9700;}")
        : QStringLiteral("QPushButton{color:white;border-image:url(:/images/submit_button.png);font-size:18px;}"
                         "QPushButton:pressed{border-image:url(:/images/submit_button_highlight.png);}"
                         "QPushButton:focus{border:3px solid #fd9700;}"));
    connect(m_btnSubmit, &QPushButton::clicked, this, &AnswerSheetView::submit);
}

void AnswerSheetView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_collectionView->setGeometry(0, 0, width(), qMax(0, height() - kButtonHeight));
    // The button sits under the grid's column; the grid itself scrolls from anywhere.
    const int cw = qMin(width(), jr::RefreshableListView::kReadableWidth);
    m_btnSubmit->setGeometry((width() - cw) / 2, qMax(0, height() - kButtonHeight), cw, kButtonHeight);
    layoutCells();
}

void AnswerSheetView::setErrorPratice(bool on)
{
    m_errorPratice = on;
    m_btnSubmit->setHidden(on);
}

bool AnswerSheetView::isTopicAnswered(const TopicPtr &topic)
{
    if (topicKind(topic) == TopicKind::Case) {
        for (const TopicPtr &child : topicChildren(topic)) {
            if (chosenOptions(child).isEmpty())
                return false;
        }
        return true;
    }
    return !chosenOptions(topic).isEmpty();
}

void AnswerSheetView::setAllTopics(const TopicList &topics)
{
    if (!m_grouped) {
        m_grouped = true;
        TopicList byKind[5];
        for (const TopicPtr &t : topics) {
            switch (topicKind(t)) {
            case TopicKind::Judge: byKind[0] << t; break;
            case TopicKind::Single: byKind[1] << t; break;
            case TopicKind::Multi: byKind[2] << t; break;
            case TopicKind::Indefinite: byKind[3] << t; break;
            case TopicKind::Case: byKind[4] << t; break;
            default: break;
            }
        }
        const char *titles[5] = {"判断题", "单选题", "多选题", "不定项选题", "案例题"};
        for (int k = 0; k < 5; ++k) {
            if (byKind[k].isEmpty())
                continue;
            m_sectionTypeArray << QString::fromUtf8(titles[k]);
            m_sectionQuestionsArray << byKind[k];
        }
        m_allTopics = topics;
        rebuildCells();
    }
    // Every call redraws the marks.
    for (AnswerSheetViewCell *cell : std::as_const(m_cells)) {
        const int i = cell->number() - 1;
        cell->setAnswerd(i >= 0 && i < m_allTopics.size() && isTopicAnswered(m_allTopics[i]));
    }
}

void AnswerSheetView::rebuildCells()
{
    qDeleteAll(m_headers);
    qDeleteAll(m_cells);
    m_headers.clear();
    m_cells.clear();
    int position = 0;
    for (int s = 0; s < m_sectionTypeArray.size(); ++s) {
        auto *header = new AnswerCellHeader(m_grid);
        header->label()->setText(m_sectionTypeArray[s]);
        header->setAccessibleName(m_sectionTypeArray[s]);
        m_headers << header;
        for (int r = 0; r < m_sectionQuestionsArray[s].size(); ++r) {
            const int i = position + r; // the topic's place in the paper
            auto *cell = new AnswerSheetViewCell(m_grid);
            cell->setNumber(i + 1);
            cell->tapped = [this, i] { selectItem(i); };
            m_cells << cell;
        }
        position += int(m_sectionQuestionsArray[s].size());
    }
    // Tab goes through the numbers in their order, then to "交卷".
    QWidget *previous = nullptr;
    for (AnswerSheetViewCell *cell : std::as_const(m_cells)) {
        if (previous)
            setTabOrder(previous, cell);
        previous = cell;
    }
    if (previous)
        setTabOrder(previous, m_btnSubmit);
    layoutCells();
}

QWidget *AnswerSheetView::focusTarget() const
{
    if (!m_cells.isEmpty())
        return m_cells.first();
    return m_btnSubmit->isHidden() ? nullptr : m_btnSubmit;
}

void AnswerSheetView::layoutCells()
{
    // The viewport lags behind a resize; the card's width minus a scroll bar's room.
    const int w = qMax(320, width() - m_collectionView->verticalScrollBar()->sizeHint().width());
    // On a wide window the numbers keep to a readable column in the middle rather
    // than running from edge to edge.
    const int cw = qMin(w, jr::RefreshableListView::kReadableWidth);
    // Centred in the card, as the button below it is, yet clear of the scroll bar.
    const int x0 = qMax(0, qMin((width() - cw) / 2, w - cw));
    const int inset = 24, spacing = 24, line = 20;
    const int perRow = qMax(1, (cw - 2 * inset + spacing) / (kItem + spacing));
    int y = 0, cellIndex = 0;
    for (int s = 0; s < m_headers.size(); ++s) {
        m_headers[s]->setGeometry(x0, y, cw, 44);
        y += 44 + 10;
        const int n = int(m_sectionQuestionsArray[s].size());
        for (int r = 0; r < n; ++r, ++cellIndex) {
            const int row = r / perRow, col = r % perRow;
            m_cells[cellIndex]->move(x0 + inset + col * (kItem + spacing), y + row * (kItem + line));
            m_cells[cellIndex]->show();
        }
        const int rows = (n + perRow - 1) / perRow;
        y += rows * kItem + qMax(0, rows - 1) * line + 10;
    }
    m_grid->resize(w, y);
    for (QWidget *h : std::as_const(m_headers))
        h->show();
}

void AnswerSheetView::submit()
{
    if (m_subMit)
        m_subMit();
}

void AnswerSheetView::selectItem(int index)
{
    if (m_selectItem)
        m_selectItem(index);
}
