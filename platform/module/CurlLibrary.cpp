/*
 * Loads libcurl at run time and speaks to it in the terms of Qt's HTTP layer, so that requests
 * libcurl carries look and fail like the app's other ones. curl() opens the library and resolves
 * its entry points once. qtHeaderLines builds the header lines Qt would send. statusError and
 * curlError turn an HTTP status or a libcurl code into a QNetworkReply error number. KeptReply
 * holds a reply's body in memory for its reader: a subclass fills m_reply and m_headers,
 * implements stopTransfer, and ends the reply through finish, which runs only once.
 */
#include "platform/module/CurlLibrary.h"

#include <QLocale>
#include <QMetaEnum>
#include <QNetworkReply>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

using Error = QNetworkReply::NetworkError;

// The Accept-Language Qt's HTTP layer sends, from the system's locale.
QByteArray acceptLanguage()
{
    // QLocale names use an underscore ("de_DE"), and the header wants a hyphen: "de_DE" gives
    // "de-DE,en,*", "en_GB" gives "en-GB,*", and the C locale gives "en,*".
    const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (locale == QLatin1String("C"))
        return QByteArrayLiteral("en,*");
    if (locale.startsWith(QLatin1String("en-")))
        return locale.toLatin1() + ",*";
    return locale.toLatin1() + ",en,*";
}

} // namespace

const Curl &curl()
{
    // A function-local static is initialised once, even with several threads racing to it, so a
    // load that failed keeps its error and is never tried again.
    static const Curl loaded = [] {
        Curl c;
        void *library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            c.error = QString::fromLocal8Bit(::dlerror());
            return c;
        }
        // Every symbol is still looked up after one is missing, but only the first missing name is
        // kept as the error.
        const auto find = [library, &c](auto &slot, const char *name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(library, name));
            if (!slot && c.error.isEmpty())
                c.error = QStringLiteral("libcurl.so.4 lacks %1").arg(QLatin1String(name));
        };
        decltype(&curl_global_init) globalInit = nullptr;
        find(globalInit, "curl_global_init");
        find(c.easyInit, "curl_easy_init");
        find(c.setopt, "curl_easy_setopt");
        find(c.perform, "curl_easy_perform");
        find(c.getinfo, "curl_easy_getinfo");
        find(c.cleanup, "curl_easy_cleanup");
        find(c.append, "curl_slist_append");
        find(c.freeAll, "curl_slist_free_all");
        find(c.multiInit, "curl_multi_init");
        find(c.multiSetopt, "curl_multi_setopt");
        find(c.multiAdd, "curl_multi_add_handle");
        find(c.multiRemove, "curl_multi_remove_handle");
        find(c.socketAction, "curl_multi_socket_action");
        find(c.infoRead, "curl_multi_info_read");
        find(c.multiCleanup, "curl_multi_cleanup");
        // curl_global_init runs only when every symbol resolved, so it is never called through a
        // null pointer.
        if (c.error.isEmpty() && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            c.error = QStringLiteral("libcurl could not start");
        return c;
    }();
    return loaded;
}

