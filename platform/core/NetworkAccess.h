#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

namespace jr {

// One HTTP request as the app's callers describe it.
struct HttpRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers; // sent as given ("Content-Type" included)
    int transferTimeoutMs = 0;                     // no byte for this long ends it; 0: none
    int deadlineMs = 0;                            // the whole request, however steadily bytes come; 0: none
    // More than this, come or announced, ends the reply in TooLargeError; 0: no bound.
    // A bounded reply is taken in as it streams, a little at a time, whenever its
    // reader reads: what waits for it never outgrows the bound.
    qint64 maxReplyBytes = 0;
    bool alwaysNetwork = false;                    // never answered from a cache
    // Pictures have connections of their own (six a host, like the others): a server
    // that holds them open never keeps a web-service call queued behind them.
    // Downloads (NetworkAccess::stream) have theirs too, on their own thread.
    enum class Connections { Shared, Pictures, Downloads };
    Connections connections = Connections::Shared;
    // Whether the request may reach the server twice. One that reads goes again when
    // the kept-alive connection it was given turns out closed before any byte of the
    // reply (the server had dropped it). One that changes data goes on a connection
    // opened for it alone, which cannot have gone stale, and goes once: closed before
    // any byte of the reply, the server may well have acted on it. ByVerb: a GET
    // reads, a POST changes.
    enum class Effect { ByVerb, Reads, Changes };
    Effect effect = Effect::ByVerb;

    HttpRequest() = default;
    explicit HttpRequest(const QUrl &address)
        : url(address)
    {
    }
    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
};

// A header's value as Qt gives it from a reply's headers: repeated ones joined with
// ", " (Set-Cookie with a line break), empty when absent. Inline: the network module
// answers with it too.
inline QByteArray joinedHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    const QByteArray glue = name.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ";
    QByteArray value;
    bool found = false;
    for (const auto &[key, part] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            value += glue;
        value += part;
        found = true;
    }
    return value;
}

// A request on its way. Deleting it (deleteLater, as a finished reply is) aborts
// what is left of the transfer. It lives on the thread that sent it.
class HttpReply : public QObject {
    Q_OBJECT
public:
    // The errors callers tell apart; error() gives others by their own number. Past
    // Qt's numbers, the app's own ends of a request.
    enum : int {
        NoError = 0,
        TimeoutError = 4,
        OperationCanceledError = 5,
        UnknownNetworkError = 99,
        DeadlineError = 1001,          // the request's deadline passed ("RequestDeadline")
        TooLargeError = 1002,          // past the request's maxReplyBytes ("ReplyTooLarge")
        ModuleMissingError = 1003,     // no network module: nothing was sent ("NetworkModuleUnavailable")
    };

    using QObject::QObject;

    // The HTTP status, 0 while none came.
    virtual int statusCode() const = 0;
    // The declared length, -1 when absent or unreadable.
    virtual qint64 contentLength() const = 0;
    virtual QByteArray rawHeader(const QByteArray &name) const = 0;
    // Every header as it came, in its order.
    virtual QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const = 0;
    virtual int error() const = 0;
    // The error's name ("NoError", "TimeoutError", ...): unlike errorString() it
    // never carries the URL and so the query's values.
    virtual QByteArray errorName() const = 0;
    virtual QString errorString() const = 0;
    virtual bool isFinished() const = 0;
    // The request went out whole: a failure after that may come after the server acted
    // on it. False while it waits for its connection or is still being written.
    virtual bool requestSent() const = 0;

    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    virtual QByteArray read(qint64 maxSize) = 0;
    virtual qint64 read(char *data, qint64 maxSize) = 0;
    // How far the network thread may read ahead of the caller; 0: unbounded.
    virtual void setReadBufferSize(qint64 size) = 0;

public Q_SLOTS:
    // Ends the transfer at once; finished() is emitted before this returns.
    virtual void abort() = 0;

Q_SIGNALS:
    void metaDataChanged();
    void readyRead();
    void downloadProgress(qint64 received, qint64 total);
    void finished();
};

// The process's one HTTP client, owned by the main thread: the web services, the
// pictures, the downloads and the store all go through it, so connections (but
// those opened for a request that changes data) and proxy settings are shared. It
// lives in a module the program does not link (Qt Network and its Kerberos and
// proxy libraries cost a start that shows cached rows nothing), loaded on the
// first request. Redirects are followed unless they lead from https to http.
// Main thread; pictures (Connections::Pictures) may also be fetched from another
// thread running an event loop, on connections of its own, once the main thread
// has loaded the module (load()).
class NetworkAccess {
public:
    // Loads the module now; false (and requests fail) when it cannot be. Main thread.
    static bool load();
    static HttpReply *get(const HttpRequest &request);
    static HttpReply *post(const HttpRequest &request, const QByteArray &body);
    // A GET read on a thread of its own, on connections of its own: a file's bytes
    // would otherwise each be copied on the main thread, tens of ms a second for a few
    // fast downloads. They come over in chunks that read(maxSize) hands on whole, not
    // copied; setReadBufferSize bounds what waits to be read. Main thread.
    static HttpReply *stream(const HttpRequest &request);
    // The proxy requests to this address go through, with its credentials
    // ("http://user:pass@host:port"); empty where they go straight to the server, or
    // without the module. Loads the module on the main thread; any thread once it is in.
    static QUrl proxyFor(const QUrl &address);
    // Whether the module is in (it is loaded by the first request).
    static bool isLoaded();
};

} // namespace jr
