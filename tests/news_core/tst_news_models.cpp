// Article and comment records, and the article archive files.
#include "news/core/ConsultingCommentItem.h"
#include "news/core/ConsultingItem.h"
#include "news/core/ConsultingManger.h"
#include "news/core/JRCommentManger.h"
#include "news/core/JRConsultingFileManger.h"
#include "news/core/NewsText.h"
#include "platform/core/KeyedArchiver.h"
#include "ui/core/JRStringCipher.h"

#include "tests/support/TestIsolation.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>
#include <QtTest/QtTest>

namespace {

// Wraps the app's cipher so that test records carry their text fields in the encoded form the
// server sends.
QString enc(const QString &plain) { return JRStringCipher::encodeText(plain); }

// A full article record in the server's form.
QVariantMap fullRecord(int n)
{
    // Every field is derived from n, so each record differs and can be told apart after a round
    // trip; for n = 7, Hits is "107" and ShareLink ends in "/7".
    const QString id = QString::number(n);
    QVariantMap m;
    m["InfoId"] = id;
    m["Title"] = enc(QStringLiteral("标题 ") + id);
    // The day digit is n % 9 + 1, so it stays between 1 and 9 and always fits after the fixed "0".
    m["PubDate"] = QString(QStringLiteral("2026-12-0") + QString::number(n % 9 + 1));
    m["PdfUrl"] = QString(QStringLiteral("http://files.example/") + id + QStringLiteral(".pdf"));
    m["Image"] = enc(QStringLiteral("http://img.example/thumb/") + id + QStringLiteral(".jpg"));
    m["HotImage"] = enc(QStringLiteral("http://img.example/hot/") + id + QStringLiteral(".jpg"));
    m["Hits"] = QString::number(100 + n);
    m["Description"] = enc(QStringLiteral("摘要 ") + id);
    m["Content"] = enc(QStringLiteral("<p>正文 ") + id + QStringLiteral("</p>"));
    m["ShareContent"] = enc(QStringLiteral("分享 ") + id);
    m["RemarkCount"] = QString::number(n);
    m["ShareLink"] = QString(QStringLiteral("http://share.example/") + id);
    return m;
}

// Lists only the fields the archive keeps; the read count and share image are left out because
// they come back as defaults after loading.
QStringList archivedView(const ConsultingItem &item)
{
    return {item.InfoId(), item.Title(), item.PubDate(), item.Image(), item.HotImage(),
            item.PdfUrl(), item.Hits(), item.Content(), item.Description(),
            item.ShareContent(), item.RemarkCount(), item.shareLink()};
}

} // namespace

