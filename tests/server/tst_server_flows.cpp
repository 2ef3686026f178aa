// Account, study and write flows of the stand-in server: registration with an SMS
// code, login with sealed credentials, recovery, durability and concurrent load.
#include "tests/server/ServerTestClient.h"
#include "tests/support/TestIsolation.h"

#include "ui/core/JRStringCipher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest/QtTest>

using namespace jr::test;

namespace {

// Compact JSON, the form that is sealed into userJson or sent as yourAnswerString.
QString jsonText(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Calls ValidateUser by GET, the default in callMethod, with both the name and the password passed
// through JRStringCipher::seal.
MethodReply login(TestServer &s, const QString &name, const QString &password)
{
    return callMethod(s, kUsersService, "ValidateUser",
                      {{"username", JRStringCipher::seal(name)}, {"pwd", JRStringCipher::seal(password)}, {"sourceId", "1"}});
}

// Pads n to eight digits after the 139 prefix, giving an eleven-digit number, so distinct values
// of n give distinct phones.
QString mobileFor(int n)
{
    return QStringLiteral("139%1").arg(n, 8, 10, QLatin1Char('0'));
}

// Registration through both steps; returns the reply of CreateUser.
MethodReply registerUser(TestServer &s, const QString &name, const QString &password, const QString &mobile,
                         const QString &email = QString())
{
    // If the SMS step is refused, that reply is returned, so callers see the SMS refusal's Result
    // and ErrorMsg rather than a CreateUser reply.
    const MethodReply sms = callMethod(s, kUsersService, "RegisterUserSmsCodeSend", {{"mobile", mobile}}, true);
    if (sms.result() != "1")
        return sms;
    // The code is read from the server object, not from any reply, and must be fetched after the
    // SMS call that issued it.
    const QString code = s.latestCode(mobile);
    const QJsonObject user{{"UserName", name}, {"Password", password}, {"Email", email},
                           {"Mobile", mobile}, {"Code", code}, {"Name", QStringLiteral("测试")}};
    // CreateUser is sent by GET with the whole user object sealed into userJson.
    return callMethod(s, kUsersService, "CreateUser", {{"userJson", JRStringCipher::seal(jsonText(user))}, {"sourceId", "1"}});
}

int commentCount(TestServer &s, const QString &info)
{
    // A page size of 1 is enough, because InfoCount in the first Data record carries the article's
    // total comment count. The durability and concurrency tests compare it before and after adding
    // comments.
    return callMethod(s, kNewsService, "GetInfoCommentList", {{"InfoId", info}, {"pageIndex", "1"}, {"pageSize", "1"}, {"time", ""}})
        .first()
        .value("InfoCount")
        .toInt();
}

} // namespace

class TestServerFlows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void registerThenLogin();
    void registrationRefusals_data();
    void registrationRefusals();
    void codeBurntAfterMisses();
    void wrongLogin_data();
    void wrongLogin();
    void passwordRecoveryByMobile();
    void changePasswordAndProfile();
    void avatarUploadIsServedBack();
    void submitPaperFillsErrorBook();
    void paperListFiguresAreThePapers_data();
    void paperListFiguresAreThePapers();
    void submitPaperMergesOnlyAReSend_data();
    void submitPaperMergesOnlyAReSend();
    void durableAcrossRestart();
    void openClassViewsSurviveACrash();
    void olderArticlesLengthenTheList();
    void concurrentRequests();

private:
    // One server shared by all test functions, so accounts, comments and submissions made in one
    // test stay visible to later ones.
    std::unique_ptr<TestServer> m_server;
    // Post-incremented by every test that registers a phone, so no two registrations on the shared
    // server reuse a number. Tests add offsets such as 100, 300 or 400 on top of it.
    int m_nextMobile = 1;
};

void TestServerFlows::initTestCase()
{
    m_server = std::make_unique<TestServer>();
    QVERIFY2(m_server->isRunning(), "the stand-in server did not start");
}

