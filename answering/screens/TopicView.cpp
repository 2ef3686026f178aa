/*
 * Lays out one question as a page that scrolls by its hidden vertical bar: a header strip with the
 * title, number and points, the stem, a thin divider, the option rows and a result panel made on
 * first use. Every part is placed by absolute geometry that layoutForQuestion recomputes from the
 * page width whenever the page is resized. setQuestions fills the parts in an order that layout
 * depends on, and setupResultView chooses from the mode flags whether the panel shows and whether
 * the rows take taps. A tap on a row passes from OptionView to optionTapped, then to the pager's
 * callback; the rows are then made to show the pager's recorded choice.
 */
#include "answering/screens/TopicView.h"
#include "answering/screens/PageTurnKeys.h"
#include "answering/screens/JRTextLabel.h"

#include "answering/core/JRQuestionText.h"
#include "answering/screens/OptionView.h"
#include "answering/screens/TopicResultView.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRDrawing.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

using namespace jr::answering;

namespace {
QFont sysFont(int size, bool bold = false, bool italic = false)
{
    QFont f;
    f.setPixelSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

void setColour(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

void setBackground(QWidget *w, const QColor &c)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}
} // namespace

// ---------------------------------------------------------------- header strip

TopicTopDescView::TopicTopDescView(Style style, QWidget *parent) : QWidget(parent), m_style(style)
{
    // The case style uses smaller fonts and a darker background than the question style.
    const bool c = style == Style::Case;
    const QColor orange(253, 151, 0);
    m_labelTitle = new JRTextLabel(QString::fromUtf8("CISA章节免费试用题"), this);
    m_labelTitle->setFont(sysFont(c ? 16 : 18, true));
    setColour(m_labelTitle, colorWithHexString(QStringLiteral("#2660AC")));
    m_scoreLabel = new JRTextLabel(this);
    m_scoreLabel->setFont(sysFont(c ? 19 : 21, false, true));
    m_scoreLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setColour(m_scoreLabel, orange);
    m_scoreMarkLabel = new JRTextLabel(QString::fromUtf8("分"), this);
    m_scoreMarkLabel->setFont(jr::appFont(c ? 11 : 13));
    m_scoreMarkLabel->setAlignment(Qt::AlignCenter);
    setColour(m_scoreMarkLabel, orange);
    // Only the case style starts with a number text; the question style gets one from
    // setCurrentNo.
    m_titleNumber = new JRTextLabel(c ? QStringLiteral("(15/40)") : QString(), this);
    m_titleNumber->setFont(jr::appFont(c ? 11 : 13));
    setColour(m_titleNumber, colorWithHexString(QStringLiteral("535353")));
    setBackground(this, c ? QColor(220, 220, 220) : QColor(238, 238, 238));
    resize(320, 44);
    layoutParts();
}

void TopicTopDescView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void TopicTopDescView::layoutParts()
{
    // The phone's places up to a phone's width. A wider strip keeps the points and the
    // number at its right end, and a narrow one moves them left so the number shows whole.
    const bool c = m_style == Style::Case;
    // Example: width 500 gives shift 125, so the points sit at 317 and the number at 385; width
    // 320 with a 70-pixel number gives 260 + 0 + 70 > 320, so shift becomes -10 and the number
    // starts at 250.
    const int numberWidth = m_titleNumber->fontMetrics().horizontalAdvance(m_titleNumber->text()) + 4;
    int shift = qMax(0, width() - 375);
    if (260 + shift + numberWidth > width())
        shift = width() - numberWidth - 260;
    QRect title = c ? QRect(20, 0, 100, 44) : QRect(15, 15, 199, 30);
    m_scoreLabel->setGeometry(c ? QRect(192 + shift, 0, 50, 40) : QRect(192 + shift, 6, 50, 38));
    m_scoreMarkLabel->setGeometry(c ? QRect(242 + shift, 2, 18, 39) : QRect(242 + shift, 10, 18, 34));
    m_titleNumber->setGeometry(c ? QRect(260 + shift, 2, 80, 39) : QRect(260 + shift, 10, 80, 34));
    // The title gives way to the points rather than running under them.
    title.setRight(qMax(title.left() + 40, qMin(title.right(), m_scoreLabel->x() - 4)));
    m_labelTitle->setGeometry(title);
}

// Whole values drop the decimals: 3.0 gives "3", 2.5 gives "2.5", and -2.5 keeps its fraction
// because trunc moves toward zero.
QString TopicTopDescView::pointsText(float points)
{
    const float whole = std::trunc(points);
    if (points - whole != 0)
        return QString::asprintf("%0.1f", double(points));
    return QString::number(int(whole));
}

// Reads the stored total and points, so setTotalNo and setScoreOfQuestion must come first; the
// layout runs again because the number's width changes, and the accessible name takes the title as
// it is now.
void TopicTopDescView::setCurrentNo(int number)
{
    m_currentNo = number;
    m_titleNumber->setText(QStringLiteral("(%1/%2)").arg(m_currentNo).arg(m_totalNo));
    m_scoreLabel->setText(pointsText(m_scoreOfQuestion));
    layoutParts();
    setAccessibleName(m_labelTitle->text() + QLatin1Char(' ') + m_titleNumber->text());
    setAccessibleDescription(m_scoreLabel->text() + QString::fromUtf8("分"));
}

// Turning it off restores the style's background; turning it on uses the same tint for both
// styles.
void TopicTopDescView::setErrorPractice(bool on)
{
    m_errorPractice = on;
    if (on)
        setBackground(this, QColor(255, 234, 231));
    else
        setBackground(this, m_style == Style::Case ? QColor(232, 232, 232) : QColor(238, 238, 238));
}

// The case style draws a side bar like AnswerCellHeader; the question style draws a 1-pixel rule
// on the strip's last row, inset 4 on each side.
void TopicTopDescView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_style == Style::Case) {
        const double h = height();
        p.fillRect(QRectF(0, float(0.12 * h), 4, float(0.76 * h)), colorWithHexString(QStringLiteral("#2660AC")));
    } else {
        p.fillRect(QRect(4, 43, width() - 8, 1), QColor(178, 178, 178, 102));
    }
}

