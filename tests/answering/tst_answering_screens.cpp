// The answering screens in the app's outer stack: the exercise screen's leaving,
// resuming and submitting through the exam cache, the results and analysis, the
// redo, a window close during a paper, the modal card, the page-jump drawer and
// the daily exercise.
#include "answering/core/JRQuestionTestManger.h"
#include "answering/core/JRRunAutosave.h"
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
#include "app/WireAnswering.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRPaperProduct.h"
#include "exam/core/JRQuestionArchive.h"
#include "exam/screens/JRPaperHandOver.h"
#include "platform/widgets/AlertView.h"
#include "ui/views/JRElidedLabel.h"
#include "ui/views/JRFormField.h"

#include <QAccessible>
#include <QLabel>
#include <QProcess>
#include <QVariantAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <csignal>

using namespace jr::answering;
using jr::test::PaperMix;
using jr::test::ScreenFixture;
using jr::answering::RunAutosave;


namespace {
// Every run in these tests is stored under this product, type and user for paper "77". The helpers
// below read back that one row.
const QString kProduct = QStringLiteral("P1");
const QString kType = QStringLiteral("1");
const QString kUser = QStringLiteral("u-answering");

PaperItemPtr paperItem()
{
    // IsAnswer "0" marks the paper as not handed in. The tests expect it to become "1" on a stored
    // hand-in and to go back to "0" on a redo.
    return PaperItem::initWithDict(QJsonObject{{"PaperId", "77"}, {"PaperName", QString::fromUtf8("测试试卷")},
                                               {"IsAnswer", "0"}});
}

QString chosen(const TopicPtr &t) { return jr::test::chosenCodes(t); }

// The question page that covers most of the pager: what the user sees.
TopicView *pageInView(MainTopicView *pager)
{
    // During a slide two pages can be partly on screen. The visible page with the widest strip
    // inside the pager counts as the one shown. Hidden pages are skipped, and the result is null
    // when none is visible.
    TopicView *best = nullptr;
    int widest = 0;
    for (TopicView *page : pager->contentView()->findChildren<TopicView *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!page->isVisible())
            continue;
        const QRect shown = QRect(page->mapTo(pager, QPoint(0, 0)), page->size()).intersected(pager->rect());
        if (shown.width() > widest) {
            widest = shown.width();
            best = page;
        }
    }
    return best;
}

QString headerInView(MainTopicView *pager)
{
    TopicView *page = pageInView(pager);
    // The header number reads like "(3/7)". With no page in view the text is empty, so a
    // comparison fails instead of dereferencing null.
    return page ? page->descView()->titleNumber()->text() : QString();
}

// Whether a label's text lies whole inside the window, not cut at its right edge.
bool wholeInWindow(QLabel *label)
{
    // The text is measured word-wrapped at the label's width inside a very tall box, so only the
    // width limits it. Its right end is the label's left edge in window coordinates plus that
    // measured width.
    const int right = label->mapTo(label->window(), QPoint(0, 0)).x()
        + label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, label->text()).width();
    return right <= label->window()->width();
}

int storedSeconds()
{
    // Reads the seconds through the cache's own API, as the app does when reopening a paper.
    return JRExaminationCacheTool::FinishTestDateWithProductId(kProduct, kType, QStringLiteral("77"), kUser)
        .value(QStringLiteral("Exhausted"))
        .toInt();
}

// A column of the paper's row as the row holds it, not as the cache reads it;
// invalid without a row.
QVariant rowValue(const QString &column)
{
    // value stays invalid when the file cannot be opened or the paper has no row.
    QVariant value;
    {
        // A separate connection named "peek" reads the cache's SQLite file directly. The inner
        // block destroys the database and query objects before removeDatabase, because Qt warns
        // about a connection still in use while copies of it are alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(JRExaminationCacheTool::databasePath());
        if (db.open()) {
            QSqlQuery q(db);
            // The column name is put into the SQL text, so it must be a real column of
            // t_examinationCache.
            if (q.exec(QStringLiteral("select %1 from t_examinationCache where PaperId = '77'").arg(column)) && q.next())
                value = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return value;
}

void setRowValue(const QString &column, const QVariant &value)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("poke"));
        db.setDatabaseName(JRExaminationCacheTool::databasePath());
        if (db.open()) {
            QSqlQuery q(db);
            // The value is bound but the column name is inserted into the text. Nothing is written
            // when the row is absent.
            q.prepare(QStringLiteral("update t_examinationCache set %1 = ? where PaperId = '77'").arg(column));
            q.addBindValue(value);
            q.exec();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("poke"));
}

qint64 rowSeconds()
{
    const QVariant seconds = rowValue(QStringLiteral("Exhausted"));
    // -1 stands for "no row", which is kept apart from any stored time, even a negative one.
    return seconds.isValid() ? seconds.toLongLong() : -1;
}

TopicList storedTopics()
{
    return JRExaminationCacheTool::allTopicsWithProductId(kProduct, kType, QStringLiteral("77"), kUser);
}

// The topics as the row holds them.
QByteArray storedBlob() { return rowValue(QStringLiteral("allTopics")).toByteArray(); }
} // namespace

class TestAnsweringScreens : public QObject {
    Q_OBJECT
    ScreenFixture f;

    // Opens the stored run of the paper again, as its row does: the exercise that
    // comes on top, or null when none comes.
    JRMainExerciseViewController *resume(const PaperItemPtr &item, const TopicList &topics)
    {
        // The Resume road hands over topics that were already stored instead of a fresh paper
        // JSON.
        JRPaperHandOver h;
        h.road = JRPaperHandOver::Road::Resume;
        h.navigation = f.nav;
        h.paperItem = item;
        h.allTopics = topics;
        h.productId = kProduct;
        h.productType = kType;
        JRPaperHandOverHooks::open(h);
        // The exercise may not be on top when open returns, so the helper polls for up to 10 s. It
        // gives null on time-out, which callers check with QVERIFY.
        const auto top = [this] { return qobject_cast<JRMainExerciseViewController *>(f.nav->topViewController()); };
        if (!QTest::qWaitFor([&top] { return top() != nullptr; }, 10000))
            return nullptr;
        return top();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once for all tests. The user id set here is kUser, the same user every cache call
        // below reads rows with.
        f.setUp();
        wireAnswering();
        JRCenterInfo::sharedInstance().setUserId(kUser);
        JRCenterInfo::sharedInstance().setIsLogin(true);
    }
    void init()
    {
        f.buildTree();
        // Deleting the paper's row before each test means storedTopics and storedSeconds see only
        // what this test wrote.
        JRExaminationCacheTool::deleteWithProductId(kProduct, kType, QStringLiteral("77"), kUser);
    }
    void cleanup() { f.tearDownTree(); }
    // Two programs from this source, each well inside its time on a busy machine: a real
    // process killed while answering (JR_ANSWERING_KILLS), and all else.
#ifdef JR_ANSWERING_KILLS
private:
#endif

    // When JR_ANSWERING_KILLS is defined, the access switch before this line makes every test from
    // here down to the kill test a plain private method. That build then runs only the kill test;
    // the other build hides the kill test instead.
    void scoreCardCountsUpAndSurvivesAZeroTotal_data()
    {
        QTest::addColumn<float>("score");
        QTest::addColumn<float>("total");
        QTest::addColumn<QString>("last");
        QTest::addColumn<qreal>("ring");
        // The ring is score / total: 3 / 4 = 0.75 and 2.5 / 5 = 0.4. A zero total gives a ring of
        // 0, and a full score gives 1.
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
        // Right after startAnimating the label shows the count-up's first value. The test expects
        // "0.5" for a score of 2.5 and "0" for whole scores.
        QCOMPARE(card.scoreLabel()->text(), score == 2.5f ? QStringLiteral("0.5") : QStringLiteral("0"));
        // Heard as the score it counts up to, not the bare "得分".
        QCOMPARE(card.scoreLabel()->accessibleName(), QString::fromUtf8("得分 ") + last);
        // QTRY waits until the count-up has ended; only then must the label and ring hold their
        // final values.
        QTRY_VERIFY(!card.isAnimating());
        QCOMPARE(card.scoreLabel()->text(), last);
        QCOMPARE(float(card.testScoreProcessView()->progress()), float(ring));
        QCOMPARE(card.totalQuestionLabel()->text(), QString::fromUtf8("共4题"));
        QCOMPARE(card.useTimeLabel()->text(), QString::fromUtf8("使用1分钟"));
        // The total always shows one decimal, so 4 reads as 4.0.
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
        // Owner records every number and every mask tap it is handed, so the checks can prove each
        // call happened exactly once.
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
        // Until setIsFinishedLoad(true) the go button shows a loading text and is disabled, so no
        // number can be handed over before the data is in.
        QCOMPARE(drawer.goButton()->text(), QStringLiteral("Loding.."));
        QVERIFY(!drawer.goButton()->isEnabled());
        drawer.openPageJumpDrawer();
        QVERIFY(drawer.isOpen());
        // The drawer slides in, and y reaching 0 means the slide has ended.
        QTRY_COMPARE(drawer.y(), 0);
        drawer.setIsFinishedLoad(true);
        QCOMPARE(drawer.goButton()->text(), QStringLiteral("go"));
        QTest::keyClicks(drawer.pageTextField()->textField(), typed);
        // Go closes the drawer and hands the typed number to the delegate; an empty field hands
        // over 0.
        QTest::mouseClick(drawer.goButton(), Qt::LeftButton);
        QVERIFY(!drawer.isOpen());
        QCOMPARE(owner.numbers, QList<int>{number});
        drawer.openPageJumpDrawer();
        // A tap on the mask closes the open drawer and is reported once through didTapOnMask.
        QTest::mouseClick(drawer.mask(), Qt::LeftButton, {}, QPoint(100, 400));
        QVERIFY(!drawer.isOpen());
        QCOMPARE(owner.masks, 1);
    }