void TestServerFlows::registerThenLogin()
{
    const QString mobile = mobileFor(m_nextMobile++);
    const MethodReply sms = callMethod(*m_server, kUsersService, "RegisterUserSmsCodeSend", {{"mobile", mobile}}, true);
    QCOMPARE(sms.result(), QStringLiteral("1"));
    const QString code = m_server->latestCode(mobile);
    // Registration codes must be exactly four digits.
    QVERIFY2(QRegularExpression("^\\d{4}$").match(code).hasMatch(), qPrintable(code));

    const QJsonObject user{{"UserName", "zhangsan"}, {"Password", "secret88"}, {"Email", "zs@example.com"},
                           {"Mobile", mobile}, {"Code", code}, {"Name", QStringLiteral("张三")}};
    const MethodReply created = callMethod(*m_server, kUsersService, "CreateUser",
                                           {{"userJson", JRStringCipher::seal(jsonText(user))}, {"sourceId", "1"}});
    QCOMPARE(created.result(), QStringLiteral("1"));
    const QJsonObject record = created.first();
    // The record's fields are read through JRStringCipher::analyseDic before being compared with
    // the plain values that were sent.
    QCOMPARE(JRStringCipher::analyseDic(record, "UserName"), QStringLiteral("zhangsan"));
    QCOMPARE(JRStringCipher::analyseDic(record, "Mobile"), mobile);
    QCOMPARE(JRStringCipher::analyseDic(record, "Name"), QStringLiteral("张三"));
    QCOMPARE(JRStringCipher::analyseDic(record, "Email"), QStringLiteral("zs@example.com"));
    const QString userId = record.value("UserId").toString();
    // Id 1 belongs to the seeded demo account (UpUserHeadImage for userId 1 changes demo's
    // avatar), so a newly created user must get a larger id.
    QVERIFY(userId.toLongLong() > 1);

    // Login by GET (both fields sealed) and by POST (password sealed without its base64).
    const MethodReply byGet = login(*m_server, "zhangsan", "secret88");
    QCOMPARE(byGet.result(), QStringLiteral("1"));
    QCOMPARE(byGet.first().value("UserId").toString(), userId);
    // POST sends the password as TripleDES output passed through JRStringEncodedReplace, the same
    // form encode() produces for SealedWithoutBase64. The server has to accept this form as well
    // as the sealed one.
    const MethodReply byPost = callMethod(*m_server, kUsersService, "ValidateUser",
                                          {{"username", JRStringCipher::seal("zhangsan")},
                                           {"pwd", JRStringEncodedReplace(JRStringCipher::TripleDES("secret88", 0))},
                                           {"sourceId", "1"}},
                                          true);
    QCOMPARE(byPost.result(), QStringLiteral("1"));
    // The seeded account.
    QCOMPARE(login(*m_server, "demo", "demo2026").result(), QStringLiteral("1"));
}

void TestServerFlows::registrationRefusals_data()
{
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong code") << "wrongCode" << QStringLiteral("验证码错误或已过期");
    QTest::newRow("phone taken") << "phoneTaken" << QStringLiteral("手机号已被注册");
    QTest::newRow("name taken") << "nameTaken" << QStringLiteral("用户名已存在");
    QTest::newRow("short password") << "shortPassword" << QStringLiteral("密码长度应为6-20位");
    QTest::newRow("bad phone") << "badPhone" << QStringLiteral("手机号格式不正确");
}

void TestServerFlows::registrationRefusals()
{
    QFETCH(QString, caseName);
    QFETCH(QString, message);
    // Offset 100 keeps these phones apart from the ones used in registerThenLogin. The user name
    // uses the counter after it has been incremented.
    const QString mobile = mobileFor(100 + m_nextMobile++);
    const QString name = QStringLiteral("user%1").arg(m_nextMobile);
    MethodReply r;
    if (caseName == "phoneTaken") {
        // The demo account's phone: refused at the SMS step already.
        r = callMethod(*m_server, kUsersService, "RegisterUserSmsCodeSend", {{"mobile", "13800138000"}}, true);
    } else if (caseName == "badPhone") {
        r = callMethod(*m_server, kUsersService, "RegisterUserSmsCodeSend", {{"mobile", "12345"}}, true);
    } else if (caseName == "nameTaken") {
        // The name differs from the seeded account's name only in letter case, so the server must
        // treat names as equal regardless of case.
        r = registerUser(*m_server, "DEMO", "password1", mobile);
    } else if (caseName == "shortPassword") {
        // A five-character password is refused, with the same message the data row gives.
        r = registerUser(*m_server, name, "12345", mobile);
    } else {
        QCOMPARE(callMethod(*m_server, kUsersService, "RegisterUserSmsCodeSend", {{"mobile", mobile}}, true).result(),
                 QStringLiteral("1"));
        const QString code = m_server->latestCode(mobile);
        QString sent = code;
        if (caseName == "wrongCode")
            sent = code == "0000" ? "1111" : "0000";
        const auto create = [&](const QString &userName) {
            const QJsonObject user{{"UserName", userName}, {"Password", "password1"}, {"Email", ""},
                                   {"Mobile", mobile}, {"Code", sent}, {"Name", ""}};
            // Unlike registerUser, this request carries no sourceId.
            return callMethod(*m_server, kUsersService, "CreateUser", {{"userJson", JRStringCipher::seal(jsonText(user))}});
        };
        r = create(name);
    }
    QCOMPARE(r.result(), QStringLiteral("0"));
    QCOMPARE(r.error(), message);
}

// Four digits are few: after five wrong tries even the right code is refused.
void TestServerFlows::codeBurntAfterMisses()
{
    const QString mobile = mobileFor(300 + m_nextMobile++);
    QCOMPARE(callMethod(*m_server, kUsersService, "RegisterUserSmsCodeSend", {{"mobile", mobile}}, true).result(),
             QStringLiteral("1"));
    const QString code = m_server->latestCode(mobile);
    // Same guard as in registrationRefusals, so every try in the loop below is a miss.
    const QString wrong = code == "0000" ? "1111" : "0000";
    const auto create = [&](const QString &sent) {
        const QJsonObject user{{"UserName", QStringLiteral("burn%1").arg(m_nextMobile)}, {"Password", "password1"},
                               {"Email", ""}, {"Mobile", mobile}, {"Code", sent}, {"Name", ""}};
        return callMethod(*m_server, kUsersService, "CreateUser", {{"userJson", JRStringCipher::seal(jsonText(user))}});
    };
    // Five misses use up the code. The sixth try sends the right code and still gets the
    // wrong-or-expired message.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(create(wrong).result(), QStringLiteral("0"));
    const MethodReply late = create(code);
    QCOMPARE(late.result(), QStringLiteral("0"));
    QCOMPARE(late.error(), QStringLiteral("验证码错误或已过期"));
}

