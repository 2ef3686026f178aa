// What a change costs the main thread. Every request that changes data, GET or POST,
// goes once through libcurl on a worker thread; the main thread makes it, hears its
// head, its bytes and its end, and hands the reply on. Anchor: the same request as a
// read, which Qt's HTTP layer sends from its own thread. Against the stand-in on
// loopback, straight and through a proxy that asks for credentials, one request at
// a time: the main thread's processor time from the call to the reply's end.
// Goal: a change costs the main thread no more than the same request as a read
// (ratio_vs_read <= 1).
#include "bench/BenchmarkMain.h"
#include "platform/core/NetworkAccess.h"
#include "tests/support/PlainProxy.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <memory>

namespace {

jr::test::TestServer *g_server = nullptr;

double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Sends one request and waits for its end; the main thread's processor time in ms,
// or -1 when it failed.
double oneRequest(const QString &base, bool post, jr::HttpRequest::Effect effect)
{
    jr::HttpRequest request(post ? QUrl(base + QStringLiteral("/NewsAndInfosManagement.asmx/SubInfoComment"))
                                 : QUrl(base + QStringLiteral("/NewsAndInfosManagement.asmx/UpdateInfoClick?infoId=1&SourceId=1")));
    request.effect = effect;
    request.transferTimeoutMs = 30000;
    const QByteArray body = "userId=1&infoId=1&content=5rWL6K+V&sourceId=1";
    if (post)
        request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    QEventLoop loop;
    bool ok = false;
    const double start = threadCpuMs();
    jr::HttpReply *reply = post ? jr::NetworkAccess::post(request, body) : jr::NetworkAccess::get(request);
    QObject::connect(reply, &jr::HttpReply::finished, &loop, [&] {
        ok = reply->error() == 0 && !reply->readAll().isEmpty();
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    delete reply;
    const double spent = threadCpuMs() - start;
    return ok ? spent : -1;
}

// Arg 0: GET, 1: POST. Arg 1: 0 straight, 1 through a proxy asking for credentials.
void BM_ChangeMainThreadCost(benchmark::State &state)
{
    const bool post = state.range(0) == 1;
    const bool proxied = state.range(1) == 1;
    // The proxy on a thread of its own: its work is not the main thread's.
    QThread proxyThread;
    proxyThread.start();
    QObject there;
    there.moveToThread(&proxyThread);
    std::unique_ptr<jr::test::PlainProxy> proxy;
    const auto stopProxy = qScopeGuard([&] {
        QMetaObject::invokeMethod(&there, [&] { proxy.reset(); }, Qt::BlockingQueuedConnection);
        proxyThread.quit();
        proxyThread.wait();
        qunsetenv("http_proxy");
    });
    QString base = g_server->baseUrl();
    if (proxied) {
        bool started = false;
        QMetaObject::invokeMethod(&there, [&] {
            proxy = std::make_unique<jr::test::PlainProxy>();
            started = proxy->start();
            proxy->route("services.invalid", g_server->port());
            proxy->requireCredentials("jr", "s3cret");
        }, Qt::BlockingQueuedConnection);
        if (!started)
            return jrbench::fail(state, "the proxy could not start");
        qputenv("http_proxy", proxy->address().replace(QStringLiteral("http://"), QStringLiteral("http://jr:s3cret@")).toLatin1());
        base = QStringLiteral("http://services.invalid:%1").arg(g_server->port());
    } else {
        qunsetenv("http_proxy");
    }
    // Warm: the module, libcurl and the connections Qt keeps.
    for (const auto effect : {jr::HttpRequest::Effect::Changes, jr::HttpRequest::Effect::Reads}) {
        if (oneRequest(base, post, effect) < 0)
            return jrbench::fail(state, "a request failed before the rounds");
    }
    constexpr int kPerRound = 20;
    jrbench::Rounds rounds(2); // 0: the change, 1: the same request as a read
    for (auto _ : state) {
        const bool ran = rounds.run([&](int which) {
            const auto effect = which == 0 ? jr::HttpRequest::Effect::Changes : jr::HttpRequest::Effect::Reads;
            double total = 0;
            for (int i = 0; i < kPerRound; ++i) {
                const double ms = oneRequest(base, post, effect);
                if (ms < 0)
                    return -1.0;
                total += ms;
            }
            return total / kPerRound;
        });
        if (!ran)
            return jrbench::fail(state, "a request failed");
    }
    rounds.reportSpread(state, 0, "change_ms");
    rounds.reportSpread(state, 1, "read_ms");
    rounds.reportRatio(state, 0, 1, "ratio_vs_read");
}
BENCHMARK(BM_ChangeMainThreadCost)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"post", "proxied"})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("JR_SERVER_BIN"))
        qputenv("JR_SERVER_BIN", JR_SERVER_BIN_DEFAULT);
    for (const char *name : {"https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"})
        qunsetenv(name);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    jr::test::TestServer server;
    if (!server.isRunning())
        return 1;
    g_server = &server;
    return jrbench::runBenchmarks(argc, argv);
}
