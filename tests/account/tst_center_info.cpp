// The logged-in user: its persistence under the exact keys, the opening of server
// records, change signals, the password's keeping, and the profile refresh and
// avatar upload against the stand-in server.
#include "account/core/JRKeychainModule.h"
#include "account/core/JRCenterInfo.h"
#include "account/core/JRUserManger.h"
#include "net/AFWebServiceClient.h"
#include "platform/core/UserDefaults.h"
#include "tests/account/AccountTestSupport.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "ui/core/JRStringCipher.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kDemoUser = QStringLiteral("demo");
const QString kDemoPassword = QStringLiteral("demo2026");

// Flushes the shared defaults and returns the whole settings file as UTF-8 text, so a check can
// search every key and value for a password at once. An unopenable file gives an empty string, on
// which a contains() check is false.
QString settingsText()
{
    jr::UserDefaults::standard().synchronize();
    QFile f(jr::UserDefaults::standard().fileName());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// The stored values as a fresh process would read them from the file.
QVariant storedValue(const QString &key)
{
    // synchronize() comes first so values still held in memory reach the file. The fresh QSettings
    // then sees only what is on disk, so an invalid QVariant means the key is absent from the
    // file.
    jr::UserDefaults::standard().synchronize();
    QSettings fresh(jr::UserDefaults::standard().fileName(), QSettings::IniFormat);
    return fresh.value(key);
}

// Builds a JSON object with one string member per pair, in order. With a repeated key the later
// insert replaces the earlier one. Example: record({{"NickName", "x"}}) gives {"NickName": "x"}.
QJsonObject record(std::initializer_list<std::pair<const char *, QString>> plain)
{
    QJsonObject o;
    for (const auto &p : plain)
        o.insert(QString::fromLatin1(p.first), p.second);
    return o;
}
} // namespace

// Every test works on the one shared JRCenterInfo, so state carries from test to test. init
// installs an empty in-memory password store and clears server faults. cleanup turns remember off
// and logs out, which leaves the stored profile in place for the next test.
class TestCenterInfo : public QObject {
    Q_OBJECT
private:
    JRCenterInfo &user() { return JRCenterInfo::sharedInstance(); }
    // Started once in initTestCase; the shared web client's base URL points at it for the whole
    // run.
    std::unique_ptr<jr::test::TestServer> m_server;
    // Replaced in every init, so its entries show only what the current test stored. Tests read
    // entries directly to see where the password went.
    std::shared_ptr<jr::test::MemoryPasswordStore> m_keychain;

