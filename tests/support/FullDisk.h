#pragma once

// While one lives, no file of this process grows past `bytes`: every write beyond
// fails as on a volume without room (EFBIG, where a full volume says ENOSPC), for
// root too, and without a volume of its own. Other processes (the stand-in) write
// as before. Lifted by lift() or at the end of its scope.
#include <csignal>

#include <sys/resource.h>

namespace jr::test {

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes = 0)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // The write fails instead of the process being killed.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_on = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk() { lift(); }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isOn() const { return m_on; }
    void lift()
    {
        if (m_on)
            ::setrlimit(RLIMIT_FSIZE, &m_before);
        m_on = false;
    }

private:
    struct rlimit m_before {};
    bool m_on = false;
};

} // namespace jr::test
