// The network module: the only code of the app that links Qt Network. The program
// loads it with the first request (platform/core/NetworkAccess.h).
#include "platform/core/NetworkModule.h"
#include "platform/module/OnceRequest.h"
#include "platform/module/PictureRequest.h"
#include "platform/module/ProxyChallenge.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkInformation>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include <atomic>

namespace {

static_assert(int(jr::HttpReply::NoError) == int(QNetworkReply::NoError));
static_assert(int(jr::HttpReply::TimeoutError) == int(QNetworkReply::TimeoutError));
static_assert(int(jr::HttpReply::OperationCanceledError) == int(QNetworkReply::OperationCanceledError));
static_assert(int(jr::HttpReply::UnknownNetworkError) == int(QNetworkReply::UnknownNetworkError));
static_assert(int(jr::HttpReply::DeadlineError) > int(QNetworkReply::UnknownServerError));

// How far Qt's network thread may read ahead of a bounded reply's own buffer.
constexpr qint64 kBoundedReadAhead = 256 * 1024;

// A read through an HTTP proxy that asks for credentials is answered here, in the
// scheme the proxy last asked for (remembered with the changes'), Qt given none: Qt
// names only the path in a Digest answer, which a proxy that checks it against the
// request-target refuses. `send` sends the request again with the answer of the
// moment; a 407 passes nothing on, so a read goes again after one to answer it.
struct ProxyAnswer {
    QByteArray proxy;
    QByteArray user;
    QByteArray password;
    QByteArray verb;
    QByteArray target; // as Qt's request line to a proxy carries it
    std::function<QNetworkReply *(const QByteArray &authorization)> send;

    QByteArray authorization(const ProxyChallenge &challenge) const
    {
        if (challenge.scheme == ProxyChallenge::Scheme::Basic)
            return "Basic " + QByteArray(user + ':' + password).toBase64();
        if (challenge.scheme == ProxyChallenge::Scheme::Digest)
            return challenge.digestAnswer(proxy, user, password, verb, target);
        return {};
    }
};

class NetworkReply final : public jr::HttpReply {
public:
    NetworkReply(QNetworkReply *reply, const jr::HttpRequest &request, std::optional<ProxyAnswer> answer = {})
        : m_reply(reply), m_bound(request.maxReplyBytes), m_answer(std::move(answer))
    {
        if (m_answer)
            m_known = ProxyChallenge::remembered(m_answer->proxy);
        attach(reply);
        if (request.deadlineMs > 0) {
            // The transfer time-out starts again with every byte: a peer dribbling its
            // reply would hold the request for ever without a deadline of its own.
            m_deadline = new QTimer(this);
            m_deadline->setSingleShot(true);
            // Never before its time: a coarse timer may fire 5 % early.
            m_deadline->setTimerType(Qt::PreciseTimer);
            connect(m_deadline, &QTimer::timeout, this, [this] { cut(DeadlineError); });
            m_deadline->start(request.deadlineMs);
        }
    }
    ~NetworkReply() override
    {
        // Nothing of a transfer cut short reaches a reply half gone.
        m_reply->disconnect(this);
        delete m_reply;
    }

