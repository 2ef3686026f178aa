#pragma once

namespace jr::video {

// Lets the players seek within a stream over HTTP (see StreamSeek.cpp). True when
// the media framework is loaded and the seek goes through this process's wrapper.
bool enableStreamSeeking();

} // namespace jr::video
