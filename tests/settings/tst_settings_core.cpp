// The settings' logic against the stand-in: the version check in both modes, the
// feedback request, the binding list file, the sharing layer and the city list.
#include "net/AFWebServiceClient.h"
#include "platform/core/SocialShare.h"
#include "settings/core/JRCityList.h"
#include "settings/core/JRSettingManger.h"
#include "settings/core/JRShareAuthList.h"
#include "settings/core/JRVersion.h"
#include "settings/core/JRVersionItem.h"
#include "settings/core/PropertyList.h"
#include "ui/core/JRStringCipher.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using jr::test::TestServer;

namespace {

// Reads one form field from the body of a recorded request. Each '+' is turned into %2B before
// parsing, so a literal plus in the body, which base64 text and the test email both contain,
// decodes back to a plus and cannot be read as a space.
QString formValue(const TestServer::Request &req, const QString &key)
{
    return QUrlQuery(QString::fromUtf8(req.body).replace(QLatin1Char('+'), QStringLiteral("%2B")))
        .queryItemValue(key, QUrl::FullyDecoded);
}

// One alert the version check handed to the presenter, with the callback that closes it. A case
// calls done with a button index, and cleanup calls it with -1 if it is still set.
struct Shown {
    JRVersionAlert alert;
    std::function<void(int)> done;
};

} // namespace

class TestSettingsCore : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // Alerts in the order they were presented. An entry whose done is null has already been
    // answered.
    QList<Shown> m_shown;
    // Every URL the version check asked to open, in order.
    QList<QUrl> m_opened;

    // Runs one check and waits until its reply has been handled.
    void runCheck(bool manual)
    {
        // Dropped first so that only the alert from this check can be seen afterwards.
        m_shown.clear();
        // The spy is created before the call, so a reply handled quickly is still counted.
        QSignalSpy finished(&JRVersion::sharedInstance(), &JRVersion::checkFinished);
        if (manual)
            JRVersion::sharedInstance().updateVersion();
        else
            JRVersion::sharedInstance().updateCheck();
        // Exactly one checkFinished signal is expected per call; QTRY keeps the event loop running
        // until the reply arrives.
        QTRY_COMPARE(finished.size(), 1);
        // The signal's first argument must match the mode: true after updateVersion, false after
        // updateCheck.
        QCOMPARE(finished.first().first().toBool(), manual);
    }

