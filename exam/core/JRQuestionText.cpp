/*
 * Turns encoded question text into display text. decodeBase64 keeps only the base64 alphabet, pads
 * what is left to a multiple of four, decodes strictly and accepts only valid UTF-8, giving empty
 * text on any failure. decodeEncodedText first undoes the app's character swap through
 * JRStringDecodedReplace.
 */
#include "exam/core/JRQuestionText.h"

#include "ui/core/JRStringCipher.h"

#include <QByteArray>
#include <QStringDecoder>

namespace JRQuestionText {

QString decodeBase64(const QString &text)
{
    QByteArray alphabet;
    alphabet.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/')
            alphabet.append(char(u));
    }
    // One leftover character carries less than a byte: the text was not base64.
    if (alphabet.size() % 4 == 1)
        return QString(QStringLiteral(""));
    // Padding stands in for the "=" the filter dropped: six kept characters get two "=" to make
    // eight, and seven get one.
    while (alphabet.size() % 4)
        alphabet.append('=');
    // The strict decode fails on anything the filter let through that is still not valid base64,
    // and the text then comes back empty.
    const auto decoded = QByteArray::fromBase64Encoding(alphabet, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString(QStringLiteral(""));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString out = utf8.decode(*decoded);
    if (utf8.hasError())
        return QString(QStringLiteral(""));
    return out;
}

QString decodeEncodedText(const QString &text)
{
    return decodeBase64(JRStringDecodedReplace(text));
}

} // namespace JRQuestionText
