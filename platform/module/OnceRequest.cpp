#include "platform/module/OnceRequest.h"

#include "platform/module/CurlLibrary.h"
#include "platform/module/ProxyChallenge.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaEnum>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QThreadPool>
#include <QTimer>


#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace {

using Error = QNetworkReply::NetworkError;

std::atomic<bool> g_closing{false};

// The worker threads, gone with the application: a transfer still running stops at
// its next progress call (within a second) instead of holding the quit.
class Workers final : public QObject {
public:
    Workers()
        : QObject(QCoreApplication::instance())
    {
        g_closing.store(false);
        m_pool.setMaxThreadCount(32);
    }
    ~Workers() override
    {
        g_closing.store(true);
        m_pool.waitForDone();
    }
    QThreadPool m_pool;
};

QThreadPool *workers()
{
    static QPointer<Workers> workers;
    if (!workers)
        workers = new Workers;
    return &workers->m_pool;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

} // namespace

std::optional<ProxyRoute> proxyRoute(const QUrl &url)
{
    // The first that serves it, as Qt's HTTP layer takes it.
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    for (const QNetworkProxy &proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        const bool http = proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;
        const bool plain = !secure && http && (proxy.capabilities() & QNetworkProxy::CachingCapability);
        if (!plain && !proxy.isTransparentProxy())
            continue;
        ProxyRoute route;
        if (proxy.type() == QNetworkProxy::NoProxy)
            return route;
        QUrl address;
        const bool socks = proxy.type() == QNetworkProxy::Socks5Proxy;
        const bool remoteNames = proxy.capabilities() & QNetworkProxy::HostNameLookupCapability;
        address.setScheme(socks ? QString::fromLatin1(remoteNames ? "socks5h" : "socks5") : QStringLiteral("http"));
        address.setHost(proxy.hostName());
        address.setPort(proxy.port());
        route.address = address.toEncoded();
        route.user = proxy.user().toUtf8();
        route.password = proxy.password().toUtf8();
        // A plain request to the proxy for plain HTTP; a tunnel only where Qt would take one.
        route.tunnel = !socks && !plain && !secure;
        return route;
    }
    return std::nullopt;
}

// What a worker needs for one hop, and what it hands back. The reply and the worker
// share it; the worker speaks to the reply only while `receiver` is set.
struct OnceRequest::Transfer : std::enable_shared_from_this<Transfer> {
    int hop = 0;
    QByteArray url;
    QByteArray proxy; // empty: straight to the server
    QByteArray proxyUser;
    QByteArray proxyPassword;
    bool proxyTunnel = false;
    QList<QByteArray> headers;
    bool posting = false;
    QByteArray upload; // a POST's body
    QByteArray decode; // the encodings undone here; empty: the bytes as they come
    qint64 bound = 0;

    std::atomic<bool> stop{false};
    std::mutex lock;
    OnceRequest *receiver = nullptr;

    // The worker's own.
    int status = 0;
    Headers lines;
    bool headSent = false;
    // A proxy's 407 waits here until the transfer ends: libcurl may answer it and go
    // on, and then it was never the reply.
    bool held = false;
    Headers heldLines;
    QByteArray heldBody;
    bool headOut = false;
    qint64 bodyOut = 0;
    bool sent = false; // the request on its way went out whole
    std::atomic<bool> outNoticed{true}; // the reply heard of the last bytes out
    qint64 received = 0;
    bool tooLarge = false;
    char why[CURL_ERROR_SIZE] = {};

