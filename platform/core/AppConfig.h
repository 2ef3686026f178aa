#pragma once

#include <QString>
#include <QVariant>

namespace jr {

// Read-only runtime configuration (service keys, default server address).
// Looked up in: $JR_CONFIG, then jrapp.conf beside the executable, then
// ../share/jrapp/jrapp.conf relative to it. Values are never logged.
class AppConfig {
public:
    static QVariant value(const QString &key, const QVariant &fallback = {});
    static QString string(const QString &key) { return value(key).toString(); }
    // The file that was found, or empty when none was.
    static QString path();
    // Tests point the configuration at another file; an empty path re-runs the lookup.
    static void overridePath(const QString &file);
};

} // namespace jr
