#include "server/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <utility>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <chrono>
#include <cstring>
#include <latch>
#include <thread>

namespace jr::server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWriteTimeoutMs = 5000;
constexpr int kPollSliceMs = 100;
// Past the library's own limits for a request line and headers: it refuses such a head itself.
constexpr size_t kMaxHeadBytes = 20 * 1024;
constexpr size_t kReadChunk = 64 * 1024;

// Set while a worker serves a request whose Range header was refused.
thread_local bool t_rangeRefused = false;
// Set while a worker serves a request that is to get no reply.
thread_local bool t_hangUp = false;

int msUntil(Clock::time_point t)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1 << 30));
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

std::string lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The items of a comma-separated header value, each trimmed, empty ones kept.
std::vector<std::string> listItems(const std::string &value)
{
    std::vector<std::string> items;
    size_t at = 0;
    while (at <= value.size()) {
        const size_t comma = value.find(',', at);
        items.push_back(trimmed(value.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
        at = comma == std::string::npos ? value.size() + 1 : comma + 1;
    }
    return items;
}

// The deadline of a body: the next byte by start + grace + bytes / rate, all of it by start + cap.
Clock::time_point bodyDeadline(Clock::time_point start, long long received, int bytesPerSecond, int capSeconds)
{
    const auto byRate = start + std::chrono::seconds(GuardedHttpServer::kBodyGraceSeconds)
        + std::chrono::milliseconds((received + 1) * 1000 / std::max(1, bytesPerSecond));
    return std::min(byRate, start + std::chrono::seconds(capSeconds));
}

// The stream a worker reads a request from: the bytes the waiting loop collected,
// and nothing after them. A worker never waits for the peer: what the library
// would read past the request is not there (it ends as a closed peer would).
class CollectedStream : public httplib::Stream {
public:
    // Each chunk is let go once read, so a big body is not held twice while a handler takes it in.
    CollectedStream(int fd, std::deque<std::string> collected) : m_fd(fd), m_chunks(std::move(collected)) {}

    bool hasBuffered() const { return !m_chunks.empty(); }
    std::string leftover() const
    {
        std::string rest;
        for (const std::string &chunk : m_chunks)
            rest += chunk;
        return rest.substr(std::min(m_pos, rest.size()));
    }

    bool is_readable() const override { return hasBuffered(); }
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
        if (!hasBuffered())
            return 0;
        const std::string &front = m_chunks.front();
        const size_t n = std::min(size, front.size() - m_pos);
        std::memcpy(ptr, front.data() + m_pos, n);
        m_pos += n;
        if (m_pos == front.size()) {
            m_chunks.pop_front();
            m_pos = 0;
        }
        return ssize_t(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (t_hangUp)
            return ssize_t(size);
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
    int m_fd;
    std::deque<std::string> m_chunks; // never an empty one
    size_t m_pos = 0;                 // read of the first
};

// Takes a chunked body apart as it comes: the data goes on, the sizes, extensions and
// trailers are dropped. Every line is bounded, so a peer cannot make it keep a line.
class ChunkedDecoder {
public:
    enum class State { Size, Extension, Data, DataEnd, Trailer, Done, Bad };

    // Consumes bytes up to the end of the body (or the first fault); returns how many.
    template <typename Out>
    size_t feed(const char *p, size_t n, Out &&out)
    {
        size_t i = 0;
        while (i < n && m_state != State::Done && m_state != State::Bad) {
            const char c = p[i];
            switch (m_state) {
            case State::Size:
                if (std::isxdigit(static_cast<unsigned char>(c))) {
                    if (++m_digits > 15) {
                        m_state = State::Bad;
                        break;
                    }
                    m_left = m_left * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
                    ++i;
                } else if (m_digits > 0 && (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
                    m_state = State::Extension;
                } else {
                    m_state = State::Bad;
                }
                break;
            case State::Extension:
                ++i;
                if (c == '\n') {
                    m_line = 0;
                    m_state = m_left == 0 ? State::Trailer : State::Data;
                } else if (++m_line > kMaxLine) {
                    m_state = State::Bad;
                }
                break;
            case State::Data: {
                const size_t take = size_t(std::min<unsigned long long>(m_left, n - i));
                out(p + i, take);
                m_data += take;
                m_left -= take;
                i += take;
                if (m_left == 0)
                    m_state = State::DataEnd;
                break;
            }
            case State::DataEnd:
                ++i;
                if (c == '\n') {
                    m_digits = 0;
                    m_line = 0;
                    m_state = State::Size;
                } else if (c != '\r' || m_line++ > 0) {
                    m_state = State::Bad;
                }
                break;
            case State::Trailer:
                ++i;
                if (c == '\n') {
                    if (m_line == 0)
                        m_state = State::Done;
                    m_line = 0;
                } else if (c != '\r') {
                    ++m_line;
                    if (++m_trailer > kMaxLine)
                        m_state = State::Bad;
                }
                break;
            case State::Done:
            case State::Bad:
                break;
            }
        }
        return i;
    }
    State state() const { return m_state; }
    unsigned long long dataBytes() const { return m_data; }

private:
    static constexpr size_t kMaxLine = 8 * 1024;
    State m_state = State::Size;
    int m_digits = 0;
    unsigned long long m_left = 0;
    unsigned long long m_data = 0;
    size_t m_line = 0;
    size_t m_trailer = 0;
};

void closeSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

} // namespace

// A connection the waiting loop holds: idle, collecting a head, collecting a body (by
// its length or in chunks), or taking in a body past the limit to refuse it after.
struct GuardedHttpServer::Waiting {
    enum Phase { Idle, Head, Body, Chunked, Discard };
    int fd = -1;
    // Idle and Head: the bytes as received. Then: the body collected so far.
    std::deque<std::string> chunks; // never an empty one
    size_t size = 0;                // of chunks
    std::string head;               // the head to hand over, framing lines taken out, without its blank line
    std::string tail;               // what came after the request: the next one, pipelined
    Phase phase = Idle;
    Clock::time_point since;
    Clock::time_point deadline;
    unsigned long long length = 0;   // Body: the body's length; Discard by length: what is still to come
    unsigned long long received = 0; // after the head, as sent: what the body rate counts
    bool chunked = false;            // Discard: the body comes in chunks
    ChunkedDecoder decoder;
    int refusal = 0; // the status a refused request is answered with

    // The first n bytes in one go (a head is small).
    std::string front(size_t n) const
    {
        std::string out;
        for (const std::string &chunk : chunks) {
            if (out.size() >= n)
                break;
            out.append(chunk, 0, std::min(chunk.size(), n - out.size()));
        }
        return out;
    }
    void append(const char *data, size_t n)
    {
        if (n == 0)
            return;
        if (!chunks.empty() && chunks.back().size() < 64 * 1024)
            chunks.back().append(data, n);
        else
            chunks.emplace_back(data, n);
        size += n;
    }
    std::string takeAll()
    {
        std::string out;
        out.reserve(size);
        for (const std::string &chunk : chunks)
            out += chunk;
        chunks.clear();
        size = 0;
        return out;
    }
    size_t held() const { return size + head.size() + tail.size(); }
};

std::string GuardedHttpServer::withoutBrotli(const std::string &acceptEncoding)
{
    // The library looks for "br" anywhere in the value, so any coding holding it goes.
    std::string out;
    for (const std::string &coding : listItems(acceptEncoding)) {
        if (coding.empty() || coding.find("br") != std::string::npos)
            continue;
        if (!out.empty())
            out += ", ";
        out += coding;
    }
    return out;
}

void GuardedHttpServer::hangUp()
{
    t_hangUp = true;
}

bool GuardedHttpServer::rangesAcceptable(const std::string &value)
{
    const std::string v = trimmed(value);
    if (v.rfind("bytes=", 0) != 0)
        return true;
    std::vector<std::pair<long long, long long>> parts; // closed [first, last]; last -1: to the end
    bool suffix = false;
    for (const std::string &part : listItems(v.substr(6))) {
        if (parts.size() + (suffix ? 1 : 0) >= size_t(kMaxRanges))
            return false;
        const size_t dash = part.find('-');
        if (dash == std::string::npos)
            return true; // unreadable: the library says so
        const std::string first = part.substr(0, dash), last = part.substr(dash + 1);
        const auto number = [](const std::string &s, long long *out) {
            if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
                return false;
            *out = std::stoll(s);
            return true;
        };
        long long a = 0, b = -1;
        if (first.empty()) {
            if (!number(last, &b))
                return true;
            suffix = true;
            continue;
        }
        if (!number(first, &a) || (!last.empty() && !number(last, &b)))
            return true;
        if (b >= 0 && b < a)
            return true;
        parts.emplace_back(a, b);
    }
    // A suffix names the end of a file of unknown size: it may meet any other part.
    if (suffix && !parts.empty())
        return false;
    std::sort(parts.begin(), parts.end());
    for (size_t i = 1; i < parts.size(); ++i) {
        const long long previousEnd = parts[i - 1].second;
        if (previousEnd < 0 || parts[i].first <= previousEnd)
            return false;
    }
    return true;
}

GuardedHttpServer::GuardedHttpServer(int threads)
    : m_threads(std::max(1, threads))
{
    const Bounds b;
    m_headSeconds = b.headSeconds;
    m_bodySeconds = b.bodySeconds;
    m_idleSeconds = b.idleSeconds;
    m_bodyRate = b.bodyBytesPerSecond;
    set_keep_alive_timeout(b.idleSeconds);
    set_pre_routing_handler([](const httplib::Request &, httplib::Response &res) {
        if (!t_rangeRefused)
            return HandlerResponse::Unhandled;
        res.status = 416;
        res.set_header("Connection", "close");
        res.set_content("Range Not Satisfiable: too many or overlapping parts\n", "text/plain");
        return HandlerResponse::Handled;
    });
}

GuardedHttpServer::~GuardedHttpServer()
{
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void GuardedHttpServer::setBounds(const Bounds &b)
{
    m_headSeconds = std::max(1, b.headSeconds);
    m_bodySeconds = std::max(1, b.bodySeconds);
    m_idleSeconds = std::max(1, b.idleSeconds);
    m_bodyRate = std::max(1, b.bodyBytesPerSecond);
}

GuardedHttpServer::Bounds GuardedHttpServer::bounds() const
{
    return Bounds{m_headSeconds, m_bodySeconds, m_idleSeconds, m_bodyRate};
}

int GuardedHttpServer::bindLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || ::listen(fd, 1024) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    m_listenFd = fd;
    return ntohs(addr.sin_port);
}

void GuardedHttpServer::setWorkerWarmUp(std::function<void()> warmUp)
{
    m_workerWarmUp = std::move(warmUp);
}

bool GuardedHttpServer::serve()
{
    if (m_listenFd < 0)
        return false;
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return false;
    // Every waiting connection is a descriptor: take what the system allows.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, kMaxConnections + 1024);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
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
    {
        httplib::ThreadPool pool{size_t(m_threads)};
        if (m_workerWarmUp) {
            // Each task holds its worker until every worker has one: so each runs once.
            auto all = std::make_shared<std::latch>(m_threads);
            for (int i = 0; i < m_threads; ++i)
                pool.enqueue([all, warm = m_workerWarmUp] {
                    try {
                        warm();
                    } catch (...) {
                    }
                    all->arrive_and_wait();
                });
        }
        pollLoop(pool);
        pool.shutdown();
    }
    {
        std::lock_guard lock(m_returnedMutex);
        for (auto &[fd, rest] : m_returned)
            closeSocket(fd);
        m_returned.clear();
    }
    if (idleLoop.joinable()) {
        stop();
        idleLoop.join();
    }
    return true;
}

void GuardedHttpServer::stopServing()
{
    m_stopping = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof(one));
    }
}

void GuardedHttpServer::giveBack(int fd, std::string leftover)
{
    {
        std::lock_guard lock(m_returnedMutex);
        if (m_stopping) {
            closeSocket(fd);
            return;
        }
        m_returned.emplace_back(fd, std::move(leftover));
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof(one));
}

void GuardedHttpServer::pollLoop(httplib::ThreadPool &pool)
{
    std::vector<Waiting> conns;
    long long bufferedBytes = 0;
    std::vector<pollfd> fds;

    enum class Step { Keep, Dispatch, Refuse };
    const auto refusal = [](Waiting &w, int status) {
        w.refusal = status;
        return Step::Refuse;
    };
    const auto bodyTime = [this](Waiting &w) {
        w.deadline = bodyDeadline(w.since, (long long)w.received, m_bodyRate.load(), m_bodySeconds.load());
        return Step::Keep;
    };
    // A body past the limit is taken in and thrown away, then refused: a peer that
    // reads no reply before it has sent all is told why, not cut off mid-way.
    const auto discard = [&](Waiting &w, const char *data, size_t n) {
        if (w.chunked) {
            const size_t used = w.decoder.feed(data, n, [](const char *, size_t) {});
            w.received += used;
            if (w.decoder.state() == ChunkedDecoder::State::Bad)
                return refusal(w, 400);
            if (w.decoder.state() == ChunkedDecoder::State::Done)
                return refusal(w, 413);
        } else {
            const auto used = std::min<unsigned long long>(w.length, n);
            w.length -= used;
            w.received += used;
            if (w.length == 0)
                return refusal(w, 413);
        }
        return bodyTime(w);
    };
    const auto toDiscard = [&](Waiting &w) {
        w.chunks.clear();
        w.size = 0;
        w.head.clear();
        w.phase = Waiting::Discard;
    };
    const auto body = [&](Waiting &w, const char *data, size_t n) {
        const auto used = size_t(std::min<unsigned long long>(w.length - w.size, n));
        w.append(data, used);
        w.received += used;
        if (w.size >= w.length) {
            w.tail.append(data + used, n - used);
            return Step::Dispatch;
        }
        return bodyTime(w);
    };
    const auto chunks = [&](Waiting &w, const char *data, size_t n) {
        const size_t used = w.decoder.feed(data, n, [&w](const char *p, size_t k) { w.append(p, k); });
        w.received += used;
        if (w.decoder.state() == ChunkedDecoder::State::Bad)
            return refusal(w, 400);
        if (w.decoder.state() == ChunkedDecoder::State::Done) {
            w.tail.append(data + used, n - used);
            return Step::Dispatch;
        }
        if (w.size > payload_max_length_) {
            w.chunked = true;
            toDiscard(w);
        }
        return bodyTime(w);
    };
    // A whole head: its framing decides how the body is collected. What the worker gets
    // is always framed by a length: a chunked body is joined, an unnamed one is empty.
    const auto headDone = [&](Waiting &w, size_t end, Clock::time_point now) {
        const std::string all = w.takeAll();
        const std::string text = all.substr(0, end);
        std::string head;
        std::string lengthValue;
        std::string codings;
        bool lengthBad = false;
        bool expectContinue = false;
        size_t at = 0;
        bool first = true;
        while (at < text.size()) {
            size_t next = text.find('\n', at);
            if (next == std::string::npos)
                next = text.size();
            std::string line = text.substr(at, next - at);
            at = next + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (first) {
                head = line + "\r\n";
                first = false;
                continue;
            }
            if (line.empty())
                continue;
            // A folded line would join whatever header comes before it, a dropped one too.
            if (line.front() == ' ' || line.front() == '\t')
                return refusal(w, 400);
            const size_t colon = line.find(':');
            const std::string name = colon == std::string::npos ? std::string() : lower(trimmed(line.substr(0, colon)));
            const std::string value = colon == std::string::npos ? std::string() : trimmed(line.substr(colon + 1));
            if (name == "content-length") {
                if (value.empty() || value.size() > 15 || value.find_first_not_of("0123456789") != std::string::npos
                    || (!lengthValue.empty() && lengthValue != value))
                    lengthBad = true;
                lengthValue = value;
            } else if (name == "transfer-encoding") {
                codings += (codings.empty() ? "" : ",") + value;
            } else if (name == "expect" && lower(value) == "100-continue") {
                expectContinue = true;
            } else {
                head += line + "\r\n";
            }
        }
        if (lengthBad || (!codings.empty() && !lengthValue.empty()))
            return refusal(w, 400);
        if (!codings.empty() && lower(trimmed(codings)) != "chunked")
            return refusal(w, 501);
        const unsigned long long length = lengthValue.empty() ? 0 : std::stoull(lengthValue);
        if (codings.empty() && length > payload_max_length_ && expectContinue)
            return refusal(w, 413); // the peer waits for a word before it sends
        w.head = std::move(head);
        w.since = now;
        w.received = 0;
        const char *rest = all.data() + end;
        const size_t restSize = all.size() - end;
        const auto sayContinue = [&w] {
            static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] const ssize_t n = ::send(w.fd, kContinue, sizeof(kContinue) - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        };
        if (!codings.empty()) {
            w.phase = Waiting::Chunked;
            if (expectContinue)
                sayContinue();
            return chunks(w, rest, restSize);
        }
        w.length = length;
        if (length > payload_max_length_) {
            toDiscard(w);
            return discard(w, rest, restSize);
        }
        w.phase = Waiting::Body;
        if (expectContinue && restSize < length)
            sayContinue();
        return body(w, rest, restSize);
    };
    // Moves a connection on by the bytes it has just sent.
    const auto take = [&](Waiting &w, const char *data, size_t n, Clock::time_point now) {
        switch (w.phase) {
        case Waiting::Idle:
            w.phase = Waiting::Head;
            w.since = now;
            w.deadline = now + std::chrono::seconds(m_headSeconds.load());
            [[fallthrough]];
        case Waiting::Head: {
            w.append(data, n);
            const std::string head = w.front(kMaxHeadBytes + 4);
            const size_t crlf = head.find("\r\n\r\n");
            const size_t lf = head.find("\n\n");
            size_t end = std::string::npos;
            if (crlf != std::string::npos && (lf == std::string::npos || crlf + 2 <= lf))
                end = crlf + 4;
            else if (lf != std::string::npos)
                end = lf + 2;
            if (end != std::string::npos)
                return headDone(w, end, now);
            // Past any head the library takes: it refuses it, from what is here.
            return w.size > kMaxHeadBytes ? Step::Dispatch : Step::Keep;
        }
        case Waiting::Body:
            return body(w, data, n);
        case Waiting::Chunked:
            return chunks(w, data, n);
        case Waiting::Discard:
            return discard(w, data, n);
        }
        return Step::Keep;
    };
    const auto remove = [&](size_t i) {
        bufferedBytes -= (long long)conns[i].held();
        Waiting w = std::move(conns[i]);
        if (i + 1 != conns.size())
            conns[i] = std::move(conns.back());
        conns.pop_back();
        return w;
    };
    const auto drop = [&](size_t i) { closeSocket(remove(i).fd); };
    // Refused in the loop: the request never was whole, or never will be.
    const auto refuse = [&](size_t i) {
        const Waiting w = remove(i);
        const char *reason = w.refusal == 413 ? "Payload Too Large" : w.refusal == 501 ? "Not Implemented" : "Bad Request";
        const std::string reply = "HTTP/1.1 " + std::to_string(w.refusal) + ' ' + reason
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        [[maybe_unused]] const ssize_t n = ::send(w.fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        closeSocket(w.fd);
    };
    const auto dispatch = [&](size_t i) {
        Waiting w = remove(i);
        std::deque<std::string> request;
        if (w.phase == Waiting::Head) {
            request = std::move(w.chunks);
        } else {
            request.push_back(w.head + "Content-Length: " + std::to_string(w.size) + "\r\n\r\n");
            for (std::string &chunk : w.chunks)
                request.push_back(std::move(chunk));
            if (!w.tail.empty())
                request.push_back(std::move(w.tail));
        }
        // An answer after a whole request cannot be cut short by the peer's pace.
        pool.enqueue([this, fd = w.fd, collected = std::make_shared<std::deque<std::string>>(std::move(request))]() mutable {
            serveRequest(fd, std::move(*collected));
        });
    };
    const auto settle = [&](size_t i, Step step) {
        if (step == Step::Dispatch)
            dispatch(i);
        else if (step == Step::Refuse)
            refuse(i);
        return step == Step::Keep;
    };

    while (!m_stopping) {
        const auto now = Clock::now();
        {
            std::vector<std::pair<int, std::string>> returned;
            {
                std::lock_guard lock(m_returnedMutex);
                returned.swap(m_returned);
            }
            for (auto &[fd, rest] : returned) {
                Waiting w;
                w.fd = fd;
                w.since = now;
                w.deadline = now + std::chrono::seconds(m_idleSeconds.load());
                conns.push_back(std::move(w));
                if (rest.empty())
                    continue;
                // A pipelined request may already be whole.
                Waiting &back = conns.back();
                const size_t before = back.held();
                const Step step = take(back, rest.data(), rest.size(), now);
                bufferedBytes += (long long)back.held() - (long long)before;
                settle(conns.size() - 1, step);
            }
        }

        fds.clear();
        fds.push_back({m_listenFd, POLLIN, 0});
        fds.push_back({m_wakeFd, POLLIN, 0});
        Clock::time_point next = now + std::chrono::milliseconds(kPollSliceMs);
        for (const Waiting &w : conns) {
            fds.push_back({w.fd, POLLIN, 0});
            next = std::min(next, w.deadline);
        }
        const int r = ::poll(fds.data(), nfds_t(fds.size()), msUntil(next));
        if (r < 0 && errno != EINTR)
            break;
        const auto then = Clock::now();

        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof(count));
        }

        // Connections, from the back so removals do not disturb the ones still to look at.
        const size_t polled = fds.size() - 2;
        for (size_t i = std::min(polled, conns.size()); i-- > 0;) {
            const short ev = fds[i + 2].revents;
            Waiting &w = conns[i];
            if (ev & (POLLIN | POLLHUP | POLLERR)) {
                char chunk[kReadChunk];
                const ssize_t n = ::recv(w.fd, chunk, sizeof(chunk), MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    drop(i);
                    continue;
                }
                if (n > 0) {
                    if (w.phase != Waiting::Discard && bufferedBytes + n > kMaxBufferedBytes) {
                        drop(i);
                        continue;
                    }
                    const size_t before = w.held();
                    const Step step = take(w, chunk, size_t(n), then);
                    bufferedBytes += (long long)w.held() - (long long)before;
                    if (!settle(i, step))
                        continue;
                }
            }
            if (then >= conns[i].deadline)
                drop(i);
        }

        if (fds[0].revents & POLLIN) {
            for (;;) {
                const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno == EMFILE || errno == ENFILE) {
                        // Out of descriptors: the longest-waiting connection makes room.
                        if (!conns.empty()) {
                            size_t oldest = 0;
                            for (size_t i = 1; i < conns.size(); ++i)
                                if (conns[i].since < conns[oldest].since)
                                    oldest = i;
                            drop(oldest);
                            continue;
                        }
                    }
                    break;
                }
                if (conns.size() >= size_t(kMaxConnections)) {
                    size_t oldest = 0;
                    for (size_t i = 1; i < conns.size(); ++i)
                        if (conns[i].since < conns[oldest].since)
                            oldest = i;
                    drop(oldest);
                }
                const int yes = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
                Waiting w;
                w.fd = fd;
                w.since = then;
                w.deadline = then + std::chrono::seconds(m_headSeconds.load());
                conns.push_back(std::move(w));
            }
        }
    }
    for (Waiting &w : conns)
        closeSocket(w.fd);
}