QList<QByteArray> qtHeaderLines(const QList<QPair<QByteArray, QByteArray>> &given, const QList<QByteArray> &ours,
                                bool posting, QByteArray *decode)
{
    // Header names are compared case-insensitively, so "accept-encoding" from the caller also
    // stops the default from being added.
    const auto has = [&given](const char *name) {
        return std::any_of(given.cbegin(), given.cend(),
                           [name](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    };
    QList<QByteArray> lines;
    for (const auto &[name, value] : given)
        lines.append(value.isEmpty() ? QByteArray(name + ';') : QByteArray(name + ": " + value)); // "Name;" sends an empty value
    lines += ours;
    if (!has("Connection"))
        lines.append(QByteArrayLiteral("Connection: Keep-Alive"));
    // It is cleared first, so when the caller gave its own Accept-Encoding, decode stays empty and
    // libcurl hands the body over undecoded.
    decode->clear();
    if (!has("Accept-Encoding")) {
        lines.append(QByteArrayLiteral("Accept-Encoding: ") + kAcceptedEncodings);
        *decode = kAcceptedEncodings;
    }
    if (!has("Accept-Language"))
        lines.append("Accept-Language: " + acceptLanguage());
    if (!has("User-Agent"))
        lines.append(QByteArrayLiteral("User-Agent: Mozilla/5.0"));
    // Headers libcurl adds of its own that Qt does not send.
    if (!has("Accept"))
        lines.append(QByteArrayLiteral("Accept:"));
    lines.append(QByteArrayLiteral("Proxy-Connection:"));
    // An empty Expect stops libcurl sending "Expect: 100-continue" with a POST body and waiting
    // for the server's go-ahead.
    if (posting)
        lines.append(QByteArrayLiteral("Expect:"));
    return lines;
}

int statusError(int status)
{
    switch (status) {
    case 400:
    case 418:
        return Error::ProtocolInvalidOperationError;
    case 401:
        return Error::AuthenticationRequiredError;
    case 403:
        return Error::ContentAccessDenied;
    case 404:
        return Error::ContentNotFoundError;
    case 405:
        return Error::ContentOperationNotPermittedError;
    case 407:
        return Error::ProxyAuthenticationRequiredError;
    case 409:
        return Error::ContentConflictError;
    case 410:
        return Error::ContentGoneError;
    case 500:
        return Error::InternalServerError;
    case 501:
        return Error::OperationNotImplementedError;
    case 503:
        return Error::ServiceUnavailableError;
    default:
        // For example, 502 becomes UnknownServerError and 429 becomes UnknownContentError; 500
        // never reaches this line, since it has a case of its own.
        return status > 500 ? Error::UnknownServerError : Error::UnknownContentError;
    }
}

int curlError(CURLcode code, bool viaProxy)
{
    switch (code) {
    case CURLE_OK:
        return Error::NoError;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Error::ProxyNotFoundError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return Error::HostNotFoundError;
    case CURLE_COULDNT_CONNECT:
        // Nothing was sent: the server (or the proxy) could not be reached.
        return !viaProxy ? Error::ConnectionRefusedError : Error::ProxyConnectionRefusedError;
    case CURLE_OPERATION_TIMEDOUT:
        return Error::TimeoutError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return Error::SslHandshakeFailedError;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return Error::ProtocolUnknownError;
    case CURLE_PROXY:
        return Error::UnknownProxyError;
    // Sent, or on its way, when the connection failed: the server may have it.
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return Error::RemoteHostClosedError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return Error::ProtocolFailure;
    // A transfer stopped by one of our own callbacks, or by a write callback refusing the data,
    // reads as cancelled.
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
        return Error::OperationCanceledError;
    default:
        return Error::UnknownNetworkError;
    }
}

QByteArray KeptReply::errorName() const
{
    // These codes lie beyond Qt's enum, so QMetaEnum has no key for them and they are named here.
    if (m_error == DeadlineError)
        return QByteArrayLiteral("RequestDeadline");
    if (m_error == TooLargeError)
        return QByteArrayLiteral("ReplyTooLarge");
    if (m_error == ModuleMissingError)
        return QByteArrayLiteral("NetworkModuleUnavailable");
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(m_error);
    return name ? QByteArray(name) : QByteArrayLiteral("UnknownNetworkError");
}

QString KeptReply::errorString() const
{
    // A reason given to finish takes precedence; otherwise the result falls back to the error's
    // name.
    if (!m_why.isEmpty())
        return m_why;
    if (m_error == Error::NoError)
        return QStringLiteral("Unknown error");
    return QString::fromLatin1(errorName());
}

QByteArray KeptReply::readAll()
{
    // The reader takes the whole buffer, which is left empty for bytes that come later.
    return std::exchange(m_reply, {});
}

QByteArray KeptReply::read(qint64 maxSize)
{
    // A negative maxSize is clamped to 0 and returns nothing.
    const QByteArray out = m_reply.left(qMax<qint64>(0, maxSize));
    m_reply.remove(0, out.size());
    return out;
}

qint64 KeptReply::read(char *data, qint64 maxSize)
{
    // As with QIODevice, -1 means the end of the reply and 0 means nothing yet: an empty buffer
    // reads as the end only once the reply is finished.
    if (m_reply.isEmpty())
        return m_finished ? -1 : 0;
    const qint64 n = qMin<qint64>(maxSize, m_reply.size());
    std::memcpy(data, m_reply.constData(), size_t(n));
    m_reply.remove(0, n);
    return n;
}

void KeptReply::abort()
{
    finish(Error::OperationCanceledError, true);
}

void KeptReply::startDeadline(int ms)
{
    // With no bound set, m_deadline stays null, which finish checks before stopping it.
    if (ms <= 0)
        return;
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    // Never before its time: a coarse timer may fire 5 % early.
    m_deadline->setTimerType(Qt::PreciseTimer);
    connect(m_deadline, &QTimer::timeout, this, [this] { finish(DeadlineError, true); });
    m_deadline->start(ms);
}

void KeptReply::finish(int error, bool dropBody, const QString &why)
{
    // Once finished, the reply ignores any later deadline, abort or transfer end, so its error and
    // finished() stay those of the first ending.
    if (m_finished)
        return;
    // The transfer is stopped before the state changes and the signal, so a reader reacting to
    // finished() gets no more bytes from libcurl.
    stopTransfer();
    m_finished = true;
    m_error = error;
    m_why = why;
    if (dropBody)
        m_reply = QByteArray();
    if (m_idle)
        m_idle->stop();
    if (m_deadline)
        m_deadline->stop();
    Q_EMIT finished();
}
