/*
 * Runs one paper being answered, from its first unanswered question to its hand-in. addViews lays
 * out the topics once and opens the pager on the first topic with no choice. When there is a paper
 * item, it also attaches a RunAutosave fed by the pager's topicShown and choiceMade signals.
 * m_done gates the writes: storeProgress, the saving of choices and submitResult all check it.
 * holdSaves sets it and settles the autosave before a hand-in, and resumeSaves clears it when
 * RunRecorder::handIn fails. Progress is stored on app quit, on a close of the watched window and
 * on a confirmed exit.
 */
#include "answering/screens/JRMainExerciseViewController.h"

#include "answering/core/JRQuestionTestManger.h"
#include "answering/core/JRRunAutosave.h"
#include "answering/core/JRRunRecorder.h"
#include "answering/screens/JRModalPresenter.h"
#include "answering/screens/MainTopicView.h"
#include "answering/screens/ZSTestResultTwoViewController.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "settings/screens/JRMoreController.h"
#include "ui/core/ObjectChannel.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRNetworkBanner.h"
#include "ui/widgets/JRUINavigationBar.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

using namespace jr::answering;

JRMainExerciseViewController::JRMainExerciseViewController(QWidget *parent)
    : JRPagerScreen(parent), m_questionTestManger(std::make_shared<JRQuestionTestManger>())
{
    setTitle(QString::fromUtf8("试卷"));
    setAccessibleName(QString::fromUtf8("试卷"));
    // A quit while the paper is open keeps its progress.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { storeProgress(); });
}

JRMainExerciseViewController::~JRMainExerciseViewController() = default;

TopicList JRMainExerciseViewController::layOutPaper(const PaperJsonPtr &paper)
{
    // Only forwards to layOutPaperTopics; the instance's state is not touched.
    return layOutPaperTopics(paper);
}

void JRMainExerciseViewController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    fillAnsweringBackground(this);
    installBackKeys(this, [this] { leftButtonClicked(); });
    addViews();
}

void JRMainExerciseViewController::addViews()
{
    // m_hasTopics makes the layout happen once per screen, so a second addViews keeps the same
    // topic objects and their choices.
    if (!m_hasTopics) {
        m_allTopics = layOutPaperTopics(m_paperJson);
        m_hasTopics = true;
    }
    if (m_allTopics.isEmpty()) {
        // No paper (or one without questions): a pager needs at least one topic.
        showEmptyState(QString::fromUtf8("暂无试题"));
        m_done = true; // nothing to keep
        return;
    }
    MainTopicView *pager = makePager();
    pager->setShowResult(false);
    pager->setDescName(m_paperItem ? paperItemName(m_paperItem) : QString());
    pager->setAllTopics(m_allTopics);
    // start defaults to the count, one past the last index. Topics chosen at 0 and 1 but empty at
    // 2 give start = 2; with every topic answered, start stays at the count.
    int start = int(m_allTopics.size());
    for (int i = 0; i < m_allTopics.size(); ++i) {
        // A case question counts through its own choices only, which stay empty.
        if (chosenOptions(m_allTopics[i]).isEmpty()) {
            start = i;
            break;
        }
    }
    pager->setCurrentShowTopic(start);
    pager->setSubMit([this] { submitResult(); });
    // Without a paper item there is no run key, so no autosave is made; storeProgress returns
    // early for the same reason.
    if (m_paperItem) {
        m_autosave = new RunAutosave({m_productId, m_productType, m_paperItem}, m_allTopics, m_questionTestManger, this);
        connect(pager, &JRTopicPager::topicShown, m_autosave, &RunAutosave::topicTouched);
        connect(pager, &JRTopicPager::choiceMade, m_autosave, [this](const TopicPtr &topic) {
            // Once holdSaves or storeProgress has set m_done, new choices are no longer saved,
            // while topicShown still reaches the autosave directly.
            if (!m_done)
                m_autosave->answerMade(topic);
        });
    }
    pager->show();
    pager->setFocus();
}

void JRMainExerciseViewController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    // Dragging back is off, so leaving goes through the back button or back keys, both of which
    // ask first in leftButtonClicked.
    setDragBackEnabled(false);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false);
    JRBaseController::setupLeftItem();
    setupRightItem();
    if (auto *banner = JRNetworkBanner::current())
        banner->hide();
    // This runs on each appearance, so the filter follows the screen if its window has changed.
    watchWindow();
}

void JRMainExerciseViewController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    setDragBackEnabled(true);
    if (!m_present) {
        if (auto *nav = navigationController())
            nav->setNavigationBarHidden(true);
    }
}

void JRMainExerciseViewController::watchWindow()
{
    QWidget *w = window();
    // While this screen is its own window it has no outer window to watch yet, so nothing is
    // installed.
    if (w == m_watchedWindow || w == this)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = w;
    w->installEventFilter(this);
}