void TestServerFlows::wrongLogin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << "demo" << "demo2025";
    QTest::newRow("unknown user") << "nobody" << "demo2026";
    QTest::newRow("empty password") << "demo" << "";
    // Differs from the real password only in letter case, so password comparison must be
    // case-sensitive, unlike the name check in registrationRefusals.
    QTest::newRow("password case") << "demo" << "DEMO2026";
}

void TestServerFlows::wrongLogin()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    // Every kind of refusal must carry the same message and an empty Data array, so the reply does
    // not reveal whether the user exists.
    const MethodReply r = login(*m_server, name, password);
    QCOMPARE(r.result(), QStringLiteral("0"));
    QCOMPARE(r.error(), QStringLiteral("用户名或密码错误"));
    QVERIFY(r.data().isEmpty());
}

void TestServerFlows::passwordRecoveryByMobile()
{
    // Uses the same 300 offset as codeBurntAfterMisses, but the counter has moved on since then,
    // so the phone is different.
    const QString mobile = mobileFor(300 + m_nextMobile++);
    QCOMPARE(registerUser(*m_server, "forgetful", "oldpass1", mobile).result(), QStringLiteral("1"));

    // SMSSendByMobile takes the phone sealed, whereas RegisterUserSmsCodeSend takes it plain.
    const MethodReply sms = callMethod(*m_server, kUsersService, "SMSSendByMobile", {{"mobilePhone", JRStringCipher::seal(mobile)}});
    QCOMPARE(sms.result(), QStringLiteral("1"));
    const QString code = m_server->latestCode(mobile);
    const auto reset = [&](const QString &c) {
        return callMethod(*m_server, kUsersService, "ResetPasswordByMobile",
                          {{"mobilePhone", JRStringCipher::seal(mobile)}, {"codeStr", c}, {"newPassword", JRStringCipher::seal("newpass2")}});
    };
    // The guard against "000000" picks a wrong six-digit code. A single miss must not use up the
    // right code, which succeeds on the next call.
    QCOMPARE(reset(code == "000000" ? "111111" : "000000").result(), QStringLiteral("0"));
    QCOMPARE(reset(code).result(), QStringLiteral("1"));
    QCOMPARE(reset(code).result(), QStringLiteral("0")); // a code works once
    // After the reset, the old password fails and the new one logs in.
    QCOMPARE(login(*m_server, "forgetful", "oldpass1").result(), QStringLiteral("0"));
    QCOMPARE(login(*m_server, "forgetful", "newpass2").result(), QStringLiteral("1"));

    // Unknown numbers get no code.
    QCOMPARE(callMethod(*m_server, kUsersService, "SMSSendByMobile", {{"mobilePhone", JRStringCipher::seal("13000000000")}}).result(),
             QStringLiteral("0"));
    // No code was issued, so latestCode returns an empty string for that number.
    QVERIFY(m_server->latestCode("13000000000").isEmpty());
}

void TestServerFlows::changePasswordAndProfile()
{
    const QString mobile = mobileFor(400 + m_nextMobile++);
    const MethodReply created = registerUser(*m_server, "profiler", "firstpw1", mobile);
    // Relies on registration succeeding; if it failed, first() is empty and id is an empty string.
    const QString id = created.first().value("UserId").toString();

    const auto change = [&](const QString &oldPw, const QString &newPw) {
        return callMethod(*m_server, kUsersService, "ChangePassword",
                          {{"userId", id}, {"oldPassword", JRStringCipher::seal(oldPw)}, {"newPassword", JRStringCipher::seal(newPw)},
                           {"sourceId", "1"}}, true);
    };
    // A wrong old password is refused with its own message and leaves the password unchanged, so
    // the next change from firstpw1 still works.
    QCOMPARE(change("wrongpw1", "secondpw2").error(), QStringLiteral("原密码错误"));
    QCOMPARE(change("firstpw1", "secondpw2").result(), QStringLiteral("1"));
    QCOMPARE(login(*m_server, "profiler", "secondpw2").result(), QStringLiteral("1"));

    // The profile update takes the nickname but not the phone, which needs a code.
    QJsonObject profile = created.first();
    // Every field of the created record is decoded through analyseDic except the five listed keys,
    // which keep their returned values. This way UpdateUser receives a plain profile wrapped in a
    // single seal.
    for (const QString &key : profile.keys()) {
        if (key != "UserId" && key != "Avatar" && key != "Birthday" && key != "CIDType" && key != "Gender")
            profile.insert(key, JRStringCipher::analyseDic(created.first(), key));
    }
    profile.insert("NickName", QStringLiteral("学霸"));
    profile.insert("Mobile", "13999999999");
    const MethodReply updated = callMethod(*m_server, kUsersService, "UpdateUser",
                                           {{"userJson", JRStringCipher::seal(jsonText(profile))}, {"userId", id}, {"sourceId", "1"}}, true);
    QCOMPARE(updated.result(), QStringLiteral("1"));
    const MethodReply ext = callMethod(*m_server, kUsersService, "GetUserExtInfo", {{"userId", id}});
    QCOMPARE(JRStringCipher::analyseDic(ext.first(), "NickName"), QStringLiteral("学霸"));
    // The phone is still the registered one, so UpdateUser ignored the Mobile field.
    QCOMPARE(JRStringCipher::analyseDic(ext.first(), "Mobile"), mobile);

    // Binding a new phone takes the code sent to it.
    const QString newMobile = mobileFor(500 + m_nextMobile++);
    // A code for a new phone comes from smsSend with the user's name, and BindMobile then checks
    // the latest code issued to that phone.
    QCOMPARE(callMethod(*m_server, kUsersService, "smsSend", {{"mobile", newMobile}, {"userName", "profiler"}}, true).result(),
             QStringLiteral("1"));
    QCOMPARE(callMethod(*m_server, kUsersService, "BindMobile",
                        {{"userId", id}, {"mobile", newMobile}, {"code", m_server->latestCode(newMobile)}, {"sourceId", "1"}}, true)
                 .result(),
             QStringLiteral("1"));
    QCOMPARE(JRStringCipher::analyseDic(callMethod(*m_server, kUsersService, "GetUserExtInfo", {{"userId", id}}).first(), "Mobile"),
             newMobile);
}

