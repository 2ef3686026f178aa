/*
 * Posts SOAP envelopes to one endpoint through jr::NetworkAccess, either blocking or with
 * callbacks. creatRequest turns the object's settings into request headers and a time-out, and
 * start posts the envelope's UTF-8 bytes with that request. Both post paths start the request on
 * the main thread; from another thread they hand a copy of the service to the main thread's event
 * queue. Each reply object is released with deleteLater once it has finished.
 */
#include "net/soap/SoapService.h"

#include "platform/core/NetworkAccess.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

SoapService::SoapService(const QString &postUrl_, const QString &soapAction_)
    : postUrl(postUrl_)
    , soapAction(soapAction_)
{
}

jr::HttpRequest SoapService::creatRequest(const QString &) const
{
    // The envelope argument is not read here: only the endpoint settings shape the request.
    // TolerantMode lets a slightly malformed URL still parse.
    jr::HttpRequest request(QUrl(postUrl, QUrl::TolerantMode));
    request.alwaysNetwork = true;
    // timeout is in seconds, and 0 or below uses 30, giving a transfer limit of 30000 ms.
    request.transferTimeoutMs = (timeout > 0 ? timeout : 30) * 1000;
    if (!soapAction.isEmpty())
        request.setHeader("SOAPAction", soapAction.toUtf8());
    request.setHeader("Content-Type",
                      contentType.isEmpty() ? QByteArrayLiteral("text/xml;charset=UTF-8") : contentType.toUtf8());
    request.setHeader("User-Agent",
                      userAgent.isEmpty() ? QByteArrayLiteral("IOS App (power by tavisor)") : userAgent.toUtf8());
    if (!acceptEncoding.isEmpty())
        request.setHeader("Accept-Encoding", acceptEncoding.toUtf8());
    return request;
}

jr::HttpReply *SoapService::start(const QString &envelope) const
{
    return jr::NetworkAccess::post(creatRequest(envelope), envelope.toUtf8());
}

namespace {

ResponseData readResponse(jr::HttpReply *reply)
{
    ResponseData out;
    out.statusCode = reply->statusCode();
    out.content = QString::fromUtf8(reply->readAll());
    return out;
}

bool onMainThread()
{
    // This is also false when no application object exists.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

ResponseData SoapService::postSync(const QString &envelope) const
{
    // Without an application object no main thread can run the network, so the result is empty
    // with status 0.
    if (!QCoreApplication::instance())
        return {};
    if (onMainThread()) {
        jr::HttpReply *reply = start(envelope);
        QEventLoop loop;
        QObject::connect(reply, &jr::HttpReply::finished, &loop, &QEventLoop::quit);
        // The reply may already have finished before the connection was made, and waiting then
        // would never end. User input stays queued while the loop runs.
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        const ResponseData out = readResponse(reply);
        reply->deleteLater();
        return out;
    }
    // Another thread: the main thread owns the network; wait for it to answer.
    auto result = std::make_shared<ResponseData>();
    auto done = std::make_shared<QSemaphore>();
    // A copy is posted so the queued call does not depend on this object still being alive. The
    // result and semaphore are shared for the same reason, since a timed-out caller returns before
    // the reply writes into them.
    const SoapService copy = *this;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [copy, envelope, result, done] {
        jr::HttpReply *reply = copy.start(envelope);
        QObject::connect(reply, &jr::HttpReply::finished, reply, [reply, result, done] {
            *result = readResponse(reply);
            reply->deleteLater();
            done->release();
        });
    }, Qt::QueuedConnection);
    // The transfer time-out ends the request; the extra margin covers a busy main thread.
    const int waitMs = (timeout > 0 ? timeout : 30) * 1000 + 5000;
    // With timeout 0 the wait is 30000 + 5000 = 35000 ms. When it expires an empty result is
    // returned, and a later reply writes into the shared result that no one reads.
    if (!done->tryAcquire(1, waitMs))
        return {};
    return *result;
}

void SoapService::postAsync(const QString &envelope, Success onSuccess, Failure onFailure) const
{
    const SoapService copy = *this;
    auto begin = [copy, envelope, onSuccess, onFailure] {
        jr::HttpReply *reply = copy.start(envelope);
        QObject::connect(reply, &jr::HttpReply::finished, reply, [reply, onSuccess, onFailure] {
            // deleteLater frees the reply only once control returns to the event loop, so reading
            // it below is still valid.
            reply->deleteLater();
            if (reply->error() == jr::HttpReply::NoError) {
                if (onSuccess)
                    onSuccess(QString::fromUtf8(reply->readAll()));
            } else if (onFailure) {
                onFailure(QString::fromLatin1(reply->errorName()));
            }
        });
    };
    // On the main thread the request starts at once; elsewhere it is queued to the main thread.
    // With no application object it never starts and neither callback runs.
    if (onMainThread())
        begin();
    else if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), begin, Qt::QueuedConnection);
}
