// The network module: the only code of the app that links Qt Network. The program
// loads it with the first request (platform/core/NetworkAccess.h).
#include "platform/core/NetworkModule.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <atomic>

namespace {

static_assert(int(jr::HttpReply::NoError) == int(QNetworkReply::NoError));
static_assert(int(jr::HttpReply::TimeoutError) == int(QNetworkReply::TimeoutError));
static_assert(int(jr::HttpReply::OperationCanceledError) == int(QNetworkReply::OperationCanceledError));
static_assert(int(jr::HttpReply::UnknownNetworkError) == int(QNetworkReply::UnknownNetworkError));

class NetworkReply final : public jr::HttpReply {
public:
    explicit NetworkReply(QNetworkReply *reply)
        : m_reply(reply)
    {
        reply->setParent(this);
        connect(reply, &QNetworkReply::metaDataChanged, this, &HttpReply::metaDataChanged);
        connect(reply, &QNetworkReply::readyRead, this, &HttpReply::readyRead);
        connect(reply, &QNetworkReply::downloadProgress, this, &HttpReply::downloadProgress);
        connect(reply, &QNetworkReply::finished, this, &HttpReply::finished);
    }
    ~NetworkReply() override
    {
        // Nothing of a transfer cut short reaches a reply half gone.
        m_reply->disconnect(this);
        delete m_reply;
    }

    int statusCode() const override { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }
    qint64 contentLength() const override
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        bool ok = false;
        const qint64 value = length.isValid() ? length.toLongLong(&ok) : -1;
        return ok && value >= 0 ? value : -1;
    }
    QByteArray rawHeader(const QByteArray &name) const override { return m_reply->rawHeader(name); }
    int error() const override { return int(m_reply->error()); }
    QByteArray errorName() const override
    {
        const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(m_reply->error());
        return name ? QByteArray(name) : QByteArrayLiteral("UnknownNetworkError");
    }
    QString errorString() const override { return m_reply->errorString(); }
    bool isFinished() const override { return m_reply->isFinished(); }
    qint64 bytesAvailable() const override { return m_reply->bytesAvailable(); }
    QByteArray readAll() override { return m_reply->readAll(); }
    QByteArray read(qint64 maxSize) override { return m_reply->read(maxSize); }
    qint64 read(char *data, qint64 maxSize) override { return m_reply->read(data, maxSize); }
    void setReadBufferSize(qint64 size) override { m_reply->setReadBufferSize(size); }
    void abort() override { m_reply->abort(); }

private:
    QNetworkReply *m_reply;
};

class JRNetworkAccessModule : public QObject, public JRNetworkModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID JRNetworkModule_iid)
    Q_INTERFACES(JRNetworkModule)

public:
    jr::HttpReply *send(const QByteArray &verb, const jr::HttpRequest &request, const QByteArray &body) override
    {
        QNetworkRequest netRequest(request.url);
        for (const auto &[name, value] : request.headers)
            netRequest.setRawHeader(name, value);
        if (request.transferTimeoutMs > 0)
            netRequest.setTransferTimeout(request.transferTimeoutMs);
        if (request.alwaysNetwork)
            netRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        QNetworkAccessManager *nam = manager();
        QNetworkReply *reply = verb == "POST" ? nam->post(netRequest, body) : nam->get(netRequest);
        return new NetworkReply(reply);
    }

    bool watchNetworkInformation(const QString &backend, QObject *context, std::function<void()> changed) override
    {
        if (m_watched.load() || !QNetworkInformation::loadBackendByName(backend))
            return false;
        QNetworkInformation *info = QNetworkInformation::instance();
        m_backend = info->backendName();
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, context, [changed] { changed(); });
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, context, [changed] { changed(); });
        m_watched.store(info);
        return true;
    }
    QString networkInformationBackend() const override { return m_backend; }
    int networkInformationState() const override
    {
        QNetworkInformation *info = m_watched.load();
        if (!info)
            return -1;
        switch (info->reachability()) {
        case QNetworkInformation::Reachability::Disconnected:
            return 0;
        case QNetworkInformation::Reachability::Local:
        case QNetworkInformation::Reachability::Site:
        case QNetworkInformation::Reachability::Online:
            return info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ? 2 : 1;
        case QNetworkInformation::Reachability::Unknown:
            break;
        }
        return -1;
    }

private:
    QNetworkAccessManager *manager()
    {
        if (!m_manager) {
            m_manager = new QNetworkAccessManager(QCoreApplication::instance());
            m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        }
        return m_manager;
    }

    QPointer<QNetworkAccessManager> m_manager;
    std::atomic<QNetworkInformation *> m_watched{nullptr};
    QString m_backend;
};

} // namespace

#include "JRNetworkModule.moc"
