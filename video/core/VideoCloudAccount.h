#pragma once

#include <QString>

namespace jr::video {

// A video-cloud account: a user ID of 16 upper-case hex digits and its API key,
// read from the [videocloud] section of the configuration, never from the code.
struct VideoCloudAccount {
    QString userId;
    QString apiKey;

    // Lessons of bought classes and downloaded files.
    static VideoCloudAccount lessons();
    // Open classes.
    static VideoCloudAccount openClasses();
};

} // namespace jr::video
