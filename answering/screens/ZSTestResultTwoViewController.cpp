/*
 * Builds the results screen for one scored run: a score card, a two-tab header counting wrong and
 * right questions, and one row per question of the chosen tab, all placed by hand inside a scroll
 * area's content widget. viewDidLoad creates the widgets and fills them from the run. The header's
 * topViewBtnClick swaps m_questions and the number colour, then calls reloadRows, which rebuilds
 * the rows and hands off to layoutList. layoutList places card, rows and header, and runs again on
 * every scroll and resize so the header sticks at the top. Tapping a row opens the report at that
 * row's index and remembers it in m_openedRow; redo pops this screen and pushes a fresh exercise
 * over the same topics.
 */
#include "answering/screens/ZSTestResultTwoViewController.h"

#include "answering/screens/JRPressableRow.h"
#include "answering/core/JRQuestionTestManger.h"
#include "answering/core/JRQuestionText.h"
#include "answering/core/JRRunRecorder.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "answering/screens/JRModalPresenter.h"
#include "answering/screens/JRReportController.h"
#include "answering/screens/ZSTestScoreView.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRNetworkBanner.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace jr::answering;

namespace {
// Orange belongs to the wrong-questions tab and blue to the right-questions tab; the header
// callback copies one of them into m_colorOfNumber, which reloadRows uses for the circled numbers.
const QColor kOrange(252, 110, 32);
const QColor kBlue(30, 75, 156);
// Heights in pixels of the score card band, the tab header and each question row. layoutList
// stacks them in that order, and kHeader is also the margin keepClearOfHeader keeps above a
// focused row.
constexpr int kCardRow = 280;
constexpr int kHeader = 54;
constexpr int kRow = 45;

// One listed question: its circled number, its stem on one line, an arrow.
class ResultRow : public QWidget {
public:
    // number is the question's position in the paper, drawn in the circle. last suppresses the
    // inset separator so the final row ends without it.
    ResultRow(int number, const QColor &colour, const QString &text, bool last, QWidget *parent)
        : QWidget(parent), m_number(number), m_colour(colour), m_text(text), m_last(last)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        markPressableRow(this);
        // A row whose stem text is empty still gets an accessible name: its question number.
        setAccessibleName(text.isEmpty() ? QString::fromUtf8("第%1题").arg(number) : text);
        setAccessibleDescription(QString::fromUtf8("第%1题").arg(number));
        setToolTip(text);
    }
    // reloadRows sets these callbacks. Each is tested before it is called, so a row without them
    // ignores taps and keys.
    std::function<void()> tapped;
    std::function<void()> focused;
    std::function<void(int)> stepped; // Up (-1) or Down (+1)

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The focused row is painted grey, which is the only visible mark of the keyboard position
        // in the list.
        p.fillRect(rect(), hasFocus() ? colorWithHexString(QStringLiteral("#ededed")) : QColor(Qt::white));
        // The 35-pixel circle comes from ZSCircleView::picture at this widget's pixel ratio, so it
        // stays sharp on high-density screens.
        p.drawPixmap(8, 5, ZSCircleView::picture(m_number, m_colour, devicePixelRatioF()));
        // The text runs between the circle's 50 pixels and the arrow's 30. For example, a 320-wide
        // row leaves 240 pixels, and longer stems are elided at the right.
        const QRect textRect(50, 0, width() - 50 - 30, height());
        p.setPen(Qt::black);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(m_text, Qt::ElideRight, textRect.width()));
        // Arrow accessory.
        const QImage arrow = jr::imageNamed(QStringLiteral("accessory_a.png"));
        // If the arrow image cannot be loaded, a two-stroke grey chevron is drawn in the same
        // place.
        if (!arrow.isNull()) {
            p.drawImage(QRect(width() - 25, (height() - 20) / 2, 10, 20), arrow);
        } else {
            p.setPen(QPen(QColor(170, 170, 170), 2));
            const int x = width() - 20, y = height() / 2;
            p.drawLine(x, y - 6, x + 6, y);
            p.drawLine(x + 6, y, x, y + 6);
        }
        // The separator is inset 15 pixels on each side and is half a pixel high, sitting on the
        // bottom edge.
        if (!m_last) {
            p.fillRect(QRectF(15, height() - 0.5, width() - 30, 0.5), colorWithHexString(QStringLiteral("eeeeee")));
        }
        // A one-pixel grey-to-white gradient is drawn under every row, the last one included.
        QLinearGradient g(0, height() - 1, 0, height());
        g.setColorAt(0, colorWithHexString(QStringLiteral("cacaca")));
        g.setColorAt(1, colorWithHexString(QStringLiteral("ffffff")));
        p.fillRect(QRect(20, height() - 1, width() - 40, 1), g);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release must land inside the row, so pressing and then dragging off the row cancels
        // the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && tapped)
            tapped();
    }
    // Enter, Return and Space act as a tap. Unmodified Up and Down move to the neighbouring row;
    // every other key goes to QWidget.
    void keyPressEvent(QKeyEvent *e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && tapped)
            tapped();
        else if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && e->modifiers() == Qt::NoModifier && stepped)
            stepped(e->key() == Qt::Key_Up ? -1 : 1);
        else
            QWidget::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent *e) override
    {
        QWidget::focusInEvent(e);
        update();
        // Not under a click: moving the row away would turn the release into a miss.
        if (focused && e->reason() != Qt::MouseFocusReason)
            focused();
    }
    void focusOutEvent(QFocusEvent *e) override { QWidget::focusOutEvent(e); update(); }

