// The question pager, its pages, option rows, answer panel and answer card, driven
// offscreen with the mouse, the wheel and the keys.
#include "answering/core/JRTopicAccess.h"
#include "answering/screens/AnswerSheetView.h"
#include "answering/screens/MainTopicView.h"
#include "answering/screens/OptionView.h"
#include "answering/screens/TopicResultView.h"
#include "answering/screens/TopicView.h"
#include "tests/answering/PaperBuilder.h"
#include "tests/support/TestIsolation.h"
#include "ui/core/JRColor.h"
#include "ui/core/ObjectChannel.h"

#include <QAccessible>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace jr::answering;
using jr::test::PaperMix;

namespace {
// Width and height used for the host and the pager by every test that goes through open; the rows
// are later expected to be kW - 20 = 355 wide.
constexpr int kW = 375;
constexpr int kH = 600;

// Joins the label texts of the rows that report isSelected, in row order, so what the screen shows
// can be compared with what the model records; rows A and C selected give "AC", and none selected
// gives an empty string.
QString rowsShown(TopicView *page)
{
    QString out;
    for (OptionBtn *row : page->optionView()->rows()) {
        if (row->isSelected())
            out += row->labelName()->text();
    }
    return out;
}

// The codes recorded on the topic itself, in the same form as rowsShown, so a test can tell the
// model and the rows apart when they disagree.
QString chosen(const TopicPtr &t) { return jr::test::chosenCodes(t); }

// What the widgets under `root` paint, in `root`'s coordinates, while it listens.
class PaintedArea : public QObject {
public:
    // Installed on the application rather than on root, so it sees the paint events of every
    // descendant; Qt removes an event filter when its object is destroyed, so a stack instance
    // stops listening at the end of its scope.
    explicit PaintedArea(QWidget *root) : m_root(root) { qApp->installEventFilter(this); }
    // Union of every painted region seen so far, all in root's coordinates, so it can be compared
    // directly with rectangles mapped to the same widget.
    QRegion area;
    QStringList painted; // the classes and texts, to say what went wrong

protected:
    // Only Paint events of root or its descendants are recorded; returning false lets every event,
    // paint included, go on to its widget unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && w && (w == m_root || m_root->isAncestorOf(w))) {
            // A paint region is in the painted widget's own coordinates; shifting it by that
            // widget's offset inside root puts regions from different widgets on one footing.
            area += static_cast<QPaintEvent *>(event)->region().translated(w->mapTo(m_root, QPoint(0, 0)));
            auto *label = qobject_cast<QLabel *>(w);
            // One entry per paint event: the class name, plus the text for labels, so a failure
            // message names what was painted outside the expected area.
            painted << QString::fromLatin1(w->metaObject()->className()) + (label ? QLatin1Char(' ') + label->text() : QString());
        }
        return false;
    }

private:
    // Not owned; the watched root must outlive this object.
    QWidget *m_root;
};
} // namespace

// Each test builds a fresh host, through open or by hand, and cleanup tears it down, so no state
// carries from one test to the next.
class TestAnsweringPager : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> host;
    // Owned by host as its child widget; the raw pointer is valid only while host lives.
    MainTopicView *pager = nullptr;
    // Every string the pager sends through ObjectChannel; the tests look for "showRightItem" and
    // "hideRightItem" here.
    QStringList messages;

    // Builds a paper from the mix, lays out its topics and shows them in a pager of kW by kH;
    // returns nullptr when the window is never exposed, so QVERIFY(open(...)) fails the test.
    // firstWidth lets the pager be laid out once at another width before it gets its final one.
    MainTopicView *open(const PaperMix &mix, bool showResult = false, bool showAnalysis = false,
                        bool noCard = false, int firstWidth = kW)
    {
        // Replacing host deletes the previous host together with its pager, which is how a test
        // may call open twice.
        host = std::make_unique<QWidget>();
        host->resize(kW, kH);
        pager = new MainTopicView(host.get());
        // A screen lays its pager out before its own final size is known.
        pager->setGeometry(0, 0, firstWidth, kH);
        messages.clear();
        // messages is cleared first, so each opened pager starts with an empty record of what it
        // sent.
        jr::ObjectChannel::receiveObject(pager, [this](const QVariant &v) { messages << v.toString(); });
        pager->setShowResult(showResult);
        pager->setShowAnalysis(showAnalysis);
        pager->setNotShowAnswerSheetView(noCard);
        pager->setAllTopics(layOutPaperTopics(paperFromJson(jr::test::paper(mix))));
        host->show();
        if (!QTest::qWaitForWindowExposed(host.get()))
            return nullptr;
        // The final width is applied only after the window is shown, so pages built at firstWidth
        // have to follow this resize.
        pager->resize(kW, kH);
        // Keys sent with QTest::keyClick to the pager reach it through this focus.
        pager->setFocus();
        return pager;
    }

    // currentIndex feeds pageAt, while the tests compare currentShowIndex, which reads 1 on the
    // first page.
    TopicView *shownPage() { return pager->pageAt(pager->currentIndex()); }

    // Clicks 10 px into the row from its top-left, which lands inside the 35 by 35 badge area; row
    // 0 is option "A".
    void tapRow(TopicView *page, int row)
    {
        OptionBtn *btn = page->optionView()->rows().at(row);
        QTest::mouseClick(btn, Qt::LeftButton, {}, QPoint(10, 10));
    }

