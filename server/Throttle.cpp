#include "server/Throttle.h"

#include "server/ServerDb.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <mutex>

namespace jr::server::throttle {

namespace {

struct Misses {
    int count = 0;
    qint64 last = 0; // ms since epoch
};

std::mutex g_mutex;
Limits g_limits;
QHash<QString, Misses> g_misses;
// A flood of made-up names must not grow the table without end.
constexpr int kMaxTracked = 20000;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

qint64 waitMs(const Misses &m, const Limits &l)
{
    const int over = m.count - l.freeLoginFailures + 1;
    if (over <= 0)
        return 0;
    const qint64 wait = qMin(qint64(l.maxLoginWaitSeconds) * 1000, qint64(1000) << qMin(over - 1, 20));
    return qMax<qint64>(0, m.last + wait - nowMs());
}

} // namespace

void setLimits(const Limits &limits)
{
    std::lock_guard lock(g_mutex);
    g_limits = limits;
}

Limits limits()
{
    std::lock_guard lock(g_mutex);
    return g_limits;
}

bool mayIssueCode(Db &db, const QString &key)
{
    const Limits l = limits();
    Stmt q(db.handle(), "SELECT COUNT(*) FROM codes WHERE key = ? AND created > ?");
    q.bind(1, key).bind(2, QDateTime::currentSecsSinceEpoch() - l.codeWindowSeconds);
    return q.step() && q.integer(0) < l.codesPerTarget;
}

int loginWaitSeconds(const QString &account)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_misses.constFind(account.toLower());
    if (it == g_misses.cend())
        return 0;
    const qint64 ms = waitMs(*it, g_limits);
    return int((ms + 999) / 1000);
}

void loginFailed(const QString &account)
{
    std::lock_guard lock(g_mutex);
    if (g_misses.size() >= kMaxTracked) {
        const qint64 stale = nowMs() - qint64(g_limits.maxLoginWaitSeconds) * 1000;
        for (auto it = g_misses.begin(); it != g_misses.end();)
            it = it->last < stale ? g_misses.erase(it) : std::next(it);
        if (g_misses.size() >= kMaxTracked)
            g_misses.clear();
    }
    Misses &m = g_misses[account.toLower()];
    ++m.count;
    m.last = nowMs();
}

void loginSucceeded(const QString &account)
{
    std::lock_guard lock(g_mutex);
    g_misses.remove(account.toLower());
}

void reset()
{
    std::lock_guard lock(g_mutex);
    g_misses.clear();
}

} // namespace jr::server::throttle
