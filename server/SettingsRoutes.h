#pragma once

#include <functional>

namespace httplib {
class Server;
struct Request;
}

namespace jr::server {

// What the settings, sharing and store screens reach beyond the web services:
// - the social platforms the app shares to: POST /sns/<platform>/authorize grants a
//   token (and a nickname) for an app key, POST /sns/<platform>/post records a post
//   made with a token; the tests' GET /sns/posts lists the records and their
//   POST /sns/control [deny=1&nickname=N&delay=ms] sets how the next authorisations
//   answer (and how late, up to 60 s).
//   The tests' calls answer only what `controlAllowed` lets through (the control
//   token, a local host, no foreign origin); an authorisation only what `localCaller`
//   lets through (a local host, no foreign origin), so a web page cannot mint tokens;
// - the maker's home page (/Default.aspx), the update address of the version check
//   (/download/<name>) and the store's sample document (/store/docs/<name>.pdf).
void registerSettingsRoutes(httplib::Server &http, std::function<bool(const httplib::Request &)> controlAllowed,
                            std::function<bool(const httplib::Request &)> localCaller);

} // namespace jr::server
