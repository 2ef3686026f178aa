// What goes over the wire for every web method: address, verb, parameter order,
// spelling and encodings, as the stand-in server recorded it.
#include "NetTestSupport.h"

#include "platform/core/AppConfig.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"
#include "ui/core/JRStringCipher.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

using Client = AFWebServiceClient;
using Done = jr::WebServiceCompletion;
using Invoke = std::function<void(Client *, Done)>;

// How open() reads each kind: Plain is taken as sent; B64 is base64 of the UTF-8 text; Sealed
// passes through JRStringDecodedReplace, then TripleDES mode 1, then base64; SealedNoB64 stops
// before the base64 step; Des is TripleDES mode 1 alone; B64Des decrypts and then base64-decodes.
// JsonSealed and JsonDes open like Sealed and Des, but the result is compared as a JSON object.
enum Kind { Plain, B64, Sealed, SealedNoB64, Des, B64Des, JsonSealed, JsonDes };

// One key/value pair the server must have received. A row's list gives the exact keys in the exact
// order sent, and expectOnTheWire compares them pair by pair.
struct Expect {
    // The key exactly as spelled on the wire. Case matters, so sourceId and SourceId are different
    // keys.
    QString key;
    // Which way open() undoes the encoding of the wire value before it is compared with value.
    Kind kind;
    QString value; // the clear value; for the JSON kinds the compact JSON text
};

// Needed so QTest data columns can hold the call lambda and the expected pair list, and QFETCH can
// read them back.
Q_DECLARE_METATYPE(Invoke)
Q_DECLARE_METATYPE(QList<Expect>)

namespace {

// Values chosen to trip over form encoding: '+', '&', '=', '/', spaces, Chinese.
const QString kUser = QStringLiteral("li+lei/测试=1");
// The space, '&', '=' and '+' would split or change a form pair if the client failed to escape
// them.
const QString kPass = QStringLiteral("pa ss&w=rd+");
// Sent as comment and suggestion text, always base64 (B64). The '?' and non-ASCII text check that
// the base64 step runs on the UTF-8 bytes.
const QString kText = QStringLiteral("评论 a+b&c=d/好?");
// The user ID that the logged-in-user provider returns. Rows that never pass a user ID, such as
// GetCourseByClassId, expect it on the wire.
const QString kUserId = QStringLiteral("u-42");
// The logged-in name. The '+' shows whether smsSend escapes a value taken from the provider rather
// than from an argument.
const QString kLoggedName = QStringLiteral("zhang+san");
// Set as the application version in initTestCase. The news rows expect it as their trailing
// version pair, even though no call passes it.
const QString kVersion = QStringLiteral("2.3.1");

// Builds a Plain expectation, so most rows can be written as P("key", "value").
Expect P(const char *k, const QString &v) { return {QString::fromLatin1(k), Plain, v}; }
// Builds an expectation with an explicit encoding kind.
Expect E(const char *k, Kind kind, const QString &v) { return {QString::fromLatin1(k), kind, v}; }
// The trailing source pair that many methods append. Its value is always "1" in these rows.
const Expect kSourceId = P("sourceId", QStringLiteral("1"));
// The same pair with a capital S, as CommentHandIn and some news methods spell it.
const Expect kSourceIdCap = P("SourceId", QStringLiteral("1"));

// UTF-8 then base64. It builds the expected JSON fields that the client base64-encodes inside
// UpdateUser's JSON.
QString b64(const QString &s) { return QString::fromLatin1(s.toUtf8().toBase64()); }
// Compact JSON text, with no spaces or line breaks, used as the clear value of the JSON kinds.
QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

QString fromB64(const QString &s)
{
    // Strict decoding: any character outside the base64 alphabet makes the result empty instead of
    // being skipped.
    const auto r = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // On failure a marker string comes back, so the QCOMPARE output shows why the value did not
    // match rather than garbled text.
    return r ? QString::fromUtf8(*r) : QStringLiteral("<not base64>");
}

// Opens a wire value the way the server does; fails the test on a malformed one.
QString open(Kind kind, const QString &wire)
{
    // Values of the sealed kinds go through JRStringDecodedReplace before decryption, and their
    // wire text must hold none of '+', '/' or '='. The marker string makes the later compare fail
    // with a readable reason.
    const bool swapped = kind == Sealed || kind == SealedNoB64 || kind == JsonSealed;
    if (swapped && (wire.contains(QLatin1Char('+')) || wire.contains(QLatin1Char('/')) || wire.contains(QLatin1Char('='))))
        return QStringLiteral("<sealed value still holds + / =>");
    // A line break in any wire value (for example base64 wrapped across lines) is rejected for
    // every kind.
    if (wire.contains(QLatin1Char('\n')))
        return QStringLiteral("<line break>");
    switch (kind) {
    case Plain:
        return wire;
    case B64:
        return fromB64(wire);
    case Sealed:
    case JsonSealed:
        // TripleDES mode 1 opens what mode 0 produces, as tripleDesValuesKeepTheirCharacters
        // relies on. The decrypted text is base64 of the clear UTF-8.
        return fromB64(JRStringCipher::TripleDES(JRStringDecodedReplace(wire), 1));
    case SealedNoB64:
        return JRStringCipher::TripleDES(JRStringDecodedReplace(wire), 1);
    case Des:
    case JsonDes:
        // Des values are decrypted only. No character replacement is applied, so '+', '/' and '='
        // must reach the server unchanged.
        return JRStringCipher::TripleDES(wire, 1);
    case B64Des:
        // The client base64-encodes first and encrypts second, so opening decrypts and then
        // decodes.
        return fromB64(JRStringCipher::TripleDES(wire, 1));
    }
    // Reached only for a value outside the enum. It returns an empty string, which will not match
    // a non-empty expectation.
    return {};
}

} // namespace

