// Question, paper and answer-sheet records: decoding, identity, archive, sheet text.
#include "ExamFixtures.h"

#include "exam/core/JRAnswerSheet.h"
#include "exam/core/JRPaperOpening.h"
#include "exam/core/JRQuestionArchive.h"
#include "exam/core/JRQuestionText.h"
#include "exam/core/JRRunScore.h"
#include "exam/core/JRTopicSnapshot.h"

#include "tests/support/TestIsolation.h"

#include <QJsonDocument>
#include <QtTest/QtTest>

using namespace examtest;

// Each private slot runs as one test, and a slot ending in _data fills the rows its namesake runs
// once per row.
class TestExamModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decoding_data();
    void decoding();
    void correctOptionsAndAnalysis();
    void caseLayoutSharesOptions();
    void errorBookQuestion();
    void archiveKeepsIdentityAndKind();
    void snapshotsStoreAsTheLiveTopics_data();
    void snapshotsStoreAsTheLiveTopics();
    void exhaustedText_data();
    void exhaustedText();
    void answerSheetRatesAndText();
    void emptySheet();
    void serverAnswersRebuild();
    void secondsOfExhausted_data();
    void secondsOfExhausted();
    void paperWithoutCountsIsRefused();
};

void TestExamModels::decoding_data()
{
    // Each row pairs an input text with the exact result expected from
    // JRQuestionText::decodeBase64.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("base64Only");

    QTest::newRow("plain") << b64(QStringLiteral("中文题干")) << QStringLiteral("中文题干");
    // Spaces, padding and the substituted characters inside the base64 are skipped.
    QTest::newRow("noise skipped") << QStringLiteral(" 5Lit_5paH* %") << QStringLiteral("中文");
    // Well-formed base64 of bytes that are not valid UTF-8 must decode to empty, not to a text
    // with replacement characters.
    QTest::newRow("not utf-8") << QString::fromLatin1(QByteArray("\xff\xfe\xfd").toBase64()) << QString();
    // A multibyte UTF-8 sequence cut short is refused whole, like the invalid bytes above.
    QTest::newRow("truncated utf-8") << QString::fromLatin1(QByteArray("\xe4\xb8").toBase64()) << QString();
    // Five characters leave one past a full group of four, which cannot make a byte, so the whole
    // input is refused rather than decoded in part.
    QTest::newRow("one leftover char") << QStringLiteral("QUJDR") << QString();
    // A replacement character already in the source text survives, so the empty results above come
    // from bad bytes and not from the presence of that character.
    QTest::newRow("replacement char kept") << b64(QStringLiteral("A\uFFFDB")) << QStringLiteral("A\uFFFDB");
    QTest::newRow("empty") << QString() << QString();
}

void TestExamModels::decoding()
{
    QFETCH(QString, input);
    QFETCH(QString, base64Only);
    // The same input is decoded twice below, so the call must not depend on any earlier call.
    QCOMPARE(JRQuestionText::decodeBase64(input), base64Only);
    // Never garbage: an undecodable text is empty, not a partial string.
    QVERIFY(!JRQuestionText::decodeBase64(input).contains(QChar(0)));
}

void TestExamModels::correctOptionsAndAnalysis()
{
    // The record starts with no right-answer code; its Answers are replaced below so that A and D
    // are the right options.
    QJsonObject record = question(1, "Multi", "");
    QJsonArray answers{option("A", true), option("B", false), option("C", false), option("D", true)};
    QJsonObject lower = answers[1].toObject();
    // B's flag becomes the text "true" rather than a JSON boolean; the check on B below shows that
    // only a real boolean marks an option correct.
    lower["CorrectAnswer"] = "true";
    answers[1] = lower;
    record["Answers"] = answers;
    // The Multi kind must produce the MultiQuestions subclass, not the plain base.
    QuestionsPtr q = Questions::initWithDict(record, Questions::Kind::Multi);
    QVERIFY(dynamic_cast<MultiQuestions *>(q.get()));
    QCOMPARE(q->correctOption()->size(), 2);
    QVERIFY(q->correctOption()->contains(q->Answers().at(0)));
    QVERIFY(!q->correctOption()->contains(q->Answers().at(1)));
    // Only the right options' analyses appear, A's then D's in option order, and the exact runs of
    // spaces are part of the expected text.
    QCOMPARE(q->analysis(), QStringLiteral("     %1       %2  ").arg(b64("解析A"), b64("解析D")));

    // With no right option there is no analysis text at all.
    QuestionsPtr none = Questions::initWithDict(question(2, "Single", ""), Questions::Kind::Single);
    QCOMPARE(none->analysis(), QString());
    // Unanswered with nothing right: empty equals empty.
    QVERIFY(none->isAnsweredRight());
    // A copy of an option with the same fields is not that option.
    auto twin = std::make_shared<AnswersOfQuestions>(*q->Answers().at(0));
    // Membership in correctOption goes by object identity, so an equal copy is not found.
    QVERIFY(!q->correctOption()->contains(twin));
}

