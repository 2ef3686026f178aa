// Preloaded into the program by the launch test: writes each font engine's lookup
// ("fc-match <ms> <family>") and each fallback search ("fc-sort <ms> <family>") to
// standard error, on the clock of the launch probe's moments, and passes it on.
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <ctime>
#include <dlfcn.h>

namespace {
double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void trace(const char *what, FcPattern *pattern)
{
    FcChar8 *family = nullptr;
    if (!pattern || FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch)
        family = nullptr;
    std::fprintf(stderr, "%s %.3f %s\n", what, monotonicMs(), family ? reinterpret_cast<const char *>(family) : "");
}
} // namespace

extern "C" FcPattern *FcFontMatch(FcConfig *config, FcPattern *pattern, FcResult *result)
{
    static const auto real =
        reinterpret_cast<FcPattern *(*)(FcConfig *, FcPattern *, FcResult *)>(dlsym(RTLD_NEXT, "FcFontMatch"));
    trace("fc-match", pattern);
    return real(config, pattern, result);
}

extern "C" FcFontSet *FcFontSort(FcConfig *config, FcPattern *pattern, FcBool trim, FcCharSet **charset,
                                 FcResult *result)
{
    static const auto real = reinterpret_cast<FcFontSet *(*)(FcConfig *, FcPattern *, FcBool, FcCharSet **, FcResult *)>(
        dlsym(RTLD_NEXT, "FcFontSort"));
    trace("fc-sort", pattern);
    return real(config, pattern, trim, charset, result);
}
