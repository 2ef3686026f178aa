/*
 * Turns a method selector and its arguments into a web-service request and sends it. prepare looks
 * the selector up with findWebMethod, resolves each of the method's parameters from its source (a
 * constant, the app version, a snapshot of the logged-in user, an argument, or JSON), encodes
 * them, and builds the address from the base URL, the service file name and the method name. The
 * form goes in the query for GET and in the body for any other verb. send starts the HTTP request
 * on the main thread with the timeout, deadline and reply-size limits read under m_mutex, and
 * finishedReply turns the finished reply into a result or an error. The user provider is shared
 * process-wide under its own read-write lock, and every named method below is a thin wrapper over
 * call.
 */
#include "net/AFWebServiceClient.h"

#include "platform/core/AppConfig.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NetworkAccess.h"
#include "ui/core/JRStringCipher.h"
#if __has_include("ui/core/Util.h")
#include "ui/core/Util.h"
// Defined only when the Util header exists, so appVersion reads the version from Util instead of
// from the application object.
#define JR_HAVE_UTIL 1
#endif

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QReadWriteLock>
#include <QThread>

#include <algorithm>
#include <iterator>

using jr::WebEncoding;
using jr::WebMethod;
using jr::WebParam;
using jr::WebServiceError;
using jr::WebServiceRequest;
using jr::WebServiceResult;
using jr::WebSource;

namespace {

// Guards g_provider, which prepare reads through loggedInUser on any thread while
// setLoggedInUserProvider replaces it under the write lock.
QReadWriteLock g_providerLock;
jr::WebServiceUserProvider g_provider;

// With no provider set this returns nullopt, so every user-sourced parameter resolves as missing
// and the request's parameter list ends at the first of them.
std::optional<jr::WebServiceUser> loggedInUser()
{
    QReadLocker lock(&g_providerLock);
    if (!g_provider)
        return std::nullopt;
    return g_provider();
}

// An empty result makes an AppVersion parameter missing, which ends the parameter list at that
// pair (see resolve).
QString appVersion()
{
#ifdef JR_HAVE_UTIL
    return Util::getAppVersion();
#else
    return QCoreApplication::applicationVersion();
#endif
}

// Base64 output is plain ASCII, so Latin-1 decoding keeps every character as it is.
QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Applies a parameter's wire encoding to its text. Base64 encodes the UTF-8 bytes. Base64TripleDES
// encodes the UTF-8 bytes as Base64 first and then runs that text through the cipher's TripleDES.
// SealedWithoutBase64 passes the TripleDES output through JRStringEncodedReplace.
QString encode(const QString &text, WebEncoding encoding)
{
    switch (encoding) {
    case WebEncoding::Plain:
        return text;
    case WebEncoding::Base64:
        return base64(text.toUtf8());
    case WebEncoding::Sealed:
        return JRStringCipher::seal(text);
    case WebEncoding::SealedWithoutBase64:
        return JRStringEncodedReplace(JRStringCipher::TripleDES(text, JRStringCipher::Encrypt));
    case WebEncoding::TripleDES:
        return JRStringCipher::TripleDES(text, JRStringCipher::Encrypt);
    case WebEncoding::Base64TripleDES:
        return JRStringCipher::TripleDES(base64(text.toUtf8()), JRStringCipher::Encrypt);
    }
    // Reached only for a value outside the enum; the text then goes out unencoded.
    return text;
}

// Joins the pairs in their given order as key=value separated by '&'. For example, ("a","1 2") and
// ("b","+") give a=1%202&b=%2B. An empty list gives an empty array, which prepare treats as no
// query and no body.
QByteArray formEncode(const QList<QPair<QString, QString>> &pairs)
{
    // Everything but the unreserved characters is escaped, so "+" arrives as "+"
    // and never as a space.
    QByteArray out;
    for (const auto &[key, value] : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// One parameter's wire value, or nullopt when its value is missing: the request
// then ends before that pair and goes out all the same.
std::optional<QString> resolve(const WebParam &param, const WebMethod &method, const QVariantList &args,
                               const std::optional<jr::WebServiceUser> &user)
{
    // A parameter's source picks how its value is found. Only Argument and the JSON sources apply
    // the parameter's encoding.
    switch (param.source) {
    // A constant goes out exactly as written and is never missing.
    case WebSource::Constant:
        return param.constant;
    // The version is sent as it is, without the parameter's encoding.
    case WebSource::AppVersion: {
        const QString v = appVersion();
        if (v.isEmpty())
            return std::nullopt;
        return v;
    }
    // Both user sources read the single snapshot that prepare took. With no user, or with a null
    // field, the parameter is missing. An empty but non-null field still goes out.
    case WebSource::LoggedInUserId:
    case WebSource::LoggedInUserName: {
        const QString v = !user ? QString()
                          : param.source == WebSource::LoggedInUserId ? user->userId
                                                                       : user->userName;
        if (v.isNull())
            return std::nullopt;
        return v;
    }
    case WebSource::Argument: {
        // An index outside args yields an invalid QVariant. Its text is null, so the parameter is
        // missing unless the method declares that argument as Bytes.
        const QVariant v = param.arg >= 0 && param.arg < args.size() ? args.at(param.arg) : QVariant();
        // Bytes is decided by the method's declared argument kind, not by the value's type. A
        // Bytes argument therefore never ends the list, even when it was not passed at all.
        const bool bytes = param.arg >= 0 && size_t(param.arg) < method.args.size()
                           && method.args[param.arg].kind == jr::WebArgKind::Bytes;
        if (bytes) {
            // Image bytes: empty data goes out as an empty text.
            const QByteArray data = v.toByteArray();
            // Any encoding other than Base64 sends the bytes decoded as UTF-8 text, without the
            // cipher encodings.
            return param.encoding == WebEncoding::Base64 ? base64(data) : QString::fromUtf8(data);
        }
        // Callers pass "" where they have no value on purpose (the first page's stamp).
        const QString text = v.toString();
        // Only a null text stops the list, for example an invalid argument or a QVariant holding a
        // null QString. With args {"42", "", QVariant()} for three Argument parameters, the first
        // two pairs are sent and the third ends the request there.
        if (text.isNull())
            return std::nullopt;
        return encode(text, param.encoding);
    }
    case WebSource::JsonOfMembers: {
        // A missing member ends the object as it ends a parameter list.
        QJsonObject object;
        // Members resolve recursively with the same method, args and user, so a member may itself
        // be a JSON object of members.
        for (const WebParam &member : param.members) {
            const std::optional<QString> value = resolve(member, method, args, user);
            if (!value)
                break;
            object.insert(member.key, *value);
        }
        // The compact JSON of the members gathered so far gets the parameter's own encoding. Even
        // after an early break the object, possibly just {}, is returned, so this parameter itself
        // is never missing.
        return encode(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)), param.encoding);
    }
    case WebSource::JsonOfArgument: {
        // Only a QJsonObject or a QVariantMap argument is accepted. Anything else, including an
        // argument that was not passed, makes the parameter missing.
        const QVariant v = param.arg >= 0 && param.arg < args.size() ? args.at(param.arg) : QVariant();
        QJsonObject object;
        if (v.typeId() == QMetaType::QJsonObject)
            object = v.toJsonObject();
        else if (v.typeId() == QMetaType::QVariantMap)
            object = QJsonObject::fromVariantMap(v.toMap());
        else
            return std::nullopt;
        return encode(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)), param.encoding);
    }
    }
    // Reached only for a source outside the enum; such a parameter ends the list.
    return std::nullopt;
}

