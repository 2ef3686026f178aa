#pragma once

class QNetworkAccessManager;

namespace jr {

// The process's one QNetworkAccessManager, owned by the main thread. The web-service
// client and the image loader both go through it, so connection reuse and proxy
// settings are shared.
class NetworkAccess {
public:
    static QNetworkAccessManager *shared();
};

} // namespace jr