void TestExamModels::caseLayoutSharesOptions()
{
    // Five topics, one of each kind, including one case question.
    QJsonObject paper = paperRecord(5);
    PaperJsonPtr p = PaperJson::initWithDict(paper);
    QCOMPARE(p->CaseQuestions.size(), 1);
    const QuestionsPtr c = p->CaseQuestions.first();
    // The child's options are captured before layout, so the check at the end can show that layout
    // reuses these same objects rather than copies.
    const QList<AnswersOfQuestionsPtr> childOptions = c->JsonChildren.at(1)->ChildAnswers;
    // Layout order is judge, single, multiple, indefinite, case.
    const QList<QuestionsPtr> topics = p->layOutTopics();
    QCOMPARE(topics.size(), 5);
    // Judge, single, multiple, indefinite, case.
    QCOMPARE(topics.at(0)->className(), QStringLiteral("JudgeQuestions"));
    QCOMPARE(topics.at(1)->className(), QStringLiteral("SingleQuestions"));
    QCOMPARE(topics.at(4)->className(), QStringLiteral("CaseQuestions"));
    QCOMPARE(c->ChildQuestions.size(), 3);
    const QuestionsPtr child = c->ChildQuestions.at(1);
    // A case sub-question stays the plain Questions class, and only its ConcreteType says Single.
    QCOMPARE(child->className(), QStringLiteral("Questions"));
    QCOMPARE(child->ConcreteType, QStringLiteral("Single"));
    // The sub-question carries its case's stem and its 1-based place, 2 of 3, for index 1.
    QCOMPARE(child->CaseMain, c->Main);
    QCOMPARE(child->CaseTotalNumber, 3);
    QCOMPARE(child->CaseQuestionNumber, 2);
    QCOMPARE(child->Score, 2.0f);
    // The case scores 6, which is its three sub-questions at 2 each.
    QCOMPARE(c->Score, 6.0f);
    QCOMPARE(topics.at(0)->Score, 0.5f);
    QCOMPARE(topics.at(0)->PaperName, QStringLiteral("测试卷"));
    // Same pointer, not only equal fields: the sub-question answers with the case record's option
    // objects.
    QCOMPARE(child->Answers().at(1).get(), childOptions.at(1).get());
    QVERIFY(child->correctOption()->contains(childOptions.at(1)));
}

void TestExamModels::errorBookQuestion()
{
    // An error-book entry: the chosen codes come as text, and the right code both as RightAnswer
    // and as the C option's flag.
    QJsonObject record{{"QuestionId", 9},
                       {"Selection", "A,C"},
                       {"RightAnswer", "C"},
                       {"Main", "ab_c"},
                       {"ConcreteType", "Multi"},
                       {"AnswerJson", QJsonArray{option("A", false), option("B", false), option("C", true), option("D", false)}}};
    MyErrorQuestionItemPtr entry = MyErrorQuestionItem::initWithDict(record);
    QCOMPARE(entry->AnswerJson.size(), 4);
    QuestionsPtr q = Questions::initWithErrorQuestionItem(*entry);
    // An underscore in the stored stem comes back as a plus.
    QCOMPARE(q->Main, QStringLiteral("ab+c"));
    QCOMPARE(q->currentOption().sortedCodes(), QStringLiteral("A,C"));
    QCOMPARE(q->correctOption()->sortedCodes(), QStringLiteral("C"));
    // The entry's own option objects are used.
    QCOMPARE(q->Answers().at(2).get(), entry->AnswerJson.at(2).get());

    // Codes without a comma are still read one letter at a time, giving A,B.
    record["Selection"] = "AB";
    // With RightAnswer gone, correctOption is empty even though option C is still flagged correct,
    // so this path takes its right answer from RightAnswer.
    record.remove("RightAnswer");
    QuestionsPtr q2 = Questions::initWithErrorQuestionItem(*MyErrorQuestionItem::initWithDict(record));
    QCOMPARE(q2->currentOption().sortedCodes(), QStringLiteral("A,B"));
    QVERIFY(q2->correctOption()->isEmpty());
}