void TestServerFlows::avatarUploadIsServedBack()
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The PNG signature followed by 64 filler bytes, sent base64-encoded below.
    png += QByteArray(64, 'x');
    const MethodReply up = callMethod(*m_server, kUsersService, "UpUserHeadImage",
                                      {{"userId", "1"}, {"headImg", QString::fromLatin1(png.toBase64())}}, true);
    QCOMPARE(up.result(), QStringLiteral("1"));
    const QString url = up.json.value("Avatar").toString();
    // The avatar is stored under the user's id on the same server. startsWith allows anything
    // after the file name, such as a query string.
    QVERIFY2(url.startsWith(m_server->baseUrl() + "/avatars/1.png"), qPrintable(url));
    // Dropping the base URL turns the returned URL back into the path that TestServer::get
    // expects.
    const TestServer::Reply image = m_server->get(url.mid(m_server->baseUrl().size()));
    QCOMPARE(image.status, 200);
    // The bytes served back must equal the decoded upload exactly.
    QCOMPARE(image.body, png);
    // Login for the demo account, whose id is 1, now returns the new avatar URL.
    QCOMPARE(login(*m_server, "demo", "demo2026").first().value("Avatar").toString(), url);

    // An upload that does not start with the PNG signature is refused, and so is an empty one.
    const MethodReply notImage = callMethod(*m_server, kUsersService, "UpUserHeadImage",
                                            {{"userId", "1"}, {"headImg", QString::fromLatin1(QByteArray("hello").toBase64())}}, true);
    QCOMPARE(notImage.result(), QStringLiteral("0"));
    QCOMPARE(callMethod(*m_server, kUsersService, "UpUserHeadImage", {{"userId", "1"}, {"headImg", ""}}, true).result(),
             QStringLiteral("0"));
}

void TestServerFlows::paperListFiguresAreThePapers_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("type");
    QTest::newRow("product 1") << "1" << "1";
    QTest::newRow("product 2") << "2" << "1";
    QTest::newRow("product 3") << "3" << "2";
    QTest::newRow("product 4") << "4" << "2";
}

// A paper's row in the list counts its questions and adds up its score as the paper
// itself does: 5 judgements at 0.5, 10 single choices at 1, 5 multiple at 2, 3
// indefinite at 2 and 2 cases of 3 parts at 2 make 25 questions and 40.5 points.
void TestServerFlows::paperListFiguresAreThePapers()
{
    QFETCH(QString, product);
    QFETCH(QString, type);
    const MethodReply list = callMethod(*m_server, kStudyService, "GetPaperList",
                                        {{"userId", "1"}, {"pageIndex", "1"}, {"pageSize", "50"}, {"time", ""},
                                         {"ProductId", product}, {"ProductType", type}});
    const QJsonArray rows = list.first().value("InfoList").toArray();
    // Each product and type pair in the data rows lists 12 papers, which fit in one page of 50.
    QCOMPARE(rows.size(), 12);
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        // The list gives its figures as strings, while the paper record further down gives them as
        // numbers.
        QCOMPARE(row.value("TotalCount").toString(), QStringLiteral("25"));
        QCOMPARE(row.value("TotalScore").toString(), QStringLiteral("40.5"));
        const MethodReply paper = callMethod(*m_server, kStudyService, "GetQuestionListByPaperId",
                                             {{"userId", "1"}, {"paperId", row.value("PaperId").toString()},
                                              {"paperInstanceId", ""}});
        const QJsonObject record = paper.json.value("PaperJson").toArray().at(0).toObject();
        // The paper's own count and score are formatted to match the list's strings, with the
        // score at one decimal, so 40.5 compares as "40.5".
        QCOMPARE(QString::number(record.value("TotalCount").toInt()), row.value("TotalCount").toString());
        QCOMPARE(QString::number(record.value("TotalScore").toDouble(), 'f', 1), row.value("TotalScore").toString());
    }
}

