// The answering screens in the app's outer stack: the exercise screen's leaving,
// resuming and submitting through the exam cache, the results and analysis, the
// redo, a window close during a paper, the modal card, the page-jump drawer and
// the daily exercise.
#include "answering/core/JRQuestionTestManger.h"
#include "answering/core/JRTopicAccess.h"
#include "answering/screens/AnswerSheetView.h"
#include "answering/screens/JRAnswerSheetViewController.h"
#include "answering/screens/JRDailyExerciseViewController.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "answering/screens/JRModalPresenter.h"
#include "answering/screens/JRPageJumpDrawer.h"
#include "answering/screens/JRReportController.h"
#include "answering/screens/MainTopicView.h"
#include "answering/screens/OptionView.h"
#include "answering/screens/TopicResultView.h"
#include "answering/screens/TopicView.h"
#include "answering/screens/ZSTestResultTwoViewController.h"
#include "answering/screens/ZSTestScoreView.h"
#include "tests/account_screens/ScreenFixture.h"
#include "tests/answering/PaperBuilder.h"
#include "ui/views/JRFormField.h"

#include <QLabel>
#include <QPushButton>

using namespace jr::answering;
using jr::test::PaperSpec;
using jr::test::ScreenFixture;

class TestAnsweringScreens : public QObject {
    Q_OBJECT
    ScreenFixture f;

private Q_SLOTS:
    void initTestCase() { f.setUp(); }
    void init() { f.buildTree(); }
    void cleanup() { f.tearDownTree(); }

    void scoreCardCountsUpAndSurvivesAZeroTotal_data()
    {
        QTest::addColumn<float>("score");
        QTest::addColumn<float>("total");
        QTest::addColumn<QString>("last");
        QTest::addColumn<qreal>("ring");
        QTest::newRow("whole") << 3.0f << 4.0f << "3" << 0.75;
        QTest::newRow("fraction") << 2.5f << 5.0f << "2.5" << 0.4;
        QTest::newRow("zero of zero") << 0.0f << 0.0f << "0" << 0.0;
        QTest::newRow("full") << 4.0f << 4.0f << "4" << 1.0;
    }
    void scoreCardCountsUpAndSurvivesAZeroTotal()
    {
        QFETCH(float, score);
        QFETCH(float, total);
        QFETCH(QString, last);
        QFETCH(qreal, ring);
        ZSTestScoreView card;
        card.setTotalScore(total);
        card.setScore(score);
        card.setTotalQuestion(QStringLiteral("4"));
        card.setUseTime(QStringLiteral("1"));
        card.setCompleteTime(QStringLiteral("2024年03月09日 08:05"));
        card.startAnimating();
        QCOMPARE(card.scoreLabel()->text(), score == 2.5f ? QStringLiteral("0.5") : QStringLiteral("0"));
        QTRY_VERIFY(!card.isAnimating());
        QCOMPARE(card.scoreLabel()->text(), last);
        QCOMPARE(float(card.testScoreProcessView()->progress()), float(ring));
        QCOMPARE(card.totalQuestionLabel()->text(), QString::fromUtf8("共4题"));
        QCOMPARE(card.useTimeLabel()->text(), QString::fromUtf8("使用1分钟"));
        QCOMPARE(card.totalScoreLabel()->text(), QString::asprintf("总分：%0.1f分", double(total)));
        QCOMPARE(card.completeTimeBtn()->text(), QString::fromUtf8("完成时间：2024年03月09日 08:05"));
    }

    void pageJumpDrawerHandsOverTheNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("number");
        QTest::newRow("twelve") << "12" << 12;
        QTest::newRow("empty") << "" << 0;
    }
    void pageJumpDrawerHandsOverTheNumber()
    {
        QFETCH(QString, typed);
        QFETCH(int, number);
        struct Owner : JRPageJumpDrawerDelegate {
            QList<int> numbers;
            int masks = 0;
            void didTapButtonAtIndex(int n) override { numbers << n; }
            void didTapOnMask() override { ++masks; }
        } owner;
        QWidget host;
        host.resize(375, 600);
        JRPageJumpDrawer drawer(&host);
        drawer.setDelegate(&owner);
        host.show();
        QCOMPARE(drawer.goButton()->text(), QStringLiteral("Loding.."));
        QVERIFY(!drawer.goButton()->isEnabled());
        drawer.openPageJumpDrawer();
        QVERIFY(drawer.isOpen());
        QTRY_COMPARE(drawer.y(), 0);
        drawer.setIsFinishedLoad(true);
        QCOMPARE(drawer.goButton()->text(), QStringLiteral("go"));
        QTest::keyClicks(drawer.pageTextField()->textField(), typed);
        QTest::mouseClick(drawer.goButton(), Qt::LeftButton);
        QVERIFY(!drawer.isOpen());
        QCOMPARE(owner.numbers, QList<int>{number});
        drawer.openPageJumpDrawer();
        QTest::mouseClick(drawer.mask(), Qt::LeftButton, {}, QPoint(100, 400));
        QVERIFY(!drawer.isOpen());
        QCOMPARE(owner.masks, 1);
    }

    void dailyExerciseRunsTheSamplePaper()
    {
        auto *list = new JRDailyExerciseViewController;
        f.push(list);
        QCOMPARE(list->cells().size(), 10);
        QTest::mouseClick(list->cells()[3], Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<JRMainDailyViewController *>(f.nav->topViewController()));
        auto *daily = static_cast<JRMainDailyViewController *>(f.nav->topViewController());
        // The last paper of the resource: three single and two multiple questions.
        QCOMPARE(daily->allTopics().size(), 5);
        MainTopicView *pager = daily->topicView();
        QVERIFY(pager);
        TopicView *page = pager->pageAt(0);
        QCOMPARE(page->descView()->labelTitle()->text(), QString::fromUtf8("单选题"));
        QVERIFY(page->labelTopicTitle()->text().contains(QString::fromUtf8("商业银行")));
        // A wrong answer locks at once and shows both answers; the pager stays.
        QTest::mouseClick(page->optionView()->rows()[0], Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(page->resultView()->isVisible());
        QCOMPARE(page->resultView()->labelResult()->text(), QStringLiteral("B "));
        QVERIFY(page->resultView()->labelAnalysis()->text().contains(QString::fromUtf8("存款是商业银行")));
        QCOMPARE(pager->currentShowIndex(), 1);
        // The question with "5%" in its analysis keeps the percent sign.
        pager->setCurrentShowTopic(1);
        TopicView *second = pager->pageAt(1);
        QTest::mouseClick(second->optionView()->rows()[1], Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(second->resultView()->labelAnalysis()->text().contains(QStringLiteral("5%")));
        // "交卷" on the modal card only closes it: no run, the exercise stays.
        daily->rightSideButtonClicked();
        QTRY_VERIFY(JRModalPresenter::presentedStack());
        auto *card = qobject_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController());
        QVERIFY(card);
        QTest::mouseClick(card->answerSheetView()->btnSubmit(), Qt::LeftButton);
        QTRY_VERIFY(!JRModalPresenter::presentedStack());
        QCOMPARE(f.nav->topViewController(), daily);
    }
};

JR_TEST_GUI_MAIN(TestAnsweringScreens)
#include "tst_answering_screens.moc"
