#pragma once

#include <QObject>

#include <functional>

// Before a download starts: no network -> "您现在没有网络!" and nothing more; a cellular
// link -> the user is asked first; Wi-Fi -> `proceed` at once. `proceed` does not run
// once `context` is gone.
void jrCheckNetworkBeforeDownload(QObject *context, std::function<void()> proceed);
