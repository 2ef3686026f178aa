#pragma once

class AppDelegate;

// Connects the settings, sharing and store screens to the rest of the app: the
// sharing platforms from the configuration, the article page's share button and
// the version alerts.
void wireSettings(AppDelegate &delegate);
