#include "server/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace jr::server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWriteTimeoutMs = 5000;
constexpr int kPollSliceMs = 100;

int msUntil(Clock::time_point t)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return int(std::max<long long>(0, left));
}

void addressOf(const sockaddr_storage &addr, std::string &ip, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&addr);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof(text));
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&addr);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof(text));
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

// A socket stream whose reads give up at a deadline the connection loop moves
// from phase to phase, however the peer spaces its bytes.
class DeadlineStream : public httplib::Stream {
public:
    explicit DeadlineStream(int fd) : m_fd(fd) {}

    void setDeadline(Clock::time_point t) { m_deadline = t; }
    bool expired() const { return m_expired; }
    bool hasBuffered() const { return m_begin < m_end; }

    bool is_readable() const override { return hasBuffered() || waitFor(POLLIN, msUntil(m_deadline)); }
    // Also false once the peer has gone, so a reply that waits for room stops.
    bool is_writable() const override
    {
        pollfd p{m_fd, POLLOUT, 0};
        int r;
        do {
            r = ::poll(&p, 1, kWriteTimeoutMs);
        } while (r < 0 && errno == EINTR);
        if (r <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
        char c;
        const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n != 0 && !(n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    ssize_t read(char *ptr, size_t size) override
    {
        if (!hasBuffered()) {
            // Checked first: a peer that keeps bytes coming must not outrun it.
            if (Clock::now() >= m_deadline || !waitFor(POLLIN, msUntil(m_deadline))) {
                m_expired = Clock::now() >= m_deadline;
                return -1;
            }
            ssize_t n;
            do {
                n = ::recv(m_fd, m_buffer, sizeof(m_buffer), 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0)
                return n;
            m_begin = 0;
            m_end = size_t(n);
        }
        const size_t n = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer + m_begin, n);
        m_begin += n;
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n;
        do {
            n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof(addr);
        if (::getpeername(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            addressOf(addr, ip, port);
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof(addr);
        if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            addressOf(addr, ip, port);
    }

    socket_t socket() const override { return m_fd; }

private:
    bool waitFor(short events, int timeoutMs) const
    {
        pollfd p{m_fd, events, 0};
        int r;
        do {
            r = ::poll(&p, 1, timeoutMs);
        } while (r < 0 && errno == EINTR);
        return r > 0 && !(p.revents & POLLNVAL);
    }

    int m_fd;
    Clock::time_point m_deadline = Clock::now();
    bool m_expired = false;
    char m_buffer[16 * 1024];
    size_t m_begin = 0;
    size_t m_end = 0;
};

} // namespace

GuardedHttpServer::GuardedHttpServer(int threads)
    : m_threads(std::max(1, threads))
{
    const Bounds b;
    m_headSeconds = b.headSeconds;
    m_bodySeconds = b.bodySeconds;
    m_idleSeconds = b.idleSeconds;
    set_keep_alive_timeout(b.idleSeconds);
}

GuardedHttpServer::~GuardedHttpServer()
{
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

void GuardedHttpServer::setBounds(const Bounds &b)
{
    m_headSeconds = std::max(1, b.headSeconds);
    m_bodySeconds = std::max(1, b.bodySeconds);
    m_idleSeconds = std::max(1, b.idleSeconds);
}

GuardedHttpServer::Bounds GuardedHttpServer::bounds() const
{
    return Bounds{m_headSeconds, m_bodySeconds, m_idleSeconds};
}

int GuardedHttpServer::bindLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    // A burst of clients connecting at once must not lose SYNs to a short queue.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || ::listen(fd, 256) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    m_listenFd = fd;
    return ntohs(addr.sin_port);
}

bool GuardedHttpServer::serve()
{
    if (m_listenFd < 0)
        return false;
    // The library streams replies (downloads) only while it believes it is running,
    // and only its own listening loop says so. Give that loop a socket no one can
    // reach (an unnamed local one) and let it idle beside ours.
    const int idleFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un idleAddr{};
    idleAddr.sun_family = AF_UNIX; // autobind: an abstract name of the kernel's choosing
    std::thread idleLoop;
    if (idleFd >= 0 && ::bind(idleFd, reinterpret_cast<sockaddr *>(&idleAddr), sizeof(sa_family_t)) == 0
        && ::listen(idleFd, 1) == 0) {
        new_task_queue = [] { return new httplib::ThreadPool(1); };
        svr_sock_ = idleFd;
        idleLoop = std::thread([this] { listen_after_bind(); });
        for (int i = 0; i < 200 && !is_running(); ++i)
            ::usleep(1000);
    }
    httplib::ThreadPool pool{size_t(m_threads)};
    while (!m_stopping) {
        pollfd p{m_listenFd, POLLIN, 0};
        const int r = ::poll(&p, 1, kPollSliceMs);
        if (r <= 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE)
                ::usleep(10000);
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        pool.enqueue([this, fd] { serveConnection(fd); });
    }
    pool.shutdown();
    if (idleLoop.joinable()) {
        stop();
        idleLoop.join();
    }
    return true;
}

void GuardedHttpServer::stopServing()
{
    m_stopping = true;
}

void GuardedHttpServer::serveConnection(int fd)
{
    DeadlineStream stream(fd);
    const auto waitForRequest = [&](int seconds) {
        // Sliced so a stopping server does not wait out an idle peer.
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (!m_stopping) {
            const int slice = std::min(kPollSliceMs, msUntil(until));
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, slice);
            if (r > 0)
                return !(p.revents & POLLNVAL);
            if (r < 0 && errno != EINTR)
                return false;
            if (slice == 0)
                return false;
        }
        return false;
    };

    const int maxRequests = int(keep_alive_max_count_);
    for (int served = 0; served < maxRequests && !m_stopping; ++served) {
        const int head = m_headSeconds;
        if (!stream.hasBuffered() && !waitForRequest(served == 0 ? head : m_idleSeconds.load()))
            break;
        stream.setDeadline(Clock::now() + std::chrono::seconds(head));
        const bool last = served + 1 >= maxRequests;
        bool closed = false;
        bool headRead = false;
        const bool ok = process_request(stream, last, closed, [&](httplib::Request &) {
            headRead = true;
            stream.setDeadline(Clock::now() + std::chrono::seconds(m_bodySeconds.load()));
        });
        // A head that did not parse (or came too slowly) ends the connection: what
        // follows it is no request either.
        if (!ok || closed || !headRead || stream.expired())
            break;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace jr::server
