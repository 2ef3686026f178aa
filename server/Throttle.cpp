#include "server/Throttle.h"

#include "server/ServerDb.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <mutex>
#include <vector>

namespace jr::server::throttle {

namespace {

struct Misses {
    int count = 0;
    qint64 last = 0; // ms since epoch
};

std::mutex g_mutex;
Limits g_limits;
QHash<QString, Misses> g_misses;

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

// Makes room for a new name. Names that have not reached the brake go first and
// the oldest miss before a newer one; a tenth goes at once, so a flood of names
// does not pay for a sort on every miss. An account being guessed at keeps its
// count through any flood of others.
void evictSome()
{
    std::vector<std::pair<std::pair<bool, qint64>, QString>> order;
    order.reserve(size_t(g_misses.size()));
    for (auto it = g_misses.cbegin(); it != g_misses.cend(); ++it)
        order.push_back({{it->count >= g_limits.freeLoginFailures, it->last}, it.key()});
    const size_t cut = std::max<size_t>(1, order.size() / 10);
    std::nth_element(order.begin(), order.begin() + qsizetype(cut - 1), order.end());
    for (size_t i = 0; i < cut; ++i)
        g_misses.remove(order[i].second);
}

void loginFailed(const QString &account)
{
    std::lock_guard lock(g_mutex);
    const QString key = account.toLower();
    // A flood of made-up names must not grow the table without end.
    if (!g_misses.contains(key) && g_misses.size() >= std::max(1, g_limits.maxTrackedNames))
        evictSome();
    Misses &m = g_misses[key];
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