    int statusCode() const override { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
    qint64 contentLength() const override
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        bool ok = false;
        const qint64 value = length.isValid() ? length.toLongLong(&ok) : -1;
        return ok && value >= 0 ? value : -1;
    }
    QByteArray rawHeader(const QByteArray &name) const override { return m_reply->rawHeader(name); }
    QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const override { return m_reply->rawHeaderPairs(); }
    int error() const override { return m_cut ? m_cut : int(m_reply->error()); }
    QByteArray errorName() const override
    {
        if (m_cut == DeadlineError)
            return QByteArrayLiteral("RequestDeadline");
        if (m_cut == TooLargeError)
            return QByteArrayLiteral("ReplyTooLarge");
        const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(m_reply->error());
        return name ? QByteArray(name) : QByteArrayLiteral("UnknownNetworkError");
    }
    QString errorString() const override { return m_cut ? QString::fromLatin1(errorName()) : m_reply->errorString(); }
    bool isFinished() const override { return m_reply->isFinished(); }
    bool requestSent() const override { return m_sent; }
    qint64 bytesAvailable() const override { return m_body.size() + m_reply->bytesAvailable(); }
    // An aborted reply is closed: nothing more to read, and no warning for trying.
    QByteArray readAll() override
    {
        const QByteArray more = m_reply->isOpen() ? m_reply->readAll() : QByteArray();
        if (m_bound <= 0)
            return more;
        m_body += more;
        return std::exchange(m_body, {});
    }
    QByteArray read(qint64 maxSize) override
    {
        if (m_bound <= 0)
            return m_reply->isOpen() ? m_reply->read(maxSize) : QByteArray();
        QByteArray out(qMax<qint64>(0, qMin(maxSize, bytesAvailable())), Qt::Uninitialized);
        out.truncate(qMax<qint64>(0, read(out.data(), out.size())));
        return out;
    }
    qint64 read(char *data, qint64 maxSize) override
    {
        if (!m_reply->isOpen() && m_body.isEmpty())
            return -1;
        if (m_bound <= 0)
            return m_reply->read(data, maxSize);
        const qint64 held = qMin<qint64>(maxSize, m_body.size());
        std::memcpy(data, m_body.constData(), size_t(held));
        m_body.remove(0, held);
        const qint64 more = held < maxSize && m_reply->isOpen() ? m_reply->read(data + held, maxSize - held) : 0;
        return held + qMax<qint64>(0, more);
    }
    void setReadBufferSize(qint64 size) override
    {
        m_readAhead = size;
        m_reply->setReadBufferSize(size);
        // Qt hands the size to its network thread only once the request has started,
        // and a request with a body (a POST) starts one turn of the event loop after
        // it is made: given before that, the size would be lost and the reply read
        // unbounded. Given again after the start, it holds.
        QMetaObject::invokeMethod(m_reply, [reply = m_reply, size] { reply->setReadBufferSize(size); },
                                  Qt::QueuedConnection);
    }
    void abort() override { m_reply->abort(); }

private:
    void attach(QNetworkReply *reply)
    {
        reply->setParent(this);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (!turnedAway())
                Q_EMIT metaDataChanged();
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] { m_sent = true; });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            if (turnedAway())
                return;
            // A declared length past the bound is judged before its bytes come.
            if (m_bound > 0 && total > m_bound)
                cut(TooLargeError);
            else
                Q_EMIT downloadProgress(received, total);
        });
        if (m_bound > 0) {
            // Taken in here as it comes, so the network thread reads no further ahead than
            // this, however long the reader waits: a reply that never ends is cut as it
            // streams instead of piling up (gigabytes a minute from a fast peer).
            setReadBufferSize(kBoundedReadAhead);
            connect(reply, &QNetworkReply::readyRead, this, [this] {
                if (!turnedAway() && takeIn())
                    Q_EMIT readyRead();
            });
        } else {
            connect(reply, &QNetworkReply::readyRead, this, [this] {
                if (!turnedAway())
                    Q_EMIT readyRead();
            });
        }
        connect(reply, &QNetworkReply::finished, this, [this] {
            if (!m_cut && goesAgain())
                return;
            if (m_deadline)
                m_deadline->stop();
            if (!m_cut && m_bound > 0)
                takeIn();
            Q_EMIT finished();
        });
    }

    // The proxy's 407 to a read it answers here: nobody's reply while the read may
    // still go again.
    bool turnedAway() const
    {
        return m_answer && !m_cut && m_tries < kMaxTries && statusCode() == 407;
    }

    // After the proxy's 407: the read goes again to answer it, when it asked for
    // something else than was sent, or for a new nonce. Its refusal of an answer to
    // its own challenge stands: the password is wrong.
    bool goesAgain()
    {
        if (!turnedAway())
            return false;
        QList<QPair<QByteArray, QByteArray>> headers;
        for (const auto &[name, value] : m_reply->rawHeaderPairs())
            for (const QByteArray &line : value.split('\n'))
                headers.append({name, line});
        const ProxyChallenge asked = ProxyChallenge::fromHeaders(headers);
        // NTLM, Negotiate: the read goes again once, its credentials given to Qt then.
        if (asked.scheme == ProxyChallenge::Scheme::Unknown)
            return false;
        ProxyChallenge::remember(m_answer->proxy, asked);
        const bool again = m_known.scheme != asked.scheme
            || (asked.scheme == ProxyChallenge::Scheme::Digest && (asked.stale || !m_answersItsOwn));
        if (!again)
            return false;
        m_known = asked;
        m_answersItsOwn = true;
        ++m_tries;
        QNetworkReply *next = m_answer->send(m_answer->authorization(asked));
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = next;
        m_sent = false;
        attach(next);
        // The read sent again reads no further ahead than the one it stands for.
        if (m_readAhead > 0)
            setReadBufferSize(m_readAhead);
        return true;
    }

    // What came so far joins the body; false when that passed the bound and cut the reply.
    bool takeIn()
    {
        if (m_reply->isOpen())
            m_body += m_reply->readAll();
        if (m_body.size() <= m_bound)
            return true;
        cut(TooLargeError);
        return false;
    }
    void cut(int why)
    {
        if (m_cut)
            return;
        m_cut = why;
        m_body = QByteArray();
        if (!m_reply->isFinished())
            m_reply->abort();
    }

    static constexpr int kMaxTries = 2; // sent again after a 407, at the most

    QNetworkReply *m_reply;
    qint64 m_bound;
    std::optional<ProxyAnswer> m_answer;
    ProxyChallenge m_known; // what the read was sent answering
    bool m_answersItsOwn = false;
    int m_tries = 0;
    QByteArray m_body; // a bounded reply's bytes not read yet
    qint64 m_readAhead = 0; // as the caller set it; 0: unbounded
    QTimer *m_deadline = nullptr;
    int m_cut = 0;
    bool m_sent = false;
};

