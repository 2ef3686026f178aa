// A proxy that asks for Basic (or, with --digest, Digest; with --exact-uri, taking as
// a Digest uri only the request-target itself) credentials, to try the app behind one
// by hand:
//     plain_proxy_peer [--digest] [--exact-uri] USER PASSWORD HOST=PORT...
// Requests for each HOST go to that loopback port (so the server is reached only
// through the proxy). It prints its address, then a line for each request it saw (with
// the scheme of the credentials it came with), until it is ended. A line "USER PASSWORD" on its input asks for other credentials
// from then on, as a proxy whose password was changed; "cut" drops it off the network
// (no listening, every connection dropped) and "resume" brings it back on its port.
#include "tests/support/PlainProxy.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    using Scheme = jr::test::PlainProxy::Scheme;
    const Scheme scheme = args.removeAll(QStringLiteral("--digest")) > 0 ? Scheme::Digest : Scheme::Basic;
    const bool exactUri = args.removeAll(QStringLiteral("--exact-uri")) > 0;
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: plain_proxy_peer [--digest] [--exact-uri] USER PASSWORD HOST=PORT...\n");
        return 2;
    }
    jr::test::PlainProxy proxy;
    if (!proxy.start())
        return 1;
    proxy.requireCredentials(args.at(1).toUtf8(), args.at(2).toUtf8(), scheme);
    if (exactUri)
        proxy.requireExactDigestUri();
    for (const QString &route : args.mid(3)) {
        const QStringList parts = route.split(QLatin1Char('='));
        proxy.route(parts.value(0).toLatin1(), quint16(parts.value(1).toUInt()));
    }
    std::printf("%s\n", qPrintable(proxy.address()));
    std::fflush(stdout);
    qsizetype told = 0;
    QTimer tell;
    QObject::connect(&tell, &QTimer::timeout, &tell, [&] {
        const auto seen = proxy.seen();
        const auto heads = proxy.heads(); // one for each request seen, in the same order
        for (; told < seen.size(); ++told) {
            const auto &request = seen.at(told);
            static const char *const kCredentials[] = {"none", "right", "wrong"};
            QByteArray answer = "none";
            for (const QByteArray &line : heads.value(told).split('\n'))
                if (line.trimmed().toLower().startsWith("proxy-authorization:"))
                    answer = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0);
            std::printf("%s %s credentials=%s scheme=%s %s\n", request.method.constData(),
                        request.path.left(120).constData(), kCredentials[int(request.credentials)], answer.constData(),
                        request.passed ? "passed" : "refused");
        }
        std::fflush(stdout);
    });
    tell.start(200);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray typed;
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return input.setEnabled(false);
        typed.append(buffer, n);
        for (qsizetype end = typed.indexOf('\n'); end >= 0; end = typed.indexOf('\n')) {
            const QList<QByteArray> words = typed.left(end).trimmed().split(' ');
            typed.remove(0, end + 1);
            if (words.size() == 2)
                proxy.requireCredentials(words.at(0), words.at(1), scheme);
            else if (words.value(0) == "cut")
                proxy.cut();
            else if (words.value(0) == "resume" && !proxy.resume())
                std::fprintf(stderr, "cannot listen again\n");
        }
    });
    return app.exec();
}