private:
    int m_number;
    QColor m_colour;
    QString m_text;
    bool m_last;
};

// The button's fixed 44×28 size matches the box that viewWillAppear creates for it, so it fills
// the bar item exactly.
QPushButton *boxButton(const QString &title, QWidget *parent)
{
    auto *b = new QPushButton(title, parent);
    b->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#2660AC;border:1px solid white;"
                                    "border-radius:2px;font-size:14px;}"));
    b->setFixedSize(44, 28);
    b->setAccessibleName(title);
    return b;
}
} // namespace

// ---------------------------------------------------------------- header

StatusDetailTopView::StatusDetailTopView(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(230, 230, 230));
    setPalette(p);
    // Each tab carries a tag, 0 on the left (wrong count) and 1 on the right (right count).
    // btnClick stores it in m_type and passes it to topViewBtnClick.
    auto tab = [this](int tag) {
        auto *b = new QPushButton(this);
        b->setProperty("tag", tag);
        b->setCheckable(false);
        QFont f;
        f.setPixelSize(22);
        b->setFont(f);
        connect(b, &QPushButton::clicked, this, [this, b] { btnClick(b); });
        return b;
    };
    m_btnRepost = tab(0);
    m_divider = new QLabel(this);
    static_cast<QLabel *>(m_divider)->setPixmap(jr::pixmapNamed(QStringLiteral("statusdetail_comment_top_rule")));
    m_btnComment = tab(1);
    m_indivator = new QWidget(this);
    m_indivator->setAutoFillBackground(true);
    QPalette bar = m_indivator->palette();
    bar.setColor(QPalette::Window, kOrange);
    m_indivator->setPalette(bar);
    // The left tab starts chosen, which agrees with the controller's opening list of wrong
    // questions in orange.
    m_selectedBtn = m_btnRepost;
    auto style = [](QPushButton *b, const QColor &c, bool selected) {
        b->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;text-align:left;padding-left:15px;}")
                             .arg(c.name(), selected ? QStringLiteral("white") : QStringLiteral("transparent")));
    };
    style(m_btnRepost, kOrange, true);
    style(m_btnComment, kBlue, false);
    resize(320, kHeader);
    layoutTabs();
}

void StatusDetailTopView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height is forced back to kHeader whatever the parent asks. The resize inside this
    // handler raises one more resize event, and that one passes straight through.
    if (height() != kHeader)
        resize(width(), kHeader);
    layoutTabs();
}

// Two tabs sharing the header's width (160 points each on a phone), the bar as wide as
// a tab, under the chosen one.
void StatusDetailTopView::layoutTabs()
{
    const int half = width() / 2;
    m_btnRepost->setGeometry(0, 0, half, kHeader);
    m_divider->setGeometry(half, 0, 1, kHeader);
    m_btnComment->setGeometry(half, 0, width() - half, kHeader);
    // A slide still running would otherwise carry the bar on to a stale position after the tabs
    // move. m_barSlide is a QPointer, so it reads null once the animation has deleted itself.
    if (m_barSlide)
        m_barSlide->stop();
    // The bar is 5 pixels high, as wide as the chosen tab and placed on the header's bottom edge
    // beneath it.
    m_indivator->setGeometry(m_selectedBtn->x(), height() - 5, m_selectedBtn->width(), 5);
}

