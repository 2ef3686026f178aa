#pragma once

#include <QString>

// Decoding of the question texts for the views. The base64 reader skips every
// character outside the alphabet ("=", spaces and the swapped "_", "*", "%"
// included) and gives empty text for input that is not base64 or whose bytes
// are not UTF-8 -- never partly decoded text.
namespace JRQuestionText {

// base64 alone (the result list).
QString decodeBase64(const QString &text);
// The swap undone, then base64 (product names and the other encoded texts of the app).
QString decodeEncodedText(const QString &text);

} // namespace JRQuestionText