// Turns a finished reply into a result. Transport cut-offs come first, then any non-2xx status,
// then the remaining error codes, and last the body's own classification. Each failure is then
// marked with whether the request could have reached the server.
WebServiceResult finishedReply(jr::HttpReply *reply, const QByteArray &body)
{
    using E = WebServiceError;
    const int status = reply->statusCode();
    const int err = reply->error();
    // The error name only: the error text carries the URL, and so the query values.
    const QString detail = QString::fromLatin1(reply->errorName());
    // The order decides which error is reported. A deadline or size cut wins over any status that
    // arrived, and a non-2xx status wins over a plain error code. For example, status 404 together
    // with an error code gives HttpStatus, not Transport.
    WebServiceResult result = [&]() -> WebServiceResult {
        if (err == jr::HttpReply::DeadlineError)
            return E::make(E::Timeout, detail, status);
        // A reply cut off by the reply-size limit is reported as a Transport error that keeps the
        // status.
        if (err == jr::HttpReply::TooLargeError)
            return E::make(E::Transport, detail, status);
        // This error carries no status.
        if (err == jr::HttpReply::ModuleMissingError)
            return E::make(E::NetworkModuleMissing, detail);
        // A status of 0 skips this check and falls through to the error codes. 1xx and 3xx count
        // as failures just like 4xx and 5xx.
        if (status > 0 && (status < 200 || status > 299))
            return E::make(E::HttpStatus, QStringLiteral("HTTP status %1").arg(status), status);
        if (err != jr::HttpReply::NoError) {
            // A plain timeout and a cancel are both reported as Timeout. Every other code is
            // reported as Transport.
            const bool timeout = err == jr::HttpReply::TimeoutError || err == jr::HttpReply::OperationCanceledError;
            return E::make(timeout ? E::Timeout : E::Transport, detail, status);
        }
        // Only a reply with no error code and a 2xx status, or no status at all, reaches the body
        // classification, together with its Content-Type.
        return jr::classifyWebServiceReply(status, reply->rawHeader("Content-Type"), body);
    }();
    if (result.ok())
        return result;
    E error = result.error();
    // Only a request that went out whole can have been acted on. Refused, unknown host,
    // failed handshake, no proxy: nothing reached the server, whatever the reply says.
    static constexpr int kNeverSent[] = {1, 3, 6, 8, 9, 101, 103, 105};
    // A request counts as sent only when the reply reports it went out and its error code is not
    // one of kNeverSent.
    error.sent = reply->requestSent() && std::find(std::begin(kNeverSent), std::end(kNeverSent), err) == std::end(kNeverSent);
    // This is set after sent, so changeOutcome judges the error with its final sent flag.
    error.outcomeUnknown = jr::changeOutcome(error) == jr::ChangeOutcome::Unknown;
    return error;
}

} // namespace

