#pragma once

#include <functional>

namespace jr {

// A word a store may need to say before any screen can say it (a damaged file set
// aside at launch): told on the main thread, and kept until a screen gives the way
// to say it.
class HeldNotice {
public:
    // From any thread: says it now on the main thread, or keeps it for setShow.
    void tell();
    // Main thread: the way to say it from now on; says a kept one at once.
    void setShow(std::function<void()> show);

private:
    std::function<void()> m_show;
    bool m_pending = false;
};

} // namespace jr
