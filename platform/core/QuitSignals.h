#pragma once

namespace jr {

// SIGTERM (a logout, a shutdown), SIGINT and SIGHUP end the app the way its own quit
// does, so every store saves on the way out. A second one while it quits ends it at
// once. Call once the application object exists; the quit comes from its event loop.
void quitOnSignals();

} // namespace jr