void StatusDetailTopView::setQuestionTestManger(const std::shared_ptr<JRQuestionTestManger> &run)
{
    m_btnRepost->setText(run->errorCountOfPaper());
    m_btnRepost->setIcon(jr::pixmapNamed(QStringLiteral("错题_ina")));
    m_btnRepost->setAccessibleName(QString::fromUtf8("错题 %1").arg(run->errorCountOfPaper()));
    m_btnComment->setText(run->correctCountOfPaper());
    m_btnComment->setIcon(jr::pixmapNamed(QStringLiteral("对题_a")));
    m_btnComment->setAccessibleName(QString::fromUtf8("对题 %1").arg(run->correctCountOfPaper()));
    // The bar is centred under the left tab at its current width, without changing which tab is
    // chosen.
    m_indivator->move(m_btnRepost->geometry().center().x() - m_indivator->width() / 2, height() - m_indivator->height());
}

void StatusDetailTopView::btnClick(QPushButton *sender)
{
    // Clicking the tab that is already chosen does nothing, so the list is not reloaded.
    if (sender == m_selectedBtn)
        return;
    // centreX is the target centre. On a 320-wide header the right tab's centre is 240, which is
    // past the middle (160), so the bar turns blue; the left tab's centre is 80, so the bar turns
    // orange.
    const int centreX = sender->geometry().center().x() + 1;
    auto *anim = new QPropertyAnimation(m_indivator, "pos", m_indivator);
    anim->setDuration(300);
    anim->setEndValue(QPoint(centreX - m_indivator->width() / 2, m_indivator->y()));
    m_barSlide = anim;
    // The animation deletes itself when it stops. layoutTabs stops it early if the header is laid
    // out again mid-slide.
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    QPalette bar = m_indivator->palette();
    bar.setColor(QPalette::Window, centreX > width() / 2.0 ? kBlue : kOrange);
    m_indivator->setPalette(bar);
    const bool leftChosen = sender == m_btnRepost;
    auto restyle = [](QPushButton *b, const QColor &c, bool selected) {
        b->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:none;text-align:left;padding-left:15px;}")
                             .arg(c.name(), selected ? QStringLiteral("white") : QStringLiteral("transparent")));
    };
    restyle(m_btnRepost, kOrange, leftChosen);
    restyle(m_btnComment, kBlue, !leftChosen);
    m_selectedBtn = sender;
    m_type = sender->property("tag").toInt();
    if (topViewBtnClick)
        topViewBtnClick(m_type);
}

// ---------------------------------------------------------------- score row

ZSDetailCell::ZSDetailCell(QWidget *parent) : QWidget(parent)
{
    m_testScoreView = new ZSTestScoreView(this);
    // The score card sits 16 pixels below the row's top, inside the kCardRow band.
    m_testScoreView->move(0, 16);
    resize(320, kCardRow);
}

void ZSDetailCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The card is as wide as its row, so its ring stands in the row's middle.
    m_testScoreView->resize(width(), m_testScoreView->height());
}

void ZSDetailCell::setQuestionTestManger(const std::shared_ptr<JRQuestionTestManger> &run)
{
    // The cell keeps shared ownership of the run it shows.
    m_run = run;
    const QString count = run->totalQuestionCountOfPaper();
    const QString minutes = QString::number(run->useTime());
    m_testScoreView->setTotalScore(run->totalUserScoreOfPaper());
    m_testScoreView->setScore(run->UserScoreOfPaper());
    m_testScoreView->setTotalQuestion(count);
    m_testScoreView->setUseTime(minutes);
    m_testScoreView->setCompleteTime(run->endTime());
    // scoreText receives the integer part together with the full score, so 87.5 is read out as
    // "87.5" and 90.0 as "90".
    setAccessibleName(QString::fromUtf8("得分 %1").arg(ZSTestScoreView::scoreText(int(run->UserScoreOfPaper()),
                                                                                  run->UserScoreOfPaper())));
    // The count-up starts only after the score and total have been set, because each step reads
    // both of them.
    m_testScoreView->startAnimating();
}

// ---------------------------------------------------------------- screen

