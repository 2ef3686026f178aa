/*
 * Makes a fresh temporary profile folder and points HOME and the XDG folders at subfolders of it.
 * The folder's path is kept in a file-level variable that the static root() reads. The destructor
 * empties that variable, and the QTemporaryDir member then removes the folder.
 */
#include "tests/support/TestIsolation.h"

#include <QDir>
#include <QFile>

namespace jr::test {
namespace {
QString g_root;
}

IsolatedEnvironment::IsolatedEnvironment()
    : m_dir(QDir::tempPath() + QStringLiteral("/jrtest-XXXXXX"))
{
    if (!m_dir.isValid())
        qFatal("cannot create an isolated test profile");
    g_root = m_dir.path();
    const QDir root(g_root);
    const struct { const char *var; const char *sub; } folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto &f : folders) {
        const QString path = root.filePath(QString::fromLatin1(f.sub));
        root.mkpath(path);
        // qputenv changes the process environment, so only code that reads these variables
        // afterwards sees the new folders.
        qputenv(f.var, QFile::encodeName(path));
    }
    // Qt refuses a runtime folder others can read.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

IsolatedEnvironment::~IsolatedEnvironment()
{
    g_root.clear();
}

QString IsolatedEnvironment::root()
{
    return g_root;
}

} // namespace jr::test
