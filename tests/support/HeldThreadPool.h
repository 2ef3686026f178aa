#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace jr::test {

// Every thread of Qt's global pool kept busy, each for up to `ms` or until this goes:
// work handed to the pool meanwhile waits its turn, and so does whoever waits for it.
class HeldThreadPool {
public:
    explicit HeldThreadPool(int ms) : m_pool(QThreadPool::globalInstance()), m_count(m_pool->maxThreadCount())
    {
        for (int i = 0; i < m_count; ++i) {
            m_pool->start([this, ms] {
                m_holding.release();
                m_release.tryAcquire(1, ms);
            });
        }
    }
    ~HeldThreadPool()
    {
        m_release.release(m_count);
        m_pool->waitForDone();
    }
    HeldThreadPool(const HeldThreadPool &) = delete;
    HeldThreadPool &operator=(const HeldThreadPool &) = delete;

    // True once every thread is held.
    bool holding() { return m_holding.tryAcquire(m_count, 20000); }

private:
    QThreadPool *m_pool;
    int m_count;
    QSemaphore m_holding;
    QSemaphore m_release;
};

} // namespace jr::test