bool JRMainExerciseViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The Close event is still passed on, so storing progress never stops the window from closing.
    if (watched == m_watchedWindow && event->type() == QEvent::Close)
        storeProgress();
    return JRBaseController::eventFilter(watched, event);
}

void JRMainExerciseViewController::setupRightItem()
{
    addRightSidebarViewController(JRMoreController::sharedInstance());
    if (!m_topicView)
        return;
    showCardItem(QStringLiteral("ic_answer_card"), [this] { rightSideButtonClicked(); });
}

void JRMainExerciseViewController::rightSideButtonClicked()
{
    // The card gets the same run object, so time and scoring stay one run.
    JRAnswerSheetViewController::presentFor(this, m_topicView, [this](JRAnswerSheetViewController *card) {
        card->setPaperItem(m_paperItem);
        card->setProductId(m_productId);
        card->setProductType(m_productType);
        card->setAllTopics(m_allTopics);
        card->setQuestionTestManger(m_questionTestManger);
        card->setDelegate(this);
    }, m_present);
}

void JRMainExerciseViewController::leftButtonClicked()
{
    if (!m_topicView) {
        JRBaseController::leftButtonClicked();
        return;
    }
    // The alert's callback can run after this screen is gone, so it holds a guarded pointer.
    QPointer<JRMainExerciseViewController> self = this;
    // "取消" first and "确定" after, as ever; "取消" as the cancel button is the safe answer.
    auto *alert = new jr::AlertView(QString::fromUtf8("  亲！试卷还没有提交，您确定要退出吗？"), QString(),
                                    QString::fromUtf8("取消"), {QString::fromUtf8("确定")},
                                    [self](jr::AlertView *a, int index) {
                                        // The button is matched by title, not index, so "取消" or
                                        // any other button does nothing.
                                        if (!self || a->buttonTitleAtIndex(index) != QString::fromUtf8("确定"))
                                            return;
                                        if (auto *nav = self->navigationController())
                                            nav->popViewControllerAnimated(true);
                                        // After this, m_done is set, so a later quit or window
                                        // close stores nothing again.
                                        self->storeProgress();
                                    });
    alert->show();
}

void JRMainExerciseViewController::settleAutosave()
{
    // Called before any final record of the run, so a pending autosave does not follow it.
    if (m_autosave)
        m_autosave->cancel();
    RunAutosave::flush();
}

void JRMainExerciseViewController::storeProgress()
{
    // m_done makes this once-only; it is also set for an empty paper, so nothing is stored then.
    if (m_done || !m_paperItem)
        return;
    m_done = true;
    settleAutosave();
    RunRecorder::storeProgress({m_productId, m_productType, m_paperItem}, m_allTopics, *m_questionTestManger);
}

void JRMainExerciseViewController::popToJRExamViewController()
{
    // Reached through the delegate's default showResults. Holding saves first sets m_done, so a
    // later quit or window close does not store progress over the handed-in run.
    holdSaves(); // the card submits the run
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(false);
}

void JRMainExerciseViewController::holdSaves()
{
    m_done = true;
    settleAutosave();
}

void JRMainExerciseViewController::resumeSaves() { m_done = false; }

void JRMainExerciseViewController::tellNotHandedIn()
{
    // A single "确定" button; the paper stays open behind the alert.
    auto *alert = new jr::AlertView(QString::fromUtf8("提 示"), kNotHandedInText, QString::fromUtf8("确定"));
    alert->show();
}

void JRMainExerciseViewController::submitResult()
{
    // A second "交卷" after a hand-in, a stored exit or an empty paper does nothing.
    if (m_done)
        return;
    holdSaves();
    const RunKey key{m_productId, m_productType, m_paperItem};
    if (!RunRecorder::handIn(key, m_allTopics, *m_questionTestManger)) {
        // Nothing was stored: the paper stays open with its answers, to be handed in again.
        resumeSaves();
        tellNotHandedIn();
        return;
    }
    showResults(ZSTestResultTwoViewController::forRun(m_questionTestManger, m_paperItem, m_productId, m_productType));
}

void JRMainExerciseViewController::showResults(jr::ViewController *results)
{
    // The card calls this directly after its own holdSaves; holding again only settles the
    // autosave once more.
    holdSaves();
    // The results take the paper's place in one step: popped first, the paper would
    // hand the keys to the list under it (and its hidden bar items), read out on the
    // way to 测试结果.
    jr::NavigationController *nav = navigationController();
    // The in-place replacement is used only when this screen is the top of the app's main stack.
    // Otherwise the default pops this screen and pushes the results on the outer stack.
    if (nav && nav == JRAppContext::navigationController() && nav->topViewController() == this) {
        nav->replaceTopViewController(results, true);
        return;
    }
    JRAnswerSheetViewControllerDelegate::showResults(results);
}
