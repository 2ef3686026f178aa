#pragma once

#include "platform/module/CurlLibrary.h"
#include "platform/module/OnceRequest.h"

#include <QElapsedTimer>
#include <QPointer>

class QTimer;
class PictureLine;

// A picture's GET, on one libcurl multi handle for the thread that sends it, driven by
// that thread's event loop. Through Qt a picture went from the pictures' thread to Qt's
// network thread and back, each hop a wake-up and a copy, which cost more than the
// picture's decoding; here its bytes are read where they are wanted, on connections
// kept alive between pictures (six a server). It keeps the rest of a read: the proxy
// Qt gives the app (none, one without credentials, a tunnel for https), Qt's headers,
// its redirects, the time-outs and the bound of the request.
class PictureRequest final : public KeptReply {
public:
    // nullptr when libcurl cannot take it: the caller sends it through Qt.
    static PictureRequest *get(const jr::HttpRequest &request, const ProxyRoute &route);
    ~PictureRequest() override;

private:
    friend class PictureLine;
    PictureRequest(const jr::HttpRequest &request, const ProxyRoute &route);
    static size_t header(char *buffer, size_t size, size_t count, void *user);
    static size_t body(char *data, size_t size, size_t count, void *user);
    // From the line, once libcurl is out of its calls.
    void ended(CURLcode code);
    void heard();
    void stopTransfer() override;
    void idleCheck();

    PictureLine *line() const;
    QPointer<PictureLine> m_line;
    CURL *m_easy = nullptr;
    curl_slist *m_lines = nullptr; // its own header lines, when it has headers
    QByteArray m_url;
    QByteArray m_proxy;
    QByteArray m_decode;
    bool m_tunnel = false;
    qint64 m_bound = 0;
    int m_transferTimeoutMs = 0;
    QElapsedTimer m_lastByte;

    bool m_headDone = false;
    qint64 m_received = 0;
    bool m_tooLarge = false;
    bool m_news = false; // bytes came that the reader has not heard of
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};