// The system's proxy for an address, looked up by its scheme, host and port: the
// system's lookup takes the whole address as text, and reads a path holding "@" (a
// picture's "12_ios@1x.jpg") as user info before a host, which no_proxy then never
// names. Whether a proxy serves a server is the server's question, not its paths'.
class ServerProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (query.queryType() != QNetworkProxyQuery::UrlRequest)
            return systemProxyForQuery(query);
        const QUrl address = query.url();
        QUrl server;
        server.setScheme(address.scheme());
        server.setHost(address.host());
        server.setPort(address.port());
        server.setPath(QStringLiteral("/"));
        QNetworkProxyQuery bare(query);
        bare.setUrl(server);
        return systemProxyForQuery(bare);
    }
};

// Whether a read to `url` answers its proxy here (ProxyAnswer): plain HTTP through an
// HTTP proxy given credentials, unless the proxy asked for a scheme only Qt answers
// (NTLM, Negotiate).
std::optional<ProxyRoute> answeredHere(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    std::optional<ProxyRoute> route = proxyRoute(url);
    if (!route || route->tunnel || !route->address.startsWith("http:") || route->user.isEmpty()
        || ProxyChallenge::remembered(route->address).scheme == ProxyChallenge::Scheme::Other)
        return std::nullopt;
    return route;
}

// The application's proxies, without the credentials of those answered here.
class ReadProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(query);
        if (query.queryType() == QNetworkProxyQuery::UrlRequest && answeredHere(query.url())) {
            for (QNetworkProxy &proxy : proxies) {
                if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy) {
                    proxy.setUser(QString());
                    proxy.setPassword(QString());
                }
            }
        }
        return proxies;
    }
};

class JRNetworkAccessModule : public QObject, public JRNetworkModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID JRNetworkModule_iid)
    Q_INTERFACES(JRNetworkModule)

