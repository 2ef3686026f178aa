#include "answering/screens/OptionView.h"
#include "answering/screens/JRTextLabel.h"

#include "answering/core/JRQuestionText.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/FocusRing.h"
#include "platform/widgets/ImageNamed.h"
#include "ui/core/JRColor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using namespace jr::answering;

namespace {
constexpr int kBadge = 35;
constexpr int kTextX = 45;
constexpr int kTextWidth = 265;
constexpr int kGap = 20;

QFont contentFont()
{
    QFont f;
    f.setPixelSize(14);
    return f;
}

qreal rowHeight(const OptionPtr &o)
{
    const QString text = decodeQuestionText(optionContent(o));
    if (text.isEmpty())
        return kBadge;
    const QRect r = QFontMetrics(contentFont()).boundingRect(QRect(0, 0, kTextWidth, 100000),
                                                             Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return qMax<qreal>(kBadge, r.height());
}

// An option row reads as a radio button (one answer) or a check box (several), checked
// when chosen; pressing or toggling it does what Space does.
class OptionAccessible : public QAccessibleWidget {
public:
    explicit OptionAccessible(OptionBtn *row) : QAccessibleWidget(row, QAccessible::RadioButton) {}

    QAccessible::Role role() const override
    {
        auto *rows = qobject_cast<OptionView *>(widget()->parentWidget());
        return rows && rows->Multi() ? QAccessible::CheckBox : QAccessible::RadioButton;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const bool chosen = static_cast<OptionBtn *>(widget())->isSelected();
        s.checkable = true;
        s.checked = chosen;
        s.selectable = true;
        s.selected = chosen;
        return s;
    }
    QStringList actionNames() const override
    {
        if (!widget()->isEnabled())
            return {};
        return {pressAction(), toggleAction()};
    }
    void doAction(const QString &name) override
    {
        if ((name != pressAction() && name != toggleAction()) || !widget()->isEnabled())
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }
};

QAccessibleInterface *optionAccessible(const QString &, QObject *object)
{
    if (auto *row = qobject_cast<OptionBtn *>(object))
        return new OptionAccessible(row);
    return nullptr;
}
} // namespace

OptionBtn::OptionBtn(QWidget *parent) : QWidget(parent)
{
    static const bool factory = [] {
        QAccessible::installFactory(optionAccessible);
        // Else the first answer reads the chosen badge from the resources.
        jr::preloadImagesNamed({QStringLiteral("option_btn"), QStringLiteral("option_btn_selected")});
        return true;
    }();
    Q_UNUSED(factory);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    m_labelName = new JRTextLabel(QStringLiteral("A"), this);
    m_labelName->setGeometry(0, 0, kBadge, kBadge);
    m_labelName->setAlignment(Qt::AlignCenter);
    m_labelName->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_labelContent = new JRTextLabel(this);
    m_labelContent->setGeometry(kTextX, 0, kTextWidth, kBadge);
    m_labelContent->setFont(contentFont());
    m_labelContent->setWordWrap(true);
    m_labelContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelContent->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSelected(false);
}

void OptionBtn::setAnswers(const OptionPtr &option)
{
    m_labelName->setText(optionCode(option));
    m_labelContent->setText(decodeQuestionText(optionContent(option)));
    setAccessibleName(QString::fromUtf8("选项%1").arg(optionCode(option)));
    setAccessibleDescription(m_labelContent->text());
}

void OptionBtn::setSelected(bool selected)
{
    if (selected == m_selected && m_labelName->testAttribute(Qt::WA_SetPalette))
        return;
    if (selected != m_selected) {
        m_selected = selected;
        QAccessible::State changed;
        changed.checked = true;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    QPalette p = m_labelName->palette();
    p.setColor(QPalette::WindowText, selected ? QColor(Qt::white) : colorWithHexString(QStringLiteral("#2660AC")));
    m_labelName->setPalette(p);
    // Only the badge shows the choice: the option's text below it is not painted again.
    update(QRect(0, 0, kBadge, kBadge));
}

void OptionBtn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_labelContent->setGeometry(kTextX, 0, qMax(kTextWidth, width() - kTextX), height());
}

void OptionBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fitted once to the badge's size: a picture scaled as it is painted costs a smooth
    // scale of every pixel at every answer.
    const QPixmap badge = jr::pixmapNamed(m_selected ? QStringLiteral("option_btn_selected") : QStringLiteral("option_btn"),
                                          QSize(kBadge, kBadge), devicePixelRatioF());
    if (!badge.isNull()) {
        p.drawPixmap(0, 0, badge);
    } else {
        const QColor blue = colorWithHexString(QStringLiteral("#2660AC"));
        p.setPen(QPen(blue, 1.5));
        p.setBrush(m_selected ? blue : QColor(Qt::white));
        p.drawEllipse(QRectF(2, 2, kBadge - 4, kBadge - 4));
    }
    if (m_ring && hasFocus()) {
        p.setPen(QPen(colorWithHexString(QStringLiteral("#2660AC")), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// The dotted ring shows where the keys are while the keys are in use, also on the page
// a turn put them on; not where a click put the focus. Only a change of it paints the
// row again: a click paints just the badge.
void OptionBtn::focusInEvent(QFocusEvent *event)
{
    setRing(event->reason() != Qt::MouseFocusReason && jr::FocusRing::keysInUse());
}

void OptionBtn::focusOutEvent(QFocusEvent *)
{
    setRing(false);
}

void OptionBtn::setRing(bool shown)
{
    if (shown == m_ring)
        return;
    m_ring = shown;
    update();
}

void OptionBtn::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void OptionBtn::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    m_pressed = false;
}

void OptionBtn::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OptionBtn::tap()
{
    if (m_action && isEnabled())
        m_action(this);
}

// ---------------------------------------------------------------- rows

OptionView::OptionView(QWidget *parent) : QWidget(parent) {}

qreal OptionView::getOptionHeight(const QList<OptionPtr> &options)
{
    qreal total = 0;
    for (const OptionPtr &o : options)
        total += rowHeight(o) + kGap;
    return total;
}

QRect OptionView::frameWithOpionts(const QList<OptionPtr> &options, int index) const
{
    qreal y = 0;
    for (int i = 0; i < index && i < options.size(); ++i)
        y += rowHeight(options[i]) + kGap;
    const qreal h = index < options.size() ? rowHeight(options[index]) : kBadge;
    return QRect(0, int(y), width(), int(std::ceil(h)));
}

void OptionView::setOptions(const QList<OptionPtr> &options)
{
    for (OptionBtn *row : std::as_const(m_rows))
        row->hide();
    m_rows.clear();
    m_currentBtns.clear();
    m_options = options;
    for (int i = 0; i < options.size(); ++i) {
        const OptionPtr &o = options[i];
        OptionBtn *row = m_optionBtns.value(optionCode(o));
        if (!row) {
            row = new OptionBtn(this);
            m_optionBtns.insert(optionCode(o), row);
        }
        row->setSelected(false);
        row->tag = i;
        row->setGeometry(frameWithOpionts(options, i));
        setOptionPointId(o, i);
        row->setAnswers(o);
        row->setAction([this](OptionBtn *r) { optionSelect(r); });
        row->setCursor(m_rowsEnabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        row->show();
        m_rows.append(row);
    }
    // A row first made for a longer question than the page showed before would join
    // the window's Tab order at its end, after the bar: Tab goes down the rows as they read.
    jr::placeInTabOrder(this, QList<QWidget *>(m_rows.cbegin(), m_rows.cend()));
}

QList<OptionBtn *> OptionView::rows() const { return m_rows; }

void OptionView::resizeEvent(QResizeEvent *event)
{
    // The rows take the view's width whenever it changes, not only when filled.
    QWidget::resizeEvent(event);
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setGeometry(frameWithOpionts(m_options, i));
}

void OptionView::setRowsEnabled(bool enabled)
{
    // Locked rows keep their look (the answer shows on them); they only stop taking taps.
    m_rowsEnabled = enabled;
    for (OptionBtn *row : std::as_const(m_rows))
        row->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void OptionView::optionSelect(OptionBtn *row)
{
    if (!m_rowsEnabled)
        return;
    if (m_currentBtns.contains(row)) {
        row->setSelected(false);
        if (m_optionClickBlock)
            m_optionClickBlock(nullptr, row->tag);
        m_currentBtns.remove(row);
        return;
    }
    // A single-answer question shows one pick: the earlier row lets go, as the
    // pager replaces the recorded choice of single and judgement questions.
    if (!m_multi) {
        for (OptionBtn *other : std::as_const(m_currentBtns))
            other->setSelected(false);
        m_currentBtns.clear();
    }
    row->setSelected(true);
    m_currentBtns.insert(row);
    if (m_optionClickBlock && row->tag < m_options.size())
        m_optionClickBlock(m_options[row->tag], row->tag);
}

void OptionView::setSelectedIndexs(const QSet<int> &indexes)
{
    for (int n : indexes) {
        if (n < 0 || n >= m_rows.size())
            continue;
        m_rows[n]->setSelected(true);
        m_currentBtns.insert(m_rows[n]);
    }
}

void OptionView::mirrorSelection(const QSet<int> &indexes)
{
    // Each row set once: a row that stays chosen is not painted again.
    m_currentBtns.clear();
    for (int n = 0; n < m_rows.size(); ++n) {
        const bool chosen = indexes.contains(n);
        m_rows[n]->setSelected(chosen);
        if (chosen)
            m_currentBtns.insert(m_rows[n]);
    }
}
