// One request from a process whose network module cannot be loaded: prints how the
// reply ended ("finished <error> <name>", then its text) and exits 0 once it has.
#include "platform/core/NetworkAccess.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    jr::HttpReply *reply = jr::NetworkAccess::get(jr::HttpRequest(QUrl(app.arguments().value(1))));
    QObject::connect(reply, &jr::HttpReply::finished, &app, [reply] {
        std::printf("finished %d %s\n%s\n", reply->error(), reply->errorName().constData(),
                    reply->errorString().toLocal8Bit().constData());
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(2); });
    return app.exec();
}