// One client per process, built on first use; C++ makes that construction thread-safe.
AFWebServiceClient *AFWebServiceClient::sharedClient()
{
    static AFWebServiceClient client;
    return &client;
}

// A URL set here wins over the application property and the config. Setting an empty or invalid
// URL hands the choice back to them.
void AFWebServiceClient::setBaseUrl(const QUrl &url)
{
    QMutexLocker lock(&m_mutex);
    m_baseUrl = url;
}

// Tries three sources in order: the URL set with setBaseUrl, the application's jrServerUrl
// property, then server/baseUrl from AppConfig.
QUrl AFWebServiceClient::baseUrl() const
{
    {
        // The lock covers only the stored URL and is released before the application and config
        // lookups.
        QMutexLocker lock(&m_mutex);
        if (m_baseUrl.isValid() && !m_baseUrl.isEmpty())
            return m_baseUrl;
    }
    if (QCoreApplication *app = QCoreApplication::instance()) {
        const QString fromApp = app->property("jrServerUrl").toString();
        if (!fromApp.isEmpty())
            return QUrl(fromApp);
    }
    return QUrl(jr::AppConfig::string(QStringLiteral("server/baseUrl")));
}

QUrl AFWebServiceClient::serviceUrl(jr::WebService service) const
{
    QUrl url = baseUrl();
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1Char('/') + jr::webServiceFileName(service));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// send reads this once per request, so a change affects only requests sent afterwards.
void AFWebServiceClient::setTimeoutMs(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_timeoutMs = ms;
}

int AFWebServiceClient::timeoutMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_timeoutMs;
}

// send reads this once per request, like the timeout.
void AFWebServiceClient::setDeadlineMs(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_deadlineMs = ms;
}

int AFWebServiceClient::deadlineMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_deadlineMs;
}

// Uses the deadline if it is positive, else the transfer timeout if that is positive, else 90000
// ms, and adds a third with integer division. For example, 90000 becomes 120000 and 60000 becomes
// 80000.
int AFWebServiceClient::changeDeadlineMs() const
{
    QMutexLocker lock(&m_mutex);
    const int own = m_deadlineMs > 0 ? m_deadlineMs : m_timeoutMs > 0 ? m_timeoutMs : 90000;
    // A third more: 30 s past the default 90 s.
    return own + own / 3;
}

// send reads this once per request and hands it to the HTTP request as maxReplyBytes.
void AFWebServiceClient::setMaxReplyBytes(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_maxReplyBytes = bytes;
}

qint64 AFWebServiceClient::maxReplyBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxReplyBytes;
}

// Requests prepared after this use the new provider. A request already prepared keeps the user it
// read.
void AFWebServiceClient::setLoggedInUserProvider(jr::WebServiceUserProvider provider)
{
    QWriteLocker lock(&g_providerLock);
    g_provider = std::move(provider);
}

// Builds the request without sending it. An unknown selector gives a request that carries only a
// MissingValue error, which send then completes asynchronously.
WebServiceRequest AFWebServiceClient::prepare(const QString &selector, const QVariantList &args) const
{
    WebServiceRequest request;
    const WebMethod *method = jr::findWebMethod(selector);
    if (!method) {
        request.error = WebServiceError::make(WebServiceError::MissingValue, QStringLiteral("unknown web method"));
        return request;
    }
    request.method = method;

    // Read the user once so that one request never mixes two users.
    bool needsUser = false;
    // The provider is asked at most once per request, and not at all when no top-level parameter
    // takes the user.
    for (const WebParam &p : method->params)
        needsUser |= p.source == WebSource::LoggedInUserId || p.source == WebSource::LoggedInUserName;
    const std::optional<jr::WebServiceUser> user = needsUser ? loggedInUser() : std::nullopt;

    // Pairs keep the method's parameter order, and the first missing value ends the list. With
    // parameters a, b and c where b is missing, only a is sent.
    for (const WebParam &param : method->params) {
        const std::optional<QString> value = resolve(param, *method, args, user);
        if (!value)
            break;
        request.pairs.append({param.key, *value});
    }

    const QByteArray form = formEncode(request.pairs);
    QByteArray address = serviceUrl(method->service).toEncoded() + '/' + QUrl::toPercentEncoding(method->name);
    // GET appends the form after '?' only when it is non-empty. Every other verb sends the form as
    // the body and leaves the address bare.
    if (method->verb == jr::WebVerb::Get) {
        if (!form.isEmpty())
            address += '?' + form;
    } else {
        request.body = form;
    }
    // The address is already encoded, so it is parsed strictly. A parse failure leaves an invalid
    // URL in the request.
    request.url = QUrl::fromEncoded(address, QUrl::StrictMode);
    return request;
}

// Every named wrapper below ends here. The selector picks the method description, and args are
// matched to its declared arguments by position.
void AFWebServiceClient::call(const QString &selector, const QVariantList &args, WebServiceCompletion completion)
{
    send(prepare(selector, args), std::move(completion));
}