void TestExamModels::archiveKeepsIdentityAndKind()
{
    PaperJsonPtr p = PaperJson::initWithDict(paperRecord(10));
    QList<QuestionsPtr> topics = p->layOutTopics();
    // Index 2 is the first single, after the two judgement topics.
    QuestionsPtr single = topics.at(2);
    QCOMPARE(single->className(), QStringLiteral("SingleQuestions"));
    // The selection holds option B itself, so the archive must restore it as a link to the
    // restored option and not as a detached copy.
    single->currentOption().insert(single->Answers().at(1));
    // Option D of the last topic's third sub-question is chosen, so the archive must carry case
    // sub-questions too.
    choose(*topics.last()->ChildQuestions.at(2), "D");

    const QList<QuestionsPtr> back = JRQuestionArchive::topicsOfBlob(JRQuestionArchive::topicsBlob(topics));
    QCOMPARE(back.size(), topics.size());
    for (int i = 0; i < topics.size(); ++i)
        QCOMPARE(back.at(i)->className(), topics.at(i)->className());
    const QuestionsPtr s = back.at(2);
    QCOMPARE(s->currentOption().size(), 1);
    // After reading back, the selection and the option list share one object again.
    QCOMPARE(s->currentOption().items().first().get(), s->Answers().at(1).get());
    QCOMPARE(s->correctOption()->size(), 1);
    QCOMPARE(s->correctOption()->items().first().get(), s->Answers().at(1).get());
    QCOMPARE(s->Score, 1.0f);
    const QuestionsPtr child = back.last()->ChildQuestions.at(2);
    QCOMPARE(child->className(), QStringLiteral("Questions"));
    QCOMPARE(child->ConcreteType, QStringLiteral("Single"));
    QCOMPARE(child->currentOption().items().first().get(), child->Answers().at(3).get());
    // Input that is not an archive reads back as an empty list, not as an error.
    QVERIFY(JRQuestionArchive::topicsOfBlob("not an archive").isEmpty());

    PaperItem item;
    // Each field gets its own value, so a dropped or swapped field shows in the comparison below.
    for (const QString &f : PaperItem::fieldNames())
        item.setField(f, f == QLatin1String("AnswerDate") ? QString(QStringLiteral("")) : f + QStringLiteral("值"));
    const PaperItemPtr readBack = JRQuestionArchive::paperItemOfBlob(JRQuestionArchive::paperItemBlob(item));
    QVERIFY(readBack);
    for (const QString &f : PaperItem::fieldNames())
        QCOMPARE(readBack->field(f), item.field(f));
}

void TestExamModels::snapshotsStoreAsTheLiveTopics_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("topic"); // the one topic that changes, -1 for none
    // paperRecord(10) lays out two of each: judgement 0-1, single 2-3, multiple 4-5,
    // indefinite 6-7, case 8-9.
    QTest::newRow("nothing") << "nothing" << -1;
    // Each row names one kind of edit to make after the first snapshot and the one topic index it
    // must change.
    QTest::newRow("a single choice") << "choose" << 2;
    QTest::newRow("a choice taken back") << "take back" << 4;
    QTest::newRow("multiple choices in tap order") << "tap order" << 5;
    QTest::newRow("a case sub-question") << "case" << 9;
    QTest::newRow("options numbered as shown") << "point" << 6;
    QTest::newRow("analysis opened") << "analysis" << 3;
    QTest::newRow("renumbered") << "number" << 0;
    QTest::newRow("an option from elsewhere") << "foreign" << 7;
    // Changing one character keeps the archive the same size, so only a byte comparison can catch
    // a stale copy.
    QTest::newRow("a stem of the same length") << "stem" << 1;
}

