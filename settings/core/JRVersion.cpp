#include "settings/core/JRVersion.h"

JRVersion &JRVersion::sharedInstance()
{
    static JRVersion version;
    return version;
}

void JRVersion::updateCheck()
{
    // The server's version method is not wired yet; the check only counts itself.
    m_checks.fetch_add(1);
}
