#include "settings/screens/JRPdfModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

namespace jr::pdf {

namespace {

struct State {
    JRPdfModule *module = nullptr;
    bool tried = false;
    QString error;
};

State &state()
{
    static State s; // main thread only
    return s;
}

} // namespace

JRPdfModule *module()
{
    State &s = state();
    if (s.tried)
        return s.module;
    s.tried = true;
    const QString dir = QCoreApplication::applicationDirPath();
    QStringList candidates;
    const QString forced = qEnvironmentVariable("JR_PDF_MODULE");
    if (!forced.isEmpty())
        candidates << forced;
    candidates << dir + QStringLiteral("/" JR_PDF_MODULE_FILE)                 // beside the program (build tree)
               << dir + QStringLiteral("/../lib/jrapp/" JR_PDF_MODULE_FILE);   // installed
    QStringList errors;
    for (const QString &path : std::as_const(candidates)) {
        if (!QFileInfo::exists(path))
            continue;
        QPluginLoader loader(path);
        if (auto *m = qobject_cast<JRPdfModule *>(loader.instance())) {
            s.module = m;
            return m;
        }
        errors << path + QStringLiteral(": ") + loader.errorString();
    }
    s.error = errors.isEmpty() ? QStringLiteral("document module " JR_PDF_MODULE_FILE " not found") : errors.join(u'\n');
    qWarning("documents unavailable: %s", qPrintable(s.error));
    return nullptr;
}

bool isLoaded()
{
    return state().module != nullptr;
}

QString loadError()
{
    return state().error;
}

} // namespace jr::pdf
