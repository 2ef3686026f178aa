/*
 * Turns a six-digit hex colour text into an opaque QColor: the text is trimmed and upper-cased, an
 * optional "0X" and then "#" prefix are removed, and each two-digit pair becomes one channel
 * scaled to 0-1, e.g. "26" gives 38/255, about 0.149.
 */
#include "ui/core/JRColor.h"

namespace {
// Reads hex digits from the start of the pair, stopping at the first that is not one.
int leadingHex(QStringView pair)
{
    int value = 0;
    for (QChar c : pair) {
        int digit = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}
}

QColor colorWithHexString(const QString &hex)
{
    QString s = hex.trimmed().toUpper();
    if (s.size() < 6)
        return QColor(0, 0, 0);
    if (s.startsWith(QLatin1String("0X")))
        s.remove(0, 2);
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    // Checked again after the prefixes go: "#FFF" fails the size test above, "0X#FFF" passes it
    // and fails here.
    if (s.size() != 6)
        return QColor(0, 0, 0);
    const QStringView v(s);
    QColor color;
    color.setRgbF(float(leadingHex(v.mid(0, 2)) / 255.0), float(leadingHex(v.mid(2, 2)) / 255.0),
                  float(leadingHex(v.mid(4, 2)) / 255.0), 1.0f);
    return color;
}