void TestServerFlows::submitPaperFillsErrorBook()
{
    const QString mobile = mobileFor(600 + m_nextMobile++);
    const QString id = registerUser(*m_server, "examinee", "examine1", mobile).first().value("UserId").toString();
    const MethodReply paper = callMethod(*m_server, kStudyService, "GetQuestionListByPaperId",
                                         {{"userId", id}, {"paperId", "205"}, {"paperInstanceId", ""}});
    const QJsonObject record = paper.json.value("PaperJson").toArray().at(0).toObject();
    // A user who never answered this paper gets an empty answer list.
    QVERIFY(paper.json.value("UserAnswerJson").toArray().isEmpty());

    // Answer every single-choice question right except the first.
    QJsonArray singles;
    QString missedId;
    for (const QJsonValue &v : record.value("SingleQuestions").toArray()) {
        const QJsonObject q = v.toObject();
        QString right;
        for (const QJsonValue &a : q.value("Answers").toArray()) {
            // The right code belongs to the answer whose CorrectAnswer is the string "True". If
            // several match, the last one wins.
            if (a.toObject().value("CorrectAnswer").toString() == "True")
                right = a.toObject().value("Code").toString();
        }
        // QuestionId comes from the paper as a number but is sent in the sheet as a string.
        const QString qid = QString::number(q.value("QuestionId").toInteger());
        if (missedId.isEmpty()) {
            missedId = qid;
            // Only the first question is answered wrongly: with "B" when the right code is "A",
            // and with "A" otherwise.
            right = right == "A" ? "B" : "A";
        }
        singles.append(QJsonObject{{"QuestionId", qid}, {"YourAnswer", right}});
    }
    const QJsonObject sheet{{"PaperId", "205"}, {"IsAnswer", "1"}, {"SingleAnswers", singles}};
    const MethodReply submit = callMethod(*m_server, kStudyService, "SubmitPaper",
                                          {{"userId", id}, {"paperId", "205"}, {"productId", "2"}, {"productType", "1"},
                                           {"yourAnswerString", jsonText(sheet)}}, true);
    QCOMPARE(submit.result(), QStringLiteral("1"));
    // Assumes each single choice on paper 205 is worth one point, so n singles with one miss score
    // n - 1 with one decimal. For example, 10 singles give "9.0".
    QCOMPARE(submit.json.value("Score").toString(), QString::number(singles.size() - 1) + ".0");

    const MethodReply book = callMethod(*m_server, kStudyService, "GetErrorQuestionList",
                                        {{"userId", id}, {"pageIndex", "1"}, {"pageSize", "20"}, {"time", ""},
                                         {"ProductId", "2"}, {"ProductType", "1"}});
    // Here Data is an object holding InfoCount and InfoList, not the array that data() and first()
    // expect.
    const QJsonObject data = book.json.value("Data").toObject();
    QCOMPARE(data.value("InfoCount").toInt(), 1);
    const QJsonObject entry = data.value("InfoList").toArray().at(0).toObject();
    QCOMPARE(QString::number(entry.value("QuestionId").toInteger()), missedId);
    QCOMPARE(entry.value("ConcreteType").toString(), QStringLiteral("Single"));
    // The booked question comes with its answer options, four of them, and an encoded main text
    // that decodeText must turn into something non-empty.
    QCOMPARE(entry.value("AnswerJson").toArray().size(), 4);
    QVERIFY(!JRStringCipher::decodeText(entry.value("Main").toString()).isEmpty());

    const MethodReply list = callMethod(*m_server, kStudyService, "GetPaperList",
                                        {{"userId", id}, {"pageIndex", "1"}, {"pageSize", "20"}, {"time", ""},
                                         {"ProductId", "2"}, {"ProductType", "1"}});
    bool seen = false;
    for (const QJsonValue &v : list.first().value("InfoList").toArray()) {
        const QJsonObject p = v.toObject();
        // For this new user, only paper 205 is marked answered in the product's list, and its
        // answer date is the time SubmitPaper returned.
        if (p.value("PaperId").toString() == "205") {
            seen = true;
            QCOMPARE(p.value("IsAnswer").toString(), QStringLiteral("1"));
            QCOMPARE(p.value("AnswerDate").toString(), submit.json.value("SubmitPaperTime").toString());
        } else {
            QCOMPARE(p.value("IsAnswer").toString(), QStringLiteral("0"));
        }
    }
    QVERIFY(seen);

    // The same run sent again (its reply was lost) is the run stored: its time comes
    // back and its miss is booked once. Sent again after another run, it is a new run.
    const auto send = [&](const QJsonObject &s) {
        return callMethod(*m_server, kStudyService, "SubmitPaper",
                          {{"userId", id}, {"paperId", "205"}, {"productId", "2"}, {"productType", "1"},
                           {"yourAnswerString", jsonText(s)}}, true);
    };
    const auto timesMissed = [&] {
        return callMethod(*m_server, kStudyService, "GetErrorQuestionList",
                          {{"userId", id}, {"pageIndex", "1"}, {"pageSize", "20"}, {"time", ""}, {"ProductId", "2"},
                           {"ProductType", "1"}})
            .json.value("Data").toObject().value("InfoList").toArray().at(0).toObject().value("ErrorType").toInt();
    };
    // ErrorType on the first error-book entry counts how many times that question was missed.
    QCOMPARE(timesMissed(), 1);
    const MethodReply repeated = send(sheet);
    QCOMPARE(repeated.result(), QStringLiteral("1"));
    // The identical sheet is treated as the stored run sent again: it returns the original submit
    // time and score, and the miss is not booked a second time.
    QCOMPARE(repeated.json.value("SubmitPaperTime").toString(), submit.json.value("SubmitPaperTime").toString());
    QCOMPARE(repeated.json.value("Score").toString(), submit.json.value("Score").toString());
    QCOMPARE(timesMissed(), 1);
    QJsonObject other = sheet;
    // A different Exhausted value makes the sheet differ, so it is stored as a new run and the
    // miss count rises to 2.
    other.insert("Exhausted", "00:01:00");
    QCOMPARE(send(other).result(), QStringLiteral("1"));
    QCOMPARE(timesMissed(), 2);
}