    // Opening, the mask darkens from clear to black at 0.1 over 0.3 s, with the slide;
    // closing, it clears the same way and lets taps through at once.
    void pageJumpMaskFadesWithTheSlide()
    {
        QWidget host;
        host.resize(375, 600);
        JRPageJumpDrawer drawer(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        drawer.openPageJumpDrawer();
        QVERIFY(drawer.mask()->isVisible());
        QCOMPARE(drawer.maskAlpha(), 0.0);
        QCOMPARE(drawer.maskFade()->duration(), 300);
        QCOMPARE(drawer.maskFade()->endValue().toReal(), 0.1);
        // While opening, the mask takes mouse presses, so a tap on it can close the drawer.
        QVERIFY(!drawer.mask()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_COMPARE(drawer.maskFade()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(drawer.maskAlpha(), 0.1);
        drawer.closePageJumpDrawer();
        QVERIFY(drawer.mask()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(drawer.maskAlpha(), 0.1);
        QCOMPARE(drawer.maskFade()->endValue().toReal(), 0.0);
        // The mask hides only once the fade back to 0 has ended.
        QTRY_VERIFY(!drawer.mask()->isVisible());
        QCOMPARE(drawer.maskAlpha(), 0.0);
    }

    JRMainExerciseViewController *openPaper(const PaperMix &mix, const PaperItemPtr &item)
    {
        // Uses the builder's record unchanged; the overload below takes a record that a test has
        // altered first.
        return openPaper(jr::test::paper(mix), item);
    }

    JRMainExerciseViewController *openPaper(const QJsonObject &record, const PaperItemPtr &item)
    {
        JRPaperHandOver h;
        // NewRun starts a fresh run from the paper JSON. Resume and CachedResult instead hand over
        // stored topics.
        h.road = JRPaperHandOver::Road::NewRun;
        h.navigation = f.nav;
        h.paperJson = paperFromJson(record);
        h.paperItem = item;
        h.productId = kProduct;
        h.productType = kType;
        JRPaperHandOverHooks::open(h);
        // qWaitFor's default limit of 5 s applies, and null is returned if no exercise reaches the
        // top by then. A further 300 ms pass before the screen is handed to the test.
        if (!QTest::qWaitFor([&] { return qobject_cast<JRMainExerciseViewController *>(f.nav->topViewController()); }))
            return nullptr;
        QTest::qWait(300);
        return static_cast<JRMainExerciseViewController *>(f.nav->topViewController());
    }

    void tap(TopicView *page, int row)
    {
        // Clicking at (10, 10) keeps the press inside the row near its top-left corner, whatever
        // the row's width.
        QTest::mouseClick(page->optionView()->rows().at(row), Qt::LeftButton, {}, QPoint(10, 10));
    }

    void leaveAndResumeKeepsChoicesAndAddsTime()
    {
        PaperMix mix;
        mix.judge = 1;
        mix.single = 2;
        const PaperItemPtr item = paperItem();
        auto *exercise = openPaper(mix, item);
        QVERIFY(exercise);
        QCOMPARE(f.nav->navigationBar()->isHidden(), false);
        MainTopicView *pager = exercise->topicView();
        tap(pager->pageAt(0), 0);
        // Answering the judgement question turns the page by itself: the 1-based show index goes
        // from 1 to 2.
        QTRY_COMPARE(pager->currentShowIndex(), 2);
        // Moving the start 100 s back makes this visit count about 100 s, which the stored time is
        // checked against below.
        exercise->questionTestManger()->setStartTestTime(QDateTime::currentDateTime().addSecs(-100));
        // "取消" keeps the screen; "确定" leaves and stores.
        exercise->leftButtonClicked();
        QCOMPARE(ScreenFixture::alertTitle(), QString::fromUtf8("  亲！试卷还没有提交，您确定要退出吗？"));
        jr::AlertView *alert = jr::AlertView::visibleAlerts().last();
        QCOMPARE(alert->buttonTitleAtIndex(0), QString::fromUtf8("取消"));
        // Button 0 is "取消": the exercise stays on top.
        alert->clickButtonAtIndex(0);
        QCOMPARE(f.nav->topViewController(), exercise);
        // The answer made is already kept; "取消" adds nothing of its own.
        RunAutosave::flush();
        // flush waits for the save the tap started. The store already holds the answer A, while
        // IsAnswer stays "0".
        QCOMPARE(storedTopics().size(), 3);
        QCOMPARE(chosen(storedTopics()[0]), QStringLiteral("A"));
        QCOMPARE(JRExaminationCacheTool::paperItemWithProductId(kProduct, kType, "77", kUser)->IsAnswer,
                 QStringLiteral("0"));
        exercise->leftButtonClicked();
        // Button 1 is "确定": the exercise leaves and the run is stored with its time.
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1);
        QTRY_VERIFY(f.nav->topViewController() != exercise);
        const int first = storedSeconds();
        // The bound of 110 leaves 10 s for a slow machine while still catching a visit counted
        // twice.
        QVERIFY2(first >= 100 && first < 110, qPrintable(QString::number(first)));
        TopicList stored = storedTopics();
        QCOMPARE(stored.size(), 3);
        QCOMPARE(chosen(stored[0]), QStringLiteral("A"));
        QCOMPARE(item->IsAnswer, QStringLiteral("0"));

        // Resume: the stored choices come back and the pager opens on the first open question.
        auto *again = resume(item, stored);
        QVERIFY(again);
        // One question was answered, so the resumed pager opens on question 2.
        QCOMPARE(again->topicView()->currentShowIndex(), 2);
        QCOMPARE(chosen(again->allTopics()[0]), QStringLiteral("A"));
        again->questionTestManger()->setStartTestTime(QDateTime::currentDateTime().addSecs(-50));
        again->leftButtonClicked();
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1);
        QTRY_VERIFY(f.nav->topViewController() != again);
        const int second = storedSeconds();
        // The second visit of about 50 s is added to the first visit's time rather than replacing
        // it.
        QVERIFY2(second >= first + 50 && second < first + 60, qPrintable(QString::number(second)));
    }

    // A damaged cache row with a time close to the int's end: the visit's seconds
    // used to overflow it into a negative time, which was stored and uploaded.
    void aDamagedStoredTimeCountsAsNone_data()
    {
        QTest::addColumn<qint32>("stored");
        // 2147483600 plus a 50 s visit passes the largest qint32, 2147483647. A negative stored
        // time counts as damaged too.
        QTest::newRow("near the int's end") << qint32(2147483600);
        QTest::newRow("negative") << qint32(-5000);
    }
    void aDamagedStoredTimeCountsAsNone()
    {
        QFETCH(qint32, stored);
        PaperMix mix;
        mix.single = 2;
        const PaperItemPtr item = paperItem();
        auto *exercise = openPaper(mix, item);
        QVERIFY(exercise);
        const TopicList topics = exercise->allTopics();
        exercise->leftButtonClicked();
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1);
        QTRY_VERIFY(f.nav->topViewController() != exercise);
        // Writes the damaged time over the row that leaving just stored.
        JRExaminationCacheTool::addStatusWithAllTopics(topics, kProduct, kType, QStringLiteral("77"), item, stored);
        // rowSeconds reads the raw column, proving the damaged value is really in the row before
        // the resume.
        QCOMPARE(rowSeconds(), qint64(stored));

        auto *again = resume(item, storedTopics());
        QVERIFY(again);
        again->questionTestManger()->setStartTestTime(QDateTime::currentDateTime().addSecs(-50));
        again->leftButtonClicked();
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1);
        QTRY_VERIFY(f.nav->topViewController() != again);
        const int seconds = storedSeconds();
        // After the visit the stored time is only this visit's 50 s. The damaged value counts as
        // zero instead of being added.
        QVERIFY2(seconds >= 50 && seconds < 60, qPrintable(QString::number(seconds)));
    }

