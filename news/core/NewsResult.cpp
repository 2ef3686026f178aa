/*
 * Builds and reads the Result maps that the news managers hand back. An empty map is success; an
 * "error" entry holds either text or a ClientError, and flag entries beside it mark ignored,
 * network-part-missing and outcome-unknown failures. failureOf turns a web-service result into
 * such a map. The reply helpers pull "Data" lists, first records and counts out of a reply once it
 * is converted to plain maps. Screens then read the map through displayText, failureReason and
 * changeOutcomeOf.
 */
#include "news/core/NewsResult.h"

#include <QJsonValue>

namespace jr::news {

QString errorText(const Result &r)
{
    const QVariant e = r.value(kErrorKey);
    // Only a QString counts here, so a ClientError in the same entry gives empty text; the
    // functions below rely on this to tell the two kinds apart.
    return e.typeId() == QMetaType::QString ? e.toString() : QString();
}

QString displayText(const Result &r, const QString &fallback)
{
    const QString text = errorText(r);
    if (!text.isEmpty())
        return text;
    const QVariant error = r.value(kErrorKey);
    // The ClientError's own shownWith chooses between its message and the fallback; any other
    // non-text error gets the fallback.
    if (error.metaType() == QMetaType::fromType<ClientError>())
        return error.value<ClientError>().error.shownWith(fallback);
    return fallback;
}

QString failureReason(const Result &r, const QString &fallback)
{
    const QString text = errorText(r);
    if (!text.isEmpty())
        return text;
    if (r.value(kErrorKey).metaType() == QMetaType::fromType<ClientError>()) {
        // Uses the client's raw message rather than shownWith, so a reason such as a lost
        // connection reaches the user even where displayText would show the fallback.
        const QString reason = r.value(kErrorKey).value<ClientError>().error.message;
        if (!reason.isEmpty())
            return reason;
    }
    return fallback;
}

Result failure(const QString &text)
{
    return {{kErrorKey, text}};
}

Result clientFailure(const jr::WebServiceError &error)
{
    return {{kErrorKey, QVariant::fromValue(ClientError{error, false})}};
}

bool isOutcomeUnknown(const Result &r)
{
    // failureOf sets this flag for a reply whose "Result" is neither "1" nor "0".
    if (r.value(kOutcomeUnknownKey).toBool())
        return true;
    const QVariant error = r.value(kErrorKey);
    if (error.metaType() != QMetaType::fromType<ClientError>())
        return false;
    const ClientError client = error.value<ClientError>();
    // A ClientError built by ignored() has ignored set, so a superseded request never counts as
    // unknown, whatever its error says.
    return !client.ignored && client.error.outcomeUnknown;
}

jr::ChangeOutcome changeOutcomeOf(const Result &r)
{
    if (isSuccess(r))
        return jr::ChangeOutcome::Done;
    return isOutcomeUnknown(r) ? jr::ChangeOutcome::Unknown : jr::ChangeOutcome::Refused;
}

Result ignored()
{
    // Stored as a ClientError, not text, so errorText is empty; callers test isIgnored and stay
    // silent.
    ClientError e{jr::WebServiceError::make(jr::WebServiceError::Transport, QStringLiteral("superseded")), true};
    return {{kErrorKey, QVariant::fromValue(e)}, {kIgnoredKey, true}};
}

std::optional<Result> failureOf(const jr::WebServiceResult &result, const QString &fixedText)
{
    // Without its network part the app can reach no server: said as text, so no
    // screen passes it off as the server's failure with its fixed message.
    if (!result.ok() && result.error().kind == jr::WebServiceError::NetworkModuleMissing) {
        Result missing = failure(result.error().message);
        missing.insert(kNetworkPartMissingKey, true);
        return missing;
    }
    // Every other client failure keeps its WebServiceError, whose outcomeUnknown bit later drives
    // isOutcomeUnknown.
    if (!result.ok())
        return clientFailure(result.error());
    const jr::WebServiceReply &reply = result.reply();
    const QString flag = reply.result();
    // Example: "1" gives nothing; "0" with ErrorMsg "  " gives fixedText, because a blank message
    // is trimmed away; "2" gives fixedText plus the outcome-unknown flag.
    if (flag == QLatin1String("1"))
        return std::nullopt;
    // A refusal without a message is still a failure; a flag that is neither "1" nor
    // "0" fails a read, and leaves a change's outcome unknown.
    if (flag == QLatin1String("0")) {
        const QJsonValue msg = reply.value(QStringLiteral("ErrorMsg"));
        if (msg.isString() && !msg.toString().trimmed().isEmpty())
            return failure(msg.toString());
        return failure(fixedText);
    }
    Result odd = failure(fixedText);
    odd.insert(kOutcomeUnknownKey, true);
    return odd;
}

QVariantMap replyMap(const jr::WebServiceResult &result)
{
    // A failed call yields an empty map, so the "Data" readers below see a reply with no "Data".
    return result.ok() ? result.reply().object().toVariantMap() : QVariantMap();
}

QVariantList dataList(const QVariantMap &reply)
{
    const QVariant data = reply.value(QStringLiteral("Data"));
    return data.typeId() == QMetaType::QVariantList ? data.toList() : QVariantList();
}

std::optional<QVariantList> pagedData(const QVariantMap &reply)
{
    const QVariant data = reply.value(QStringLiteral("Data"));
    // A missing or JSON-null "Data" is an empty page, not damage.
    if (!data.isValid() || data.isNull())
        return QVariantList();
    if (data.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = data.toList();
    // Only the first element is checked, so [{...}, 5] is still accepted.
    if (!list.isEmpty() && list.first().typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return list;
}

std::optional<QVariantMap> firstDataRecord(const QVariantMap &reply)
{
    const QVariantList list = dataList(reply);
    if (list.isEmpty() || list.first().typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return list.first().toMap();
}

quint32 countOf(const QVariant &value)
{
    bool ok = false;
    qlonglong n = 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        // Text is trimmed first: " 12 " gives 12, while "12a" fails and gives 0.
        n = value.toString().trimmed().toLongLong(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // Numbers go through double and truncate toward zero: 3.9 gives 3.
        n = qlonglong(value.toDouble(&ok));
        break;
    default:
        break;
    }
    if (!ok || n < 0)
        return 0;
    // Clamped rather than wrapped: 5000000000 gives 4294967295.
    return n > qlonglong(UINT32_MAX) ? UINT32_MAX : quint32(n);
}

} // namespace jr::news
