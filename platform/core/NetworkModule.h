#pragma once

#include "platform/core/NetworkAccess.h"

#include <QString>
#include <QtPlugin>

#include <functional>

// What only talking to the network needs, behind one small interface: libjrnetwork
// (platform/module) is the only code of the app that links Qt Network.
class JRNetworkModule {
public:
    virtual ~JRNetworkModule() = default;

    // A request with the verb "GET" or "POST" (then with the body).
    virtual jr::HttpReply *send(const QByteArray &verb, const jr::HttpRequest &request, const QByteArray &body) = 0;
    // The proxy the app's requests to this address go through ("http://user:pass@host:port"),
    // empty where they go straight to the server. Any thread.
    virtual QUrl proxyFor(const QUrl &address) const = 0;

    // The system's own network news, from the named backend; false when there is none.
    // `changed` runs (main thread, while `context` lives) whenever it says the
    // network changed. Main thread; once.
    virtual bool watchNetworkInformation(const QString &backend, QObject *context, std::function<void()> changed) = 0;
    virtual QString networkInformationBackend() const = 0;
    // What that backend says: -1 nothing (not loaded, or it does not know), 0 no
    // network, 1 a network, 2 a cellular one. Any thread.
    virtual int networkInformationState() const = 0;
};

#define JRNetworkModule_iid "org.jrapp.JRNetworkModule/1.2"
Q_DECLARE_INTERFACE(JRNetworkModule, JRNetworkModule_iid)

namespace jr {

// The module, loaded on the first call (main thread); nullptr when it cannot be
// loaded, networkModuleError() then says why.
JRNetworkModule *networkModule();
// The module if something loaded it already, else nullptr. Any thread.
JRNetworkModule *loadedNetworkModule();
QString networkModuleError();

} // namespace jr
