#pragma once

#include <QString>

#include <functional>

namespace jr::server {

class Db;

// Brakes on guessing: verification codes per target and time, and failed
// password checks per account. Tests change the limits through /__control/limits.
namespace throttle {

struct Limits {
    int codesPerTarget = 5;          // codes one phone, address or user may be sent ...
    int codeWindowSeconds = 3600;    // ... within this many seconds
    int freeLoginFailures = 5;       // misses before each further try must wait
    int maxLoginWaitSeconds = 300;   // the wait doubles per miss up to this
    int maxTrackedNames = 20000;     // made-up names whose misses are counted one by one
    int madeUpNamesPerMinute = 600;  // new made-up names counted one by one each minute;
                                     // past that they share one brake
};

void setLimits(const Limits &limits);
Limits limits();

// True when one more code may go to key now.
bool mayIssueCode(Db &db, const QString &key);

// Seconds the name must wait before a password is checked for it again; 0 = now.
// `known`: the name belongs to an account. Accounts are braked apart from made-up
// names, so no number of made-up names can free an account's wait.
int loginWaitSeconds(const QString &name, bool known);
void loginFailed(const QString &name, bool known);
void loginSucceeded(const QString &account);
// Forgets every failed login (limits stay).
void reset();

// Milliseconds since the epoch; tests replace it to step through waits.
void setClockForTesting(std::function<qint64()> clock);

} // namespace throttle
} // namespace jr::server
