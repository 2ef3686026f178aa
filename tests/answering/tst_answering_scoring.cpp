// Scoring of a run on the device, its counts and times, and the decoding and
// filtering of question texts that every answering view reads through.
#include "answering/core/JRQuestionTestManger.h"
#include "answering/core/JRQuestionText.h"
#include "answering/core/JRTopicAccess.h"
#include "exam/core/JRAnswerSheet.h"
#include "tests/answering/PaperBuilder.h"
#include "tests/support/TestIsolation.h"

#include <QtTest>

using namespace jr::answering;
using jr::test::PaperMix;

namespace {
// Chooses the options with these letters ("AC") on a topic; "" leaves it unanswered.
void choose(const TopicPtr &t, const QString &letters)
{
    // Clearing first makes the topic end with exactly the given letters, whatever it held before.
    // With "" it ends with no choice at all.
    clearChoice(t);
    for (const OptionPtr &o : topicAnswers(t)) {
        // Matching is by membership, so order does not matter: "CA" and "AC" pick the same
        // options. A letter with no option of that code picks nothing.
        if (letters.contains(optionCode(o)))
            addChoice(t, o);
    }
}

// Builds the builder's JSON paper, parses it and lays the topics out in the order the answering
// screens use. That order puts the judgement question first, then the singles, multiples and
// cases.
TopicList laidOut(const PaperMix &mix) { return layOutPaperTopics(paperFromJson(jr::test::paper(mix))); }
} // namespace

