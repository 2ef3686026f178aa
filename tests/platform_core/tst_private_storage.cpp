// What the app keeps on disk: archives that cannot harm it, files that only the
// user can read, a log that does not grow for ever.
#include "platform/core/Analytics.h"
#include "platform/core/AppConfig.h"
#include "platform/core/PushKit.h"
#include "platform/core/SocialShare.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/PrivateDatabase.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TestIsolation.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextFormat>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <thread>

namespace {

// An archive file around a payload, with a checksum that matches.
void writeArchive(const QString &path, const QByteArray &payload)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(payload.constData()), uInt(payload.size())));
    out << quint32(0x4A524B41) << quint32(1) << crc << payload;
}

// Lists inside lists, `depth` deep, as QDataStream writes a QVariantList.
QByteArray nestedLists(int depth)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    for (int i = 0; i < depth; ++i)
        out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
    out << quint32(QMetaType::QString) << qint8(0) << QStringLiteral("底");
    return payload;
}

// A text format (one of Qt's own types) whose one property is `value`, a
// variant already in its stream form.
QByteArray textFormatHolding(const QByteArray &value)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(QMetaType::QTextFormat) << qint8(0) << qint32(QTextFormat::CharFormat) << quint32(1)
        << qint32(QTextFormat::UserProperty);
    return payload + value;
}

QFileDevice::Permissions others()
{
    return QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
}

} // namespace

class TestPrivateStorage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void archiveRoundTrip();
    void craftedTextFormatIsReal();
    void hostileArchiveIsSetAside_data();
    void hostileArchiveIsSetAside();
    void valuesReadFromOtherStores();
    void filesAreTheUsersAlone();
    void analyticsLogRotates();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void writesNeverGoThroughALink_data();
    void writesNeverGoThroughALink();
    void ownWritersReplaceWhatWasPlanted_data();
    void ownWritersReplaceWhatWasPlanted();
    void readersSetAsideWhatWasPlanted_data();
    void readersSetAsideWhatWasPlanted();
    void aFileOfAnotherUserOrOpenToOthers_data();
    void aFileOfAnotherUserOrOpenToOthers();
    void aFolderOfTheAppsLinkedElsewhere_data();
    void aFolderOfTheAppsLinkedElsewhere();
    void aFolderLinkedWhileRunningIsNotFollowed_data();
    void aFolderLinkedWhileRunningIsNotFollowed();
    void aDatabaseIsNeverOpenedThroughALink_data();
    void aDatabaseIsNeverOpenedThroughALink();
    void aDatabaseClosedLastRemovesOnlyItsOwnSharedMemory();
    void whatIsKeptBesideADatabaseIsNeverAPipe_data();
    void whatIsKeptBesideADatabaseIsNeverAPipe();
    void eachCopySetAsideIsKept();
    void foldersMadeAreOwnerOnly();
};

namespace {

// Puts `kind` where path is: a link to victim, a link to nowhere, a FIFO, a folder,
// or a 200 MB file (sparse).
bool plant(const QString &kind, const QString &path, const QString &victim)
{
    QDir(path).removeRecursively();
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (kind == QLatin1String("link"))
        return QFile::link(victim, path);
    if (kind == QLatin1String("dangling"))
        return QFile::link(victim + QStringLiteral(".nowhere"), path);
    if (kind == QLatin1String("zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path + QStringLiteral("/inner"));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(200 * 1024 * 1024);
}

bool isOwnRegular(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0;
}

// A folder of the app's that a test replaced by a link, with the link, the copy set
// aside and the folder moved away for it.
void removeLinkedFolder(const QString &folder)
{
    QFile::remove(folder + QStringLiteral(".unreadable"));
    QFile::remove(folder);
    QDir(folder).removeRecursively();
    QDir(folder + QStringLiteral(".moved")).removeRecursively();
}

// Runs the statements on the SQLite file at path through a plain connection of its own.
bool onDatabase(const QString &path, const QStringList &statements)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &sql : statements)
            ok = ok && QSqlQuery(db).exec(sql);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    return ok;
}

} // namespace

using jr::PrivateFiles::ReadStatus;

void TestPrivateStorage::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("regular") << "regular" << int(ReadStatus::Ok);
    QTest::newRow("missing") << "missing" << int(ReadStatus::Missing);
    QTest::newRow("link to a regular file") << "link" << int(ReadStatus::NotRegular);
    QTest::newRow("link to /dev/zero") << "zero" << int(ReadStatus::NotRegular);
    QTest::newRow("FIFO") << "fifo" << int(ReadStatus::NotRegular);
    QTest::newRow("folder") << "folder" << int(ReadStatus::NotRegular);
    QTest::newRow("larger than the bound") << "large" << int(ReadStatus::TooLarge);
}

