#pragma once

// Connects the offline downloads to the rest of the app: where lessons download from,
// failure messages, the local file of a downloaded lesson, the downloads page of the
// online-study tab, the chooser of the video screen and the offline player.
void wireDownloads();
