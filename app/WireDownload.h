#pragma once

// Connects the offline downloads to the rest of the app: failure messages, the local
// file of a downloaded lesson for the course screens.
void wireDownloads();
