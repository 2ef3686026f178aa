#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace jr::test {

// A media server of the test's own on a loopback port, for the ways real servers name
// the versions of their files poorly, or not at all, or let If-Range pass. It serves
// the bytes a test gives at /media/<video id>: "Range: bytes=N-" is answered 206 with
// Content-Range (416 "bytes */L" from the end on), anything else 200 with the whole
// file; one request a connection. It can also fail to send them as servers do: stop
// sending mid-file and hold the connection, close it early, or declare a length
// longer than what it has.
class LyingMediaServer : public QTcpServer {
public:
    enum class Naming {
        StrongETag,       // ETag "v<n>", Last-Modified and Date; If-Range honoured
        WeakETag,         // only W/"v<n>": If-Range can never name it, so a range with one gets 200
        LastModifiedOnly, // Last-Modified without Date; If-Range honoured by that date
        IgnoresIfRange,   // 200 with ETag "v<n>" and Date; a range 206 whatever If-Range says, naming nothing
        IgnoresIfRangeNamingIt, // the same, but the 206 names the file it sends ("v<n>")
        LastModifiedAndDate,    // Last-Modified well before Date, no ETag; If-Range honoured by that date
        FreshLastModified,      // Last-Modified equal to Date (changed within the second), no ETag
        Nothing,                // no ETag, no Last-Modified; a range 206 whatever If-Range says
    };
    struct Request {
        qint64 rangeStart = -1; // -1: no Range
        QByteArray ifRange;     // empty: none sent
        int status = 0;
        QByteArray method;      // "GET", "HEAD" ...
    };

    LyingMediaServer();
    ~LyingMediaServer() override;

    bool start();
    // "http://127.0.0.1:PORT"
    QString baseUrl() const;
    // The file at /media/<videoId> from now on: `version` numbers its ETag and dates
    // its Last-Modified (ten minutes a version); once `dropAfter` bytes of the file
    // are sent the connection closes (-1: never).
    void setFile(const QByteArray &videoId, const QByteArray &bytes, int version, Naming naming,
                 qint64 dropAfter = -1);
    QList<Request> requests(const QByteArray &videoId) const { return m_log.value(videoId); }

    // From now on, once `at` bytes of the file are sent (or at once, asked from there
    // on), the connection stays open and nothing more comes (-1: never).
    void setStallAfter(const QByteArray &videoId, qint64 at);
    // From now on the head declares `length` bytes; all the file has is sent, then the
    // connection closes. A negative length: no length at all (and no ranges), the end
    // of the file is where the connection closes.
    void setDeclaredLength(const QByteArray &videoId, qint64 length);
    // Connections held by a stall now, each ended when its client gives up.
    int stalledConnections() const;
    // Every held connection is closed, as a server that gives up does.
    void closeStalled();

private:
    struct File {
        QByteArray bytes;
        int version = 0;
        Naming naming = Naming::StrongETag;
        qint64 dropAfter = -1;
        qint64 stallAfter = -1;
        qint64 declaredLength = -1; // -1: the file's own size
    };
    static constexpr qint64 kNoLength = -2;
    void take(QTcpSocket *client);
    void answer(QTcpSocket *client, const QByteArray &head);

    QHash<QByteArray, File> m_files;
    QHash<QByteArray, QList<Request>> m_log;
    QList<QPointer<QTcpSocket>> m_stalled;
};

} // namespace jr::test