    template <typename F>
    void post(F &&call)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (receiver)
            QMetaObject::invokeMethod(receiver, [r = receiver, call = std::forward<F>(call)] { call(r); },
                                      Qt::QueuedConnection);
    }

    static size_t header(char *buffer, size_t size, size_t count, void *user)
    {
        auto *t = static_cast<Transfer *>(user);
        const size_t length = size * count;
        if (t->stop.load())
            return 0;
        const QByteArray line = QByteArray(buffer, qsizetype(length)).trimmed();
        if (line.startsWith("HTTP/")) {
            // Each answer starts so, an interim one ("100 Continue") too.
            t->status = line.split(' ').value(1).toInt();
            t->lines.clear();
            t->headSent = false;
            t->held = false;
            t->heldLines.clear();
            t->heldBody.clear();
            t->received = 0;
        } else if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && !t->headSent)
                t->lines.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        } else if (t->status >= 200 && !t->headSent) {
            t->headSent = true;
            for (const auto &[name, value] : std::as_const(t->lines)) {
                // A declared length past the bound is judged before its bytes come.
                if (t->bound > 0 && name.compare("Content-Length", Qt::CaseInsensitive) == 0
                    && value.toLongLong() > t->bound) {
                    t->tooLarge = true;
                    return 0;
                }
            }
            if (t->status == 407) {
                t->held = true;
                t->heldLines = t->lines;
                return length;
            }
            t->post([hop = t->hop, status = t->status, lines = t->lines](OnceRequest *r) { r->headCame(hop, status, lines); });
        }
        return length;
    }

    static size_t body(char *data, size_t size, size_t count, void *user)
    {
        auto *t = static_cast<Transfer *>(user);
        const size_t length = size * count;
        if (t->stop.load())
            return 0;
        t->received += qint64(length);
        if (t->bound > 0 && t->received > t->bound) {
            t->tooLarge = true;
            return 0;
        }
        if (t->held) {
            t->heldBody.append(data, qsizetype(length));
            return length;
        }
        t->post([hop = t->hop, bytes = QByteArray(data, qsizetype(length))](OnceRequest *r) { r->bytesCame(hop, bytes); });
        return length;
    }

    // Once the head and all the body are written, the server may act on the request.
    // A proxy's CONNECT is not the request.
    static int debug(CURL *, curl_infotype type, char *data, size_t size, void *user)
    {
        auto *t = static_cast<Transfer *>(user);
        if (type == CURLINFO_HEADER_OUT && !QByteArray::fromRawData(data, qsizetype(size)).startsWith("CONNECT ")) {
            // The request again, after a proxy's 407: its bytes count anew.
            t->headOut = true;
            t->bodyOut = 0;
            t->sent = false;
        } else if (type == CURLINFO_DATA_OUT && t->headOut && !t->sent) {
            t->bodyOut += qint64(size);
        } else {
            return 0;
        }
        if (t->bodyOut >= t->upload.size()) {
            t->sent = true;
            t->post([hop = t->hop](OnceRequest *r) { r->requestWentOut(hop); });
        } else if (t->outNoticed.exchange(false)) {
            // A body on its way keeps the request alive as a reply coming does; one
            // notice at a time, however much goes out before the reply hears of it.
            t->post([hop = t->hop, weak = t->weak_from_this()](OnceRequest *r) {
                if (const auto transfer = weak.lock())
                    transfer->outNoticed.store(true);
                r->bytesWentOut(hop);
            });
        }
        return 0;
    }

    static int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer *>(user)->stop.load() || g_closing.load() ? 1 : 0;
    }

    int errorOf(CURLcode code, long proxyAnswer) const
    {
        if (tooLarge)
            return TooLargeError;
        if (code != CURLE_OK && proxyAnswer >= 300)
            return proxyAnswer == 407 ? Error::ProxyAuthenticationRequiredError : Error::ProxyConnectionRefusedError;
        return curlError(code, !proxy.isEmpty());
    }

    // One pass of libcurl over the request, answering the proxy with `proxyAuth` (0:
    // libcurl gives the proxy nothing). A `target` is put on the request line as it is,
    // as the Digest answer among the headers names it. Hands back how it ended and the
    // proxy's answer to a CONNECT.
    CURLcode perform(const Curl &curl, curl_slist *list, long proxyAuth, const QByteArray &target, long *proxyAnswer)
    {
        CURL *easy = curl.easyInit();
        if (!easy)
            return CURLE_FAILED_INIT;
        const auto set = curl.setopt;
        set(easy, CURLOPT_URL, url.constData());
        set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        if (!target.isEmpty())
            set(easy, CURLOPT_REQUEST_TARGET, target.constData());
        // The proxy Qt chose, and no other: "" is none, whatever the environment says.
        set(easy, CURLOPT_PROXY, proxy.constData());
        set(easy, CURLOPT_NOPROXY, "");
        if (!proxyUser.isEmpty() && proxyAuth != 0) {
            set(easy, CURLOPT_PROXYAUTH, proxyAuth);
            set(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            set(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
        set(easy, CURLOPT_HTTPPROXYTUNNEL, long(proxyTunnel));
        set(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // A connection of its own, gone with the request: never one an earlier
        // request left that the server may have dropped, and never tried twice.
        set(easy, CURLOPT_FRESH_CONNECT, 1L);
        set(easy, CURLOPT_FORBID_REUSE, 1L);
        set(easy, CURLOPT_NOSIGNAL, 1L);
        set(easy, CURLOPT_HTTPHEADER, list);
        if (posting) {
            set(easy, CURLOPT_POST, 1L);
            set(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(upload.size()));
            set(easy, CURLOPT_POSTFIELDS, upload.constData());
        }
        if (!decode.isEmpty())
            set(easy, CURLOPT_ACCEPT_ENCODING, decode.constData());
        set(easy, CURLOPT_HEADERFUNCTION, &Transfer::header);
        set(easy, CURLOPT_HEADERDATA, this);
        set(easy, CURLOPT_WRITEFUNCTION, &Transfer::body);
        set(easy, CURLOPT_WRITEDATA, this);
        set(easy, CURLOPT_DEBUGFUNCTION, &Transfer::debug);
        set(easy, CURLOPT_DEBUGDATA, this);
        set(easy, CURLOPT_VERBOSE, 1L); // the debug function hears only a verbose transfer
        set(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        set(easy, CURLOPT_XFERINFODATA, this);
        set(easy, CURLOPT_NOPROGRESS, 0L);
        set(easy, CURLOPT_ERRORBUFFER, why);
        const CURLcode code = curl.perform(easy);
        curl.getinfo(easy, CURLINFO_HTTP_CONNECTCODE, proxyAnswer);
        // The connection closes here, before the reply says it ended.
        curl.cleanup(easy);
        return code;
    }

    // One pass with the caller's headers and, when given, the proxy's answer.
    CURLcode once(const Curl &curl, long proxyAuth, const QByteArray &authorization, long *proxyAnswer)
    {
        curl_slist *list = nullptr;
        for (const QByteArray &line : std::as_const(headers))
            list = curl.append(list, line.constData());
        if (!authorization.isEmpty())
            list = curl.append(list, QByteArray("Proxy-Authorization: " + authorization).constData());
        *proxyAnswer = 0;
        // A Digest answer names the request-target: the request line carries the same.
        const CURLcode code = perform(curl, list, proxyAuth, authorization.isEmpty() ? QByteArray() : url, proxyAnswer);
        curl.freeAll(list);
        return code;
    }

    // A plain request through an HTTP proxy that may ask for credentials: it answers
    // the scheme the proxy last asked for from its first byte, and nothing before the
    // proxy has asked, so a password never goes in the clear to a proxy that wants
    // Digest. A 407 says the request went no further, so it goes again only after one:
    // to answer a proxy heard from for the first time, a scheme it changed, or a nonce
    // it no longer takes. The proxy's refusal of an answer to its own challenge is
    // final: the password is wrong.
    CURLcode answeringTheProxy(const Curl &curl, long *proxyAnswer)
    {
        ProxyChallenge known = ProxyChallenge::remembered(proxy);
        bool answersItsOwn = false; // to this request's own 407
        CURLcode code = CURLE_OK;
        for (int attempt = 0; attempt < 3; ++attempt) {
            held = false;
            heldLines.clear();
            heldBody.clear();
            switch (known.scheme) {
            case ProxyChallenge::Scheme::Unknown:
                code = once(curl, 0, {}, proxyAnswer);
                break;
            case ProxyChallenge::Scheme::Basic:
                code = once(curl, long(CURLAUTH_BASIC), {}, proxyAnswer);
                break;
            case ProxyChallenge::Scheme::Digest:
                code = once(curl, 0,
                            known.digestAnswer(proxy, proxyUser, proxyPassword, posting ? "POST" : "GET", url),
                            proxyAnswer);
                break;
            case ProxyChallenge::Scheme::Other:
                code = once(curl, long(CURLAUTH_ANY & ~CURLAUTH_BASIC), {}, proxyAnswer);
                break;
            }
            if (code != CURLE_OK || !held || stop.load() || g_closing.load())
                break;
            const ProxyChallenge asked = ProxyChallenge::fromHeaders(heldLines);
            if (asked.scheme == ProxyChallenge::Scheme::Unknown)
                break;
            ProxyChallenge::remember(proxy, asked);
            const bool again = known.scheme != asked.scheme
                || (asked.scheme == ProxyChallenge::Scheme::Digest && (asked.stale || !answersItsOwn));
            if (!again)
                break;
            known = asked;
            answersItsOwn = true;
        }
        return code;
    }

    void run()
    {
        const Curl &curl = ::curl();
        int error = Error::UnknownNetworkError;
        if (!curl.error.isEmpty()) {
            // Nothing was sent: the app lacks a part of its own.
            error = ModuleMissingError;
            std::strncpy(why, curl.error.toLocal8Bit().constData(), sizeof why - 1);
        } else {
            long proxyAnswer = 0;
            // A CONNECT (a tunnel, or any https through an HTTP proxy) carries no body:
            // libcurl asks it without credentials and answers the strongest scheme the
            // proxy offers (Digest naming host:port), Basic at once only where the proxy
            // asked for it before.
            const bool plain = !proxyTunnel && url.startsWith("http:");
            const long connectAuth =
                ProxyChallenge::remembered(proxy).scheme == ProxyChallenge::Scheme::Basic ? CURLAUTH_BASIC : CURLAUTH_ANY;
            const CURLcode code = plain && !proxyUser.isEmpty() && proxy.startsWith("http:")
                ? answeringTheProxy(curl, &proxyAnswer)
                : once(curl, connectAuth, {}, &proxyAnswer);
            if (code == CURLE_FAILED_INIT) {
                std::strncpy(why, "libcurl could not start a transfer", sizeof why - 1);
            } else {
                error = errorOf(code, proxyAnswer);
                // The proxy's refusal is the answer: its head and body, as any other's.
                if (held && error == Error::NoError) {
                    post([hop = hop, lines = heldLines](OnceRequest *r) { r->headCame(hop, 407, lines); });
                    if (!heldBody.isEmpty())
                        post([hop = hop, bytes = heldBody](OnceRequest *r) { r->bytesCame(hop, bytes); });
                }
            }
        }
        post([hop = hop, error, why = QString::fromLocal8Bit(why)](OnceRequest *r) { r->transferEnded(hop, error, why); });
    }
};

OnceRequest::OnceRequest(const QByteArray &verb, const jr::HttpRequest &request, const QByteArray &body,
                         QNetworkCookieJar *cookies)
    : m_verb(verb), m_request(request), m_body(body), m_cookies(cookies)
{
    if (request.transferTimeoutMs > 0) {
        // As Qt's transfer time-out: started again with every byte, an abort when it fires.
        m_idle = new QTimer(this);
        m_idle->setSingleShot(true);
        connect(m_idle, &QTimer::timeout, this, [this] { finish(Error::OperationCanceledError, true); });
        m_idle->start(request.transferTimeoutMs);
    }
    startDeadline(request.deadlineMs);
    start(request.url);
}

OnceRequest::~OnceRequest()
{
    stopTransfer();
}

void OnceRequest::start(const QUrl &url)
{
    m_url = url;
    m_redirect = QUrl();
    const int hop = ++m_hop;
    auto t = std::make_shared<Transfer>();
    t->hop = hop;
    t->receiver = this;
    t->bound = m_request.maxReplyBytes;
    t->url = url.toEncoded(QUrl::RemoveFragment);

    const std::optional<ProxyRoute> route = proxyRoute(url);
    if (!route) {
        QTimer::singleShot(0, this, [this, hop] {
            if (hop == m_hop)
                finish(Error::ProxyNotFoundError, true, QStringLiteral("No suitable proxy found"));
        });
        return;
    }
    t->proxy = route->address;
    t->proxyUser = route->user;
    t->proxyPassword = route->password;
    t->proxyTunnel = route->tunnel;
    t->posting = m_verb == "POST";
    if (t->posting)
        t->upload = m_body;

    // The headers Qt's HTTP layer sends, in its order: the caller's, the cookies,
    // then its own defaults where the caller gave none.
    const auto given = [this](const char *name) {
        for (const auto &header : std::as_const(m_request.headers))
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QList<QByteArray> ours;
    if (t->posting && !given("Content-Length"))
        ours.append("Content-Length: " + QByteArray::number(m_body.size()));
    if (m_cookies && !given("Cookie")) {
        QList<QByteArray> pairs;
        for (const QNetworkCookie &cookie : m_cookies->cookiesForUrl(url))
            pairs.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
        if (!pairs.isEmpty())
            ours.append("Cookie: " + pairs.join("; "));
    }
    t->headers = qtHeaderLines(m_request.headers, ours, t->posting, &t->decode);

    m_transfer = t;
    workers()->start([t] { t->run(); });
}

void OnceRequest::headCame(int hop, int status, const Headers &headers)
{
    if (hop != m_hop || m_finished)
        return;
    if (m_idle)
        m_idle->start();
    if (m_cookies) {
        QList<QNetworkCookie> cookies;
        for (const auto &[name, value] : headers)
            if (name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                cookies += QNetworkCookie::parseCookies(value);
        if (!cookies.isEmpty())
            m_cookies->setCookiesFromUrl(cookies, m_url);
    }
    if (isRedirect(status)) {
        for (const auto &[name, value] : headers) {
            if (name.compare("Location", Qt::CaseInsensitive) == 0 && !value.isEmpty()) {
                m_redirect = m_url.resolved(QUrl::fromEncoded(value));
                m_redirectStatus = status;
                return;
            }
        }
    }
    m_status = status;
    m_headers = headers;
    m_length = -1;
    bool ok = false;
    const qint64 length = rawHeader("Content-Length").toLongLong(&ok);
    if (ok && length >= 0)
        m_length = length;
    Q_EMIT metaDataChanged();
}

void OnceRequest::bytesCame(int hop, const QByteArray &bytes)
{
    if (hop != m_hop || m_finished)
        return;
    if (m_idle)
        m_idle->start();
    if (!m_redirect.isEmpty())
        return; // the body of a redirect is nobody's
    m_reply += bytes;
    m_received += bytes.size();
    Q_EMIT readyRead();
    if (!m_finished)
        Q_EMIT downloadProgress(m_received, m_length);
}

void OnceRequest::requestWentOut(int hop)
{
    if (hop != m_hop || m_finished)
        return;
    m_sent = true;
    // The body's last bytes, as Qt's upload progress, keep a POST alive.
    if (m_idle && !m_body.isEmpty())
        m_idle->start();
}

void OnceRequest::bytesWentOut(int hop)
{
    if (hop == m_hop && !m_finished && m_idle)
        m_idle->start();
}

void OnceRequest::transferEnded(int hop, int error, const QString &why)
{
    if (hop != m_hop || m_finished)
        return;
    m_transfer.reset();
    if (error == Error::NoError && !m_redirect.isEmpty()) {
        const QUrl next = m_redirect;
        // As the app's other requests: no more than Qt follows, never from https to http.
        if (m_hop > kMaxRedirects)
            return finish(Error::TooManyRedirectsError, true, QStringLiteral("Too many redirects"));
        const QString scheme = next.scheme().toLower();
        if (m_url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && scheme == QLatin1String("http"))
            return finish(Error::InsecureRedirectError, true, QStringLiteral("Insecure redirect"));
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return finish(Error::ProtocolUnknownError, true, QStringLiteral("Redirect to an unknown protocol"));
        // As Qt takes a POST on: a 307 or 308 asks for it again, elsewhere, as it was;
        // the others for a GET of where to look.
        if (m_verb == "POST" && m_redirectStatus != 307 && m_redirectStatus != 308) {
            m_verb = QByteArrayLiteral("GET");
            m_body = QByteArray();
            m_request.headers.removeIf([](const QPair<QByteArray, QByteArray> &header) {
                return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0
                    || header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
            });
        }
        return start(next);
    }
    if (error == Error::NoError && m_status >= 400)
        error = statusError(m_status);
    finish(error, error == TooLargeError, why);
}

void OnceRequest::stopTransfer()
{
    if (!m_transfer)
        return;
    m_transfer->stop.store(true);
    {
        std::lock_guard<std::mutex> guard(m_transfer->lock);
        m_transfer->receiver = nullptr;
    }
    m_transfer.reset();
}
