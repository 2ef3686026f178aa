// A second start of the app, as a separate process: forwards its arguments to
// the running instance and reports by exit code (0 forwarded, 3 nobody running).
#include "platform/core/SingleInstance.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Must match the listening test so both resolve the same per-user folders.
    QCoreApplication::setApplicationName(QStringLiteral("tst_single_instance"));
    QStringList args = app.arguments();
    jr::SingleInstance instance;
    return instance.tryForwardToRunning(args, 3000) ? 0 : 3;
}