class TestWebServiceRequests : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and shared by every test. lastRequest(name) returns the latest
    // request recorded for a method name.
    std::unique_ptr<jr::test::TestServer> m_server;

    // Adds one everyMethod row. The order of the four values must match the addColumn calls in
    // everyMethod_data.
    void row(const char *tag, Invoke invoke, const char *verb, const char *path, QList<Expect> expected)
    {
        QTest::newRow(tag) << invoke << QString::fromLatin1(verb) << QString::fromLatin1(path) << expected;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must happen before any request, because news rows expect a version pair equal to
        // kVersion without passing it in.
        QCoreApplication::setApplicationVersion(kVersion);
        m_server = std::make_unique<jr::test::TestServer>();
        // Every later test depends on the server running, so a failure here stops the test case.
        QVERIFY(m_server->isRunning());
        // Sends all client calls to the test server, whose recorded requests the tests inspect.
        Client::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        // Default logged-in user, with ID kUserId and name kLoggedName. missingValueEndsTheRequest
        // swaps it per row and puts this one back.
        Client::setLoggedInUserProvider([] { return std::optional<jr::WebServiceUser>({kUserId, kLoggedName}); });
    }

    // Clears the provider so nothing outside these tests sees the test user.
    void cleanupTestCase() { Client::setLoggedInUserProvider({}); }

    // The counts the services publish: 45 + 10 + 13 methods, 56 by GET and 12 by POST.
    void tableShape()
    {
        // Each comparison adds 0 or 1, so the loop counts table entries per service, and GET
        // entries, in one pass.
        int users = 0, news = 0, study = 0, gets = 0;
        for (const jr::WebMethod &m : jr::webMethodTable()) {
            users += m.service == jr::WebService::Users;
            news += m.service == jr::WebService::News;
            study += m.service == jr::WebService::Study;
            gets += m.verb == jr::WebVerb::Get;
        }
        QCOMPARE(users, 45);
        QCOMPARE(news, 10);
        QCOMPARE(study, 13);
        // 68 entries in total with 56 GET; only the GET count is compared here.
        QCOMPARE(gets, 56);
    }

    void everyMethod_data()
    {
        QTest::addColumn<Invoke>("invoke");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<Expect>>("expected");

// Wraps one client call in an Invoke lambda that captures by value. Each expr must end with d, the
// completion that records the outcome.
#define CALL(expr) [=](Client *c, Done d) { c->expr; }
        // ---- UsersManagement.asmx: account
        row("ValidateUser GET", CALL(validateUserWithUserName(kUser, kPass, d)), "GET", "/UsersManagement.asmx/ValidateUser",
            {E("username", Sealed, kUser), E("pwd", Sealed, kPass), kSourceId});
        // Same path as the GET row, but here the password travels as SealedNoB64, without the
        // outer base64.
        row("ValidateUser POST", CALL(syncValidateUserWithUserName(kUser, kPass, d)), "POST", "/UsersManagement.asmx/ValidateUser",
            {E("username", Sealed, kUser), E("pwd", SealedNoB64, kPass), kSourceId});
        // The expected JSON lists Name last. JSON values are compared as QJsonObject, so only keys
        // and values count, not their order.
        row("CreateUser", CALL(createUserWithUserName(kUser, kPass, "a+b@x.cn", "13800138000", "李雷", "9527", d)), "GET",
            "/UsersManagement.asmx/CreateUser",
            {E("userJson", JsonSealed,
               json({{"UserName", kUser}, {"Password", kPass}, {"Email", "a+b@x.cn"}, {"Mobile", "13800138000"},
                     {"Code", "9527"}, {"Name", "李雷"}})),
             kSourceId});
        // An empty but non-null e-mail still appears in the JSON as "". A null one cuts the JSON
        // short (see missingValueEndsTheRequest).
        row("CreateUser empty email", CALL(createUserWithUserName(kUser, kPass, "", "13800138000", "李雷", "9527", d)), "GET",
            "/UsersManagement.asmx/CreateUser",
            {E("userJson", JsonSealed,
               json({{"UserName", kUser}, {"Password", kPass}, {"Email", ""}, {"Mobile", "13800138000"},
                     {"Code", "9527"}, {"Name", "李雷"}})),
             kSourceId});
        row("RegisterUserSmsCodeSend", CALL(smsSendWithPhoneNumber_RegisterUser("13800138000", d)), "POST",
            "/UsersManagement.asmx/RegisterUserSmsCodeSend", {P("mobile", "13800138000")});
        // userName is not an argument: it comes from the logged-in-user provider, and it needs
        // escaping because of the '+' in kLoggedName.
        row("smsSend", CALL(smsSendWithPhoneNumber("13900139000", d)), "POST", "/UsersManagement.asmx/smsSend",
            {P("mobile", "13900139000"), P("userName", kLoggedName)});
        // The new password mixes '+', '/' and '=' with non-ASCII text; as a Sealed value it must
        // still arrive with none of those characters.
        row("ChangePassword", CALL(changePasswordWithUserID("7", kPass, "新+密/码=", d)), "POST",
            "/UsersManagement.asmx/ChangePassword",
            {P("userId", "7"), E("oldPassword", Sealed, kPass), E("newPassword", Sealed, "新+密/码="), kSourceId});
        row("GetUserHeadImage", CALL(getUserAvatarWithUserId("7", d)), "GET", "/UsersManagement.asmx/GetUserHeadImage",
            {P("userId", "7")});
        // Raw bytes with control and high values. The explicit length makes the array hold exactly
        // these eleven bytes.
        const QByteArray png("\x89PNG\r\n\x1a\n\xff\xfe\xfb", 11);
        // The image goes out as the plain base64 of the bytes, so any '+', '/' or '=' in it must
        // survive form encoding.
        row("UpUserHeadImage", CALL(updateUserAvatarWithUserId("7", png, d)), "POST", "/UsersManagement.asmx/UpUserHeadImage",
            {P("userId", "7"), P("headImg", QString::fromLatin1(png.toBase64()))});
        // An empty image still sends the headImg pair with an empty value; the pair is not
        // dropped.
        row("UpUserHeadImage empty", CALL(updateUserAvatarWithUserId("7", QByteArray(), d)), "POST",
            "/UsersManagement.asmx/UpUserHeadImage", {P("userId", "7"), P("headImg", "")});
        row("smsSendByUserName", CALL(smsSendWithUsername(kUser, d)), "GET", "/UsersManagement.asmx/smsSendByUserName",
            {E("userName", Sealed, kUser)});
        row("SMSSendByMobile", CALL(smsSendWithMobile("13800138000", d)), "GET", "/UsersManagement.asmx/SMSSendByMobile",
            {E("mobilePhone", Sealed, "13800138000")});
        row("ResetPassword", CALL(changePasswordWithUserName(kUser, "1234", kPass, d)), "GET",
            "/UsersManagement.asmx/ResetPassword",
            {E("userName", Sealed, kUser), P("codeStr", "1234"), E("newPassword", Sealed, kPass)});
        row("ResetPasswordByMobile", CALL(changePasswordWithMobilePhone("13800138000", "1234", kPass, d)), "GET",
            "/UsersManagement.asmx/ResetPasswordByMobile",
            {E("mobilePhone", Sealed, "13800138000"), P("codeStr", "1234"), E("newPassword", Sealed, kPass)});
        // Des without replacement: the wire value may hold '+', '/' and '='.
        // tripleDesValuesKeepTheirCharacters checks that these arrive intact.
        row("GetPassword", CALL(getPasswordWithUserName(kUser, "a+b@x.cn", d)), "GET", "/UsersManagement.asmx/GetPassword",
            {E("username", Des, kUser), E("email", Des, "a+b@x.cn"), kSourceId});
        // This row and "BindMobile GET" both reach /BindMobile with the same pairs and differ only
        // in verb.
        row("BindMobile POST", CALL(isBindMobileWithUserId("7", "13800138000", "1234", d)), "POST",
            "/UsersManagement.asmx/BindMobile", {P("userId", "7"), P("mobile", "13800138000"), P("code", "1234"), kSourceId});
        row("IsBindMobile", CALL(isBindMobileWithUserId("7", d)), "GET", "/UsersManagement.asmx/IsBindMobile", {P("userId", "7")});
        row("BindMobile GET", CALL(bindMobileWithUserId("7", "13800138000", "1234", d)), "GET",
            "/UsersManagement.asmx/BindMobile", {P("userId", "7"), P("mobile", "13800138000"), P("code", "1234"), kSourceId});
        row("mailSendCode", CALL(mailSendWithEmail("a+b@x.cn", d)), "GET", "/UsersManagement.asmx/mailSendCode",
            {P("email", "a+b@x.cn")});
        row("IsBindEmail", CALL(isBindEmailWithUserId("7", d)), "GET", "/UsersManagement.asmx/IsBindEmail", {P("userId", "7")});
        row("BindEmail", CALL(bindEmailWithUserId("7", "a+b@x.cn", "1234", d)), "POST", "/UsersManagement.asmx/BindEmail",
            {P("userId", "7"), P("email", "a+b@x.cn"), P("code", "1234"), kSourceId});
        row("GetUserExtInfo", CALL(getUserExtInfoWithUserId("7", d)), "GET", "/UsersManagement.asmx/GetUserExtInfo",
            {P("userId", "7")});
        // The NickName value holds a '+', and the non-ASCII Name must survive sealing inside the
        // JSON.
        const QVariantMap record{{"UserId", "7"}, {"NickName", "小+李"}, {"Name", "李雷"}, {"Email", "a@b.cn"}};
        // The map goes into the JSON unchanged; here userId follows the JSON as a plain pair.
        row("UpdateUser POST", CALL(updateUserInfoWithUserId("7", record, d)), "POST", "/UsersManagement.asmx/UpdateUser",
            {E("userJson", JsonSealed, json(QJsonObject::fromVariantMap(record))), P("userId", "7"), kSourceId});
        // The sixteen arguments become fixed JSON keys. Name, NickName, MailAddress and
        // PersonalSignature are base64-encoded inside the JSON, the whole JSON is Des-encrypted,
        // and userId is Des too.
        row("UpdateUser GET",
            CALL(updateUserWithName("李雷", "小李", "1", "0", "110101", "1990-01-01", "010-1", "138", "100000", "北京+1",
                                    "a@b.cn", "10001", "m@s.n", "签名/=", "7", d)),
            "GET", "/UsersManagement.asmx/UpdateUser",
            {E("userJson", JsonDes,
               json({{"Name", b64("李雷")}, {"NickName", b64("小李")}, {"Gender", "1"}, {"CIDType", "0"},
                     {"CIDNum", "110101"}, {"Birthday", "1990-01-01"}, {"FixPhone", "010-1"}, {"Mobile", "138"},
                     {"PostCode", "100000"}, {"MailAddress", b64("北京+1")}, {"Email", "a@b.cn"}, {"QQNum", "10001"},
                     {"MSNNum", "m@s.n"}, {"PersonalSignature", b64("签名/=")}})),
             E("userId", Des, "7"), kSourceId});

        // ---- UsersManagement.asmx: courses, classes, questions, store
        row("IsHideStudy", CALL(isHideStudyWithBlock(d)), "GET", "/UsersManagement.asmx/IsHideStudy", {});
        // Shares the method name GetCourseRecord with the Study service. lastRequest is keyed by
        // name only, so each row reads the request its own call just made, and the path comparison
        // tells the services apart.
        row("GetCourseRecord Users", CALL(getCourseRecordWithUserId("7", "2", "10", d)), "GET",
            "/UsersManagement.asmx/GetCourseRecord", {P("userId", "7"), P("page", "2"), P("pageSize", "10")});
        row("GetCourseByClass", CALL(getCourseByClassWithPackageId("p1", "c1", "1", "10", "7", "org+1", d)), "GET",
            "/UsersManagement.asmx/GetCourseByClass",
            {P("packageId", "p1"), P("classId", "c1"), P("page", "1"), P("pageSize", "10"), P("userId", "7"),
             P("orgCode", "org+1")});
        row("GetQuestionList", CALL(getQuestionListWithCourseId("c9", "1", "20", d)), "GET",
            "/UsersManagement.asmx/GetQuestionList", {P("courseId", "c9"), P("page", "1"), P("pageSize", "20")});
        row("AnswerHandIn", CALL(answerHandInWithUserId("7", "c9", "[{\"q\":\"1+1\"}]", d)), "GET",
            "/UsersManagement.asmx/AnswerHandIn",
            {P("userId", "7"), P("courseId", "c9"), P("jsonAnswer", "[{\"q\":\"1+1\"}]"), kSourceId});
        // Four methods that take the same arguments and send the same pairs, so one loop builds
        // their rows; the name picks the call and forms the path.
        for (const char *name : {"GetMyCLassList", "GetMyCourseList", "GetMyGiftClassList", "GetMyGiftCourseList"}) {
            Invoke inv;
            const QByteArray n(name);
            if (n == "GetMyCLassList") inv = CALL(getMyCLassListWithUserId("7", "3", "15", d));
            if (n == "GetMyCourseList") inv = CALL(getMyCourseListWithUserId("7", "3", "15", d));
            if (n == "GetMyGiftClassList") inv = CALL(getMyGiftClassListWithUserId("7", "3", "15", d));
            if (n == "GetMyGiftCourseList") inv = CALL(getMyGiftCourseListWithUserId("7", "3", "15", d));
            // The temporary path array lives until row returns, and row copies it with fromLatin1.
            row(name, inv, "GET", QByteArray("/UsersManagement.asmx/" + n).constData(),
                {P("userId", "7"), P("page", "3"), P("pageSize", "15")});
        }
        row("IsDownLoad", CALL(isDownLoadWithBlock(d)), "GET", "/UsersManagement.asmx/IsDownLoad", {});
        row("CourseDownLoad", CALL(courseDownLoadWithUserId("7", "c9", "p1", "k1", "org", d)), "GET",
            "/UsersManagement.asmx/CourseDownLoad",
            {P("userId", "7"), P("courseId", "c9"), P("packageId", "p1"), P("classId", "k1"), P("orgCode", "org"), kSourceId});
        row("GetHotCourseList", CALL(getHotCourseListWithPage("1", "8", d)), "GET", "/UsersManagement.asmx/GetHotCourseList",
            {P("page", "1"), P("pageSize", "8")});
        row("GetHotProductsList", CALL(getHotProductsListWithBlock(d)), "GET", "/UsersManagement.asmx/GetHotProductsList", {});
        row("GetCityList", CALL(getCityListWithBlock(d)), "GET", "/UsersManagement.asmx/GetCityList", {});
        row("GetWaresCategoryList", CALL(getWaresCategoryListWithBlock(d)), "GET",
            "/UsersManagement.asmx/GetWaresCategoryList", {});
        row("GetProductType", CALL(getProductTypeWithBlock(d)), "GET", "/UsersManagement.asmx/GetProductType", {});
        row("GetProductsList", CALL(getProductsListWithCategoryId("3", "2", "010", "1", "10", d)), "GET",
            "/UsersManagement.asmx/GetProductsList",
            {P("categoryId", "3"), P("typeId", "2"), P("CityId", "010"), P("page", "1"), P("pageSize", "10")});
        row("GetProductInfo", CALL(getProductInfoWithProductId("88", "1", "7", d)), "GET",
            "/UsersManagement.asmx/GetProductInfo", {P("productId", "88"), P("type", "1"), P("userId", "7"), kSourceId});
        row("IsBuy", CALL(isBuyWithBlock(d)), "GET", "/UsersManagement.asmx/IsBuy", {});
        row("GetProductCommentList", CALL(getProductCommentListWithType("1", "88", "2", "10", d)), "GET",
            "/UsersManagement.asmx/GetProductCommentList",
            {P("type", "1"), P("productId", "88"), P("page", "2"), P("pageSize", "10")});
        // Comment text goes as base64, and the source pair here is spelled SourceId.
        row("CommentHandIn", CALL(commentHandInWithContent(kText, "7", "88", "1", d)), "GET",
            "/UsersManagement.asmx/CommentHandIn",
            {E("content", B64, kText), P("userId", "7"), P("productId", "88"), P("type", "1"), kSourceIdCap});
        // The version number is passed in explicitly here and sent as plain text.
        row("ExistsNewVersion", CALL(existsNewVersionWithVersionNum(kVersion, d)), "POST",
            "/UsersManagement.asmx/ExistsNewVersion", {P("versionNum", kVersion), kSourceId});
        // linkMethod is base64-encoded and then encrypted (B64Des); the suggestion text is base64
        // only.
        row("InsertSuggest", CALL(insertSuggestWithLinkType("1", "qq:10001/微信", "7", kText, d)), "POST",
            "/UsersManagement.asmx/InsertSuggest",
            {P("linkType", "1"), E("linkMethod", B64Des, "qq:10001/微信"), P("userId", "7"), E("suggestContent", B64, kText),
             kSourceId});

        // ---- NewsAndInfosManagement.asmx
        row("GetInfoListAboutFocus", CALL(getInfoListAboutFocusWithShowCount("4", d)), "GET",
            "/NewsAndInfosManagement.asmx/GetInfoListAboutFocus", {P("ShowCount", "4"), P("version", kVersion)});
        // The version pair comes last on each news list request, taken from the application
        // version.
        row("GetInfomationList", CALL(getInfomationListWithPage("2", "10", "2026-12-12 10:00:00", d)), "GET",
            "/NewsAndInfosManagement.asmx/GetInfomationList",
            {P("pageIndex", "2"), P("pageSize", "10"), P("time", "2026-12-12 10:00:00"), P("version", kVersion)});
        // An empty stamp still sends time=""; only a null stamp drops it.
        row("GetInfomationList empty stamp", CALL(getInfomationListWithPage("1", "10", "", d)), "GET",
            "/NewsAndInfosManagement.asmx/GetInfomationList",
            {P("pageIndex", "1"), P("pageSize", "10"), P("time", ""), P("version", kVersion)});
        // The info ID key starts with a capital I, and hitNum is always "1" without being an
        // argument.
        row("GetInfo", CALL(getInfoWithInfoId("501", "1", d)), "GET", "/NewsAndInfosManagement.asmx/GetInfo",
            {P("InfoId", "501"), kSourceIdCap, P("hitNum", "1")});
        // relationId carries the info ID, and typeId is fixed at "1".
        row("GetPushInfo", CALL(getPushInfoWithInfoId("501", d)), "GET", "/NewsAndInfosManagement.asmx/GetPushInfo",
            {P("relationId", "501"), kSourceIdCap, P("typeId", "1")});
        row("UpdateInfoClick", CALL(updateInfoClickWithInfoId("501", d)), "GET",
            "/NewsAndInfosManagement.asmx/UpdateInfoClick", {P("infoId", "501"), kSourceIdCap});
        row("GetInfoCommentList", CALL(getInfoCommentListWithInfoId("501", "1", "10", "", d)), "GET",
            "/NewsAndInfosManagement.asmx/GetInfoCommentList",
            {P("InfoId", "501"), P("pageIndex", "1"), P("pageSize", "10"), P("time", "")});
        row("SubInfoComment", CALL(subInfoCommentWithUserId("7", "501", kText, d)), "POST",
            "/NewsAndInfosManagement.asmx/SubInfoComment",
            {P("userId", "7"), P("infoId", "501"), E("content", B64, kText), kSourceId});
        row("GetPublicCategoryList", CALL(getPublicCategoryListWithBlock(d)), "GET",
            "/NewsAndInfosManagement.asmx/GetPublicCategoryList", {});
        row("GetPublicCourseList", CALL(getPublicCourseListWithSubjectId("12", "2", "10", "1700000000", d)), "GET",
            "/NewsAndInfosManagement.asmx/GetPublicCourseList",
            {P("subjectId", "12"), P("page", "2"), P("pageSize", "10"), P("Time", "1700000000"), P("version", kVersion)});
        // userId is always "0" here, even with a user logged in; publicCoursePlayIgnoresTheUser
        // checks the same thing on its own.
        row("PublicCoursePlay", CALL(publicCoursePlayWithCourseId("c9", d)), "GET",
            "/NewsAndInfosManagement.asmx/PublicCoursePlay",
            {P("courseId", "c9"), P("userId", "0"), P("hitNum", "1"), kSourceId});

        // ---- StudyAndTestManagement.asmx
        row("GetQuestionListByPaperId", CALL(getQuestionListByPaperId("p5", "7", "i3", d)), "GET",
            "/StudyAndTestManagement.asmx/GetQuestionListByPaperId",
            {P("userId", "7"), P("paperId", "p5"), P("paperInstanceId", "i3")});
        row("CoursePlay", CALL(coursePlayWithUserId("7", "c9", "p1", "k1", "org", d)), "GET",
            "/StudyAndTestManagement.asmx/CoursePlay",
            {P("userId", "7"), P("courseId", "c9"), P("packageId", "p1"), P("classId", "k1"), P("orgCode", "org"), kSourceId});
        row("CourseCertification", CALL(courseCertificationWithUserId("7", "c9", "p1", "k1", "org", d)), "GET",
            "/StudyAndTestManagement.asmx/CourseCertification",
            {P("userId", "7"), P("courseId", "c9"), P("packageId", "p1"), P("classId", "k1"), P("orgCode", "org"), kSourceId});
        row("GetInfoCourseCommentList", CALL(getInfoCourseCommentListWithcourseId("c9", "p1", "1", "10", "t1", d)), "GET",
            "/StudyAndTestManagement.asmx/GetInfoCourseCommentList",
            {P("packageId", "p1"), P("courseId", "c9"), P("pageIndex", "1"), P("pageSize", "10"), P("time", "t1")});
        row("SubInfoCourseComment", CALL(subInfoCourseCommentWithUserId("7", "p1", "c9", kText, d)), "GET",
            "/StudyAndTestManagement.asmx/SubInfoCourseComment",
            {P("userId", "7"), P("packageId", "p1"), P("courseId", "c9"), E("content", B64, kText), kSourceId});
        row("GetBuyProductList", CALL(getProductListWithUserId("7", d)), "GET",
            "/StudyAndTestManagement.asmx/GetBuyProductList", {P("userId", "7"), kSourceId});
        // userId comes from the logged-in provider, not from the arguments. This overload adds
        // paging and time after orgCode.
        row("GetCourseByClassId paged", CALL(getCourseListWithClassId("k1", "p1", "org", "2", "10", "t2", d)), "GET",
            "/StudyAndTestManagement.asmx/GetCourseByClassId",
            {P("userId", kUserId), P("packageId", "p1"), P("classId", "k1"), P("orgCode", "org"), P("pageIndex", "2"),
             P("pageSize", "10"), P("time", "t2")});
        // The overload without paging stops after orgCode.
        row("GetCourseByClassId all", CALL(getCourseListWithClassId("k1", "p1", "org", d)), "GET",
            "/StudyAndTestManagement.asmx/GetCourseByClassId",
            {P("userId", kUserId), P("packageId", "p1"), P("classId", "k1"), P("orgCode", "org")});
        // The Study service's GetCourseRecord also takes userId from the provider and uses
        // pageIndex where the Users service uses page.
        row("GetCourseRecord Study", CALL(getCourseRecordListWithPage("1", "10", "", d)), "GET",
            "/StudyAndTestManagement.asmx/GetCourseRecord",
            {P("userId", kUserId), P("pageIndex", "1"), P("pageSize", "10"), P("time", "")});
        row("GetPaperProductList", CALL(getPaperProductListWithUserId("7", d)), "GET",
            "/StudyAndTestManagement.asmx/GetPaperProductList", {P("userId", "7"), kSourceId});
        row("GetPaperList", CALL(getPaperListWithUserId("7", "1", "10", "", "88", "2", d)), "GET",
            "/StudyAndTestManagement.asmx/GetPaperList",
            {P("userId", "7"), P("pageIndex", "1"), P("pageSize", "10"), P("time", ""), P("ProductId", "88"),
             P("ProductType", "2")});
        // The answer string's '+', '|' and '&' must come through the form body without breaking it
        // into extra pairs.
        row("SubmitPaper", CALL(submitPaperWithUserId("7", "p5", "88", "2", "1:A+B|2:C&D", d)), "POST",
            "/StudyAndTestManagement.asmx/SubmitPaper",
            {P("userId", "7"), P("paperId", "p5"), P("productId", "88"), P("productType", "2"),
             P("yourAnswerString", "1:A+B|2:C&D")});
        // The argument order (product before page) differs from the wire order (page before
        // product).
        row("GetErrorQuestionList", CALL(getErrorQuestionListByUserId("7", "88", "2", "1", "10", "t3", d)), "GET",
            "/StudyAndTestManagement.asmx/GetErrorQuestionList",
            {P("userId", "7"), P("pageIndex", "1"), P("pageSize", "10"), P("time", "t3"), P("ProductId", "88"),
             P("ProductType", "2")});
#undef CALL
    }

    void everyMethod()
    {
        QFETCH(Invoke, invoke);
        QFETCH(QString, verb);
        QFETCH(QString, path);
        QFETCH(QList<Expect>, expected);
        // Each row runs the same shared check.
        expectOnTheWire(invoke, verb, path, expected);
    }

    // A missing value ends the request at its pair; what comes before still goes out.
    void missingValueEndsTheRequest_data()
    {
        QTest::addColumn<Invoke>("invoke");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<Expect>>("expected");
        // A row may change who is logged in before its call; missingValueEndsTheRequest sets the
        // provider from this value.
        QTest::addColumn<int>("user"); // 0 logged in, 1 logged in without a name, 2 nobody

#define CALL(expr) [=](Client *c, Done d) { c->expr; }
        // Like row(), with an extra user column that defaults to 0, the normal logged-in user.
        const auto add = [](const char *tag, Invoke invoke, const char *verb, const char *path, QList<Expect> expected,
                            int user = 0) {
            QTest::newRow(tag) << invoke << QString::fromLatin1(verb) << QString::fromLatin1(path) << expected << user;
        };
        // A null stamp drops time and also the version pair that would follow it.
        add("news page without a stamp", CALL(getInfomationListWithPage("1", "10", QString(), d)), "GET",
            "/NewsAndInfosManagement.asmx/GetInfomationList", {P("pageIndex", "1"), P("pageSize", "10")});
        // With user 1 the provider gives a null name, so smsSend stops before userName.
        add("phone code without a user name", CALL(smsSendWithPhoneNumber("13900139000", d)), "POST",
            "/UsersManagement.asmx/smsSend", {P("mobile", "13900139000")}, 1);
        add("paper list without a stamp", CALL(getPaperListWithUserId("7", "1", "10", QString(), "88", "2", d)), "GET",
            "/StudyAndTestManagement.asmx/GetPaperList", {P("userId", "7"), P("pageIndex", "1"), P("pageSize", "10")});
        // With a null product type, only ProductType is dropped, since it is the last pair.
        add("paper list without a product type", CALL(getPaperListWithUserId("7", "1", "10", "", "88", QString(), d)), "GET",
            "/StudyAndTestManagement.asmx/GetPaperList",
            {P("userId", "7"), P("pageIndex", "1"), P("pageSize", "10"), P("time", ""), P("ProductId", "88")});
        add("error book without a stamp", CALL(getErrorQuestionListByUserId("7", "88", "2", "1", "10", QString(), d)), "GET",
            "/StudyAndTestManagement.asmx/GetErrorQuestionList",
            {P("userId", "7"), P("pageIndex", "1"), P("pageSize", "10")});
        // The null e-mail cuts the JSON after Password, but the outer pairs go on: sourceId still
        // follows userJson.
        add("registration without e-mail", CALL(createUserWithUserName(kUser, kPass, QString(), "138", "李雷", "9527", d)),
            "GET", "/UsersManagement.asmx/CreateUser",
            {E("userJson", JsonSealed, json({{"UserName", kUser}, {"Password", kPass}})), kSourceId});
        // A null password drops pwd and everything after it, including sourceId.
        add("login without a password", CALL(validateUserWithUserName(kUser, QString(), d)), "GET",
            "/UsersManagement.asmx/ValidateUser", {E("username", Sealed, kUser)});
        // With nobody logged in, userId is the first pair, so no pairs go out; the call must still
        // complete successfully.
        add("courses of a class without a user", CALL(getCourseListWithClassId("k1", "p1", "org", "1", "10", "", d)), "GET",
            "/StudyAndTestManagement.asmx/GetCourseByClassId", {}, 2);
        add("all courses of a class without a user", CALL(getCourseListWithClassId("k1", "p1", "org", d)), "GET",
            "/StudyAndTestManagement.asmx/GetCourseByClassId", {}, 2);
        add("learning history without a user", CALL(getCourseRecordListWithPage("1", "10", "", d)), "GET",
            "/StudyAndTestManagement.asmx/GetCourseRecord", {}, 2);
        // A null courseId right after userId leaves only userId on the wire.
        add("study record of an open class", CALL(courseCertificationWithUserId("7", QString(), QString(), QString(), QString(), d)),
            "GET", "/StudyAndTestManagement.asmx/CourseCertification", {P("userId", "7")});
        add("study record without a user", CALL(courseCertificationWithUserId(QString(), QString(), QString(), QString(), QString(), d)),
            "GET", "/StudyAndTestManagement.asmx/CourseCertification", {});
#undef CALL
    }

    void missingValueEndsTheRequest()
    {
        QFETCH(Invoke, invoke);
        QFETCH(QString, verb);
        QFETCH(QString, path);
        QFETCH(QList<Expect>, expected);
        QFETCH(int, user);
        // The provider change must come before the call, because the client reads the user while
        // it builds the request.
        if (user == 1)
            Client::setLoggedInUserProvider([] { return std::optional<jr::WebServiceUser>({kUserId, QString()}); });
        else if (user == 2)
            Client::setLoggedInUserProvider([] { return std::optional<jr::WebServiceUser>(); });
        // Restores the default user when the function returns, including the early return of a
        // failed QCOMPARE, so later rows and tests keep kLoggedName.
        const auto restore = qScopeGuard(
            [] { Client::setLoggedInUserProvider([] { return std::optional<jr::WebServiceUser>({kUserId, kLoggedName}); }); });
        expectOnTheWire(invoke, verb, path, expected);
    }