// A snapshot stores as the live topics do, byte for byte. Of the topics the screens
// say they touched, only the changed one is copied anew (and archived anew), and later
// changes of the live topics leave the copies be.
void TestExamModels::snapshotsStoreAsTheLiveTopics()
{
    QFETCH(QString, change);
    QFETCH(int, topic);
    PaperJsonPtr p = PaperJson::initWithDict(paperRecord(10));
    const QList<QuestionsPtr> topics = p->layOutTopics();
    QCOMPARE(topics.size(), 10);
    // These choices come before the first snapshot, so the full take below must already include
    // them.
    choose(*topics.at(4), "AC");
    choose(*topics.at(8)->ChildQuestions.at(1), "B");

    JRQuestionArchive::TopicsBlobMaker maker;
    JRTopicSnapshot snapshot(topics);
    // The first take copies every topic, 10 of 10.
    JRTopicChanges whole = snapshot.take();
    QCOMPARE(whole.count, 10);
    QCOMPARE(whole.topics.size(), 10);
    maker.update(whole.count, whole.topics);
    // Feeding the full take to the maker must give the same bytes as archiving the live topics
    // directly.
    QCOMPARE(maker.blob(), JRQuestionArchive::topicsBlob(topics));

    // qMax keeps the "nothing" row, whose topic is -1, on a valid topic that it leaves unchanged.
    Questions &t = *topics.at(qMax(0, topic));
    const Questions *touched = &t;
    if (change == QLatin1String("choose")) {
        choose(t, "C");
    } else if (change == QLatin1String("take back")) {
        t.currentOption().remove(optionWithCode(t, "C"));
    } else if (change == QLatin1String("tap order")) {
        choose(t, "D");
        choose(t, "A");
    } else if (change == QLatin1String("case")) {
        choose(*t.ChildQuestions.at(2), "A");
        touched = t.ChildQuestions.at(2).get(); // the case's own pager names its sub-question
    } else if (change == QLatin1String("point")) {
        t.Answers().at(3)->PointId = 3;
    } else if (change == QLatin1String("analysis")) {
        t.clickedAnalysis = true;
    } else if (change == QLatin1String("number")) {
        t.tempNumber = 42;
    } else if (change == QLatin1String("foreign")) {
        // A copy of option A recoded as E is not one of the topic's own options, yet choosing it
        // must still count as a change.
        auto other = std::make_shared<AnswersOfQuestions>(*t.Answers().at(0));
        other->Code = QStringLiteral("E");
        t.currentOption().insert(other);
    } else if (change == QLatin1String("stem")) {
        QString stem = t.Main;
        // Flipping between x and y changes the first character whatever it was.
        stem[0] = stem.at(0) == u'x' ? u'y' : u'x';
        t.Main = stem;
    }
    // The expected bytes are taken after the edit and before any mark, so marking must not alter
    // the live topics.
    const QByteArray expected = JRQuestionArchive::topicsBlob(topics);
    // Touched twice, and a page that only showed its topic, and a question of another run.
    snapshot.mark(touched);
    snapshot.mark(touched);
    // A topic that was marked but not changed, topic 5 or 6 when 5 is the changed one, must not be
    // copied again.
    snapshot.mark(topics.at(topic == 5 ? 6 : 5).get());
    // A frozen copy is not one of this snapshot's topics, so marking it must yield nothing.
    const QuestionsPtr stranger = JRTopicSnapshot::freeze(*topics.at(2));
    snapshot.mark(stranger.get());
    const JRTopicChanges changed = snapshot.take();
    QCOMPARE(changed.count, 10);
    // Only the changed index comes back: the duplicate mark collapses, the unchanged topic and the
    // stranger drop out, and the count stays 10.
    QCOMPARE(changed.topics.keys(), topic < 0 ? QList<qsizetype>() : QList<qsizetype>{topic});
    if (topic >= 0)
        QVERIFY(changed.topics.value(topic) != whole.topics.value(topic));
    // Updating only the changed slot must still rebuild the full expected archive.
    maker.update(changed.count, changed.topics);
    const QByteArray stored = maker.blob();
    QCOMPARE(stored.size(), expected.size());
    QVERIFY(stored == expected);
    // Nothing touched since: nothing to archive again.
    QVERIFY(snapshot.take().topics.isEmpty());

    // The copies are frozen: what the user does next does not reach them.
    whole.add(changed);
    choose(*topics.at(3), "A");
    choose(*topics.at(9)->ChildQuestions.at(0), "D");
    topics.at(2)->Main = QStringLiteral("另一个题干");
    JRQuestionArchive::TopicsBlobMaker again;
    again.update(whole.count, whole.topics);
    // The copies ignore the edits made after the take, while the live archive shows them in the
    // check below.
    QVERIFY(again.blob() == expected);
    QVERIFY(JRQuestionArchive::topicsBlob(topics) != expected);
}

