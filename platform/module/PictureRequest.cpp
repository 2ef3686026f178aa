/*
 * Downloads pictures with libcurl, using one multi handle per thread that is driven by that
 * thread's Qt event loop. PictureLine turns libcurl's socket and timer callbacks into
 * QSocketNotifiers and a single-shot QTimer, and each time one fires, act() lets libcurl work and
 * then tells the requests what happened. PictureRequest sets up one easy handle per download. Its
 * header and body callbacks only record the status, headers and bytes and mark the request in the
 * line's m_heard set. Signals go out from act() once libcurl has returned: first readyRead for new
 * bytes, then the end of each finished transfer.
 */
#include "platform/module/PictureRequest.h"

#include <QHash>
#include <QNetworkReply>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

using Error = QNetworkReply::NetworkError;

// The thread's multi handle: its sockets watched by the thread's event loop, its
// timer a QTimer. Gone with the thread (or the application), ending what is left.
class PictureLine final : public QObject {
public:
    static PictureLine *forThisThread()
    {
        // One line per thread, held by QPointer so a line deleted with its thread leaves null and
        // a later call builds a new one; a library error or a failed multi handle gives null
        // without caching anything.
        static thread_local QPointer<PictureLine> line;
        if (!line) {
            const Curl &c = curl();
            if (!c.error.isEmpty())
                return nullptr;
            CURLM *multi = c.multiInit();
            if (!multi)
                return nullptr;
            line = new PictureLine(multi);
            // Deleted through the event loop when the thread finishes; its destructor cancels
            // whatever requests remain.
            QObject::connect(QThread::currentThread(), &QThread::finished, line, &QObject::deleteLater);
        }
        return line;
    }

    ~PictureLine() override
    {
        // Iterates a copy, since finishing a request can take it out of m_requests during the
        // loop.
        for (PictureRequest *request : QSet<PictureRequest *>(m_requests))
            request->finish(Error::OperationCanceledError, true);
        curl().multiCleanup(m_multi);
        curl().freeAll(m_plainLines);
    }

    // The header lines of a picture asked for without headers of its own, made once:
    // the same for every picture. The line's, kept as long as it is.
    curl_slist *plainLines(QByteArray *decode)
    {
        // Built on first use and owned by the line; requests that use it leave their own m_lines
        // null, so their cleanup never frees this shared list.
        if (!m_plainLines) {
            for (const QByteArray &line : qtHeaderLines({}, {}, false, &m_plainDecode))
                m_plainLines = curl().append(m_plainLines, line.constData());
        }
        *decode = m_plainDecode;
        return m_plainLines;
    }

    bool add(PictureRequest *request)
    {
        // A request enters the set only once libcurl holds it, so remove() calls multiRemove only
        // for handles that were really added.
        if (curl().multiAdd(m_multi, request->m_easy) != CURLM_OK)
            return false;
        m_requests.insert(request);
        return true;
    }
    void remove(PictureRequest *request)
    {
        if (m_requests.remove(request))
            curl().multiRemove(m_multi, request->m_easy);
        // Also dropped from m_heard, so no readyRead reaches it afterwards.
        m_heard.remove(request);
    }
    void heardFrom(PictureRequest *request) { m_heard.insert(request); }

private:
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    explicit PictureLine(CURLM *multi)
        : m_multi(multi)
    {
        const Curl &c = curl();
        c.multiSetopt(m_multi, CURLMOPT_SOCKETFUNCTION, &PictureLine::onSocket);
        c.multiSetopt(m_multi, CURLMOPT_SOCKETDATA, this);
        c.multiSetopt(m_multi, CURLMOPT_TIMERFUNCTION, &PictureLine::onTimer);
        c.multiSetopt(m_multi, CURLMOPT_TIMERDATA, this);
        // As many as Qt keeps a server, and no pipelining or HTTP/2 streams in between.
        c.multiSetopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        c.multiSetopt(m_multi, CURLMOPT_PIPELINING, long(CURLPIPE_NOTHING));
        m_timer.setSingleShot(true);
        // The timer running out is passed to libcurl as an action on no socket.
        connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }

