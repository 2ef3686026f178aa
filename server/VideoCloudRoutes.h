#pragma once

#include <functional>

namespace httplib {
class Server;
struct Request;
}

namespace jr::server {

// The stand-in of the video cloud beside the web services:
//   /videocloud/playinfo?userid=U&videoid=V   JSON play information of a video the
//        database holds (open classes and lessons); an unknown id gets a failure status
//   /videocloud/media/<videoid>/<quality>.webm   the clip itself, with Range and If-Range
//                                             requests, an ETag of its version and, for a
//                                             long one, Last-Modified: when it was made
//   POST /videocloud/__control/delay?ms=N     holds every later play-information reply N ms
//   /videocloud/__control/count               {"playinfo": requests so far}
//   POST /videocloud/__control/long?video=V&seconds=S[&bytes=N][&version=K]   V's media
//                                             becomes a lesson of about S seconds and N bytes,
//                                             made from its clip on request: {"size","durationMs"};
//                                             version K (0-255) pads it with other bytes, the
//                                             same length; seconds=0 gives V its plain clip again
//   /videocloud/__control/served?video=V      {"requests","bytes","starts"}: what was sent
//                                             of V's media (starts: each request's first
//                                             byte, -1 without a Range)
//   /videocloud/__control/reply (POST body)   answers play information with that body
//                                             from now on; an empty body ends it
// The test controls answer only requests that `controlAllowed` lets through (the
// server's control token, a local host); changes are POST.
void registerVideoCloudRoutes(httplib::Server &http, std::function<bool(const httplib::Request &)> controlAllowed);

} // namespace jr::server
