#pragma once

#include "news/core/ConsultingItem.h"
#include "ui/widgets/JRChangeOutcome.h"

#include <functional>

class JRBaseController;
class JRCommentToolBar;

namespace jr::news {

// The send step shared by the article page and the comment list. The text of the
// bar is what gets posted, exactly as typed. Nobody logged in: the login screen is
// pushed (back to this screen after a login) and nothing is sent. A text of nothing
// but blanks is refused with "请输入评论". While the post is on its way the bar's
// send button stays disabled, so one press sends one comment. On success the article's
// comment count grows by one and `posted` runs; a failure shows the server's text or
// "发表评论失败！" and leaves the text in the open bar. A post whose answer was lost is
// looked for in the list and told as what the server holds; while that cannot be
// told, the same text sent again is looked for first.
void sendComment(JRBaseController *screen, JRCommentToolBar *bar, const ConsultingItemPtr &item,
                 std::function<void()> posted);

// Whether a text counts as empty for sending: nothing left once the blanks (U+0020)
// are taken out. Line breaks and other white space count as text.
bool isBlankComment(const QString &text);

// How a comment whose answer was lost is told (the article's and the class's alike).
JRChangeOutcome::Texts lostCommentTexts();

} // namespace jr::news