// Qt Test runs each private slot as one test; each _data slot feeds rows to the slot of the same
// name, and cleanup runs after every test.
class TstNewsModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Removes both archive files, and any folder left at the main archive path, so each test
    // starts with no cache on disk.
    void cleanup()
    {
        QDir(JRConsultingFileManger::getFilePath()).removeRecursively();
        JRConsultingFileManger::delPIDataFile();
        JRConsultingFocusFileManger::delPIDataFile();
    }

    // Image, HotImage and ShareContent come back decoded, while Title, Description and Content
    // keep the encoded text and need decodeServerText.
    void articleFromReply()
    {
        const QVariantMap dict = fullRecord(7);
        const auto item = ConsultingItem::initWithDict(dict);
        // Three fields decode in their getters; the other encoded ones stay as sent.
        QCOMPARE(item->Image(), QStringLiteral("http://img.example/thumb/7.jpg"));
        QCOMPARE(item->HotImage(), QStringLiteral("http://img.example/hot/7.jpg"));
        QCOMPARE(item->ShareContent(), QStringLiteral("分享 7"));
        QCOMPARE(item->Title(), dict["Title"].toString());
        QCOMPARE(item->Description(), dict["Description"].toString());
        QCOMPARE(item->Content(), dict["Content"].toString());
        QCOMPARE(jr::news::decodeServerText(item->Title()), QStringLiteral("标题 7"));
        QCOMPARE(item->shareLink(), QStringLiteral("http://share.example/7"));
        QCOMPARE(item->Hits(), QStringLiteral("107"));
        // A record built from a reply starts with a read count of 0 and a null share image.
        QCOMPARE(item->timesOfReadCache(), 0);
        QVERIFY(item->shareImageUrl().isNull());
    }

    void articleOddValues_data()
    {
        QTest::addColumn<QVariantMap>("dict");
        QTest::addColumn<QString>("infoId");
        QTest::addColumn<QString>("hits");
        QTest::addColumn<bool>("imageIsNull");

        QTest::newRow("no Image key") << QVariantMap{{"InfoId", "1"}, {"Hits", "3"}} << "1" << "3" << true;
        // Numeric values become their decimal text: 42 reads as "42" and qlonglong 9 as "9".
        QTest::newRow("numbers from the server")
            << QVariantMap{{"InfoId", 42}, {"Hits", qlonglong(9)}} << "42" << "9" << true;
        // A null, a list or a map where text is expected reads as a null string, not as an empty
        // one or a converted value.
        QTest::newRow("null and array values")
            << QVariantMap{{"InfoId", QVariant::fromValue(nullptr)}, {"Hits", QVariantList{1, 2}},
                           {"Image", QVariantMap{{"a", 1}}}}
            << QString() << QString() << true;
        // An Image value that does not decode reads as null, and the missing Hits key gives a null
        // string.
        QTest::newRow("Image that is not Base64")
            << QVariantMap{{"InfoId", "5"}, {"Image", "%%%"}} << "5" << QString() << true;
    }

    void articleOddValues()
    {
        QFETCH(QVariantMap, dict);
        QFETCH(QString, infoId);
        QFETCH(QString, hits);
        QFETCH(bool, imageIsNull);
        const auto item = ConsultingItem::initWithDict(dict);
        QCOMPARE(item->InfoId(), infoId);
        // Nullness is checked on its own because QCOMPARE treats a null QString and an empty one
        // as equal.
        QCOMPARE(item->InfoId().isNull(), infoId.isNull());
        QCOMPARE(item->Hits(), hits);
        QCOMPARE(item->Image().isNull(), imageIsNull);
    }

    // reSetupWithDict takes the new values: a key absent from the push (Content) ends up null, yet
    // shareLink keeps the first record's value and the read count survives.
    void pushRefillKeepsShareLink()
    {
        auto item = ConsultingItem::initWithDict(fullRecord(1));
        item->setTimesOfReadCache(3);
        QVariantMap push = fullRecord(2);
        push.remove("Content");
        item->reSetupWithDict(push);
        QCOMPARE(item->InfoId(), QStringLiteral("2"));
        QVERIFY(item->Content().isNull());
        QCOMPARE(item->shareLink(), QStringLiteral("http://share.example/1"));
        QCOMPARE(item->timesOfReadCache(), 3);
    }

    // Saving writes a file under the cache location, and loading returns the same number of
    // records in the same order with the archived fields equal.
    void archiveRoundTrip()
    {
        QList<ConsultingItemPtr> items;
        for (int i = 1; i <= 3; ++i)
            items << ConsultingItem::initWithDict(fullRecord(i));
        items[1]->setTimesOfReadCache(5);
        items[1]->setShareImageUrl("http://x/y.png");
        // A default-constructed record checks that a record with every field unset also saves and
        // loads.
        items << std::make_shared<ConsultingItem>(); // a record with nothing set

        QVERIFY(JRConsultingFileManger::saveConsultingData(items));
        QVERIFY(QFile::exists(JRConsultingFileManger::getFilePath()));
        QVERIFY(JRConsultingFileManger::getFilePath().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        QVERIFY(JRConsultingFileManger::getFilePath().endsWith("/ConsultingDataFile.dat"));

        const auto back = JRConsultingFileManger::initDataFromFile();
        QCOMPARE(back.size(), items.size());
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(archivedView(*back[i]), archivedView(*items[i]));
            // The read count set to 5 and the share image set on items[1] are not archived, so
            // they come back as 0 and null.
            QCOMPARE(back[i]->timesOfReadCache(), 0);
            QVERIFY(back[i]->shareImageUrl().isNull());
        }
        QVERIFY(back[3]->InfoId().isNull());
        // The archive keeps the server's encoded form and spells shareLink in lower case.
        const QVariantMap stored = items[0]->archiveDict();
        // The archived Image is the encoded text as sent, not what the Image getter returns.
        QCOMPARE(stored["Image"].toString(), fullRecord(1)["Image"].toString());
        QVERIFY(stored.contains("shareLink"));
        QVERIFY(!stored.contains("ShareLink"));

        // The two files are separate.
        QVERIFY(JRConsultingFocusFileManger::initDataFromFile().isEmpty());
        // Saving one record to the focus file leaves the main archive at its four records, as the
        // next two checks show.
        QVERIFY(JRConsultingFocusFileManger::saveConsultingFocusData(items.mid(0, 1)));
        QCOMPARE(JRConsultingFocusFileManger::initDataFromFile().size(), 1);
        QCOMPARE(JRConsultingFileManger::initDataFromFile().size(), items.size());
    }

    void damagedArchiveIsNoCache_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("truncateValid");

        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("random bytes") << QByteArray("\x01\x02garbage\xff\xfe", 12) << false;
        QTest::newRow("text") << QByteArray("[{\"InfoId\":\"1\"}]") << false;
        // Its bytes are empty here; the test fills them with a real archive cut short.
        QTest::newRow("valid archive cut short") << QByteArray() << true;
    }

    void damagedArchiveIsNoCache()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, truncateValid);
        const QString path = JRConsultingFileManger::getFilePath();
        if (truncateValid) {
            QList<ConsultingItemPtr> items;
            for (int i = 1; i <= 10; ++i)
                items << ConsultingItem::initWithDict(fullRecord(i));
            QVERIFY(JRConsultingFileManger::saveConsultingData(items));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
            // Drops the last third, e.g. 900 bytes of archive keep their first 600, so the file
            // starts like a valid archive but ends early.
            bytes.chop(bytes.size() / 3);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        // Each kind of damage reads as no cache: an empty list rather than partial records.
        QVERIFY(JRConsultingFileManger::initDataFromFile().isEmpty());
    }

    void foreignArchiveContent_data()
    {
        QTest::addColumn<QVariant>("root");
        QTest::addColumn<int>("count");
        // A root that is not a list gives no records.
        QTest::newRow("a map, not a list") << QVariant(QVariantMap{{"InfoId", "1"}}) << 0;
        QTest::newRow("a string") << QVariant(QStringLiteral("x")) << 0;
        // Only the two map entries become records; the number and the string are skipped, so the
        // count is 2.
        QTest::newRow("list with foreign entries")
            << QVariant(QVariantList{QVariantMap{{"InfoId", "1"}}, 5, QStringLiteral("x"),
                                     QVariantMap{{"InfoId", "2"}}})
            << 2;
    }

    void foreignArchiveContent()
    {
        QFETCH(QVariant, root);
        QFETCH(int, count);
        // Writes the root straight through the archiver into the focus file, bypassing
        // saveConsultingFocusData, so the file holds content that call would not write.
        QVERIFY(jr::KeyedArchiver::archiveRootObject(root, JRConsultingFocusFileManger::getFilePath()));
        QCOMPARE(JRConsultingFocusFileManger::initDataFromFile().size(), count);
    }

    void unreadableArchive()
    {
        // A folder where the file should be is set aside; the cache works again after.
        const QString path = JRConsultingFileManger::getFilePath();
        // Creates a folder where the archive file should be, so it cannot be read as a file.
        QVERIFY(QDir().mkpath(path));
        QVERIFY(JRConsultingFileManger::initDataFromFile().isEmpty());
        // After the failed read, the folder has been moved to the path with ".unreadable"
        // appended, which frees the path for the next save.
        QVERIFY(QFileInfo(path + QStringLiteral(".unreadable")).isDir());
        QVERIFY(JRConsultingFileManger::saveConsultingData({ConsultingItem::initWithDict(fullRecord(1))}));
        QCOMPARE(JRConsultingFileManger::initDataFromFile().size(), 1);
        // The set-aside folder has a different name from the archive path, so it is removed here.
        QVERIFY(QDir(path + QStringLiteral(".unreadable")).removeRecursively());
    }

    void listAccessClamps_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected"); // -1: nothing

        // An empty list gives no record for any index.
        QTest::newRow("empty list") << 0 << 0 << -1;
        QTest::newRow("negative gives first") << 3 << -1 << 0;
        QTest::newRow("inside") << 3 << 1 << 1;
        QTest::newRow("count gives last") << 3 << 3 << 2;
        // An index far past the end is clamped to the last record, index 2 of 3.
        QTest::newRow("far past gives last") << 3 << 1000 << 2;
    }

    void listAccessClamps()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(int, expected);
        // cleanup has deleted both archive files, so the manager has nothing to load.
        ConsultingManger articles; // no archive files here: starts empty
        JRCommentManger comments;
        QList<ConsultingItemPtr> items;
        QList<ConsultingCommentItemPtr> remarks;
        for (int i = 0; i < count; ++i) {
            items << ConsultingItem::initWithDict(fullRecord(i));
            remarks << ConsultingCommentItem::initWithDict({{"RemarkId", QString::number(i)}});
        }
        articles.appendInfoListWithArray(items);
        comments.appendInfoListWithArray(remarks);
        if (expected < 0) {
            // On an empty list the focus lookup also gives no record; it is checked only in this
            // case.
            QVERIFY(!articles.getConsultingItemWithIndex(index));
            QVERIFY(!articles.getAboutFocusConsultingItemWithIndex(index));
            QVERIFY(!comments.getConsultingItemWithIndex(index));
        } else {
            // Pointers are compared, so the clamped index must return the very object that was
            // appended.
            QVERIFY(articles.getConsultingItemWithIndex(index) == items[expected]);
            QVERIFY(comments.getConsultingItemWithIndex(index) == remarks[expected]);
            QCOMPARE(articles.getConsultingIndexWithItem(items[expected]), expected);
        }
        // An equal record that is not the listed object is not found.
        QCOMPARE(articles.getConsultingIndexWithItem(ConsultingItem::initWithDict(fullRecord(0))), -1);
        // A null record is never found, whether or not the list is empty.
        QCOMPARE(articles.getConsultingIndexWithItem(nullptr), -1);
    }

    // Inserted records go ahead of the existing ones in their given order, and inserting an empty
    // list changes nothing, so the order ends as a, b, c, x.
    void insertKeepsOrder()
    {
        JRCommentManger comments;
        auto make = [](const char *id) { return ConsultingCommentItem::initWithDict({{"RemarkId", id}}); };
        comments.appendInfoListWithArray({make("x")});
        comments.insertInfoListWithArray({make("a"), make("b"), make("c")});
        comments.insertInfoListWithArray({});
        QStringList ids;
        for (const auto &c : comments.InfoList())
            ids << c->RemarkId();
        QCOMPARE(ids, (QStringList{"a", "b", "c", "x"}));
        comments.clearInfoList();
        // numbersOfInfoCount returns an unsigned count, hence the 0u.
        QCOMPARE(comments.numbersOfInfoCount(), 0u);
    }

    void commentRecords_data()
    {
        QTest::addColumn<bool>("course");
        QTest::addColumn<QVariantMap>("dict");
        QTest::addColumn<QStringList>("expected"); // RemarkId, Remark, CreateDate, UserName, HeadImg

        // One record carries both key sets: the article reader uses Remark and UserName, the class
        // reader uses Comment and CreateUserName, and both share RemarkId, CreateDate and HeadImg.
        const QVariantMap both{{"RemarkId", "9"}, {"Remark", "cmVtYXJr"}, {"Comment", "Y29tbWVudA%%"},
                               {"CreateDate", "2026-12-01 10:00"}, {"UserName", "dXNlcg%%"},
                               {"CreateUserName", "Y3JlYXRvcg%%"}, {"HeadImg", "http://h/1.png"}};
        // Expected values equal the raw dict values, so neither reader decodes comment text or
        // user names.
        QTest::newRow("article comment")
            << false << both
            << QStringList{"9", "cmVtYXJr", "2026-12-01 10:00", "dXNlcg%%", "http://h/1.png"};
        QTest::newRow("class comment")
            << true << both
            << QStringList{"9", "Y29tbWVudA%%", "2026-12-01 10:00", "Y3JlYXRvcg%%", "http://h/1.png"};
        // A numeric RemarkId of 3 reads as "3", and every key that is absent gives a null string.
        QTest::newRow("missing keys") << false << QVariantMap{{"RemarkId", 3}}
                                      << QStringList{"3", QString(), QString(), QString(), QString()};
    }

    void commentRecords()
    {
        QFETCH(bool, course);
        QFETCH(QVariantMap, dict);
        QFETCH(QStringList, expected);
        const auto c = course ? ConsultingCommentItem::initWithLearnningOnlineDict(dict)
                              : ConsultingCommentItem::initWithDict(dict);
        const QStringList got{c->RemarkId(), c->Remark(), c->CreateDate(), c->UserName(), c->HeadImg()};
        QCOMPARE(got, expected);
        // Checked field by field because QCOMPARE on string lists does not tell a null entry from
        // an empty one.
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got[i].isNull(), expected[i].isNull());
    }
};

JR_TEST_MAIN(TstNewsModels)
#include "tst_news_models.moc"