ZSTestResultTwoViewController::ZSTestResultTwoViewController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("测试结果"));
}

ZSTestResultTwoViewController *ZSTestResultTwoViewController::forRun(const std::shared_ptr<JRQuestionTestManger> &run,
                                                                     const PaperItemPtr &item, const QString &productId,
                                                                     const QString &productType)
{
    // The screen is created without a parent; whoever pushes it takes it.
    auto *result = new ZSTestResultTwoViewController;
    result->setQuestionTestManger(run);
    result->setPaperItem(item);
    result->setProductId(productId);
    result->setProductType(productType);
    return result;
}

void ZSTestResultTwoViewController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    // The back keys behave like the navigation bar's back button.
    installBackKeys(this, [this] { leftButtonClicked(); });
    m_tableView = new QScrollArea(this);
    m_tableView->setFrameShape(QFrame::NoFrame);
    // With both scroll bars turned off, the viewport is as wide as the scroll area, which
    // layoutList relies on.
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setGeometry(rect());
    m_tableView->setAccessibleName(QString::fromUtf8("测试结果"));
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    QPalette pal = m_content->palette();
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("f0f0f0")));
    m_content->setPalette(pal);
    m_tableView->setWidget(m_content);
    m_scoreCell = new ZSDetailCell(m_content);
    // The header is a child of the viewport, not of the scrolled content, so it does not move with
    // scrolling; layoutList places it on every scroll.
    m_chooseView = new StatusDetailTopView(m_tableView->viewport());
    // Without a run, the card stays blank, the list stays empty, and the header callback returns
    // early.
    if (m_questionTestManger) {
        m_chooseView->setQuestionTestManger(m_questionTestManger);
        m_scoreCell->setQuestionTestManger(m_questionTestManger);
        // The screen opens on the wrong questions, matching the left tab being chosen and the
        // default orange m_colorOfNumber.
        m_questions = m_questionTestManger->errorQuestionsOfPaper();
    }
    m_chooseView->topViewBtnClick = [this](int type) {
        if (!m_questionTestManger)
            return;
        if (type == 0) {
            m_questions = m_questionTestManger->errorQuestionsOfPaper();
            m_colorOfNumber = kOrange;
        } else {
            m_questions = m_questionTestManger->correctQuestionsOfPaper();
            m_colorOfNumber = kBlue;
        }
        reloadRows();
    };
    // The list header stays pinned at the top once the card has scrolled away.
    connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutList(); });
    reloadRows();
}

void ZSTestResultTwoViewController::reloadRows()
{
    // Row indexes refer to the old list, so the remembered opened row is dropped.
    m_openedRow = -1;
    qDeleteAll(m_rows);
    m_rows.clear();
    for (int r = 0; r < m_questions.size(); ++r) {
        const TopicPtr q = m_questions[r];
        // The circled number is the question's index in the whole paper, not its place in this
        // list; without a run it is 0.
        const int number = m_questionTestManger ? m_questionTestManger->indexOfQuestionInPaperByQuestionId(topicQuestionId(q)) : 0;
        // The list decodes the base64 alone, then filters the tags.
        const QString text = filterHtmlTag(decodeQuestionText(topicMain(q)));
        auto *row = new ResultRow(number, m_colorOfNumber, text, r == m_questions.size() - 1, m_content);
        row->tapped = [this, r] { didSelectRow(r); };
        row->focused = [this, row] { keepClearOfHeader(row); };
        // Focus moves with TabFocusReason. That is not a mouse reason, so the neighbour's focused
        // callback scrolls it clear of the header. At either end of the list the key does nothing.
        row->stepped = [this, r](int step) {
            if (r + step >= 0 && r + step < m_rows.size())
                m_rows[r + step]->setFocus(Qt::TabFocusReason);
        };
        // The content widget is already visible, so rows added to it later must be shown
        // explicitly.
        row->show();
        m_rows << row;
    }
    layoutList();
}