    void resumeOpensOnTheFirstOpenQuestion_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("answered");
        // Three window sizes, from phone-sized to wide, each with two or three questions answered.
        for (const QSize &s : {QSize(320, 480), QSize(375, 667), QSize(1280, 900)}) {
            for (int answered : {2, 3}) {
                const QByteArray name = QByteArray::number(s.width()) + "x" + QByteArray::number(s.height()) + ", "
                    + QByteArray::number(answered) + " answered";
                QTest::newRow(name.constData()) << s << answered;
            }
        }
    }
    // Answer the first questions, go back with "确定", open the paper again: it opens
    // on the first open question, in view, at the window's size.
    void resumeOpensOnTheFirstOpenQuestion()
    {
        QFETCH(QSize, size);
        QFETCH(int, answered);
        f.window->resize(size);
        QTRY_COMPARE(f.window->size(), size);
        PaperMix mix;
        mix.judge = 1;
        // 1 judgement, 3 singles, 1 multiple, 1 indefinite and 1 case make 7 topics. The answered
        // ones are always the judgement and singles, each of which turns the page.
        mix.single = 3;
        mix.multi = 1;
        mix.indefinite = 1;
        mix.cases = {2};
        const PaperItemPtr item = paperItem();
        auto *exercise = openPaper(mix, item);
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        QCOMPARE(headerInView(pager), QStringLiteral("(1/7)"));
        for (int i = 0; i < answered; ++i) {
            // Each tap waits until the pager has stopped sliding and takes input, so it lands on
            // the page in view.
            QTRY_VERIFY(pager->isUserInteractionEnabled() && !pager->isAnimating());
            // Row 1 is B. After tap i the pager shows question i + 2.
            tap(pageInView(pager), 1);
            QTRY_COMPARE(pager->currentShowIndex(), i + 2);
        }
        QTRY_VERIFY(!pager->isAnimating());
        exercise->leftButtonClicked();
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1);
        QTRY_VERIFY(f.nav->topViewController() != exercise);

        auto *again = resume(item, storedTopics());
        QVERIFY(again);
        QTRY_VERIFY(!f.nav->isAnimating());
        MainTopicView *resumed = again->topicView();
        QCOMPARE(resumed->width(), size.width());
        // The first open question is answered + 1: with 3 answered it is question 4.
        QCOMPARE(resumed->currentShowIndex(), answered + 1);
        QCOMPARE(headerInView(resumed), QStringLiteral("(%1/7)").arg(answered + 1));
        // Pages lie side by side one pager width apart, so 0-based page k starts at k × width.
        // With 3 answered at 375 wide the offset is 1125.
        QCOMPARE(resumed->contentOffsetX(), qreal(answered * size.width()));
        // A resize made meanwhile keeps the question.
        f.window->resize(size.width() == 320 ? QSize(375, 667) : QSize(320, 480));
        QTRY_VERIFY(resumed->width() != size.width());
        QCOMPARE(headerInView(resumed), QStringLiteral("(%1/7)").arg(answered + 1));
        f.window->resize(size);
    }

    void resultRowsOpenTheirOwnAnalysis_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("row");
        // Rows from both ends and the middle of the 8, at each size.
        QTest::newRow("320x480, row 2") << QSize(320, 480) << 2;
        QTest::newRow("320x480, row 7") << QSize(320, 480) << 7;
        QTest::newRow("375x667, row 5") << QSize(375, 667) << 5;
        QTest::newRow("375x667, row 0") << QSize(375, 667) << 0;
        QTest::newRow("1280x900, row 6") << QSize(1280, 900) << 6;
        QTest::newRow("1280x900, row 1") << QSize(1280, 900) << 1;
    }
    // Every question left open is wrong: row k is the (k+1)-th question of the paper.
    void resultRowsOpenTheirOwnAnalysis()
    {
        QFETCH(QSize, size);
        QFETCH(int, row);
        f.window->resize(size);
        QTRY_COMPARE(f.window->size(), size);
        PaperMix mix;
        mix.single = 8;
        auto *exercise = openPaper(mix, paperItem());
        QVERIFY(exercise);
        const TopicList topics = exercise->allTopics();
        // submitResult hands in with nothing answered. All 8 singles are therefore wrong, and the
        // list that opens holds 8 rows.
        exercise->submitResult();
        QTRY_VERIFY(qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()));
        QTRY_VERIFY(!f.nav->isAnimating());
        auto *result = static_cast<ZSTestResultTwoViewController *>(f.nav->topViewController());
        QCOMPARE(result->rows().size(), 8);
        QTest::mouseClick(result->rows()[row], Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<JRReportController *>(f.nav->topViewController()));
        QTRY_VERIFY(!f.nav->isAnimating());
        auto *report = static_cast<JRReportController *>(f.nav->topViewController());
        MainTopicView *pager = report->topicView();
        QCOMPARE(pager->width(), size.width());
        // Row k opens the report on question k + 1: row 2 gives "(3/8)".
        QCOMPARE(headerInView(pager), QStringLiteral("(%1/8)").arg(row + 1));
        TopicView *page = pageInView(pager);
        // The builder's stem names the question by its id, so this proves the page shows that
        // row's own question.
        QCOMPARE(page->labelTopicTitle()->text(),
                 QString::fromUtf8("第%1题的题干").arg(topicQuestionId(topics[row])));
        // "B " is the right answer as the result label shows it, the letter followed by a space.
        QCOMPARE(page->resultView()->labelResult()->text(), QStringLiteral("B "));
        QVERIFY(page->resultView()->labelAnalysis()->text().contains(QString::fromUtf8("解析B")));
        // Neither the analysis nor the header number may run past the window's right edge at any
        // size.
        QVERIFY(wholeInWindow(page->resultView()->labelAnalysis()));
        QVERIFY(wholeInWindow(page->descView()->titleNumber()));
    }

    void resultsReadInACentredColumn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("whileHidden"); // the window's size changed while the analysis covers the results
        QTest::addColumn<int>("left");          // where the column lies in the screen
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("row");
        // On 1280 the column is 680 wide and centred, so left = (1280 − 680) / 2 = 300. On 320 and
        // 375 it takes the whole width from 0.
        QTest::newRow("320x480") << QSize(320, 480) << QSize() << 0 << 320 << 4;
        QTest::newRow("375x667") << QSize(375, 667) << QSize() << 0 << 375 << 2;
        QTest::newRow("1280x900") << QSize(1280, 900) << QSize() << 300 << 680 << 6;
        // When whileHidden is set, the window changes size while the results are covered. The
        // results must lay out again for the new width once they show.
        QTest::newRow("375x667, widened to 1280x900 while hidden") << QSize(375, 667) << QSize(1280, 900) << 300 << 680 << 3;
        QTest::newRow("1280x900, narrowed to 320x480 while hidden") << QSize(1280, 900) << QSize(320, 480) << 0 << 320 << 7;
    }
    // Card, tab header and rows keep to one column: the whole width on a phone-sized
    // window, a readable one in the middle of a wide one. Every row still opens its
    // own analysis, by mouse and by keyboard.
    void resultsReadInACentredColumn()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, whileHidden);
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(int, row);
        f.window->resize(size);
        QTRY_COMPARE(f.window->size(), size);
        PaperMix mix;
        mix.single = 20;
        auto *exercise = openPaper(mix, paperItem());
        QVERIFY(exercise);
        exercise->submitResult();
        QTRY_VERIFY(qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()));
        QTRY_VERIFY(!f.nav->isAnimating());
        auto *result = static_cast<ZSTestResultTwoViewController *>(f.nav->topViewController());
        QCOMPARE(result->rows().size(), 20);
        // openRow clicks a row, or presses Return on it, then waits until a report is on top and
        // the slide has ended. It returns null if that does not happen in time.
        auto openRow = [&](int r, bool byKeyboard) -> JRReportController * {
            QWidget *rowWidget = result->rows()[r];
            if (byKeyboard) {
                // Focus is given with a tab reason first, so Return reaches the row as it would
                // for a keyboard user.
                rowWidget->setFocus(Qt::TabFocusReason);
                QTest::keyClick(rowWidget, Qt::Key_Return);
            } else {
                QTest::mouseClick(rowWidget, Qt::LeftButton);
            }
            if (!QTest::qWaitFor([&] { return qobject_cast<JRReportController *>(f.nav->topViewController()) && !f.nav->isAnimating(); }))
                return nullptr;
            return static_cast<JRReportController *>(f.nav->topViewController());
        };
        if (whileHidden.isValid()) {
            // Row 0 is opened only to cover the results, which must be hidden before the resize.
            JRReportController *covering = openRow(0, false);
            QVERIFY(covering);
            QVERIFY(!result->isVisible());
            f.window->resize(whileHidden);
            QTRY_COMPARE(f.window->size(), whileHidden);
            // Escape on the report goes back to the results.
            QTest::keyClick(covering, Qt::Key_Escape);
            QTRY_COMPARE(f.nav->topViewController(), static_cast<jr::ViewController *>(result));
            QTRY_VERIFY(!f.nav->isAnimating());
        }
        const int screenWidth = f.window->width();
        // Once the results span the new window width the column can be measured; inScreen gives a
        // widget's rect in the results' own coordinates.
        QTRY_COMPARE(result->width(), screenWidth);
        auto inScreen = [result](QWidget *w) { return QRect(w->mapTo(result, QPoint(0, 0)), w->size()); };
        QCOMPARE(inScreen(result->scoreCell()).left(), left);
        QCOMPARE(inScreen(result->scoreCell()).width(), width);
        QCOMPARE(inScreen(result->chooseView()).left(), left);
        QCOMPARE(inScreen(result->chooseView()).width(), width);
        for (QWidget *r : result->rows()) {
            QCOMPARE(inScreen(r).left(), left);
            QCOMPARE(inScreen(r).width(), width);
        }
        // The card's texts stay whole inside the column.
        ZSTestScoreView *card = result->scoreCell()->testScoreView();
        QTRY_VERIFY(!card->isAnimating());
        // 20 singles at 1 point each give a total of 20.0.
        QCOMPARE(card->totalScoreLabel()->text(), QString::fromUtf8("总分：20.0分"));
        QVERIFY(inScreen(card).right() <= left + width - 1);
        // The total's text advance must fit its label, and the time button's size hint must fit
        // its width: neither text is cut.
        QVERIFY(card->totalScoreLabel()->fontMetrics().horizontalAdvance(card->totalScoreLabel()->text())
                <= card->totalScoreLabel()->width());
        QVERIFY(card->completeTimeBtn()->sizeHint().width() <= card->completeTimeBtn()->width());
        // The ring (180 points across) and the total stand in the column's middle; the two
        // tabs share the column, the bar under the chosen one, orange under the wrong
        // answers and blue under the right ones.
        const int middle = left + width / 2;
        const QRect ring = inScreen(card->testScoreProcessView());
        QCOMPARE(ring.size(), QSize(180, 180));
        QVERIFY2(qAbs(ring.center().x() - middle) <= 1, qPrintable(QString::number(ring.center().x())));
        QVERIFY(qAbs(inScreen(card->totalScoreLabel()).center().x() - middle) <= 1);
        StatusDetailTopView *tabs = result->chooseView();
        // btnRepost is the wrong-answer tab and btnComment the right-answer tab.
        const QRect wrongTab = inScreen(tabs->btnRepost()), rightTab = inScreen(tabs->btnComment());
        QCOMPARE(wrongTab.left(), left);
        QCOMPARE(rightTab.right(), left + width - 1);
        // The tabs touch with no gap or overlap and differ in width by at most 1 px, the rounding
        // of an odd column width.
        QCOMPARE(wrongTab.right() + 1, rightTab.left());
        QVERIFY(qAbs(wrongTab.width() - rightTab.width()) <= 1);
        auto barUnder = [&](const QRect &tab, const QColor &colour) {
            const QRect bar = inScreen(tabs->indivator());
            // The bar counts as under a tab when its centre is within 2 px of the tab's, it shares
            // the tabs' bottom line and it has the expected colour.
            return qAbs(bar.center().x() - tab.center().x()) <= 2 && bar.bottom() == wrongTab.bottom()
                && tabs->indivator()->palette().color(QPalette::Window) == colour;
        };
        QVERIFY(barUnder(wrongTab, QColor(252, 110, 32)));
        // Switching tabs moves the bar and recolours it; QTRY allows for the move taking time.
        QTest::mouseClick(tabs->btnComment(), Qt::LeftButton);
        QTRY_VERIFY(barUnder(rightTab, QColor(30, 75, 156)));
        QTest::mouseClick(tabs->btnRepost(), Qt::LeftButton);
        QTRY_VERIFY(barUnder(wrongTab, QColor(252, 110, 32)));
        // Back on the wrong tab the list again holds all 20 rows, which the walk below indexes.
        QTRY_COMPARE(result->rows().size(), 20);

        // Every question is left open, so all are wrong: row k is question k + 1.
        JRReportController *report = openRow(row, false);
        QVERIFY(report);
        QCOMPARE(headerInView(report->topicView()), QStringLiteral("(%1/20)").arg(row + 1));
        QTest::keyClick(report, Qt::Key_Escape);
        QTRY_COMPARE(f.nav->topViewController(), static_cast<jr::ViewController *>(result));
        QTRY_VERIFY(!f.nav->isAnimating());
        // Back from it, the keys go on from that row; Down and Up walk the whole list
        // and every row reached shows whole, never under the pinned tab header.
        QTRY_VERIFY(result->rows()[row]->hasFocus());
        auto walk = [&](int from, int to) {
            for (int at = from; at != to;) {
                QTest::keyClick(result->rows()[at], to > from ? Qt::Key_Down : Qt::Key_Up);
                at += to > from ? 1 : -1;
                QWidget *reached = result->rows()[at];
                QVERIFY(reached->hasFocus());
                // A reached row must start below the tab header's bottom and end within the
                // results' height: the list scrolls it fully into view.
                QVERIFY2(inScreen(reached).top() >= inScreen(result->chooseView()).bottom() + 1, qPrintable(QString::number(at)));
                QVERIFY2(inScreen(reached).bottom() <= result->height() - 1, qPrintable(QString::number(at)));
            }
        };
        // Walks down to the last row, then up to the first, each key press moving focus by one
        // row.
        walk(row, 19);
        walk(19, 0);
        // A failed check inside the walk only leaves the lambda, so the test stops here before
        // opening more screens.
        if (QTest::currentTestFailed())
            return;
        // Return on row 0 opens question 1, the same report the mouse opens.
        QTest::keyClick(result->rows()[0], Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<JRReportController *>(f.nav->topViewController()));
        QTRY_VERIFY(!f.nav->isAnimating());
        report = static_cast<JRReportController *>(f.nav->topViewController());
        QCOMPARE(headerInView(report->topicView()), QStringLiteral("(1/20)"));
        QTest::keyClick(report, Qt::Key_Escape);
        QTRY_COMPARE(f.nav->topViewController(), static_cast<jr::ViewController *>(result));
        report = openRow(row, true);
        QVERIFY(report);
        QCOMPARE(headerInView(report->topicView()), QStringLiteral("(%1/20)").arg(row + 1));
    }

    void answerCardKeepsItsNumbersInTheColumn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("width");
        // 5 numbers fit in a line on a phone-wide card and 11 in the 680 column.
        QTest::addColumn<int>("perLine");
        QTest::newRow("320x480") << QSize(320, 480) << 0 << 320 << 5;
        QTest::newRow("375x667") << QSize(375, 667) << 0 << 375 << 5;
        QTest::newRow("1280x900") << QSize(1280, 900) << 300 << 680 << 11;
    }
    // The card page's numbers run in the column, not from edge to edge, and each
    // still takes the pager to its question.
    void answerCardKeepsItsNumbersInTheColumn()
    {
        QFETCH(QSize, size);
        QFETCH(int, left);
        QFETCH(int, width);
        QFETCH(int, perLine);
        f.window->resize(size);
        QTRY_COMPARE(f.window->size(), size);
        PaperMix mix;
        mix.single = 30;
        auto *exercise = openPaper(mix, paperItem());
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        // The page after the last question, at 0-based index equal to the topic count, is the
        // answer card: index 30 on a 30-question paper.
        pager->setCurrentShowTopic(30);
        QTRY_VERIFY(pager->answerSheetView() && !pager->answerSheetView()->cells().isEmpty());
        AnswerSheetView *card = pager->answerSheetView();
        QCOMPARE(card->width(), size.width());
        const auto cells = card->cells();
        QCOMPARE(cells.size(), 30);
        int firstLine = 0;
        for (AnswerSheetViewCell *cell : cells) {
            const QRect r(cell->mapTo(card, QPoint(0, 0)), cell->size());
            QVERIFY2(r.left() >= left && r.right() < left + width, qPrintable(QString::number(r.left())));
            // Counts the cells on the first cell's y, which is how many numbers make up a line.
            firstLine += cell->y() == cells.first()->y() ? 1 : 0;
        }
        QCOMPARE(firstLine, perLine);
        const QRect submit(card->btnSubmit()->mapTo(card, QPoint(0, 0)), card->btnSubmit()->size());
        QCOMPARE(submit.left(), left);
        QCOMPARE(submit.width(), width);
        QCOMPARE(card->btnSubmit()->text(), QString::fromUtf8("交卷"));
        // cells[perLine] starts the second line, and it opens question perLine + 1: 6 on a phone
        // and 12 in the wide column.
        QTest::mouseClick(cells[perLine], Qt::LeftButton);
        QTRY_COMPARE(headerInView(pager), QStringLiteral("(%1/30)").arg(perLine + 1));
    }

    void questionPagesReadInACentredColumn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("375x667") << QSize(375, 667);
        QTest::newRow("1280x900") << QSize(1280, 900);
    }
    // On a wide window the question is a column in the middle, not a stretched row;
    // on a phone-sized one it takes the width. The header's number stays whole.
    void questionPagesReadInACentredColumn()
    {
        QFETCH(QSize, size);
        f.window->resize(size);
        QTRY_COMPARE(f.window->size(), size);
        PaperMix mix;
        mix.single = 2;
        // Two singles and then a case with two children, so the case is 0-based topic 2.
        mix.cases = {2};
        auto *exercise = openPaper(mix, paperItem());
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        TopicView *page = pageInView(pager);
        const QRect header = QRect(page->descView()->mapTo(page, QPoint(0, 0)), page->descView()->size());
        const QRect rows = QRect(page->optionView()->mapTo(page, QPoint(0, 0)), page->optionView()->size());
        const int w = pager->width();
        // Up to 400 wide the header takes the whole pager width. Above that it is a column between
        // 320 and 720 wide.
        if (w <= 400) {
            QCOMPARE(header.width(), w);
        } else {
            QVERIFY2(header.width() <= 720, qPrintable(QString::number(header.width())));
            QVERIFY(header.width() >= 320);
            // Centred means the space left of the column equals the space right of it, within 1
            // px.
            QVERIFY(qAbs(header.left() - (w - header.right() - 1)) <= 1); // centred
            QVERIFY(rows.left() >= header.left() && rows.right() <= header.right());
            // Points and number at the header's right end, not at phone places.
            QVERIFY(page->descView()->titleNumber()->geometry().right() > header.width() - 100);
        }
        QVERIFY(wholeInWindow(page->descView()->titleNumber()));
        QVERIFY(wholeInWindow(page->labelTopicTitle()));
        // The case page's material reads in the same column.
        pager->setCurrentShowTopic(2);
        QScrollArea *material = pager->caseMaterialAt(0);
        QVERIFY(material);
        QCOMPARE(material->width(), header.width());
        QCOMPARE(material->x(), header.x());
    }

