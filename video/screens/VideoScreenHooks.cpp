#include "video/screens/VideoScreenHooks.h"

namespace jr::video {

namespace {
DownloadChooserFactory &chooser()
{
    static DownloadChooserFactory f;
    return f;
}
ShareOpenClassHook &share()
{
    static ShareOpenClassHook h;
    return h;
}
} // namespace

void setDownloadChooserFactory(DownloadChooserFactory factory) { chooser() = std::move(factory); }
const DownloadChooserFactory &downloadChooserFactory() { return chooser(); }
void setShareOpenClassHook(ShareOpenClassHook hook) { share() = std::move(hook); }
const ShareOpenClassHook &shareOpenClassHook() { return share(); }

} // namespace jr::video
