#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>

namespace jr::server {

// The HTTP server with our own accept loop and connection handling around the
// library's request parser: a connection that sends its request head too slowly,
// dribbles its body, or sits idle between requests gives its worker back after a
// bounded time, so slow or hostile peers cannot hold every worker.
class GuardedHttpServer : public httplib::Server {
public:
    struct Bounds {
        int headSeconds = 10;      // from the first byte wait to the end of the request head
        int bodySeconds = 120;     // reading the body after the head
        int idleSeconds = 2;       // waiting for the next request on a kept-alive connection
    };

    explicit GuardedHttpServer(int threads);
    ~GuardedHttpServer() override;

    // Binds 127.0.0.1:port (0 picks a free port); returns the port or -1.
    int bindLoopback(int port);
    // Accepts until stopServing(); false when not bound.
    bool serve();
    void stopServing();

    void setBounds(const Bounds &bounds);
    Bounds bounds() const;

private:
    void serveConnection(int fd);

    int m_threads;
    int m_listenFd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_headSeconds;
    std::atomic<int> m_bodySeconds;
    std::atomic<int> m_idleSeconds;
};

} // namespace jr::server