#ifdef JR_ANSWERING_KILLS
private Q_SLOTS:
#else
private:
#endif
    void killedWhileAnsweringKeepsTheAnswers_data()
    {
        // questions is the paper size and answers the number of taps the child makes; lastPauseMs
        // is handed to the child. killAfterMs is the wait before the signal, with -1 meaning
        // "until the last answer reads back from the store". kept is how many leading answers must
        // survive.
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("lastPauseMs");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("killAfterMs");
        QTest::addColumn<int>("kept");
        // Killed a second and a half after the third answer: all three are there.
        QTest::newRow("SIGKILL 1.5 s after the third answer") << 6 << 3 << 0 << int(SIGKILL) << 1500 << 3;
        // Six answers one after the other, killed within 100 ms of the last tap: every
        // earlier answer is there.
        QTest::newRow("SIGKILL at once after six quick answers") << 6 << 6 << 0 << int(SIGKILL) << 0 << 5;
        QTest::newRow("SIGKILL 50 ms after six quick answers") << 6 << 6 << 0 << int(SIGKILL) << 50 << 5;
        // Killed once the last answer reads back from the store (-1): nothing undoes it.
        QTest::newRow("SIGKILL once the sixth quick answer is stored") << 6 << 6 << 0 << int(SIGKILL) << -1 << 6;
        // After 400 ms the sixth answer is required too.
        QTest::newRow("SIGKILL 400 ms after six quick answers") << 6 << 6 << 0 << int(SIGKILL) << 400 << 6;
        // Four answers, with a 1500 ms pause passed for the last one, then killed at once: only
        // the first three are required.
        QTest::newRow("SIGKILL at once after a late fourth answer") << 6 << 4 << 1500 << int(SIGKILL) << 0 << 3;
        // The same on a paper of 500 questions, where a save is megabytes.
        QTest::newRow("500 questions: SIGKILL at once after six quick answers") << 500 << 6 << 0 << int(SIGKILL) << 0 << 5;
        QTest::newRow("500 questions: SIGKILL once the sixth quick answer is stored") << 500 << 6 << 0 << int(SIGKILL) << -1 << 6;
        // A logout or a shutdown: everything is kept, the last tap too.
        QTest::newRow("SIGTERM at once after six quick answers") << 6 << 6 << 0 << int(SIGTERM) << 0 << 6;
        QTest::newRow("SIGTERM at once after one answer") << 6 << 1 << 0 << int(SIGTERM) << 0 << 1;
        QTest::newRow("500 questions: SIGTERM at once after six quick answers") << 500 << 6 << 0 << int(SIGTERM) << 0 << 6;
    }
    // A real process answers and is ended by a signal; the paper then reopens on the
    // first question it did not answer.
    void killedWhileAnsweringKeepsTheAnswers()
    {
        QFETCH(int, questions);
        QFETCH(int, answers);
        QFETCH(int, lastPauseMs);
        QFETCH(int, signal);
        QFETCH(int, killAfterMs);
        QFETCH(int, kept);
        QProcess child;
        // The child is a separate program beside the test binary. It gets the organisation and
        // application names, the user, the paper id, the answer count, the pause and the question
        // count, in that order.
        child.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/answering_kill_child"));
        child.setArguments({QCoreApplication::organizationName(), QCoreApplication::applicationName(), kUser,
                            QStringLiteral("77"), QString::number(answers), QString::number(lastPauseMs),
                            QString::number(questions)});
        // The child's error output goes to the test log, while its standard output is read below
        // for progress lines.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForStarted());
        QByteArray said;
        const QByteArray last = "answered " + QByteArray::number(answers);
        // Waits up to 20 s for the line announcing the last answer, or for the child to stop. The
        // following check tells these apart and prints what the child said.
        QVERIFY(QTest::qWaitFor([&] {
            said += child.readAllStandardOutput();
            return said.contains(last) || child.state() == QProcess::NotRunning;
        }, 20000));
        QVERIFY2(said.contains(last), said.constData());
        if (killAfterMs > 0)
            QTest::qWait(killAfterMs);
        // With -1 the signal waits, for up to 30 s, until the store reads the last answer back as
        // B.
        if (killAfterMs < 0) {
            QVERIFY(QTest::qWaitFor([&] {
                const TopicList stored = storedTopics();
                return stored.size() == questions && chosen(stored[answers - 1]) == QStringLiteral("B");
            }, 30000));
        }
        ::kill(pid_t(child.processId()), signal);
        QVERIFY(child.waitForFinished());
        // SIGTERM must end the child with a normal exit and code 0. SIGKILL cannot be handled, so
        // it shows as a crash exit.
        if (signal == SIGTERM) {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        } else {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        }

        const TopicList stored = storedTopics();
        QCOMPARE(stored.size(), questions);
        // Only the first kept answers must be B. Answers between kept and answers may be either
        // way, and every question after the last answer must be empty.
        for (int i = 0; i < kept; ++i)
            QCOMPARE(chosen(stored[i]), QStringLiteral("B"));
        for (int i = answers; i < questions; ++i)
            QCOMPARE(chosen(stored[i]), QString());
        QVERIFY(storedSeconds() >= 1);

        auto *again = resume(paperItem(), stored);
        QVERIFY(again);
        QTRY_VERIFY(!f.nav->isAnimating());
        // The first unanswered question in the store is where the resumed paper must open. When
        // all were answered there is nothing to compare.
        int firstOpen = 0;
        while (firstOpen < questions && !chosen(stored[firstOpen]).isEmpty())
            ++firstOpen;
        if (firstOpen < questions)
            QCOMPARE(headerInView(again->topicView()), QStringLiteral("(%1/%2)").arg(firstOpen + 1).arg(questions));
    }