    // Logs the demo user in the way the login screen stores it.
    QJsonObject serverLogin(const QString &name, const QString &password)
    {
        // Stays empty until the callback runs, which is the condition qWaitFor polls for.
        std::optional<jr::WebServiceResult> result;
        AFWebServiceClient::sharedClient()->validateUserWithUserName(name, password,
                                                                     [&](const jr::WebServiceResult &r) { result = r; });
        // Gives an empty object on a timeout or a failed result, so callers use isEmpty() to tell
        // a login that did not work.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000) || !result->ok())
            return {};
        // The user record is the first element of the reply's data array; an empty array also
        // gives an empty object.
        const QJsonArray data = result->reply().data();
        return data.isEmpty() ? QJsonObject() : data.first().toObject();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<jr::test::TestServer>();
        // The server must be running before the client is pointed at its URL; otherwise every test
        // that logs in would fail.
        QVERIFY(m_server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    }

    void init()
    {
        m_keychain = std::make_shared<jr::test::MemoryPasswordStore>();
        // Installed before any reload in the test, so a password stored by an earlier test cannot
        // be read back.
        JRCenterInfo::setPasswordStore(m_keychain);
        // Drops faults an earlier row set, for example on GetUserExtInfo, so each row starts
        // against a normal server.
        m_server->clearFaults();
    }

    void cleanup()
    {
        // Remember goes off before the logout, so the logout also drops the in-memory password.
        // The "no remember" rows of passwordKeeping show this happens.
        user().setRememberPass(false);
        user().logout();
    }

    void firstLaunchDefaults()
    {
        // The first-run set-up writes the two switches before the user object reads them.
        auto &d = jr::UserDefaults::standard();
        // With every text key removed, text() must return a null QString. Null is what tells a
        // field that was never stored from one stored as empty.
        for (const QString &k : JRCenterInfo::textFieldNames())
            d.removeObjectForKey(k);
        d.setBool(QStringLiteral("wifiEnable"), true);
        d.setBool(QStringLiteral("PSHEnable"), true);
        d.removeObjectForKey(QStringLiteral("rememberPass"));
        d.removeObjectForKey(QStringLiteral("isLogin"));
        // reload() reads the file again after the edits: absent bools read false, and the two
        // switches written true read true.
        user().reload();
        for (const QString &k : JRCenterInfo::textFieldNames())
            QVERIFY2(user().text(k).isNull(), qPrintable(k));
        QVERIFY(user().wifiEnable());
        QVERIFY(user().PSHEnable());
        QVERIFY(!user().rememberPass());
        QVERIFY(!user().isLogin());
    }

    // Staying logged in across a restart: everything the login stored comes back
    // from the settings file under the exact key names, except the password.
    void staysLoggedInAcrossRestart()
    {
        // The record comes from a real ValidateUser call, so the stored fields are the ones the
        // server sends.
        const QJsonObject rec = serverLogin(kDemoUser, kDemoPassword);
        QVERIFY(!rec.isEmpty());
        // Remember is set before the password and the save; only then does the save put the
        // password into the keychain.
        user().setRememberPass(true);
        user().setPassWord(kDemoPassword);
        user().setUserInfosWithDict(rec);
        user().setIsLogin(true);
        // Writes the flag and the profile to the settings file, and the password only to the
        // password store.
        user().saveUserInfo();

        // Each value is read through a fresh QSettings, as the next process would see it.
        QCOMPARE(storedValue(QStringLiteral("isLogin")).toBool(), true);
        QCOMPARE(storedValue(QStringLiteral("UserName")).toString(), kDemoUser);
        QCOMPARE(storedValue(QStringLiteral("NickName")).toString(), QString::fromUtf8("小金"));
        QCOMPARE(storedValue(QStringLiteral("Mobile")).toString(), QStringLiteral("13800138000"));
        // UserId is compared with the record's own value rather than a literal, so a number or
        // text id both pass.
        QCOMPARE(storedValue(QStringLiteral("UserId")).toString(), rec.value(QStringLiteral("UserId")).toString());
        QVERIFY(!storedValue(QStringLiteral("PassWord")).isValid());
        // Searches the whole file text, so the password may not appear under any other key either.
        QVERIFY(!settingsText().contains(kDemoPassword));
        QCOMPARE(m_keychain->entries.value(JRCenterInfo::kPasswordKey), kDemoPassword);

        // A fresh load: the user, and the remembered password from the keychain.
        user().setPassWord(QString());
        // The spy is made before reload() because the restore may be emitted during reload() or
        // later, once the store answers.
        QSignalSpy restored(&user(), &JRCenterInfo::passwordRestored);
        user().reload();
        QVERIFY(user().isLogin());
        QCOMPARE(user().UserName(), kDemoUser);
        QCOMPARE(user().Email(), QStringLiteral("demo@jrstudy.cn"));
        // A count of 1 covers an emit during reload() itself; otherwise the test waits up to 10 s
        // for a later one.
        QVERIFY(restored.count() == 1 || restored.wait(10000));
        QCOMPARE(user().PassWord(), kDemoPassword);

        // After a logout the profile stays for the next login form, the flag does not.
        user().logout();
        // The reload after the logout shows what the logout left in the file: the flag cleared and
        // the profile kept.
        user().reload();
        QVERIFY(!user().isLogin());
        QCOMPARE(user().UserName(), kDemoUser);
    }

    // A save the settings file cannot take says so, and the file keeps what it held:
    // nobody is told a login is kept that the next start would not find. Once the file
    // takes writes again, the next save keeps it all and says so.
    void aSaveTheFileCannotTakeIsSaid_data()
    {
        // Two ways to make the write fail: no room on the disk, or a folder in place of the file.
        QTest::addColumn<QString>("trouble");
        QTest::newRow("full disk") << QStringLiteral("full");
        QTest::newRow("a folder where the file goes") << QStringLiteral("folder");
    }
    void aSaveTheFileCannotTakeIsSaid()
    {
        QFETCH(QString, trouble);
        const QJsonObject rec = serverLogin(kDemoUser, kDemoPassword);
        QVERIFY(!rec.isEmpty());
        const QString path = jr::UserDefaults::standard().fileName();
        // A first save while logged out, after cleanup's logout, so the file exists and says
        // isLogin=false.
        QVERIFY(user().saveUserInfo());
        // A snapshot of the bytes; after the failed save the file must equal it exactly.
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(before.contains("isLogin=false"));

        jr::test::FullDisk full(16);
        if (trouble == QLatin1String("full")) {
            // In the full-disk row the disk must really be full, or the row would test nothing.
            QVERIFY(full.isOn());
        } else {
            // The folder row needs free space, so only the folder blocks the write.
            full.lift();
            QVERIFY(QFile::remove(path));
            // A child inside the folder at the file's path keeps anything from replacing it with a
            // file.
            QVERIFY(QDir().mkpath(path + QStringLiteral("/taken")));
        }
        user().setPassWord(kDemoPassword);
        // setUserInfosWithDict stores as it sets and returns false when that store fails.
        QVERIFY(!user().setUserInfosWithDict(rec));
        user().setIsLogin(true);
        QVERIFY(!user().saveUserInfo());
        // For this run the user is in; the device holds nothing of it.
        QVERIFY(user().isLogin());
        QCOMPARE(user().UserName(), kDemoUser);
        // Lifted before the file is read, so the check sees what the failed save left.
        full.lift();
        if (trouble == QLatin1String("full")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Byte-for-byte equal: the failed save left no partial or truncated content.
            QCOMPARE(f.readAll(), before);
        } else {
            QVERIFY(QFileInfo(path).isDir());
            // Removing the folder frees the path, so the next save can create the file.
            QVERIFY(QDir(path).removeRecursively());
        }

        // Room again: the next save holds, and says so.
        QVERIFY(user().saveUserInfo());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        QVERIFY(after.contains("isLogin=true"));
        QVERIFY(after.contains("UserName=demo"));
        // A second save also reports success, so the success after recovery is lasting.
        QVERIFY(user().saveUserInfo());
    }

    void recordOpening_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // expectNull tells a value that was never set (null QString) from one set to empty text.
        QTest::addColumn<bool>("expectNull");
        // Sealed with JRStringCipher::seal, so the record carries the nickname in the form
        // setUserInfosWithDict has to open.
        const QString sealedNick = JRStringCipher::seal(QString::fromUtf8("阿金"));
        QTest::newRow("sealed nickname opened") << record({{"NickName", sealedNick}}) << "NickName"
                                                << QString::fromUtf8("阿金") << false;
        // Empty, missing and unreadable sealed text all open to an empty but non-null string:
        // these text fields always get a value.
        QTest::newRow("empty nickname") << record({{"NickName", QString()}}) << "NickName" << QString() << false;
        QTest::newRow("missing nickname") << QJsonObject() << "NickName" << QString() << false;
        QTest::newRow("unreadable sealed text") << record({{"Name", QStringLiteral("not*sealed")}}) << "Name" << QString()
                                                << false;
        // The avatar is kept as received, with no opening, and the missing-avatar row expects null
        // rather than empty.
        QTest::newRow("avatar as received") << record({{"Avatar", QStringLiteral("http://x/a.png")}}) << "Avatar"
                                            << QStringLiteral("http://x/a.png") << false;
        QTest::newRow("missing avatar has no value") << QJsonObject() << "Avatar" << QString() << true;
        QJsonObject numeric;
        // A JSON number, not a string; it must come out as the text "42".
        numeric.insert(QStringLiteral("UserId"), 42);
        QTest::newRow("numeric user id as text") << numeric << "UserId" << QStringLiteral("42") << false;
    }

