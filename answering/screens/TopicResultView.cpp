/*
 * Builds the answer panel shown under a question's rows: two grey title strips with a blue bar, a
 * row with the user's letters and the correct letters, then the analysis text. The constructor
 * places every part at fixed frames for the given width. setTopic fills the labels, measures the
 * analysis at the current width and resizes the panel to end at the analysis. setPanelWidth stores
 * a new width, stretches the strips and runs setTopic again on the stored topic, so the analysis
 * wraps at the new width.
 */
#include "answering/screens/TopicResultView.h"
#include "answering/screens/JRTextLabel.h"

#include "answering/core/JRQuestionText.h"
#include "ui/core/JRColor.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

using namespace jr::answering;

namespace {
// Used both by the labels and by the measurement in setTopic, so the measured height matches the
// drawn text.
QFont font15()
{
    QFont f;
    f.setPixelSize(15);
    return f;
}

QLabel *panelLabel(QWidget *parent, const QRect &frame, const QString &text = {})
{
    auto *l = new JRTextLabel(text, parent);
    l->setGeometry(frame);
    l->setFont(font15());
    return l;
}

// Copies the label's palette and changes only the text colour, keeping its other roles.
void setColour(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}
} // namespace

// The caption label gets no frame here; resizeEvent places it from the header's width.
AnswerCellHeader::AnswerCellHeader(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(223, 223, 223));
    setPalette(p);
    m_label = new JRTextLabel(QString::fromUtf8("单选题"), this);
    QFont f;
    f.setPixelSize(16);
    f.setBold(true);
    m_label->setFont(f);
    setColour(m_label, colorWithHexString(QStringLiteral("#2660AC")));
}

void AnswerCellHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Inset 20 on each side but never narrower than 100: a width of 320 gives 280, a width of 120
    // still gives 100.
    m_label->setGeometry(20, 0, qMax(100, width() - 40), height());
}

void AnswerCellHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double h = height();
    // A 4-pixel bar from 12% to 88% of the height: at height 35 it spans y 4.2 to 30.8.
    p.fillRect(QRectF(0, float(0.12 * h), 4, float(0.76 * h)), colorWithHexString(QStringLiteral("#2660AC")));
}

// Fixed stack: answer strip at y 0 to 35, letters at 35 to 56, analysis strip at 68 to 103,
// analysis from 103 with a placeholder height of 68.
TopicResultView::TopicResultView(int width, QWidget *parent) : QWidget(parent), m_width(width)
{
    auto *answerHeader = new AnswerCellHeader(this);
    answerHeader->setGeometry(0, 0, width, 35);
    answerHeader->label()->setText(QString::fromUtf8("答案"));
    m_headers << answerHeader;
    // The values are read by what they show, each after the caption that labels it.
    QLabel *yours = panelLabel(this, QRect(8, 35, 70, 21), QString::fromUtf8("你的答案:"));
    m_labelAnswer = panelLabel(this, QRect(78, 35, 80, 21));
    yours->setBuddy(m_labelAnswer);
    QLabel *right = panelLabel(this, QRect(158, 35, 70, 21), QString::fromUtf8("正确答案:"));
    m_labelResult = panelLabel(this, QRect(228, 35, 80, 21));
    right->setBuddy(m_labelResult);
    setColour(m_labelResult, colorWithHexString(QStringLiteral("#2660AC")));
    auto *analysisHeader = new AnswerCellHeader(this);
    analysisHeader->setGeometry(0, 68, width, 35);
    analysisHeader->label()->setText(QString::fromUtf8("解析"));
    m_headers << analysisHeader;
    m_labelAnalysis = panelLabel(this, QRect(8, 103, 304, 68));
    m_labelAnalysis->setWordWrap(true);
    m_labelAnalysis->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    analysisHeader->label()->setBuddy(m_labelAnalysis);
    // 171 is 103 + 68, the placeholder analysis bottom, until setTopic measures the real text.
    resize(width, 171);
}

QString TopicResultView::lettersText(const OptionSet &options)
{
    QStringList codes;
    for (const OptionPtr &o : options.items())
        codes << optionCode(o);
    // Sorting makes the letters read in order whatever the set's order; an empty set gives an
    // empty string.
    codes.sort();
    QString out;
    for (const QString &c : std::as_const(codes))
        out += c + QLatin1Char(' ');
    return out;
}

void TopicResultView::setPanelWidth(int width)
{
    // The same width changes nothing, which skips re-measuring the analysis.
    if (width == m_width)
        return;
    m_width = width;
    for (QWidget *h : std::as_const(m_headers))
        h->resize(width, h->height());
    // With no topic yet, only the strips follow the width.
    if (m_topic)
        setTopic(m_topic);
}

// QRect::bottom is top + height - 1, so the + 1 gives the first row below; an empty analysis
// (height 0 at y 103) gives 103.
int TopicResultView::contentHeight() const { return m_labelAnalysis->geometry().bottom() + 1; }

void TopicResultView::setTopic(const TopicPtr &topic)
{
    m_topic = topic;
    // Each correct option's comment is decoded on its own, then joined.
    const QString analysis = analysisText(topic);
    m_labelAnalysis->setText(analysis);
    int h = 0;
    // Blank or whitespace-only analysis gets height 0, so the panel ends at the analysis strip;
    // else it is measured with the label's font, wrap flags and width (320 gives 306).
    if (!analysis.trimmed().isEmpty()) {
        h = QFontMetrics(font15()).boundingRect(QRect(0, 0, m_width - 14, 1000000),
                                                Qt::TextWordWrap | Qt::TextWrapAnywhere, analysis).height();
    }
    m_labelAnalysis->setGeometry(8, 103, m_width - 14, h);
    m_labelResult->setText(lettersText(correctOptions(topic)));
    // Left open, it says so: a blank after "你的答案:" tells a screen reader nothing.
    const OptionSet chosen = chosenOptions(topic);
    m_labelAnswer->setText(chosen.isEmpty() ? QString::fromUtf8("未作答") : lettersText(chosen));
    // The colour follows isAnsweredRight alone, so an unanswered question gets the same colour as
    // a wrong answer.
    setColour(m_labelAnswer, colorWithHexString(isAnsweredRight(topic) ? QStringLiteral("#45C01A")
                                                                        : QStringLiteral("#b60005")));
    resize(m_width, contentHeight());
}