// ---------------------------------------------------------------- page

TopicView::TopicView(Kind kind, QWidget *parent) : QScrollArea(parent), m_kind(kind)
{
    // Both bars are off, so scrolling comes only through setContentOffsetY and focus moves.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body keeps the size placeResultView gives it instead of following the viewport.
    setWidgetResizable(false);
    // The options are the stops; the page scrolls to the one focused, and Up and Down
    // on an option scroll the page.
    setFocusPolicy(Qt::NoFocus);
    // Made without a parent; setWidget below gives it to the scroll area.
    m_body = new QWidget;
    setBackground(m_body, QColor(242, 242, 242));
    setBackground(viewport(), QColor(242, 242, 242));
    m_descView = new TopicTopDescView(kind == Kind::CaseChild ? TopicTopDescView::Style::Case
                                                             : TopicTopDescView::Style::Question,
                                      m_body);
    m_labelTopicTitle = new JRTextLabel(m_body);
    m_labelTopicTitle->setWordWrap(true);
    m_labelTopicTitle->setFont(sysFont(18));
    m_labelTopicTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelTopicTitle->setTextInteractionFlags(Qt::NoTextInteraction);
    m_lineImage = new QWidget(m_body);
    setBackground(m_lineImage, QColor(178, 178, 178, 102));
    m_optionView = new OptionView(m_body);
    m_optionView->setOptionClickBlock([this](const OptionPtr &o, int i) { optionTapped(o, i); });
    setWidget(m_body);
}

// Never lays out narrower than 320, even when the page itself is.
int TopicView::pageWidth() const { return qMax(320, width()); }

void TopicView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Before any question is set there is nothing to measure.
    if (m_questions)
        layoutForQuestion();
}

void TopicView::keyPressEvent(QKeyEvent *event)
{
    // Ignored, the event goes on to the parent widget instead of being taken by the scroll area.
    if (jr::answering::isPageTurnKey(event->key()))
        event->ignore();
    else
        QScrollArea::keyPressEvent(event);
}

// The bar is hidden, but its value still sets the scroll position.
int TopicView::contentOffsetY() const { return verticalScrollBar()->value(); }

void TopicView::setContentOffsetY(int y) { verticalScrollBar()->setValue(y); }

void TopicView::setTotalTopics(int total)
{
    m_totalTopics = total;
    m_descView->setTotalNo(total);
}

void TopicView::setErrorPratice(bool on)
{
    m_errorPratice = on;
    m_descView->setErrorPractice(on);
}

// layoutForQuestion sizes the option view before setOptions places the rows, because each row's
// frame takes the view's width at that moment.
void TopicView::setQuestions(const TopicPtr &question)
{
    m_questions = question;
    layoutForQuestion();
    m_optionView->setOptions(topicAnswers(question));
    // More than one correct option allows several picks; zero or one allows one.
    m_optionView->setMulti(correctOptions(question).size() > 1);
    m_descView->setScoreOfQuestion(topicScore(question));
    m_descView->setCurrentNo(topicTempNumber(question));
    setupResultView(question);
    const QString title = kindTitle(question);
    if (!title.isEmpty())
        m_descView->labelTitle()->setText(title);
    m_descView->setCurrentNo(topicTempNumber(question)); // accessible name follows the title
    setAccessibleName(m_descView->accessibleName());
    setAccessibleDescription(m_labelTopicTitle->text());
}