private:
    void expectOnTheWire(const Invoke &invoke, const QString &verb, const QString &path, const QList<Expect> &expected)
    {
        // The recorder keys requests by the last path segment; for example
        // "/UsersManagement.asmx/ValidateUser" gives "ValidateUser".
        const QString method = path.section(QLatin1Char('/'), -1);

        // Shared so the recorder's completion can write the call count, thread flag and result
        // into it after the request finishes.
        auto outcome = std::make_shared<nettest::Outcome>();
        invoke(Client::sharedClient(), nettest::recorder(outcome));
        // Waits up to 10000 ms for the completion. A completion that has fired twice by the time
        // it is checked does not equal 1.
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        // The completion must run on the main thread.
        QVERIFY(outcome->onMainThread);
        // The error text is built only when the result is not ok, since error() is read only in
        // that case.
        QVERIFY2(outcome->result->ok(), qPrintable(outcome->result->ok() ? QString() : outcome->result->error().toString()));

        const auto recorded = m_server->lastRequest(method);
        // Fails if the server recorded nothing for this method name.
        QVERIFY(recorded.valid);
        QCOMPARE(recorded.verb, verb);
        QCOMPARE(recorded.path, path);
        QByteArray wire;
        // GET values must sit only in the query with an empty body. POST values must sit only in a
        // form-encoded body with an empty query.
        if (verb == QLatin1String("GET")) {
            wire = recorded.query.toUtf8();
            QVERIFY(recorded.body.isEmpty());
        } else {
            wire = recorded.body;
            QVERIFY(recorded.query.isEmpty());
            QVERIFY2(recorded.contentType.startsWith(QLatin1String("application/x-www-form-urlencoded")),
                     qPrintable(recorded.contentType));
        }

        // Splits the wire text into key/value pairs, in the order sent.
        const auto pairs = nettest::parseForm(wire);
        QStringList keys, expectedKeys;
        for (const auto &p : pairs)
            keys << p.first;
        for (const Expect &e : expected)
            expectedKeys << e.key;
        // Comparing whole key lists catches extra, missing, misspelled or reordered keys before
        // any value is opened. It also makes sure pairs.at(i) below stays in range.
        QCOMPARE(keys, expectedKeys); // spelling and order

        for (int i = 0; i < expected.size(); ++i) {
            const Expect &e = expected.at(i);
            // The value is opened according to the expected kind. A malformed value opens to a
            // marker string that cannot match.
            const QString opened = open(e.kind, pairs.at(i).second);
            if (e.kind == JsonSealed || e.kind == JsonDes) {
                // JSON values are compared as objects, so key order inside the JSON does not
                // matter, but every key and value does.
                QCOMPARE(QJsonDocument::fromJson(opened.toUtf8()).object(),
                         QJsonDocument::fromJson(e.value.toUtf8()).object());
                QVERIFY(!opened.contains(QLatin1Char('\n'))); // compact
            } else {
                // Plain and decoded values must match the clear text exactly, including case and
                // spacing.
                QCOMPARE(opened, e.value);
            }
        }
    }

