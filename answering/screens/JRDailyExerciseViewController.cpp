/*
 * Builds the daily-exercise list and the screen that answers its sample paper. The list controller
 * fills a scroll area with kRows fixed sample rows. Each row's tapped callback pushes a new
 * JRMainDailyViewController onto the outer stack, whichever row it is. That screen reads the
 * sample paper once through paperJson and shows its topics in a pager, with results and analysis
 * visible. It also offers the answer card and acts as the card's delegate only to pop itself,
 * since nothing is scored. The m_present flag goes to presentFor, so the bar stays shown while the
 * card goes up.
 */
#include "answering/screens/JRDailyExerciseViewController.h"

#include "answering/screens/JRPressableRow.h"
#include "answering/core/JRDailyPaper.h"
#include "answering/screens/JRModalPresenter.h"
#include "answering/screens/MainTopicView.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "settings/screens/JRMoreController.h"
#include "ui/core/JRColor.h"
#include "ui/core/ObjectChannel.h"
#include "ui/views/JRElidedLabel.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRDrawing.h"
#include "ui/widgets/JRUINavigationBar.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

using namespace jr::answering;

namespace {
// `l` (a new plain label when none is given) in a row's look.
QLabel *cellLabel(QWidget *parent, const QString &text, int size, const QColor &colour, int lines, QLabel *l = nullptr)
{
    // When a label is passed in, such as a JRElidedLabel, only its look is set and the subclass
    // keeps its own behaviour; parent is then not used.
    if (!l)
        l = new QLabel(parent);
    l->setText(text);
    l->setFont(jr::appFont(size));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    // The lines argument only chooses between one line and wrapping, so any value other than 1
    // wraps with no line limit.
    l->setWordWrap(lines != 1);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The labels let mouse events through, so a click anywhere on the row reaches the cell's
    // mouseReleaseEvent and fires tapped.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QLabel *cellImage(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setPixmap(jr::pixmapNamed(name));
    // The pixmap is stretched to whatever box resizeEvent gives it, here 19 by 19.
    l->setScaledContents(true);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}
} // namespace

JRDailyExercisesCell::JRDailyExercisesCell(QWidget *parent) : QWidget(parent)
{
    // Strong focus lets Tab and clicks focus a row, which both the grey fill in paintEvent and the
    // Return/Enter/Space handling in keyPressEvent depend on.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    markPressableRow(this);
    // 30 points hold one line of the 15-point face: a name too long for it ends
    // with "…" rather than showing a second line cut through.
    contentLabel = cellLabel(this, QString::fromUtf8("会议基础知识会议基础知识会议基础识会议基础"), 15,
                             colorWithHexString(QStringLiteral("1f1f1f")), 1, new JRElidedLabel(this));
    markOfTotalQuestions = cellImage(this, QStringLiteral("userName_a"));
    numberOfTotalQuestions = cellLabel(this, QStringLiteral("8"), 12, Qt::lightGray, 1);
    markOfErrorQuestions = cellImage(this, QStringLiteral("vip"));
    numberOfErrorQuestions = cellLabel(this, QStringLiteral("20"), 12, QColor(255, 127, 0), 1);
    exercisesTime = cellLabel(this, QString::fromUtf8("练习时间 :"), 13, colorWithHexString(QStringLiteral("1f1f1f")), 1);
    exercisesDate = cellLabel(this, QStringLiteral("2014/7/22"), 13, Qt::lightGray, 1);
    // The accessible name and description are read from the labels once, here, so later changes to
    // a label's text do not reach them.
    setAccessibleName(contentLabel->text());
    setAccessibleDescription(QString::fromUtf8("共%1题，错%2题，%3%4")
                                 .arg(numberOfTotalQuestions->text(), numberOfErrorQuestions->text(),
                                      exercisesTime->text(), exercisesDate->text()));
}

void JRDailyExercisesCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // Only the title follows the width, leaving 50 points on the right; a 375-wide row gives a
    // 325-wide title. The second line sits at fixed x positions up to 274, so a narrower row clips
    // its right end.
    contentLabel->setGeometry(14, 10, w - 50, 30);
    markOfTotalQuestions->setGeometry(19, 50, 19, 19);
    numberOfTotalQuestions->setGeometry(43, 50, 19, 19);
    markOfErrorQuestions->setGeometry(62, 50, 19, 19);
    numberOfErrorQuestions->setGeometry(86, 50, 38, 19);
    exercisesTime->setGeometry(136, 50, 57, 19);
    exercisesDate->setGeometry(198, 50, 76, 19);
}

void JRDailyExercisesCell::paintEvent(QPaintEvent *)
{
    // Only a focused row is filled; an unfocused row draws nothing and shows the list behind it.
    QPainter p(this);
    // Rows stand on the list's background with no line between them.
    if (hasFocus())
        p.fillRect(rect(), colorWithHexString(QStringLiteral("#ededed")));
}

void JRDailyExercisesCell::mouseReleaseEvent(QMouseEvent *e)
{
    // A release counts only inside the row, so pressing and dragging off cancels the tap; a row
    // with no tapped callback ignores clicks.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && tapped)
        tapped();
}

