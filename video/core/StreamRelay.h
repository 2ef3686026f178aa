#pragma once

// Built into the media module only, with the engine (QtMediaBackend.h).
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QThread;

namespace jr {
struct HttpRequest;
class HttpReply;
} // namespace jr

namespace jr::video {

// A stream through a proxy played by the framework's own HTTP source meets the proxy
// on the source's terms: a Digest answer naming the path alone, which a proxy that
// checks it against the request line refuses, and no Basic at all. So the source is
// given a loopback address instead, served here by the app's own client, which
// answers the proxy as the app's other reads do. The source's requests go on with
// their ranges (its seeks), and their answers come back as they came, a bounded
// amount waiting at a time; a transfer cut upstream is cut here too. It listens on
// 127.0.0.1 alone, under a path no other user of the machine can guess, on a thread
// of its own, so that a busy main thread never starves the picture.
class StreamRelay : public QObject {
public:
    // Sends a GET on the relay's thread (HttpRequest::Connections::Downloads).
    using Opener = std::function<jr::HttpReply *(const jr::HttpRequest &request)>;

    explicit StreamRelay(Opener open, QObject *parent = nullptr);
    ~StreamRelay() override;

    // The loopback address that serves `address` from now on (an earlier one no
    // longer answers); empty when the relay cannot listen.
    QUrl serve(const QUrl &address);

    struct Served;

private:
    // Ends every transfer and the thread; also as the application quits.
    void stop();

    std::shared_ptr<Served> m_served;
    QThread *m_thread = nullptr;
    QObject *m_listener = nullptr; // on m_thread
    quint16 m_port = 0;
};

} // namespace jr::video