private Q_SLOTS:
    // Runs after each test; deleting host also deletes the pager, so the pointer is cleared to
    // avoid a dangling value.
    void cleanup()
    {
        host.reset();
        pager = nullptr;
    }

    // Two judgements and one single give three questions. Tapping row 0 records "A" and locks the
    // pager; the Left key pressed during the lock must not move it, and the automatic advance
    // still lands on the second question.
    void judgementAdvancesAfterALockedPause()
    {
        PaperMix mix;
        mix.judge = 2;
        mix.single = 1;
        QVERIFY(open(mix));
        tapRow(shownPage(), 0);
        QCOMPARE(chosen(pager->allTopics()[0]), QStringLiteral("A"));
        // Locked at once: a key press does not move the page meanwhile.
        QVERIFY(!pager->isUserInteractionEnabled());
        QTest::keyClick(pager, Qt::Key_Left);
        // QTRY waits through the pause; the index becomes 2 only through the advance, not the key.
        QTRY_COMPARE(pager->currentShowIndex(), 2);
        QTRY_VERIFY(pager->isUserInteractionEnabled());
        // The header shows position over total, here the second of three.
        QCOMPARE(shownPage()->descView()->titleNumber()->text(), QStringLiteral("(2/3)"));
    }

    // While a choice's pause holds the page, the mouse answers nothing more on it.
    void theLockedPauseTakesNoTap_data()
    {
        // Whether the second row gets a double click instead of a single click.
        QTest::addColumn<bool>("twice");
        QTest::newRow("a click") << false;
        QTest::newRow("a double click") << true;
    }
    // Row B is clicked, once or twice, while the pause after choosing A holds the page; neither
    // the record nor the rows may change.
    void theLockedPauseTakesNoTap()
    {
        QFETCH(bool, twice);
        PaperMix mix;
        mix.judge = 2;
        QVERIFY(open(mix));
        TopicView *page = shownPage();
        tapRow(page, 0);
        QVERIFY(!pager->isUserInteractionEnabled());
        OptionBtn *other = page->optionView()->rows().at(1);
        if (twice)
            QTest::mouseDClick(other, Qt::LeftButton, {}, QPoint(10, 10));
        else
            QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(chosen(pager->allTopics()[0]), QStringLiteral("A"));
        QCOMPARE(rowsShown(page), QStringLiteral("A"));
        // Waiting for the advance lets any delayed handling of the extra click happen before the
        // record is checked again.
        QTRY_COMPARE(pager->currentShowIndex(), 2);
        QCOMPARE(chosen(pager->allTopics()[0]), QStringLiteral("A"));
    }

    // Multiple choice records codes in option order, not tap order: taps on rows 0, 2 and 1 give
    // "ABC". A second tap on row 1 removes only B. Even after a wait the page stays put and
    // unlocked.
    void multipleChoiceNeverMovesAndTakesBack()
    {
        PaperMix mix;
        mix.multi = 2;
        QVERIFY(open(mix));
        TopicView *page = shownPage();
        tapRow(page, 0);
        tapRow(page, 2);
        tapRow(page, 1);
        QCOMPARE(chosen(pager->allTopics()[0]), QStringLiteral("ABC"));
        tapRow(page, 1); // taken back: exactly that option
        QCOMPARE(chosen(pager->allTopics()[0]), QStringLiteral("AC"));
        QCOMPARE(rowsShown(page), QStringLiteral("AC"));
        QTest::qWait(300);
        QCOMPARE(pager->currentShowIndex(), 1);
        QVERIFY(pager->isUserInteractionEnabled());
    }

    // After a single choice moves the pager on, going back and choosing another row must replace
    // the earlier pick both in the model and on screen.
    void singleChoiceShowsOnePick()
    {
        PaperMix mix;
        mix.single = 2;
        QVERIFY(open(mix));
        TopicView *page = shownPage();
        tapRow(page, 0);
        QTRY_COMPARE(pager->currentShowIndex(), 2);
        QTest::keyClick(pager, Qt::Key_Left);
        QTRY_COMPARE(pager->currentShowIndex(), 1);
        // Fetched again because after paging the earlier pointer need not show the first question
        // any more.
        page = shownPage();
        QCOMPARE(rowsShown(page), QStringLiteral("A"));
        tapRow(page, 3);
        // The earlier row lets go: the rows show what is recorded.
        QCOMPARE(chosen(pager->allTopics()[0]), QStringLiteral("D"));
        QCOMPARE(rowsShown(page), QStringLiteral("D"));
    }

    // Six singles; each of the three gestures must advance exactly one page.
    void wheelKeysAndDragMoveBetweenPages()
    {
        PaperMix mix;
        mix.single = 6;
        QVERIFY(open(mix));
        // The arrows turn the page also when a row of the page has the focus.
        shownPage()->optionView()->rows().first()->setFocus();
        // The key goes to the focused row, not to the pager.
        QTest::keyClick(shownPage()->optionView()->rows().first(), Qt::Key_Right);
        QTRY_COMPARE(pager->currentShowIndex(), 2);
        // A wheel step over a question that fits the page moves on.
        TopicView *page = shownPage();
        // The centre of the page in host coordinates; childAt finds the deepest widget there, the
        // one that receives a real wheel event.
        const QPoint over = page->mapTo(host.get(), QPoint(kW / 2, kH / 2));
        QWidget *under = host->childAt(over);
        QVERIFY(under);
        // An angle delta of -120 is one wheel notch toward the user, i.e. scrolling down, which
        // moves to the next question.
        QWheelEvent wheel(under->mapFrom(host.get(), over), host->mapToGlobal(over), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &wheel);
        QTRY_COMPARE(pager->currentShowIndex(), 3);
        // A drag to the left over a row pages forward and does not choose it.
        page = shownPage();
        OptionBtn *row = page->optionView()->rows().first();
        // The press point converted to pager coordinates, so the moves can be given relative to
        // the pager while the row slides away under the pointer.
        const QPoint start = pager->mapFromGlobal(row->mapToGlobal(QPoint(200, 10)));
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(200, 10));
        // The row moves with the page; the pointer is followed in the pager's place.
        for (int dx = 20; dx <= 200; dx += 20)
            QTest::mouseMove(pager, start - QPoint(dx, 0));
        QVERIFY(pager->isDragging());
        QTest::mouseRelease(pager, Qt::LeftButton, {}, start - QPoint(200, 0));
        QTRY_COMPARE(pager->currentShowIndex(), 4);
        // The third topic is the one whose row was pressed; the drag must leave it unanswered.
        QVERIFY(chosenOptions(pager->allTopics()[2]).isEmpty());
    }

    // A question longer than the page scrolls under the wheel first (its bar is not
    // drawn); at its end the wheel turns the page.
    void wheelScrollsALongQuestionBeforeTurning()
    {
        // Built by hand rather than through open: a 480 px tall host, default flags and no message
        // receiver, so a long question overflows its page.
        host = std::make_unique<QWidget>();
        host->resize(kW, 480);
        pager = new MainTopicView(host.get());
        pager->setGeometry(0, 0, kW, 480);
        // An empty mix, whose single questions are then replaced by two questions carrying a text
        // repeated 120 times.
        QJsonObject p = jr::test::paper(PaperMix{});
        QJsonArray singles;
        for (int i = 0; i < 2; ++i)
            singles.append(jr::test::question(2000 + i, "Single", "ABCD", "B", QString::fromUtf8("很长的题干。").repeated(120)));
        p["SingleQuestions"] = singles;
        // The count is kept in step with the array just replaced.
        p["SingleCount"] = 2;
        pager->setAllTopics(layOutPaperTopics(paperFromJson(p)));
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        TopicView *page = shownPage();
        // A positive maximum means the content is taller than the viewport, yet the bar itself
        // stays hidden.
        QVERIFY(page->verticalScrollBar()->maximum() > 0);
        QVERIFY(!page->verticalScrollBar()->isVisible());
        // Where a wheel step over the question lands once the text under the pointer
        // has let it go: the page's viewport.
        auto wheel = [&] {
            QWidget *under = page->viewport();
            // A point halfway down the 480 px viewport, in the viewport's own coordinates.
            const QPoint at(kW / 2, 240);
            QWheelEvent e(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(under, &e);
        };
        wheel();
        // The first step scrolls the long question and does not turn the page.
        QVERIFY(page->contentOffsetY() > 0);
        QCOMPARE(pager->currentShowIndex(), 1);
        // At the bottom of its content, the next wheel step turns the page instead.
        page->setContentOffsetY(page->verticalScrollBar()->maximum());
        wheel();
        QTRY_COMPARE(pager->currentShowIndex(), 2);
    }

    void cardGroupsMarksJumpsAndSubmits()
    {
        // Two judgements, three singles and one case of two sub-questions give six top-level
        // topics; index 6, one past the last, is the card page.
        PaperMix mix;
        mix.judge = 2;
        mix.single = 3;
        mix.cases = {2};
        QVERIFY(open(mix));
        int submitted = 0;
        // Counts how often the card's submit button fires the callback.
        pager->setSubMit([&] { ++submitted; });
        const TopicList topics = pager->allTopics();
        // Answers are recorded on the model directly, not through the rows: the first option of
        // topic 0 and the second option of the case's first sub-question.
        addChoice(topics[0], topicAnswers(topics[0])[0]);
        addChoice(topicChildren(topics[5])[0], topicAnswers(topicChildren(topics[5])[0])[1]);
        pager->setCurrentShowTopic(6);
        AnswerSheetView *card = pager->answerSheetView();
        QVERIFY(card);
        // Reaching the card page sends "hideRightItem".
        QCOMPARE(messages.last(), QStringLiteral("hideRightItem"));
        QCOMPARE(card->sectionTypeArray(),
                 (QStringList{QString::fromUtf8("判断题"), QString::fromUtf8("单选题"), QString::fromUtf8("案例题")}));
        const auto cells = card->cells();
        // One cell per top-level topic: the case counts as a single cell, so 2 + 3 + 1 = 6.
        QCOMPARE(cells.size(), 6);
        // Cells are numbered from 1, so the cell at index 2 shows "3".
        QCOMPARE(cells[2]->numberText(), QStringLiteral("3"));
        QVERIFY(cells[0]->isAnswerd());
        QVERIFY(!cells[1]->isAnswerd());
        QVERIFY(!cells[5]->isAnswerd()); // one of two sub-questions is not enough
        // Answering the second sub-question and stepping back to the case page sends
        // "showRightItem".
        addChoice(topicChildren(topics[5])[1], topicAnswers(topicChildren(topics[5])[1])[1]);
        QTest::keyClick(pager, Qt::Key_Left);
        QTRY_COMPARE(messages.last(), QStringLiteral("showRightItem"));
        QTRY_VERIFY(!pager->isAnimating());
        // On the case page the arrows move through its sub-questions first.
        CaseMainTopicView *inner = pager->casePagerAt(0);
        QTest::keyClick(pager, Qt::Key_Right);
        QTRY_COMPARE(inner->currentShowIndex(), 2);
        QTRY_VERIFY(!inner->isAnimating());
        QTest::keyClick(pager, Qt::Key_Right);
        QTRY_COMPARE(messages.last(), QStringLiteral("hideRightItem"));
        // The cell objects fetched before leaving the card now report the case as answered.
        QVERIFY(cells[5]->isAnswerd());
        // An answered number is white; an unanswered one has the given colour.
        QCOMPARE(cells[0]->numberColor(), QColor(Qt::white));
        QCOMPARE(cells[1]->numberColor(), colorWithHexString("#2660AC"));
        // Clicking the third cell jumps to the third question without waiting.
        QTest::mouseClick(cells[2], Qt::LeftButton);
        QCOMPARE(pager->currentShowIndex(), 3);
        // Back on the card, one press on submit calls the callback exactly once.
        pager->setCurrentShowTopic(6);
        QTest::mouseClick(card->btnSubmit(), Qt::LeftButton);
        QCOMPARE(submitted, 1);
    }

    void caseChildrenAdvanceInsideThenOut()
    {
        // One single before a case of two sub-questions, so the case is topic 1 and its pages are
        // numbered within the case, "(1/2)".
        PaperMix mix;
        mix.single = 1;
        mix.cases = {2};
        QVERIFY(open(mix));
        pager->setCurrentShowTopic(1);
        CaseMainTopicView *inner = pager->casePagerAt(0);
        QVERIFY(inner);
        TopicView *child = inner->pageAt(0);
        QCOMPARE(child->descView()->titleNumber()->text(), QStringLiteral("(1/2)"));
        tapRow(child, 1);
        // Choosing on a sub-question locks the inner pager, not only the outer one, during the
        // pause.
        QVERIFY(!inner->isUserInteractionEnabled());
        QTRY_COMPARE(inner->currentShowIndex(), 2);
        tapRow(inner->pageAt(1), 1);
        // The last sub-question hands over to the outer pager: the card page.
        QTRY_COMPARE(messages.last(), QStringLiteral("hideRightItem"));
        // Once the hand-over is done the inner pager takes input again; both sub-questions
        // recorded B.
        QTRY_VERIFY(inner->isUserInteractionEnabled());
        const TopicList kids = topicChildren(pager->allTopics()[1]);
        QCOMPARE(chosen(kids[0]), QStringLiteral("B"));
        QCOMPARE(chosen(kids[1]), QStringLiteral("B"));
    }

    void aDragOnACasePageMovesItsSubQuestionsFirst()
    {
        // First laid out 100 px wide and only then resized to kW; cases of three and one
        // sub-questions.
        PaperMix mix;
        mix.single = 1;
        mix.cases = {3, 1};
        QVERIFY(open(mix, false, false, false, 100));
        pager->setCurrentShowTopic(1);
        CaseMainTopicView *inner = pager->casePagerAt(0);
        OptionBtn *row = inner->pageAt(0)->optionView()->rows().first();
        // The rows have followed the resize: the press lands on a row's right part.
        QCOMPARE(row->width(), kW - 20);
        const QPoint start = pager->mapFromGlobal(row->mapToGlobal(QPoint(250, 10)));
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(250, 10));
        // 240 px to the left in twenty-pixel steps, followed in the pager's coordinates.
        for (int dx = 20; dx <= 240; dx += 20)
            QTest::mouseMove(pager, start - QPoint(dx, 0));
        QTest::mouseRelease(pager, Qt::LeftButton, {}, start - QPoint(240, 0));
        // The drag moves to the second sub-question while the outer pager stays on the case.
        QTRY_COMPARE(inner->currentShowIndex(), 2);
        QCOMPARE(pager->currentPage(), 1);
    }

    // A sub-question's page taken from the pool starts at its top, whatever it showed before.
    void subQuestionPagesStartAtTheirTop()
    {
        // A case of five sub-questions; each page is checked at its top and with its own number,
        // then scrolled down 150 px before moving on.
        PaperMix mix;
        mix.single = 1;
        mix.cases = {5};
        QVERIFY(open(mix));
        pager->setCurrentShowTopic(1);
        CaseMainTopicView *inner = pager->casePagerAt(0);
        QVERIFY(inner);
        QSet<TopicView *> scrolled;
        for (int i = 0; i < 5; ++i) {
            TopicView *page = inner->pageAt(i);
            QVERIFY(page);
            QCOMPARE(page->contentOffsetY(), 0);
            QCOMPARE(page->descView()->titleNumber()->text(), QStringLiteral("(%1/5)").arg(i + 1));
            page->setContentOffsetY(150);
            QVERIFY(page->contentOffsetY() > 0);
            scrolled << page;
            // No key after the fifth sub-question, since Right there would leave the case.
            if (i < 4) {
                QTest::keyClick(pager, Qt::Key_Right);
                QTRY_COMPARE(inner->currentShowIndex(), i + 2);
                QTRY_VERIFY(!inner->isAnimating());
            }
        }
        // Fewer than five cached pages means later sub-questions were shown on pages already
        // scrolled, which still had to start at 0.
        QVERIFY(inner->topicViewsCache().size() < 5); // pages were reused on the way
    }

    // The owner hears of the card page only when it comes or goes, not on every step.
    void pageMessagesOnlyWhenTheCardComesOrGoes()
    {
        // Six singles: five steps reach the last question and a sixth reaches the card. Along the
        // questions a single "showRightItem" appears in all; the card adds "hideRightItem" and
        // leaving it adds "showRightItem" again, three messages in total.
        PaperMix mix;
        mix.single = 6;
        QVERIFY(open(mix));
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(pager, Qt::Key_Right);
            QTRY_VERIFY(!pager->isAnimating());
        }
        QCOMPARE(messages, QStringList{QStringLiteral("showRightItem")});
        QTest::keyClick(pager, Qt::Key_Right);
        QTRY_VERIFY(!pager->isAnimating());
        QCOMPARE(messages, (QStringList{QStringLiteral("showRightItem"), QStringLiteral("hideRightItem")}));
        QTest::keyClick(pager, Qt::Key_Left);
        QTRY_VERIFY(!pager->isAnimating());
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.last(), QStringLiteral("showRightItem"));
    }

    // Case pages exist only near the page shown: a long paper of cases keeps as many
    // widgets as a short one.
    void casePagesAreBuiltNearThePageShown()
    {
        // Opens two singles followed by the given number of cases of three sub-questions each,
        // flicks eight pages forward and counts every descendant widget of the pager; -1 means the
        // window never showed or an animation never ended.
        auto widgetsAfterPaging = [this](int cases) {
            PaperMix mix;
            mix.single = 2;
            // cases entries, each a case of three sub-questions.
            mix.cases = QList<int>(cases, 3);
            if (!open(mix))
                return -1;
            for (int i = 0; i < 8; ++i) {
                pager->flickPage(1);
                if (!QTest::qWaitFor([this] { return !pager->isAnimating(); }))
                    return -1;
            }
            return int(pager->findChildren<QWidget *>().size());
        };
        const int few = widgetsAfterPaging(12);
        // Checked right after the first paper, before the second open replaces it.
        QVERIFY(pager->casePagePoolSize() <= 4);
        const int many = widgetsAfterPaging(200);
        QVERIFY(pager->casePagePoolSize() <= 4);
        // Guards against both counts being -1 and so comparing equal.
        QVERIFY(few > 0);
        QCOMPARE(many, few);
        // The material of a case page far away is not built; the one shown is.
        QVERIFY(!pager->caseMaterialAt(150));
        // The case index is the page minus the two singles ahead of the cases; the material of the
        // case shown is built.
        QVERIFY(pager->caseMaterialAt(pager->currentPage() - 2));
    }

    // kind picks the question type; single and judgement rows present as radio buttons,
    // multiple-choice rows as check boxes.
    void chosenOptionIsCheckedForAssistiveTools_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("role");
        QTest::newRow("single") << 0 << int(QAccessible::RadioButton);
        QTest::newRow("judgement") << 1 << int(QAccessible::RadioButton);
        QTest::newRow("multiple") << 2 << int(QAccessible::CheckBox);
    }
    void chosenOptionIsCheckedForAssistiveTools()
    {
        QFETCH(int, kind);
        QFETCH(int, role);
        PaperMix mix;
        (kind == 0 ? mix.single : kind == 1 ? mix.judge : mix.multi) = 2;
        QVERIFY(open(mix));
        TopicView *page = shownPage();
        QAccessibleInterface *first = QAccessible::queryAccessibleInterface(page->optionView()->rows().at(0));
        QAccessibleInterface *second = QAccessible::queryAccessibleInterface(page->optionView()->rows().at(1));
        QVERIFY(first && second);
        QCOMPARE(int(first->role()), role);
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("选项A"));
        // Checkable even before anything is chosen.
        QVERIFY(first->state().checkable);
        QVERIFY(!first->state().checked);
        // For multiple choice both rows are checked at once and taking one back unchecks only it;
        // for the others, a pick leaves the other row unchecked. The interfaces are read again
        // after each tap, so they reflect the current state.
        if (kind == 2) {
            tapRow(page, 0);
            tapRow(page, 1);
            QVERIFY(first->state().checked && first->state().selected);
            QVERIFY(second->state().checked);
            tapRow(page, 0); // taken back
            QVERIFY(!first->state().checked && !first->state().selected);
            QVERIFY(second->state().checked);
        } else {
            tapRow(page, 1);
            QVERIFY(second->state().checked && second->state().selected);
            QVERIFY(!first->state().checked);
        }
    }

    // An answer paints the badges whose look it changed and nothing else: not the
    // option texts, the question or the page under a pager that locks for its pause.
    void anAnswerPaintsOnlyTheBadgesItChanged_data()
    {
        QTest::addColumn<int>("kind");      // 0 single, 1 judgement, 2 multiple
        QTest::addColumn<int>("before");    // the row chosen before, -1 none
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("single, first pick") << 0 << -1 << 1 << QList<int>{1};
        // A second single pick repaints the old badge being released and the new one: rows 0 and
        // 3.
        QTest::newRow("single, another pick") << 0 << 0 << 3 << QList<int>{0, 3};
        QTest::newRow("judgement") << 1 << -1 << 0 << QList<int>{0};
        QTest::newRow("multiple, one more") << 2 << 0 << 2 << QList<int>{2};
        // Taking back a multiple choice repaints only that row's badge.
        QTest::newRow("multiple, taken back") << 2 << 1 << 1 << QList<int>{1};
    }
    void anAnswerPaintsOnlyTheBadgesItChanged()
    {
        QFETCH(int, kind);
        QFETCH(int, before);
        QFETCH(int, row);
        QFETCH(QList<int>, changed);
        PaperMix mix;
        (kind == 0 ? mix.single : kind == 1 ? mix.judge : mix.multi) = 3;
        QVERIFY(open(mix));
        if (before >= 0) {
            tapRow(shownPage(), before);
            if (kind != 2) { // the pager moved on: back to the question, as the card takes one there
                QTRY_COMPARE(pager->currentShowIndex(), 2);
                QTRY_VERIFY(pager->isUserInteractionEnabled());
                // Back to the first question, waiting until the lock and the animation are over so
                // neither paints while painting is recorded.
                pager->setCurrentShowTopic(0);
                QTRY_COMPARE(pager->currentShowIndex(), 1);
                QTRY_VERIFY(pager->isUserInteractionEnabled() && !pager->isAnimating());
            }
        }
        TopicView *page = shownPage();
        OptionBtn *target = page->optionView()->rows().at(row);
        // The pointer rests on the row first, as a hand's does before it clicks.
        QTest::mouseMove(target, QPoint(10, 10));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        // Listening starts only after that flush and stops when it goes out of scope at the end of
        // the test.
        PaintedArea painted(host.get());
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 10));
        // Flushing here makes the click's repaints happen while the filter listens.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QRegion badges;
        for (int i : changed) {
            OptionBtn *b = page->optionView()->rows().at(i);
            // A 35 by 35 square at each changed row's top-left, in host coordinates: the badge
            // area, matching the 35 px row height.
            badges += QRect(b->mapTo(host.get(), QPoint(0, 0)), QSize(35, 35));
        }
        QVERIFY2(!painted.area.isEmpty(), "the chosen badge was not painted");
        // Everything painted outside the badges must be empty; on failure the list of painted
        // classes and texts is printed.
        QVERIFY2((painted.area - badges).isEmpty(), qPrintable(painted.painted.join(QStringLiteral(", "))));
        // And each changed badge must really have been repainted.
        for (int i : changed) {
            OptionBtn *b = page->optionView()->rows().at(i);
            QVERIFY2(painted.area.intersects(QRect(b->mapTo(host.get(), QPoint(0, 0)), QSize(35, 35))),
                     "a changed badge was not painted");
        }
    }

    void caseMaterialGrowsOnADoubleTapAndFollowsTheWidth()
    {
        PaperMix mix;
        mix.single = 1;
        mix.cases = {2};
        QVERIFY(open(mix));
        pager->setCurrentShowTopic(1);
        QScrollArea *material = pager->caseMaterialAt(0);
        // The material sits 44 px down; its height is kH / 3 + 16 - 44 = 200 + 16 - 44 = 172.
        QCOMPARE(material->geometry(), QRect(0, 44, kW, kH / 3 + 16 - 44));
        const int textHeight = material->widget()->height();
        QTest::mouseDClick(material->viewport(), Qt::LeftButton);
        // A double tap grows it to the full 600 px and its content widget by 100 px.
        QTRY_COMPARE(material->height(), kH);
        QCOMPARE(material->widget()->height(), textHeight + 100);
        QTest::mouseDClick(material->viewport(), Qt::LeftButton);
        // A second double tap returns it to kH / 3 - 28 = 172, the same height as before, and the
        // content to its earlier height.
        QTRY_COMPARE(material->height(), kH / 3 - 28);
        QCOMPARE(material->widget()->height(), textHeight);
        pager->resize(320, kH);
        // The content widget takes the pager's new width.
        QCOMPARE(material->widget()->width(), 320);
    }

    void resultModeShowsTheCorrectAnswerLocked()
    {
        PaperMix mix;
        mix.multi = 1;
        // Result mode with no analysis flag and no card page; options C then A are recorded on the
        // model.
        QVERIFY(open(mix, true, false, true));
        addChoice(pager->allTopics()[0], topicAnswers(pager->allTopics()[0])[2]);
        addChoice(pager->allTopics()[0], topicAnswers(pager->allTopics()[0])[0]);
        pager->setCurrentShowTopic(0);
        TopicView *page = shownPage();
        // Called again so the page reflects the answers recorded on the model after it was built.
        page->setQuestions(pager->allTopics()[0]);
        QVERIFY(!page->optionView()->rowsEnabled());
        // Codes are listed in option order with a trailing space each, whatever the order they
        // were chosen in; a matching answer is shown in green.
        QCOMPARE(page->resultView()->labelResult()->text(), QStringLiteral("A C "));
        QCOMPARE(page->resultView()->labelAnswer()->text(), QStringLiteral("A C "));
        QCOMPARE(page->resultView()->labelAnswer()->palette().color(QPalette::WindowText), colorWithHexString("#45C01A"));
        QCOMPARE(rowsShown(page), QStringLiteral("AC"));
        QVERIFY(page->resultView()->labelAnalysis()->text().contains(QStringLiteral("解析C")));
        // After a resize the analysis wraps in the new width.
        host->resize(320, kH);
        pager->resize(320, kH);
        // Re-set after the resize so the analysis text is laid out in the new 320 px width.
        page->setQuestions(pager->allTopics()[0]);
        QVERIFY(page->resultView()->labelAnalysis()->geometry().right() < 320);
    }

    void analysisIsReadAsText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("yours");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QStringList>("explained");
        // Each row: question kind, codes chosen, expected text for the user's answer and for the
        // correct one, and fragments the analysis must contain.
        QTest::newRow("a multiple choice answered right") << "multi" << "AC" << "A C " << "A C "
                                                          << QStringList{"解析A", "解析C"};
        QTest::newRow("a single choice answered wrong") << "single" << "A" << "A " << "B " << QStringList{"解析B"};
        // With nothing chosen, a placeholder text stands where the codes would be.
        QTest::newRow("a judgement left open") << "judge" << "" << "未作答" << "A " << QStringList{"解析A"};
    }

    // In the analysis a screen reader reads what is shown: the answers and the
    // explanation are texts it can read out (not names in their place), each answer
    // labelled by its caption, and so is every other word on the page.
    void analysisIsReadAsText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, chosen);
        QFETCH(QString, yours);
        QFETCH(QString, right);
        QFETCH(QStringList, explained);
        PaperMix mix;
        (kind == "multi" ? mix.multi : kind == "single" ? mix.single : mix.judge) = 1;
        QVERIFY(open(mix, true, false, true));
        const TopicPtr topic = pager->allTopics()[0];
        for (const QChar code : chosen)
            addChoice(topic, topicAnswers(topic)[code.unicode() - 'A']);
        pager->setCurrentShowTopic(0);
        TopicView *page = shownPage();
        page->setQuestions(topic);
        QTRY_VERIFY(page->resultView()->isVisible());

        // Reads the whole text through the accessibility text interface; "<no text>" marks a
        // widget without one, so a comparison fails with a readable value.
        const auto textOf = [](QWidget *w) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            QAccessibleTextInterface *text = iface ? iface->textInterface() : nullptr;
            return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text>");
        };
        // Names of the widgets that act as a label for the given one.
        const auto labelledBy = [](QWidget *value) {
            QStringList captions;
            for (const auto &rel : QAccessible::queryAccessibleInterface(value)->relations(QAccessible::Label))
                captions << rel.first->text(QAccessible::Name);
            return captions;
        };
        TopicResultView *result = page->resultView();
        QCOMPARE(textOf(result->labelAnswer()), yours);
        QCOMPARE(textOf(result->labelResult()), right);
        // The accessible name is the same text as the one read out.
        QCOMPARE(QAccessible::queryAccessibleInterface(result->labelResult())->text(QAccessible::Name), right);
        QCOMPARE(labelledBy(result->labelAnswer()), QStringList{QString::fromUtf8("你的答案:")});
        QCOMPARE(labelledBy(result->labelResult()), QStringList{QString::fromUtf8("正确答案:")});
        const QString analysis = textOf(result->labelAnalysis());
        for (const QString &e : explained)
            QVERIFY2(analysis.contains(e), qPrintable(analysis));
        QCOMPARE(labelledBy(result->labelAnalysis()), QStringList{QString::fromUtf8("解析")});
        // Its last character lies where it is drawn, inside the label.
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(result->labelResult())->textInterface();
        // The last character that is not a space: "A C " trimmed is "A C", so index 2;
        // characterRect gives screen coordinates, matching the mapToGlobal rectangle below.
        const QRect last = text->characterRect(right.trimmed().size() - 1);
        QVERIFY(!last.isEmpty());
        const QRect shown(result->labelResult()->mapToGlobal(QPoint()), result->labelResult()->size());
        QVERIFY2(shown.contains(last.center()) && last.left() >= shown.left() && last.right() <= shown.right(),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(last.x()).arg(last.y()).arg(last.width()).arg(last.height())));
        // Asking for the character at that rectangle's centre gives back the same index.
        QCOMPARE(text->offsetAtPoint(last.center()), int(right.trimmed().size()) - 1);

        // Every word the page shows is readable as text.
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().trimmed().isEmpty())
                continue;
            QCOMPARE(textOf(label), label->text());
        }
    }

    void analysisModeLocksAfterAWrongAnswerAndStays()
    {
        PaperMix mix;
        mix.single = 2;
        // Result and analysis shown, with the card page kept.
        QVERIFY(open(mix, true, true));
        TopicView *page = shownPage();
        QVERIFY(page->resultView()->isHidden());
        // Row 0 is the wrong answer here: the rows lock, the result appears with the user's answer
        // in red, and the correct answer reads "B ".
        tapRow(page, 0); // wrong
        QVERIFY(!page->optionView()->rowsEnabled());
        QVERIFY(page->resultView()->isVisible());
        QCOMPARE(page->resultView()->labelAnswer()->palette().color(QPalette::WindowText), colorWithHexString("#b60005"));
        QCOMPARE(page->resultView()->labelResult()->text(), QStringLiteral("B "));
        QTest::qWait(400);
        // A wrong answer does not move on by itself, even after a wait, but the Right key still
        // does.
        QCOMPARE(pager->currentShowIndex(), 1);
        QTest::keyClick(pager, Qt::Key_Right);
        QTRY_COMPARE(pager->currentShowIndex(), 2);
        // A right answer moves on without locking the pager; after the last question that is the
        // card page.
        tapRow(shownPage(), 1); // right: moves on to the card page without locking
        QVERIFY(pager->isUserInteractionEnabled());
        QTRY_COMPARE(messages.last(), QStringLiteral("hideRightItem"));
    }

    void pointsAndNumbersInTheHeader_data()
    {
        // Points as float and the text the header shows for them: fractional digits only when the
        // value has any.
        QTest::addColumn<float>("points");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2.0f << "2";
        QTest::newRow("half") << 1.5f << "1.5";
        QTest::newRow("two and a half") << 2.5f << "2.5";
    }
    void pointsAndNumbersInTheHeader()
    {
        QFETCH(float, points);
        QFETCH(QString, text);
        // The header strip is built on its own, outside any pager.
        TopicTopDescView strip;
        strip.setTotalNo(40);
        strip.setScoreOfQuestion(points);
        strip.setCurrentNo(3);
        QCOMPARE(strip.scoreLabel()->text(), text);
        QCOMPARE(strip.titleNumber()->text(), QStringLiteral("(3/40)"));
    }

    void optionRowsGeometryAndIndexes()
    {
        PaperMix mix;
        mix.single = 1;
        const TopicList topics = layOutPaperTopics(paperFromJson(jr::test::paper(mix)));
        OptionView rows;
        rows.resize(300, 10);
        // No options take no height; three options take 3 × 55 = 165.
        QCOMPARE(OptionView::getOptionHeight({}), 0.0);
        const QList<OptionPtr> three = topicAnswers(topics[0]).mid(0, 3);
        QCOMPARE(OptionView::getOptionHeight(three), 165.0);
        rows.setOptions(three);
        // Rows are 35 px tall, full width, and start every 55 px, so the second starts at 55 and
        // the third at 110.
        QCOMPARE(rows.rows()[1]->geometry(), QRect(0, 55, 300, 35));
        QCOMPARE(rows.rows()[2]->geometry().y(), 110);
    }

    void aResizeKeepsThePageShown()
    {
        PaperMix mix;
        mix.single = 4;
        QVERIFY(open(mix));
        // The second of four questions is shown before resizing.
        pager->setCurrentShowTopic(1);
        host->resize(500, kH);
        pager->resize(500, kH);
        // The content offset is page index times width: 1 × 500 = 500, and the second page sits at
        // x = 500.
        QCOMPARE(pager->contentOffsetX(), 500.0);
        QCOMPARE(pager->pageAt(1)->geometry(), QRect(500, 0, 500, kH));
        pager->resize(kW, kH);
        // Back at the first width, the same page is still shown.
        QCOMPARE(pager->currentPage(), 1);
    }

    // Home, End, PageUp and PageDown move the keys through a card of five hundred
    // numbers, to a number brought into view; Tab alone would take hundreds of presses.
    void cardKeysReachEveryNumber_data()
    {
        // from is the index of the cell that has the focus; down says which way the key should
        // move.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("down");
        QTest::newRow("End") << 0 << int(Qt::Key_End) << true;
        QTest::newRow("Home") << 499 << int(Qt::Key_Home) << false;
        QTest::newRow("PageDown") << 0 << int(Qt::Key_PageDown) << true;
        QTest::newRow("PageUp") << 499 << int(Qt::Key_PageUp) << false;
    }
    void cardKeysReachEveryNumber()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(bool, down);
        PaperMix mix;
        mix.single = 500;
        QVERIFY(open(mix));
        // Index 500, one past the last question, is the card page with 500 cells.
        pager->setCurrentShowTopic(500);
        AnswerSheetView *card = pager->answerSheetView();
        QVERIFY(card);
        const auto cells = card->cells();
        QCOMPARE(cells.size(), 500);
        cells[from]->setFocus(Qt::OtherFocusReason);
        // Waits until focus has really arrived before the key is sent.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cells[from]));
        QTest::keyClick(cells[from], Qt::Key(key));
        auto *now = qobject_cast<AnswerSheetViewCell *>(QApplication::focusWidget());
        QVERIFY(now);
        const int at = cells.indexOf(now);
        if (key == Qt::Key_End || key == Qt::Key_Home) {
            QCOMPARE(at, down ? 499 : 0);
        } else {
            // A screenful on, in the same column: further than one row, not past the screen.
            QCOMPARE(now->x(), cells[from]->x());
            const int moved = qAbs(now->y() - cells[from]->y());
            QVERIFY2(moved > now->height() + 1, qPrintable(QString::number(moved)));
            QVERIFY(down ? at > from : at < from);
        }
        // Brought into view.
        QWidget *viewport = now->parentWidget()->parentWidget();
        const QRect shown = QRect(now->mapTo(viewport, QPoint(0, 0)), now->size());
        // The focused cell must end up wholly inside the viewport.
        QTRY_VERIFY(viewport->rect().contains(shown));
    }

    void fiveHundredQuestionsKeepFourPages()
    {
        PaperMix mix;
        mix.single = 500;
        QVERIFY(open(mix));
        // Thirty flicks from the first question reach index 1 + 30 = 31.
        for (int i = 0; i < 30; ++i) {
            pager->flickPage(1);
            QTRY_VERIFY(!pager->isAnimating());
        }
        QCOMPARE(pager->currentShowIndex(), 31);
        // Topic index 499 is the last of 500 questions, numbered "(500/500)".
        pager->setCurrentShowTopic(499);
        QCOMPARE(shownPage()->descView()->titleNumber()->text(), QStringLiteral("(500/500)"));
        // However far it pages, the pager keeps at most four question pages cached.
        QVERIFY(pager->topicViewsCache().size() <= 4);
    }
};

JR_TEST_GUI_MAIN(TestAnsweringPager)
#include "tst_answering_pager.moc"
