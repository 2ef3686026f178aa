#pragma once

#include <atomic>

// The silent version check. updateCheck() may be called from any thread; it
// reports nothing to its caller.
class JRVersion {
public:
    static JRVersion &sharedInstance();
    void updateCheck();
    // How often a check was started (diagnostics, tests).
    int updateCheckCount() const { return m_checks.load(); }

private:
    JRVersion() = default;
    std::atomic<int> m_checks{0};
};
