#pragma once

#include <QString>

namespace jr::video {

// A comment counts as blank when nothing but white space is left: blanks, tabs,
// line breaks and full-width spaces alike.
inline bool isBlankCommentText(const QString &text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace jr::video
