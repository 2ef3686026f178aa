// Records of open classes, packages and lessons, the card size rule and the picture
// address of a card: built from reply records, no server needed.
#include "course/core/JRCourseItem.h"
#include "course/core/JRCourseManger.h"
#include "course/core/JRLearningManger.h"
#include "course/core/JROpenClassModels.h"
#include "news/core/NewsText.h"
#include "ui/core/JRStringCipher.h"

#include "tests/support/TestIsolation.h"

#include <QtTest/QtTest>

namespace {
// Encodes text as a server reply carries it, so each record below is built the way it arrives; the
// models are expected to decode names back to the plain text compared later.
QString enc(const char *text) { return JRStringCipher::encodeText(QString::fromUtf8(text)); }
} // namespace

// Every case builds records in memory. Cases that touch the shared learning manager clear it
// again, so its packages do not reach later cases.
class TstCourseModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Card size types for packages of 1 to 7 classes, and rows past the end.
    void cardSizeTypes_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<int>("cardRows");
        QTest::newRow("1") << 1 << QList<int>{1} << 1;
        QTest::newRow("2") << 2 << QList<int>{2, 2} << 1;
        QTest::newRow("3") << 3 << QList<int>{3, 3, 3} << 1;
        QTest::newRow("4") << 4 << QList<int>{2, 2, 2, 2} << 2;
        // Worked case: five classes give two half-width cards (type 2) on one row and three
        // third-width cards (type 3) on the next, so two card rows in all.
        QTest::newRow("5") << 5 << QList<int>{2, 2, 3, 3, 3} << 2;
        QTest::newRow("6") << 6 << QList<int>{2, 2, 2, 2, 2, 2} << 3;
        // Seven classes follow the same rule: three rows of two would leave one card alone, so the
        // last three share a row of thirds, giving three rows.
        QTest::newRow("7") << 7 << QList<int>{2, 2, 2, 2, 3, 3, 3} << 3;
    }
    void cardSizeTypes()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, types);
        QFETCH(int, cardRows);
        QList<int> got;
        for (int r = 0; r < n; ++r)
            got << JRLearningManger::sizeTypeOfCount(n, r);
        QCOMPARE(got, types);
        // Any row at or past the class count, here n and n + 5, falls back to type 1.
        QCOMPARE(JRLearningManger::sizeTypeOfCount(n, n), 1);
        QCOMPARE(JRLearningManger::sizeTypeOfCount(n, n + 5), 1);

        // The same through the manager's held packages.
        JRLearningManger &m = JRLearningManger::sharedInstance();
        auto package = std::make_shared<JRLearningClassItem>();
        QVariantList classes;
        for (int i = 0; i < n; ++i)
            classes << QVariantMap{{"ClassId", QString::number(i)}, {"ClassName", enc("班")}};
        package->addlearningClassCoursesWithProductName(QString(), classes);
        // Only the package built above becomes the manager's data, so section 0 holds exactly n
        // classes.
        m.si1()->setDataSourceArray({package});
        // Only the last row is checked through the manager; the loop above already covered every
        // row through the static rule.
        QCOMPARE(m.sizeTypeOfIndexPath(0, n - 1), types.last());
        QCOMPARE(m.numberOfRowsInSection(0), cardRows);
        // The manager is a shared instance, so it is emptied here and must then report no rows.
        m.clearLearnningInfoData();
        QCOMPARE(m.numberOfRowsInSection(0), 0);
    }

    // The card picture: only a trailing ".jpg" becomes the variant, once.
    void pictureAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        // Type 1 maps to the @3x variant, 2 to @2x and 3 to @1x.
        QTest::newRow("type 1") << "http://h/img/11.jpg" << 1 << "http://h/img/11_ios@3x.jpg";
        QTest::newRow("type 2") << "http://h/img/11.jpg" << 2 << "http://h/img/11_ios@2x.jpg";
        QTest::newRow("type 3") << "http://h/img/11.jpg" << 3 << "http://h/img/11_ios@1x.jpg";
        // An address already ending in a variant is left as it is rather than given a second
        // suffix.
        QTest::newRow("already rewritten") << "http://h/img/11_ios@2x.jpg" << 2 << "http://h/img/11_ios@2x.jpg";
        QTest::newRow("inner .jpg kept") << "http://h/a.jpg/b.jpg" << 3 << "http://h/a.jpg/b_ios@1x.jpg";
        QTest::newRow("no trailing .jpg") << "http://h/img.jpg.png" << 2 << "http://h/img.jpg.png";
        // With a query after it, ".jpg" is not at the very end, so nothing is rewritten.
        QTest::newRow("query after .jpg") << "http://h/11.jpg?v=2" << 1 << "http://h/11.jpg?v=2";
        QTest::newRow("empty") << "" << 1 << "";
    }
    void pictureAddress()
    {
        QFETCH(QString, address);
        QFETCH(int, type);
        QFETCH(QString, expected);
        // The rewrite is checked twice: the first result must equal the expected one, and
        // rewriting that result again must change nothing.
        const QString once = JRLearningManger::pictureAddressForType(address, type);
        QCOMPARE(once, expected);
        // Shown again (every repaint of the grid), nothing stacks.
        QCOMPARE(JRLearningManger::pictureAddressForType(once, type), expected);
    }

    void openClassRecordsAndArchive()
    {
        JROpenClassCourseItem category;
        QCOMPARE(category.time(), QStringLiteral(""));
        QCOMPARE(category.courseCount(), 0);
        category.clearPreData();
        QVERIFY(!category.hasOpenClassCourses());
        category.setSubjectId(QStringLiteral("3"));
        category.setSubjectName(QString::fromUtf8("基金从业"));
        const QVariantList page{
            QVariantMap{{"CourseId", "301"}, {"CourseName", enc("基金法规精讲")}, {"Description", enc("考点")},
                        {"Image", "http://h/301.jpg"}, {"PublishDate", "2026-03-01"}, {"Hours", 45}, {"IsFree", "2"}},
            QVariantMap{{"CourseId", "302"}},
        };
        // The subject id comes from this argument, since neither record carries one.
        category.addOpenClassCoursesWithSubjectId(QStringLiteral("3"), page);
        category.addOpenClassCoursesWithSubjectId(QStringLiteral("3"), page);
        // Appending the same page twice keeps both copies: there is no check for duplicate course
        // ids.
        QCOMPARE(category.courseCount(), 4); // not compared: the same page twice lists twice
        const auto first = category.openClassCourses().first();
        QCOMPARE(first->CourseName(), QString::fromUtf8("基金法规精讲"));
        // A numeric Hours value is read back as its decimal text.
        QCOMPARE(first->Hours(), QStringLiteral("45"));
        QCOMPARE(first->SubjectId(), QStringLiteral("3"));
        // IsFree "2" marks the course as members-only.
        QVERIFY(first->isMembersOnly());
        // The second record has only an id, so its missing fields read as empty strings.
        QVERIFY(category.openClassCourses().at(1)->CourseName().isEmpty());
        QVERIFY(category.openClassCourses().at(1)->ImageUrl().isEmpty());

        category.setIsSelected(true);
        category.setPageCount(2);
        category.setInfoCount(14);
        category.setTime(QStringLiteral("2026-12-01 10:00:00"));
        // Round trip through the archive: page count, info count, time and courses come back; the
        // selection does not, as the next line shows.
        const auto back = JROpenClassCourseItem::initWithCoder(category.encodeWithCoder());
        QVERIFY(!back->isSelected());
        QCOMPARE(back->PageCount(), 2u);
        QCOMPARE(back->InfoCount(), 14u);
        QCOMPARE(back->time(), QStringLiteral("2026-12-01 10:00:00"));
        QCOMPARE(back->courseCount(), 4);
        QCOMPARE(back->openClassCourses().first()->CourseName(), QString::fromUtf8("基金法规精讲"));

        // Play information is applied whole.
        JROpenClassCoursewareItem play;
        // Play information replaces the whole record: applying the second map clears the ShareLink
        // that the first map set.
        play.setOpenClassCoursewareWithInfo({{"CourseId", "301"}, {"CCVideoId", enc("ABC")}, {"ShareLink", "http://s"}});
        QCOMPARE(play.CCVideoId(), QStringLiteral("ABC"));
        play.setOpenClassCoursewareWithInfo({{"CourseId", "301"}});
        QVERIFY(play.ShareLink().isEmpty());
    }

    void packageRecordsAndArchive()
    {
        JRLearningClassItem package;
        package.addlearningClassCoursesWithProductName(QString(), {});
        QVERIFY(package.hasLearningClassCourses());
        QVERIFY(!package.learningClassCourseInfoItemAtIndex(0));
        package.setProductId(QStringLiteral("6"));
        package.setProductName(QString::fromUtf8("中级经济师"));
        package.setValidateDate(QStringLiteral("2027-12-31"));
        package.setOrgCode(QStringLiteral("JR0006"));
        package.addlearningClassCoursesWithProductName(
            package.ProductName(),
            {QVariantMap{{"ClassId", "61"}, {"ClassName", enc("经济基础")}, {"Image", "http://h/61.jpg"},
                         {"CourseCount", "4"}, {"hasLearn", "1"}, {"ProductId", "6"}},
             QVariantMap{{"ClassId", "62"}}});
        // Indexes before the start or past the end give null instead of an item.
        QVERIFY(!package.learningClassCourseInfoItemAtIndex(-1));
        QVERIFY(!package.learningClassCourseInfoItemAtIndex(2));
        QCOMPARE(package.learningClassCourseInfoItemAtIndex(1)->classId(), QStringLiteral("62"));
        QVERIFY(package.learningClassCourseInfoItemAtIndex(1)->className().isEmpty());
        // A range starting at 1 yields the single item at that index.
        QCOMPARE(package.learningClassCourseInfoItemInRange(1, 1).size(), 1);

        const auto back = JRLearningClassItem::initWithCoder(package.encodeWithCoder());
        QCOMPARE(back->ProductId(), QStringLiteral("6"));
        QCOMPARE(back->ProductName(), QString::fromUtf8("中级经济师"));
        QCOMPARE(back->ValidateDate(), QStringLiteral("2027-12-31"));
        // OrgCode is not written to the archive, so it comes back empty.
        QVERIFY(back->OrgCode().isEmpty());
        QCOMPARE(back->learningClassCourses().first()->className(), QString::fromUtf8("经济基础"));

        // Two indexes made with the same title and content each own their own list: appending to
        // one leaves the other empty.
        const auto a = JRLearnClassIndex::controllerIndexWithTitle(QStringLiteral("t"), QStringLiteral("c"));
        const auto b = JRLearnClassIndex::controllerIndexWithTitle(QStringLiteral("t"), QStringLiteral("c"));
        a->dataSourceArray().append(back);
        QVERIFY(b->dataSourceArray().isEmpty());
    }

    void lessonRecord()
    {
        const QVariantMap record{{"CourseId", "1101"}, {"CourseName", enc("第1讲")}, {"CCVedioId", "VID"},
                                 {"CCVideoId", "OTHER"}, {"Lecturer", ""}, {"IsExpired", "1"}, {"Content", enc("x")}};
        const auto lesson = JRCourseItem::courseItemWithDict(record);
        // Both keys are present, but the value comes from "CCVedioId"; the check below shows that
        // "CCVideoId" alone leaves the id empty.
        QCOMPARE(lesson->CCVideoId(), QStringLiteral("VID"));
        QCOMPARE(lesson->CourseName(), QString::fromUtf8("第1讲"));
        // Content is kept encoded, as the server sent it.
        QCOMPARE(lesson->Content(), enc("x")); // stays server text
        QCOMPARE(jr::news::decodeServerText(lesson->Lecturer()), QStringLiteral("Velmora"));
        // The setter stores the encoded text, and decodeServerText turns it back into the plain
        // name.
        lesson->setLecturer(enc("王老师"));
        QCOMPARE(jr::news::decodeServerText(lesson->Lecturer()), QString::fromUtf8("王老师"));
        QVERIFY(JRCourseItem::courseItemWithDict({{"CCVideoId", "X"}})->CCVideoId().isEmpty());

        JRCourseManger m;
        // An empty manager gives null for any index.
        QVERIFY(!m.getConsultingItemWithIndex(0));
        m.appendInfoListWithArray({lesson, JRCourseItem::courseItemWithDict({{"CourseId", "2"}})});
        // Out-of-range indexes are clamped: -1 gives the first lesson and 1 << 30 gives the last.
        QCOMPARE(m.getConsultingItemWithIndex(-1)->CourseId(), QStringLiteral("1101"));
        QCOMPARE(m.getConsultingItemWithIndex(1 << 30)->CourseId(), QStringLiteral("2"));
    }
};

JR_TEST_MAIN(TstCourseModels)
#include "tst_course_models.moc"
