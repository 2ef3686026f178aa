// A second start of the app, as a separate process: forwards its arguments to
// the running instance and reports by exit code (0 forwarded, 3 nobody running).
// With "--claim" first it claims the data folder as the app does: the first stays
// up printing "primary" and then "push <RelationId>" for each push handed to it
// (until its standard input closes); a later one exits 0 handed over, 4 busy, 5
// unreachable.
#include "platform/core/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must match the listening test so both resolve the same per-user folders.
    QCoreApplication::setApplicationName(QStringLiteral("tst_single_instance"));
    QStringList args = app.arguments();
    jr::SingleInstance instance;
    if (args.value(1) != QLatin1String("--claim"))
        return instance.tryForwardToRunning(args, 3000) ? 0 : 3;
    args.removeAt(1);
    switch (instance.claim(args)) {
    case jr::SingleInstance::Claim::Primary:
        break;
    case jr::SingleInstance::Claim::HandedOver:
        return 0;
    case jr::SingleInstance::Claim::Busy:
        return 4;
    case jr::SingleInstance::Claim::Unreachable:
        std::fprintf(stderr, "unreachable: %s\n", qPrintable(instance.unreachableReason()));
        return 5;
    }
    QObject::connect(&instance, &jr::SingleInstance::pushReceived, [](const QVariantMap &push) {
        std::printf("push %s\n", qPrintable(push.value(QStringLiteral("RelationId")).toString()));
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&app] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            app.quit();
    });
    std::printf("primary\n");
    std::fflush(stdout);
    return app.exec();
}
