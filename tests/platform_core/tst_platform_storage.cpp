/*
 * Tests the user-defaults store and the file archiver. Defaults come from a singleton whose INI
 * file must lie inside the test's isolated profile; values are checked by opening that file with a
 * separate QSettings reader. Archives are written to temporary folders and read back. A file that
 * is damaged, foreign or missing must read as an invalid QVariant, and a failed write must leave
 * the earlier archive as it was.
 */
#include "platform/core/KeyedArchiver.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TestIsolation.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

class TestPlatformStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsLiveInTheIsolatedProfile();
    void defaultsPersistUnderExactKeys();
    void defaultsUnsetKeysReadAsNo();
    void defaultsRemoveAndInvalidValue();
    void archiveRoundTrip_data();
    void archiveRoundTrip();
    void archiveRejectsDamage_data();
    void archiveRejectsDamage();
    void archiveWriteFailureIsReported();
};

void TestPlatformStorage::defaultsLiveInTheIsolatedProfile()
{
    // The file must lie under both the isolated root and the app config location, so the tests
    // never touch the real profile.
    const QString file = jr::UserDefaults::standard().fileName();
    QVERIFY(file.startsWith(jr::test::IsolatedEnvironment::root()));
    QVERIFY(file.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
}

void TestPlatformStorage::defaultsPersistUnderExactKeys()
{
    auto &defaults = jr::UserDefaults::standard();
    // The keys are checked verbatim in the file, spelling included.
    defaults.setBool(QStringLiteral("userFistLogin"), true);
    defaults.setObject(QStringLiteral("UserName"), QStringLiteral("张三"));
    defaults.setObject(QStringLiteral("ids"), QStringList{QStringLiteral("1"), QStringLiteral("2")});
    // Flushes to disk before the separate reader opens the file.
    defaults.synchronize();

    // A fresh reader of the file sees the same keys and values, as a next launch would.
    QSettings reader(defaults.fileName(), QSettings::IniFormat);
    QVERIFY(reader.childKeys().contains(QStringLiteral("userFistLogin")));
    QCOMPARE(reader.value(QStringLiteral("userFistLogin")).toBool(), true);
    QCOMPARE(reader.value(QStringLiteral("UserName")).toString(), QStringLiteral("张三"));
    QCOMPARE(reader.value(QStringLiteral("ids")).toStringList(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

void TestPlatformStorage::defaultsUnsetKeysReadAsNo()
{
    auto &defaults = jr::UserDefaults::standard();
    // An unset key reads as false, and as an invalid variant.
    QCOMPARE(defaults.boolForKey(QStringLiteral("neverWritten")), false);
    QVERIFY(!defaults.objectForKey(QStringLiteral("neverWritten")).isValid());
}

void TestPlatformStorage::defaultsRemoveAndInvalidValue()
{
    auto &defaults = jr::UserDefaults::standard();
    defaults.setObject(QStringLiteral("temp"), 5);
    QCOMPARE(defaults.objectForKey(QStringLiteral("temp")).toInt(), 5);
    defaults.removeObjectForKey(QStringLiteral("temp"));
    QVERIFY(!defaults.objectForKey(QStringLiteral("temp")).isValid());
    defaults.setObject(QStringLiteral("temp"), 5);
    // Storing an invalid variant works as a removal.
    defaults.setObject(QStringLiteral("temp"), QVariant());
    QVERIFY(!defaults.objectForKey(QStringLiteral("temp")).isValid());
}

void TestPlatformStorage::archiveRoundTrip_data()
{
    QTest::addColumn<QVariant>("root");
    QVariantMap article{{QStringLiteral("InfoId"), QStringLiteral("42")},
                        {QStringLiteral("Title"), QStringLiteral("基金从业资格考试")},
                        {QStringLiteral("Count"), 7}};
    QTest::newRow("map") << QVariant(article);
    QTest::newRow("list of maps") << QVariant(QVariantList{article, article});
    // The explicit length of 3 keeps the leading NUL byte and the 0xff byte.
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3));
    QTest::newRow("empty list") << QVariant(QVariantList{});
}

void TestPlatformStorage::archiveRoundTrip()
{
    QFETCH(QVariant, root);
    QTemporaryDir dir;
    // The nested folders do not exist yet; archiving has to create them.
    const QString path = dir.filePath(QStringLiteral("nested/folder/list.archive"));
    QVERIFY(jr::KeyedArchiver::archiveRootObject(root, path));
    QCOMPARE(jr::KeyedArchiver::unarchiveObjectWithFile(path), root);
}

void TestPlatformStorage::archiveRejectsDamage_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("truncated") << 0;
    QTest::newRow("flipped payload byte") << 1;
    QTest::newRow("foreign file") << 2;
    QTest::newRow("empty file") << 3;
    QTest::newRow("trailing garbage") << 4;
}

void TestPlatformStorage::archiveRejectsDamage()
{
    QFETCH(int, damage);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.archive"));
    QVariantMap root{{QStringLiteral("Title"), QStringLiteral("一篇资讯的标题")}};
    QVERIFY(jr::KeyedArchiver::archiveRootObject(root, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    switch (damage) {
    case 0: bytes.chop(5); break;
    // XOR with 0x5a changes bits in the third byte from the end, inside the payload.
    case 1: bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x5a); break;
    case 2: bytes = "<?xml version=\"1.0\"?><plist/>"; break;
    case 3: bytes.clear(); break;
    case 4: bytes.append("junk"); break;
    }
    // Truncate makes shorter content, such as the chopped or cleared cases, replace the file
    // completely.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    QVERIFY(!jr::KeyedArchiver::unarchiveObjectWithFile(path).isValid());
}

void TestPlatformStorage::archiveWriteFailureIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.archive"));
    QVERIFY(jr::KeyedArchiver::archiveRootObject(QStringLiteral("old"), path));
    // A path below a plain file cannot be written: failure, not a silent success.
    QVERIFY(!jr::KeyedArchiver::archiveRootObject(QStringLiteral("new"), path + QStringLiteral("/child")));
    // An empty path is also reported as a failure.
    QVERIFY(!jr::KeyedArchiver::archiveRootObject(QStringLiteral("new"), QString()));
    // The failed writes above left the earlier "old" archive untouched.
    QCOMPARE(jr::KeyedArchiver::unarchiveObjectWithFile(path).toString(), QStringLiteral("old"));
    QVERIFY(!jr::KeyedArchiver::unarchiveObjectWithFile(dir.filePath(QStringLiteral("missing"))).isValid());
}

JR_TEST_MAIN(TestPlatformStorage)
#include "tst_platform_storage.moc"
