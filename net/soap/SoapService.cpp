#include "net/soap/SoapService.h"

#include "platform/core/NetworkAccess.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

SoapService::SoapService(const QString &postUrl_, const QString &soapAction_)
    : postUrl(postUrl_)
    , soapAction(soapAction_)
{
}

QNetworkRequest SoapService::creatRequest(const QString &) const
{
    QNetworkRequest request(QUrl(postUrl, QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout((timeout > 0 ? timeout : 30) * 1000);
    if (!soapAction.isEmpty())
        request.setRawHeader("SOAPAction", soapAction.toUtf8());
    request.setRawHeader("Content-Type",
                         contentType.isEmpty() ? QByteArrayLiteral("text/xml;charset=UTF-8") : contentType.toUtf8());
    request.setRawHeader("User-Agent",
                         userAgent.isEmpty() ? QByteArrayLiteral("IOS App (power by tavisor)") : userAgent.toUtf8());
    if (!acceptEncoding.isEmpty())
        request.setRawHeader("Accept-Encoding", acceptEncoding.toUtf8());
    return request;
}

QNetworkReply *SoapService::start(const QString &envelope) const
{
    return jr::NetworkAccess::shared()->post(creatRequest(envelope), envelope.toUtf8());
}

namespace {

ResponseData readResponse(QNetworkReply *reply)
{
    ResponseData out;
    out.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.content = QString::fromUtf8(reply->readAll());
    return out;
}

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

ResponseData SoapService::postSync(const QString &envelope) const
{
    if (!QCoreApplication::instance())
        return {};
    if (onMainThread()) {
        QNetworkReply *reply = start(envelope);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        const ResponseData out = readResponse(reply);
        reply->deleteLater();
        return out;
    }
    // Another thread: the main thread owns the network; wait for it to answer.
    auto result = std::make_shared<ResponseData>();
    auto done = std::make_shared<QSemaphore>();
    const SoapService copy = *this;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [copy, envelope, result, done] {
        QNetworkReply *reply = copy.start(envelope);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, result, done] {
            *result = readResponse(reply);
            reply->deleteLater();
            done->release();
        });
    }, Qt::QueuedConnection);
    // The transfer time-out ends the request; the extra margin covers a busy main thread.
    const int waitMs = (timeout > 0 ? timeout : 30) * 1000 + 5000;
    if (!done->tryAcquire(1, waitMs))
        return {};
    return *result;
}

void SoapService::postAsync(const QString &envelope, Success onSuccess, Failure onFailure) const
{
    const SoapService copy = *this;
    auto begin = [copy, envelope, onSuccess, onFailure] {
        QNetworkReply *reply = copy.start(envelope);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, onSuccess, onFailure] {
            reply->deleteLater();
            if (reply->error() == QNetworkReply::NoError) {
                if (onSuccess)
                    onSuccess(QString::fromUtf8(reply->readAll()));
            } else if (onFailure) {
                const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
                onFailure(QString::fromLatin1(name ? name : "UnknownNetworkError"));
            }
        });
    };
    if (onMainThread())
        begin();
    else if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), begin, Qt::QueuedConnection);
}