public:
    JRNetworkAccessModule()
    {
        // Every request of the app asks it, Qt's and libcurl's (proxyRoute) alike.
        QNetworkProxyFactory::setApplicationProxyFactory(new ServerProxyFactory);
    }

    jr::HttpReply *send(const QByteArray &verb, const jr::HttpRequest &request, const QByteArray &body) override
    {
        using Effect = jr::HttpRequest::Effect;
        const bool changes = request.effect == Effect::Changes || (request.effect == Effect::ByVerb && verb == "POST");
        // Not through Qt, whose HTTP layer may send a request twice, and sends a proxy's
        // credentials only after its 407, when a POST's body cannot go again.
        if (changes)
            return new OnceRequest(verb, request, body, cookies());
        const bool pictures = request.connections == jr::HttpRequest::Connections::Pictures;
        // A proxy given credentials is answered by Qt's layer (see answeredHere), in the
        // scheme it asked for.
        if (pictures && verb == "GET") {
            const std::optional<ProxyRoute> route = proxyRoute(request.url);
            if (route && route->user.isEmpty()) {
                if (jr::HttpReply *reply = PictureRequest::get(request, *route))
                    return reply;
            }
        }
        QNetworkRequest netRequest(request.url);
        for (const auto &[name, value] : request.headers)
            netRequest.setRawHeader(name, value);
        if (request.transferTimeoutMs > 0)
            netRequest.setTransferTimeout(request.transferTimeoutMs);
        if (request.alwaysNetwork)
            netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // Each manager keeps its own connections, kept alive between requests. The
        // body stays with Qt, which sends the request again on a new connection when
        // the kept-alive one turns out closed before any byte of the reply.
        const QCoreApplication *app = QCoreApplication::instance();
        QNetworkAccessManager *nam = !app || QThread::currentThread() == app->thread()
            ? manager(pictures ? m_pictures : m_shared, !pictures)
            : threadManager();
        std::optional<ProxyAnswer> answer;
        if (const std::optional<ProxyRoute> route = answeredHere(request.url)) {
            // The request-target as Qt's request line to a proxy has it.
            QUrl target = request.url;
            QUrl::FormattingOptions format = QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::FullyEncoded;
            if (target.path().isEmpty())
                target.setPath(QStringLiteral("/"));
            else
                format |= QUrl::NormalizePathSegments;
            QPointer<QNetworkAccessManager> to(nam);
            answer = ProxyAnswer{route->address, route->user, route->password, verb, target.toEncoded(format),
                                 [to, netRequest, verb, body](const QByteArray &authorization) {
                                     QNetworkRequest again(netRequest);
                                     if (!authorization.isEmpty())
                                         again.setRawHeader("Proxy-Authorization", authorization);
                                     return verb == "POST" ? to->post(again, body) : to->get(again);
                                 }};
            const QByteArray authorization = answer->authorization(ProxyChallenge::remembered(route->address));
            if (!authorization.isEmpty())
                netRequest.setRawHeader("Proxy-Authorization", authorization);
        }
        return new NetworkReply(verb == "POST" ? nam->post(netRequest, body) : nam->get(netRequest), request,
                                std::move(answer));
    }

    QUrl proxyFor(const QUrl &address) const override
    {
        const std::optional<ProxyRoute> route = proxyRoute(address);
        if (!route || route->address.isEmpty())
            return {};
        QUrl proxy = QUrl::fromEncoded(route->address);
        proxy.setUserName(QString::fromUtf8(route->user));
        proxy.setPassword(QString::fromUtf8(route->password));
        return proxy;
    }

    bool watchNetworkInformation(const QString &backend, QObject *context, std::function<void()> changed) override
    {
        if (m_watched.load() || !QNetworkInformation::loadBackendByName(backend))
            return false;
        QNetworkInformation *info = QNetworkInformation::instance();
        m_backend = info->backendName();
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, context, [changed] { changed(); });
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, context, [changed] { changed(); });
        m_watched.store(info);
        return true;
    }
    QString networkInformationBackend() const override { return m_backend; }
    int networkInformationState() const override
    {
        QNetworkInformation *info = m_watched.load();
        if (!info)
            return -1;
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
            return 0;
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Online:
            return info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ? 2 : 1;
        case QNetworkInformation::Reachability::Unknown:
            break;
        }
        return -1;
    }

private:
    QNetworkAccessManager *manager(QPointer<QNetworkAccessManager> &slot, bool sharedCookies)
    {
        if (!slot) {
            slot = newManager(sharedCookies);
            slot->setParent(QCoreApplication::instance());
        }
        return slot;
    }
    // Pictures fetched on another thread have that thread's own connections, let go
    // as it ends (after the replies it sent, which its owner deletes first).
    QNetworkAccessManager *threadManager()
    {
        static thread_local QPointer<QNetworkAccessManager> nam;
        if (!nam) {
            nam = newManager(false);
            QObject::connect(QThread::currentThread(), &QThread::finished, nam, &QObject::deleteLater);
        }
        return nam;
    }
    QNetworkAccessManager *newManager(bool sharedCookies)
    {
        auto *nam = new QNetworkAccessManager;
        nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        nam->setProxyFactory(new ReadProxyFactory);
        if (sharedCookies) {
            // One jar with the changes, which carry the cookies the reads were given.
            nam->setCookieJar(cookies());
            m_cookies->setParent(QCoreApplication::instance()); // the manager took it
        }
        return nam;
    }
    QNetworkCookieJar *cookies()
    {
        if (!m_cookies)
            m_cookies = new QNetworkCookieJar(QCoreApplication::instance());
        return m_cookies;
    }

    QPointer<QNetworkCookieJar> m_cookies;
    QPointer<QNetworkAccessManager> m_shared;
    QPointer<QNetworkAccessManager> m_pictures;
    std::atomic<QNetworkInformation *> m_watched{nullptr};
    QString m_backend;
};

} // namespace

#include "JRNetworkModule.moc"
