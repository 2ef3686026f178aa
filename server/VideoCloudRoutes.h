#pragma once

namespace httplib {
class Server;
}

namespace jr::server {

// The stand-in of the video cloud beside the web services:
//   /videocloud/playinfo?userid=U&videoid=V   JSON play information of a video the
//        database holds (open classes and lessons); an unknown id gets a failure status
//   /videocloud/media/<videoid>/<quality>.webm   the clip itself, with Range requests
//   /videocloud/__control/delay?ms=N          holds every later play-information reply N ms
//   /videocloud/__control/count               {"playinfo": requests so far}
//   /videocloud/__control/reply (POST body)   answers play information with that body
//                                             from now on; an empty body ends it
void registerVideoCloudRoutes(httplib::Server &http);

} // namespace jr::server
