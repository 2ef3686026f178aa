// Preloaded into a start by the hand-over test. The first thread the program makes (the
// font configuration's load, made at the top of main()) runs nothing until the main
// thread joins it: a start that hands over joins it only on its way out, so the thread
// does all its work after the hand-over, as on a loaded machine that gave it no
// processor before then. When that thread reaches the font configuration it says so on
// standard error, so a test knows the moment was really made.
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <dlfcn.h>
#include <pthread.h>

namespace {
pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_joined = PTHREAD_COND_INITIALIZER;
bool g_made = false;
bool g_known = false;
pthread_t g_held;
bool g_letGo = false;

struct Start {
    void *(*routine)(void *);
    void *arg;
};

void *startWhenJoined(void *p)
{
    const Start start = *static_cast<Start *>(p);
    delete static_cast<Start *>(p);
    pthread_mutex_lock(&g_mutex);
    while (!g_letGo)
        pthread_cond_wait(&g_joined, &g_mutex);
    pthread_mutex_unlock(&g_mutex);
    return start.routine(start.arg);
}

bool isHeld(pthread_t thread)
{
    pthread_mutex_lock(&g_mutex);
    const bool held = g_known && pthread_equal(thread, g_held);
    pthread_mutex_unlock(&g_mutex);
    return held;
}
} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*routine)(void *), void *arg)
{
    static const auto real = reinterpret_cast<int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)>(
        dlsym(RTLD_NEXT, "pthread_create"));
    pthread_mutex_lock(&g_mutex);
    const bool first = !g_made;
    g_made = true;
    pthread_mutex_unlock(&g_mutex);
    if (!first)
        return real(thread, attr, routine, arg);
    auto *start = new Start{routine, arg};
    const int err = real(thread, attr, startWhenJoined, start);
    if (err != 0) {
        delete start;
        return err;
    }
    // Known before the caller has the id, so before anyone can join it.
    pthread_mutex_lock(&g_mutex);
    g_held = *thread;
    g_known = true;
    pthread_mutex_unlock(&g_mutex);
    return 0;
}

extern "C" int pthread_join(pthread_t thread, void **result)
{
    static const auto real = reinterpret_cast<int (*)(pthread_t, void **)>(dlsym(RTLD_NEXT, "pthread_join"));
    if (isHeld(thread)) {
        pthread_mutex_lock(&g_mutex);
        g_letGo = true;
        pthread_cond_broadcast(&g_joined);
        pthread_mutex_unlock(&g_mutex);
    }
    return real(thread, result);
}

extern "C" FcBool FcInit()
{
    static const auto real = reinterpret_cast<FcBool (*)()>(dlsym(RTLD_NEXT, "FcInit"));
    if (isHeld(pthread_self()))
        std::fputs("late-font-thread: loading once joined\n", stderr);
    return real();
}
