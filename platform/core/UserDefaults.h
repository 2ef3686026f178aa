#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QSettings;

namespace jr {

// The app's persistent preferences: an INI file under the per-user
// configuration folder. Keys are stored exactly as given (no grouping).
class UserDefaults {
public:
    static UserDefaults &standard();

    bool boolForKey(const QString &key) const;
    void setBool(const QString &key, bool value);
    QVariant objectForKey(const QString &key) const;
    void setObject(const QString &key, const QVariant &value);
    void removeObjectForKey(const QString &key);
    // Writes what was set to the file at once. False when the file could not take it
    // (a full disk, a file that cannot be replaced): the values stay in memory and
    // go with the next write that works.
    bool synchronize();

    // Where the file lives (for diagnostics and tests).
    QString fileName() const;

    // Called on the main thread when the file found at start could not be used (a
    // folder, a link, far larger than a profile, words damaged past reading, emptied
    // after it held settings) and was set aside as
    // "UserDefaults.ini.unreadable", the app starting without it; at once for one set
    // aside before it was given.
    static void setSetAsideNotice(std::function<void()> show);

    ~UserDefaults();

private:
    UserDefaults();
    std::unique_ptr<QSettings> openSettings() const;
    void renewSettings();
    QString m_path;
    std::unique_ptr<QSettings> m_settings;
    bool m_written = false; // the file has held settings (its mark is beside it)
};

} // namespace jr