void TestExamModels::exhaustedText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // 3725 s is 1 h, 2 min and 5 s, each field padded to two digits.
    QTest::newRow("hour") << 3725 << QStringLiteral("01:02:05");
    QTest::newRow("seconds") << 59 << QStringLiteral("00:00:59");
    // Hours are not capped at two digits, so 360000 s gives 100.
    QTest::newRow("100 hours") << 360000 << QStringLiteral("100:00:00");
}

void TestExamModels::exhaustedText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    // With no topics the elapsed-time text still comes from the seconds alone.
    QCOMPARE(UserAnswerJson::initwithAllTopic({}, seconds, QStringLiteral("1"))->Exhausted, text);
}

void TestExamModels::answerSheetRatesAndText()
{
    QJsonObject paper = paperRecord(0);
    // paperRecord(0) starts with no questions, and these arrays and counts fill in only singles,
    // one multi and one case.
    paper["SingleQuestions"] = QJsonArray{question(1, "Single", "B"), question(2, "Single", "B")};
    paper["MultiQuestions"] = QJsonArray{question(3, "Multi", "AC")};
    paper["CaseQuestions"] = QJsonArray{caseQuestion(4, {"A", "B", "C"})};
    paper["SingleCount"] = 2;
    paper["MultiCount"] = 1;
    paper["CaseCount"] = 1;
    PaperJsonPtr p = PaperJson::initWithDict(paper);
    QList<QuestionsPtr> topics = p->layOutTopics();
    // single 1 right, single 2 unanswered, multi C and A chosen (right), case: 2 of 3 right.
    choose(*topics.at(0), "B");
    // Chosen as C then A, the multi is still sent sorted as "A,C", as checked below.
    choose(*topics.at(2), "CA");
    QuestionsPtr c = topics.at(3);
    choose(*c->ChildQuestions.at(0), "A");
    choose(*c->ChildQuestions.at(1), "B");
    choose(*c->ChildQuestions.at(2), "A");

    const UserAnswerJsonPtr s = UserAnswerJson::initwithAllTopic(topics, 3725, QStringLiteral("77"));
    QCOMPARE(s->QuestionCount, QStringLiteral("4"));
    // total 1 + 1 + 2 + 6 = 10; points 1 + 2 + 4 = 7.
    QCOMPARE(s->TotalScore, QStringLiteral("10.0"));
    QCOMPARE(s->Score, QStringLiteral("7.0"));
    QCOMPARE(s->ScoreRate, QStringLiteral("0.7000"));
    // One of the two singles is right, and the unanswered one counts as wrong: 0.5.
    QCOMPARE(s->SingleRate, QStringLiteral("0.5000"));
    QCOMPARE(s->MultiRate, QStringLiteral("1.0000"));
    // A kind with no questions gets "--" rather than a rate.
    QCOMPARE(s->JudgeRate, QStringLiteral("--"));
    // Two of the three sub-questions are right, 4 of 6 points: 0.6667.
    QCOMPARE(s->CaseRate, QStringLiteral("0.6667"));

    const QJsonObject sent = QJsonDocument::fromJson(s->uploadText().toUtf8()).object();
    QCOMPARE(sent.value("PaperId").toString(), QStringLiteral("77"));
    QCOMPARE(sent.value("IsAnswer").toString(), QStringLiteral("1"));
    QCOMPARE(sent.value("Exhausted").toString(), QStringLiteral("01:02:05"));
    // The start and finish dates are left out of the upload text.
    QVERIFY(!sent.contains("FinishTestDate"));
    QVERIFY(!sent.contains("StartTestDate"));
    const QJsonArray singles = sent.value("SingleAnswers").toArray();
    QCOMPARE(singles.size(), 2);
    QCOMPARE(singles.at(0).toObject().value("QuestionId").toString(), QStringLiteral("1"));
    QCOMPARE(singles.at(0).toObject().value("YourAnswer").toString(), QStringLiteral("B"));
    // An unanswered single is still sent, with an empty answer.
    QCOMPARE(singles.at(1).toObject().value("YourAnswer").toString(), QStringLiteral(""));
    QCOMPARE(sent.value("MultiAnswers").toArray().at(0).toObject().value("YourAnswer").toString(), QStringLiteral("A,C"));
    QCOMPARE(sent.value("JudgeAnswers").toArray().size(), 0);
    const QJsonObject caseSent = sent.value("CaseAnswers").toArray().at(0).toObject();
    QCOMPARE(caseSent.value("QuestionId").toString(), QStringLiteral("4"));
    QCOMPARE(caseSent.value("ChildQuestions").toArray().at(2).toObject().value("ChildQuestionId").toString(),
             QStringLiteral("402"));
    QCOMPARE(caseSent.value("ChildQuestions").toArray().at(2).toObject().value("ChildYourAnswer").toString(),
             QStringLiteral("A"));

    // The device's scoring agrees: the case is split into a right and a wrong copy.
    const JRRunScore score = JRRunScore::of(topics);
    QCOMPARE(score.score, 7.0f);
    QCOMPARE(score.totalScore, 10.0f);
    // The two wrong entries are the unanswered single and the wrong copy of the case.
    QCOMPARE(score.errorQuestions.size(), 2);
    // The wrong copy keeps only the one sub-question answered wrong.
    QCOMPARE(score.errorQuestions.last()->ChildQuestions.size(), 1);
    // The copy keeps the whole case's score of 6 rather than that sub-question's 2.
    QCOMPARE(score.errorQuestions.last()->Score, 6.0f);
    // The wrong copy shares the case's selection object instead of copying it.
    QCOMPARE(score.errorQuestions.last()->currentOptionPtr().get(), c->currentOptionPtr().get());
}

