#pragma once

#include "account/core/JRPasswordStore.h"

#include <QHash>

namespace jr::test {

// A keychain that is there: what a desktop with a running secret service offers.
// Counts writes so a test sees that nothing went elsewhere.
class MemoryPasswordStore : public JRPasswordStore {
public:
    void write(const QString &key, const QString &password, WriteDone done) override
    {
        entries.insert(key, password);
        ++writes;
        if (done)
            done(true);
    }
    void read(const QString &key, ReadDone done) override
    {
        if (done)
            done(entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt);
    }
    void remove(const QString &key, std::function<void()> done) override
    {
        entries.remove(key);
        if (done)
            done();
    }
    QHash<QString, QString> entries;
    int writes = 0;
};

// No keychain service: nothing can be stored.
class AbsentPasswordStore : public JRPasswordStore {
public:
    void write(const QString &, const QString &, WriteDone done) override { if (done) done(false); }
    void read(const QString &, ReadDone done) override { if (done) done(std::nullopt); }
    void remove(const QString &, std::function<void()> done) override { if (done) done(); }
};

} // namespace jr::test
