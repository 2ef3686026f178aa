#include "app/AppLauncher.h"
#include "app/FontConfigLoad.h"
#include "app/LaunchProbe.h"
#include "app/SessionBusAddress.h"
#include "platform/core/LaunchHeap.h"

#include <sys/stat.h>

int main(int argc, char **argv)
{
    markLaunch("main");
    jr::startLaunchHeap();
    startFontConfigLoad();
    // Everything the app writes (profile, caches, downloads, logs) is the user's alone.
    ::umask(077);
    startSessionBusLookup(argc, argv);
    return runApplication(argc, argv);
}
