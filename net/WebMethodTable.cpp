/*
 * Describes, as one static table, every web call the client can make. Each row holds the selector
 * callers look it up by, the .asmx service and method name, GET or POST, and the argument names
 * with their kinds. It also says how each request parameter is filled: from an argument by index,
 * a constant, a session or app value, or several arguments packed into one JSON parameter.
 * buildTable() assembles the rows with small builder helpers, webMethodTable() builds them once
 * and flags data-changing methods by name, and findWebMethod() searches by selector.
 */
#include "net/WebMethodTable.h"

#include <QStringList>

namespace jr {
namespace {

using E = WebEncoding;

// Builds a parameter taken from argument `arg`, a zero-based index into the method's argument-name
// list, sent with the given encoding (Plain unless stated).
WebParam a(const char *key, int arg, E enc = E::Plain)
{
    WebParam p;
    p.key = QString::fromLatin1(key);
    p.source = WebSource::Argument;
    p.encoding = enc;
    p.arg = arg;
    return p;
}

// A page time stamp: callers send "" with the first page.
WebParam stamp(const char *key, int arg) { return a(key, arg); }

// Builds a fixed value sent under `key` whatever the call's arguments are; no argument index or
// encoding is set here.
WebParam c(const char *key, const char *value)
{
    WebParam p;
    p.key = QString::fromLatin1(key);
    p.source = WebSource::Constant;
    p.constant = QString::fromLatin1(value);
    return p;
}

// Builds a value supplied by `source`, such as the logged-in user's ID or name or the app version,
// instead of by the caller's arguments.
WebParam from(const char *key, WebSource source)
{
    WebParam p;
    p.key = QString::fromLatin1(key);
    p.source = source;
    return p;
}

// Builds one parameter whose value is made from `members`, each with its own argument index and
// encoding, and then encoded as a whole with `enc`. CreateUser, for example, packs six arguments
// into userJson this way.
WebParam jsonMembers(const char *key, E enc, std::vector<WebParam> members)
{
    WebParam p;
    p.key = QString::fromLatin1(key);
    p.source = WebSource::JsonOfMembers;
    p.encoding = enc;
    p.members = std::move(members);
    return p;
}

// Sends argument `arg` as JSON under `key`; it is used for UpdateUser's userInfo, which args()
// marks as a Record.
WebParam jsonArg(const char *key, int arg, E enc)
{
    WebParam p;
    p.key = QString::fromLatin1(key);
    p.source = WebSource::JsonOfArgument;
    p.encoding = enc;
    p.arg = arg;
    return p;
}

// The same value is sent under two spellings of the key: CommentHandIn, GetInfo, GetPushInfo and
// UpdateInfoClick send SourceId, and the other methods that send one use sourceId.
const WebParam kSourceId = c("sourceId", "1");
const WebParam kSourceIdCap = c("SourceId", "1");

// Argument names separated by spaces; "imageData" is bytes, "userInfo" a record.
std::vector<WebArg> args(const char *names)
{
    // Kinds come out in the order of the names, so index i of the result is the argument that
    // a(key, i) refers to.
    std::vector<WebArg> out;
    // SkipEmptyParts turns "" into an empty list, as for the methods without arguments, and
    // ignores doubled spaces. For example, "UserId imageData" gives {UserId, Text} and {imageData,
    // Bytes}.
    const QStringList list = QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &n : list) {
        WebArgKind kind = WebArgKind::Text;
        // Kinds are picked by exact, case-sensitive name, and every other argument is Text.
        if (n == QLatin1String("imageData"))
            kind = WebArgKind::Bytes;
        else if (n == QLatin1String("userInfo"))
            kind = WebArgKind::Record;
        out.push_back({n, kind});
    }
    return out;
}

// The fields are filled in WebMethod's declaration order. changesData is not passed here;
// webMethodTable() sets it for every row.
WebMethod m(const char *selector, WebService service, const char *name, WebVerb verb, const char *argNames,
            std::vector<WebParam> params)
{
    // The argument list parsed from argNames is stored with the row, so the name string alone
    // fixes how many arguments a selector has.
    return {QString::fromLatin1(selector), service, QString::fromLatin1(name), verb, args(argNames), std::move(params)};
}

// The web methods that change data on the server, by either verb. Each goes on a
// connection opened for it, never a kept-alive one that may have gone stale, and
// goes once: a connection closed before any byte of its reply may come after the
// server acted, and a second hand-in, comment or code would be a second one.
// Counting a reading or a play is a change too. Every other method only reads
// (ValidateUser, ExistsNewVersion, the Get.../Is... lists, records and details):
// when the kept-alive connection it was given turns out closed before any byte of
// its reply, it goes again.
const char *const kChangingMethods[] = {
    // accounts: registration, codes, passwords, bindings, profile, avatar
    "CreateUser", "RegisterUserSmsCodeSend", "smsSend", "smsSendByUserName", "SMSSendByMobile", "mailSendCode",
    "ChangePassword", "ResetPassword", "ResetPasswordByMobile", "GetPassword", "BindMobile", "BindEmail",
    "UpdateUser", "UpUserHeadImage",
    // hand-ins, comments and feedback
    "SubmitPaper", "AnswerHandIn", "SubInfoComment", "SubInfoCourseComment", "CommentHandIn", "InsertSuggest",
    // counts and records: a reading, a play, a lesson started or downloaded
    "GetInfo", "UpdateInfoClick", "PublicCoursePlay", "CourseCertification", "CourseDownLoad",
};

// Compares exactly and case-sensitively against the server method name, not the selector, so every
// row sharing a name gets the same flag. Both ValidateUser rows count as read-only, and both
// BindMobile rows and both UpdateUser rows count as changing.
bool changesData(const QString &name)
{
    for (const char *changing : kChangingMethods)
        if (name == QLatin1String(changing))
            return true;
    // Any name not listed ends up here and counts as read-only.
    return false;
}

// The rows come back with changesData not yet derived; webMethodTable() fills it in.
std::vector<WebMethod> buildTable()
{
    // These aliases only shorten the enum names, so each row fits on fewer lines.
    constexpr auto U = WebService::Users;
    constexpr auto N = WebService::News;
    constexpr auto S = WebService::Study;
    constexpr auto GET = WebVerb::Get;
    constexpr auto POST = WebVerb::Post;
    // Filled from the logged-in user's ID, for the Study calls whose selectors take no user
    // argument, such as the course-list and course-record ones.
    const auto userId = from("userId", WebSource::LoggedInUserId);

    // The argument string follows the selector's parts before block:, and a(key, i) binds to the
    // i-th of those names, not to the parameter's place in the list. GetQuestionListByPaperId
    // lists userId (argument 1) before paperId (argument 0), and CreateUser puts Code (argument 5)
    // ahead of Name (argument 4). One server method may have several rows: ValidateUser by GET and
    // POST with different password encodings, UpdateUser by record or by fields, and
    // GetCourseByClassId with and without paging.
    return {
        // ---- UsersManagement.asmx: account
        m("validateUserWithUserName:passedWord:block:", U, "ValidateUser", GET, "UserName passedWord",
          {a("username", 0, E::Sealed), a("pwd", 1, E::Sealed), kSourceId}),
        m("syncValidateUserWithUserName:passedWord:block:", U, "ValidateUser", POST, "UserName passedWord",
          {a("username", 0, E::Sealed), a("pwd", 1, E::SealedWithoutBase64), kSourceId}),
        m("createUserWithUserName:passwd:email:mobile:realName:code:block:", U, "CreateUser", GET,
          "UserName passwd email mobile realName code",
          {jsonMembers("userJson", E::Sealed,
                       {a("UserName", 0), a("Password", 1), a("Email", 2), a("Mobile", 3), a("Code", 5), a("Name", 4)}),
           kSourceId}),
        m("smsSendWithPhoneNumber_RegisterUser:block:", U, "RegisterUserSmsCodeSend", POST, "PhoneNumber_RegisterUser",
          {a("mobile", 0)}),
        m("smsSendWithPhoneNumber:block:", U, "smsSend", POST, "PhoneNumber",
          {a("mobile", 0), from("userName", WebSource::LoggedInUserName)}),
        m("changePasswordWithUserID:oldPassword:newPassword:block:", U, "ChangePassword", POST,
          "UserID oldPassword newPassword",
          {a("userId", 0), a("oldPassword", 1, E::Sealed), a("newPassword", 2, E::Sealed), kSourceId}),
        m("getUserAvatarWithUserId:block:", U, "GetUserHeadImage", GET, "UserId", {a("userId", 0)}),
        m("updateUserAvatarWithUserId:imageData:block:", U, "UpUserHeadImage", POST, "UserId imageData",
          {a("userId", 0), a("headImg", 1, E::Base64)}),
        m("smsSendWithUsername:block:", U, "smsSendByUserName", GET, "Username", {a("userName", 0, E::Sealed)}),
        m("smsSendWithMobile:block:", U, "SMSSendByMobile", GET, "Mobile", {a("mobilePhone", 0, E::Sealed)}),
        m("changePasswordWithUserName:code:newPasswd:block:", U, "ResetPassword", GET, "UserName code newPasswd",
          {a("userName", 0, E::Sealed), a("codeStr", 1), a("newPassword", 2, E::Sealed)}),
        m("changePasswordWithMobilePhone:code:newPasswd:block:", U, "ResetPasswordByMobile", GET,
          "MobilePhone code newPasswd",
          {a("mobilePhone", 0, E::Sealed), a("codeStr", 1), a("newPassword", 2, E::Sealed)}),
        m("getPasswordWithUserName:email:block:", U, "GetPassword", GET, "UserName email",
          {a("username", 0, E::TripleDES), a("email", 1, E::TripleDES), kSourceId}),
        m("isBindMobileWithUserId:mobile:code:block:", U, "BindMobile", POST, "UserId mobile code",
          {a("userId", 0), a("mobile", 1), a("code", 2), kSourceId}),
        m("isBindMobileWithUserId:block:", U, "IsBindMobile", GET, "UserId", {a("userId", 0)}),
        m("bindMobileWithUserId:mobile:code:block:", U, "BindMobile", GET, "UserId mobile code",
          {a("userId", 0), a("mobile", 1), a("code", 2), kSourceId}),
        m("mailSendWithEmail:block:", U, "mailSendCode", GET, "Email", {a("email", 0)}),
        m("isBindEmailWithUserId:block:", U, "IsBindEmail", GET, "UserId", {a("userId", 0)}),
        m("bindEmailWithUserId:email:code:block:", U, "BindEmail", POST, "UserId email code",
          {a("userId", 0), a("email", 1), a("code", 2), kSourceId}),
        m("getUserExtInfoWithUserId:block:", U, "GetUserExtInfo", GET, "UserId", {a("userId", 0)}),
        m("updateUserInfoWithUserId:userInfo:block:", U, "UpdateUser", POST, "UserId userInfo",
          {jsonArg("userJson", 1, E::Sealed), a("userId", 0), kSourceId}),
        m("updateUserWithName:nickName:gender:CIDType:CIDNum:birthday:fixPhone:mobile:postCode:mailAddress:email:"
          "QQNum:MSNNum:personalSignature:userId:block:",
          U, "UpdateUser", GET,
          "Name nickName gender CIDType CIDNum birthday fixPhone mobile postCode mailAddress email QQNum MSNNum "
          "personalSignature userId",
          {jsonMembers("userJson", E::TripleDES,
                       {a("Name", 0, E::Base64), a("NickName", 1, E::Base64), a("Gender", 2), a("CIDType", 3),
                        a("CIDNum", 4), a("Birthday", 5), a("FixPhone", 6), a("Mobile", 7), a("PostCode", 8),
                        a("MailAddress", 9, E::Base64), a("Email", 10), a("QQNum", 11), a("MSNNum", 12),
                        a("PersonalSignature", 13, E::Base64)}),
           a("userId", 14, E::TripleDES), kSourceId}),

        // ---- UsersManagement.asmx: courses, classes, questions
        m("isHideStudyWithBlock:", U, "IsHideStudy", GET, "", {}),
        m("getCourseRecordWithUserId:page:pageSize:block:", U, "GetCourseRecord", GET, "UserId page pageSize",
          {a("userId", 0), a("page", 1), a("pageSize", 2)}),
        m("getCourseByClassWithPackageId:classId:page:pageSize:userId:orgCode:block:", U, "GetCourseByClass", GET,
          "PackageId classId page pageSize userId orgCode",
          {a("packageId", 0), a("classId", 1), a("page", 2), a("pageSize", 3), a("userId", 4), a("orgCode", 5)}),
        m("getQuestionListWithCourseId:page:pageSize:block:", U, "GetQuestionList", GET, "CourseId page pageSize",
          {a("courseId", 0), a("page", 1), a("pageSize", 2)}),
        m("answerHandInWithUserId:courseId:jsonAnswer:block:", U, "AnswerHandIn", GET, "UserId courseId jsonAnswer",
          {a("userId", 0), a("courseId", 1), a("jsonAnswer", 2), kSourceId}),
        m("getMyCLassListWithUserId:page:pageSize:block:", U, "GetMyCLassList", GET, "UserId page pageSize",
          {a("userId", 0), a("page", 1), a("pageSize", 2)}),
        m("getMyCourseListWithUserId:page:pageSize:block:", U, "GetMyCourseList", GET, "UserId page pageSize",
          {a("userId", 0), a("page", 1), a("pageSize", 2)}),
        m("getMyGiftClassListWithUserId:page:pageSize:block:", U, "GetMyGiftClassList", GET, "UserId page pageSize",
          {a("userId", 0), a("page", 1), a("pageSize", 2)}),
        m("getMyGiftCourseListWithUserId:page:pageSize:block:", U, "GetMyGiftCourseList", GET, "UserId page pageSize",
          {a("userId", 0), a("page", 1), a("pageSize", 2)}),
        m("isDownLoadWithBlock:", U, "IsDownLoad", GET, "", {}),
        m("courseDownLoadWithUserId:courseId:packageId:classId:orgCode:block:", U, "CourseDownLoad", GET,
          "UserId courseId packageId classId orgCode",
          {a("userId", 0), a("courseId", 1), a("packageId", 2), a("classId", 3), a("orgCode", 4), kSourceId}),
        m("getHotCourseListWithPage:pageSize:block:", U, "GetHotCourseList", GET, "Page pageSize",
          {a("page", 0), a("pageSize", 1)}),

        // ---- UsersManagement.asmx: store
        m("getHotProductsListWithBlock:", U, "GetHotProductsList", GET, "", {}),
        m("getCityListWithBlock:", U, "GetCityList", GET, "", {}),
        m("getWaresCategoryListWithBlock:", U, "GetWaresCategoryList", GET, "", {}),
        m("getProductTypeWithBlock:", U, "GetProductType", GET, "", {}),
        m("getProductsListWithCategoryId:typeId:CityId:page:pageSize:block:", U, "GetProductsList", GET,
          "CategoryId typeId CityId page pageSize",
          {a("categoryId", 0), a("typeId", 1), a("CityId", 2), a("page", 3), a("pageSize", 4)}),
        m("getProductInfoWithProductId:type:userId:block:", U, "GetProductInfo", GET, "ProductId type userId",
          {a("productId", 0), a("type", 1), a("userId", 2), kSourceId}),
        m("isBuyWithBlock:", U, "IsBuy", GET, "", {}),
        m("getProductCommentListWithType:productId:page:pageSize:block:", U, "GetProductCommentList", GET,
          "Type productId page pageSize", {a("type", 0), a("productId", 1), a("page", 2), a("pageSize", 3)}),
        m("commentHandInWithContent:userId:productId:type:block:", U, "CommentHandIn", GET,
          "Content userId productId type",
          {a("content", 0, E::Base64), a("userId", 1), a("productId", 2), a("type", 3), kSourceIdCap}),

        // ---- UsersManagement.asmx: version check and feedback
        m("existsNewVersionWithVersionNum:block:", U, "ExistsNewVersion", POST, "VersionNum",
          {a("versionNum", 0), kSourceId}),
        m("insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:", U, "InsertSuggest", POST,
          "LinkType linkMethod userId suggestContent",
          {a("linkType", 0), a("linkMethod", 1, E::Base64TripleDES), a("userId", 2), a("suggestContent", 3, E::Base64),
           kSourceId}),

        // ---- NewsAndInfosManagement.asmx
        m("getInfoListAboutFocusWithShowCount:block:", N, "GetInfoListAboutFocus", GET, "ShowCount",
          {a("ShowCount", 0), from("version", WebSource::AppVersion)}),
        m("getInfomationListWithPage:pageSize:time:block:", N, "GetInfomationList", GET, "Page pageSize time",
          {a("pageIndex", 0), a("pageSize", 1), stamp("time", 2), from("version", WebSource::AppVersion)}),
        m("getInfoWithInfoId:hitNum:block:", N, "GetInfo", GET, "InfoId hitNum",
          {a("InfoId", 0), kSourceIdCap, a("hitNum", 1)}),
        m("getPushInfoWithInfoId:block:", N, "GetPushInfo", GET, "InfoId",
          {a("relationId", 0), kSourceIdCap, c("typeId", "1")}),
        m("updateInfoClickWithInfoId:block:", N, "UpdateInfoClick", GET, "InfoId", {a("infoId", 0), kSourceIdCap}),
        m("getInfoCommentListWithInfoId:page:pageSize:time:block:", N, "GetInfoCommentList", GET,
          "InfoId page pageSize time", {a("InfoId", 0), a("pageIndex", 1), a("pageSize", 2), stamp("time", 3)}),
        m("subInfoCommentWithUserId:infoId:content:block:", N, "SubInfoComment", POST, "UserId infoId content",
          {a("userId", 0), a("infoId", 1), a("content", 2, E::Base64), kSourceId}),
        m("getPublicCategoryListWithBlock:", N, "GetPublicCategoryList", GET, "", {}),
        m("getPublicCourseListWithSubjectId:page:pageSize:time:block:", N, "GetPublicCourseList", GET,
          "SubjectId page pageSize time",
          {a("subjectId", 0), a("page", 1), a("pageSize", 2), stamp("Time", 3), from("version", WebSource::AppVersion)}),
        m("publicCoursePlayWithCourseId:block:", N, "PublicCoursePlay", GET, "CourseId",
          {a("courseId", 0), c("userId", "0"), c("hitNum", "1"), kSourceId}),

        // ---- StudyAndTestManagement.asmx
        m("getQuestionListByPaperId:userId:PaperInstanceId:block:", S, "GetQuestionListByPaperId", GET,
          "PaperId userId PaperInstanceId", {a("userId", 1), a("paperId", 0), a("paperInstanceId", 2)}),
        m("coursePlayWithUserId:courseId:packageId:classId:orgCode:block:", S, "CoursePlay", GET,
          "UserId courseId packageId classId orgCode",
          {a("userId", 0), a("courseId", 1), a("packageId", 2), a("classId", 3), a("orgCode", 4), kSourceId}),
        m("courseCertificationWithUserId:courseId:packageId:classId:orgCode:block:", S, "CourseCertification", GET,
          "UserId courseId packageId classId orgCode",
          {a("userId", 0), a("courseId", 1), a("packageId", 2), a("classId", 3), a("orgCode", 4), kSourceId}),
        m("getInfoCourseCommentListWithcourseId:packageId:page:pageSize:time:block:", S, "GetInfoCourseCommentList",
          GET, "courseId packageId page pageSize time",
          {a("packageId", 1), a("courseId", 0), a("pageIndex", 2), a("pageSize", 3), stamp("time", 4)}),
        m("subInfoCourseCommentWithUserId:packageId:courseId:content:block:", S, "SubInfoCourseComment", GET,
          "UserId packageId courseId content",
          {a("userId", 0), a("packageId", 1), a("courseId", 2), a("content", 3, E::Base64), kSourceId}),
        m("getProductListWithUserId:block:", S, "GetBuyProductList", GET, "UserId", {a("userId", 0), kSourceId}),
        m("getCourseListWithClassId:packageId:orgCode:page:pageSize:time:block:", S, "GetCourseByClassId", GET,
          "ClassId packageId orgCode page pageSize time",
          {userId, a("packageId", 1), a("classId", 0), a("orgCode", 2), a("pageIndex", 3), a("pageSize", 4),
           stamp("time", 5)}),
        m("getCourseListWithClassId:packageId:orgCode:block:", S, "GetCourseByClassId", GET,
          "ClassId packageId orgCode", {userId, a("packageId", 1), a("classId", 0), a("orgCode", 2)}),
        m("getCourseRecordListWithPage:pageSize:time:block:", S, "GetCourseRecord", GET, "Page pageSize time",
          {userId, a("pageIndex", 0), a("pageSize", 1), stamp("time", 2)}),
        m("getPaperProductListWithUserId:block:", S, "GetPaperProductList", GET, "UserId", {a("userId", 0), kSourceId}),
        m("getPaperListWithUserId:pageIndex:pageSize:time:productId:productType:block:", S, "GetPaperList", GET,
          "UserId pageIndex pageSize time productId productType",
          {a("userId", 0), a("pageIndex", 1), a("pageSize", 2), stamp("time", 3), a("ProductId", 4),
           a("ProductType", 5)}),
        m("submitPaperWithUserId:paperId:productId:productType:yourAnswerString:block:", S, "SubmitPaper", POST,
          "UserId paperId productId productType yourAnswerString",
          {a("userId", 0), a("paperId", 1), a("productId", 2), a("productType", 3), a("yourAnswerString", 4)}),
        m("getErrorQuestionListByUserId:productId:productType:pageIndex:pageSize:time:block:", S,
          "GetErrorQuestionList", GET, "UserId productId productType pageIndex pageSize time",
          {a("userId", 0), a("pageIndex", 3), a("pageSize", 4), stamp("time", 5), a("ProductId", 1),
           a("ProductType", 2)}),
    };
}

} // namespace