class TestAnsweringScoring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row puts one 3-point question of a single kind on the paper. The expected score is
    // therefore 3 when right and 0 otherwise. One option missing, one option extra and no answer
    // at all are all counted wrong.
    void scoresEachKindAllOrNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("right");
        // Right answers of the builder: judge A, single B, multi AC, indefinite D.
        QTest::newRow("single right") << "single" << "B" << true;
        QTest::newRow("single wrong") << "single" << "A" << false;
        QTest::newRow("single unanswered") << "single" << "" << false;
        QTest::newRow("judgement right") << "judge" << "A" << true;
        QTest::newRow("judgement wrong") << "judge" << "B" << false;
        QTest::newRow("multiple right") << "multi" << "AC" << true;
        QTest::newRow("multiple one missing") << "multi" << "A" << false;
        QTest::newRow("multiple one added") << "multi" << "ABC" << false;
        QTest::newRow("indefinite right") << "indefinite" << "D" << true;
        QTest::newRow("indefinite extra") << "indefinite" << "CD" << false;
    }
    void scoresEachKindAllOrNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, chosen);
        QFETCH(bool, right);
        PaperMix mix;
        // Only the kind asked for gets a question (true converts to one), which the size check of
        // 1 below relies on.
        mix.judge = kind == "judge";
        mix.single = kind == "single";
        mix.multi = kind == "multi";
        mix.indefinite = kind == "indefinite";
        mix.judgeScore = mix.singleScore = mix.multiScore = mix.indefiniteScore = 3;
        const TopicList topics = laidOut(mix);
        QCOMPARE(topics.size(), 1);
        choose(topics[0], chosen);
        JRQuestionTestManger run;
        run.setAllTopics(topics);
        // Scoring is all or nothing per question, and the total counts the question's 3 points
        // whether or not it was answered.
        QCOMPARE(run.UserScoreOfPaper(), right ? 3.0f : 0.0f);
        QCOMPARE(run.totalUserScoreOfPaper(), 3.0f);
        // Counts come back as strings. An unanswered question falls into the error count, so right
        // plus wrong always covers the one question.
        QCOMPARE(run.correctCountOfPaper(), right ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(run.errorCountOfPaper(), right ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // Each single is worth the builder's default of 1 point and its right answer is B. B on topics
    // 0 and 1 is right, C on topic 2 is wrong and topic 3 stays open. That gives 2 of 4 points, 2
    // right and 2 errors.
    void fourSinglesTwoRightOneWrongOneOpen()
    {
        PaperMix mix;
        mix.single = 4;
        const TopicList topics = laidOut(mix);
        choose(topics[0], "B");
        choose(topics[1], "B");
        choose(topics[2], "C");
        JRQuestionTestManger run;
        run.setAllTopics(topics);
        QCOMPARE(run.UserScoreOfPaper(), 2.0f);
        QCOMPARE(run.totalUserScoreOfPaper(), 4.0f);
        QCOMPARE(run.correctCountOfPaper(), QStringLiteral("2"));
        QCOMPARE(run.errorCountOfPaper(), QStringLiteral("2"));
        QCOMPARE(run.totalQuestionCountOfPaper(), QStringLiteral("4"));
        // The open question comes last in the error list, after the wrong one, so that list keeps
        // paper order.
        QCOMPARE(run.errorQuestionsOfPaper().last(), topics[3]);
    }

    void caseQuestionIsScoredPerChild()
    {
        PaperMix mix;
        mix.single = 1;
        mix.cases = {3};
        mix.caseScore = 2;
        const TopicList topics = laidOut(mix);
        QCOMPARE(topics.size(), 2);
        const TopicPtr caseTopic = topics[1];
        QCOMPARE(topicKind(caseTopic), TopicKind::Case);
        // A case's score is the sum of its children's: 3 children of 2 points give 6.
        QCOMPARE(topicScore(caseTopic), 6.0f);
        const TopicList kids = topicChildren(caseTopic);
        QCOMPARE(kids.size(), 3);
        choose(kids[0], "B");
        choose(kids[1], "B");
        choose(kids[2], "A");
        JRQuestionTestManger run;
        run.setAllTopics(topics);
        QCOMPARE(run.UserScoreOfPaper(), 4.0f);       // two right children of 2 points
        QCOMPARE(run.totalUserScoreOfPaper(), 7.0f);  // 1 + 6
        QCOMPARE(run.totalQuestionCountOfPaper(), QStringLiteral("2"));
        QCOMPARE(run.correctCountOfPaper(), QStringLiteral("1")); // the case copy with two children
        QCOMPARE(run.errorCountOfPaper(), QStringLiteral("2"));   // the single and the case copy with one
        // The right list holds a copy of the case cut down to its right children, which is why
        // this copy has 2 children. The error copy holds the 1 wrong child.
        const TopicPtr rightCopy = run.correctQuestionsOfPaper().first();
        QCOMPARE(topicChildren(rightCopy).size(), 2);
        QCOMPARE(topicChildren(run.errorQuestionsOfPaper().last()).size(), 1);
        // Both copies carry the case's number in the paper.
        QCOMPARE(run.indexOfQuestionInPaperByQuestionId(topicQuestionId(rightCopy)), 2);
        // A sub-question is not a top-level topic.
        QCOMPARE(run.indexOfQuestionInPaperByQuestionId(topicQuestionId(kids[0])), 0);
        // Positions are 1-based, and 0 means the id names no top-level topic. This covers both a
        // sub-question's id and an id that is not on the paper at all.
        QCOMPARE(run.indexOfQuestionInPaperByQuestionId(424242), 0);
    }

    // With every child right there is no empty copy in the error list: the case counts once, as
    // right.
    void caseAllRightIsOnlyInTheRightList()
    {
        PaperMix mix;
        mix.cases = {2};
        const TopicList topics = laidOut(mix);
        for (const TopicPtr &kid : topicChildren(topics[0]))
            choose(kid, "B");
        JRQuestionTestManger run;
        run.setAllTopics(topics);
        QCOMPARE(run.correctCountOfPaper(), QStringLiteral("1"));
        QCOMPARE(run.errorCountOfPaper(), QStringLiteral("0"));
    }

    void scoresOnlyOnce()
    {
        PaperMix mix;
        mix.single = 2;
        const TopicList topics = laidOut(mix);
        choose(topics[0], "B");
        JRQuestionTestManger run;
        run.setAllTopics(topics);
        choose(topics[1], "B");
        // The second call comes after topics[1] was answered right, yet the score stays 1. The
        // test thus expects the run to score on its first setAllTopics only.
        run.setAllTopics(topics);
        QCOMPARE(run.UserScoreOfPaper(), 1.0f);
        QCOMPARE(run.correctCountOfPaper(), QStringLiteral("1"));

        JRQuestionTestManger empty;
        empty.setAllTopics(TopicList{});
        QCOMPARE(empty.totalUserScoreOfPaper(), 0.0f);
        QCOMPARE(empty.totalQuestionCountOfPaper(), QStringLiteral("0"));
        // With no time set the minutes used still read 1, the same floor the minutes test shows.
        QCOMPARE(empty.useTime(), 1);
    }

    // The scored run, as the upload sends it and as the server gives it back, agrees
    // with what the results screen shows.
    void answerSheetTextRoundTrip()
    {
        PaperMix mix;
        mix.judge = 1;
        mix.single = 2;
        mix.multi = 1;
        mix.cases = {2};
        const TopicList topics = laidOut(mix);
        choose(topics[0], "A");
        choose(topics[1], "B");
        choose(topics[2], "C");
        // "CA" is chosen in reverse letter order. The upload below lists it as "A,C", in option
        // order joined by commas.
        choose(topics[3], "CA");
        choose(topicChildren(topics[4])[0], "B");
        JRQuestionTestManger run;
        run.setAllTopics(topics);
        run.setExhausted(3725);
        // The run's seconds travel as "hh:mm:ss": 3725 s is 1 h, 2 min and 5 s, which gives
        // "01:02:05". The round trip parses the upload text back through initWithDict.
        const QString text = UserAnswerJson::initwithAllTopic(topics, run.Exhausted(), QStringLiteral("77"))->uploadText();
        const UserAnswerJsonPtr back = UserAnswerJson::initWithDict(QJsonDocument::fromJson(text.toUtf8()).object());
        // Scores travel as text with one decimal, so the run's floats are formatted the same way
        // before comparing.
        QCOMPARE(back->Score, QString::asprintf("%.1f", double(run.UserScoreOfPaper())));
        QCOMPARE(back->TotalScore, QString::asprintf("%.1f", double(run.totalUserScoreOfPaper())));
        QCOMPARE(back->Exhausted, QStringLiteral("01:02:05"));
        QCOMPARE(back->QuestionCount, run.totalQuestionCountOfPaper());
        QCOMPARE(back->JudgeAnswers.first().YourAnswer, QStringLiteral("A"));
        QCOMPARE(back->SingleAnswers.at(1).YourAnswer, QStringLiteral("C"));
        QCOMPARE(back->MultiAnswers.first().YourAnswer, QStringLiteral("A,C"));
        QCOMPARE(back->CaseAnswers.first().ChildQuestions.at(0).ChildYourAnswer, QStringLiteral("B"));
        // The case's second child was left open; it comes back as an empty answer, not as a
        // missing entry.
        QCOMPARE(back->CaseAnswers.first().ChildQuestions.at(1).ChildYourAnswer, QString());
    }

    // Minutes are whole minutes, rounded down and never below 1. 59 s and 119 s give 1, 120 s
    // gives 2, and 3725 s gives 62 (3725 / 60 = 62.08).
    void minutesUsed_data()
    {
        QTest::addColumn<int>("exhausted");
        QTest::addColumn<int>("minutes");
        QTest::newRow("59 s") << 59 << 1;
        QTest::newRow("119 s") << 119 << 1;
        QTest::newRow("120 s") << 120 << 2;
        QTest::newRow("3725 s") << 3725 << 62;
    }
    void minutesUsed()
    {
        QFETCH(int, exhausted);
        QFETCH(int, minutes);
        JRQuestionTestManger run;
        run.setExhausted(exhausted);
        QCOMPARE(run.useTime(), minutes);
    }

    void timesOfAVisit()
    {
        JRQuestionTestManger run;
        // Without a finish date the end time is an empty string, not a formatted current time.
        QCOMPARE(run.endTime(), QString());
        QCOMPARE(run.UsedExhausted(), 1); // well under a second: at least 1
        QVERIFY(run.endTestTime().isValid());
        run.setStartTestTime(QDateTime::currentDateTime().addSecs(-185));
        // Moving the start 185 s back gives 185 s used, which is 3 whole minutes.
        QCOMPARE(run.UsedExhausted(), 185);
        QCOMPARE(run.useTime(), 3);
        run.setFinishTestDate(QDateTime(QDate(2024, 3, 9), QTime(8, 5)));
        // The end time is formatted with zero-padded month, day, hour and minute and the Chinese
        // year, month and day marks.
        QCOMPARE(run.endTime(), QStringLiteral("2024年03月09日 08:05"));
    }

    void filtersHtml_data()
    {
        // &nbsp; becomes four spaces, and only the curly quotes are turned into characters; any
        // other entity stays as written. A "<" begins a tag only when some ">" follows it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tags and nbsp") << "<p>A&nbsp;B</p>" << "A    B";
        QTest::newRow("quotes") << "&ldquo;x&rdquo;" << QString::fromUtf8("“x”");
        QTest::newRow("other entity kept") << "a &lt; b" << "a &lt; b";
        QTest::newRow("lone closing bracket") << "<p>1 > 0</p>" << "1 > 0";
        // The "<" runs to the first ">" after it, so "< y and <b>" goes as a whole and leaves "x "
        // plus "z".
        QTest::newRow("first close after the bracket") << "x < y and <b>z" << "x z";
        // A "<" with no ">" anywhere after it is kept as text, while the &nbsp; is still turned
        // into spaces.
        QTest::newRow("never closed") << "a <b and c&nbsp;" << "a <b and c    ";
        QTest::newRow("tag then unclosed") << "<i>a</i> 3 < 4" << "a 3 < 4";
    }
    void filtersHtml()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(filterHtmlTag(text), shown);
    }

    void decodesQuestionTexts_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("text");
        // Question texts arrive base64-encoded, and b64 builds that form from the plain text.
        QTest::newRow("plain base64") << jr::test::b64(QStringLiteral("股票")) << QStringLiteral("股票");
        // A real percent sign survives: the swap is undone before decoding.
        QTest::newRow("percent in text") << jr::test::b64(QStringLiteral("利率5%")) << QStringLiteral("利率5%");
        QTest::newRow("swapped form")
            << QString::fromLatin1(QByteArray("?\?>>").toBase64()).replace('+', '_').replace('/', '*').replace('=', '%')
            << QStringLiteral("?\?>>");
        // Bytes that are not valid UTF-8 decode to an empty text rather than to replacement
        // characters. An absent text is empty too.
        QTest::newRow("not utf-8") << QString::fromLatin1(QByteArray("\xff\xfe").toBase64()) << QString();
        QTest::newRow("absent") << QString() << QString();
    }
    void decodesQuestionTexts()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, text);
        QCOMPARE(decodeQuestionText(encoded), text);
    }

    void analysisOfTwoCorrectOptionsDecodesEach()
    {
        const QString joined = joinedAnalysis({jr::test::b64(QStringLiteral("第一")), jr::test::b64(QStringLiteral("第二条"))});
        // Each decoded comment is wrapped in five spaces before it and two after. The result is "
        // 第一  " followed by "     第二条  ", so seven spaces separate the two texts.
        QCOMPARE(joined, QStringLiteral("     第一       第二条  "));
        // Through the question: both comments of a two-answer question show.
        PaperMix mix;
        mix.multi = 1;
        const TopicList topics = laidOut(mix);
        // The builder's multiple question has A and C right, so analysisText must include the
        // analysis of both correct options.
        const QString analysis = analysisText(topics[0]);
        QVERIFY2(analysis.contains(QStringLiteral("解析A")) && analysis.contains(QStringLiteral("解析C")),
                 qPrintable(analysis));
    }
};

JR_TEST_MAIN(TestAnsweringScoring)
#include "tst_answering_scoring.moc"