// A planted FIFO must not block the reader, nor a link to a device fill memory.
void TestPrivateStorage::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real"));
    {
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("12345678");
    }
    const QString path = dir.filePath(QStringLiteral("cache"));
    if (kind == QLatin1String("regular") || kind == QLatin1String("large"))
        QVERIFY(QFile::copy(real, path));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(real, path));
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    QByteArray data("left over");
    const qint64 bound = kind == QLatin1String("large") ? 7 : 8;
    QCOMPARE(int(jr::PrivateFiles::readRegular(path, bound, &data)), status);
    QCOMPARE(data, status == int(ReadStatus::Ok) ? QByteArray("12345678") : QByteArray());

    // The app's own readers also move what they cannot read out of the way.
    const bool planted = status == int(ReadStatus::NotRegular) || status == int(ReadStatus::TooLarge);
    QCOMPARE(jr::PrivateFiles::readOrSetAside(path, bound, &data), status == int(ReadStatus::Ok));
    QCOMPARE(data, status == int(ReadStatus::Ok) ? QByteArray("12345678") : QByteArray());
    const QString aside = path + QStringLiteral(".unreadable");
    QCOMPARE(QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(), planted);
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), status == int(ReadStatus::Ok));
}

void TestPrivateStorage::writesNeverGoThroughALink_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("write") << int(QIODevice::WriteOnly) << QByteArray("two");
    QTest::newRow("append") << int(QIODevice::WriteOnly | QIODevice::Append) << QByteArray("one!!two");
    QTest::newRow("truncate") << int(QIODevice::ReadWrite | QIODevice::Truncate) << QByteArray("two");
    QTest::newRow("read and write") << int(QIODevice::ReadWrite) << QByteArray("two!!");
}

void TestPrivateStorage::writesNeverGoThroughALink()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, second);
    const auto openMode = QIODevice::OpenMode(mode);
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QString link = dir.filePath(QStringLiteral("analytics.log"));
    QVERIFY(QFile::link(victim, link));
    QFile file;
    QVERIFY(!jr::PrivateFiles::openRegular(file, link, openMode));
    QVERIFY(!file.isOpen());
    QFile check(victim);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("keep"));

    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!jr::PrivateFiles::openRegular(file, fifo, openMode));

    // A file of its own is made owner-only and written as asked.
    const QString own = dir.filePath(QStringLiteral("own"));
    QVERIFY(jr::PrivateFiles::openRegular(file, own, openMode));
    QCOMPARE(file.write("one!!"), qint64(5));
    file.close();
    QCOMPARE(QFileInfo(own).permissions() & others(), QFileDevice::Permissions());
    QVERIFY(jr::PrivateFiles::openRegular(file, own, openMode));
    file.write("two");
    file.close();
    QFile back(own);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), second);
}

void TestPrivateStorage::archiveRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("news.archive"));
    QVariantMap item{{QStringLiteral("Title"), QStringLiteral("资讯")},
                     {QStringLiteral("Count"), 12},
                     {QStringLiteral("Picture"), QByteArray(2048, '\x7f')},
                     {QStringLiteral("When"), QDateTime(QDate(2026, 12, 12), QTime(8, 30), Qt::UTC)},
                     {QStringLiteral("Tags"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
                     {QStringLiteral("Extra"), QVariantHash{{QStringLiteral("x"), 1.5}, {QStringLiteral("y"), true}}},
                     {QStringLiteral("Nothing"), QVariant()}};
    const QVariantList root{item, QVariantList{QVariantList{QStringLiteral("深")}}, 7};
    QVERIFY(jr::KeyedArchiver::archiveRootObject(root, path));
    QCOMPARE(jr::KeyedArchiver::unarchiveObjectWithFile(path), QVariant(root));
    QVERIFY(QFileInfo::exists(path));
}

void TestPrivateStorage::hostileArchiveIsSetAside_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("validChecksum");
    // Deep enough to overflow the stack of a recursive reader.
    QTest::newRow("200000 nested lists") << nestedLists(200000) << true;
    QTest::newRow("100 nested lists") << nestedLists(100) << true;
    QByteArray hugeCount;
    {
        QDataStream out(&hugeCount, QIODevice::WriteOnly);
        out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0xFFFFFFF0);
    }
    QTest::newRow("list claiming 4 billion items") << hugeCount << true;
    QTest::newRow("damaged") << QByteArray("\x00\x00\x00\x09\x00\x00\x00\x00\x02", 9) << false;
    // Qt's own reader of a text format reads its properties with no depth bound.
    QTest::newRow("text format holding 300000 nested lists") << textFormatHolding(nestedLists(300000)) << true;
    QTest::newRow("text format, shallow") << textFormatHolding(nestedLists(1)) << true;
    QByteArray variantInVariant;
    {
        QDataStream out(&variantInVariant, QIODevice::WriteOnly);
        out << quint32(QMetaType::QVariant) << qint8(0);
    }
    QTest::newRow("variant in a variant") << variantInVariant + nestedLists(300000) << true;
    QByteArray hugeStringList;
    {
        QDataStream out(&hugeStringList, QIODevice::WriteOnly);
        out << quint32(QMetaType::QStringList) << qint8(0) << quint32(0xFFFFFFF0);
    }
    QTest::newRow("string list claiming 4 billion strings") << hugeStringList << true;
}