void TestServerFlows::submitPaperMergesOnlyAReSend_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<int>("agedSecs");       // how long before the second sending the first was stored
    QTest::addColumn<bool>("laterRunBetween");
    QTest::addColumn<QString>("productType"); // of the second sending
    QTest::addColumn<int>("runs");            // runs stored in the end
    // Each row uses its own paper, so runs stored by one row never count in another.
    QTest::newRow("sent again at once") << "406" << 0 << false << "1" << 1;
    QTest::newRow("a late copy after a later run") << "407" << 0 << true << "1" << 2;
    QTest::newRow("sent again 4 minutes later") << "408" << 240 << false << "1" << 1;
    QTest::newRow("the same sheet 6 minutes later") << "409" << 360 << false << "1" << 2;
    QTest::newRow("the same sheet 20 minutes later, after another run") << "410" << 1200 << true << "1" << 3;
    QTest::newRow("the same sheet for another product type") << "411" << 0 << false << "2" << 2;
}

// The same sheet as a run stored a few minutes before is that run sent again (a lost
// reply, or a copy a slow hop passed on late): stored once, and a later run stays the
// latest. Two real runs with the same answers, further apart, are two runs.
void TestServerFlows::submitPaperMergesOnlyAReSend()
{
    QFETCH(QString, paper);
    QFETCH(int, agedSecs);
    QFETCH(bool, laterRunBetween);
    QFETCH(QString, productType);
    QFETCH(int, runs);
    // The server's SQLite file in its data directory. The test edits it directly to age the first
    // run instead of waiting.
    const QString db = QDir(m_server->dataDir()).filePath(QStringLiteral("jrserver.sqlite"));
    const auto onServer = [&](const QString &sql, const QVariantList &binds) {
        QVariant out;
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("runs"));
            c.setDatabaseName(db);
            c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
            if (c.open()) {
                QSqlQuery q(c);
                q.prepare(sql);
                for (const QVariant &b : binds)
                    q.addBindValue(b);
                // Only the first column of the first row is returned. A failed open, prepare or
                // exec leaves out as an invalid QVariant.
                if (q.exec() && q.next())
                    out = q.value(0);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("runs"));
        return out;
    };
    // Every sheet answers only question 1 with "A". Sheets differ only in the Exhausted time, and
    // sendings differ in product type.
    const auto send = [&](const QString &exhausted, const QString &type) {
        const QJsonObject sheet{{"PaperId", paper}, {"IsAnswer", "1"}, {"Exhausted", exhausted},
                                {"SingleAnswers", QJsonArray{QJsonObject{{"QuestionId", "1"}, {"YourAnswer", "A"}}}}};
        return callMethod(*m_server, kStudyService, "SubmitPaper",
                          {{"userId", "1"}, {"paperId", paper}, {"productId", "4"}, {"productType", type},
                           {"yourAnswerString", jsonText(sheet)}}, true);
    };

    const MethodReply first = send("00:00:07", "1");
    QCOMPARE(first.result(), QStringLiteral("1"));
    // Sets the stored time of user 1's runs on this paper to agedSecs ago. This happens before any
    // later run is stored, so only the first run is aged. The same string is compared with
    // SubmitPaperTime further down, so its format must match the server's.
    const QString stored = QDateTime::currentDateTime().addSecs(-agedSecs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    onServer(QStringLiteral("update submissions set submitted = ? where user_id = 1 and paper_id = ?"),
             {stored, paper.toLongLong()});
    // A run with a different Exhausted value is a distinct sheet and is always stored as a new
    // run.
    if (laterRunBetween)
        QCOMPARE(send("00:00:09", "1").result(), QStringLiteral("1"));
    const MethodReply second = send("00:00:07", productType);
    QCOMPARE(second.result(), QStringLiteral("1"));
    QCOMPARE(onServer(QStringLiteral("select count(*) from submissions where user_id = 1 and paper_id = ?"),
                      {paper.toLongLong()})
                 .toInt(),
             runs);
    // merged means the second sending added no row: the final count is only the first run plus the
    // in-between run, if any. For example, "a late copy after a later run" expects 2 = 1 + 1, so
    // it merged, while the 20-minute row expects 3, so it did not.
    const bool merged = runs == 1 + int(laterRunBetween);
    // A sheet taken as a re-send answers with the time of the run stored, and leaves the
    // latest run where it was.
    if (merged)
        QCOMPARE(second.json.value("SubmitPaperTime").toString(), stored);
    // The newest row by id. When a late copy merged, the in-between run "00:00:09" stays newest.
    // In every other row, the newest row holds a "00:00:07" sheet.
    const QString latest = onServer(QStringLiteral("select sheet from submissions where user_id = 1 and paper_id = ? "
                                                   "order by id desc limit 1"),
                                    {paper.toLongLong()})
                               .toString();
    QCOMPARE(QJsonDocument::fromJson(latest.toUtf8()).object().value("Exhausted").toString(),
             merged && laterRunBetween ? QStringLiteral("00:00:09") : QStringLiteral("00:00:07"));
}

