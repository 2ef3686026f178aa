/*
 * Puts QtKeychain's write, read and delete jobs behind the password-store interface. Each method
 * builds a job that deletes itself, turns off the insecure fallback, sets the key and passes the
 * job to runGuarded. runGuarded starts the job and runs the finishing lambda once, either on the
 * job's finished signal or from a timer after kJobTimeoutMs. The finishing lambda turns the job's
 * error state into the store's callback.
 */
#include "account/core/JRPasswordStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// Runs `finish` exactly once: when the job answers or when it has hung too long.
template <typename Job>
void runGuarded(Job *job, std::function<void(Job *, bool timedOut)> finish)
{
    // The two lambdas below share this flag, so whichever of the finished signal and the timeout
    // fires second does nothing.
    auto done = std::make_shared<bool>(false);
    auto once = [done, finish](Job *j, bool timedOut) {
        if (*done)
            return;
        *done = true;
        finish(j, timedOut);
    };
    QObject::connect(job, &QKeychain::Job::finished, job, [job, once] { once(job, false); });
    // The job deletes itself once it finishes, so the timer reaches it through a QPointer. A
    // timeout after the job is gone passes null, and the write and read lambdas count that as a
    // failure.
    QPointer<Job> guard(job);
    QTimer::singleShot(JRKeychainPasswordStore::kJobTimeoutMs, QCoreApplication::instance(), [guard, once] {
        once(guard.data(), true);
    });
    job->start();
}

} // namespace

JRKeychainPasswordStore::JRKeychainPasswordStore(const QString &service) : m_service(service) {}

void JRKeychainPasswordStore::write(const QString &key, const QString &password, WriteDone done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(password);
    runGuarded<QKeychain::WritePasswordJob>(job, [done](QKeychain::WritePasswordJob *j, bool timedOut) {
        if (done)
            done(!timedOut && j && j->error() == QKeychain::NoError);
    });
}

void JRKeychainPasswordStore::read(const QString &key, ReadDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    runGuarded<QKeychain::ReadPasswordJob>(job, [done](QKeychain::ReadPasswordJob *j, bool timedOut) {
        if (!done)
            return;
        if (timedOut || !j || j->error() != QKeychain::NoError)
            done(std::nullopt);
        else
            done(j->textData());
    });
}

void JRKeychainPasswordStore::remove(const QString &key, std::function<void()> done)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    runGuarded<QKeychain::DeletePasswordJob>(job, [done](QKeychain::DeletePasswordJob *, bool) {
        if (done)
            done();
    });
}
