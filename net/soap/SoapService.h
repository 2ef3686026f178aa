#pragma once

#include "platform/core/NetworkAccess.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The result of a synchronous post.
struct ResponseData {
    qint64 statusCode = 0; // 0 when no HTTP answer came
    QString content;       // the body as UTF-8
};

// One SOAP endpoint that posts envelopes. Requests go through jr::NetworkAccess.
class SoapService {
public:
    using Success = std::function<void(const QString &body)>;
    using Failure = std::function<void(const QString &error)>;

    SoapService() = default;
    SoapService(const QString &postUrl, const QString &soapAction);
    static SoapService initWithPostUrl(const QString &postUrl, const QString &soapAction)
    {
        return SoapService(postUrl, soapAction);
    }

    QString postUrl;
    QString soapAction;       // empty: no "SOAPAction" header
    int timeout = 0;          // seconds; 0 means 30
    QString userAgent;        // empty: "IOS App (power by tavisor)"
    QString contentType;      // empty: "text/xml;charset=UTF-8"
    QString acceptEncoding;   // empty: no header
    Success success;          // kept only; the posts take their own callbacks
    Failure failure;

    // The request for an envelope; its body is the envelope's UTF-8 bytes.
    jr::HttpRequest creatRequest(const QString &envelope) const;

    // Blocks the calling thread until the reply or the time-out. On the main
    // thread it waits in a local event loop; elsewhere the main thread sends it.
    ResponseData postSync(const QString &envelope) const;
    // Returns at once; one of the callbacks runs later on the main thread.
    void postAsync(const QString &envelope, Success success, Failure falure) const;

private:
    jr::HttpReply *start(const QString &envelope) const;
};
