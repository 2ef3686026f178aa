#pragma once

#include "video/core/MediaBackend.h"

#include <QImage>
#include <QString>
#include <QtPlugin>

#include <functional>

namespace jr {
struct HttpRequest;
class HttpReply;
} // namespace jr

// The media framework behind one small interface. Qt Multimedia and its sound
// libraries live in a module loaded the first time a player is opened; the
// program itself never links them. (The picture that shows the frames is in a
// module of its own, video/screens/VideoPicture.h: this one needs no widgets.)
class JRMediaModule {
public:
    virtual ~JRMediaModule() = default;

    // A new engine, child of parent.
    virtual jr::video::MediaBackend *createBackend(QObject *parent) = 0;
    // Where the engines' streams go: through the proxy this gives for their address
    // ("http://user:pass@host:port"), straight to the server where it gives nothing.
    // Called from any thread. Main thread, before the first engine.
    virtual void setStreamProxy(std::function<QUrl(const QUrl &address)> proxyFor) = 0;
    // The app's own client, for a stream through a proxy: `open` sends a GET from the
    // engines' own thread (on HttpRequest::Connections::Downloads). Main thread,
    // before the first engine.
    virtual void setStreamOpener(std::function<jr::HttpReply *(const jr::HttpRequest &request)> open) = 0;
    // The frame of a video file at `seconds`; null with the reason in *error.
    virtual QImage frameAt(const QString &path, double seconds, QString *error) = 0;
};

#define JRMediaModule_iid "org.jrapp.JRMediaModule/1.2"
Q_DECLARE_INTERFACE(JRMediaModule, JRMediaModule_iid)

namespace jr::video {

// The module, loaded on the first call (main thread); nullptr when it cannot be
// loaded, mediaModuleError() then says why.
JRMediaModule *mediaModule();
bool isMediaModuleLoaded();
QString mediaModuleError();

} // namespace jr::video