// The crafted text format above is what Qt itself reads as one.
void TestPrivateStorage::craftedTextFormatIsReal()
{
    QDataStream in(textFormatHolding(nestedLists(2)));
    in.setVersion(QDataStream::Qt_6_4);
    QVariant value;
    in >> value;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(value.typeId(), QMetaType::fromType<QTextFormat>().id());
    const QVariant property = value.value<QTextFormat>().property(QTextFormat::UserProperty);
    QCOMPARE(property, QVariant(QVariantList{QVariantList{QStringLiteral("底")}}));
}

void TestPrivateStorage::hostileArchiveIsSetAside()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, validChecksum);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cache.archive"));
    writeArchive(path, payload);
    if (!validChecksum) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(file.size() - 1);
        file.write("\x01");
    }
    QVERIFY(!jr::KeyedArchiver::unarchiveObjectWithFile(path).isValid());
    // The next start finds no file to trip over; the bad one is kept aside.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QFileInfo::exists(path + QStringLiteral(".unreadable")));
    QVERIFY(!jr::KeyedArchiver::unarchiveObjectWithFile(path).isValid());
    // A good archive takes its place normally.
    QVERIFY(jr::KeyedArchiver::archiveRootObject(QVariantList{1, 2}, path));
    QCOMPARE(jr::KeyedArchiver::unarchiveObjectWithFile(path), QVariant(QVariantList{1, 2}));
}

// Database blobs of archived values use the same bounded reader.
void TestPrivateStorage::valuesReadFromOtherStores()
{
    const QVariantMap record{{QStringLiteral("_QuestionId"), qlonglong(9001)},
                             {QStringLiteral("_Main"), QStringLiteral("下列关于基金的说法正确的是")},
                             {QStringLiteral("_Score"), 1.5},
                             {QStringLiteral("_ChildQuestions"), QVariantList{}}};
    QByteArray blob;
    {
        QDataStream out(&blob, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(7) << QVariant(QVariantList{record, record});
    }
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 header = 0;
    in >> header;
    QVariant value;
    QVERIFY(jr::KeyedArchiver::readValue(in, &value));
    QCOMPARE(value, QVariant(QVariantList{record, record}));
    QVERIFY(in.atEnd());

    QDataStream deep(textFormatHolding(nestedLists(300000)));
    deep.setVersion(QDataStream::Qt_6_4);
    QVERIFY(!jr::KeyedArchiver::readValue(deep, &value));
    QCOMPARE(deep.status(), QDataStream::ReadCorruptData);
}

// The settings file holds ID number, phone and address.
void TestPrivateStorage::filesAreTheUsersAlone()
{
    jr::UserDefaults &defaults = jr::UserDefaults::standard();
    defaults.setObject(QStringLiteral("JRUserCIDNum"), QStringLiteral("110101199001011234"));
    defaults.synchronize();
    const QFileInfo settings(defaults.fileName());
    QVERIFY(settings.exists());
    QCOMPARE(settings.permissions() & others(), QFileDevice::Permissions());

    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString archive = QDir(dataDir).filePath(QStringLiteral("Documents/user.archive"));
    QVERIFY(jr::KeyedArchiver::archiveRootObject(QVariantMap{{QStringLiteral("Mobile"), QStringLiteral("13800000000")}}, archive));
    QCOMPARE(QFileInfo(archive).permissions() & others(), QFileDevice::Permissions());
    QCOMPARE(QFileInfo(QFileInfo(archive).absolutePath()).permissions() & others(), QFileDevice::Permissions());

    jr::Analytics::shared().startWithAppKey(QStringLiteral("test-key"));
    jr::Analytics::shared().event(QStringLiteral("open"));
    QCOMPARE(QFileInfo(jr::Analytics::logFilePath()).permissions() & others(), QFileDevice::Permissions());
}

void TestPrivateStorage::analyticsLogRotates()
{
    jr::Analytics &analytics = jr::Analytics::shared();
    analytics.startWithAppKey(QStringLiteral("test-key"));
    const QString log = jr::Analytics::logFilePath();
    QFile::remove(log + QStringLiteral(".1"));
    {
        // A log of a little over 1 MB, as months of use leave it.
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray line = "2026-12-12T08:00:00.000Z\tevent\tpage\tlabel\n";
        while (file.size() <= 1024 * 1024)
            file.write(line);
    }
    analytics.event(QStringLiteral("rotate-me"));
    QVERIFY(QFileInfo(log + QStringLiteral(".1")).size() > 1024 * 1024);
    QFile current(log);
    QVERIFY(current.open(QIODevice::ReadOnly));
    const QByteArray text = current.readAll();
    QVERIFY(text.size() < 1024);
    QVERIFY(text.contains("rotate-me"));
}

void TestPrivateStorage::ownWritersReplaceWhatWasPlanted_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("kind");
    for (const char *writer : {"archive", "analytics log", "push statistics", "plain write"}) {
        for (const char *kind : {"link", "dangling", "fifo", "folder"})
            QTest::addRow("%s, %s", writer, kind) << QString::fromLatin1(writer) << QString::fromLatin1(kind);
    }
}