    static int onSocket(CURL *, curl_socket_t socket, int what, void *user, void *)
    {
        auto *self = static_cast<PictureLine *>(user);
        // libcurl is done with this socket; its notifiers are disabled at once and deleted later,
        // because this can run inside one of their own activated signals.
        if (what == CURL_POLL_REMOVE) {
            const Watch watch = self->m_watched.take(socket);
            for (QSocketNotifier *notifier : {watch.read, watch.write}) {
                if (notifier) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                }
            }
            return 0;
        }
        Watch &watch = self->m_watched[socket];
        // Notifiers are made only when first wanted, and after that only enabled or disabled; for
        // example, CURL_POLL_OUT on a socket that was watched for reading enables the write
        // notifier and disables the read one.
        const auto watchFor = [self, socket](QSocketNotifier *&notifier, QSocketNotifier::Type type, bool wanted) {
            if (!notifier) {
                if (!wanted)
                    return;
                notifier = new QSocketNotifier(qintptr(socket), type, self);
                const int flag = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
                connect(notifier, &QSocketNotifier::activated, self, [self, socket, flag] { self->act(socket, flag); });
            }
            if (notifier->isEnabled() != wanted)
                notifier->setEnabled(wanted);
        };
        watchFor(watch.read, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        watchFor(watch.write, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }

    static int onTimer(CURLM *, long ms, void *user)
    {
        auto *self = static_cast<PictureLine *>(user);
        // A negative time means no timer, 0 fires on the next pass of the event loop, and a time
        // beyond int is clamped.
        if (ms < 0)
            self->m_timer.stop();
        else
            self->m_timer.start(int(qMin<long>(ms, INT_MAX)));
        return 0;
    }

    // libcurl's turn on a socket (or its timer); then the requests hear what came, and
    // those that ended end, each once libcurl is out of its calls.
    void act(curl_socket_t socket, int flags)
    {
        int running = 0;
        // socketAction runs the header and body callbacks, which only record; the requests are
        // told afterwards, once libcurl is out of its calls, so a reader may remove or delete its
        // reply.
        curl().socketAction(m_multi, socket, flags, &running);
        QPointer<PictureLine> alive(this);
        // The set is emptied before delivery, so requests marked during it wait for the next
        // round; a request removed meanwhile fails the m_requests check, and if a reader's code
        // deleted this line, nothing more is touched.
        for (PictureRequest *request : std::exchange(m_heard, {})) {
            if (m_requests.contains(request))
                request->heard();
            if (!alive)
                return;
        }
        int left = 0;
        // Only finished transfers matter; CURLINFO_PRIVATE gives back the request that the
        // constructor stored.
        while (CURLMsg *message = curl().infoRead(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            PictureRequest *request = nullptr;
            curl().getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char **>(&request));
            const CURLcode code = message->data.result;
            if (!request || !m_requests.contains(request))
                continue;
            // Out of the multi handle before its reader hears: it may delete the reply.
            remove(request);
            request->ended(code);
            if (!alive)
                return;
        }
    }

    CURLM *m_multi;
    curl_slist *m_plainLines = nullptr;
    QByteArray m_plainDecode;
    QTimer m_timer;
    QHash<curl_socket_t, Watch> m_watched;
    QSet<PictureRequest *> m_requests;
    QSet<PictureRequest *> m_heard;
};

PictureRequest *PictureRequest::get(const jr::HttpRequest &request, const ProxyRoute &route)
{
    // Only http and https are taken; any other scheme, or a thread without a working line, gives
    // null.
    const QString scheme = request.url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return nullptr;
    if (!PictureLine::forThisThread())
        return nullptr;
    auto *reply = new PictureRequest(request, route);
    // A failed easy handle, or a failed add to the line (stopTransfer then clears m_easy), leaves
    // m_easy null and no reply.
    if (!reply->m_easy) {
        delete reply;
        return nullptr;
    }
    return reply;
}

PictureRequest::PictureRequest(const jr::HttpRequest &request, const ProxyRoute &route)
    : m_line(PictureLine::forThisThread()),
      m_url(request.url.toEncoded(QUrl::RemoveFragment)),
      m_proxy(route.address),
      m_tunnel(route.tunnel),
      m_bound(request.maxReplyBytes),
      m_transferTimeoutMs(request.transferTimeoutMs)
{
    const Curl &c = curl();
    m_easy = c.easyInit();
    if (!m_easy)
        return;
    curl_slist *lines = nullptr;
    // A request without headers shares the line's list and its accepted encodings; a request with
    // headers builds its own list, which stopTransfer frees.
    if (request.headers.isEmpty() && line()) {
        lines = line()->plainLines(&m_decode);
    } else {
        for (const QByteArray &line : qtHeaderLines(request.headers, {}, false, &m_decode))
            m_lines = c.append(m_lines, line.constData());
        lines = m_lines;
    }
    // Redirects are followed up to kMaxRedirects; a URL that starts with https may redirect only
    // to https, so https to http fails, while http may go to either. An empty proxy address means
    // no proxy, and an empty no-proxy list keeps the environment out.
    const auto set = c.setopt;
    set(m_easy, CURLOPT_URL, m_url.constData());
    set(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // As the app's other reads: redirects followed, never from https to http.
    set(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
    set(m_easy, CURLOPT_MAXREDIRS, long(kMaxRedirects));
    set(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, m_url.startsWith("https:") ? "https" : "http,https");
    // The proxy Qt chose, and no other: "" is none, whatever the environment says.
    set(m_easy, CURLOPT_PROXY, m_proxy.constData());
    set(m_easy, CURLOPT_NOPROXY, "");
    set(m_easy, CURLOPT_HTTPPROXYTUNNEL, long(m_tunnel));
    set(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(m_easy, CURLOPT_NOSIGNAL, 1L);
    set(m_easy, CURLOPT_HTTPHEADER, lines);
    // Set only when the header lines offer an encoding, so libcurl decodes only what was offered.
    if (!m_decode.isEmpty())
        set(m_easy, CURLOPT_ACCEPT_ENCODING, m_decode.constData());
    set(m_easy, CURLOPT_HEADERFUNCTION, &PictureRequest::header);
    set(m_easy, CURLOPT_HEADERDATA, this);
    set(m_easy, CURLOPT_WRITEFUNCTION, &PictureRequest::body);
    set(m_easy, CURLOPT_WRITEDATA, this);
    set(m_easy, CURLOPT_PRIVATE, this);
    set(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // The timers below start only for a request that libcurl has taken.
    if (!line() || !line()->add(this)) {
        stopTransfer();
        return;
    }
    m_lastByte.start();
    if (m_transferTimeoutMs > 0) {
        // As Qt's transfer time-out: no byte for this long ends it. Checked when it
        // would be up, not set again for every piece that comes.
        m_idle = new QTimer(this);
        m_idle->setSingleShot(true);
        connect(m_idle, &QTimer::timeout, this, &PictureRequest::idleCheck);
        m_idle->start(m_transferTimeoutMs);
    }
    startDeadline(request.deadlineMs);
}

PictureRequest::~PictureRequest()
{
    // stopTransfer returns at once when m_easy is already null, so it can run here again after an
    // earlier stop.
    stopTransfer();
}

PictureLine *PictureRequest::line() const
{
    // Null once the line is gone with its thread.
    return m_line.data();
}

void PictureRequest::stopTransfer()
{
    if (!m_easy)
        return;
    // Taken out of the multi handle before its easy handle is cleaned up.
    if (PictureLine *l = line())
        l->remove(this);
    curl().cleanup(std::exchange(m_easy, nullptr));
    curl().freeAll(std::exchange(m_lines, nullptr));
}

size_t PictureRequest::header(char *buffer, size_t size, size_t count, void *user)
{
    auto *self = static_cast<PictureRequest *>(user);
    const size_t length = size * count;
    // Any header line means the request went out and something came back; each line also resets
    // the idle clock.
    self->m_sent = true;
    self->m_lastByte.start();
    const QByteArray line = QByteArray(buffer, qsizetype(length)).trimmed();
    if (line.startsWith("HTTP/")) {
        // Each answer starts so: an interim one, a redirect's, the proxy's to a CONNECT.
        self->m_status = line.split(' ').value(1).toInt();
        self->m_headers.clear();
        self->m_headDone = false;
        self->m_length = -1;
    } else if (!line.isEmpty()) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && !self->m_headDone)
            self->m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    } else if (self->m_status >= 200) {
        // A blank line ends a final answer's head; after an interim 1xx the status is below 200,
        // so the next answer's head is still awaited. Header lines that come after this are not
        // kept.
        self->m_headDone = true;
        bool ok = false;
        const qint64 declared = self->rawHeader("Content-Length").toLongLong(&ok);
        if (ok && declared >= 0) {
            self->m_length = declared;
            // A declared length past the bound is judged before its bytes come.
            if (self->m_bound > 0 && declared > self->m_bound && self->m_status < 300) {
                self->m_tooLarge = true;
                // Returning anything but the length makes libcurl abort the transfer; m_tooLarge
                // tells ended() why.
                return 0;
            }
        }
    }
    return length;
}

size_t PictureRequest::body(char *data, size_t size, size_t count, void *user)
{
    auto *self = static_cast<PictureRequest *>(user);
    const size_t length = size * count;
    self->m_lastByte.start();
    // Counted before the check, so with a bound of 1000 and 900 bytes received, a 200-byte piece
    // makes 1100 and aborts without being stored.
    self->m_received += qint64(length);
    if (self->m_bound > 0 && self->m_received > self->m_bound) {
        self->m_tooLarge = true;
        return 0;
    }
    self->m_reply.append(data, qsizetype(length));
    // Marked only once until heard() clears m_news, so many pieces within one socket action give
    // one readyRead.
    if (!self->m_news) {
        self->m_news = true;
        if (PictureLine *l = self->line())
            l->heardFrom(self);
    }
    return length;
}

void PictureRequest::heard()
{
    // Returns without signals when the request is finished or nothing new has come since the last
    // call.
    if (m_finished || !std::exchange(m_news, false))
        return;
    QPointer<PictureRequest> alive(this);
    Q_EMIT readyRead();
    // m_length stays -1 when no Content-Length came.
    if (alive && !m_finished)
        Q_EMIT downloadProgress(m_received, m_length);
}

void PictureRequest::idleCheck()
{
    const qint64 quiet = m_lastByte.elapsed();
    // For example, with a 30000 ms time-out and the last byte 12000 ms ago, the timer restarts for
    // 18000 ms; only a full quiet time-out cancels.
    if (quiet < m_transferTimeoutMs) {
        m_idle->start(int(m_transferTimeoutMs - quiet));
        return;
    }
    finish(Error::OperationCanceledError, true);
}

void PictureRequest::ended(CURLcode code)
{
    if (m_finished)
        return;
    long connectAnswer = 0;
    // Non-zero when a proxy answered a CONNECT; a failed transfer with an answer of 300 or more
    // there is blamed on the proxy, and a 407 as needing credentials.
    curl().getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &connectAnswer);
    int error = Error::NoError;
    // The order matters: the size bound first, then the proxy, then libcurl's own code; an HTTP
    // error status replaces only a success.
    if (m_tooLarge)
        error = TooLargeError;
    else if (code != CURLE_OK && connectAnswer >= 300)
        error = connectAnswer == 407 ? Error::ProxyAuthenticationRequiredError : Error::ProxyConnectionRefusedError;
    else
        error = curlError(code, !m_proxy.isEmpty());
    if (error == Error::NoError && m_status >= 400)
        error = statusError(m_status);
    // What came before the end is heard first, as a reply's bytes come before its end.
    QPointer<PictureRequest> alive(this);
    heard();
    // heard() may lead a reader to delete this request.
    if (alive)
        finish(error, error == TooLargeError, code == CURLE_OK ? QString() : QString::fromLocal8Bit(m_errorBuffer));
}