private Q_SLOTS:
    // Triple-DES values keep '+', '/' and '=' and must still arrive intact.
    void tripleDesValuesKeepTheirCharacters()
    {
        // Collects the completion of the single GetPassword call made below.
        auto outcome = std::make_shared<nettest::Outcome>();
        // A user name whose cipher text carries '+' or '/' somewhere: try a few.
        QString name;
        // Tries user0 to user199 until mode-0 TripleDES of the name holds both '+' and '='. The
        // test fails if none of the 200 does.
        for (int i = 0; i < 200 && name.isEmpty(); ++i) {
            const QString candidate = QStringLiteral("user%1").arg(i);
            const QString des = JRStringCipher::TripleDES(candidate, 0);
            if (des.contains(QLatin1Char('+')) && des.contains(QLatin1Char('=')))
                name = candidate;
        }
        QVERIFY(!name.isEmpty());
        // GetPassword sends username first as Des, with no character replacement, so the wire must
        // keep the cipher text's characters.
        Client::sharedClient()->getPasswordWithUserName(name, "e@x.cn", nettest::recorder(outcome));
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        const auto recorded = m_server->lastRequest(QStringLiteral("GetPassword"));
        const auto pairs = nettest::parseForm(recorded.query.toUtf8());
        // value(0) returns an empty pair when nothing was parsed, so the compare fails instead of
        // reading out of range.
        QCOMPARE(pairs.value(0).second, JRStringCipher::TripleDES(name, 0));
    }

    // A logged-in user's ID never leaks into the open-class play request.
    void publicCoursePlayIgnoresTheUser()
    {
        auto outcome = std::make_shared<nettest::Outcome>();
        // Called while the default user kUserId is logged in.
        Client::sharedClient()->publicCoursePlayWithCourseId("c1", nettest::recorder(outcome));
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        const auto pairs = nettest::parseForm(m_server->lastRequest(QStringLiteral("PublicCoursePlay")).query.toUtf8());
        // The second pair must be userId with "0", not the logged-in ID.
        QCOMPARE(pairs.value(1), qMakePair(QStringLiteral("userId"), QStringLiteral("0")));
    }

    // The service address follows the app's --server when no explicit address is set.
    void baseUrlResolution()
    {
        Client *c = Client::sharedClient();
        const QUrl saved = c->baseUrl();
        // With no explicit base URL, the client resolves its address from the application property
        // and then from configuration.
        c->setBaseUrl(QUrl());
        // While the property is set, serviceUrl appends the service's .asmx name to it.
        qApp->setProperty("jrServerUrl", QStringLiteral("http://127.0.0.1:1/"));
        QCOMPARE(c->serviceUrl(jr::WebService::News).toString(), QStringLiteral("http://127.0.0.1:1/NewsAndInfosManagement.asmx"));
        // With the property cleared, the base URL falls back to the configured server/baseUrl
        // value.
        qApp->setProperty("jrServerUrl", QVariant());
        QCOMPARE(c->baseUrl().toString(), jr::AppConfig::string(QStringLiteral("server/baseUrl")));
        // Puts back the test server's address for any test that runs later.
        c->setBaseUrl(saved);
    }
};

JR_TEST_MAIN(TestWebServiceRequests)
#include "tst_webservice_requests.moc"
