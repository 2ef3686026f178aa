/*
 * Answers the single request on each connection from a table of files keyed by video id, and logs
 * every request with the status it got. answer parses the request line, Range and If-Range, then
 * picks 404, 416, 206 or 200 using the file's Naming rule. It builds the header lines that rule
 * names and writes the head and a slice of the bytes. Per-file settings cut that slice short:
 * dropAfter ends it with a close, and stallAfter leaves the socket open in m_stalled until
 * closeStalled. declaredLength changes what the head promises.
 */
#include "tests/support/LyingMediaServer.h"

#include "tests/support/RequestHead.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QTcpSocket>

#include <utility>

namespace jr::test {

namespace {

QByteArray httpDate(const QDateTime &at)
{
    // The C locale gives English day and month names, as HTTP dates need, whatever the system
    // locale is.
    return QLocale::c().toString(at.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

QByteArray lastModifiedOf(int version)
{
    // Each version is 600 seconds after the one before, so the dates of two versions never compare
    // equal in If-Range.
    return httpDate(QDateTime::fromSecsSinceEpoch(1700000000 + 600LL * version, Qt::UTC));
}

// The name is matched without regard to case, and the first match's value is returned trimmed; it
// is empty when the header is absent.
QByteArray header(const QList<QByteArray> &lines, QByteArrayView name)
{
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

LyingMediaServer::LyingMediaServer()
{
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = nextPendingConnection())
            take(client);
    });
}

LyingMediaServer::~LyingMediaServer() = default;

bool LyingMediaServer::start()
{
    return listen(QHostAddress::LocalHost);
}

QString LyingMediaServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

void LyingMediaServer::setFile(const QByteArray &videoId, const QByteArray &bytes, int version, Naming naming,
                               qint64 dropAfter)
{
    m_files.insert(videoId, File{bytes, version, naming, dropAfter});
}

void LyingMediaServer::setStallAfter(const QByteArray &videoId, qint64 at)
{
    // For an id with no file yet, operator[] creates a default File with no bytes, which answer
    // then serves.
    m_files[videoId].stallAfter = at;
}

void LyingMediaServer::setDeclaredLength(const QByteArray &videoId, qint64 length)
{
    // Every negative length becomes kNoLength (-2), which leaves -1 free to mean the file's own
    // size.
    m_files[videoId].declaredLength = length < 0 ? kNoLength : length;
}

int LyingMediaServer::stalledConnections() const
{
    int n = 0;
    for (const QPointer<QTcpSocket> &s : m_stalled)
        n += s && s->state() == QAbstractSocket::ConnectedState;
    return n;
}

void LyingMediaServer::closeStalled()
{
    // The list is emptied as it is walked, and sockets already deleted are skipped.
    for (const QPointer<QTcpSocket> &s : std::exchange(m_stalled, {}))
        if (s)
            s->disconnectFromHost();
}

void LyingMediaServer::take(QTcpSocket *client)
{
    onRequestHead(client, [this, client](const QByteArray &received, qsizetype headEnd) {
        answer(client, received.left(headEnd));
    });
}

void LyingMediaServer::answer(QTcpSocket *client, const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const bool headOnly = lines.value(0).startsWith("HEAD ");
    const QByteArray path = lines.value(0).split(' ').value(1);
    // "/media/abc" gives "abc"; a path outside /media/ gives an empty id, which is answered 404
    // unless a file was set under that id.
    const QByteArray videoId = path.startsWith("/media/") ? path.mid(7) : QByteArray();
    Request request;
    request.method = lines.value(0).split(' ').value(0);
    const QByteArray range = header(lines, "Range");
    // Only an open-ended range counts: "bytes=400-" gives 400, while "bytes=0-99" lacks the
    // trailing '-' and is served as if no Range came.
    if (range.startsWith("bytes=") && range.endsWith('-'))
        request.rangeStart = range.mid(6, range.size() - 7).toLongLong();
    request.ifRange = header(lines, "If-Range");

    QByteArray reply;
    const auto it = m_files.constFind(videoId);
    if (it == m_files.constEnd()) {
        request.status = 404;
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // Unknown ids are logged too, under the id as parsed, even when it is empty.
        m_log[videoId].append(request);
        client->write(reply);
        client->disconnectFromHost();
        return;
    }
    const File &file = *it;
    const bool declares = file.declaredLength != kNoLength;
    // With kNoLength the length falls back to the file's size, but declares stays false.
    const qint64 length = file.declaredLength >= 0 ? file.declaredLength : file.bytes.size();
    // Without a length there is no range to give: the whole file, ended by the close.
    if (!declares)
        request.rangeStart = -1;
    const QByteArray tag = "\"v" + QByteArray::number(file.version) + '"';
    const QByteArray modified = lastModifiedOf(file.version);

    // If-Range can only narrow a range already asked for; with no Range header it has no effect.
    bool rangeHolds = request.rangeStart >= 0;
    if (rangeHolds && !request.ifRange.isEmpty()) {
        switch (file.naming) {
        case Naming::StrongETag:
            // A strong-tag server lets either the ETag or the Last-Modified date keep the range.
            rangeHolds = request.ifRange == tag || request.ifRange == modified;
            break;
        case Naming::WeakETag:
            rangeHolds = false;
            break;
        case Naming::LastModifiedOnly:
            rangeHolds = request.ifRange == modified;
            break;
        case Naming::LastModifiedAndDate:
            rangeHolds = request.ifRange == modified;
            break;
        case Naming::FreshLastModified:
            rangeHolds = false;
            break;
        case Naming::IgnoresIfRange:
        case Naming::IgnoresIfRangeNamingIt:
        case Naming::Nothing:
            break;
        }
    }

    qint64 from = 0;
    QByteArray names;
    if (rangeHolds && request.rangeStart >= length) {
        request.status = 416;
        reply = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(length)
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        m_log[videoId].append(request);
        client->write(reply);
        client->disconnectFromHost();
        return;
    }
    if (rangeHolds) {
        from = request.rangeStart;
        request.status = 206;
        // For a 1000-byte file, "bytes=400-" gives "bytes 400-999/1000", and Content-Length 600
        // follows below.
        reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + '-'
            + QByteArray::number(length - 1) + '/' + QByteArray::number(length) + "\r\n";
    } else {
        request.status = 200;
        reply = "HTTP/1.1 200 OK\r\n";
    }
    switch (file.naming) {
    case Naming::StrongETag:
        names = "ETag: " + tag + "\r\nLast-Modified: " + modified + "\r\nDate: "
            + httpDate(QDateTime::currentDateTimeUtc()) + "\r\n";
        break;
    case Naming::WeakETag:
        names = "ETag: W/" + tag + "\r\n";
        break;
    case Naming::LastModifiedOnly:
        names = "Last-Modified: " + modified + "\r\n";
        break;
    case Naming::IgnoresIfRange:
        // Here the 206 carries no validators; only a 200 names the version.
        if (request.status == 200)
            names = "ETag: " + tag + "\r\nDate: " + httpDate(QDateTime::currentDateTimeUtc()) + "\r\n";
        break;
    case Naming::IgnoresIfRangeNamingIt:
        names = "ETag: " + tag + "\r\nDate: " + httpDate(QDateTime::currentDateTimeUtc()) + "\r\n";
        break;
    case Naming::LastModifiedAndDate:
        names = "Last-Modified: " + modified + "\r\nDate: " + httpDate(QDateTime::currentDateTimeUtc()) + "\r\n";
        break;
    case Naming::FreshLastModified: {
        const QByteArray now = httpDate(QDateTime::currentDateTimeUtc());
        names = "Last-Modified: " + now + "\r\nDate: " + now + "\r\n";
        break;
    }
    case Naming::Nothing:
        break;
    }
    // Without a declared length there is no Content-Length or Accept-Ranges, so the close marks
    // the end of the body.
    if (declares)
        reply += names + "Accept-Ranges: bytes\r\nContent-Type: video/webm\r\nContent-Length: "
            + QByteArray::number(length - from) + "\r\nConnection: close\r\n\r\n";
    else
        reply += names + "Content-Type: video/webm\r\nConnection: close\r\n\r\n";
    m_log[videoId].append(request);
    if (headOnly) {
        client->write(reply);
        client->disconnectFromHost();
        return;
    }
    // A declared length above the file size promises bytes that never come: declared 2000 with
    // 1000 bytes sends all 1000 and then closes.
    const qint64 have = qMin<qint64>(length, file.bytes.size());
    // dropAfter is clamped into [from, have]: with from 400 and dropAfter 200, to is 400 and
    // nothing follows the head.
    qint64 to = file.dropAfter >= 0 ? qBound(from, file.dropAfter, have) : have;
    const bool stalls = file.stallAfter >= 0 && file.stallAfter < to;
    if (stalls)
        to = qMax(from, file.stallAfter);
    client->write(reply);
    if (to > from)
        client->write(file.bytes.constData() + from, to - from);
    if (stalls) {
        // Open and silent: the client finds out only by waiting.
        m_stalled.append(client);
        return;
    }
    // Short of its Content-Length when dropped: the client sees the connection cut.
    client->disconnectFromHost();
}

} // namespace jr::test
