#pragma once

namespace httplib {
class Server;
}

namespace jr::server {

// What the settings, sharing and store screens reach beyond the web services:
// - the social platforms the app shares to: /sns/<platform>/authorize grants a token
//   (and a nickname) for an app key, /sns/<platform>/post records a post made with a
//   token, /sns/posts lists the records, /sns/control sets how the next
//   authorisations answer (kept in the server's database);
// - the maker's home page (/Default.aspx), the update address of the version check
//   (/download/<name>) and the store's sample document (/store/docs/<name>.pdf).
void registerSettingsRoutes(httplib::Server &http);

} // namespace jr::server