// Where the app writes its own files, a link put there is replaced, never written
// through (nor made owner-only in the target's place), and a FIFO or a folder gives way.
void TestPrivateStorage::ownWritersReplaceWhatWasPlanted()
{
    QFETCH(QString, writer);
    QFETCH(QString, kind);
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther));
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString path;
    std::function<void()> write;
    if (writer == QLatin1String("archive")) {
        path = QDir(dataDir).filePath(QStringLiteral("Documents/planted.archive"));
        write = [&] { QVERIFY(jr::KeyedArchiver::archiveRootObject(QVariantList{1, 2}, path)); };
    } else if (writer == QLatin1String("analytics log")) {
        path = jr::Analytics::logFilePath();
        jr::Analytics::shared().startWithAppKey(QStringLiteral("test-key"));
        write = [] { jr::Analytics::shared().event(QStringLiteral("planted")); };
    } else if (writer == QLatin1String("push statistics")) {
        path = jr::PushKit::statisticsFile();
        write = [] { jr::PushKit::shared().handleNotification(QVariantMap{{QStringLiteral("Type"), QStringLiteral("1")}}); };
    } else {
        path = QDir(dataDir).filePath(QStringLiteral("plain.bin"));
        write = [&] { QVERIFY(jr::PrivateFiles::writeRegular(path, "fresh")); };
    }
    QVERIFY(plant(kind, path, victim));
    write();
    QVERIFY(isOwnRegular(path));
    QFile check(victim);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("keep"));
    QVERIFY(QFileInfo(victim).permissions() & QFileDevice::ReadOther);
    QVERIFY(!QFileInfo::exists(victim + QStringLiteral(".nowhere")));
    if (writer == QLatin1String("archive"))
        QCOMPARE(jr::KeyedArchiver::unarchiveObjectWithFile(path), QVariant(QVariantList{1, 2}));
}

void TestPrivateStorage::readersSetAsideWhatWasPlanted_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("kind");
    for (const char *reader : {"share bindings", "configuration"}) {
        for (const char *kind : {"fifo", "zero", "folder", "huge"})
            QTest::addRow("%s, %s", reader, kind) << QString::fromLatin1(reader) << QString::fromLatin1(kind);
    }
}

// A FIFO, a device or a huge file where a reader looks neither blocks it nor fills
// memory. What is the app's own is set aside; the installed configuration is only
// passed over, with the built-in values in its place.
void TestPrivateStorage::readersSetAsideWhatWasPlanted()
{
    QFETCH(QString, reader);
    QFETCH(QString, kind);
    if (reader == QLatin1String("share bindings")) {
        const QString path = jr::SocialShare::shared().bindingsFile();
        QVERIFY(plant(kind, path, path));
        jr::SocialShare::shared().reload();
        QVERIFY(!jr::SocialShare::shared().hasAuthorized(jr::SocialShare::TencentWeibo));
        QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
        const QString aside = path + QStringLiteral(".unreadable");
        QVERIFY(QFileInfo::exists(aside) || QFileInfo(aside).isSymLink());
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("jrapp.conf"));
    QVERIFY(plant(kind, path, path));
    jr::AppConfig::overridePath(path);
    QCOMPARE(jr::AppConfig::value(QStringLiteral("server/baseUrl"), QStringLiteral("built-in")).toString(),
             QStringLiteral("built-in"));
    jr::AppConfig::overridePath(QString());
}

