/*
 * Keeps each hook in a function-local static, so a setter replaces it and a getter returns a
 * reference that also sees later sets; an unset hook is an empty std::function.
 */
#include "video/screens/VideoScreenHooks.h"

namespace jr::video {

namespace {
DownloadChooserHook &chooser()
{
    static DownloadChooserHook f;
    return f;
}
ShareOpenClassHook &share()
{
    static ShareOpenClassHook h;
    return h;
}
} // namespace

void setDownloadChooserHook(DownloadChooserHook hook) { chooser() = std::move(hook); }
const DownloadChooserHook &downloadChooserHook() { return chooser(); }
void setShareOpenClassHook(ShareOpenClassHook hook) { share() = std::move(hook); }
const ShareOpenClassHook &shareOpenClassHook() { return share(); }

} // namespace jr::video
