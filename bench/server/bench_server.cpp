// Requests per second of jrserver with 1..16 concurrent loopback clients, beside a
// bare server of the same HTTP library in this process answering every request
// with the bytes the stand-in gave for it (what the stand-in costs over sending
// them). Every loop is bounded: a fixed number of requests per client and iteration.
#include "bench/BenchmarkMain.h"
#include "bench/StandInProcess.h"
#include "ui/core/JRStringCipher.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Server : StandInProcess {
    bool start() { return StandInProcess::start(JR_SERVER_BIN_DEFAULT); }
};

Server *g_server = nullptr;

// The anchor: answers anything with the body it was last given.
struct BareServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::string body;

    bool start()
    {
        const auto answer = [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard<std::mutex> lock(mutex);
            res.set_content(body, "application/json; charset=utf-8");
        };
        server.set_tcp_nodelay(true);
        // A worker per client: kept-alive connections hold theirs.
        server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        server.Get(".*", answer);
        server.Post(".*", answer);
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            return false;
        thread = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 500 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return server.is_running();
    }
    void answerWith(const std::string &bytes)
    {
        std::lock_guard<std::mutex> lock(mutex);
        body = bytes;
    }
    ~BareServer()
    {
        server.stop();
        if (thread.joinable())
            thread.join();
    }
};

BareServer *g_bare = nullptr;

// Runs `clients` threads against `port`, each sending `perClient` requests made by `send`; returns failures.
template <typename Send>
int runClients(int port, int clients, int perClient, Send send)
{
    std::atomic<int> failures{0};
    // Clients connect one after another: sixteen at once overflow the bare
    // server's listen backlog of 5 and wait a second for the retransmit.
    std::atomic<int> connected{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(10, 0);
            while (connected.load() < c)
                std::this_thread::yield();
            for (int i = 0; i < perClient; ++i) {
                if (!send(client, c, i))
                    ++failures;
                if (i == 0)
                    ++connected;
            }
            if (perClient == 0)
                ++connected;
        });
    }
    for (auto &t : threads)
        t.join();
    return failures.load();
}

// Each iteration runs the clients against the stand-in, then the same against the
// bare server serving `sample` (a reply the stand-in gave); any failed request fails it.
template <typename Send>
void measure(benchmark::State &state, int perClient, const std::string &sample, Send send)
{
    const int clients = int(state.range(0));
    if (sample.empty())
        return jrbench::fail(state, "the stand-in gave no reply to serve as the anchor");
    g_bare->answerWith(sample);
    jrbench::PairedClock clock;
    int failures = 0;
    for (auto _ : state) {
        clock.subject([&] { failures += runClients(g_server->port, clients, perClient, send); });
        clock.anchor([&] { failures += runClients(g_bare->port, clients, perClient, send); });
    }
    if (failures)
        return jrbench::fail(state, std::to_string(failures) + " requests failed");
    state.counters["stand_in_requests_per_s"] = clients * perClient / (clock.subjectMicros() / 1e6);
    clock.report(state, "bare_server_ms", "stand_in_ms");
    state.counters["bare_server_ms"] = clock.anchorMicros() / 1e3;
    state.counters["stand_in_ms"] = clock.subjectMicros() / 1e3;
}

// A reply of the stand-in, to be served by the anchor.
std::string sampleGet(const std::string &path)
{
    httplib::Client client("127.0.0.1", g_server->port);
    const httplib::Result r = client.Get(path.c_str());
    return r && r->status == 200 ? r->body : std::string();
}

bool okReply(const httplib::Result &r)
{
    return r && r->status == 200 && r->body.find("\"Result\":\"1\"") != std::string::npos;
}

std::string articlePath(int c, int i)
{
    return "/NewsAndInfosManagement.asmx/GetInfomationList?pageIndex=" + std::to_string(1 + (c * 7 + i) % 24)
        + "&pageSize=10&time=&version=1.0.0";
}

void BM_ArticlePages(benchmark::State &state)
{
    measure(state, 20, sampleGet(articlePath(0, 0)),
            [](httplib::Client &cl, int c, int i) { return okReply(cl.Get(articlePath(c, i).c_str())); });
}
BENCHMARK(BM_ArticlePages)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

std::string paperPath(int c, int i)
{
    return "/StudyAndTestManagement.asmx/GetQuestionListByPaperId?userId=1&paperId=" + std::to_string(101 + (c + i) % 12)
        + "&paperInstanceId=";
}

void BM_PaperDownloads(benchmark::State &state)
{
    measure(state, 10, sampleGet(paperPath(0, 0)),
            [](httplib::Client &cl, int c, int i) { return okReply(cl.Get(paperPath(c, i).c_str())); });
}
BENCHMARK(BM_PaperDownloads)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

// Writes contend for the one database writer.
void BM_CommentPosts(benchmark::State &state)
{
    const std::string content =
        QUrl::toPercentEncoding(QString::fromLatin1(QStringLiteral("压测评论").toUtf8().toBase64())).toStdString();
    const auto post = [&](httplib::Client &cl, int c, int i) {
        const std::string body = "userId=1&infoId=" + std::to_string(1 + (c + i) % 50) + "&content=" + content + "&sourceId=1";
        return cl.Post("/NewsAndInfosManagement.asmx/SubInfoComment", body, "application/x-www-form-urlencoded");
    };
    httplib::Client first("127.0.0.1", g_server->port);
    const httplib::Result sample = post(first, 0, 0);
    measure(state, 10, okReply(sample) ? sample->body : std::string(),
            [&](httplib::Client &cl, int c, int i) { return okReply(post(cl, c, i)); });
}
BENCHMARK(BM_CommentPosts)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

// Logins pay for the password hash.
void BM_Logins(benchmark::State &state)
{
    const std::string path = "/UsersManagement.asmx/ValidateUser?username="
        + QUrl::toPercentEncoding(JRStringCipher::seal(QStringLiteral("demo"))).toStdString() + "&pwd="
        + QUrl::toPercentEncoding(JRStringCipher::seal(QStringLiteral("demo2026"))).toStdString() + "&sourceId=1";
    measure(state, 5, sampleGet(path), [&](httplib::Client &cl, int, int) { return okReply(cl.Get(path.c_str())); });
}
BENCHMARK(BM_Logins)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Server server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_server: the stand-in server did not start\n");
        return 1;
    }
    BareServer bare;
    if (!bare.start()) {
        std::fprintf(stderr, "bench_server: the bare server did not start\n");
        return 1;
    }
    g_server = &server;
    g_bare = &bare;
    const int status = jrbench::runBenchmarks(argc, argv);
    g_server = nullptr;
    g_bare = nullptr;
    return status;
}