void TestPrivateStorage::aFileOfAnotherUserOrOpenToOthers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("foreign");
    for (const char *file : {"archive", "analytics log"}) {
        QTest::addRow("%s of another user", file) << QString::fromLatin1(file) << true;
        QTest::addRow("%s open to others", file) << QString::fromLatin1(file) << false;
    }
}

// One of the app's files owned by another user (put there by them, or left by another
// account) is set aside, never read nor added to; one of the user's that others may
// read or write is closed to them as it is used.
void TestPrivateStorage::aFileOfAnotherUserOrOpenToOthers()
{
    QFETCH(QString, file);
    QFETCH(bool, foreign);
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString path;
    std::function<bool()> use;
    if (file == QLatin1String("archive")) {
        path = QDir(dataDir).filePath(QStringLiteral("Documents/held.archive"));
        QVERIFY(jr::KeyedArchiver::archiveRootObject(QVariantList{1, 2}, path));
        use = [&] { return jr::KeyedArchiver::unarchiveObjectWithFile(path) == QVariant(QVariantList{1, 2}); };
    } else {
        path = jr::Analytics::logFilePath();
        jr::Analytics::shared().startWithAppKey(QStringLiteral("test-key"));
        jr::Analytics::shared().event(QStringLiteral("first"));
        // What the app adds goes to a log of its own, never into the other user's file.
        use = [&] {
            jr::Analytics::shared().event(QStringLiteral("second"));
            QFile log(path);
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("first");
        };
    }
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    QVERIFY(QFileInfo(path).isFile());
    if (foreign && ::chown(QFile::encodeName(path).constData(), 4321, 4321) != 0)
        QSKIP("files of another user can be made by root only");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);

    QCOMPARE(use(), !foreign);
    if (foreign) {
        QVERIFY(QFileInfo(aside).isFile());
        QCOMPARE(QFileInfo(aside).ownerId(), uint(4321));
    } else {
        QVERIFY(!QFileInfo::exists(aside));
    }
    const QFileInfo now(path);
    if (now.exists()) {
        QCOMPARE(now.ownerId(), uint(::geteuid()));
        QCOMPARE(now.permissions() & others(), QFileDevice::Permissions());
    }
    QFile::remove(aside);
}

void TestPrivateStorage::aFolderOfTheAppsLinkedElsewhere_data()
{
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("folder");
    for (const char *use : {"archive written", "archive read", "picture cached", "folder made"}) {
        QTest::addRow("%s, data subfolder", use) << QString::fromLatin1(use) << QStringLiteral("data/Documents/users");
        QTest::addRow("%s, cache subfolder", use) << QString::fromLatin1(use) << QStringLiteral("cache/images");
    }
}

// A folder inside the app's own replaced by a link to a folder elsewhere: nothing is
// written there nor read from there. The link is set aside (what it points at stays as
// it was) and a folder of the app's own takes its place.
void TestPrivateStorage::aFolderOfTheAppsLinkedElsewhere()
{
    QFETCH(QString, use);
    QFETCH(QString, folder);
    const QString root = QStandardPaths::writableLocation(folder.startsWith(QLatin1String("data"))
                                                              ? QStandardPaths::AppDataLocation
                                                              : QStandardPaths::CacheLocation);
    const QString linked = QDir(root).filePath(folder.section(QLatin1Char('/'), 1));
    QDir(linked).removeRecursively();
    QFile::remove(linked);
    QVERIFY(QDir().mkpath(QFileInfo(linked).absolutePath()));
    QTemporaryDir elsewhere;
    const QString there = elsewhere.filePath(QStringLiteral("held.archive"));
    QVERIFY(jr::KeyedArchiver::archiveRootObject(QVariantList{7}, there));
    QVERIFY(QFile::link(elsewhere.path(), linked));
    const QStringList before = QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden);
    const QString path = QDir(linked).filePath(QStringLiteral("held.archive"));

    if (use == QLatin1String("archive written"))
        QVERIFY(jr::KeyedArchiver::archiveRootObject(QVariantList{1, 2}, path));
    else if (use == QLatin1String("archive read"))
        QVERIFY(!jr::KeyedArchiver::unarchiveObjectWithFile(path).isValid());
    else if (use == QLatin1String("picture cached"))
        QVERIFY(jr::PrivateFiles::writeRegular(QDir(linked).filePath(QStringLiteral("0a1b")), "png", jr::PrivateFiles::Sync::Unsynced));
    else
        QVERIFY(jr::PrivateFiles::makeDir(QDir(linked).filePath(QStringLiteral("inner"))));

    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(jr::KeyedArchiver::unarchiveObjectWithFile(there), QVariant(QVariantList{7}));
    QVERIFY(QFileInfo(linked + QStringLiteral(".unreadable")).isSymLink());
    const QFileInfo now(linked);
    QVERIFY(!now.exists() || (now.isDir() && !now.isSymLink()));
    if (use == QLatin1String("archive written"))
        QCOMPARE(jr::KeyedArchiver::unarchiveObjectWithFile(path), QVariant(QVariantList{1, 2}));
    QFile::remove(linked + QStringLiteral(".unreadable"));
    QDir(linked).removeRecursively();
}