void ZSTestResultTwoViewController::layoutList()
{
    if (!m_tableView)
        return;
    const int w = m_tableView->width(); // no scroll bars: the viewport lags behind a resize
    // On a wide window card, header and rows read in a column in the middle, as
    // the app's other lists do; the sides show the list's background.
    const int cw = qMin(w, jr::RefreshableListView::kReadableWidth);
    const int x0 = (w - cw) / 2;
    m_scoreCell->setGeometry(x0, 0, cw, kCardRow);
    // Rows start one header height below the card. The header, sitting at kCardRow while
    // unscrolled, fills that gap.
    int y = kCardRow + kHeader;
    for (QWidget *row : std::as_const(m_rows)) {
        row->setGeometry(x0, y, cw, kRow);
        y += kRow;
    }
    // The content is never shorter than the viewport, so a short list still shows its background
    // to the bottom.
    m_content->resize(w, qMax(y, m_tableView->height()));
    const int scroll = m_tableView->verticalScrollBar()->value();
    // The header follows the card until it reaches the top, then stays there. For example, a
    // scroll of 100 puts it at 180; a scroll of 400 puts it at 0.
    m_chooseView->setGeometry(x0, qMax(0, kCardRow - scroll), cw, kHeader);
    // The header is raised so that rows scrolling under it stay hidden behind it.
    m_chooseView->raise();
}

// A row reached by the keyboard shows whole: below the pinned header, above the bottom.
void ZSTestResultTwoViewController::keepClearOfHeader(QWidget *row)
{
    QScrollBar *bar = m_tableView->verticalScrollBar();
    int value = bar->value();
    // If the row's top is hidden under the header, the view scrolls up until the row sits just
    // below it; for example, a row at 600 with the view at 580 moves the view to 546. If the row's
    // bottom is past the viewport instead, the view scrolls down just far enough.
    if (row->y() - kHeader < value)
        value = row->y() - kHeader;
    else if (row->geometry().bottom() + 1 > value + m_tableView->height())
        value = row->geometry().bottom() + 1 - m_tableView->height();
    // Setting the scroll bar emits valueChanged when the value actually changes, which re-runs
    // layoutList and so repositions the header.
    bar->setValue(value);
}

void ZSTestResultTwoViewController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    if (m_tableView) {
        m_tableView->setGeometry(rect());
        layoutList();
    }
}

void ZSTestResultTwoViewController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false);
    if (auto *banner = JRNetworkBanner::current())
        banner->hide();
    // A run shown without its paper (an archived one) cannot be started again.
    if (!m_paperItem)
        return;
    // The redo button is built on every appearance and set as the right bar item.
    auto *box = new QWidget;
    box->setFixedSize(44, 28);
    auto *redo = boxButton(QString::fromUtf8("重 做"), box);
    redo->move(0, 0);
    redo->setToolTip(QString::fromUtf8("重新作答"));
    connect(redo, &QPushButton::clicked, this, [this] { reAnswer(); });
    m_redoButton = redo;
    navigationItem()->setRightBarButtonItem(box);
}

void ZSTestResultTwoViewController::viewDidAppear(bool animated)
{
    JRBaseController::viewDidAppear(animated);
    // Back from an analysis, the keys go on from the row that opened it.
    if (m_openedRow >= 0 && m_openedRow < m_rows.size())
        m_rows[m_openedRow]->setFocus(Qt::OtherFocusReason);
}

void ZSTestResultTwoViewController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ZSTestResultTwoViewController::didSelectRow(int row)
{
    // The row is remembered so that viewDidAppear can return focus to it after the report closes.
    m_openedRow = row;
    auto *report = new JRReportController;
    report->setPaperItem(m_paperItem);
    // The start index and the topic list come from the same m_questions, so the report opens on
    // the question the row shows.
    report->setPaperAnalysisStartIndex(row);
    report->setAllTopics(m_questions);
    JRAppContext::pushOnOuterStack(report, true);
}

void ZSTestResultTwoViewController::reAnswer()
{
    // Redo needs both the run's topics and the paper.
    if (!m_questionTestManger || !m_paperItem)
        return;
    // This screen is popped without animation before the exercise is pushed, so going back from
    // the exercise does not land on these results.
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(false);
    auto *exercise = new JRMainExerciseViewController;
    exercise->setPaperItem(m_paperItem);
    const TopicList topics = m_questionTestManger->allTopics();
    // Choices are cleared before the exercise receives the topics, so it starts with nothing
    // answered.
    clearAllChoices(topics);
    exercise->setAllTopics(topics);
    exercise->setProductId(m_productId);
    exercise->setProductType(m_productType);
    JRAppContext::pushOnOuterStack(exercise, true);
    RunRecorder::resetForRedo({m_productId, m_productType, m_paperItem});
}
