#include "app/FontConfigLoad.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace {
// Joined at exit too: a start that hands over to the running app leaves before any font.
struct Load {
    std::thread thread;
    ~Load()
    {
        if (thread.joinable())
            thread.join();
    }
};
Load g_load;
} // namespace

void startFontConfigLoad()
{
    if (g_load.thread.joinable())
        return;
    try {
        g_load.thread = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to spare: Qt loads it where it first needs it, as it would anyway.
    }
}

void finishFontConfigLoad()
{
    if (g_load.thread.joinable())
        g_load.thread.join();
}
