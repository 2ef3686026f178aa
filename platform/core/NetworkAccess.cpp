#include "platform/core/NetworkAccess.h"

#include "platform/core/LateModule.h"
#include "platform/core/NetworkModule.h"
#include "platform/core/ThreadHome.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace jr {

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

namespace {

std::atomic<JRNetworkModule *> g_loaded{nullptr};

LateModule<JRNetworkModule> &late()
{
    static LateModule<JRNetworkModule> module(JR_NETWORK_MODULE_FILE, "JR_NETWORK_MODULE");
    return module;
}

// What a request gets when the module cannot be loaded: it fails, later, in an error
// of its own, so that screens can say the app lacks its network part rather than
// blame the network or the server.
class UnsentReply final : public HttpReply {
public:
    explicit UnsentReply(QString why)
        : m_why(std::move(why))
    {
        QTimer::singleShot(0, this, [this] { abort(); });
    }
    int statusCode() const override { return 0; }
    qint64 contentLength() const override { return -1; }
    QByteArray rawHeader(const QByteArray &) const override { return {}; }
    QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const override { return {}; }
    int error() const override { return ModuleMissingError; }
    QByteArray errorName() const override { return QByteArrayLiteral("NetworkModuleUnavailable"); }
    QString errorString() const override { return m_why; }
    bool isFinished() const override { return m_finished; }
    bool requestSent() const override { return false; }
    qint64 bytesAvailable() const override { return 0; }
    QByteArray readAll() override { return {}; }
    QByteArray read(qint64) override { return {}; }
    qint64 read(char *, qint64) override { return -1; }
    void setReadBufferSize(qint64) override {}
    void abort() override
    {
        if (m_finished)
            return;
        m_finished = true;
        Q_EMIT finished();
    }

private:
    QString m_why;
    bool m_finished = false;
};

HttpReply *send(const QByteArray &verb, const HttpRequest &request, const QByteArray &body)
{
    QCoreApplication *app = QCoreApplication::instance();
    const bool mainThread = !app || QThread::currentThread() == app->thread();
    // Off the main thread only pictures and downloads, on connections of that thread's
    // own, and only once the main thread has loaded the module (loading it there would
    // race it).
    Q_ASSERT(mainThread || request.connections != HttpRequest::Connections::Shared);
    if (JRNetworkModule *module = mainThread ? networkModule() : loadedNetworkModule())
        return module->send(verb, request, body);
    return new UnsentReply(mainThread ? networkModuleError() : QStringLiteral("NetworkModuleNotLoaded"));
}


// The two ends of a streamed reply: the one the caller holds (main thread) and the
// one reading on the downloads' thread. Each is told of the other's end here, so
// neither posts to an object gone.
class StreamFront;
class StreamBack;
struct StreamLink {
    QMutex mutex;
    StreamFront *front = nullptr;
    StreamBack *back = nullptr;
    std::atomic<qint64> unread{0};           // handed over, not taken yet
    std::atomic<qint64> bound{1 << 20};      // how much may wait so
    std::atomic<bool> backWaits{false};      // the back stopped reading at the bound
};

constexpr qint64 kStreamChunkBytes = 256 << 10;

// The downloads' thread, made on first use and ended with the application, its
// transfers aborted first. Its reads wake it for every chunk: the window goes first.
ThreadHome g_downloads("jr downloads", nullptr, ThreadHome::Turns::AfterTheWindow);

QObject *streamHome()
{
    return g_downloads.object();
}

struct StreamHead {
    int status = 0;
    qint64 length = -1;
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct StreamEnd {
    int error = HttpReply::NoError;
    QByteArray errorName;
    QString errorString;
};

class StreamFront final : public HttpReply {
public:
    explicit StreamFront(std::shared_ptr<StreamLink> link)
        : m_link(std::move(link))
    {
    }
    ~StreamFront() override;