void TestServerFlows::durableAcrossRestart()
{
    // Both server lifetimes use this one directory, so the second server finds the first one's
    // data.
    QTemporaryDir dir;
    QString userId;
    int commentsBefore = 0;
    // An idle keep-alive connection of another client is open while the server stops,
    // so it exits without waiting for its workers.
    QNetworkAccessManager idleClient;
    {
        // The first server exists only inside this block, so it is shut down before the second one
        // opens the same files.
        TestServer first(dir.path());
        QVERIFY(first.isRunning());
        const MethodReply created = registerUser(first, "durable", "keepme11", mobileFor(700));
        QCOMPARE(created.result(), QStringLiteral("1"));
        userId = created.first().value("UserId").toString();
        QCOMPARE(callMethod(first, kNewsService, "SubInfoComment",
                            {{"userId", userId}, {"infoId", "9"}, {"content", QString::fromLatin1(QByteArray("still here").toBase64())}}, true)
                     .result(),
                 QStringLiteral("1"));
        commentsBefore = commentCount(first, "9");
        QNetworkReply *open = idleClient.get(QNetworkRequest(QUrl(first.baseUrl() + "/UsersManagement.asmx/IsBuy")));
        // QTRY_VERIFY runs the event loop until the reply arrives. The reply is deleted, but
        // idleClient is declared outside the block, so its connection is still open when the first
        // server stops.
        QTRY_VERIFY(open->isFinished());
        delete open;
    }
    TestServer second(dir.path());
    QVERIFY(second.isRunning());
    const MethodReply again = login(second, "durable", "keepme11");
    QCOMPARE(again.result(), QStringLiteral("1"));
    QCOMPARE(again.first().value("UserId").toString(), userId);
    // The comment written before the restart is still counted.
    QCOMPARE(commentCount(second, "9"), commentsBefore);
    // Not seeded twice.
    QCOMPARE(callMethod(second, kNewsService, "GetInfomationList", {{"pageIndex", "1"}, {"pageSize", "1"}, {"time", ""}})
                 .first()
                 .value("InfoCount")
                 .toInt(),
             240);
}

// The views of class 101 as its subject's list shows them; -1 when it is not there.
int openClassHits(TestServer &server)
{
    const MethodReply list = callMethod(server, kNewsService, QStringLiteral("GetPublicCourseList"),
                                        {{"subjectId", "1"}, {"page", "1"}, {"pageSize", "20"}});
    const QJsonArray rows = list.first().value("InfoList").toArray();
    // Only the first 20 rows of subject 1 are searched. Hits arrives as a string.
    for (const QJsonValue &row : rows)
        if (row.toObject().value("CourseId").toString() == QLatin1String("101"))
            return row.toObject().value("Hits").toString().toInt();
    return -1;
}

// Opening a class counts a view (not when asked not to), and the count outlives the
// server being killed.
void TestServerFlows::openClassViewsSurviveACrash()
{
    QTemporaryDir dir;
    // A separate server on a fresh directory, so crashing it leaves the shared server untouched.
    TestServer server(dir.path());
    QVERIFY(server.isRunning());
    const int before = openClassHits(server);
    QVERIFY(before >= 0);
    const auto open = [&](const char *hit) {
        return callMethod(server, kNewsService, QStringLiteral("PublicCoursePlay"),
                          {{"courseId", "101"}, {"userId", "0"}, {"hitNum", hit}, {"sourceId", "1"}});
    };
    // Each counted opening returns the class record. hitNum "0" opens the class without counting a
    // view.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(open("1").first().value("CourseId").toString(), QStringLiteral("101"));
    QCOMPARE(open("0").result(), QStringLiteral("1"));
    QCOMPARE(openClassHits(server), before + 3);
    // After crash() and restart() on the same directory, all three views must still be counted, so
    // each one was stored when it was counted.
    server.crash();
    QVERIFY(server.restart());
    QCOMPARE(openClassHits(server), before + 3);
}

