#pragma once

#include <QUrl>

#include <functional>

namespace jr::video {

// A stream over HTTP goes where the app's other requests to its server go: straight
// where no_proxy names the server (or it is this machine), else through the proxy,
// with its credentials. The framework's HTTP source reads http_proxy alone, whatever
// no_proxy says; so each one is told, as it is set up, the proxy `proxyFor` gives for
// its address (empty: none). Once the framework is loaded (a player made); later
// calls change only the choice. False when the framework's sources cannot be told.
bool routeStreams(std::function<QUrl(const QUrl &address)> proxyFor);

} // namespace jr::video
