// Input on the answering screens lands where the user sees it: a choice on the
// question whose option was pressed, also during a slide; Tab and the keys only on
// what shows, in reading order; the card's Escape closes the card; Return hands a
// paper in and redoes it.
// Two programs share this source, each well inside its time: the clicks and arrows
// during a slide, each waiting out its slides (JR_ANSWERING_SLIDES), and the rest.
#include "answering/core/JRTopicAccess.h"
#include "answering/screens/AnswerSheetView.h"
#include "answering/screens/JRAnswerSheetViewController.h"
#include "answering/screens/JRDailyExerciseViewController.h"
#include "answering/screens/JRReportController.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "answering/screens/JRModalPresenter.h"
#include "answering/screens/MainTopicView.h"
#include "answering/screens/OptionView.h"
#include "answering/screens/TopicView.h"
#include "answering/screens/ZSTestResultTwoViewController.h"
#include "app/WireAnswering.h"
#include "exam/screens/JRPaperHandOver.h"
#include "platform/widgets/FocusRing.h"
#include "tests/account_screens/ScreenFixture.h"
#include "tests/answering/PaperBuilder.h"
#include "tests/support/FocusWalk.h"

#include <QLabel>
#include <QPushButton>

using namespace jr::answering;
using jr::test::PaperMix;
using jr::test::ScreenFixture;

namespace {
const QString kProduct = QStringLiteral("P1");
const QString kType = QStringLiteral("1");

PaperItemPtr paperItem()
{
    return PaperItem::initWithDict(QJsonObject{{"PaperId", "78"}, {"PaperName", QString::fromUtf8("输入试卷")},
                                               {"IsAnswer", "0"}});
}

// Slides long enough to click while one runs, however busy the machine is.
struct SlowSlides {
    SlowSlides() { JRPagedScrollView::setSlideMsForTesting(3000); }
    ~SlowSlides() { JRPagedScrollView::setSlideMsForTesting(0); }
};

QString chosen(const TopicPtr &t) { return jr::test::chosenCodes(t); }

void addSizes()
{
    QTest::addColumn<QSize>("size");
    for (const QSize &s : {QSize(320, 480), QSize(375, 667), QSize(1280, 900)})
        QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(s.width()).arg(s.height()))) << s;
}

} // namespace

class TestAnsweringInput : public QObject {
    Q_OBJECT
    ScreenFixture f;

    JRMainExerciseViewController *openPaper(const PaperMix &mix, const QSize &size)
    {
        f.window->resize(size);
        if (!QTest::qWaitFor([&] { return f.window->size() == size; }))
            return nullptr;
        JRPaperHandOver h;
        h.road = JRPaperHandOver::Road::NewRun;
        h.navigation = f.nav;
        h.paperJson = paperFromJson(jr::test::paper(mix, 78));
        h.paperItem = paperItem();
        h.productId = kProduct;
        h.productType = kType;
        JRPaperHandOverHooks::open(h);
        if (!QTest::qWaitFor([&] {
                return qobject_cast<JRMainExerciseViewController *>(f.nav->topViewController()) && !f.nav->isAnimating();
            }))
            return nullptr;
        auto *exercise = static_cast<JRMainExerciseViewController *>(f.nav->topViewController());
        exercise->activateWindow();
        QApplication::setActiveWindow(f.window);
        return exercise;
    }

    // A paper of one single choice and a case of three, shown on the case page with the
    // keys on its first sub-question's first option.
    JRMainExerciseViewController *openCasePage(const QSize &size)
    {
        PaperMix mix;
        mix.single = 1;
        mix.cases = {3};
        auto *exercise = openPaper(mix, size);
        if (!exercise)
            return nullptr;
        exercise->topicView()->setCurrentShowTopic(1);
        CaseMainTopicView *inner = exercise->topicView()->casePagerAt(0);
        if (!inner)
            return nullptr;
        inner->pageAt(0)->optionView()->rows().first()->setFocus();
        return exercise;
    }

