#pragma once

#include <QString>
#include <QVariant>

namespace jr::news {

// A reply value as the text a record keeps: strings unchanged, numbers and booleans
// in decimal, anything else (null, arrays, objects) as no value.
QString textOf(const QVariant &value);

// Server text of articles and comments ("_", "*", "%" for "+", "/", "=", then Base64
// of UTF-8). No value for no input or for text that does not decode.
QString decodeServerText(const QString &encoded);

} // namespace jr::news
