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

} // namespace jr::download