// Damaged twice in a row, a file keeps both damaged copies to be looked at; the
// copies are bounded, so a file damaged at every start does not fill the disk.
// A folder of the app's, made and used, then replaced by a link while the app runs:
// no file is opened through the link, to read or to write, and nothing where it points
// changes. The link goes aside and the next write makes a folder of the app's own.
void TestPrivateStorage::aFolderLinkedWhileRunningIsNotFollowed_data()
{
    QTest::addColumn<QString>("use");
    for (const char *use : {"appended", "written", "read", "read in the folder held", "removed", "replaced whole"})
        QTest::newRow(use) << QString::fromLatin1(use);
}

void TestPrivateStorage::aFolderLinkedWhileRunningIsNotFollowed()
{
    QFETCH(QString, use);
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString folder = QDir(root).filePath(QStringLiteral("Documents/users/u7"));
    const QString path = QDir(folder).filePath(QStringLiteral("notes.log"));
    QVERIFY(jr::PrivateFiles::makeDir(folder));
    QVERIFY(jr::PrivateFiles::writeRegular(path, "own"));
    const auto cleanUp = qScopeGuard([&] { removeLinkedFolder(folder); });

    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("notes.log"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the user's own");
    }
    // A cache's folder, held open from its first file read.
    jr::PrivateFiles::Folder held;
    QByteArray read;
    if (use == QLatin1String("read in the folder held")) {
        QVERIFY(held.readOrSetAside(path, 1024, &read));
        QCOMPARE(read, QByteArray("own"));
    }
    QVERIFY(QFile::rename(folder, folder + QStringLiteral(".moved")));
    QVERIFY(QFile::link(elsewhere.path(), folder));

    QFile file;
    if (use == QLatin1String("appended")) {
        QVERIFY(!jr::PrivateFiles::openRegular(file, path, QIODevice::WriteOnly | QIODevice::Append)
                || file.write("more") == 4);
    } else if (use == QLatin1String("written")) {
        QVERIFY(!jr::PrivateFiles::openRegular(file, path, QIODevice::WriteOnly) || file.write("more") == 4);
    } else if (use == QLatin1String("read")) {
        QCOMPARE(jr::PrivateFiles::readRegular(path, 1024, &read), jr::PrivateFiles::ReadStatus::Missing);
    } else if (use == QLatin1String("read in the folder held")) {
        QVERIFY(!held.readOrSetAside(path, 1024, &read));
    } else if (use == QLatin1String("removed")) {
        QVERIFY(jr::PrivateFiles::removeFile(path));
    } else {
        QVERIFY(jr::PrivateFiles::writeRegular(path, "new"));
        QCOMPARE(jr::PrivateFiles::readRegular(path, 1024, &read), jr::PrivateFiles::ReadStatus::Ok);
        QCOMPARE(read, QByteArray("new"));
    }
    file.close();

    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("notes.log")});
    QFile check(victim);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("the user's own"));
    QVERIFY(!read.contains("the user's own"));
    QVERIFY(QFileInfo(folder + QStringLiteral(".unreadable")).isSymLink());
    QVERIFY(!QFileInfo(folder).isSymLink());
}

void TestPrivateStorage::aDatabaseIsNeverOpenedThroughALink_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("as the file") << QStringLiteral("file");
    QTest::newRow("as its folder") << QStringLiteral("folder");
    QTest::newRow("as its folder, once open") << QStringLiteral("folder once open");
}