    // What a key press does: it goes to the widget with the focus.
    static void key(Qt::Key k)
    {
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "nothing has the focus");
        QTest::keyClick(target, k);
    }

    // A key as the system sends it: to the window, which hands it to its focus.
    void windowKey(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(f.window->windowHandle(), k, modifiers);
    }

    // The spoken names of the Tab stops from `start` on, round to where it began.
    static QStringList tabNames(QWidget *start)
    {
        QStringList names;
        for (QWidget *w : jr::test::tabWalk(start, 30)) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            names << (iface ? iface->text(QAccessible::Name) : QString());
        }
        return names;
    }

    // The share of the pager's width that a page shows.
    static qreal pageShare(JRPagedScrollView *pager, QWidget *page)
    {
        const QRect r = QRect(page->mapTo(pager, QPoint(0, 0)), page->size()).intersected(pager->rect());
        return r.isEmpty() ? 0 : qreal(r.width()) / pager->width();
    }

    // A click on the part of a row the pager shows, where the window routes it.
    static void clickVisiblePart(JRPagedScrollView *pager, QWidget *row)
    {
        const QRect inPager = QRect(row->mapTo(pager, QPoint(0, 0)), row->size()).intersected(pager->rect());
        QVERIFY(!inPager.isEmpty());
        const QPoint at = pager->mapTo(pager->window(), inPager.center());
        QTest::mouseClick(pager->window()->windowHandle(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    void initTestCase()
    {
        f.setUp();
        wireAnswering();
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("u-input"));
        JRCenterInfo::sharedInstance().setIsLogin(true);
    }
    void init() { f.buildTree(); }
    void cleanup() { f.tearDownTree(); }

#ifndef JR_ANSWERING_SLIDES
    void tabWalkReachesOnlyWhatShows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("where");
        for (const QSize &s : {QSize(320, 480), QSize(375, 667), QSize(1280, 900)}) {
            for (const char *where : {"question", "case", "card", "modal card", "analysis", "daily"})
                QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3").arg(s.width()).arg(s.height()).arg(where)))
                    << s << QString::fromLatin1(where);
        }
    }
    // Every stop of a Tab walk shows in the window and is announced by a Chinese name.
    void tabWalkReachesOnlyWhatShows()
    {
        QFETCH(QSize, size);
        QFETCH(QString, where);
        PaperMix mix;
        mix.single = 3;
        mix.cases = {2};
        MainTopicView *pager = nullptr;
        QWidget *start = nullptr;
        if (where == QLatin1String("analysis") || where == QLatin1String("daily")) {
            f.window->resize(size);
            QTRY_COMPARE(f.window->size(), size);
            jr::ViewController *screen = nullptr;
            if (where == QLatin1String("daily")) {
                auto *daily = new JRMainDailyViewController;
                screen = daily;
                f.push(daily);
                pager = daily->topicView();
            } else {
                auto *report = new JRReportController;
                report->setPaperAnalysisStartIndex(1);
                TopicList topics = layOutPaperTopics(paperFromJson(jr::test::paper(mix, 78)));
                report->setAllTopics(topics);
                screen = report;
                f.push(report);
                pager = report->topicView();
            }
            QVERIFY(pager);
            QTRY_VERIFY(!f.nav->isAnimating());
            start = pager;
            Q_UNUSED(screen);
        } else {
            auto *exercise = openPaper(mix, size);
            QVERIFY(exercise);
            pager = exercise->topicView();
            pager->setCurrentShowTopic(where == QLatin1String("question") ? 0 : where == QLatin1String("case") ? 3 : 4);
            start = pager;
            if (where == QLatin1String("modal card")) {
                pager->setCurrentShowTopic(0);
                exercise->rightSideButtonClicked();
                QTRY_VERIFY(JRModalPresenter::presentedStack());
                start = QApplication::focusWidget();
                QVERIFY(start && JRModalPresenter::presentedStack()->isAncestorOf(start));
            }
        }
        QTRY_VERIFY(!pager->isAnimating());
        QTest::qWait(20);
        QList<QWidget *> stops = jr::test::tabWalk(start, 80);
        // The walk starts where the screen put the focus, which need not be a stop itself.
        if (!stops.isEmpty() && stops.first() == start && !(start->focusPolicy() & Qt::TabFocus))
            stops.removeFirst();
        QStringList bad = jr::test::unseenStops(stops);
        for (QWidget *w : stops) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            if (!iface || !jr::test::isSpokenName(iface->text(QAccessible::Name)))
                bad << QStringLiteral("unannounced: ") + jr::test::describe(w);
            // The pagers and their pages hold controls; they are no stop of their own.
            if (qobject_cast<JRPagedScrollView *>(w) || qobject_cast<TopicView *>(w) || qobject_cast<AnswerSheetView *>(w))
                bad << QStringLiteral("a page, not a control: ") + jr::test::describe(w);
            if (JRModalPresenter::presentedStack() && !JRModalPresenter::presentedStack()->isAncestorOf(w))
                bad << QStringLiteral("under the modal card: ") + jr::test::describe(w);
        }
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QStringLiteral("; "))));
        QVERIFY(stops.size() >= 3);
    }

    // Seven Tabs and Space from the first question, then Tab and Space from the last
    // option of a question: nothing is handed in, nothing lands on another question.
    void tabAndSpaceNeverReachAnotherPage_data() { addSizes(); }
    void tabAndSpaceNeverReachAnotherPage()
    {
        QFETCH(QSize, size);
        PaperMix mix;
        mix.multi = 3;
        const PaperItemPtr item = paperItem();
        auto *exercise = openPaper(mix, size);
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        TopicView *first = pager->pageAt(0);
        first->optionView()->rows().first()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 7; ++i)
            key(Qt::Key_Tab);
        QWidget *reached = QApplication::focusWidget();
        QVERIFY(reached);
        QVERIFY2(jr::test::isOnScreen(reached), qPrintable(jr::test::describe(reached)));
        if (qobject_cast<OptionBtn *>(reached))
            key(Qt::Key_Space);
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->clickButtonAtIndex(0); // "取消" on a leave question
        QCOMPARE(f.nav->topViewController(), exercise);
        QCOMPARE(exercise->paperItem()->IsAnswer, QStringLiteral("0"));
        // From the last option of the first question, Tab and Space.
        first->optionView()->rows().last()->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        reached = QApplication::focusWidget();
        QVERIFY2(reached && jr::test::isOnScreen(reached), reached ? qPrintable(jr::test::describe(reached)) : "none");
        const bool onAnOption = qobject_cast<OptionBtn *>(reached) != nullptr;
        const bool onTheFirstPage = first->isAncestorOf(reached);
        if (onAnOption)
            key(Qt::Key_Space);
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->clickButtonAtIndex(0);
        const TopicList topics = exercise->allTopics();
        QVERIFY(!onAnOption || onTheFirstPage);
        QCOMPARE(chosen(topics[1]), QString());
        QCOMPARE(chosen(topics[2]), QString());
    }