    int statusCode() const override { return m_head.status; }
    qint64 contentLength() const override { return m_head.length; }
    QByteArray rawHeader(const QByteArray &name) const override { return joinedHeader(m_head.headers, name); }
    QList<QPair<QByteArray, QByteArray>> rawHeaderPairs() const override { return m_head.headers; }
    int error() const override { return m_end ? m_end->error : NoError; }
    QByteArray errorName() const override { return m_end ? m_end->errorName : QByteArrayLiteral("NoError"); }
    QString errorString() const override { return m_end ? m_end->errorString : QString(); }
    bool isFinished() const override { return m_end.has_value(); }
    bool requestSent() const override { return m_sent; }
    qint64 bytesAvailable() const override { return m_available; }
    QByteArray readAll() override
    {
        QByteArray all;
        while (!m_chunks.empty()) {
            QByteArray chunk = take(m_chunks.front().size());
            all = all.isEmpty() ? std::move(chunk) : all + chunk;
        }
        return all;
    }
    QByteArray read(qint64 maxSize) override { return take(maxSize); }
    qint64 read(char *data, qint64 maxSize) override
    {
        qint64 done = 0;
        while (done < maxSize && !m_chunks.empty()) {
            const QByteArray part = take(maxSize - done);
            std::memcpy(data + done, part.constData(), size_t(part.size()));
            done += part.size();
        }
        return done;
    }
    void setReadBufferSize(qint64 size) override;
    void abort() override;

    // From the back, in its order.
    void headCame(StreamHead head)
    {
        m_head = std::move(head);
        Q_EMIT metaDataChanged();
    }
    void sentCame() { m_sent = true; }
    void chunkCame(QByteArray chunk)
    {
        if (m_end)
            return;
        m_available += chunk.size();
        m_received += chunk.size();
        m_chunks.push_back(std::move(chunk));
        Q_EMIT downloadProgress(m_received, m_head.length);
        Q_EMIT readyRead();
    }
    void endCame(StreamEnd end)
    {
        if (m_end)
            return;
        m_end = std::move(end);
        Q_EMIT finished();
    }

private:
    // Up to maxSize bytes from the front: the first chunk whole when it fits.
    QByteArray take(qint64 maxSize)
    {
        if (m_chunks.empty() || maxSize <= 0)
            return {};
        QByteArray out;
        if (m_chunks.front().size() <= maxSize) {
            out = std::move(m_chunks.front());
            m_chunks.pop_front();
        } else {
            out = m_chunks.front().left(maxSize);
            m_chunks.front().remove(0, maxSize);
        }
        m_available -= out.size();
        taken(out.size());
        return out;
    }
    void taken(qint64 bytes);

    std::shared_ptr<StreamLink> m_link;
    StreamHead m_head;
    std::optional<StreamEnd> m_end;
    std::deque<QByteArray> m_chunks;
    qint64 m_available = 0;
    qint64 m_received = 0;
    bool m_sent = false;
};

// Lives on the downloads' thread: makes the request there, reads it as far as the
// bound lets it and hands the chunks over.
class StreamBack final : public QObject {
public:
    StreamBack(std::shared_ptr<StreamLink> link, const HttpRequest &request)
        : m_link(std::move(link))
    {
        m_reply = NetworkAccess::get(request);
        m_reply->setParent(this);
        m_reply->setReadBufferSize(m_link->bound.load());
        connect(m_reply, &HttpReply::metaDataChanged, this, [this] {
            post([head = StreamHead{m_reply->statusCode(), m_reply->contentLength(), m_reply->rawHeaderPairs()}](
                     StreamFront *front) mutable { front->headCame(std::move(head)); });
            // A request whose head came was sent whole.
            post([](StreamFront *front) { front->sentCame(); });
        });
        connect(m_reply, &HttpReply::readyRead, this, [this] { pump(); });
        connect(m_reply, &HttpReply::finished, this, [this] {
            m_finished = true;
            pump();
        });
    }
    ~StreamBack() override
    {
        {
            const QMutexLocker lock(&m_link->mutex);
            m_link->back = nullptr;
        }
        // Its reply goes with it, aborted; nothing of it reaches the front any more.
        m_reply->disconnect(this);
    }