    void recordOpening()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QFETCH(bool, expectNull);
        // Values that differ from the defaults are set first, so the checks below show the record
        // left each one unchanged.
        user().setPassWord(QStringLiteral("typed1"));
        user().setRememberPass(true);
        user().setIsLogin(true);
        user().setWifiEnable(false);
        user().setUserInfosWithDict(record);
        QCOMPARE(user().text(field).isNull(), expectNull);
        QCOMPARE(user().text(field), expected);
        // Null must leave the key out of the file. Any other value must already be in the file,
        // with no saveUserInfo call, so applying the record writes it at once.
        if (expectNull)
            QVERIFY(!storedValue(field).isValid());
        else
            QCOMPARE(storedValue(field).toString(), expected);
        // The record logs nobody in or out and leaves the password and switches alone.
        QCOMPARE(user().PassWord(), QStringLiteral("typed1"));
        QVERIFY(user().rememberPass());
        QVERIFY(user().isLogin());
        QVERIFY(!user().wifiEnable());
        // Turns the switch back on, since the shared user carries it into the next row and test.
        user().setWifiEnable(true);
    }

    // Observers hear real changes only, and the whole-profile notice comes once.
    void changeSignals()
    {
        // Both values are set before the spies exist, so the identical calls at 264–265 are plain
        // repeats.
        user().setNickName(QStringLiteral("a"));
        user().setIsLogin(true);
        QSignalSpy fields(&user(), &JRCenterInfo::fieldChanged);
        QSignalSpy login(&user(), &JRCenterInfo::isLoginChanged);
        QSignalSpy profile(&user(), &JRCenterInfo::profileChanged);
        user().setNickName(QStringLiteral("a"));
        user().setIsLogin(true);
        // Setting a field or the flag to the value it already holds emits nothing.
        QCOMPARE(fields.count(), 0);
        user().setNickName(QStringLiteral("b"));
        QCOMPARE(fields.count(), 1);
        // fieldChanged carries the key name first and the new value second.
        QCOMPARE(fields.at(0).at(0).toString(), QStringLiteral("NickName"));
        QCOMPARE(fields.at(0).at(1).toString(), QStringLiteral("b"));
        user().notifyProfileChanged();
        QCOMPARE(profile.count(), 1);
        // A nonzero count would mean the flag was toggled off and on to signal the profile change.
        QCOMPARE(login.count(), 0); // no toggling of the flag to announce a profile change
        QVERIFY(user().isLogin());
        // resetUser is silent and stores nothing.
        user().saveUserInfo();
        // Clears emissions from before, so the count that follows belongs to resetUser alone.
        fields.clear();
        user().resetUser();
        QCOMPARE(fields.count(), 0);
        QCOMPARE(storedValue(QStringLiteral("NickName")).toString(), QStringLiteral("b"));
    }

    // The profile sent to the server carries every field that holds a value, empty
    // text included; only a plain field the record lacked is left out.
    void userInfoDictLeavesOutMissingMembers()
    {
        // UserId as plain text, NickName sealed, Birthday present but empty; every other field is
        // missing from the record.
        user().setUserInfosWithDict(record({{"UserId", QStringLiteral("7")},
                                            {"NickName", JRStringCipher::seal(QStringLiteral("nick"))},
                                            {"Birthday", QString()}}));
        user().setPassWord(QStringLiteral("secret1"));
        const QVariantMap dict = user().getUserInfoDict();
        QCOMPARE(dict.value(QStringLiteral("UserId")).toString(), QStringLiteral("7"));
        // The dict holds the opened nickname, not the sealed text.
        QCOMPARE(dict.value(QStringLiteral("NickName")).toString(), QStringLiteral("nick"));
        QCOMPARE(dict.value(QStringLiteral("Birthday")), QVariant(QStringLiteral("")));
        // Avatar is a plain field the record lacked, so it stays out of the dict. QQNum, also
        // missing, opens to an empty string and is included.
        QVERIFY(!dict.contains(QStringLiteral("Avatar")));
        QCOMPARE(dict.value(QStringLiteral("QQNum")), QVariant(QStringLiteral("")));
        // The password is left out even though it was just set.
        QVERIFY(!dict.contains(QStringLiteral("PassWord")));
    }

    // Where the password may live, whatever "remember" says.
    void passwordKeeping_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("keychainPresent");
        QTest::addColumn<bool>("keptAfterSave");
        QTest::addColumn<bool>("inMemoryAfterLogout");
        // The password is kept only when remember is on and a keychain service exists. It stays in
        // memory after logout exactly when remember is on.
        QTest::newRow("remember, keychain") << true << true << true << true;
        QTest::newRow("no remember, keychain") << false << true << false << false;
        QTest::newRow("remember, no keychain service") << true << false << false << true;
        QTest::newRow("no remember, no keychain service") << false << false << false << false;
    }

    void passwordKeeping()
    {
        QFETCH(bool, remember);
        QFETCH(bool, keychainPresent);
        QFETCH(bool, keptAfterSave);
        QFETCH(bool, inMemoryAfterLogout);
        // The absent store replaces the one init installed. m_keychain still points at init's
        // store, which therefore stays empty, and the entries checks below read false.
        if (!keychainPresent)
            JRCenterInfo::setPasswordStore(std::make_shared<jr::test::AbsentPasswordStore>());
        // Something an earlier build left in the clear is dropped at the load.
        jr::UserDefaults::standard().setObject(JRCenterInfo::kPasswordKey, QStringLiteral("oldClear9"));
        user().reload();
        QVERIFY(!storedValue(JRCenterInfo::kPasswordKey).isValid());

        user().setRememberPass(remember);
        user().setPassWord(QStringLiteral("abc123x"));
        user().setIsLogin(true);
        user().saveUserInfo();
        QVERIFY(!settingsText().contains(QStringLiteral("abc123x")));
        // The save writes the password to the store only in the remember row that has a store.
        QCOMPARE(m_keychain->entries.contains(JRCenterInfo::kPasswordKey), keptAfterSave);

        user().logout();
        QCOMPARE(user().PassWord() == QStringLiteral("abc123x"), inMemoryAfterLogout);
        // The logout leaves any keychain entry in place; only the in-memory copy depends on
        // remember.
        QCOMPARE(m_keychain->entries.contains(JRCenterInfo::kPasswordKey), keptAfterSave);
        QVERIFY(!settingsText().contains(QStringLiteral("abc123x")));

        // A relaunch fills the form only from a keychain that kept it.
        user().setPassWord(QString());
        // Restoring from the store may finish after reload() returns, so the check below polls for
        // up to one second.
        user().reload();
        QTRY_COMPARE_WITH_TIMEOUT(user().PassWord() == QStringLiteral("abc123x"), keptAfterSave, 1000);
    }

    // The real keychain: where no service runs (CI, offscreen) nothing is kept and
    // nothing falls back to a file; the job still answers.
    void systemKeychainNeverFallsBackToAFile()
    {
        // A store backed by the system keychain under its own service name, so it cannot touch the
        // app's entries.
        const std::shared_ptr<JRPasswordStore> store = makeKeychainPasswordStore(QStringLiteral("jrapp.account.test"));
        QVERIFY2(jr::account::isKeychainModuleLoaded(), "the keychain module did not load");
        std::optional<bool> written;
        store->write(QStringLiteral("probe"), QStringLiteral("zz9probe"), [&](bool ok) { written = ok; });
        // Waits the store's own job timeout plus 2 s, so a job that ends by timing out still
        // answers before the wait gives up.
        QVERIFY(QTest::qWaitFor([&] { return written.has_value(); }, JRKeychainPasswordStore::kJobTimeoutMs + 2000));
        bool readDone = false;
        std::optional<QString> back;
        store->read(QStringLiteral("probe"), [&](std::optional<QString> p) { back = p; readDone = true; });
        QVERIFY(QTest::qWaitFor([&] { return readDone; }, JRKeychainPasswordStore::kJobTimeoutMs + 2000));
        // A write that succeeded must read back the same text. A write that failed must read back
        // no value at all, so nothing else answered in the keychain's place.
        if (*written)
            QCOMPARE(back.value_or(QString()), QStringLiteral("zz9probe"));
        else
            QVERIFY(!back.has_value());
        bool removed = false;
        // Removes the probe so nothing stays behind in the real keychain between runs.
        store->remove(QStringLiteral("probe"), [&] { removed = true; });
        QVERIFY(QTest::qWaitFor([&] { return removed; }, JRKeychainPasswordStore::kJobTimeoutMs + 2000));
        QVERIFY(!settingsText().contains(QStringLiteral("zz9probe")));
    }

    // The refresh stores the extended record, tells the profile's observers once and
    // leaves the flag alone; a failure changes nothing.
    void profileRefresh_data()
    {
        // An empty fault means a normal server, and only that row expects the record to be stored.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("stored");
        QTest::newRow("success") << QString() << true;
        QTest::newRow("server error") << QString::fromLatin1(jr::test::TestServer::FaultServerError) << false;
        QTest::newRow("no reply object") << QString::fromLatin1(jr::test::TestServer::FaultEmptyBody) << false;
    }

    void profileRefresh()
    {
        QFETCH(QString, fault);
        QFETCH(bool, stored);
        const QJsonObject rec = serverLogin(kDemoUser, kDemoPassword);
        QVERIFY(!rec.isEmpty());
        user().setUserInfosWithDict(rec);
        user().setIsLogin(true);
        // The nickname is saved as "stale" so a success visibly replaces it, in memory and in the
        // file, and a failure visibly keeps it.
        user().setNickName(QStringLiteral("stale"));
        user().saveUserInfo();
        if (!fault.isEmpty())
            QVERIFY(m_server->setFault(QStringLiteral("GetUserExtInfo"), fault));

        QSignalSpy profile(&user(), &JRCenterInfo::profileChanged);
        QSignalSpy login(&user(), &JRCenterInfo::isLoginChanged);
        bool called = false;
        std::optional<jr::WebServiceReply> reply;
        JRUserManger::getUserExtInfoWithUserId(user().UserId(), [&](const std::optional<jr::WebServiceReply> &r) {
            // Fails if the callback runs a second time.
            QVERIFY(!called);
            called = true;
            reply = r;
        });
        QVERIFY(QTest::qWaitFor([&] { return called; }, 10000));
        // The callback gets a reply only on success; a server error or an empty body gives
        // std::nullopt.
        QCOMPARE(reply.has_value(), stored);
        QCOMPARE(user().NickName(), stored ? QString::fromUtf8("小金") : QStringLiteral("stale"));
        // Whatever the outcome, the file holds the same nickname as memory.
        QCOMPARE(storedValue(QStringLiteral("NickName")).toString(), user().NickName());
        QCOMPARE(profile.count(), stored ? 1 : 0);
        QCOMPARE(login.count(), 0);
        QVERIFY(user().isLogin());
    }

    // A reply tells by the login session whether the login it was asked in still
    // holds: what a logged-in user does keeps it (the refresh on every activation, an
    // avatar, a password), a log-out ends it, and so does any login after it, the same
    // user's included.
    void loginSession_data()
    {
        QTest::addColumn<QString>("step");
        // ends is true when the step must change loginSession().
        QTest::addColumn<bool>("ends");
        QTest::newRow("profile refresh") << QStringLiteral("refresh") << false;
        QTest::newRow("avatar changed") << QStringLiteral("avatar") << false;
        QTest::newRow("password changed") << QStringLiteral("password") << false;
        QTest::newRow("log-out") << QStringLiteral("logout") << true;
        QTest::newRow("log-out, the same user logs in again") << QStringLiteral("again") << true;
        QTest::newRow("another user's record stored") << QStringLiteral("other") << true;
    }

    void loginSession()
    {
        QFETCH(QString, step);
        QFETCH(bool, ends);
        const QJsonObject rec = serverLogin(kDemoUser, kDemoPassword);
        QVERIFY(!rec.isEmpty());
        user().setUserInfosWithDict(rec);
        user().setIsLogin(true);
        // Taken after the record and the flag, so it is the session of this login.
        const quint64 session = user().loginSession();

        if (step == QLatin1String("refresh")) {
            bool called = false;
            JRUserManger::getUserExtInfoWithUserId(user().UserId(),
                                                   [&](const std::optional<jr::WebServiceReply> &) { called = true; });
            QVERIFY(QTest::qWaitFor([&] { return called; }, 10000));
            QCOMPARE(user().NickName(), QString::fromUtf8("小金"));
        } else if (step == QLatin1String("avatar")) {
            user().setAvatar(QStringLiteral("http://127.0.0.1/avatar/new.png"));
            user().saveUserInfo();
            user().notifyProfileChanged();
        } else if (step == QLatin1String("password")) {
            user().setPassWord(QStringLiteral("another2026"));
            user().saveUserInfo();
        } else if (step == QLatin1String("logout")) {
            user().logout();
        } else if (step == QLatin1String("again")) {
            user().logout();
            // The same record and flag as before the logout, so only the session number can tell
            // the two logins apart.
            user().setUserInfosWithDict(rec);
            user().setIsLogin(true);
            QCOMPARE(user().UserId(), rec.value(QStringLiteral("UserId")).toVariant().toString());
        } else {
            QJsonObject other = rec;
            // Another user's id stored while the flag stays on also starts a new session.
            other.insert(QStringLiteral("UserId"), QStringLiteral("90210"));
            user().setUserInfosWithDict(other);
            QVERIFY(user().isLogin());
        }
        // For example, "refresh" expects the same number as at 433, and "again" a different one.
        QCOMPARE(user().loginSession() != session, ends);
    }

    // A refresh answered after the user logged out stores nothing into the next session.
    void refreshAfterLogoutIsDropped()
    {
        const QJsonObject rec = serverLogin(kDemoUser, kDemoPassword);
        user().setUserInfosWithDict(rec);
        user().setIsLogin(true);
        user().setNickName(QStringLiteral("kept"));
        // Holds the GetUserExtInfo reply back so the logout below happens before it arrives.
        QVERIFY(m_server->setFault(QStringLiteral("GetUserExtInfo"), jr::test::TestServer::FaultDelay, 300));
        bool called = false;
        JRUserManger::getUserExtInfoWithUserId(user().UserId(), [&](const std::optional<jr::WebServiceReply> &r) {
            called = true;
            // The reply belongs to a session that ended, so the callback gets no reply.
            QVERIFY(!r.has_value());
        });
        // The profile stays after a logout, so the nickname check below shows whether the late
        // reply wrote into it.
        user().logout();
        QVERIFY(QTest::qWaitFor([&] { return called; }, 10000));
        QCOMPARE(user().NickName(), QStringLiteral("kept"));
    }

    void avatarUpload_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("gotAddress");
        // A 32×32 red image encoded as PNG in memory; "hello" in the other row is not an image.
        QImage img(32, 32, QImage::Format_ARGB32);
        img.fill(Qt::red);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        QTest::newRow("png") << png << true;
        QTest::newRow("refused: not a picture") << QByteArray("hello") << false;
    }

    void avatarUpload()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, gotAddress);
        const QJsonObject rec = serverLogin(kDemoUser, kDemoPassword);
        user().setUserInfosWithDict(rec);
        user().setIsLogin(true);
        const QString before = user().Avatar();
        std::optional<QString> address;
        // Only the address is kept; an empty address means the server refused the bytes.
        JRUserManger::upUserHeadImage(bytes, [&](const QString &a, const std::optional<jr::WebServiceError> &) {
            address = a;
        });
        QVERIFY(QTest::qWaitFor([&] { return address.has_value(); }, 10000));
        QCOMPARE(!address->isEmpty(), gotAddress);
        if (gotAddress)
            QVERIFY(address->contains(QStringLiteral("/avatars/")));
        // The upload itself stores nothing; the caller does.
        QCOMPARE(user().Avatar(), before);
    }
};

JR_TEST_MAIN(TestCenterInfo)
#include "tst_center_info.moc"
