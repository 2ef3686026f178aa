#pragma once

#include "platform/core/NetworkAccess.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTimer>

#include <curl/curl.h>

// libcurl, opened by its first user off the main thread: it and the libraries it needs
// take some 30 ms to load, which the app's first request, on the main thread, would
// pay otherwise.
struct Curl {
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_slist_append) append = nullptr;
    decltype(&curl_slist_free_all) freeAll = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_setopt) multiSetopt = nullptr;
    decltype(&curl_multi_add_handle) multiAdd = nullptr;
    decltype(&curl_multi_remove_handle) multiRemove = nullptr;
    decltype(&curl_multi_socket_action) socketAction = nullptr;
    decltype(&curl_multi_info_read) infoRead = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    QString error; // why it cannot be used
};
const Curl &curl();

// The encodings Qt's HTTP layer asks for and undoes; asked for and undone here too.
inline constexpr char kAcceptedEncodings[] = "zstd, br, gzip, deflate";
// As many redirects as Qt follows for the app's other requests.
inline constexpr int kMaxRedirects = 50;

// The headers Qt's HTTP layer sends, in its order, as libcurl lines: the caller's,
// `ours` (a body's length, the cookies), then its defaults where the caller gave none,
// and libcurl's own that Qt does not send taken out. `decode` gets the encodings
// libcurl is to undo (empty: the caller asked for its own).
QList<QByteArray> qtHeaderLines(const QList<QPair<QByteArray, QByteArray>> &given, const QList<QByteArray> &ours,
                                bool posting, QByteArray *decode);

// The error Qt gives a reply with this status.
int statusError(int status);
// The error Qt gives a transfer that ended so; `viaProxy`: it went through a proxy.
int curlError(CURLcode code, bool viaProxy);

// A reply whose body is kept here whole as it comes (the request's bound keeps it
// small), read by its reader; what libcurl's transfers answer with.
class KeptReply : public jr::HttpReply {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using jr::HttpReply::HttpReply;

    int statusCode() const override { return m_status; }
    qint64 contentLength() const override { return m_length; }
    QByteArray rawHeader(const QByteArray &name) const override { return jr::joinedHeader(m_headers, name); }
    Headers rawHeaderPairs() const override { return m_headers; }
    int error() const override { return m_error; }
    QByteArray errorName() const override;
    QString errorString() const override;
    bool isFinished() const override { return m_finished; }
    bool requestSent() const override { return m_sent; }
    qint64 bytesAvailable() const override { return m_reply.size(); }
    QByteArray readAll() override;
    QByteArray read(qint64 maxSize) override;
    qint64 read(char *data, qint64 maxSize) override;
    // There is no read-ahead to limit.
    void setReadBufferSize(qint64) override {}
    void abort() override;

protected:
    // The whole request ends in DeadlineError after `ms` (0: no bound).
    void startDeadline(int ms);
    // Ends the reply so, unless it ended already: its transfer stopped (stopTransfer),
    // then its reader told.
    void finish(int error, bool dropBody, const QString &why = {});
    virtual void stopTransfer() = 0;

    int m_status = 0;
    Headers m_headers;
    QByteArray m_reply;   // bytes not read yet
    qint64 m_length = -1; // declared by the answer
    int m_error = 0;
    QString m_why;
    bool m_finished = false;
    bool m_sent = false;  // the request went out
    QTimer *m_idle = nullptr; // the transfer time-out, the subclass's to start
    QTimer *m_deadline = nullptr;
};