void TopicView::layoutForQuestion()
{
    const int w = pageWidth();
    const int cw = columnWidth(w);
    const int x0 = columnX(w);
    // Before the page has a size, a height of 480 is assumed.
    const int h = height() > 0 ? height() : 480;
    int headerY = 0;
    if (!topicCaseMain(m_questions).isEmpty())
        headerY = m_kind == Kind::CaseChild ? h / 3 + 22 : h / 3;
    m_descView->setGeometry(x0, headerY, cw, 44);
    const QString stem = displayText(topicMain(m_questions));
    m_labelTopicTitle->setText(stem);
    int stemH = 0, stemW = 0;
    // An empty stem gets a 0x0 frame, so the divider sits 16 pixels under the header.
    if (!stem.isEmpty()) {
        const QRect r = QFontMetrics(sysFont(18)).boundingRect(QRect(0, 0, cw - 20, 1000000),
                                                              Qt::TextWordWrap | Qt::TextWrapAnywhere, stem);
        stemH = r.height();
        stemW = cw - 20;
    }
    const int headerBottom = headerY + 44;
    m_labelTopicTitle->setGeometry(x0 + 10, headerBottom + 8, stemW, stemH);
    const int stemBottom = headerBottom + 8 + stemH;
    m_lineImage->setGeometry(x0 + 4, stemBottom + 8, cw - 8, 1);
    const QList<OptionPtr> options = topicAnswers(m_questions);
    // Example: header at 0 ends at 44, the stem starts at 52, and a 50-pixel stem puts the divider
    // at 110 and the options at 122, as tall as their rows and gaps rounded up.
    m_optionView->setGeometry(x0 + 10, stemBottom + 20, cw - 20, int(std::ceil(OptionView::getOptionHeight(options))));
    placeResultView();
}

void TopicView::placeResultView()
{
    const int w = pageWidth();
    int bottom = m_optionView->geometry().bottom() + 1;
    // A hidden panel is still moved and resized, so it is already in place when it is shown.
    if (m_resultView) {
        // The panel follows the column's width, so its analysis wraps there.
        m_resultView->setPanelWidth(columnWidth(w));
        m_resultView->move(columnX(w), bottom);
        if (!m_resultView->isHidden())
            bottom = m_resultView->geometry().top() + m_resultView->contentHeight();
    }
    // The body reaches 220 pixels past the last visible part.
    m_body->resize(w, bottom + 220);
}

QWidget *TopicView::focusTarget() const
{
    // The first selected row, else the first row, or null when the question has no options.
    const QList<OptionBtn *> rows = m_optionView->rows();
    for (OptionBtn *row : rows) {
        if (row->isSelected())
            return row;
    }
    return rows.isEmpty() ? nullptr : rows.first();
}

void TopicView::setCurrentSelectIndexs(const QSet<int> &indexes)
{
    // In result mode the rows show the result, and nothing is added to them.
    if (m_showResult)
        return;
    m_optionView->setSelectedIndexs(indexes);
}

void TopicView::showResultView(const TopicPtr &question)
{
    // setupResultView then sets the rows' state again from the mode flags.
    m_optionView->setRowsEnabled(false);
    setupResultView(question);
}

void TopicView::setupResultView(const TopicPtr &q)
{
    // Created once, at the column width of that moment, and kept for later questions.
    if (!m_resultView)
        m_resultView = new TopicResultView(columnWidth(pageWidth()), m_body);
    m_resultView->setTopic(q);

    // Analysis mode shows the panel only in result mode and after the user chose or opened the
    // analysis, with the user's picks; result mode without analysis shows the correct options;
    // otherwise the panel stays hidden and the rows take taps.
    enum class State { Hidden, UserAnswer, CorrectAnswer } state = State::Hidden;
    if (m_showAnalysis) {
        if (m_showResult && (!chosenOptions(q).isEmpty() || topicClickedAnalysis(q)))
            state = State::UserAnswer;
    } else if (m_showResult) {
        state = State::CorrectAnswer;
    }
    if (state == State::Hidden) {
        m_optionView->setRowsEnabled(true);
        m_resultView->hide();
    } else {
        m_optionView->setRowsEnabled(false);
        m_resultView->show();
        // The header takes the error tint whenever the shown answer is not right.
        m_descView->setErrorPractice(!isAnsweredRight(q));
        // Adds to the rows already selected; after setOptions cleared them, the rows show only
        // these.
        m_optionView->setSelectedIndexs(optionIndexes(state == State::UserAnswer ? chosenOptions(q) : correctOptions(q)));
    }
    placeResultView();
}

void TopicView::optionTapped(const OptionPtr &option, int index)
{
    // Without a callback nothing is recorded, and the rows keep whatever OptionView selected
    // itself.
    if (!m_clickOption)
        return;
    m_clickOption(option, index);
    // The rows show what the pager recorded: one pick for single and judgement.
    if (!m_showResult)
        m_optionView->mirrorSelection(optionIndexes(chosenOptions(m_questions)));
    // In result mode a single-answer question shows its result on the first tap; questions with
    // more correct options do not show it here.
    if (m_showResult && correctOptions(m_questions).size() <= 1)
        showResultView(m_questions);
}