// The control call that makes the news list long: the articles it adds are older than
// every other, so the first pages stay as they were and the list ends with them.
void TestServerFlows::olderArticlesLengthenTheList()
{
    // A separate server, so the added articles do not change the news counts that other tests
    // expect from the shared server.
    TestServer server;
    QVERIFY(server.isRunning());
    const auto page = [&](int index) {
        return callMethod(server, kNewsService, QStringLiteral("GetInfomationList"),
                          {{"pageIndex", QString::number(index)}, {"pageSize", "10"}, {"time", ""}})
            .first();
    };
    const auto ids = [](const QJsonObject &record) {
        QStringList out;
        for (const QJsonValue &v : record.value("InfoList").toArray())
            out << v.toObject().value("InfoId").toString();
        return out;
    };
    const QStringList firstBefore = ids(page(1));
    QCOMPARE(page(1).value("InfoCount").toInt(), 240);

    // addArticles returns the new total: 240 seeded + 35 added = 275.
    QCOMPARE(server.addArticles(35), 275);
    const QJsonObject first = page(1);
    QCOMPARE(first.value("InfoCount").toInt(), 275);
    // 275 articles at 10 per page make 28 pages: 27 full pages and one with 5 rows.
    QCOMPARE(first.value("PageCount").toInt(), 28);
    // The added articles are older than every seeded one, so page 1 is unchanged.
    QCOMPARE(ids(first), firstBefore);
    const QJsonObject last = page(28);
    // The last page holds the final 5 rows, ids 271 to 275, in that order.
    QCOMPARE(ids(last), (QStringList{"271", "272", "273", "274", "275"}));
    // Page 24 is the last full page of seeded articles (240 / 10), so its last row is the oldest
    // seeded article. The first row on page 28 must have an earlier PubDate, compared as strings.
    const QString oldestSeeded = page(24).value("InfoList").toArray().last().toObject().value("PubDate").toString();
    QVERIFY(last.value("InfoList").toArray().first().toObject().value("PubDate").toString() < oldestSeeded);
    // Each has the texts and pictures of a seeded article.
    const QJsonObject article = last.value("InfoList").toArray().first().toObject();
    // Each added article must have every listed field filled.
    for (const char *field : {"Title", "Description", "Image", "PubDate", "Hits", "ShareLink"})
        QVERIFY2(!article.value(field).toString().isEmpty(), field);

    // Counts outside 1 to 100,000 change nothing.
    QCOMPARE(server.addArticles(0), -1);
    QCOMPARE(server.addArticles(100001), -1);
    QCOMPARE(page(1).value("InfoCount").toInt(), 275);
}

void TestServerFlows::concurrentRequests()
{
    // Several managers, so the server really sees parallel connections.
    constexpr int kManagers = 8;
    // 8 managers × 12 reads = 96 reads and 8 × 6 = 48 comment writes, all in flight at once.
    constexpr int kReadsEach = 12;
    constexpr int kWritesEach = 6;
    // The shared server may already hold comments on article 12 from earlier work, so only the
    // increase is checked.
    const int commentsBefore = commentCount(*m_server, "12");

    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    QList<QNetworkReply *> reads;
    QList<QNetworkReply *> writes;
    for (int m = 0; m < kManagers; ++m) {
        managers.push_back(std::make_unique<QNetworkAccessManager>());
        for (int i = 0; i < kReadsEach; ++i) {
            const QUrl url(m_server->baseUrl()
                           + QStringLiteral("/NewsAndInfosManagement.asmx/GetInfomationList?pageIndex=%1&pageSize=10&time=&version=1")
                                 .arg(1 + (m * kReadsEach + i) % 24));
            reads << managers.back()->get(QNetworkRequest(url));
        }
        for (int i = 0; i < kWritesEach; ++i) {
            QNetworkRequest request(QUrl(m_server->baseUrl() + "/NewsAndInfosManagement.asmx/SubInfoComment"));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            // Each comment's text is unique per manager and write, and is sent base64-encoded as
            // in the durability test.
            const QByteArray text = QStringLiteral("并发评论 %1-%2").arg(m).arg(i).toUtf8().toBase64();
            writes << managers.back()->post(request, formEncode({{"userId", "1"}, {"infoId", "12"},
                                                                {"content", QString::fromLatin1(text)}, {"sourceId", "1"}}));
        }
    }
    const auto allDone = [&] {
        for (QNetworkReply *r : reads + writes) {
            if (!r->isFinished())
                return false;
        }
        return true;
    };
    // Waits up to 60 seconds, processing events, until every reply has finished.
    QTRY_VERIFY_WITH_TIMEOUT(allDone(), 60000);
    for (QNetworkReply *r : reads) {
        // Builds a TestServer::Reply from the network reply's status, content type and body, so
        // unwrap reads it just like a direct call.
        const MethodReply m = unwrap({r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                      r->header(QNetworkRequest::ContentTypeHeader).toByteArray(), r->readAll()});
        QCOMPARE(m.result(), QStringLiteral("1"));
        QCOMPARE(m.first().value("InfoList").toArray().size(), 10);
    }
    for (QNetworkReply *r : writes) {
        // The content type is not checked for writes, so an empty one is passed.
        const MethodReply m = unwrap({r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QByteArray(), r->readAll()});
        QCOMPARE(m.result(), QStringLiteral("1"));
    }
    // The replies are deleted here. The managers are released when the vector goes out of scope.
    qDeleteAll(reads + writes);
    // Every write landed: 8 × 6 = 48 new comments, none lost under concurrent load.
    QCOMPARE(commentCount(*m_server, "12"), commentsBefore + kManagers * kWritesEach);
}

JR_TEST_MAIN(TestServerFlows)
#include "tst_server_flows.moc"
