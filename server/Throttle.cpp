#include "server/Throttle.h"

#include "server/ServerDb.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <functional>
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
std::function<qint64()> g_clock;
// Accounts: as many as there are users, so never evicted.
QHash<QString, Misses> g_accounts;
// Made-up names, bounded by count and by how many may join per minute.
QHash<QString, Misses> g_madeUp;
// The brake shared by made-up names past the minute's allowance.
Misses g_overflow;
qint64 g_windowStart = 0;
int g_joinedInWindow = 0;

qint64 nowMs() { return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch(); }

qint64 waitMs(const Misses &m, const Limits &l)
{
    const int over = m.count - l.freeLoginFailures + 1;
    if (over <= 0)
        return 0;
    const qint64 wait = qMin(qint64(l.maxLoginWaitSeconds) * 1000, qint64(1000) << qMin(over - 1, 20));
    return qMax<qint64>(0, m.last + wait - nowMs());
}

int toSeconds(qint64 ms) { return int((ms + 999) / 1000); }

// Makes room for a new made-up name. Names that have not reached the brake go
// first and the oldest miss before a newer one; a tenth goes at once, so a flood
// does not pay for a sort on every miss.
void evictSome()
{
    std::vector<std::pair<std::pair<bool, qint64>, QString>> order;
    order.reserve(size_t(g_madeUp.size()));
    for (auto it = g_madeUp.cbegin(); it != g_madeUp.cend(); ++it)
        order.push_back({{it->count >= g_limits.freeLoginFailures, it->last}, it.key()});
    const size_t cut = std::max<size_t>(1, order.size() / 10);
    std::nth_element(order.begin(), order.begin() + qsizetype(cut - 1), order.end());
    for (size_t i = 0; i < cut; ++i)
        g_madeUp.remove(order[i].second);
}

void miss(Misses &m)
{
    ++m.count;
    m.last = nowMs();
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

int loginWaitSeconds(const QString &name, bool known)
{
    std::lock_guard lock(g_mutex);
    const QString key = name.toLower();
    if (known) {
        const auto it = g_accounts.constFind(key);
        return it == g_accounts.cend() ? 0 : toSeconds(waitMs(*it, g_limits));
    }
    const auto it = g_madeUp.constFind(key);
    return toSeconds(waitMs(it == g_madeUp.cend() ? g_overflow : *it, g_limits));
}

void loginFailed(const QString &name, bool known)
{
    std::lock_guard lock(g_mutex);
    const QString key = name.toLower();
    if (known) {
        miss(g_accounts[key]);
        return;
    }
    if (auto it = g_madeUp.find(key); it != g_madeUp.end()) {
        miss(*it);
        return;
    }
    const qint64 now = nowMs();
    if (now - g_windowStart >= 60000) {
        g_windowStart = now;
        g_joinedInWindow = 0;
    }
    if (g_joinedInWindow >= g_limits.madeUpNamesPerMinute) {
        miss(g_overflow);
        return;
    }
    ++g_joinedInWindow;
    if (g_madeUp.size() >= std::max(1, g_limits.maxTrackedNames))
        evictSome();
    miss(g_madeUp[key]);
}

void loginSucceeded(const QString &account)
{
    std::lock_guard lock(g_mutex);
    g_accounts.remove(account.toLower());
}

void reset()
{
    std::lock_guard lock(g_mutex);
    g_accounts.clear();
    g_madeUp.clear();
    g_overflow = Misses();
    g_windowStart = 0;
    g_joinedInWindow = 0;
}

void setClockForTesting(std::function<qint64()> clock)
{
    std::lock_guard lock(g_mutex);
    g_clock = std::move(clock);
}

} // namespace jr::server::throttle
