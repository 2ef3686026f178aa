#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

// How a resumed download reads the head of a reply: what was asked for (the bytes
// from an offset on), what the server says it sent, and whether those bytes may be
// appended to what is on disk. Pure functions, so every odd header can be tried.
namespace jr::download {

// "bytes first-last/total"; total -1 for "*". Also "bytes */total" (first and last -1),
// the form a refused range comes with.
struct ContentRange {
    qint64 first = -1;
    qint64 last = -1;
    qint64 total = -1;
};

// Empty for anything that is not one well-formed range; numbers past 64 bits included.
std::optional<ContentRange> parseContentRange(QByteArrayView header);

// The Range header asking for everything from `offset` on ("bytes=<offset>-").
QByteArray rangeRequest(qint64 offset);

struct ReplyVerdict {
    enum Action {
        Append,    // the bytes continue the file on disk
        WholeFile, // the whole file comes: what is on disk goes first
        StartOver, // nothing of this reply fits what is on disk: empty it and ask for the whole file
        Complete,  // everything is on disk already
        Refuse,    // an error reply
    };
    Action action = Refuse;
    qint64 total = -1; // the file's length when the reply tells it, else -1
};

// What to do with a reply to a request for the bytes from `offset` on (0: the whole
// file, no Range sent) of a lesson last seen `knownTotal` bytes long (<= 0: unknown).
// `contentLength` is -1 when the reply has none.
ReplyVerdict judgeReply(int status, QByteArrayView contentRange, qint64 contentLength, qint64 offset,
                        qint64 knownTotal);

// One version of the file on the server, as its replies name it, so bytes on disk are
// continued only from the version they came from (If-Range).
struct FileVersion {
    QByteArray eTag;         // a strong tag, quotes included
    QByteArray lastModified; // an HTTP date, strong: at least a second before its reply's Date
    qint64 length = -1;      // -1: not told
    bool hasValidator() const { return !eTag.isEmpty() || !lastModified.isEmpty(); }
    // What If-Range carries: the tag, else the date (never both).
    QByteArray ifRange() const { return eTag.isEmpty() ? lastModified : eTag; }
    bool operator==(const FileVersion &) const = default;
};

// The version a reply names, from its headers. A weak tag names no version byte for
// byte, nor does a date the reply's own Date does not show a second old (the file may
// have changed twice within that second): those are left out.
FileVersion versionOfReply(QByteArrayView eTag, QByteArrayView lastModified, QByteArrayView date, qint64 length);
// A version as it was kept: a part that is not well formed (a damaged store) is dropped.
FileVersion keptVersion(QByteArrayView eTag, QByteArrayView lastModified, qint64 length);

} // namespace jr::download
