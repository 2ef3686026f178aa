#pragma once

#include <QLibrary>
#include <QObject>
#include <QString>

namespace jr {

// A part of the app that the program does not link, loaded the first time it is
// needed: what the first screen never uses (the web engine, the media framework,
// the keychain) then costs nothing at start. The plugin file is looked for beside
// the program (every program of the build is in one folder), then installed in
// ../lib/jrapp/; the environment variable `overrideVariable` names another file,
// the only one then tried.
// Main thread. Returns the plugin's root object (and in *path the file it came from),
// or nullptr with the reasons in *error.
QObject *loadLateModule(const QString &fileName, const char *overrideVariable, QString *error,
                        QLibrary::LoadHints hints = {}, QString *path = nullptr);

// One module behind an interface, loaded once on the first get().
template <typename Interface>
class LateModule {
public:
    LateModule(const char *fileName, const char *overrideVariable, QLibrary::LoadHints hints = {})
        : m_fileName(QString::fromLatin1(fileName)), m_override(overrideVariable), m_hints(hints)
    {
    }

    Interface *get()
    {
        if (!m_tried) {
            m_tried = true;
            QString path;
            QObject *root = loadLateModule(m_fileName, m_override, &m_error, m_hints, &path);
            m_module = qobject_cast<Interface *>(root);
            // Named as the file tried: the environment may have named another than m_fileName.
            if (root && !m_module)
                m_error = path + QStringLiteral(": not the module wanted (%1)")
                                     .arg(QLatin1String(qobject_interface_iid<Interface *>()));
            if (!m_module)
                qWarning("%s", qPrintable(m_error));
        }
        return m_module;
    }
    bool isLoaded() const { return m_module != nullptr; }
    QString error() const { return m_error; }

private:
    QString m_fileName;
    const char *m_override;
    QLibrary::LoadHints m_hints;
    Interface *m_module = nullptr;
    bool m_tried = false;
    QString m_error;
};

} // namespace jr
