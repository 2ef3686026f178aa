#pragma once

#include <atomic>

namespace jr::video {

// The one process-wide once-only flag of the streaming screens: the play URLs are
// asked for once per showing and per lesson. tryMark() answers true once after each reset.
class PlayUrlsOnceToken {
public:
    static bool tryMark() { return !flag().exchange(true); }
    static void reset() { flag().store(false); }
    static bool isMarked() { return flag().load(); }

private:
    static std::atomic<bool> &flag()
    {
        static std::atomic<bool> marked{false};
        return marked;
    }
};

} // namespace jr::video
