#include "video/core/StreamSeek.h"

#include <dlfcn.h>

#include <cstdint>

// Qt Multimedia 6.4 on GStreamer seeks forward with an explicit end: the stream's
// duration. A demuxer reading a stream over HTTP (push mode) refuses any seek with
// an end, so a seek in a streamed lesson never lands. An end at the duration means
// "to the end", which is what no end says too: this wrapper of the framework's seek,
// exported from the executable so that it stands before the library's own, drops
// such an end and hands everything else on unchanged. The demuxer then seeks by a
// byte range on the stream itself.
namespace {

using SeekFn = int (*)(void *, double, int, int, int, int64_t, int, int64_t);
using DurationFn = int (*)(void *, int, int64_t *);

constexpr int kFormatTime = 3;   // GST_FORMAT_TIME
constexpr int kSeekTypeNone = 0; // GST_SEEK_TYPE_NONE
constexpr int kSeekTypeSet = 1;  // GST_SEEK_TYPE_SET

void *gstreamer()
{
    return dlopen("libgstreamer-1.0.so.0", RTLD_NOLOAD | RTLD_LAZY);
}

template <typename Fn>
Fn real(const char *name)
{
    void *lib = gstreamer();
    return lib ? reinterpret_cast<Fn>(dlsym(lib, name)) : nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int gst_element_seek(void *element, double rate, int format, int flags,
                                                                       int startType, int64_t start, int stopType,
                                                                       int64_t stop)
{
    static const SeekFn seek = real<SeekFn>("gst_element_seek");
    static const DurationFn duration = real<DurationFn>("gst_element_query_duration");
    if (!seek)
        return 0;
    if (rate > 0 && format == kFormatTime && stopType == kSeekTypeSet && duration) {
        int64_t total = -1;
        if (duration(element, kFormatTime, &total) && total == stop) {
            stopType = kSeekTypeNone;
            stop = -1;
        }
    }
    return seek(element, rate, format, flags, startType, start, stopType, stop);
}

namespace jr::video {

bool enableStreamSeeking()
{
    // The framework is loaded with the first media player; the wrapper is ours only
    // when the executable exports it (see the video library's link options).
    auto *mine = reinterpret_cast<void *>(&gst_element_seek);
    auto *global = dlsym(RTLD_DEFAULT, "gst_element_seek");
    return global == mine;
}

} // namespace jr::video
