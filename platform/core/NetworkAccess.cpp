#include "platform/core/NetworkAccess.h"

#include "platform/core/LateModule.h"
#include "platform/core/NetworkModule.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace jr {

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

namespace {

std::atomic<JRNetworkModule *> g_loaded{nullptr};

LateModule<JRNetworkModule> &late()
{
    static LateModule<JRNetworkModule> module(JR_NETWORK_MODULE_FILE, "JR_NETWORK_MODULE");
    return module;
}

// What a request gets when the module cannot be loaded: it fails, later, in an error
// of its own, so that screens can say the app lacks its network part rather than
// blame the network or the server.
class UnsentReply final : public HttpReply {
public:
    explicit UnsentReply(QString why)
        : m_why(std::move(why))
    {
        QTimer::singleShot(0, this, [this] { abort(); });
    }
    int statusCode() const override { return 0; }
    qint64 contentLength() const override { return -1; }
    QByteArray rawHeader(const QByteArray &) const override { return {}; }
    int error() const override { return ModuleMissingError; }
    QByteArray errorName() const override { return QByteArrayLiteral("NetworkModuleUnavailable"); }
    QString errorString() const override { return m_why; }
    bool isFinished() const override { return m_finished; }
    bool requestSent() const override { return false; }
    qint64 bytesAvailable() const override { return 0; }
    QByteArray readAll() override { return {}; }
    QByteArray read(qint64) override { return {}; }
    qint64 read(char *, qint64) override { return -1; }
    void setReadBufferSize(qint64) override {}
    void abort() override
    {
        if (m_finished)
            return;
        m_finished = true;
        Q_EMIT finished();
    }

private:
    QString m_why;
    bool m_finished = false;
};

HttpReply *send(const QByteArray &verb, const HttpRequest &request, const QByteArray &body)
{
    QCoreApplication *app = QCoreApplication::instance();
    const bool mainThread = !app || QThread::currentThread() == app->thread();
    // Off the main thread only pictures, on connections of that thread's own, and only
    // once the main thread has loaded the module (loading it there would race it).
    Q_ASSERT(mainThread || request.connections == HttpRequest::Connections::Pictures);
    if (JRNetworkModule *module = mainThread ? networkModule() : loadedNetworkModule())
        return module->send(verb, request, body);
    return new UnsentReply(mainThread ? networkModuleError() : QStringLiteral("NetworkModuleNotLoaded"));
}

} // namespace

JRNetworkModule *networkModule()
{
    JRNetworkModule *module = late().get();
    g_loaded.store(module);
    return module;
}

JRNetworkModule *loadedNetworkModule()
{
    return g_loaded.load();
}

QString networkModuleError()
{
    return late().error();
}

HttpReply *NetworkAccess::get(const HttpRequest &request)
{
    return send(QByteArrayLiteral("GET"), request, {});
}

HttpReply *NetworkAccess::post(const HttpRequest &request, const QByteArray &body)
{
    return send(QByteArrayLiteral("POST"), request, body);
}

QUrl NetworkAccess::proxyFor(const QUrl &address)
{
    JRNetworkModule *module = loadedNetworkModule();
    QCoreApplication *app = QCoreApplication::instance();
    if (!module && app && QThread::currentThread() == app->thread())
        module = networkModule();
    return module ? module->proxyFor(address) : QUrl();
}

bool NetworkAccess::load()
{
    return networkModule() != nullptr;
}

bool NetworkAccess::isLoaded()
{
    return g_loaded.load() != nullptr;
}

} // namespace jr
