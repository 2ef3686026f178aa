#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

namespace jr {

// Usage analytics: page views and events, appended one line each to
// "analytics.log" under the per-user data folder. Nothing is recorded before
// startWithAppKey; the key itself never reaches the log. Past 1 MB the log
// moves to "analytics.log.1" (replacing an older one) and starts afresh.
class Analytics {
public:
    static Analytics &shared();

    void startWithAppKey(const QString &appKey);
    bool isStarted() const;
    void beginLogPageView(const QString &page);
    void endLogPageView(const QString &page);
    void event(const QString &eventId, const QString &label = {});

    // The log file (AppDataLocation/analytics.log).
    static QString logFilePath();

private:
    Analytics() = default;
    void append(const QString &line);

    mutable QMutex m_mutex;
    bool m_started = false;
    QHash<QString, QDateTime> m_openPages;
};

} // namespace jr
