#include "settings/core/JRVersionItem.h"

#include "ui/core/JRStringCipher.h"

#include <QJsonValue>
#include <QUrl>

namespace {

// The value under the key when it is text; numbers as decimal; anything else nothing.
QString textAt(const QJsonObject &dict, const char *key)
{
    const QJsonValue v = dict.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    return QString();
}

} // namespace

JRVersionItem::JRVersionItem(const QJsonObject &dict)
    : VersionId(textAt(dict, "VersionId"))
    , VersionNum(textAt(dict, "VersionNum"))
    , ClientType(textAt(dict, "ClientType"))
    , IsUpdate(textAt(dict, "IsUpdate"))
    , LoadUrl(textAt(dict, "LoadUrl"))
{
    const QString encoded = textAt(dict, "Description");
    if (!encoded.isNull()) {
        const QByteArray bytes = QByteArray::fromBase64(JRStringDecodedReplace(encoded).toLatin1());
        const QString text = QString::fromUtf8(bytes);
        // Bytes that are not UTF-8 give no text rather than broken characters.
        Description = text.contains(QChar::ReplacementCharacter) || bytes.isEmpty() ? QString() : text;
    }
}

QString JRVersionItem::displayDescription() const
{
    QString text = Description;
    return text.replace(u'@', u'\n');
}

QString JRVersionItem::updateAddress(const QString &loadUrl)
{
    // A web address is opened as given: https must not turn into http.
    const QUrl given(loadUrl, QUrl::StrictMode);
    if (given.isValid() && (given.scheme() == QLatin1String("https") || given.scheme() == QLatin1String("http")))
        return loadUrl;
    const qsizetype at = loadUrl.lastIndexOf(QLatin1String("://"));
    const QString rest = at < 0 ? loadUrl : loadUrl.mid(at + 3);
    return QStringLiteral("http://") + rest;
}