// A database of the app's, named through its folder held open: nothing is opened through
// a link planted as the file or as its folder, also once it is open (its journal is made
// later, in the folder it was opened in), and what the link points at stays as it was.
void TestPrivateStorage::aDatabaseIsNeverOpenedThroughALink()
{
    QFETCH(QString, planted);
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("Documents/records"));
    const QString path = QDir(folder).filePath(QStringLiteral("records.sqlite"));
    QVERIFY(jr::PrivateFiles::makeDir(folder));
    const auto cleanUp = qScopeGuard([&] { removeLinkedFolder(folder); });
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("records.sqlite"));
    QVERIFY(onDatabase(victim, {QStringLiteral("create table t (a integer)"), QStringLiteral("insert into t values (1)")}));
    QVERIFY(onDatabase(path, {QStringLiteral("create table t (a integer)")}));
    QByteArray before;
    QCOMPARE(jr::PrivateFiles::readRegular(victim, 1 << 20, &before), ReadStatus::Ok);

    const auto plantFolder = [&] {
        return QFile::rename(folder, folder + QStringLiteral(".moved")) && QFile::link(elsewhere.path(), folder);
    };
    const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System).size(); };
    const qsizetype filesBefore = openFiles();
    bool opened = false;
    bool wrote = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("held"));
        db.setDatabaseName(jr::PrivateDatabase::name(path));
        db.setConnectOptions(jr::PrivateDatabase::connectOptions(QString()));
        if (planted == QLatin1String("file"))
            QVERIFY(QFile::remove(path) && QFile::link(victim, path));
        else if (planted == QLatin1String("folder"))
            QVERIFY(plantFolder());
        opened = db.open();
        // The journal stays once made, where it was made.
        if (opened && planted == QLatin1String("folder once open")) {
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=PERSIST")));
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("select count(*) from t")));
            QVERIFY(plantFolder());
        }
        wrote = opened && QSqlQuery(db).exec(QStringLiteral("insert into t values (2)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("held"));
    // Every folder held for the file is let go with it.
    QCOMPARE(openFiles(), filesBefore);

    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("records.sqlite")});
    QByteArray after;
    QCOMPARE(jr::PrivateFiles::readRegular(victim, 1 << 20, &after), ReadStatus::Ok);
    QVERIFY(after == before);
    if (planted == QLatin1String("folder once open")) {
        // Written in the app's own file, in the folder it was opened in.
        QVERIFY(wrote);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral(".moved/records.sqlite-journal")));
    } else {
        QVERIFY(!opened && !wrote);
    }
}

// Two connections on a database of the app's share its memory, named through the folder
// the first one holds. The first closed and its folder's number taken by another folder,
// the last to close removes the file's own, never one of that name in the other folder.
void TestPrivateStorage::aDatabaseClosedLastRemovesOnlyItsOwnSharedMemory()
{
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("Documents/shared"));
    const QString path = QDir(folder).filePath(QStringLiteral("records.sqlite"));
    QVERIFY(jr::PrivateFiles::makeDir(folder));
    const auto cleanUp = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("records.sqlite-shm"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the user's own");
    }
    // The folders this process holds open at `folder`, by number.
    const auto heldFolders = [&] {
        QSet<int> found;
        const QString real = QFileInfo(folder).canonicalFilePath();
        for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
            if (QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd) == real)
                found.insert(fd.toInt());
        }
        return found;
    };
    const QSet<int> before = heldFolders();
    const auto connect = [&](const QString &connection) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(jr::PrivateDatabase::name(path));
        db.setConnectOptions(jr::PrivateDatabase::connectOptions(QString()));
        if (!db.open())
            return false;
        for (const char *sql : {"PRAGMA journal_mode=WAL", "create table if not exists t (a integer)",
                                "insert into t values (1)"}) {
            if (!QSqlQuery(db).exec(QString::fromLatin1(sql)))
                return false;
        }
        return true;
    };
    const auto disconnect = [](const QString &connection) {
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    };
    QVERIFY(connect(QStringLiteral("first")));
    const QSet<int> firsts = heldFolders() - before;
    QCOMPARE(firsts.size(), 1);
    const int first = *firsts.begin();
    QVERIFY(connect(QStringLiteral("second")));
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-shm")));
    disconnect(QStringLiteral("first"));
    // Its number, once free, goes to the next folder opened.
    int other = -1;
    if (::fcntl(first, F_GETFD) == -1) {
        const int opened = ::open(QFile::encodeName(elsewhere.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(opened >= 0);
        other = opened == first ? opened : ::dup2(opened, first);
        if (opened != first)
            ::close(opened);
        QCOMPARE(other, first);
    }
    disconnect(QStringLiteral("second"));
    if (other >= 0)
        ::close(other);
    QVERIFY(QFileInfo::exists(victim));
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-shm")));
    QCOMPARE(heldFolders(), before);
}

void TestPrivateStorage::whatIsKeptBesideADatabaseIsNeverAPipe_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("log");
    QTest::newRow("journal") << QStringLiteral("-journal") << false;
    QTest::newRow("log") << QStringLiteral("-wal") << true;
    QTest::newRow("shared memory") << QStringLiteral("-shm") << true;
}