    // Reads what the bound allows; the end goes over once every byte did.
    void pump()
    {
        while (m_link->unread.load() < m_link->bound.load() && m_reply->bytesAvailable() > 0) {
            QByteArray chunk = m_reply->read(kStreamChunkBytes);
            if (chunk.isEmpty())
                break;
            m_link->unread += chunk.size();
            post([chunk = std::move(chunk)](StreamFront *front) mutable { front->chunkCame(std::move(chunk)); });
        }
        if (m_reply->bytesAvailable() > 0) {
            m_link->backWaits.store(true);
            // Taken meanwhile: the front may have looked before the flag was up.
            if (m_link->unread.load() < m_link->bound.load() && m_link->backWaits.exchange(false))
                QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
            return;
        }
        if (m_finished && !m_endSent) {
            m_endSent = true;
            post([end = StreamEnd{m_reply->error(), m_reply->errorName(), m_reply->errorString()}](
                     StreamFront *front) mutable { front->endCame(std::move(end)); });
        }
    }
    void setBound(qint64 size) { m_reply->setReadBufferSize(size); }

private:
    // To the front, if it is still there when the main thread gets to it: only the main
    // thread lets it go, so no lock is held here. Held for every chunk, the lock had the
    // main thread wait on a reader that lost its CPU meanwhile.
    template <typename Work>
    void post(Work &&work)
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [link = m_link, work = std::forward<Work>(work)]() mutable {
                if (StreamFront *front = link->front)
                    work(front);
            }, Qt::QueuedConnection);
    }

    std::shared_ptr<StreamLink> m_link;
    HttpReply *m_reply = nullptr;
    bool m_finished = false;
    bool m_endSent = false;
};

StreamFront::~StreamFront()
{
    // The transfer ends with its caller.
    const QMutexLocker lock(&m_link->mutex);
    m_link->front = nullptr;
    if (StreamBack *back = m_link->back)
        back->deleteLater();
}

void StreamFront::taken(qint64 bytes)
{
    const qint64 unread = m_link->unread -= bytes;
    if (unread < m_link->bound.load() && m_link->backWaits.exchange(false)) {
        const QMutexLocker lock(&m_link->mutex);
        if (StreamBack *back = m_link->back)
            QMetaObject::invokeMethod(back, [back] { back->pump(); }, Qt::QueuedConnection);
    }
}

void StreamFront::setReadBufferSize(qint64 size)
{
    m_link->bound.store(size > 0 ? size : qint64(1) << 40);
    const QMutexLocker lock(&m_link->mutex);
    if (StreamBack *back = m_link->back)
        QMetaObject::invokeMethod(back, [back, size] { back->setBound(size); }, Qt::QueuedConnection);
}

void StreamFront::abort()
{
    if (m_end)
        return;
    m_chunks.clear();
    m_available = 0;
    {
        const QMutexLocker lock(&m_link->mutex);
        if (StreamBack *back = m_link->back)
            back->deleteLater();
    }
    endCame(StreamEnd{OperationCanceledError, QByteArrayLiteral("OperationCanceledError"),
                      QStringLiteral("Operation canceled")});
}

} // namespace

JRNetworkModule *networkModule()
{
    JRNetworkModule *module = late().get();
    g_loaded.store(module);
    return module;
}

JRNetworkModule *loadedNetworkModule()
{
    return g_loaded.load();
}

QString networkModuleError()
{
    return late().error();
}

HttpReply *NetworkAccess::get(const HttpRequest &request)
{
    return send(QByteArrayLiteral("GET"), request, {});
}

HttpReply *NetworkAccess::post(const HttpRequest &request, const QByteArray &body)
{
    return send(QByteArrayLiteral("POST"), request, body);
}

HttpReply *NetworkAccess::stream(const HttpRequest &request)
{
    if (!load())
        return new UnsentReply(networkModuleError());
    auto link = std::make_shared<StreamLink>();
    auto *front = new StreamFront(link);
    link->front = front;
    HttpRequest own = request;
    own.connections = HttpRequest::Connections::Downloads;
    QObject *home = streamHome();
    QMetaObject::invokeMethod(home, [home, link, own] {
        {
            const QMutexLocker lock(&link->mutex);
            if (!link->front)
                return; // the caller let go before it started
        }
        auto *back = new StreamBack(link, own);
        back->setParent(home);
        QMutexLocker lock(&link->mutex);
        if (!link->front) {
            lock.unlock();
            delete back;
            return;
        }
        link->back = back;
        lock.unlock();
        // A bound the caller set while it was being made.
        back->setBound(link->bound.load());
    }, Qt::QueuedConnection);
    return front;
}

QUrl NetworkAccess::proxyFor(const QUrl &address)
{
    JRNetworkModule *module = loadedNetworkModule();
    QCoreApplication *app = QCoreApplication::instance();
    if (!module && app && QThread::currentThread() == app->thread())
        module = networkModule();
    return module ? module->proxyFor(address) : QUrl();
}

bool NetworkAccess::load()
{
    return networkModule() != nullptr;
}

bool NetworkAccess::isLoaded()
{
    return g_loaded.load() != nullptr;
}

} // namespace jr