#ifdef JR_ANSWERING_KILLS
private:
#else
private Q_SLOTS:
#endif

    // Each answer is stored as it is made, the taking back of one too; the time saved
    // counts this visit once, however often it was saved; leaving right after an
    // answer keeps it.
    void everyAnswerIsStoredAsItIsMade()
    {
        PaperMix mix;
        // Multiple-choice taps do not turn the page, so every tap here lands on page 0.
        mix.multi = 3;
        auto *exercise = openPaper(mix, paperItem());
        QVERIFY(exercise);
        exercise->questionTestManger()->setStartTestTime(QDateTime::currentDateTime().addSecs(-100));
        MainTopicView *pager = exercise->topicView();
        // savesStarted counts the saves begun, so the difference shows how many writes the taps
        // caused: one tap, one save.
        const int before = RunAutosave::savesStarted();
        tap(pager->pageAt(0), 0);
        RunAutosave::flush();
        QCOMPARE(storedTopics().size(), 3);
        QCOMPARE(chosen(storedTopics()[0]), QStringLiteral("A"));
        QCOMPARE(RunAutosave::savesStarted(), before + 1);
        tap(pager->pageAt(0), 2);
        tap(pager->pageAt(0), 3);
        RunAutosave::flush();
        // Rows 2 and 3 add C and D to A.
        QCOMPARE(chosen(storedTopics()[0]), QStringLiteral("ACD"));
        // Taps while a write is under way go in one later write, not one each.
        QVERIFY(RunAutosave::savesStarted() <= before + 3);
        const int first = storedSeconds();
        QVERIFY2(first >= 100 && first < 110, qPrintable(QString::number(first)));
        // Tapping D again takes it back, and that is stored too.
        tap(pager->pageAt(0), 3); // taken back
        RunAutosave::flush();
        QCOMPARE(chosen(storedTopics()[0]), QStringLiteral("AC"));
        // A later save writes this visit's time again rather than adding to it, so the time stays
        // below 110.
        QVERIFY(storedSeconds() < 110);
        // B is added and the paper is left at once with "确定". Leaving must still store the choice
        // and the visit's time, counted once.
        tap(pager->pageAt(0), 1);
        exercise->leftButtonClicked();
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1);
        QTRY_VERIFY(f.nav->topViewController() != exercise);
        RunAutosave::flush();
        QCOMPARE(chosen(storedTopics()[0]), QStringLiteral("ABC"));
        const int left = storedSeconds();
        QVERIFY2(left >= 100 && left < 110, qPrintable(QString::number(left)));
    }

    // Each save stores the paper as the screen holds it, byte for byte, whatever was
    // touched since the last one: a choice, one taken back, a case's sub-question, and
    // the options of pages only looked at, which a page numbers as it shows them (the
    // service numbers them otherwise here).
    void eachSaveIsThePaperAsTheScreenHoldsIt()
    {
        PaperMix mix;
        mix.single = 6;
        mix.multi = 4;
        mix.cases = {3, 2};
        QJsonObject record = jr::test::paper(mix);
        // Adds 100 to every option's PointId, top-level and in case children. Each QJsonValueRef
        // writes into a copied array, and the copies are put back into the record so the exercise
        // opens with the altered ids.
        for (const char *kinds : {"SingleQuestions", "MultiQuestions", "CaseQuestions"}) {
            QJsonArray questions = record.value(QLatin1String(kinds)).toArray();
            for (QJsonValueRef q : questions) {
                QJsonObject question = q.toObject();
                const auto renumber = [](QJsonArray options) {
                    for (QJsonValueRef o : options) {
                        QJsonObject option = o.toObject();
                        option["PointId"] = 100 + option.value("PointId").toInt();
                        o = option;
                    }
                    return options;
                };
                question["Answers"] = renumber(question.value("Answers").toArray());
                QJsonArray children = question.value("ChildQuestions").toArray();
                for (QJsonValueRef c : children) {
                    QJsonObject child = c.toObject();
                    child["ChildAnswers"] = renumber(child.value("ChildAnswers").toArray());
                    c = child;
                }
                question["ChildQuestions"] = children;
                q = question;
            }
            record[QLatin1String(kinds)] = questions;
        }
        auto *exercise = openPaper(record, paperItem());
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        const TopicList topics = exercise->allTopics();
        // 6 singles, 4 multiples and 2 cases make 12 topics, at indexes 0–5, 6–9 and 10–11.
        QCOMPARE(topics.size(), 12);
        const auto settled = [pager] { return !pager->isAnimating() && pager->isUserInteractionEnabled(); };
        // After the pending save ends, the stored bytes must equal the archive's blob of the
        // screen's own topics.
        const auto storedAsShown = [&] {
            RunAutosave::flush();
            return storedBlob() == JRQuestionArchive::topicsBlob(topics);
        };

        tap(pager->pageAt(0), 0);
        QVERIFY(storedAsShown());
        // Waits for the page turn the single's answer started before jumping elsewhere.
        QTRY_VERIFY(settled());
        // Pages looked at, then an answer elsewhere.
        pager->setCurrentShowTopic(5);
        pager->setCurrentShowTopic(8);
        // Topic 8 is a multiple. After its page was shown, its third option carries PointId 2, the
        // number the page gave it, rather than the record's altered id.
        QCOMPARE(topics.at(8)->Answers().at(2)->PointId, 2);
        pager->setCurrentShowTopic(2);
        tap(pager->pageAt(2), 3);
        QVERIFY(storedAsShown());
        QTRY_VERIFY(settled());
        // A multiple choice made and taken back.
        pager->setCurrentShowTopic(7);
        tap(pager->pageAt(7), 0);
        tap(pager->pageAt(7), 2);
        tap(pager->pageAt(7), 0);
        QVERIFY(storedAsShown());
        // A, then C, then A again: A is taken back and C stays.
        QCOMPARE(chosen(storedTopics().at(7)), QStringLiteral("C"));
        // A case's sub-question, on its own inner pager.
        pager->setCurrentShowTopic(11);
        QTRY_VERIFY(pager->casePagerAt(1) && pager->casePagerAt(1)->pageAt(0));
        tap(pager->casePagerAt(1)->pageAt(0), 1);
        QVERIFY(storedAsShown());
        QCOMPARE(chosen(storedTopics().at(11)->ChildQuestions.at(0)), QStringLiteral("B"));
    }

    // A save pending when the paper is handed in never turns the finished run back.
    void handingInRightAfterAnAnswerStaysHandedIn()
    {
        PaperMix mix;
        // Both taps on a multiple stay on page 0 and leave saves pending at the moment of hand-in.
        mix.multi = 2;
        const PaperItemPtr item = paperItem();
        auto *exercise = openPaper(mix, item);
        QVERIFY(exercise);
        tap(exercise->topicView()->pageAt(0), 0);
        tap(exercise->topicView()->pageAt(0), 1);
        exercise->submitResult();
        QTRY_VERIFY(qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()));
        // 1.3 s gives a save started by the taps time to run after the hand-in; flush then waits
        // for any save still under way.
        QTest::qWait(1300);
        RunAutosave::flush();
        // The row stays handed in after that late save, and it holds both choices.
        QCOMPARE(JRExaminationCacheTool::paperItemWithProductId(kProduct, kType, "77", kUser)->IsAnswer,
                 QStringLiteral("1"));
        QCOMPARE(chosen(storedTopics()[0]), QStringLiteral("AB"));
    }

    void submitStoresTheRunShowsItAndOpensTheAnalysis()
    {
        PaperMix mix;
        mix.single = 3;
        mix.cases = {2};
        const PaperItemPtr item = paperItem();
        auto *exercise = openPaper(mix, item);
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        const TopicList topics = exercise->allTopics();
        // Option index 1 is B, the right answer, and index 0 is A, a wrong one. Topic 2 stays
        // open, and of the case only child 0 gets B.
        addChoice(topics[0], topicAnswers(topics[0])[1]); // right
        addChoice(topics[1], topicAnswers(topics[1])[0]); // wrong
        addChoice(topicChildren(topics[3])[0], topicAnswers(topicChildren(topics[3])[0])[1]);
        // Index 4, the topic count, is the answer card with its submit button.
        pager->setCurrentShowTopic(4);
        QTest::mouseClick(pager->answerSheetView()->btnSubmit(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()));
        auto *result = static_cast<ZSTestResultTwoViewController *>(f.nav->topViewController());
        // Handing in replaces the exercise with the results instead of pushing over it.
        QVERIFY(!f.nav->viewControllers().contains(exercise));
        QCOMPARE(item->IsAnswer, QStringLiteral("1"));
        // Wrong: the second and third singles and the case copy with its open child.
        QCOMPARE(result->chooseView()->btnRepost()->text(), QStringLiteral("3"));
        // The right tab counts the first single and the case copy with its right child.
        QCOMPARE(result->chooseView()->btnComment()->text(), QStringLiteral("2"));
        QCOMPARE(result->rows().size(), 3);
        QCOMPARE(JRExaminationCacheTool::paperItemWithProductId(kProduct, kType, "77", kUser)->IsAnswer,
                 QStringLiteral("1"));
        // The cache keeps the 3 wrong questions for the error book.
        QCOMPARE(JRExaminationCacheTool::errorQuestionsWithProductId(kProduct, kType, "77", kUser).size(), 3);
        QVERIFY(storedSeconds() >= 1);
        ZSTestScoreView *card = result->scoreCell()->testScoreView();
        QTRY_VERIFY(!card->isAnimating());
        // The score is 1 for the single plus 2 for the case child. The total of 7 is 3 singles
        // plus 2 children × 2.
        QCOMPARE(card->scoreLabel()->text(), QStringLiteral("3"));        // 1 + a case child of 2
        QCOMPARE(card->totalScoreLabel()->text(), QString::fromUtf8("总分：7.0分"));
        QCOMPARE(card->totalQuestionLabel()->text(), QString::fromUtf8("共4题"));
        // The right tab lists the right ones; a tapped tab that is already chosen does nothing.
        int switches = 0;
        // Wraps the tab click handler to count calls and still forwards each one, so the list
        // keeps switching.
        auto keep = result->chooseView()->topViewBtnClick;
        result->chooseView()->topViewBtnClick = [&](int t) { ++switches; keep(t); };
        QTest::mouseClick(result->chooseView()->btnRepost(), Qt::LeftButton);
        // The wrong tab is already chosen, so clicking it calls nothing.
        QCOMPARE(switches, 0);
        QTest::mouseClick(result->chooseView()->btnComment(), Qt::LeftButton);
        QCOMPARE(switches, 1);
        QCOMPARE(result->rows().size(), 2);
        QTest::mouseClick(result->chooseView()->btnRepost(), Qt::LeftButton);
        // A row opens the analysis of the list on show at that question, without a card page.
        QTest::mouseClick(result->rows()[1], Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<JRReportController *>(f.nav->topViewController()));
        auto *report = static_cast<JRReportController *>(f.nav->topViewController());
        QCOMPARE(report->title(), QString::fromUtf8("习题解析"));
        QCOMPARE(report->allTopics().size(), 3);
        QCOMPARE(report->topicView()->currentIndex(), 1);
        QVERIFY(!report->topicView()->answerSheetView());
        TopicView *page = report->topicView()->pageAt(1);
        // In the analysis the options take no taps.
        QVERIFY(!page->optionView()->rowsEnabled());
        QCOMPARE(page->resultView()->labelResult()->text(), QStringLiteral("B "));
    }

    // A hand-in the exam cache refuses (a full disk, a read-only file) is said on the
    // spot: the paper stays open with its answers, its row is not marked answered, no
    // result shows, and once the cache takes writes again it is handed in as usual.
    void aHandInThatCannotBeStoredStaysOpen_data()
    {
        QTest::addColumn<bool>("fromCard");
        QTest::newRow("交卷 on the last page") << false;
        QTest::newRow("交卷 on the modal card") << true;
    }
    void aHandInThatCannotBeStoredStaysOpen()
    {
        QFETCH(bool, fromCard);
        PaperMix mix;
        mix.multi = 3; // a choice turns no page
        const PaperItemPtr item = paperItem();
        auto *exercise = openPaper(mix, item);
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        tap(pager->pageAt(0), 1);
        RunAutosave::flush();
        // The first answer is stored before writes are refused, and it must still be there at the
        // end.
        QCOMPARE(chosen(storedTopics().at(0)), QStringLiteral("B"));
        int toldByTheCache = 0;
        // Counts the notices the cache raises itself; the guard clears the hook however the test
        // ends.
        JRExaminationCacheTool::setRunNotice([&](JRExaminationCacheTool::RunNotice, const QString &) { ++toldByTheCache; });
        const auto quiet = qScopeGuard([] { JRExaminationCacheTool::setRunNotice({}); });
        // refuse adds, or drops, two triggers that abort every insert and update on the cache
        // table with SQLite's disk-full message. It does so on a connection of its own, which is
        // closed before removeDatabase.
        const auto refuse = [](bool on) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("full"));
                db.setDatabaseName(JRExaminationCacheTool::databasePath());
                QVERIFY(db.open());
                QSqlQuery q(db);
                for (const char *when : {"insert", "update"}) {
                    QVERIFY(q.exec(on ? QStringLiteral("create trigger refuse_%1 before %1 on t_examinationCache begin "
                                                       "select raise(abort, 'database or disk is full'); end")
                                            .arg(QLatin1String(when))
                                      : QStringLiteral("drop trigger refuse_%1").arg(QLatin1String(when))));
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("full"));
        };
        refuse(true);
        // If the test stops early, this guard drops the triggers so later tests can write.
        auto refused = qScopeGuard([&] { refuse(false); });
        const auto handIn = [&] {
            if (!fromCard) {
                // Index 3 on the 3-question paper is the answer card, whose submit button must be
                // visible before the click.
                pager->setCurrentShowTopic(3);
                QTRY_VERIFY(pager->answerSheetView()->btnSubmit()->isVisible());
                QTest::mouseClick(pager->answerSheetView()->btnSubmit(), Qt::LeftButton);
                return;
            }
            exercise->rightSideButtonClicked();
            QTRY_VERIFY(JRModalPresenter::presentedStack());
            auto *card = qobject_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController());
            QVERIFY(card);
            QTest::mouseClick(card->answerSheetView()->btnSubmit(), Qt::LeftButton);
        };
        handIn();
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        jr::AlertView *alert = jr::AlertView::visibleAlerts().constFirst();
        QCOMPARE(alert->title(), QString::fromUtf8("提 示"));
        QCOMPARE(alert->message(), QString::fromUtf8("交卷未成功：答题未能保存到本机。您的答案仍在本页，请稍后再交卷。"));
        QCOMPARE(f.nav->topViewController(), exercise);
        // A hand-in from the modal card leaves the card up; the last-page path never opened one.
        QCOMPARE(bool(JRModalPresenter::presentedStack()), fromCard);
        QCOMPARE(item->IsAnswer, QStringLiteral("0"));
        QCOMPARE(JRExaminationCacheTool::paperItemWithProductId(kProduct, kType, "77", kUser)->IsAnswer,
                 QStringLiteral("0"));
        QCOMPARE(chosen(exercise->allTopics().at(0)), QStringLiteral("B"));
        QCoreApplication::processEvents();
        // processEvents lets any queued notice arrive. None may come, so the screen's alert is the
        // only message.
        QCOMPARE(toldByTheCache, 0); // said once, by the screen
        for (QPushButton *b : alert->findChildren<QPushButton *>()) {
            if (b->text() == QString::fromUtf8("确定"))
                QTest::mouseClick(b, Qt::LeftButton);
        }
        QTRY_VERIFY(jr::AlertView::visibleAlerts().isEmpty());

        // The answers go on being kept, and the next hand-in goes through.
        refused.dismiss();
        refuse(false);
        // The card left from the failed try is closed first, so handIn can open it again.
        if (fromCard) {
            auto *card = static_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController());
            card->leftSideButtonClicked();
            QTRY_VERIFY(!JRModalPresenter::presentedStack());
        }
        pager->setCurrentShowTopic(2);
        tap(pager->pageAt(2), 0);
        RunAutosave::flush();
        QCOMPARE(chosen(storedTopics().at(2)), QStringLiteral("A"));
        handIn();
        QTRY_VERIFY(qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()));
        QTRY_VERIFY(!JRModalPresenter::presentedStack());
        QVERIFY(!f.nav->viewControllers().contains(exercise));
        QCOMPARE(item->IsAnswer, QStringLiteral("1"));
        QCOMPARE(JRExaminationCacheTool::paperItemWithProductId(kProduct, kType, "77", kUser)->IsAnswer,
                 QStringLiteral("1"));
        QCOMPARE(chosen(storedTopics().at(0)), QStringLiteral("B"));
        QCOMPARE(chosen(storedTopics().at(2)), QStringLiteral("A"));
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
    }

    void cachedResultShowsOfflineWithoutARequest()
    {
        PaperMix mix;
        mix.single = 2;
        auto *exercise = openPaper(mix, paperItem());
        QVERIFY(exercise);
        // Option 1 of the first single is right. That gives a score of 1, and the open second
        // single is the one wrong answer.
        addChoice(exercise->allTopics()[0], topicAnswers(exercise->allTopics()[0])[1]);
        exercise->submitResult();
        QTRY_VERIFY(qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()));
        // Pops without animation so the cached result opens from the root.
        f.nav->popToRootViewControllerAnimated(false);
        f.server->clearFaults();
        // With the network reported unreachable and the server's faults cleared, the result must
        // come from the cache alone.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        // The last question-list request before opening, whose valid flag is compared once the
        // result shows.
        const auto before = f.server->lastRequest(QStringLiteral("GetQuestionListByPaperId"));
        JRPaperHandOver h;
        // The CachedResult road takes the stored row, topics and time rather than a paper JSON.
        h.road = JRPaperHandOver::Road::CachedResult;
        h.navigation = f.nav;
        h.paperItem = JRExaminationCacheTool::paperItemWithProductId(kProduct, kType, "77", kUser);
        h.allTopics = storedTopics();
        h.exhausted = storedSeconds();
        h.finishTestDate = QDateTime::currentDateTime();
        h.productId = kProduct;
        h.productType = kType;
        JRPaperHandOverHooks::open(h);
        QTRY_VERIFY(qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()));
        auto *result = static_cast<ZSTestResultTwoViewController *>(f.nav->topViewController());
        QTRY_VERIFY(!result->scoreCell()->testScoreView()->isAnimating());
        QCOMPARE(result->scoreCell()->testScoreView()->scoreLabel()->text(), QStringLiteral("1"));
        QCOMPARE(result->chooseView()->btnRepost()->text(), QStringLiteral("1"));
        // 200 ms allows for a request that might be sent late.
        QTest::qWait(200);
        QCOMPARE(f.server->lastRequest(QStringLiteral("GetQuestionListByPaperId")).valid, before.valid);
        // The server must have recorded no SubmitPaper request at all.
        QVERIFY(!f.server->lastRequest(QStringLiteral("SubmitPaper")).valid);
    }

    void redoEmptiesEveryChoiceAndResetsTheStoredRun()
    {
        PaperMix mix;
        mix.single = 1;
        mix.cases = {2};
        const PaperItemPtr item = paperItem();
        auto *exercise = openPaper(mix, item);
        QVERIFY(exercise);
        const TopicList topics = exercise->allTopics();
        // The single gets B, and both case children get A.
        addChoice(topics[0], topicAnswers(topics[0])[1]);
        for (const TopicPtr &kid : topicChildren(topics[1]))
            addChoice(kid, topicAnswers(kid)[0]);
        exercise->submitResult();
        QTRY_VERIFY(qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()));
        auto *result = static_cast<ZSTestResultTwoViewController *>(f.nav->topViewController());
        // A long first run: none of its time may go into the redo's.
        jr::answering::RunAutosave::flush();
        setRowValue(QStringLiteral("Exhausted"), 5000);
        QTRY_VERIFY(result->redoButton());
        QCOMPARE(result->redoButton()->text(), QString::fromUtf8("重 做"));
        QTest::mouseClick(result->redoButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<JRMainExerciseViewController *>(f.nav->topViewController()));
        auto *redo = static_cast<JRMainExerciseViewController *>(f.nav->topViewController());
        QVERIFY(redo != exercise);
        QVERIFY(!f.nav->viewControllers().contains(result));
        // The redo is a new exercise that opens on question 1 with no choice on any topic or
        // child.
        QCOMPARE(redo->topicView()->currentShowIndex(), 1);
        QVERIFY(chosenOptions(redo->allTopics()[0]).isEmpty());
        for (const TopicPtr &kid : topicChildren(redo->allTopics()[1]))
            QVERIFY(chosenOptions(kid).isEmpty());
        QCOMPARE(JRExaminationCacheTool::paperItemWithProductId(kProduct, kType, "77", kUser)->IsAnswer,
                 QStringLiteral("0"));
        // The stored run is reset too: not handed in, time 0, and no topic answered.
        QCOMPARE(storedSeconds(), 0);
        for (const TopicPtr &t : storedTopics())
            QVERIFY(AnswerSheetView::isTopicAnswered(t) == false);

        QTest::qWait(50);
        tap(redo->topicView()->pageAt(0), 0);
        jr::answering::RunAutosave::flush();
        QVERIFY(AnswerSheetView::isTopicAnswered(storedTopics()[0]));
        // After its first answer the redo stores only its own few seconds. Staying below 100 shows
        // none of the 5000 s came over.
        QVERIFY2(storedSeconds() < 100, qPrintable(QString::number(storedSeconds())));
    }

    void windowCloseDuringAPaperKeepsItsProgress()
    {
        PaperMix mix;
        mix.multi = 2;
        auto *exercise = openPaper(mix, paperItem());
        QVERIFY(exercise);
        tap(exercise->topicView()->pageAt(0), 0);
        tap(exercise->topicView()->pageAt(0), 2);
        // There is no flush here: closing the window must itself store the choices and the time.
        f.window->close();
        const TopicList stored = storedTopics();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(chosen(stored[0]), QStringLiteral("AC"));
        QVERIFY(storedSeconds() >= 1);
    }

    void modalCardJumpsCancelsAndSubmits()
    {
        PaperMix mix;
        mix.single = 4;
        const PaperItemPtr item = paperItem();
        auto *exercise = openPaper(mix, item);
        QVERIFY(exercise);
        exercise->rightSideButtonClicked();
        QTRY_VERIFY(JRModalPresenter::presentedStack());
        auto *card = qobject_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController());
        QVERIFY(card);
        QCOMPARE(card->title(), QString::fromUtf8("答题卡"));
        // cells[3] is question 4. The card closes and the pager shows it.
        QTest::mouseClick(card->answerSheetView()->cells()[3], Qt::LeftButton);
        QTRY_VERIFY(!JRModalPresenter::presentedStack());
        QCOMPARE(exercise->topicView()->currentShowIndex(), 4);
        // "取消" only closes; the run goes on.
        exercise->rightSideButtonClicked();
        QTRY_VERIFY(JRModalPresenter::presentedStack());
        card = static_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController());
        // The card's left button closes it without handing in.
        card->leftSideButtonClicked();
        QTRY_VERIFY(!JRModalPresenter::presentedStack());
        QCOMPARE(f.nav->topViewController(), exercise);
        exercise->rightSideButtonClicked();
        QTRY_VERIFY(JRModalPresenter::presentedStack());
        card = static_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController());
        QTest::mouseClick(card->answerSheetView()->btnSubmit(), Qt::LeftButton);
        QTRY_VERIFY(!JRModalPresenter::presentedStack());
        QTRY_VERIFY(qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()));
        QVERIFY(!f.nav->viewControllers().contains(exercise));
        auto *shown = static_cast<ZSTestResultTwoViewController *>(f.nav->topViewController());
        // The results show with their redo button, and the navigation bar stays visible.
        QTRY_VERIFY(shown->redoButton() && shown->redoButton()->isVisible());
        QVERIFY(!f.nav->isNavigationBarHidden());
        QCOMPARE(item->IsAnswer, QStringLiteral("1"));
        QCOMPARE(JRExaminationCacheTool::paperItemWithProductId(kProduct, kType, "77", kUser)->IsAnswer,
                 QStringLiteral("1"));
    }

    // A long paper's card opens with every number on it, named, in order of the keys.
    void cardOfALongPaperNamesAndReachesEveryNumber()
    {
        PaperMix mix;
        mix.single = 500;
        auto *exercise = openPaper(mix, paperItem());
        QVERIFY(exercise);
        exercise->rightSideButtonClicked();
        QTRY_VERIFY(JRModalPresenter::presentedStack());
        auto *card = qobject_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController());
        QVERIFY(card);
        const QList<AnswerSheetViewCell *> cells = card->answerSheetView()->cells();
        QCOMPARE(cells.size(), 500);
        // The card opens with focus on number 1.
        QTRY_VERIFY(cells.first()->hasFocus());
        for (int i = 0; i < 500; ++i) {
            QWidget *w = QApplication::focusWidget();
            QCOMPARE(w, static_cast<QWidget *>(cells[i]));
            QCOMPARE(w->accessibleName(), QString::fromUtf8("第%1题").arg(i + 1));
            QCOMPARE(w->accessibleDescription(), QString::fromUtf8("未答"));
            // One node per number: nothing under it repeats the number to a reader.
            QCOMPARE(QAccessible::queryAccessibleInterface(w)->childCount(), 0);
            // Tab moves focus to the next number, and after the 500th it reaches the submit
            // button.
            QTest::keyClick(w, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(card->answerSheetView()->btnSubmit()));
        // Return on the last number opens its question.
        cells.last()->setFocus();
        QTest::keyClick(cells.last(), Qt::Key_Return);
        QTRY_VERIFY(!JRModalPresenter::presentedStack());
        // Return on number 500 closes the card and shows question 500.
        QCOMPARE(exercise->topicView()->currentShowIndex(), 500);
    }

    // Another modal stack is up: the card is refused. Nothing of it stays behind, and
    // leaving the paper afterwards hides the bar as usual.
    void refusedCardLeavesNoFlagAndNoStack()
    {
        PaperMix mix;
        mix.single = 2;
        auto *exercise = openPaper(mix, paperItem());
        QVERIFY(exercise);
        // cardStacks counts navigation stacks anywhere in the app whose top screen is an answer
        // card.
        auto cardStacks = [] {
            int n = 0;
            for (QWidget *w : QApplication::allWidgets()) {
                if (auto *nav = qobject_cast<jr::NavigationController *>(w);
                    nav && qobject_cast<JRAnswerSheetViewController *>(nav->topViewController()))
                    ++n;
            }
            return n;
        };
        auto *other = new jr::NavigationController(new jr::ViewController);
        // Another modal stack is presented first, so the card cannot be shown.
        QVERIFY(JRModalPresenter::present(f.nav, other));
        exercise->rightSideButtonClicked();
        QVERIFY(!exercise->isPresentingCard());
        QTRY_COMPARE(cardStacks(), 0);
        JRModalPresenter::dismiss(other->topViewController());
        QTRY_VERIFY(!JRModalPresenter::presentedStack());
        // During the paper the navigation bar is shown; leaving the paper hides it again.
        QCOMPARE(f.nav->isNavigationBarHidden(), false);
        exercise->leftButtonClicked();
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(1);
        QTRY_VERIFY(f.nav->topViewController() != exercise);
        QVERIFY(f.nav->isNavigationBarHidden());
        // A card that does show is counted once and goes with its dismissal.
        auto *again = openPaper(mix, paperItem());
        QVERIFY(again);
        again->rightSideButtonClicked();
        QTRY_VERIFY(JRModalPresenter::presentedStack());
        QVERIFY(!again->isPresentingCard());
        // The card that does show lives in exactly one stack.
        QCOMPARE(cardStacks(), 1);
        static_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController())
            ->leftSideButtonClicked();
        QTRY_COMPARE(cardStacks(), 0);
    }

    // The error-book review: 20 entries loaded and place-holders up to 27; the reload
    // brings fewer than asked, which must not read past its end.
    void errorBookReviewReloadsJumpsAndStaysInBounds()
    {
        PaperMix mix;
        mix.single = 25;
        const TopicList book = layOutPaperTopics(paperFromJson(jr::test::paper(mix)));
        // 20 loaded entries plus 7 empty Questions as place-holders make 27.
        TopicList shown = book.mid(0, 20);
        while (shown.size() < 27)
            shown << std::make_shared<Questions>();
        int loads = 0;
        // BookCount answers 20 for any argument. The loader checks it is asked for 27 and returns
        // all 25 questions of the book in one call.
        JRErrorAnalysisViewController::setBookCount([](int) { return 20; });
        JRErrorAnalysisViewController::setBookLoader([&](int n, int, auto done) {
            ++loads;
            QCOMPARE(n, 27);
            done(book, int(book.size()), true);
        });
        auto *review = new JRErrorAnalysisViewController;
        review->setCurrentCategoryIndex(0);
        review->setPaperAnalysisStartIndex(0);
        review->setAllTopics(shown);
        f.push(review);
        QCOMPARE(loads, 1);
        QCOMPARE(review->title(), QString::fromUtf8("习题解析"));
        QCOMPARE(review->locateButton()->text(), QString::fromUtf8("定 位"));
        // Entries are replaced up to what came back, so index 24 is the book's 25th question while
        // 25 and 26 stay place-holders.
        QCOMPARE(review->allTopics()[24], book[24]);   // replaced, up to what came back
        QVERIFY(!topicMain(review->allTopics()[26]).size()); // still a place-holder
        // What the pages show: the reloaded question, not a blank place-holder.
        review->topicView()->setCurrentShowTopic(24);
        QCOMPARE(pageInView(review->topicView())->labelTopicTitle()->text(),
                 QString::fromUtf8("第%1题的题干").arg(topicQuestionId(book[24])));
        QCOMPARE(headerInView(review->topicView()), QStringLiteral("(25/27)"));
        review->topicView()->setCurrentShowTopic(26);
        // A place-holder page shows an empty stem.
        QCOMPARE(pageInView(review->topicView())->labelTopicTitle()->text(), QString());
        QCOMPARE(review->drawerView()->goButton()->text(), QStringLiteral("go"));
        QTest::mouseClick(review->locateButton(), Qt::LeftButton);
        QVERIFY(review->drawerView()->isOpen());
        QTest::keyClicks(review->drawerView()->pageTextField()->textField(), QStringLiteral("99"));
        QTest::mouseClick(review->drawerView()->goButton(), Qt::LeftButton);
        // Typing 99 goes past the end and lands on the last question, 0-based 26.
        QCOMPARE(review->topicView()->currentIndex(), 26); // clamped to the last question
        // The delegate call with 0 goes to the first question.
        review->didTapButtonAtIndex(0);
        QCOMPARE(review->topicView()->currentIndex(), 0);
        // The hooks are reset so later reviews load normally.
        JRErrorAnalysisViewController::setBookLoader({});
        JRErrorAnalysisViewController::setBookCount({});
    }

    void pageJumpDrawerClosesFirstOnEveryWayBack_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Alt+Left") << "Alt+Left";
        QTest::newRow("the mouse's back button on it") << "BackOn";
        QTest::newRow("the mouse's back button beside it") << "BackBeside";
    }

    // The page-jump drawer open over the review: each way back closes it first and the
    // keys go back to 定位; the same way again leaves the review.
    void pageJumpDrawerClosesFirstOnEveryWayBack()
    {
        QFETCH(QString, way);
        PaperMix mix;
        mix.single = 3;
        const TopicList book = layOutPaperTopics(paperFromJson(jr::test::paper(mix)));
        JRErrorAnalysisViewController::setBookCount([](int) { return 3; });
        JRErrorAnalysisViewController::setBookLoader([&](int, int, auto done) { done(book, int(book.size()), true); });
        const auto reset = qScopeGuard([] {
            JRErrorAnalysisViewController::setBookLoader({});
            JRErrorAnalysisViewController::setBookCount({});
        });
        auto *review = new JRErrorAnalysisViewController;
        review->setCurrentCategoryIndex(0);
        review->setPaperAnalysisStartIndex(0);
        review->setAllTopics(book);
        f.push(review);
        QTRY_VERIFY(!f.nav->isAnimating());
        QApplication::setActiveWindow(f.window);
        review->locateButton()->setFocus(Qt::TabFocusReason);
        // Space on the focused 定位 button opens the drawer, and focus moves into its text field.
        QTest::keyClick(review->locateButton(), Qt::Key_Space);
        QTRY_VERIFY(review->drawerView()->isOpen());
        QTRY_VERIFY(review->drawerView()->pageTextField()->textField()->hasFocus());

        const auto goBack = [&] {
            // Each way starts from the focused widget: the text field the first time, 定位 the
            // second.
            QWidget *keys = QApplication::focusWidget();
            if (way == QLatin1String("Escape"))
                QTest::keyClick(keys, Qt::Key_Escape);
            else if (way == QLatin1String("Alt+Left"))
                QTest::keyClick(keys, Qt::Key_Left, Qt::AltModifier);
            else if (way == QLatin1String("BackOn"))
                QTest::mouseClick(f.window->windowHandle(), Qt::BackButton, {},
                                  keys->mapTo(f.window, keys->rect().center()));
            else
                QTest::mouseClick(f.window->windowHandle(), Qt::BackButton, {}, QPoint(12, f.window->height() / 2));
        };
        goBack();
        QTRY_VERIFY(!review->drawerView()->isOpen());
        QCOMPARE(f.nav->topViewController(), review);
        QTRY_COMPARE(QApplication::focusWidget(), review->locateButton());
        // 400 ms after the drawer has slid away the review is still on top: the first back only
        // closed the drawer.
        QTest::qWait(400); // the drawer slid away
        QCOMPARE(f.nav->topViewController(), review);
        goBack();
        QTRY_VERIFY(f.nav->topViewController() != review);
    }

    // The reload ends while the review is open: paging on past the first twenty
    // entries shows the reloaded questions.
    void errorBookPagesPastTheFirstLoadShowTheReload()
    {
        PaperMix mix;
        mix.single = 30;
        const TopicList book = layOutPaperTopics(paperFromJson(jr::test::paper(mix)));
        TopicList shown = book.mid(0, 20);
        while (shown.size() < 30)
            shown << std::make_shared<Questions>();
        std::function<void(const TopicList &, int, bool)> finish;
        JRErrorAnalysisViewController::setBookCount([](int) { return 20; });
        // The loader keeps done without calling it, so the test decides when the reload ends.
        JRErrorAnalysisViewController::setBookLoader([&](int, int, auto done) { finish = done; });
        auto *review = new JRErrorAnalysisViewController;
        review->setAllTopics(shown);
        f.push(review);
        // Pushing the review started a load, which set finish.
        QVERIFY(finish);
        // Before the reload the pager reaches only the entries loaded (20, less two).
        review->topicView()->setCurrentShowTopic(17);
        QCOMPARE(headerInView(review->topicView()), QStringLiteral("(18/30)"));
        // The reload ends while index 17 is in view.
        finish(book, int(book.size()), true);
        // Each Right arrow moves one page: to 19, 20 and 21. Page 21 is book[20], a former
        // place-holder.
        QTest::keyClick(review->topicView(), Qt::Key_Right);
        QTRY_COMPARE(review->topicView()->currentShowIndex(), 19);
        QTest::keyClick(review->topicView(), Qt::Key_Right);
        QTRY_COMPARE(review->topicView()->currentShowIndex(), 20);
        QTest::keyClick(review->topicView(), Qt::Key_Right);
        QTRY_COMPARE(review->topicView()->currentShowIndex(), 21);
        QTRY_VERIFY(!review->topicView()->isAnimating());
        QCOMPARE(pageInView(review->topicView())->labelTopicTitle()->text(),
                 QString::fromUtf8("第%1题的题干").arg(topicQuestionId(book[20])));
        JRErrorAnalysisViewController::setBookLoader({});
        JRErrorAnalysisViewController::setBookCount({});
    }

    void errorBookReloadFailureOffersRetryAndBack()
    {
        int loads = 0;
        JRErrorAnalysisViewController::setBookLoader([&](int, int, auto done) {
            ++loads;
            // Every load fails, with no topics and false.
            done({}, 0, false);
        });
        PaperMix mix;
        mix.single = 2;
        auto *review = new JRErrorAnalysisViewController;
        review->setAllTopics(layOutPaperTopics(paperFromJson(jr::test::paper(mix))));
        f.push(review);
        QCOMPARE(ScreenFixture::alertTitle(), QString::fromUtf8("提 示"));
        QCOMPARE(ScreenFixture::alertMessage(), QString::fromUtf8("数据加载不成功 ，是否请求网络重新加载 ?"));
        jr::AlertView *alert = jr::AlertView::visibleAlerts().last();
        QCOMPARE(alert->buttonTitleAtIndex(0), QString::fromUtf8("返回"));
        QCOMPARE(alert->buttonTitleAtIndex(1), QString::fromUtf8("确定"));
        // Button 1, "确定", retries: a second load, which fails as well.
        alert->clickButtonAtIndex(1);
        QCOMPARE(loads, 2);
        QCOMPARE(ScreenFixture::alertMessage(), QString::fromUtf8(" 网络数据请求失败 ， 请检查网络连接是否正常 ！"));
        // The second failure offers a single button, and the go button stays disabled.
        QCOMPARE(jr::AlertView::visibleAlerts().last()->numberOfButtons(), 1);
        QVERIFY(!review->drawerView()->goButton()->isEnabled());
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(0);
        QTRY_VERIFY(f.nav->topViewController() != review);
        JRErrorAnalysisViewController::setBookLoader({});
    }

    // The stand-in refuses the book's reload with "Result" "0" and no text: still a
    // failure, with its alert and the go button held back.
    void errorBookRefusalWithoutATextIsAFailure()
    {
        wireAnswering();
        auto &books = JRPaperProduct::sharedInstance().ErrorCategoryListData();
        books.clear();
        // The shared category list gets one category for the product, which category index 0 picks
        // for the request.
        books << MyErrorQuestionCategory::initWithDict(QJsonObject{{"ProductId", kProduct}, {"ProductType", kType}});
        QVERIFY(f.server->setFault(QStringLiteral("GetErrorQuestionList"), QStringLiteral("silentRefusal")));
        PaperMix mix;
        mix.single = 2;
        TopicList shown = layOutPaperTopics(paperFromJson(jr::test::paper(mix)));
        while (shown.size() < 30)
            shown << std::make_shared<Questions>();
        auto *review = new JRErrorAnalysisViewController;
        review->setCurrentCategoryIndex(0);
        review->setAllTopics(shown);
        f.push(review);
        QTRY_COMPARE(ScreenFixture::alertTitle(), QString::fromUtf8("提 示"));
        // The request was sent, so it is the refusal that brings the alert.
        QVERIFY(f.server->lastRequest(QStringLiteral("GetErrorQuestionList")).valid);
        QCOMPARE(ScreenFixture::alertMessage(), QString::fromUtf8("数据加载不成功 ，是否请求网络重新加载 ?"));
        QVERIFY(!review->drawerView()->goButton()->isEnabled());
        QCOMPARE(review->drawerView()->goButton()->text(), QStringLiteral("Loding.."));
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(0); // "返回"
        QTRY_VERIFY(f.nav->topViewController() != review);
        // Clears the shared list so later tests do not see this category.
        books.clear();
    }

    void segmentHeaderSelectsTheLeftTabWhenGivenADelegate()
    {
        struct Listener : ZSTestResultSegmentViewDelegate {
            QStringList heard;
            void ZSTestResultSegmentViewChangeSegmentToLeft(ZSTestResultSegmentView *) override { heard << "left"; }
            void ZSTestResultSegmentViewChangeSegmentToRight(ZSTestResultSegmentView *) override { heard << "right"; }
        } listener;
        ZSTestResultSegmentView header;
        header.resize(320, 120);
        header.setErrorCount(QStringLiteral("3"));
        header.setCompleteTime(QStringLiteral("2024年03月09日 08:05"));
        QCOMPARE(header.completeTimeLabel->text(), QString::fromUtf8("完成时间：2024年03月09日 08:05"));
        // Setting a delegate tells it "left" at once.
        header.setDelegate(&listener);
        QCOMPARE(listener.heard, QStringList{"left"});
        QCOMPARE(header.wrongLabel1->palette().color(QPalette::WindowText), colorWithHexString("9f0810"));
        header.button2Clicked();
        // "right" is reported on each click, even when the right segment is already chosen.
        header.button2Clicked();
        QCOMPARE(listener.heard, (QStringList{"left", "right", "right"}));
        QCOMPARE(header.wrongLabel1->palette().color(QPalette::WindowText), colorWithHexString("989898"));
        // Removing the delegate puts the left segment's colour back.
        header.setDelegate(nullptr);
        QCOMPARE(header.wrongLabel1->palette().color(QPalette::WindowText), colorWithHexString("9f0810"));
    }

    // Uses the same three window sizes.
    void dailyRowsStandWithoutLines_data() { questionPagesReadInACentredColumn_data(); }
    // The rows lie on the list's background with no line between them; the name
    // sits in 14, 10, W - 50, 30 and ends with "…" where it does not fit, never cut.
    void dailyRowsStandWithoutLines()
    {
        QFETCH(QSize, size);
        f.window->resize(size);
        QTRY_COMPARE(f.window->size(), size);
        auto *list = new JRDailyExerciseViewController;
        f.push(list);
        JRDailyExercisesCell *cell = list->cells().value(1);
        QVERIFY(cell);
        // Row 1 must be shown and 86 high before anything is measured.
        QTRY_VERIFY(cell->isVisible() && cell->height() == 86);
        const int w = cell->width();
        QVERIFY2(w > size.width() - 30, qPrintable(QString::number(w)));
        // The name label sits at x 14, y 10, with width w − 50 and height 30.
        QCOMPARE(cell->contentLabel->geometry(), QRect(14, 10, w - 50, 30));

        // Grabs the cell as pixels. Points are scaled by the device pixel ratio so the same spots
        // are read on high-DPI screens.
        const QImage shot = f.window->grab(QRect(cell->mapTo(f.window, QPoint(0, 0)), cell->size())).toImage();
        const qreal dpr = shot.devicePixelRatio();
        for (const int x : {20, w / 2, w - 20}) {
            const QColor bottom = shot.pixelColor(int(x * dpr), int((cell->height() - 1) * dpr));
            // The bottom pixel row must not be the line colour and must match the pixel five rows
            // up, which shows plain background.
            QVERIFY2(bottom != QColor(0xee, 0xee, 0xee), qPrintable(QStringLiteral("x %1").arg(x)));
            QCOMPARE(bottom, shot.pixelColor(int(x * dpr), int((cell->height() - 6) * dpr)));
        }

        auto *name = qobject_cast<JRElidedLabel *>(cell->contentLabel);
        QVERIFY(name);
        QCOMPARE(name->text(), QString::fromUtf8("会议基础知识会议基础知识会议基础识会议基础"));
        // One line of the font must fit the 30-pixel height.
        QVERIFY(name->fontMetrics().height() <= 30);
        const QString shown = name->shownText();
        QVERIFY2(name->fontMetrics().horizontalAdvance(shown) <= name->width(), qPrintable(shown));
        if (shown != name->text())
            QVERIFY2(shown.endsWith(QString::fromUtf8("…")), qPrintable(shown));
        // At 1280 the whole name fits; at 320 it must be elided.
        if (size.width() == 1280)
            QCOMPARE(shown, name->text());
        if (size.width() == 320)
            QVERIFY(shown != name->text());
    }

    void dailyExerciseRunsTheSamplePaper()
    {
        auto *list = new JRDailyExerciseViewController;
        f.push(list);
        // The list shows 10 papers, and row 3 opens the daily screen.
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
        // The pager stays on question 1 after the wrong answer.
        QCOMPARE(pager->currentShowIndex(), 1);
        // The question with "5%" in its analysis keeps the percent sign.
        pager->setCurrentShowTopic(1);
        TopicView *second = pager->pageAt(1);
        QTest::mouseClick(second->optionView()->rows()[1], Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(second->resultView()->labelAnalysis()->text().contains(QStringLiteral("5%")));
        // "交卷" on the modal card takes the daily screen off the stack, back to the list;
        // nothing is scored or stored.
        daily->rightSideButtonClicked();
        QTRY_VERIFY(JRModalPresenter::presentedStack());
        auto *card = qobject_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController());
        QVERIFY(card);
        // Submit on the card pops the daily screen back to the list.
        QTest::mouseClick(card->answerSheetView()->btnSubmit(), Qt::LeftButton);
        QTRY_VERIFY(!JRModalPresenter::presentedStack());
        QTRY_COMPARE(f.nav->topViewController(), static_cast<jr::ViewController *>(list));
        QVERIFY(!f.nav->viewControllers().contains(daily));
    }
};

JR_TEST_GUI_MAIN(TestAnsweringScreens)
#include "tst_answering_screens.moc"
