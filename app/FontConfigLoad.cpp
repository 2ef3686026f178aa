#include "app/FontConfigLoad.h"

#include "platform/core/LaunchHeap.h"

#include <fontconfig/fontconfig.h>

#include <pthread.h>
#include <sched.h>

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

// The scheduler tends to queue a new thread on its creator's processor, where it
// waits out the main thread's time slice (0.5-2 ms measured) and then takes turns
// with it (the main thread then waited up to 7 ms for its processor): the load
// goes to the other processors, to really run beside.
void keepOffThisProcessor(std::thread &thread)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = sched_getcpu();
    if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(here, &allowed)
        || CPU_COUNT(&allowed) < 2)
        return;
    CPU_CLR(here, &allowed);
    pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
}
} // namespace

void startFontConfigLoad()
{
    if (g_load.thread.joinable())
        return;
    try {
        g_load.thread = std::thread([] {
            jr::launchHeapForThisThread();
            FcInit();
        });
        keepOffThisProcessor(g_load.thread);
    } catch (const std::system_error &) {
        // No thread to spare: Qt loads it where it first needs it, as it would anyway.
    }
}

void finishFontConfigLoad()
{
    if (g_load.thread.joinable())
        g_load.thread.join();
}
