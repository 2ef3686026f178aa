// Requests per second of jrserver with 1..16 concurrent loopback clients.
// Every loop is bounded: a fixed number of requests per client and iteration.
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
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Server : StandInProcess {
    bool start() { return StandInProcess::start(JR_SERVER_BIN_DEFAULT); }
};

Server *g_server = nullptr;

// Runs `clients` threads, each sending `perClient` requests made by `make`; returns failures.
template <typename Send>
int runClients(int clients, int perClient, Send send)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", g_server->port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(10, 0);
            for (int i = 0; i < perClient; ++i) {
                if (!send(client, c, i))
                    ++failures;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    return failures.load();
}

bool okReply(const httplib::Result &r)
{
    return r && r->status == 200 && r->body.find("\"Result\":\"1\"") != std::string::npos;
}

void BM_ArticlePages(benchmark::State &state)
{
    const int clients = int(state.range(0));
    constexpr int kPerClient = 20;
    int failures = 0;
    for (auto _ : state) {
        failures += runClients(clients, kPerClient, [](httplib::Client &cl, int c, int i) {
            const std::string path = "/NewsAndInfosManagement.asmx/GetInfomationList?pageIndex="
                + std::to_string(1 + (c * 7 + i) % 24) + "&pageSize=10&time=&version=1.0.0";
            return okReply(cl.Get(path.c_str()));
        });
    }
    state.SetItemsProcessed(state.iterations() * clients * kPerClient);
    state.counters["failures"] = failures;
}
BENCHMARK(BM_ArticlePages)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PaperDownloads(benchmark::State &state)
{
    const int clients = int(state.range(0));
    constexpr int kPerClient = 10;
    int failures = 0;
    for (auto _ : state) {
        failures += runClients(clients, kPerClient, [](httplib::Client &cl, int c, int i) {
            const std::string path = "/StudyAndTestManagement.asmx/GetQuestionListByPaperId?userId=1&paperId="
                + std::to_string(101 + (c + i) % 12) + "&paperInstanceId=";
            return okReply(cl.Get(path.c_str()));
        });
    }
    state.SetItemsProcessed(state.iterations() * clients * kPerClient);
    state.counters["failures"] = failures;
}
BENCHMARK(BM_PaperDownloads)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

// Writes contend for the one database writer.
void BM_CommentPosts(benchmark::State &state)
{
    const int clients = int(state.range(0));
    constexpr int kPerClient = 10;
    const std::string content =
        QUrl::toPercentEncoding(QString::fromLatin1(QStringLiteral("压测评论").toUtf8().toBase64())).toStdString();
    int failures = 0;
    for (auto _ : state) {
        failures += runClients(clients, kPerClient, [&](httplib::Client &cl, int c, int i) {
            const std::string body = "userId=1&infoId=" + std::to_string(1 + (c + i) % 50) + "&content=" + content + "&sourceId=1";
            return okReply(cl.Post("/NewsAndInfosManagement.asmx/SubInfoComment", body, "application/x-www-form-urlencoded"));
        });
    }
    state.SetItemsProcessed(state.iterations() * clients * kPerClient);
    state.counters["failures"] = failures;
}
BENCHMARK(BM_CommentPosts)->Arg(1)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

// Logins pay for the password hash.
void BM_Logins(benchmark::State &state)
{
    const int clients = int(state.range(0));
    constexpr int kPerClient = 5;
    const std::string query = "username="
        + QUrl::toPercentEncoding(JRStringCipher::seal(QStringLiteral("demo"))).toStdString() + "&pwd="
        + QUrl::toPercentEncoding(JRStringCipher::seal(QStringLiteral("demo2026"))).toStdString() + "&sourceId=1";
    int failures = 0;
    for (auto _ : state) {
        failures += runClients(clients, kPerClient, [&](httplib::Client &cl, int, int) {
            return okReply(cl.Get(("/UsersManagement.asmx/ValidateUser?" + query).c_str()));
        });
    }
    state.SetItemsProcessed(state.iterations() * clients * kPerClient);
    state.counters["failures"] = failures;
}
BENCHMARK(BM_Logins)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Server server;
    if (!server.start()) {
        std::fprintf(stderr, "bench_server: the stand-in server did not start\n");
        return 1;
    }
    g_server = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_server = nullptr;
    return 0;
}