#else
    void clickDuringASlideLandsOnItsOwnQuestion_data() { addSizes(); }
    // Right, then option D of the page sliding in: D is the second question's answer.
    void clickDuringASlideLandsOnItsOwnQuestion()
    {
        QFETCH(QSize, size);
        SlowSlides slow;
        PaperMix mix;
        mix.single = 4;
        auto *exercise = openPaper(mix, size);
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        pager->setFocus();
        key(Qt::Key_Right);
        QVERIFY(pager->isAnimating());
        TopicView *second = nullptr;
        QTRY_VERIFY((second = pager->pageAt(1)));
        QTRY_VERIFY(pageShare(pager, second) > 0.5);
        QVERIFY(pager->isAnimating());
        clickVisiblePart(pager, second->optionView()->rows().at(3));
        QVERIFY(!pager->isAnimating() || pager->currentShowIndex() == 1);
        const TopicList topics = exercise->allTopics();
        QCOMPARE(chosen(topics[0]), QString());
        QCOMPARE(chosen(topics[1]), QStringLiteral("D"));
        // The single choice moves on from its own question, to the third.
        QTRY_COMPARE(pager->currentShowIndex(), 3);
        QTRY_VERIFY(!pager->isAnimating() && pager->isUserInteractionEnabled());
        QCOMPARE(pager->contentOffsetX(), 2.0 * pager->pageWidth());
        QCOMPARE(chosen(topics[0]), QString());
        QCOMPARE(chosen(topics[1]), QStringLiteral("D"));
        QCOMPARE(chosen(topics[2]), QString());
    }

    void clickDuringACaseSlideLandsOnItsOwnSubQuestion_data() { addSizes(); }
    void clickDuringACaseSlideLandsOnItsOwnSubQuestion()
    {
        QFETCH(QSize, size);
        SlowSlides slow;
        auto *exercise = openCasePage(size);
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        CaseMainTopicView *inner = pager->casePagerAt(0);
        key(Qt::Key_Right);
        QVERIFY(inner->isAnimating());
        TopicView *second = nullptr;
        QTRY_VERIFY((second = inner->pageAt(1)));
        QTRY_VERIFY(pageShare(inner, second) > 0.5);
        QVERIFY(inner->isAnimating());
        clickVisiblePart(inner, second->optionView()->rows().at(3));
        const TopicList kids = topicChildren(exercise->allTopics()[1]);
        QCOMPARE(chosen(kids[0]), QString());
        QCOMPARE(chosen(kids[1]), QStringLiteral("D"));
        QTRY_COMPARE(inner->currentShowIndex(), 3);
        QTRY_VERIFY(!inner->isAnimating() && inner->isUserInteractionEnabled());
        QCOMPARE(chosen(kids[0]), QString());
        QCOMPARE(chosen(kids[2]), QString());
        QCOMPARE(pager->currentPage(), 1);
    }

    void fastArrowsEachTurnOnePage_data()
    {
        QTest::addColumn<QString>("keys"); // R: Right, L: Left, D: Page Down
        QTest::addColumn<int>("question"); // the number shown at the end, of 25
        QTest::newRow("four Rights") << QStringLiteral("RRRR") << 5;
        QTest::newRow("23 Rights") << QString(23, QLatin1Char('R')) << 24;
        QTest::newRow("four Rights, one Left") << QStringLiteral("RRRRL") << 4;
        QTest::newRow("Right, Page Down, Right") << QStringLiteral("RDR") << 4;
    }
    // Keys pressed while a page still slides in each move one question: none is lost
    // to the slide, from the pager's ground or from an option.
    void fastArrowsEachTurnOnePage()
    {
        QFETCH(QString, keys);
        QFETCH(int, question);
        SlowSlides slow;
        PaperMix mix;
        mix.single = 25;
        auto *exercise = openPaper(mix, QSize(375, 667));
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        pager->pageAt(0)->optionView()->rows().first()->setFocus();
        QTRY_VERIFY(QApplication::focusWidget());
        for (const QChar k : keys) {
            key(k == QLatin1Char('R') ? Qt::Key_Right : k == QLatin1Char('L') ? Qt::Key_Left : Qt::Key_PageDown);
            QVERIFY(pager->isAnimating()); // the next press comes during this slide
        }
        QTRY_VERIFY_WITH_TIMEOUT(!pager->isAnimating(), 10000);
        QCOMPARE(pager->currentShowIndex(), question);
        QCOMPARE(pager->contentOffsetX(), (question - 1) * pager->pageWidth());
        // The keys are on the question shown, and nothing was chosen on the way.
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && pager->pageAt(question - 1)->isAncestorOf(focus),
                 focus ? qPrintable(jr::test::describe(focus)) : "none");
        for (const TopicPtr &t : exercise->allTopics())
            QCOMPARE(chosen(t), QString());
    }

    void fastArrowsThroughACaseEachTurnOnePage()
    {
        SlowSlides slow;
        auto *exercise = openCasePage(QSize(375, 667));
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        CaseMainTopicView *inner = pager->casePagerAt(0);
        // Two sub-questions on, then out to the card: each press one page.
        key(Qt::Key_Right);
        QVERIFY(inner->isAnimating());
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(!inner->isAnimating() && !pager->isAnimating(), 10000);
        QCOMPARE(inner->currentShowIndex(), 3);
        QCOMPARE(pager->currentPage(), 2);
    }

