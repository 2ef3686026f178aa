#pragma once

#include <httplib.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace jr::server {

// The HTTP server with our own accept loop and connection handling around the
// library's request parser. One thread waits on every connection: it collects a
// request's head and its body (by its length, or joined from its chunks), and only a
// whole request goes to a worker, which answers it and hands the connection back. A
// worker reads only what was collected, never the socket. So peers that send slowly,
// dribble their body or sit idle between requests hold no worker; they hold a buffer
// until their time runs out. A body past the library's payload limit is taken in and
// thrown away by that thread, then answered 413; a length named twice, or a framing
// the library does not speak, is refused at once.
//
// Before the library sees a request, a Range header of more than a few parts, or
// of parts that overlap, is answered 416: the library builds a multi-part reply in
// memory, once per part however often a part repeats. Brotli is taken out of the
// codings a client accepts (see withoutBrotli).
//
// The library's pre-routing handler is ours; do not set another.
class GuardedHttpServer : public httplib::Server {
public:
    struct Bounds {
        int headSeconds = 10;      // from accepting (or the first byte) to the end of the request head
        int bodySeconds = 120;     // reading the body, at most, however fast it comes
        int idleSeconds = 2;       // waiting for the next request on a kept-alive connection
        // A body must keep coming at this rate (after a grace of kBodyGraceSeconds),
        // so a big body may take its time but a dribbled one cannot.
        int bodyBytesPerSecond = 32 * 1024;
    };
    static constexpr int kBodyGraceSeconds = 2;
    static constexpr int kMaxRanges = 4;
    // Waiting connections beyond this push out the longest-waiting one.
    static constexpr int kMaxConnections = 4096;
    // Bodies being collected, all connections together.
    static constexpr long long kMaxBufferedBytes = 256LL * 1024 * 1024;

    explicit GuardedHttpServer(int threads);
    ~GuardedHttpServer() override;

    // Binds 127.0.0.1:port (0 picks a free port); returns the port or -1.
    int bindLoopback(int port);
    // Accepts until stopServing(); false when not bound.
    bool serve();
    void stopServing();

    // Run once on every worker as serving starts, before it takes a request: what
    // each worker would otherwise set up on its first one.
    void setWorkerWarmUp(std::function<void()> warmUp);

    void setBounds(const Bounds &bounds);
    Bounds bounds() const;

    // Whether a Range header value may reach the library: at most kMaxRanges parts,
    // none overlapping another (a suffix part only alone). An unreadable value is
    // left to the library, which refuses it.
    static bool rangesAcceptable(const std::string &value);
    // An Accept-Encoding value without brotli, which every reply is then sent without.
    static std::string withoutBrotli(const std::string &acceptEncoding);
    // Called by a handler: the request it serves gets no reply at all, its connection
    // closed before any byte (a peer that dies after doing the work).
    static void hangUp();

private:
    struct Waiting;
    void pollLoop(httplib::ThreadPool &pool);
    void serveRequest(int fd, std::deque<std::string> collected);
    void giveBack(int fd, std::string leftover);

    int m_threads;
    std::function<void()> m_workerWarmUp;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_headSeconds;
    std::atomic<int> m_bodySeconds;
    std::atomic<int> m_idleSeconds;
    std::atomic<int> m_bodyRate;

    std::mutex m_returnedMutex;
    std::vector<std::pair<int, std::string>> m_returned;
};

} // namespace jr::server
