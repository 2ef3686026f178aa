#pragma once

#include <QString>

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
    int maxTrackedNames = 20000;     // names whose misses are counted at once
};

void setLimits(const Limits &limits);
Limits limits();

// True when one more code may go to key now.
bool mayIssueCode(Db &db, const QString &key);

// Seconds the account must wait before its password is checked again; 0 = now.
int loginWaitSeconds(const QString &account);
void loginFailed(const QString &account);
void loginSucceeded(const QString &account);
// Forgets every failed login (limits stay).
void reset();

} // namespace throttle
} // namespace jr::server
