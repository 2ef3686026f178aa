#include "video/core/StreamRelay.h"

#include "platform/core/NetworkAccess.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace jr::video {

// What the relay serves, read from its thread.
struct StreamRelay::Served {
    QMutex mutex;
    QByteArray path; // "/<token>/<file name>"
    QUrl address;
};

namespace {

// A head longer than this is not the engine's.
constexpr qsizetype kHeadLimit = 16 * 1024;
// How long a connection may take to send its head.
constexpr int kHeadWaitMs = 10000;
// What may wait in the socket for the engine, and in the client for the socket.
constexpr qint64 kAheadBytes = 512 * 1024;
constexpr qint64 kChunkBytes = 64 * 1024;

// Headers of one hop, which the relay's own client sets for the next.
bool ofOneHop(const QByteArray &name)
{
    static const char *const names[] = {"connection", "keep-alive", "proxy-connection", "proxy-authorization",
                                        "proxy-authenticate", "te", "trailer", "transfer-encoding", "upgrade",
                                        "host", "content-length"};
    const QByteArray lower = name.trimmed().toLower();
    for (const char *one : names)
        if (lower == one)
            return true;
    return false;
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    }
    return "Status";
}

// One connection of the engine: one request, its answer, then the connection closes.
class Exchange final : public QObject {
public:
    Exchange(QTcpSocket *socket, std::shared_ptr<StreamRelay::Served> served, const StreamRelay::Opener &open,
             QObject *parent)
        : QObject(parent), m_socket(socket), m_served(std::move(served)), m_open(open)
    {
        m_socket->setParent(this);
        connect(m_socket, &QTcpSocket::readyRead, this, &Exchange::headIn);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &Exchange::pump);
        // The engine let go (a seek, a stop): the transfer ends with it.
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        QTimer::singleShot(kHeadWaitMs, this, [this] {
            if (!m_reply)
                m_socket->abort();
        });
    }

private:
    void headIn()
    {
        if (m_reply || m_answered)
            return; // a body, or more: not asked for
        m_head += m_socket->readAll();
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > kHeadLimit)
                m_socket->abort();
            return;
        }
        const QList<QByteArray> lines = m_head.left(end).split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        QUrl address;
        {
            const QMutexLocker lock(&m_served->mutex);
            if (!m_served->path.isEmpty() && request.value(1).split('?').value(0) == m_served->path)
                address = m_served->address;
        }
        if (address.isEmpty())
            return refuse("404 Not Found");
        if (request.value(0) != "GET")
            return refuse("405 Method Not Allowed");
        jr::HttpRequest upstream(address);
        upstream.connections = jr::HttpRequest::Connections::Downloads;
        upstream.effect = jr::HttpRequest::Effect::Reads;
        bool encodings = false;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || ofOneHop(line.left(colon)))
                continue;
            const QByteArray name = line.left(colon).trimmed();
            encodings = encodings || name.compare("Accept-Encoding", Qt::CaseInsensitive) == 0;
            upstream.headers.append({name, line.mid(colon + 1).trimmed()});
        }
        // Else the client asks for a compressed answer and undoes it, and its
        // lengths and ranges are no longer the bytes'.
        if (!encodings)
            upstream.headers.append({QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity")});
        m_reply = m_open(upstream);
        m_reply->setParent(this);
        m_reply->setReadBufferSize(kAheadBytes);
        connect(m_reply, &jr::HttpReply::metaDataChanged, this, [this] {
            // A redirect the client follows is not the answer; one it stops at ends it.
            const int status = m_reply->statusCode();
            if (status >= 200 && (status < 300 || status >= 400))
                answerHead();
        });
        connect(m_reply, &jr::HttpReply::readyRead, this, &Exchange::pump);
        connect(m_reply, &jr::HttpReply::finished, this, [this] {
            m_finished = true;
            answerHead();
            pump();
        });
    }

    void refuse(const QByteArray &status)
    {
        m_answered = true;
        m_socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        m_socket->disconnectFromHost();
    }

    void answerHead()
    {
        if (m_answered)
            return;
        const int status = m_reply->statusCode();
        // Nothing came from the server (refused, unreachable, no tunnel): the engine's
        // source fails as a server's would.
        if (status == 0)
            return refuse("502 Bad Gateway");
        m_answered = true;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
        for (const auto &[name, value] : m_reply->rawHeaderPairs()) {
            // Its length is the bytes' own: no compression undone, nothing chunked.
            if (!ofOneHop(name) || name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                head += name + ": " + value + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        m_body = true;
    }

    void pump()
    {
        if (!m_body || !m_reply)
            return;
        while (m_socket->bytesToWrite() < kAheadBytes && m_reply->bytesAvailable() > 0)
            m_socket->write(m_reply->read(kChunkBytes));
        if (!m_finished || m_reply->bytesAvailable() > 0)
            return;
        m_body = false;
        // A transfer cut short upstream is cut short here too: the engine's source
        // sees it end early, as it would have seen the server's, and not as a whole
        // file. A status the server gave, its body whole, ends as it came.
        const int error = m_reply->error();
        const bool serverSaid = (error >= 201 && error <= 299) || (error >= 401 && error <= 499);
        if (error != jr::HttpReply::NoError && !serverSaid)
            m_socket->abort();
        else
            m_socket->disconnectFromHost();
    }

    QTcpSocket *m_socket;
    std::shared_ptr<StreamRelay::Served> m_served;
    const StreamRelay::Opener &m_open;
    QByteArray m_head;
    jr::HttpReply *m_reply = nullptr;
    bool m_answered = false; // a head went back
    bool m_body = false;     // the body is on its way
    bool m_finished = false;
};

class Listener final : public QTcpServer {
public:
    Listener(std::shared_ptr<StreamRelay::Served> served, StreamRelay::Opener open)
        : m_served(std::move(served)), m_open(std::move(open))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                new Exchange(socket, m_served, m_open, this);
        });
    }

private:
    std::shared_ptr<StreamRelay::Served> m_served;
    StreamRelay::Opener m_open;
};

} // namespace

StreamRelay::StreamRelay(Opener open, QObject *parent)
    : QObject(parent), m_served(std::make_shared<Served>())
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("jr stream relay"));
    m_thread->start();
    auto *listener = new Listener(m_served, std::move(open));
    listener->moveToThread(m_thread);
    m_listener = listener;
    QMetaObject::invokeMethod(
        listener, [this, listener] {
            if (listener->listen(QHostAddress::LocalHost))
                m_port = listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &StreamRelay::stop);
}

StreamRelay::~StreamRelay()
{
    stop();
}

void StreamRelay::stop()
{
    if (!m_thread)
        return;
    {
        const QMutexLocker lock(&m_served->mutex);
        m_served->path.clear();
    }
    QObject *listener = std::exchange(m_listener, nullptr);
    QMetaObject::invokeMethod(listener, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete std::exchange(m_thread, nullptr);
    m_port = 0;
}

QUrl StreamRelay::serve(const QUrl &address)
{
    if (!m_port)
        return {};
    QByteArray token;
    for (int i = 0; i < 4; ++i)
        token += QByteArray::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    // The file's name kept: what the engine makes of an address may go by it.
    const QByteArray name = QUrl::toPercentEncoding(address.fileName());
    const QByteArray path = '/' + token + '/' + (name.isEmpty() ? QByteArrayLiteral("stream") : name);
    {
        const QMutexLocker lock(&m_served->mutex);
        m_served->path = path;
        m_served->address = address;
    }
    return QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(m_port) + path);
}

} // namespace jr::video
