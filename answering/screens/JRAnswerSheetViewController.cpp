#include "answering/screens/JRAnswerSheetViewController.h"

#include "answering/core/JRQuestionTestManger.h"
#include "answering/core/JRRunRecorder.h"
#include "answering/screens/AnswerSheetView.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "answering/screens/JRModalPresenter.h"
#include "answering/screens/ZSTestResultTwoViewController.h"
#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRAppContext.h"
#include "answering/screens/MainTopicView.h"
#include "ui/widgets/JRNetworkBanner.h"
#include "ui/widgets/JRUINavigationBar.h"
#include "ui/widgets/NavBarButtonItem.h"

using namespace jr::answering;

JRAnswerSheetViewController::JRAnswerSheetViewController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("答题卡"));
}

void JRAnswerSheetViewController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
    jr::navitem::setRightItemWithEmpty(navigationItem());
    if (auto *cancel = jr::navitem::setLeftItemWithTitle(navigationItem(), this, [this] { leftSideButtonClicked(); },
                                                          QString::fromUtf8("取消")))
        cancel->button()->setAccessibleName(QString::fromUtf8("取消"));
    installBackKeys(this, [this] { leftSideButtonClicked(); });
    m_answerSheetView = new AnswerSheetView(this);
    m_answerSheetView->setGeometry(rect());
    m_answerSheetView->setAllTopics(m_allTopics);
    m_answerSheetView->setErrorPratice(m_errorPratice);
    m_answerSheetView->setSubMit([this] { submitResult(); });
    m_answerSheetView->setSelectItem([this](int i) {
        if (auto *nav = navigationController())
            nav->popViewControllerAnimated(true); // the card is the only screen: nothing pops
        if (m_selectIndex)
            m_selectIndex(i);
    });
    m_answerSheetView->show();
}

void JRAnswerSheetViewController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    if (m_answerSheetView)
        m_answerSheetView->setGeometry(rect());
}

void JRAnswerSheetViewController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false);
    if (auto *banner = JRNetworkBanner::current())
        banner->hide();
}

void JRAnswerSheetViewController::presentFor(JRBaseController *owner, MainTopicView *pager,
                                             const std::function<void(JRAnswerSheetViewController *)> &configure,
                                             bool &presenting)
{
    auto *card = new JRAnswerSheetViewController;
    QPointer<JRAnswerSheetViewController> weakCard = card;
    QPointer<MainTopicView> weakPager = pager;
    card->setSelectIndex([weakCard, weakPager](int index) {
        if (weakPager)
            weakPager->setCurrentShowTopic(index);
        if (weakCard)
            JRModalPresenter::dismiss(weakCard);
        // The keys go on from the question chosen.
        if (weakPager) {
            if (QWidget *target = weakPager->focusTargetOnShownPage(); target && target->isVisible())
                target->setFocus(Qt::OtherFocusReason);
        }
    });
    auto *nav = new jr::NavigationController(card, &JRUINavigationBar::create);
    nav->navigationBar()->setTranslucent(false);
    configure(card);
    // The owner's screens disappear inside the presentation: while it runs the owner
    // keeps its bar. Refused or done, the flag is down again.
    presenting = true;
    QPointer<JRBaseController> weakOwner = owner;
    const bool shown = JRModalPresenter::present(JRAppContext::navigationController(), nav, [weakOwner] {
        if (weakOwner && weakOwner->navigationController())
            weakOwner->navigationController()->setNavigationBarHidden(false);
    });
    presenting = false;
    // A keyboard user starts on the numbers.
    if (shown && weakCard && weakCard->answerSheetView()) {
        if (QWidget *first = weakCard->answerSheetView()->focusTarget())
            first->setFocus(Qt::OtherFocusReason);
    }
}

void JRAnswerSheetViewController::leftSideButtonClicked() { JRModalPresenter::dismiss(this); }

void JRAnswerSheetViewController::submitResult()
{
    // The daily exercise hands the card no run: its screen leaves the stack as for a
    // hand-in, and there is nothing to score or store.
    if (!m_questionTestManger || !m_paperItem) {
        if (m_delegate)
            m_delegate->popToJRExamViewController();
        JRModalPresenter::dismiss(this);
        return;
    }
    if (m_delegate)
        m_delegate->holdSaves();
    const RunKey key{m_productId, m_productType, m_paperItem};
    if (!RunRecorder::handIn(key, m_allTopics, *m_questionTestManger)) {
        // Nothing was stored: the card and the paper stay, to hand it in again.
        if (m_delegate)
            m_delegate->resumeSaves();
        JRMainExerciseViewController::tellNotHandedIn();
        return;
    }
    auto *result = ZSTestResultTwoViewController::forRun(m_questionTestManger, m_paperItem, m_productId, m_productType);
    QPointer<jr::ViewController> shown(result);
    if (m_delegate)
        m_delegate->showResults(result);
    else if (!JRAppContext::pushOnOuterStack(result, true))
        delete result;
    // The card goes once the results are on their way, the keys going with it straight
    // to them; they appear (bar and redo item) as the stack comes back from under it.
    JRModalPresenter::dismiss(this, {}, shown.data());
}

void JRAnswerSheetViewControllerDelegate::showResults(jr::ViewController *results)
{
    popToJRExamViewController();
    if (!JRAppContext::pushOnOuterStack(results, true))
        delete results;
}
