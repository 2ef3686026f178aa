#pragma once

#include <QString>
#include <QStringList>

// Question texts arrive as base64 (papers) or as the swapped "encoded text"
// (error-book entries). Every view of the answering screens reads them through
// these functions, so a text is decoded one way everywhere.
namespace jr::answering {

// Undoes the character swap on the encoded text, then decodes base64 leniently
// (characters outside the alphabet are skipped). Empty when the bytes are not UTF-8.
// The swap is undone before decoding: a "%" in the decoded text is real text.
QString decodeQuestionText(const QString &encoded);

// Removes HTML tags and the three entities the server uses. A "<" that no ">"
// follows ends the filtering and the rest is kept as it stands.
QString filterHtmlTag(const QString &text);

// decodeQuestionText, then filterHtmlTag: what a page shows for a stem.
QString displayText(const QString &encoded);

// The analysis of several correct options: each comment decoded on its own, then
// joined, each as "     %@  ".
QString joinedAnalysis(const QStringList &encodedComments);

} // namespace jr::answering