// The table is built on the first call by a function-local static, which C++ initializes once even
// with concurrent callers. It is const afterwards, so references and pointers into it stay valid
// for the program's life.
const std::vector<WebMethod> &webMethodTable()
{
    static const std::vector<WebMethod> table = [] {
        std::vector<WebMethod> methods = buildTable();
        // changesData is derived here by name for every row, so marking a method as changing means
        // listing its name in kChangingMethods, not editing its row.
        for (WebMethod &method : methods)
            method.changesData = changesData(method.name);
        return methods;
    }();
    return table;
}

// Scans the table in order and returns the first row whose selector matches exactly. It returns
// nullptr when none matches, so callers must check before use.
const WebMethod *findWebMethod(QStringView selector)
{
    for (const WebMethod &method : webMethodTable()) {
        // The QString against QStringView comparison is by content and case-sensitive, so a
        // selector differing only in case finds nothing.
        if (method.selector == selector)
            return &method;
    }
    return nullptr;
}

// Maps each service to its .asmx file; the empty string after the switch is reached only by a
// value outside the three enumerators.
QString webServiceFileName(WebService service)
{
    switch (service) {
    case WebService::Users:
        return QStringLiteral("UsersManagement.asmx");
    case WebService::News:
        return QStringLiteral("NewsAndInfosManagement.asmx");
    case WebService::Study:
        return QStringLiteral("StudyAndTestManagement.asmx");
    }
    return {};
}

QString webVerbName(WebVerb verb)
{
    // Any verb other than Get is reported as POST.
    return verb == WebVerb::Get ? QStringLiteral("GET") : QStringLiteral("POST");
}

} // namespace jr