// A FIFO planted where SQLite keeps a database's journal, log or shared memory: a write
// to the app's database is refused at once, never waits on the FIFO nor goes into it.
void TestPrivateStorage::whatIsKeptBesideADatabaseIsNeverAPipe()
{
    QFETCH(QString, suffix);
    QFETCH(bool, log);
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("Documents/piped"));
    const QString path = QDir(folder).filePath(QStringLiteral("records.sqlite"));
    const QByteArray fifo = QFile::encodeName(path + suffix);
    QVERIFY(jr::PrivateFiles::makeDir(folder));
    const auto cleanUp = qScopeGuard([&] { QDir(folder).removeRecursively(); });
    QVERIFY(onDatabase(path, {QStringLiteral("create table t (a integer)"),
                              log ? QStringLiteral("PRAGMA journal_mode=WAL") : QStringLiteral("select 1")}));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    std::atomic<int> wrote{-1};
    std::thread writer([&] {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("piped"));
            db.setDatabaseName(jr::PrivateDatabase::name(path));
            db.setConnectOptions(jr::PrivateDatabase::connectOptions(QString()));
            ok = db.open() && QSqlQuery(db).exec(QStringLiteral("insert into t values (1)"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("piped"));
        wrote = ok ? 1 : 0;
    });
    const bool settled = QTest::qWaitFor([&] { return wrote >= 0; }, 10000);
    // One caught on the FIFO is fed until it gives up, so the test can end.
    while (wrote < 0) {
        const int end = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (end >= 0) {
            const QByteArray noise(4096, '\x5a');
            while (::write(end, noise.constData(), size_t(noise.size())) > 0) {
            }
            ::close(end);
        }
        QTest::qWait(50);
    }
    writer.join();
    QVERIFY(settled);
    QCOMPARE(wrote.load(), 0);
    struct stat st {};
    QVERIFY(::lstat(fifo.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

void TestPrivateStorage::eachCopySetAsideIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cache.archive"));
    const auto put = [&](const QByteArray &content) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    const auto contentOf = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    put("first");
    QVERIFY(jr::PrivateFiles::setAside(path));
    put("second");
    QVERIFY(jr::PrivateFiles::setAside(path));
    QCOMPARE(contentOf(path + QStringLiteral(".unreadable")), QByteArray("second"));
    QCOMPARE(contentOf(path + QStringLiteral(".unreadable.1")), QByteArray("first"));

    QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
    QVERIFY(jr::PrivateFiles::setAside(path));
    put("fourth");
    QVERIFY(jr::PrivateFiles::setAside(path));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(contentOf(path + QStringLiteral(".unreadable")), QByteArray("fourth"));
    QVERIFY(QFileInfo(path + QStringLiteral(".unreadable.1/inner")).isDir());
    QCOMPARE(contentOf(path + QStringLiteral(".unreadable.2")), QByteArray("second"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({QStringLiteral("cache.archive.unreadable"), QStringLiteral("cache.archive.unreadable.1"),
                          QStringLiteral("cache.archive.unreadable.2")}));
}

// Folders made for the user's files are theirs alone at every level made, whatever
// the umask; a level that was there keeps its mode.
void TestPrivateStorage::foldersMadeAreOwnerOnly()
{
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString leaf = dir.filePath(QStringLiteral("new/nested/leaf"));
    const mode_t previous = ::umask(0);
    const bool made = jr::PrivateFiles::makeDir(leaf);
    ::umask(previous);
    QVERIFY(made);
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("new"))), 0700);
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("new/nested"))), 0700);
    QCOMPARE(modeOf(leaf), 0700);
    QCOMPARE(modeOf(dir.path()), 0705);
}

JR_TEST_MAIN(TestPrivateStorage)
#include "tst_private_storage.moc"
