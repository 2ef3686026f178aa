// The profile the change of names sends, as the stand-in received it: the
// logged-in user's seventeen members with the edited one put in, empty ones too.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRChangeUserInfoController.h"
#include "ui/core/JRStringCipher.h"
#include "ui/widgets/JRBaseController.h"

#include "tests/news_screens/NewsScreenTestSupport.h"
#include "tests/support/TestIsolation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>

using newstest::Stage;

// Each row logs in the demo account, edits one name on the change-of-names screen, saves, and then
// unpacks the UpdateUser request the test server recorded. The server is shared by all rows, so a
// row cannot assume the last recorded request is its own.
class TstProfileUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // One server for the whole class. It keeps every row's requests, which is why the test
        // below waits for its own name to appear.
        m_server = newstest::startServer();
        QVERIFY(m_server->isRunning());
    }

    void seventeenMembers_data()
    {
        QTest::addColumn<int>("state");
        // The state column is passed straight to JRChangeUserInfoController. The rows pair state 0
        // with the NickName key and state 1 with the Name key, so the typed text is looked for
        // under that key.
        QTest::addColumn<bool>("restarted"); // the user read back from the stored defaults
        QTest::addColumn<QString>("key");
        QTest::newRow("nickname") << 0 << false << QStringLiteral("NickName");
        QTest::newRow("full name") << 1 << false << QStringLiteral("Name");
        QTest::newRow("nickname after a restart") << 0 << true << QStringLiteral("NickName");
    }

    void seventeenMembers()
    {
        QFETCH(int, state);
        QFETCH(bool, restarted);
        QFETCH(QString, key);

        // The demo account, logged in as the login screen does it.
        std::optional<jr::WebServiceResult> login;
        // The login runs asynchronously and writes into the local optional through the capture. It
        // must not be read until the wait below sees a value.
        AFWebServiceClient::sharedClient()->validateUserWithUserName(
            QStringLiteral("demo"), QStringLiteral("demo2026"), [&login](const jr::WebServiceResult &r) { login = r; });
        QTRY_VERIFY_WITH_TIMEOUT(login.has_value(), 10000);
        QVERIFY(login->ok());
        JRCenterInfo &user = JRCenterInfo::sharedInstance();
        // The first entry of the reply's data array is taken as the user's record and saved. In
        // the restart row, reload then replaces the in-memory user with what was stored, so that
        // row checks the record survives the stored round trip.
        user.setUserInfosWithDict(login->reply().data().first().toObject());
        user.setIsLogin(true);
        user.saveUserInfo();
        if (restarted)
            user.reload();

        Stage stage(new JRBaseController);
        auto *screen = new JRChangeUserInfoController(state, {});
        stage.nav->pushViewController(screen, false);
        // The content view and save button may not exist right after the push, so this polls until
        // both do.
        QTRY_VERIFY(screen->contentView() && screen->saveButton());
        // The data tag makes each row's text different, capped at 20 characters. For example,
        // "新的名字nickname after a restart" has 28 characters and is cut to "新的名字nickname after a".
        const QString typed = QStringLiteral("新的名字%1").arg(QTest::currentDataTag()).left(20);
        screen->contentView()->textField()->setText(typed);
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);

        // The record is rebuilt from the latest UpdateUser body on every call: form-decoded,
        // userJson fully decoded, opened with JRStringCipher::openSealed, then parsed as a JSON
        // object. The retry below therefore sees newer requests as they arrive.
        const auto sentRecord = [this] {
            const auto form = QUrlQuery(QString::fromUtf8(m_server->lastRequest(QStringLiteral("UpdateUser")).body));
            const QString sealed = form.queryItemValue(QStringLiteral("userJson"), QUrl::FullyDecoded);
            return QJsonDocument::fromJson(JRStringCipher::openSealed(sealed).toUtf8()).object();
        };
        // Earlier rows sent other names: wait for this one.
        QTRY_COMPARE_WITH_TIMEOUT(sentRecord().value(key).toString(), typed, 10000);
        // This is fetched after the wait, so the verb and form checked below belong to the request
        // that carried this row's name.
        const auto sent = m_server->lastRequest(QStringLiteral("UpdateUser"));
        QCOMPARE(sent.verb, QStringLiteral("POST"));
        const auto form = QUrlQuery(QString::fromUtf8(sent.body));
        const QJsonObject record = sentRecord();

        // Sorting lets the comparison use an alphabetical list. The list requires exactly these
        // seventeen keys, with none extra and none missing.
        QStringList keys = record.keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{"Avatar", "Birthday", "CIDNum", "CIDType", "Email", "FixPhone", "Gender", "MSNNum",
                                    "MailAddress", "Mobile", "Name", "NickName", "PersonalSignature", "PostCode", "QQNum",
                                    "UserId", "UserName"}));
        // The demo account has no avatar and no messenger account: both go out empty.
        QCOMPARE(record.value(QStringLiteral("Avatar")), QJsonValue(QStringLiteral("")));
        QCOMPARE(record.value(QStringLiteral("MSNNum")), QJsonValue(QStringLiteral("")));
        QCOMPARE(record.value(QStringLiteral("UserName")).toString(), QStringLiteral("demo"));
        QCOMPARE(record.value(QStringLiteral("QQNum")).toString(), QStringLiteral("12345678"));
        // The userId form field must agree with the UserId inside the sealed record, and sourceId
        // is expected to be "1".
        QCOMPARE(form.queryItemValue(QStringLiteral("userId")), record.value(QStringLiteral("UserId")).toString());
        QCOMPARE(form.queryItemValue(QStringLiteral("sourceId")), QStringLiteral("1"));
    }

private:
    std::unique_ptr<jr::test::TestServer> m_server;
};

JR_TEST_GUI_MAIN(TstProfileUpdate)
#include "tst_profile_update.moc"