#endif
#ifndef JR_ANSWERING_SLIDES
    // The keys stay on the option they were on through a resize of the window, on
    // whichever question.
    void aResizeKeepsTheFocusedOption_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<QSize>("size");
        QTest::newRow("question 1, wider") << 0 << QSize(1280, 900);
        QTest::newRow("question 2, wider") << 1 << QSize(1280, 900);
        QTest::newRow("question 2, narrower") << 1 << QSize(320, 480);
        QTest::newRow("last question, wider") << 3 << QSize(1280, 900);
    }
    void aResizeKeepsTheFocusedOption()
    {
        QFETCH(int, question);
        QFETCH(QSize, size);
        PaperMix mix;
        mix.single = 4;
        auto *exercise = openPaper(mix, QSize(375, 667));
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        pager->pageAt(0)->optionView()->rows().first()->setFocus();
        for (int i = 0; i < question; ++i) {
            key(Qt::Key_Right);
            QTRY_COMPARE(pager->currentShowIndex(), i + 2);
            QTRY_VERIFY(!pager->isAnimating());
        }
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && pager->pageAt(question)->isAncestorOf(focus), focus ? qPrintable(jr::test::describe(focus)) : "none");
        QCOMPARE(focus->accessibleName(), QStringLiteral("选项A"));
        const TopicPtr topic = pager->allTopics().at(question);
        f.window->resize(size);
        QTRY_COMPARE(f.window->size(), size);
        QTRY_COMPARE(pager->size(), exercise->size());
        QCOMPARE(pager->currentShowIndex(), question + 1);
        QCOMPARE(pager->pageAt(question)->questions(), topic);
        focus = QApplication::focusWidget();
        QVERIFY2(focus && pager->pageAt(question)->isAncestorOf(focus), focus ? qPrintable(jr::test::describe(focus)) : "none");
        QCOMPARE(focus->accessibleName(), QStringLiteral("选项A"));
    }

    void arrowsTurnThePageFromAnOption_data() { addSizes(); }
    // With an option focused, by mouse or by Tab, Left and Right turn the page; a
    // single choice's own turn leaves the focus on the question shown.
    void arrowsTurnThePageFromAnOption()
    {
        QFETCH(QSize, size);
        PaperMix mix;
        mix.single = 2;
        mix.multi = 1;
        mix.cases = {2};
        auto *exercise = openPaper(mix, size);
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        QTest::mouseClick(pager->pageAt(0)->optionView()->rows().at(1), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE(pager->currentShowIndex(), 2);
        QTRY_VERIFY(!pager->isAnimating() && pager->isUserInteractionEnabled());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && pager->pageAt(1)->isAncestorOf(focus), focus ? qPrintable(jr::test::describe(focus)) : "none");
        QVERIFY(jr::test::isOnScreen(focus));
        // The second question has no answer yet: the keys start at its first option (the
        // pooled page the click was on may show this question by now).
        QCOMPARE(focus->accessibleName(), QStringLiteral("选项A"));
        key(Qt::Key_Right);
        QTRY_COMPARE(pager->currentShowIndex(), 3);
        QTRY_VERIFY(!pager->isAnimating());
        focus = QApplication::focusWidget();
        QVERIFY2(focus && pager->pageAt(2)->isAncestorOf(focus), focus ? qPrintable(jr::test::describe(focus)) : "none");
        // A multiple choice stays; Left goes back from its option.
        QTest::mouseClick(pager->pageAt(2)->optionView()->rows().at(0), Qt::LeftButton, {}, QPoint(10, 10));
        key(Qt::Key_Left);
        QTRY_COMPARE(pager->currentShowIndex(), 2);
        QTRY_VERIFY(!pager->isAnimating());
        key(Qt::Key_Right);
        QTRY_COMPARE(pager->currentShowIndex(), 3);
        QTRY_VERIFY(!pager->isAnimating());
        // On the case page the arrows go through the sub-questions, then on to the card.
        key(Qt::Key_Right);
        QTRY_COMPARE(pager->currentPage(), 3);
        QTRY_VERIFY(!pager->isAnimating());
        CaseMainTopicView *inner = pager->casePagerAt(0);
        QVERIFY(inner);
        QTest::mouseClick(inner->pageAt(0)->optionView()->rows().at(0), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_COMPARE(inner->currentShowIndex(), 2);
        QTRY_VERIFY(!inner->isAnimating() && inner->isUserInteractionEnabled());
        focus = QApplication::focusWidget();
        QVERIFY2(focus && inner->pageAt(1)->isAncestorOf(focus), focus ? qPrintable(jr::test::describe(focus)) : "none");
        key(Qt::Key_Right); // the last sub-question: the outer pager turns
        QTRY_COMPARE(pager->currentPage(), 4);
        QTRY_VERIFY(!pager->isAnimating());
        QTRY_VERIFY(QApplication::focusWidget() && pager->answerSheetView()->isAncestorOf(QApplication::focusWidget()));
        key(Qt::Key_Left);
        QTRY_COMPARE(pager->currentPage(), 3);
        QTRY_VERIFY(!pager->isAnimating());
        QCOMPARE(inner->currentShowIndex(), 2);
    }

    void tabFollowsTheReadingOrder_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("question"); // after two judgements: single, multiple, indefinite
        QTest::addColumn<QString>("road");
        for (const QSize &s : {QSize(320, 480), QSize(375, 667), QSize(1280, 900)}) {
            const QString at = QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
            const std::initializer_list<std::pair<int, const char *>> kinds{{2, "single"}, {3, "multiple"}, {4, "indefinite"}};
            for (const auto &[question, kind] : kinds) {
                for (const char *road : {"card", "Right"})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 by %3").arg(at, QLatin1String(kind), QLatin1String(road))))
                        << s << question << QString::fromLatin1(road);
            }
        }
    }
    // A four-option question on a page that showed a two-option judgement before: Tab
    // goes down the bar, then the options in their order.
    void tabFollowsTheReadingOrder()
    {
        QFETCH(QSize, size);
        QFETCH(int, question);
        QFETCH(QString, road);
        PaperMix mix;
        mix.judge = 2;
        mix.single = 1;
        mix.multi = 1;
        mix.indefinite = 1;
        auto *exercise = openPaper(mix, size);
        QVERIFY(exercise);
        MainTopicView *pager = exercise->topicView();
        if (road == QLatin1String("card")) {
            pager->setCurrentShowTopic(5);
            QTRY_VERIFY(pager->answerSheetView() && pager->answerSheetView()->cells().size() == 5);
            AnswerSheetViewCell *cell = pager->answerSheetView()->cells().at(question);
            cell->setFocus(Qt::TabFocusReason);
            windowKey(Qt::Key_Space);
        } else {
            pager->pageAt(0)->optionView()->rows().first()->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < question; ++i) {
                windowKey(Qt::Key_Right);
                QTRY_COMPARE(pager->currentPage(), i + 1);
                QTRY_VERIFY(!pager->isAnimating());
            }
        }
        QTRY_COMPARE(pager->currentPage(), question);
        QTRY_VERIFY(!pager->isAnimating());
        TopicView *page = pager->pageAt(question);
        QVERIFY(page);
        QCOMPARE(page->optionView()->rows().size(), 4);
        const QStringList names = tabNames(page->optionView()->rows().first());
        QCOMPARE(names, (QStringList{QStringLiteral("选项A"), QStringLiteral("选项B"), QStringLiteral("选项C"),
                                     QStringLiteral("选项D"), QString::fromUtf8("返回"), QString::fromUtf8("答题卡")}));
    }

    void returnHandsInAndRedoes_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char *card : {"last page", "modal card"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, Return").arg(QLatin1String(card))))
                << QString::fromLatin1(card) << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::newRow(qPrintable(QStringLiteral("%1, keypad Enter").arg(QLatin1String(card))))
                << QString::fromLatin1(card) << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        }
    }
    // "交卷" focused on the card and Return: the results; "重 做" focused and Return:
    // the paper again, emptied.
    void returnHandsInAndRedoes()
    {
        QFETCH(QString, card);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        PaperMix mix;
        mix.single = 2;
        auto *exercise = openPaper(mix, QSize(375, 667));
        QVERIFY(exercise);
        addChoice(exercise->allTopics()[0], topicAnswers(exercise->allTopics()[0])[1]);
        QPushButton *submit = nullptr;
        if (card == QLatin1String("modal card")) {
            exercise->rightSideButtonClicked();
            QTRY_VERIFY(JRModalPresenter::presentedStack());
            auto *modal = qobject_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController());
            QVERIFY(modal);
            submit = modal->answerSheetView()->btnSubmit();
        } else {
            exercise->topicView()->setCurrentShowTopic(2);
            QTRY_VERIFY(exercise->topicView()->answerSheetView());
            submit = exercise->topicView()->answerSheetView()->btnSubmit();
        }
        QTRY_VERIFY(submit->isVisible());
        submit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(submit->hasFocus());
        windowKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()));
        QTRY_VERIFY(!f.nav->isAnimating());
        auto *result = static_cast<ZSTestResultTwoViewController *>(f.nav->topViewController());
        QCOMPARE(result->title(), QString::fromUtf8("测试结果"));

        QTRY_VERIFY(result->redoButton() && result->redoButton()->isVisible());
        QCOMPARE(result->redoButton()->text(), QString::fromUtf8("重 做"));
        result->redoButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(result->redoButton()->hasFocus());
        windowKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(qobject_cast<JRMainExerciseViewController *>(f.nav->topViewController()));
        auto *again = static_cast<JRMainExerciseViewController *>(f.nav->topViewController());
        QVERIFY(!f.nav->viewControllers().contains(result));
        QVERIFY(chosenOptions(again->allTopics()[0]).isEmpty());
    }

    // Escape on the modal card does what its "取消" does: the card goes, the paper stays.
    void escapeOnTheCardClosesIt()
    {
        PaperMix mix;
        mix.single = 3;
        auto *exercise = openPaper(mix, QSize(375, 667));
        QVERIFY(exercise);
        exercise->rightSideButtonClicked();
        QTRY_VERIFY(JRModalPresenter::presentedStack());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!JRModalPresenter::presentedStack());
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(f.nav->topViewController(), exercise);
        // Back on the paper, Escape asks about leaving it.
        QTRY_VERIFY(QApplication::focusWidget() && exercise->isAncestorOf(QApplication::focusWidget()));
        key(Qt::Key_Escape);
        QCOMPARE(ScreenFixture::alertTitle(), QString::fromUtf8("  亲！试卷还没有提交，您确定要退出吗？"));
        jr::AlertView::visibleAlerts().last()->clickButtonAtIndex(0);
    }

    // The leave alert comes up with the keys on "取消", ringed: Escape then Return
    // keeps the paper; only Tab to "确定" and Return leaves it.
    void theLeaveAlertStartsOnCancel()
    {
        PaperMix mix;
        mix.single = 2;
        auto *exercise = openPaper(mix, QSize(375, 667));
        QVERIFY(exercise);
        QTRY_VERIFY(QApplication::focusWidget() && exercise->isAncestorOf(QApplication::focusWidget()));
        key(Qt::Key_Escape);
        QCOMPARE(ScreenFixture::alertTitle(), QString::fromUtf8("  亲！试卷还没有提交，您确定要退出吗？"));
        auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->text(), QString::fromUtf8("取消"));
        QVERIFY(jr::FocusRing::current() && jr::FocusRing::current()->target() == focused);
        key(Qt::Key_Return);
        QVERIFY(jr::AlertView::visibleAlerts().isEmpty());
        QCOMPARE(f.nav->topViewController(), exercise);
        QTRY_VERIFY(QApplication::focusWidget() && exercise->isAncestorOf(QApplication::focusWidget()));
        key(Qt::Key_Escape);
        key(Qt::Key_Tab);
        QCOMPARE(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), QString::fromUtf8("确定"));
        key(Qt::Key_Return);
        QTRY_VERIFY(f.nav->topViewController() != exercise);
    }
#endif
};

JR_TEST_GUI_MAIN(TestAnsweringInput)
#include "tst_answering_input.moc"