void TestExamModels::emptySheet()
{
    const UserAnswerJsonPtr s = UserAnswerJson::initwithAllTopic({}, 0, QStringLiteral("1"));
    QCOMPARE(s->QuestionCount, QStringLiteral("0"));
    QCOMPARE(s->Score, QStringLiteral("0.0"));
    QCOMPARE(s->TotalScore, QStringLiteral("0.0"));
    // With no questions every rate is "--", and no division by zero happens.
    for (const QString &rate : {s->SingleRate, s->MultiRate, s->IndefiniteRate, s->JudgeRate, s->CaseRate})
        QCOMPARE(rate, QStringLiteral("--"));
    const QJsonObject sent = QJsonDocument::fromJson(s->uploadText().toUtf8()).object();
    // With nothing to rate, ScoreRate is left out of the upload text entirely.
    QVERIFY(!sent.contains("ScoreRate"));
    QCOMPARE(sent.value("CaseAnswers").toArray().size(), 0);
}

void TestExamModels::serverAnswersRebuild()
{
    QJsonObject paper = paperRecord(0);
    // Two multis, ids 3 and 5, so the sheet's answers must be matched by id and not by position.
    paper["MultiQuestions"] = QJsonArray{question(3, "Multi", "AC"), question(5, "Multi", "AC")};
    paper["CaseQuestions"] = QJsonArray{caseQuestion(4, {"A", "B"})};
    paper["MultiCount"] = 2;
    paper["CaseCount"] = 1;
    PaperJsonPtr p = PaperJson::initWithDict(paper);
    // The sheet also holds an unknown id 999 and an answer with code X that the question does not
    // offer, and both must be ignored.
    const QJsonObject sheet{
        {"MultiAnswers", QJsonArray{QJsonObject{{"QuestionId", "3"}, {"YourAnswer", "A,C"}},
                                    QJsonObject{{"QuestionId", "5"}, {"YourAnswer", "A,X"}},
                                    QJsonObject{{"QuestionId", "999"}, {"YourAnswer", "B"}}}},
        {"CaseAnswers", QJsonArray{QJsonObject{{"QuestionId", "4"},
                                               {"ChildQuestions", QJsonArray{QJsonObject{{"ChildQuestionId", "401"},
                                                                                         {"ChildYourAnswer", "B"}}}}}}},
        {"Exhausted", "1:05:30"},
        {"FinishTestDate", "2026-03-09 08:05:00"}};
    const JRPaperOpening::Rebuilt run = JRPaperOpening::rebuild(*p, *UserAnswerJson::initWithDict(sheet));
    // Three topics come back, with nothing added for the unknown id.
    QCOMPARE(run.topics.size(), 3);
    QCOMPARE(run.topics.at(0)->currentOption().sortedCodes(), QStringLiteral("A,C"));
    // From "A,X" only A is kept, because X matches no option.
    QCOMPARE(run.topics.at(1)->currentOption().sortedCodes(), QStringLiteral("A"));
    const QuestionsPtr c = run.topics.at(2);
    QVERIFY(c->currentOption().isEmpty());
    // Sub-question 401 is index 1, so index 0 stays unanswered.
    QVERIFY(c->ChildQuestions.at(0)->currentOption().isEmpty());
    QCOMPARE(c->ChildQuestions.at(1)->currentOption().sortedCodes(), QStringLiteral("B"));
    // The restored choice is the sub-question's own option B, not a new object.
    QCOMPARE(c->ChildQuestions.at(1)->currentOption().items().first().get(), c->ChildQuestions.at(1)->Answers().at(1).get());
    // 1:05:30 is 3600 + 300 + 30 = 3930 s.
    QCOMPARE(run.seconds, 3930);
    QCOMPARE(run.finishTestDate, QDateTime(QDate(2026, 3, 9), QTime(8, 5)));
    // The finish time is kept both parsed and exactly as the sheet wrote it.
    QCOMPARE(run.finishTestDateText, QStringLiteral("2026-03-09 08:05:00"));
}

