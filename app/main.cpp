#include "app/AppLauncher.h"

#include <sys/stat.h>

int main(int argc, char **argv)
{
    // Everything the app writes (profile, caches, downloads, logs) is the user's alone.
    ::umask(077);
    return runApplication(argc, argv);
}
