/*
 * Turns reply values into the text a record keeps, and decodes the encoded text the server sends
 * for articles and comments; both hand back a null QString when there is nothing to give.
 */
#include "news/core/NewsText.h"

#include "ui/core/JRStringCipher.h"

namespace jr::news {

QString textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return value.toString();
    default:
        return QString();
    }
}

QString decodeServerText(const QString &encoded)
{
    if (encoded.isNull())
        return QString();
    const QString decoded = JRStringCipher::decodeText(encoded);
    // An empty decode is also made null, so callers see one "no value" for both undecodable and
    // empty input.
    return decoded.isEmpty() ? QString() : decoded;
}

} // namespace jr::news