void AFWebServiceClient::send(WebServiceRequest request, WebServiceCompletion completion)
{
    // A null completion is replaced so the code below can call it without checks.
    if (!completion)
        completion = [](const WebServiceResult &) {};
    if (request.error) {
        // Refused before sending; still completes later and on the main thread.
        jr::Dispatch::mainAsync([completion, error = *request.error] { completion(WebServiceResult(error)); });
        return;
    }
    // The limits are read now under the mutex and copied into the closure. Later setter calls do
    // not reach this request.
    const int timeout = timeoutMs();
    const int deadline = deadlineMs();
    const qint64 maxBytes = maxReplyBytes();
    // The closure owns the request and the completion by move until the reply finishes, and then
    // the reply's handler keeps a copy of the completion.
    auto start = [request = std::move(request), completion = std::move(completion), timeout, deadline, maxBytes] {
        jr::HttpRequest netRequest(request.url);
        netRequest.transferTimeoutMs = timeout;
        netRequest.deadlineMs = deadline;
        netRequest.maxReplyBytes = maxBytes;
        // The method's changesData flag tells the HTTP layer whether this request changes data or
        // only reads it.
        netRequest.effect = request.method->changesData ? jr::HttpRequest::Effect::Changes : jr::HttpRequest::Effect::Reads;
        jr::HttpReply *reply = nullptr;
        if (request.method->verb == jr::WebVerb::Get) {
            reply = jr::NetworkAccess::get(netRequest);
        } else {
            // Only the non-GET path sends a body, so only it sets the form Content-Type.
            netRequest.setHeader(QByteArrayLiteral("Content-Type"),
                                 QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
            reply = jr::NetworkAccess::post(netRequest, request.body);
        }
        // Failures of the CoursePlay method are also written to the debug log before the
        // completion runs.
        const bool coursePlay = request.method->name == QLatin1String("CoursePlay");
        QObject::connect(reply, &jr::HttpReply::finished, reply, [reply, completion, coursePlay] {
            // deleteLater only takes effect once control returns to the event loop, so the reply
            // stays readable for the rest of this handler.
            reply->deleteLater();
            const WebServiceResult result = finishedReply(reply, reply->readAll());
            if (coursePlay && !result.ok())
                qDebug().noquote() << QStringLiteral("Error CoursePlay:%1").arg(result.error().toString());
            completion(result);
        });
    };
    QCoreApplication *app = QCoreApplication::instance();
    // On the main thread the request starts at once, inside this call. From any other thread, or
    // when no application exists, it is queued with mainAsync.
    if (app && QThread::currentThread() == app->thread())
        start();
    else
        jr::Dispatch::mainAsync(std::move(start));
}

void AFWebServiceClient::validateUserWithUserName(const QString &userName, const QString &passedWord, WebServiceCompletion block)
{
    // Arguments follow the selector's order, and the method table decides which of them are sent
    // and how they are encoded.
    call(QStringLiteral("validateUserWithUserName:passedWord:block:"), {QVariant(userName), QVariant(passedWord)}, std::move(block));
}

void AFWebServiceClient::syncValidateUserWithUserName(const QString &userName, const QString &passedWord, WebServiceCompletion block)
{
    call(QStringLiteral("syncValidateUserWithUserName:passedWord:block:"), {QVariant(userName), QVariant(passedWord)}, std::move(block));
}

void AFWebServiceClient::createUserWithUserName(const QString &userName, const QString &passwd, const QString &email, const QString &mobile, const QString &realName, const QString &code, WebServiceCompletion block)
{
    // A null QString among these arguments ends the request's parameters at that position; an
    // empty one is still sent.
    call(QStringLiteral("createUserWithUserName:passwd:email:mobile:realName:code:block:"), {QVariant(userName), QVariant(passwd), QVariant(email), QVariant(mobile), QVariant(realName), QVariant(code)}, std::move(block));
}

void AFWebServiceClient::smsSendWithPhoneNumber_RegisterUser(const QString &phoneNumber_RegisterUser, WebServiceCompletion block)
{
    call(QStringLiteral("smsSendWithPhoneNumber_RegisterUser:block:"), {QVariant(phoneNumber_RegisterUser)}, std::move(block));
}

void AFWebServiceClient::smsSendWithPhoneNumber(const QString &phoneNumber, WebServiceCompletion block)
{
    call(QStringLiteral("smsSendWithPhoneNumber:block:"), {QVariant(phoneNumber)}, std::move(block));
}

void AFWebServiceClient::changePasswordWithUserID(const QString &userID, const QString &oldPassword, const QString &newPassword, WebServiceCompletion block)
{
    call(QStringLiteral("changePasswordWithUserID:oldPassword:newPassword:block:"), {QVariant(userID), QVariant(oldPassword), QVariant(newPassword)}, std::move(block));
}

void AFWebServiceClient::getUserAvatarWithUserId(const QString &userId, WebServiceCompletion block)
{
    call(QStringLiteral("getUserAvatarWithUserId:block:"), {QVariant(userId)}, std::move(block));
}

void AFWebServiceClient::updateUserAvatarWithUserId(const QString &userId, const QByteArray &imageData, WebServiceCompletion block)
{
    // The image travels as a QByteArray. When the method declares this argument as Bytes, resolve
    // sends it as Base64 or as UTF-8 text, and empty data goes out as empty text.
    call(QStringLiteral("updateUserAvatarWithUserId:imageData:block:"), {QVariant(userId), QVariant(imageData)}, std::move(block));
}

void AFWebServiceClient::smsSendWithUsername(const QString &username, WebServiceCompletion block)
{
    call(QStringLiteral("smsSendWithUsername:block:"), {QVariant(username)}, std::move(block));
}

void AFWebServiceClient::smsSendWithMobile(const QString &mobile, WebServiceCompletion block)
{
    call(QStringLiteral("smsSendWithMobile:block:"), {QVariant(mobile)}, std::move(block));
}

void AFWebServiceClient::changePasswordWithUserName(const QString &userName, const QString &code, const QString &newPasswd, WebServiceCompletion block)
{
    call(QStringLiteral("changePasswordWithUserName:code:newPasswd:block:"), {QVariant(userName), QVariant(code), QVariant(newPasswd)}, std::move(block));
}

void AFWebServiceClient::changePasswordWithMobilePhone(const QString &mobilePhone, const QString &code, const QString &newPasswd, WebServiceCompletion block)
{
    call(QStringLiteral("changePasswordWithMobilePhone:code:newPasswd:block:"), {QVariant(mobilePhone), QVariant(code), QVariant(newPasswd)}, std::move(block));
}

void AFWebServiceClient::getPasswordWithUserName(const QString &userName, const QString &email, WebServiceCompletion block)
{
    call(QStringLiteral("getPasswordWithUserName:email:block:"), {QVariant(userName), QVariant(email)}, std::move(block));
}

void AFWebServiceClient::isBindMobileWithUserId(const QString &userId, const QString &mobile, const QString &code, WebServiceCompletion block)
{
    call(QStringLiteral("isBindMobileWithUserId:mobile:code:block:"), {QVariant(userId), QVariant(mobile), QVariant(code)}, std::move(block));
}

void AFWebServiceClient::isBindMobileWithUserId(const QString &userId, WebServiceCompletion block)
{
    call(QStringLiteral("isBindMobileWithUserId:block:"), {QVariant(userId)}, std::move(block));
}

void AFWebServiceClient::bindMobileWithUserId(const QString &userId, const QString &mobile, const QString &code, WebServiceCompletion block)
{
    call(QStringLiteral("bindMobileWithUserId:mobile:code:block:"), {QVariant(userId), QVariant(mobile), QVariant(code)}, std::move(block));
}

void AFWebServiceClient::mailSendWithEmail(const QString &email, WebServiceCompletion block)
{
    call(QStringLiteral("mailSendWithEmail:block:"), {QVariant(email)}, std::move(block));
}

void AFWebServiceClient::isBindEmailWithUserId(const QString &userId, WebServiceCompletion block)
{
    call(QStringLiteral("isBindEmailWithUserId:block:"), {QVariant(userId)}, std::move(block));
}

void AFWebServiceClient::bindEmailWithUserId(const QString &userId, const QString &email, const QString &code, WebServiceCompletion block)
{
    call(QStringLiteral("bindEmailWithUserId:email:code:block:"), {QVariant(userId), QVariant(email), QVariant(code)}, std::move(block));
}

void AFWebServiceClient::getUserExtInfoWithUserId(const QString &userId, WebServiceCompletion block)
{
    call(QStringLiteral("getUserExtInfoWithUserId:block:"), {QVariant(userId)}, std::move(block));
}

void AFWebServiceClient::updateUserInfoWithUserId(const QString &userId, const QVariantMap &userInfo, WebServiceCompletion block)
{
    // userInfo is passed as a QVariantMap, a form that a JsonOfArgument parameter turns into a
    // compact JSON object. A JSON-of-members parameter, whose members resolve the same way, always
    // yields an object, as shown in resolve.
    call(QStringLiteral("updateUserInfoWithUserId:userInfo:block:"), {QVariant(userId), QVariant(userInfo)}, std::move(block));
}

void AFWebServiceClient::updateUserWithName(const QString &name, const QString &nickName, const QString &gender, const QString &cIDType, const QString &cIDNum, const QString &birthday, const QString &fixPhone, const QString &mobile, const QString &postCode, const QString &mailAddress, const QString &email, const QString &qQNum, const QString &mSNNum, const QString &personalSignature, const QString &userId, WebServiceCompletion block)
{
    // Fifteen arguments in selector order. If, say, mobile is a null QString, every parameter
    // mapped after it is left out.
    call(QStringLiteral("updateUserWithName:nickName:gender:CIDType:CIDNum:birthday:fixPhone:mobile:postCode:mailAddress:email:QQNum:MSNNum:personalSignature:userId:block:"), {QVariant(name), QVariant(nickName), QVariant(gender), QVariant(cIDType), QVariant(cIDNum), QVariant(birthday), QVariant(fixPhone), QVariant(mobile), QVariant(postCode), QVariant(mailAddress), QVariant(email), QVariant(qQNum), QVariant(mSNNum), QVariant(personalSignature), QVariant(userId)}, std::move(block));
}

void AFWebServiceClient::isHideStudyWithBlock(WebServiceCompletion block)
{
    // With an empty argument list, any Argument parameter resolves as missing unless the method
    // declares it as Bytes.
    call(QStringLiteral("isHideStudyWithBlock:"), {}, std::move(block));
}

void AFWebServiceClient::getCourseRecordWithUserId(const QString &userId, const QString &page, const QString &pageSize, WebServiceCompletion block)
{
    // page and pageSize go as text like every other argument; the server receives them exactly as
    // the caller formatted them.
    call(QStringLiteral("getCourseRecordWithUserId:page:pageSize:block:"), {QVariant(userId), QVariant(page), QVariant(pageSize)}, std::move(block));
}

void AFWebServiceClient::getCourseByClassWithPackageId(const QString &packageId, const QString &classId, const QString &page, const QString &pageSize, const QString &userId, const QString &orgCode, WebServiceCompletion block)
{
    call(QStringLiteral("getCourseByClassWithPackageId:classId:page:pageSize:userId:orgCode:block:"), {QVariant(packageId), QVariant(classId), QVariant(page), QVariant(pageSize), QVariant(userId), QVariant(orgCode)}, std::move(block));
}

void AFWebServiceClient::getQuestionListWithCourseId(const QString &courseId, const QString &page, const QString &pageSize, WebServiceCompletion block)
{
    call(QStringLiteral("getQuestionListWithCourseId:page:pageSize:block:"), {QVariant(courseId), QVariant(page), QVariant(pageSize)}, std::move(block));
}

void AFWebServiceClient::answerHandInWithUserId(const QString &userId, const QString &courseId, const QString &jsonAnswer, WebServiceCompletion block)
{
    call(QStringLiteral("answerHandInWithUserId:courseId:jsonAnswer:block:"), {QVariant(userId), QVariant(courseId), QVariant(jsonAnswer)}, std::move(block));
}

void AFWebServiceClient::getMyCLassListWithUserId(const QString &userId, const QString &page, const QString &pageSize, WebServiceCompletion block)
{
    call(QStringLiteral("getMyCLassListWithUserId:page:pageSize:block:"), {QVariant(userId), QVariant(page), QVariant(pageSize)}, std::move(block));
}

void AFWebServiceClient::getMyCourseListWithUserId(const QString &userId, const QString &page, const QString &pageSize, WebServiceCompletion block)
{
    call(QStringLiteral("getMyCourseListWithUserId:page:pageSize:block:"), {QVariant(userId), QVariant(page), QVariant(pageSize)}, std::move(block));
}

void AFWebServiceClient::getMyGiftClassListWithUserId(const QString &userId, const QString &page, const QString &pageSize, WebServiceCompletion block)
{
    call(QStringLiteral("getMyGiftClassListWithUserId:page:pageSize:block:"), {QVariant(userId), QVariant(page), QVariant(pageSize)}, std::move(block));
}

void AFWebServiceClient::getMyGiftCourseListWithUserId(const QString &userId, const QString &page, const QString &pageSize, WebServiceCompletion block)
{
    call(QStringLiteral("getMyGiftCourseListWithUserId:page:pageSize:block:"), {QVariant(userId), QVariant(page), QVariant(pageSize)}, std::move(block));
}

void AFWebServiceClient::isDownLoadWithBlock(WebServiceCompletion block)
{
    call(QStringLiteral("isDownLoadWithBlock:"), {}, std::move(block));
}

void AFWebServiceClient::courseDownLoadWithUserId(const QString &userId, const QString &courseId, const QString &packageId, const QString &classId, const QString &orgCode, WebServiceCompletion block)
{
    call(QStringLiteral("courseDownLoadWithUserId:courseId:packageId:classId:orgCode:block:"), {QVariant(userId), QVariant(courseId), QVariant(packageId), QVariant(classId), QVariant(orgCode)}, std::move(block));
}

void AFWebServiceClient::getHotCourseListWithPage(const QString &page, const QString &pageSize, WebServiceCompletion block)
{
    call(QStringLiteral("getHotCourseListWithPage:pageSize:block:"), {QVariant(page), QVariant(pageSize)}, std::move(block));
}

void AFWebServiceClient::getHotProductsListWithBlock(WebServiceCompletion block)
{
    call(QStringLiteral("getHotProductsListWithBlock:"), {}, std::move(block));
}

void AFWebServiceClient::getCityListWithBlock(WebServiceCompletion block)
{
    call(QStringLiteral("getCityListWithBlock:"), {}, std::move(block));
}

void AFWebServiceClient::getWaresCategoryListWithBlock(WebServiceCompletion block)
{
    call(QStringLiteral("getWaresCategoryListWithBlock:"), {}, std::move(block));
}

void AFWebServiceClient::getProductTypeWithBlock(WebServiceCompletion block)
{
    call(QStringLiteral("getProductTypeWithBlock:"), {}, std::move(block));
}

void AFWebServiceClient::getProductsListWithCategoryId(const QString &categoryId, const QString &typeId, const QString &cityId, const QString &page, const QString &pageSize, WebServiceCompletion block)
{
    call(QStringLiteral("getProductsListWithCategoryId:typeId:CityId:page:pageSize:block:"), {QVariant(categoryId), QVariant(typeId), QVariant(cityId), QVariant(page), QVariant(pageSize)}, std::move(block));
}

void AFWebServiceClient::getProductInfoWithProductId(const QString &productId, const QString &type, const QString &userId, WebServiceCompletion block)
{
    call(QStringLiteral("getProductInfoWithProductId:type:userId:block:"), {QVariant(productId), QVariant(type), QVariant(userId)}, std::move(block));
}

void AFWebServiceClient::isBuyWithBlock(WebServiceCompletion block)
{
    call(QStringLiteral("isBuyWithBlock:"), {}, std::move(block));
}

void AFWebServiceClient::getProductCommentListWithType(const QString &type, const QString &productId, const QString &page, const QString &pageSize, WebServiceCompletion block)
{
    call(QStringLiteral("getProductCommentListWithType:productId:page:pageSize:block:"), {QVariant(type), QVariant(productId), QVariant(page), QVariant(pageSize)}, std::move(block));
}

void AFWebServiceClient::commentHandInWithContent(const QString &content, const QString &userId, const QString &productId, const QString &type, WebServiceCompletion block)
{
    call(QStringLiteral("commentHandInWithContent:userId:productId:type:block:"), {QVariant(content), QVariant(userId), QVariant(productId), QVariant(type)}, std::move(block));
}

void AFWebServiceClient::existsNewVersionWithVersionNum(const QString &versionNum, WebServiceCompletion block)
{
    call(QStringLiteral("existsNewVersionWithVersionNum:block:"), {QVariant(versionNum)}, std::move(block));
}

void AFWebServiceClient::insertSuggestWithLinkType(const QString &linkType, const QString &linkMethod, const QString &userId, const QString &suggestContent, WebServiceCompletion block)
{
    call(QStringLiteral("insertSuggestWithLinkType:linkMethod:userId:suggestContent:block:"), {QVariant(linkType), QVariant(linkMethod), QVariant(userId), QVariant(suggestContent)}, std::move(block));
}

void AFWebServiceClient::getInfoListAboutFocusWithShowCount(const QString &showCount, WebServiceCompletion block)
{
    call(QStringLiteral("getInfoListAboutFocusWithShowCount:block:"), {QVariant(showCount)}, std::move(block));
}

void AFWebServiceClient::getInfomationListWithPage(const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block)
{
    // An empty time still goes out as an empty value, while a null QString ends the parameters
    // before it.
    call(QStringLiteral("getInfomationListWithPage:pageSize:time:block:"), {QVariant(page), QVariant(pageSize), QVariant(time)}, std::move(block));
}

void AFWebServiceClient::getInfoWithInfoId(const QString &infoId, const QString &hitNum, WebServiceCompletion block)
{
    call(QStringLiteral("getInfoWithInfoId:hitNum:block:"), {QVariant(infoId), QVariant(hitNum)}, std::move(block));
}

void AFWebServiceClient::getPushInfoWithInfoId(const QString &infoId, WebServiceCompletion block)
{
    call(QStringLiteral("getPushInfoWithInfoId:block:"), {QVariant(infoId)}, std::move(block));
}

void AFWebServiceClient::updateInfoClickWithInfoId(const QString &infoId, WebServiceCompletion block)
{
    call(QStringLiteral("updateInfoClickWithInfoId:block:"), {QVariant(infoId)}, std::move(block));
}

void AFWebServiceClient::getInfoCommentListWithInfoId(const QString &infoId, const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block)
{
    call(QStringLiteral("getInfoCommentListWithInfoId:page:pageSize:time:block:"), {QVariant(infoId), QVariant(page), QVariant(pageSize), QVariant(time)}, std::move(block));
}

void AFWebServiceClient::subInfoCommentWithUserId(const QString &userId, const QString &infoId, const QString &content, WebServiceCompletion block)
{
    call(QStringLiteral("subInfoCommentWithUserId:infoId:content:block:"), {QVariant(userId), QVariant(infoId), QVariant(content)}, std::move(block));
}

void AFWebServiceClient::getPublicCategoryListWithBlock(WebServiceCompletion block)
{
    call(QStringLiteral("getPublicCategoryListWithBlock:"), {}, std::move(block));
}

void AFWebServiceClient::getPublicCourseListWithSubjectId(const QString &subjectId, const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block)
{
    call(QStringLiteral("getPublicCourseListWithSubjectId:page:pageSize:time:block:"), {QVariant(subjectId), QVariant(page), QVariant(pageSize), QVariant(time)}, std::move(block));
}

void AFWebServiceClient::publicCoursePlayWithCourseId(const QString &courseId, WebServiceCompletion block)
{
    call(QStringLiteral("publicCoursePlayWithCourseId:block:"), {QVariant(courseId)}, std::move(block));
}

void AFWebServiceClient::getQuestionListByPaperId(const QString &paperId, const QString &userId, const QString &paperInstanceId, WebServiceCompletion block)
{
    // The paper instance id follows the user id, matching the selector's order.
    call(QStringLiteral("getQuestionListByPaperId:userId:PaperInstanceId:block:"), {QVariant(paperId), QVariant(userId), QVariant(paperInstanceId)}, std::move(block));
}

void AFWebServiceClient::coursePlayWithUserId(const QString &userId, const QString &courseId, const QString &packageId, const QString &classId, const QString &orgCode, WebServiceCompletion block)
{
    call(QStringLiteral("coursePlayWithUserId:courseId:packageId:classId:orgCode:block:"), {QVariant(userId), QVariant(courseId), QVariant(packageId), QVariant(classId), QVariant(orgCode)}, std::move(block));
}

void AFWebServiceClient::courseCertificationWithUserId(const QString &userId, const QString &courseId, const QString &packageId, const QString &classId, const QString &orgCode, WebServiceCompletion block)
{
    call(QStringLiteral("courseCertificationWithUserId:courseId:packageId:classId:orgCode:block:"), {QVariant(userId), QVariant(courseId), QVariant(packageId), QVariant(classId), QVariant(orgCode)}, std::move(block));
}

void AFWebServiceClient::getInfoCourseCommentListWithcourseId(const QString &courseId, const QString &packageId, const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block)
{
    call(QStringLiteral("getInfoCourseCommentListWithcourseId:packageId:page:pageSize:time:block:"), {QVariant(courseId), QVariant(packageId), QVariant(page), QVariant(pageSize), QVariant(time)}, std::move(block));
}

void AFWebServiceClient::subInfoCourseCommentWithUserId(const QString &userId, const QString &packageId, const QString &courseId, const QString &content, WebServiceCompletion block)
{
    call(QStringLiteral("subInfoCourseCommentWithUserId:packageId:courseId:content:block:"), {QVariant(userId), QVariant(packageId), QVariant(courseId), QVariant(content)}, std::move(block));
}

void AFWebServiceClient::getProductListWithUserId(const QString &userId, WebServiceCompletion block)
{
    call(QStringLiteral("getProductListWithUserId:block:"), {QVariant(userId)}, std::move(block));
}

void AFWebServiceClient::getCourseListWithClassId(const QString &classId, const QString &packageId, const QString &orgCode, const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block)
{
    call(QStringLiteral("getCourseListWithClassId:packageId:orgCode:page:pageSize:time:block:"), {QVariant(classId), QVariant(packageId), QVariant(orgCode), QVariant(page), QVariant(pageSize), QVariant(time)}, std::move(block));
}

void AFWebServiceClient::getCourseListWithClassId(const QString &classId, const QString &packageId, const QString &orgCode, WebServiceCompletion block)
{
    call(QStringLiteral("getCourseListWithClassId:packageId:orgCode:block:"), {QVariant(classId), QVariant(packageId), QVariant(orgCode)}, std::move(block));
}

void AFWebServiceClient::getCourseRecordListWithPage(const QString &page, const QString &pageSize, const QString &time, WebServiceCompletion block)
{
    call(QStringLiteral("getCourseRecordListWithPage:pageSize:time:block:"), {QVariant(page), QVariant(pageSize), QVariant(time)}, std::move(block));
}

void AFWebServiceClient::getPaperProductListWithUserId(const QString &userId, WebServiceCompletion block)
{
    call(QStringLiteral("getPaperProductListWithUserId:block:"), {QVariant(userId)}, std::move(block));
}

void AFWebServiceClient::getPaperListWithUserId(const QString &userId, const QString &pageIndex, const QString &pageSize, const QString &time, const QString &productId, const QString &productType, WebServiceCompletion block)
{
    // time is the paging stamp. Per the note in resolve, callers pass "" for the first page so the
    // pair is still sent.
    call(QStringLiteral("getPaperListWithUserId:pageIndex:pageSize:time:productId:productType:block:"), {QVariant(userId), QVariant(pageIndex), QVariant(pageSize), QVariant(time), QVariant(productId), QVariant(productType)}, std::move(block));
}

void AFWebServiceClient::submitPaperWithUserId(const QString &userId, const QString &paperId, const QString &productId, const QString &productType, const QString &yourAnswerString, WebServiceCompletion block)
{
    // yourAnswerString is sent as the caller built it, through the encoding the method table gives
    // that parameter.
    call(QStringLiteral("submitPaperWithUserId:paperId:productId:productType:yourAnswerString:block:"), {QVariant(userId), QVariant(paperId), QVariant(productId), QVariant(productType), QVariant(yourAnswerString)}, std::move(block));
}

void AFWebServiceClient::getErrorQuestionListByUserId(const QString &userId, const QString &productId, const QString &productType, const QString &pageIndex, const QString &pageSize, const QString &time, WebServiceCompletion block)
{
    // productId and productType sit between userId and the paging arguments, matching the
    // selector's order.
    call(QStringLiteral("getErrorQuestionListByUserId:productId:productType:pageIndex:pageSize:time:block:"), {QVariant(userId), QVariant(productId), QVariant(productType), QVariant(pageIndex), QVariant(pageSize), QVariant(time)}, std::move(block));
}