void JRDailyExercisesCell::keyPressEvent(QKeyEvent *e)
{
    // All other keys go to QWidget so Tab navigation keeps working; with no tapped set, Return
    // also falls through.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && tapped)
        tapped();
    else
        QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- list

JRDailyExerciseViewController::JRDailyExerciseViewController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("每日一练"));
}

void JRDailyExerciseViewController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    installBackKeys(this, [this] { leftButtonClicked(); });
    m_dailyTableView = new QScrollArea(this);
    m_dailyTableView->setFrameShape(QFrame::NoFrame);
    m_dailyTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport does not paint its own background, so the controller's background shows behind
    // the rows.
    m_dailyTableView->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    for (int r = 0; r < kRows; ++r) {
        auto *cell = new JRDailyExercisesCell(content);
        // Each row captures its own index r, but didSelectRow ignores it, so every row behaves the
        // same.
        cell->tapped = [this, r] { didSelectRow(r); };
        m_cells << cell;
    }
    m_dailyTableView->setWidget(content);
    m_dailyTableView->setGeometry(rect());
    // loadData is an empty inline hook, so the rows keep the sample texts their constructor set.
    loadData();
}

void JRDailyExerciseViewController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    if (!m_dailyTableView)
        return;
    m_dailyTableView->setGeometry(rect());
    // The width always leaves room for the scroll bar's hinted width, shown or not, so rows never
    // sit under it; a 375-wide view with a 15-wide bar gives 360-wide rows.
    const int w = m_dailyTableView->width() - m_dailyTableView->verticalScrollBar()->sizeHint().width();
    for (int r = 0; r < m_cells.size(); ++r)
        m_cells[r]->setGeometry(0, r * kRowHeight, w, kRowHeight);
    // The content is rows times kRowHeight tall, 10 × 86 = 860, which is the height the scroll
    // area scrolls through.
    m_dailyTableView->widget()->resize(w, int(m_cells.size()) * kRowHeight);
}

void JRDailyExerciseViewController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false);
    JRBaseController::setupLeftItem();
    setupRightItem();
}

void JRDailyExerciseViewController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void JRDailyExerciseViewController::setupRightItem()
{
    JRMoreController::installAsRightDrawer(this);
}

void JRDailyExerciseViewController::didSelectRow(int)
{
    // The answering screen goes on the outer stack, not this controller's own navigation
    // controller, and each tap creates a fresh one.
    JRAppContext::pushOnOuterStack(new JRMainDailyViewController, true);
}

// ---------------------------------------------------------------- answering

JRMainDailyViewController::JRMainDailyViewController(QWidget *parent) : JRPagerScreen(parent)
{
    setTitle(QString::fromUtf8("每日一练"));
}

PaperJsonPtr JRMainDailyViewController::paperJson()
{
    // The flag, not the pointer, records the read, so a load that returns null is not retried on
    // each call.
    if (!m_paperRead) {
        m_paperRead = true;
        m_paperJson = DailyPaper::load();
    }
    return m_paperJson;
}

void JRMainDailyViewController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    fillAnsweringBackground(this);
    installBackKeys(this, [this] { leftButtonClicked(); });
    addViews();
}

void JRMainDailyViewController::addViews()
{
    m_allTopics = DailyPaper::topics(paperJson());
    if (m_allTopics.isEmpty()) {
        // A missing or empty sample paper: say so instead of an empty pager.
        showEmptyState(QString::fromUtf8("暂无练习题"));
        return;
    }
    MainTopicView *pager = makePager();
    // Each choice is checked at once with its analysis shown, matching a run that keeps nothing.
    pager->setShowResult(true);
    pager->setShowAnalysis(true);
    pager->setAllTopics(m_allTopics);
    // submitResult is an empty inline here, so a hand-in from the pager does nothing.
    pager->setSubMit([this] { submitResult(); });
    pager->show();
    pager->setFocus();
}

void JRMainDailyViewController::setupRightItem()
{
    addRightSidebarViewController(JRMoreController::sharedInstance());
    // With no topics there is no pager to jump through, so the card item is left off.
    if (m_allTopics.isEmpty())
        return;
    showCardItem(QStringLiteral("exercises_a"), [this] { rightSideButtonClicked(); });
}

void JRMainDailyViewController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false);
    JRBaseController::setupLeftItem();
    setupRightItem();
}

void JRMainDailyViewController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    // m_present is true only while presentFor raises the card; the presentation makes this screen
    // disappear, and skipping the hide keeps the bar for when the card is closed.
    if (!m_present) {
        if (auto *nav = navigationController())
            nav->setNavigationBarHidden(true);
    }
}

void JRMainDailyViewController::rightSideButtonClicked()
{
    // Only the topics: there is no run to submit here.
    JRAnswerSheetViewController::presentFor(this, m_topicView, [this](JRAnswerSheetViewController *card) {
        card->setAllTopics(m_allTopics);
        // The card gets no paper item or test manager, so its "交卷" takes the branch that calls
        // popToJRExamViewController and then dismisses itself.
        card->setDelegate(this);
    }, m_present);
}

void JRMainDailyViewController::popToJRExamViewController()
{
    // A pop without animation takes this answering screen off, leaving the list below it.
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(false);
}
