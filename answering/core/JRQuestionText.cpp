/*
 * Turns the stored question strings into display text. The swap is undone and the result filtered
 * down to the base64 alphabet, then decoded as base64 and checked as strict UTF-8. Tag stripping
 * is a separate pass, so displayText runs the two in order. joinedAnalysis decodes each comment on
 * its own.
 */
#include "answering/core/JRQuestionText.h"

#include "ui/core/JRStringCipher.h"

#include <QByteArray>
#include <QStringDecoder>

namespace jr::answering {

QString decodeQuestionText(const QString &encoded)
{
    if (encoded.isEmpty())
        return {};
    // Skips everything outside the alphabet, "=" padding and spaces included.
    QByteArray clean;
    // The replacement runs on the whole string first, so the filter below judges the characters it
    // produces, not the swapped ones.
    const QByteArray raw = JRStringDecodedReplace(encoded).toLatin1();
    clean.reserve(raw.size());
    for (char c : raw) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/')
            clean.append(c);
    }
    const QByteArray bytes = QByteArray::fromBase64(clean);
    // Stateless means nothing is carried over between calls, so any invalid byte sequence is seen
    // in this one call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Bad UTF-8 yields an empty string, which displayText treats the same as empty input.
    if (decoder.hasError())
        return {};
    return text;
}

QString filterHtmlTag(const QString &text)
{
    if (text.isNull())
        return {};
    QString t = text;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = t.indexOf(QLatin1Char('<'), from);
        if (open < 0)
            break;
        const qsizetype close = t.indexOf(QLatin1Char('>'), open);
        if (close < 0)
            break; // an unclosed "<" and what follows stay
        t.remove(open, close - open + 1);
        // Search resumes at the removed tag's start, where the following text now sits: "a<b>c<d>"
        // becomes "ac<d>", then "ac".
        from = open;
    }
    // Entities are replaced only after tags are gone; "&nbsp;" becomes four spaces.
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral("    "));
    t.replace(QStringLiteral("&ldquo;"), QString(QChar(0x201C)));
    t.replace(QStringLiteral("&rdquo;"), QString(QChar(0x201D)));
    return t;
}

QString displayText(const QString &encoded)
{
    const QString decoded = decodeQuestionText(encoded);
    return decoded.isEmpty() ? QString() : filterHtmlTag(decoded);
}

QString joinedAnalysis(const QStringList &encodedComments)
{
    QString out;
    for (const QString &c : encodedComments)
        out += QStringLiteral("     ") + decodeQuestionText(c) + QStringLiteral("  ");
    return out;
}

} // namespace jr::answering
