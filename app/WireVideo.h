#pragma once

// Connects the video screens with the screens that open them: a class or a lesson
// tap opens the streaming screen (the push route of "Type" "2" does so already);
// the open class's share button opens the share sheet.
void wireVideo();