private Q_SLOTS:
    // The application version 1.0.0 is what the server's latest version is compared with. A row
    // whose latest is "1.0.0" therefore means no update, and "1.2.0" means a newer one.
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        // The recording presenter keeps the done callback alive, so an alert stays open until a
        // case or cleanup answers it.
        JRVersion::setPresenter([this](const JRVersionAlert &alert, std::function<void(int)> done) {
            m_shown.append({alert, std::move(done)});
        });
        JRVersion::setUrlOpener([this](const QUrl &url) { m_opened.append(url); });
        jr::SocialShare::shared().setServiceUrl(QUrl(m_server->baseUrl()));
    }

    // Runs after each case, including failed ones, so a fault or an open alert cannot leak into
    // the next case.
    void cleanup()
    {
        // Close whatever a case left open, so the next check may show its alert.
        for (Shown &s : m_shown)
            if (s.done)
                s.done(-1);
        m_shown.clear();
        m_opened.clear();
        // Faults are per endpoint; without this, a fault set by one row would keep failing later
        // requests.
        m_server->clearFaults();
    }

    void versionCheck_data()
    {
        // true runs the manual updateVersion; false runs the silent updateCheck.
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("compulsory");
        // An empty fault means the endpoint answers normally.
        QTest::addColumn<QString>("fault");
        // An empty title means no alert may appear at all.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        // Index of the button that must open the download address, or -1 if none does.
        QTest::addColumn<int>("openButton");

        const QString notes = QString::fromUtf8("1. 新增错题本练习\n2. 优化视频播放体验\n3. 修复已知问题");
        // Manual, newer version: two buttons, and the update button is second, at index 1.
        QTest::newRow("manual newer") << true << "1.2.0" << false << "" << QString::fromUtf8("检测到新版本") << notes
                                      << QStringList{QString::fromUtf8("取消"), QString::fromUtf8("立即更新")} << 1;
        // Manual with no newer version still shows a one-button notice, and nothing is opened.
        QTest::newRow("manual none") << true << "1.0.0" << false << "" << QString::fromUtf8("未检测到新版本")
                                     << QString::fromUtf8("当前已是最新版本") << QStringList{QString::fromUtf8("确定")} << -1;
        // A server error in manual mode shows a failure alert with an empty message and two
        // buttons that only close it.
        QTest::newRow("manual no network") << true << "1.2.0" << false << TestServer::FaultServerError
                                           << QString::fromUtf8("检测版本失败") << QString()
                                           << QStringList{QString::fromUtf8("取消"), QString::fromUtf8("确定")} << -1;
        // A successful reply with no version record is reported the same way as a transport
        // failure.
        QTest::newRow("manual newer without record") << true << "1.2.0" << false << TestServer::FaultEmptyData
                                                     << QString::fromUtf8("检测版本失败") << QString()
                                                     << QStringList{QString::fromUtf8("取消"), QString::fromUtf8("确定")} << -1;
        // Silent, optional update: the same notes, but the update button comes first, at index 0.
        QTest::newRow("silent optional") << false << "1.2.0" << false << "" << QString::fromUtf8("检测到新版本") << notes
                                         << QStringList{QString::fromUtf8("立即更新"), QString::fromUtf8("取消")} << 0;
        // A compulsory update gets its own title and a single update button, so it can only be
        // answered by updating.
        QTest::newRow("silent compulsory") << false << "1.2.0" << true << "" << QString::fromUtf8("版本更新") << notes
                                           << QStringList{QString::fromUtf8("立即更新")} << 0;
        // In silent mode, both no update and a failed request show nothing.
        QTest::newRow("silent none") << false << "1.0.0" << false << "" << QString() << QString() << QStringList() << -1;
        QTest::newRow("silent no network") << false << "1.2.0" << false << TestServer::FaultServerError << QString()
                                           << QString() << QStringList() << -1;
    }

    // Sets the server's latest version and any fault, runs one check, and then compares the
    // presented alert's text and buttons. It presses the update button if the row has one,
    // otherwise index 0, and checks what was opened.
    void versionCheck()
    {
        QFETCH(bool, manual);
        QFETCH(QString, latest);
        QFETCH(bool, compulsory);
        QFETCH(QString, fault);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        QFETCH(int, openButton);

        // Must happen before the check, because the check reads it from the server.
        QVERIFY(m_server->setLatestVersion(latest, compulsory));
        // Faults are injected only into the ExistsNewVersion endpoint that the check calls.
        if (!fault.isEmpty())
            QVERIFY(m_server->setFault(QStringLiteral("ExistsNewVersion"), fault));
        runCheck(manual);
        // Rows that expect silence stop here, once it is confirmed that nothing was presented.
        if (title.isEmpty()) {
            QVERIFY(m_shown.isEmpty());
            return;
        }
        QTRY_COMPARE(m_shown.size(), 1);
        const JRVersionAlert alert = m_shown.first().alert;
        QCOMPARE(alert.title, title);
        QCOMPARE(alert.message, message);
        // Button lists are compared in full, order included, since the update index depends on the
        // order.
        QCOMPARE(alert.buttons, buttons);
        // Every button but the update button only closes.
        for (int b = 0; b < buttons.size(); ++b)
            if (b != openButton)
                QVERIFY(b != alert.openButton);
        // Pressing the update button must open exactly one URL: the base URL, then
        // /download/jrapp-, then the latest version. For latest "1.2.0" that gives
        // base/download/jrapp-1.2.0.
        if (openButton >= 0) {
            m_shown.first().done(openButton);
            // Cleared so that cleanup does not answer this alert a second time with -1.
            m_shown.first().done = nullptr;
            QCOMPARE(m_opened.size(), 1);
            QCOMPARE(m_opened.first().toString(), m_server->baseUrl() + QStringLiteral("/download/jrapp-") + latest);
        } else {
            // Index 0 is pressed even in a one-button alert; as no row has an opening button
            // there, nothing may be opened.
            m_shown.first().done(0);
            m_shown.first().done = nullptr;
            QVERIFY(m_opened.isEmpty());
        }
    }

    // Activations in quick succession: one alert, and the next only after it closed.
    void silentAlertsDoNotStack()
    {
        // Compulsory, so every check that gets to present would show the single-button alert.
        QVERIFY(m_server->setLatestVersion(QStringLiteral("2.0.0"), true));
        QSignalSpy finished(&JRVersion::sharedInstance(), &JRVersion::checkFinished);
        JRVersion::sharedInstance().updateCheck();
        JRVersion::sharedInstance().updateCheck();
        // A manual check is mixed in; it too must not stack a second alert on the open one.
        JRVersion::sharedInstance().updateVersion();
        // All three checks finish and signal, even the ones that present nothing.
        QTRY_COMPARE(finished.size(), 3);
        // Only the first check presented; the later ones saw an alert already showing.
        QCOMPARE(m_shown.size(), 1);
        QVERIFY(JRVersion::sharedInstance().isAlertShowing());
        // Answering the alert must clear the showing flag at once, with no further event
        // processing.
        m_shown.first().done(0);
        m_shown.first().done = nullptr;
        QVERIFY(!JRVersion::sharedInstance().isAlertShowing());
        JRVersion::sharedInstance().updateCheck();
        // With no alert open, a new silent check presents again, this time the compulsory title.
        QTRY_COMPARE(m_shown.size(), 2);
        QCOMPARE(m_shown.last().alert.title, QString::fromUtf8("版本更新"));
    }

    void updateAddress_data()
    {
        // The load URL from a version record.
        QTest::addColumn<QString>("loadUrl");
        // The address updateAddress returns for it.
        QTest::addColumn<QString>("address");
        // A web address is opened as given, never downgraded to http.
        QTest::newRow("https") << "https://dl.example.org/app/1.2" << "https://dl.example.org/app/1.2";
        // An http address is kept whole; a scheme later in its query does not change anything.
        QTest::newRow("http with a link inside") << "http://a.org/r?to=ftp://b.org/f" << "http://a.org/r?to=ftp://b.org/f";
        QTest::newRow("no scheme") << "dl.example.org/app" << "http://dl.example.org/app";
        QTest::newRow("empty") << "" << "http://";
        QTest::newRow("another scheme") << "ftp://b.org/f" << "http://b.org/f";
        QTest::newRow("local file") << "file:///etc/passwd" << "http:///etc/passwd";
    }

    void updateAddress()
    {
        QFETCH(QString, loadUrl);
        QFETCH(QString, address);
        QCOMPARE(JRVersionItem::updateAddress(loadUrl), address);
    }

    // Builds a version record from JSON the way the server sends it, and then feeds raw replies to
    // silentAlert to test how the record's flag and the Data array are read.
    void versionRecord()
    {
        // "Description" arrives with the server's character swap.
        const QString encoded = JRStringEncodedReplace(QString::fromLatin1(QString::fromUtf8("上午@下午").toUtf8().toBase64()));
        // Description is built as the UTF-8 text, base64-encoded, then passed through
        // JRStringEncodedReplace; the item must undo both steps.
        const JRVersionItem item(QJsonObject{{"VersionId", "7"}, {"IsUpdate", "true"}, {"Description", encoded}});
        QCOMPARE(item.VersionId, QStringLiteral("7"));
        QCOMPARE(item.Description, QString::fromUtf8("上午@下午"));
        // For display, each '@' in the description becomes a line break.
        QCOMPARE(item.displayDescription(), QString::fromUtf8("上午\n下午"));
        // LoadUrl is absent from this JSON and stays null rather than empty.
        QVERIFY(item.LoadUrl.isNull());
        // A record whose flag is spelt in lower case is not compulsory.
        const auto alert = JRVersion::silentAlert(jr::WebServiceResult(jr::WebServiceReply(
            QJsonObject{{"Result", "1"}, {"ErrorMsg", ""}, {"Data", QJsonArray{QJsonObject{{"IsUpdate", "true"}}}}})));
        // IsUpdate "true" in lower case still yields an alert, but the optional one, with the
        // update button first.
        QVERIFY(alert.has_value());
        QCOMPARE(alert->title, QString::fromUtf8("检测到新版本"));
        QCOMPARE(alert->buttons, (QStringList{QString::fromUtf8("立即更新"), QString::fromUtf8("取消")}));
        // "Result" "1" without a record: the silent check shows nothing.
        QVERIFY(!JRVersion::silentAlert(jr::WebServiceResult(jr::WebServiceReply(
                    QJsonObject{{"Result", "1"}, {"ErrorMsg", ""}, {"Data", QJsonArray{}}}))).has_value());
    }

    // Uses JRSettingManger's own version query, which reports through a callback and two flags
    // instead of an alert.
    void settingManagerVersion_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("compulsory");
        // needUpdate is expected whenever the server has a newer version.
        QTest::addColumn<bool>("needUpdate");
        // isUpdate is expected only when that newer version is compulsory.
        QTest::addColumn<bool>("isUpdate");
        // An empty error means the callback receives no map.
        QTest::addColumn<QString>("error");
        QTest::newRow("newer compulsory") << "1.5.0" << true << true << true << "";
        QTest::newRow("newer optional") << "1.5.0" << false << true << false << "";
        // No newer version is reported to the callback as an error map carrying a message string.
        QTest::newRow("none") << "1.0.0" << false << false << false << QString::fromUtf8("当前已是最新版本");
    }

    void settingManagerVersion()
    {
        QFETCH(QString, latest);
        QFETCH(bool, compulsory);
        QFETCH(bool, needUpdate);
        QFETCH(bool, isUpdate);
        QFETCH(QString, error);
        QVERIFY(m_server->setLatestVersion(latest, compulsory));
        JRSettingManger manager;
        // The outer optional records that the callback ran; the inner one holds the error map, if
        // any.
        std::optional<std::optional<QVariantMap>> answer;
        manager.existsNewVersionWithVersionNum(QStringLiteral("1.0.0"), [&](const std::optional<QVariantMap> &e) { answer = e; });
        QTRY_VERIFY(answer.has_value());
        // An inner value is present exactly when the row expects an error text.
        QCOMPARE(answer->has_value(), !error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE((*answer)->value(QStringLiteral("error")).toString(), error);
        QCOMPARE(manager.needUpdate(), needUpdate);
        QCOMPARE(manager.isUpdate(), isUpdate);
    }

    // The request carries the fields as the server expects them; the contact opens with the app's cipher.
    void feedbackRequest_data()
    {
        // Feedback text, sent unchanged with its spaces and line breaks.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error"); // empty: success; "*": a transport error object
        QTest::newRow("sent") << QString::fromUtf8("  希望增加夜间模式。\n谢谢！") << "" << "";
        // Text made only of spaces is sent anyway, and the server's refusal comes back as a string
        // error.
        QTest::newRow("refused") << QStringLiteral("   ") << "" << QString::fromUtf8("反馈内容不能为空");
        // A "*" error means the error value is anything but a string, so a transport failure is
        // not mistaken for a server message.
        QTest::newRow("no network") << QString::fromUtf8("内容") << TestServer::FaultServerError << "*";
        // Only "Result" "1" is success; a refusal that says nothing is a failure too.
        QTest::newRow("silent refusal") << QString::fromUtf8("内容") << "silentRefusal" << "*";
        // A Result other than 1 or 0 also counts as failure.
        QTest::newRow("neither 1 nor 0") << QString::fromUtf8("内容") << "oddResult" << "*";
        QTest::newRow("no verdict") << QString::fromUtf8("内容") << TestServer::FaultMissingResult << "*";
        QTest::newRow("unreadable reply") << QString::fromUtf8("内容") << TestServer::FaultTruncatedJson << "*";
    }

    // Sends one feedback message and then checks the recorded request field by field, whatever the
    // outcome. It then classifies the callback's answer: none on success, a string error for a
    // server refusal, or a non-string error for every other failure.
    void feedbackRequest()
    {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        QFETCH(QString, error);
        if (!fault.isEmpty())
            QVERIFY(m_server->setFault(QStringLiteral("InsertSuggest"), fault));
        // The plus sign in the address checks that it survives encryption, base64 and form
        // encoding.
        const QString email = QStringLiteral("li.si+jr@example.com");
        std::optional<std::optional<QVariantMap>> answer;
        JRSettingManger::insertSuggestWithLinkType(QStringLiteral("2"), email, QStringLiteral("3"), text,
                                                   [&](const std::optional<QVariantMap> &e) { answer = e; });
        QTRY_VERIFY(answer.has_value());
        // The server has recorded the request even for the faulted rows, so the fields can be
        // checked in every case.
        const TestServer::Request req = m_server->lastRequest(QStringLiteral("InsertSuggest"));
        QCOMPARE(req.verb, QStringLiteral("POST"));
        // Each argument of the call appears as its own form field: linkType "2", userId "3", and a
        // fixed sourceId of "1".
        QCOMPARE(formValue(req, QStringLiteral("linkType")), QStringLiteral("2"));
        QCOMPARE(formValue(req, QStringLiteral("userId")), QStringLiteral("3"));
        QCOMPARE(formValue(req, QStringLiteral("sourceId")), QStringLiteral("1"));
        const QString sealed = formValue(req, QStringLiteral("linkMethod"));
        // linkMethod is the email encoded as base64 and then encrypted: decrypting it with
        // TripleDES and decoding the base64 gives the address back.
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(JRStringCipher::TripleDES(sealed, JRStringCipher::Decrypt).toLatin1())), email);
        // suggestContent is only base64 of the UTF-8 text, with no encryption.
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(formValue(req, QStringLiteral("suggestContent")).toLatin1())), text);
        if (error.isEmpty()) {
            QVERIFY(!answer->has_value());
        } else if (error == QLatin1String("*")) {
            QVERIFY(answer->has_value());
            // Failures other than refusals carry an error object that is not a string.
            QVERIFY((*answer)->value(QStringLiteral("error")).typeId() != QMetaType::QString);
        } else {
            QCOMPARE((*answer)->value(QStringLiteral("error")).toString(), error);
        }
    }

    // Uses a temporary file, so the case neither reads nor writes the real cache. It covers the
    // first write, merging cached nicknames, dropping types that are no longer connected, and
    // overwriting a file that is not an array.
    void authListFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("authListCache.plist"));
        // Only type 2 supports one-key posting in this case.
        const auto oneKey = [](int type) { return type == 2; };
        // First opening: the file is written with the types only; 6 is listed without one-key posting.
        QList<QVariantMap> list = JRShareAuthList::build({2, 22, 6}, oneKey, file);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).value(QStringLiteral("type")).toInt(), 2);
        QCOMPARE(list.at(1).value(QStringLiteral("type")).toInt(), 6);
        QVariantList stored = jr::plist::readFile(file).toList();
        QCOMPARE(stored.size(), 2);
        // Nothing has supplied a nickname yet, so the stored entries hold only the type.
        QVERIFY(!stored.at(0).toMap().contains(QStringLiteral("username")));

        // Cached nicknames come back; a platform no longer connected is dropped; a later twin wins.
        QVERIFY(jr::plist::writeFile(file, QVariantList{
            QVariantMap{{"type", 2}, {"username", QString::fromUtf8("旧昵称")}},
            QVariantMap{{"type", 9}, {"username", QStringLiteral("gone")}},
            QVariantMap{{"type", 2}, {"username", QString::fromUtf8("新昵称")}}}));
        // Type 9 is not in the connected set and is dropped. Of the two type 2 entries, the later
        // nickname is the one kept.
        list = JRShareAuthList::build({2, 6}, oneKey, file);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).value(QStringLiteral("username")).toString(), QString::fromUtf8("新昵称"));
        // Type 6 had no cached entry, so it has no username.
        QVERIFY(!list.at(1).contains(QStringLiteral("username")));
        // Writing the merged list leaves exactly one entry per type in the file.
        QVERIFY(JRShareAuthList::write(list, file));
        stored = jr::plist::readFile(file).toList();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).toMap().value(QStringLiteral("username")).toString(), QString::fromUtf8("新昵称"));

        // A file that is not an array is treated as missing and overwritten.
        QVERIFY(jr::plist::writeFile(file, QVariantMap{{"type", 2}}));
        // The dictionary file is read as no cache and replaced with a one-entry array.
        list = JRShareAuthList::build({2}, oneKey, file);
        QCOMPARE(jr::plist::readFile(file).toList().size(), 1);
    }

    // A link planted while the app runs where the list is written, as the file or as its
    // folder: the list goes into the app's own folder, never where the link points.
    void aLinkWhereTheListGoesIsNotFollowed_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("as the file") << QStringLiteral("file");
        QTest::newRow("as its folder") << QStringLiteral("folder");
    }
    // Writes the list once, then PlantedLink turns the file or its folder into a link, and the
    // list is written again. The link's target must be left untouched, and a regular file must
    // hold the list.
    void aLinkWhereTheListGoesIsNotFollowed()
    {
        QFETCH(QString, where);
        const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                 .filePath(QStringLiteral("lists/authListCache.plist"));
        const QVariantList list{QVariantMap{{"type", 2}, {"username", QString::fromUtf8("昵称")}}};
        // makeDir creates the lists folder under the cache location, so that the first write has a
        // folder to go into.
        QVERIFY(jr::PrivateFiles::makeDir(QFileInfo(file).absolutePath()));
        QVERIFY(jr::plist::writeFile(file, list));
        jr::test::PlantedLink link(file, where);
        QVERIFY(link.planted());
        QVERIFY(jr::plist::writeFile(file, list));
        QVERIFY(link.untouched());
        // After the second write, the path is a plain file, not the planted link.
        QVERIFY(!QFileInfo(file).isSymLink());
        QCOMPARE(jr::plist::readFile(file).toList().value(0).toMap().value(QStringLiteral("username")).toString(),
                 QString::fromUtf8("昵称"));
    }

    // The cache lives in the user's own cache folder, closed to other users; the
    // shared temporary folder, where anyone can plant a file, is never read.
    void authListCacheIsPrivate()
    {
        // TMPDIR is pointed at a fresh temporary folder holding a planted list with a known
        // nickname. If the cache were read from there, that nickname would show up.
        QTemporaryDir tmp;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        QFile planted(tmp.filePath(QStringLiteral("authListCache.plist")));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write(jr::plist::serialize(QVariantList{QVariantMap{{"type", 2}, {"username", QStringLiteral("planted")}}}));
        planted.close();

        // The cache path must be the fixed file name directly inside the standard cache location.
        const QString file = JRShareAuthList::cacheFilePath();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("authListCache.plist"));
        QCOMPARE(QFileInfo(file).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        // Any earlier cache is removed, so that build starts with no file.
        QFile::remove(file);
        // Without a file argument, build is expected to use the cache path. The planted nickname
        // must not appear in the result.
        const QList<QVariantMap> list = JRShareAuthList::build({2}, [](int) { return true; });
        QVERIFY(!list.first().contains(QStringLiteral("username")));
        // Every group and other permission bit; none of them may be set on the file or on its
        // folder.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(QFileInfo(file).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(file).absolutePath()).permissions() & others, QFileDevice::Permissions());
        // TMPDIR is restored. If it was unset before, it is unset again rather than left as an
        // empty string.
        qputenv("TMPDIR", oldTmp);
        if (oldTmp.isEmpty())
            qunsetenv("TMPDIR");
    }

    // Files no real list looks like: read with bounded depth and size, never a
    // crash; the bad file is set aside and a fresh one takes its place.
    void hostileAuthListFile_data()
    {
        // Raw bytes written straight to the list file.
        QTest::addColumn<QByteArray>("content");
        const QByteArray head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
        // 200,000 opening array tags, never closed.
        QByteArray nested = head;
        for (int i = 0; i < 200000; ++i)
            nested += "<array>";
        QTest::newRow("nested 200,000 deep") << nested;
        QByteArray closed = head;
        for (int i = 0; i < 40; ++i)
            closed += "<array>";
        for (int i = 0; i < 40; ++i)
            closed += "</array>";
        QTest::newRow("nested 40 deep, well formed") << closed + "</plist>";
        // Valid entries are repeated until the file passes 3 MB, so only its size can make it
        // unreadable.
        QByteArray big = head + "<array>";
        while (big.size() < 3 * 1024 * 1024)
            big += "<dict><key>type</key><integer>2</integer><key>username</key><string>x</string></dict>";
        QTest::newRow("3 MB") << big + "</array></plist>";
        // A PNG signature followed by text: not a property list at all.
        QTest::newRow("not a property list") << QByteArray("\x89PNG\r\n\x1a\n garbage");
    }

    // Each hostile file must fail to read and must not stop build. The original bytes must be kept
    // beside it under the .unreadable suffix, and a fresh list must be written in its place.
    void hostileAuthListFile()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("authListCache.plist"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Depth, size and format limits all make readFile return an invalid value.
        QVERIFY(!jr::plist::readFile(file).isValid());
        const QList<QVariantMap> list = JRShareAuthList::build({2, 6}, [](int type) { return type == 2; }, file);
        // The unreadable file counts as no cache, so both connected types are listed.
        QCOMPARE(list.size(), 2);
        QFile aside(file + QStringLiteral(".unreadable"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The set-aside copy matches the hostile bytes exactly.
        QCOMPARE(aside.readAll(), content);
        const QVariantList fresh = jr::plist::readFile(file).toList();
        QCOMPARE(fresh.size(), 2);
        // The fresh entry holds only the type, and the integer is read back as qint64.
        QCOMPARE(fresh.first().toMap(), (QVariantMap{{"type", qint64(2)}}));
    }

    // Binding, posting and unbinding through the stand-in platforms.
    void socialAccounts()
    {
        // The sharing layer is reset to Tencent Weibo alone and reloaded, so that no binding from
        // earlier cases remains.
        auto &kit = jr::SocialShare::shared();
        kit.disconnectAll();
        kit.connectPlatform(jr::SocialShare::TencentWeibo, QStringLiteral("376250914"));
        kit.reload();
        QVERIFY(!kit.hasAuthorized(jr::SocialShare::TencentWeibo));
        QCOMPARE(m_server->post(QStringLiteral("/sns/control"), "nickname=" + QString::fromUtf8("小李").toUtf8().toPercentEncoding()).status, 200);

        std::optional<jr::ShareUser> user;
        int announced = 0;
        // The connection is tied to guard, so it ends when this case returns.
        QObject guard;
        connect(&kit, &jr::SocialShare::userInfoUpdated, &guard, [&](int type, const jr::ShareUser &) {
            QCOMPARE(type, jr::SocialShare::TencentWeibo);
            ++announced;
        });
        kit.getUserInfo(jr::SocialShare::TencentWeibo, {}, [&](bool ok, const jr::ShareUser &u, const QString &) {
            QVERIFY(ok);
            user = u;
        });
        QTRY_VERIFY(user.has_value());
        QCOMPARE(user->nickname, QString::fromUtf8("小李"));
        // Fetching user info authorises the platform and announces the update exactly once.
        QCOMPARE(announced, 1);
        QVERIFY(kit.hasAuthorized(jr::SocialShare::TencentWeibo));

        // The binding outlives the run; the token does not, so the post authorises again.
        kit.reload();
        // After a reload, the binding is still present.
        QVERIFY(kit.hasAuthorized(jr::SocialShare::TencentWeibo));
        jr::SharePost post;
        post.title = QString::fromUtf8("标题");
        post.text = QString::fromUtf8("正文");
        post.url = QStringLiteral("http://example.org/share/news/1");
        post.imagePng = QByteArray("png");
        std::optional<bool> posted;
        // The default options allow automatic authorisation, so the post can succeed without a
        // token.
        kit.post(jr::SocialShare::TencentWeibo, post, {}, [&](bool ok, const QString &) { posted = ok; });
        QTRY_VERIFY(posted.has_value());
        QVERIFY(*posted);
        const QJsonArray posts = QJsonDocument::fromJson(m_server->get(QStringLiteral("/sns/posts")).body).array();
        QCOMPARE(posts.size(), 1);
        const QJsonObject record = posts.first().toObject();
        QCOMPARE(record.value(QStringLiteral("platform")).toString(), QStringLiteral("tencentweibo"));
        QCOMPARE(record.value(QStringLiteral("title")).toString(), post.title);
        QCOMPARE(record.value(QStringLiteral("text")).toString(), post.text);
        QCOMPARE(record.value(QStringLiteral("url")).toString(), post.url);
        // The image is sent as a data URL holding the base64 of the three bytes "png", which is
        // cG5n.
        QCOMPARE(record.value(QStringLiteral("image")).toString(), QStringLiteral("data:image/png;base64,cG5n"));

        kit.cancelAuth(jr::SocialShare::TencentWeibo);
        QVERIFY(!kit.hasAuthorized(jr::SocialShare::TencentWeibo));
        // The cancellation is stored too: a reload does not bring the binding back.
        kit.reload();
        QVERIFY(!kit.hasAuthorized(jr::SocialShare::TencentWeibo));

        // A refused authorisation binds nothing, and a post without automatic authorisation fails.
        QCOMPARE(m_server->post(QStringLiteral("/sns/control"), "deny=1").status, 200);
        std::optional<bool> bound;
        kit.getUserInfo(jr::SocialShare::TencentWeibo, {}, [&](bool ok, const jr::ShareUser &, const QString &) { bound = ok; });
        QTRY_VERIFY(bound.has_value());
        QVERIFY(!*bound);
        QVERIFY(!kit.hasAuthorized(jr::SocialShare::TencentWeibo));
        QCOMPARE(m_server->post(QStringLiteral("/sns/control"), "").status, 200);
        jr::ShareAuthOptions manualOnly;
        manualOnly.autoAuth = false;
        posted.reset();
        kit.post(jr::SocialShare::TencentWeibo, post, manualOnly, [&](bool ok, const QString &) { posted = ok; });
        // Checked without waiting: with automatic authorisation off and no binding, the callback
        // reports failure before post returns.
        QVERIFY(posted.has_value() && !*posted);
    }

    // Loads the bundled city list. Its first section is the hot key with eleven cities in a fixed
    // order, and the other keys follow in sorted order.
    void cityList()
    {
        const JRCityList list = JRCityList::load();
        QCOMPARE(list.keys.first(), QString::fromUtf8("热"));
        QCOMPARE(list.cities.value(QString::fromUtf8("热")),
                 (QStringList{QString::fromUtf8("广州"), QString::fromUtf8("北京"), QString::fromUtf8("天津"),
                              QString::fromUtf8("西安"), QString::fromUtf8("重庆"), QString::fromUtf8("沈阳"),
                              QString::fromUtf8("青岛"), QString::fromUtf8("济南"), QString::fromUtf8("深圳"),
                              QString::fromUtf8("长沙"), QString::fromUtf8("无锡")}));
        QStringList rest = list.keys.mid(1);
        QVERIFY(!rest.isEmpty());
        QStringList sorted = rest;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(rest, sorted);
        // A city can appear both in the hot section and under its letter.
        QVERIFY(list.cities.value(QStringLiteral("S")).contains(QString::fromUtf8("深圳")));

        // Without the file: one section headed by the hot key, with no rows.
        const JRCityList none = JRCityList::load(QStringLiteral("/nonexistent/citydict.plist"));
        QCOMPARE(none.keys, QStringList{QString::fromUtf8("热")});
        QVERIFY(none.cities.value(QString::fromUtf8("热")).isEmpty());
    }
};

JR_TEST_MAIN(TestSettingsCore)
#include "tst_settings_core.moc"