void TestExamModels::secondsOfExhausted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    QTest::newRow("h:m:s") << QStringLiteral("0:12:05") << 725;
    // Only three fields are read, so two give 0.
    QTest::newRow("two parts") << QStringLiteral("05:30") << 0;
    // Each field takes only its leading digits: 1, 2 and 3 give 3600 + 120 + 3 = 3723.
    QTest::newRow("leading digits") << QStringLiteral("1x:2:3s") << 3723;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("100 hours") << QStringLiteral("100:00:00") << 360000;
    // A time no paper takes is refused, never turned negative or wrapped.
    QTest::newRow("596524 hours") << QStringLiteral("596524:00:00") << 0;
    // 8784 h is 366 days, 31622400 s, which is still accepted; one second more below is refused.
    QTest::newRow("a year") << QStringLiteral("8784:00:00") << 31622400;
    QTest::newRow("past a year") << QStringLiteral("8784:00:01") << 0;
    // The seconds field alone can go past the limit too.
    QTest::newRow("seconds past a year") << QStringLiteral("0:0:2147483647") << 0;
    // Hours too long even for 64 bits are refused, not read in part.
    QTest::newRow("hours past 64 bits") << QStringLiteral("99999999999999999999:00:00") << 0;
    QTest::newRow("negative") << QStringLiteral("-1:00:00") << 0;
}

void TestExamModels::secondsOfExhausted()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QCOMPARE(UserAnswerJson::secondsOfExhausted(text), seconds);
}

void TestExamModels::paperWithoutCountsIsRefused()
{
    QJsonObject paper = paperRecord(5);
    // Every count is zeroed even though the record still holds five questions.
    for (const char *k : {"SingleCount", "MultiCount", "JudgeCount", "IndefiniteCount", "CaseCount"})
        paper[QLatin1String(k)] = 0;
    const QJsonObject reply{{"Result", "1"}, {"PaperJson", QJsonArray{paper}}, {"UserAnswerJson", QJsonArray{}}};
    // A paper with every count at zero is refused, and an empty UserAnswerJson array does not
    // change that.
    QVERIFY(!JRPaperOpening::readReply(jr::WebServiceResult(jr::WebServiceReply(reply))).ok);
    // One nonzero count is enough for the paper to be accepted.
    paper["JudgeCount"] = 1;
    const QJsonObject good{{"Result", "1"}, {"PaperJson", QJsonArray{paper}}};
    const auto fetched = JRPaperOpening::readReply(jr::WebServiceResult(jr::WebServiceReply(good)));
    QVERIFY(fetched.ok);
    // With no UserAnswerJson in the reply, the result holds no sheet.
    QVERIFY(!fetched.userAnswerJson);
    const QJsonObject noPaper{{"Result", "1"}};
    // A reply with no PaperJson is refused even though Result is "1".
    QVERIFY(!JRPaperOpening::readReply(jr::WebServiceResult(jr::WebServiceReply(noPaper))).ok);
}

JR_TEST_MAIN(TestExamModels)
#include "tst_exam_models.moc"