void GuardedHttpServer::serveRequest(int fd, std::deque<std::string> collected)
{
    if (m_stopping) {
        closeSocket(fd);
        return;
    }
    CollectedStream stream(fd, std::move(collected));
    t_rangeRefused = false;
    t_hangUp = false;
    bool closed = false;
    bool headRead = false;
    const bool ok = process_request(stream, false, closed, [&](httplib::Request &req) {
        headRead = true;
        // Whether the library has split the ranges yet or not, it finds none to build from.
        if (req.has_header("Range") && !rangesAcceptable(req.get_header_value("Range"))) {
            t_rangeRefused = true;
            req.ranges.clear();
            req.headers.erase("Range");
        }
        // The library's brotli runs at its highest quality, some milliseconds for
        // even a short reply; its gzip takes a fraction of that for nearly the same size.
        if (req.has_header("Accept-Encoding")) {
            const std::string accepted = withoutBrotli(req.get_header_value("Accept-Encoding"));
            req.headers.erase("Accept-Encoding");
            if (!accepted.empty())
                req.headers.emplace("Accept-Encoding", accepted);
        }
    });
    const bool refused = t_rangeRefused;
    t_rangeRefused = false;
    const bool hungUp = std::exchange(t_hangUp, false);
    // A head that did not parse ends the connection: what follows it is no request
    // either. So does a refusal that left a body unread, and a hang-up asked for.
    if (!ok || closed || !headRead || refused || hungUp || m_stopping) {
        closeSocket(fd);
        return;
    }
    giveBack(fd, stream.leftover());
}

} // namespace jr::server
