/*
 * Wraps the shared web-service client's version and feedback requests and turns each reply into
 * the managers' convention: an empty optional on success, otherwise an {"error": ...} map. The
 * version request also keeps the first returned record in the manager, which isUpdate, needUpdate
 * and versionItem read afterwards. The feedback request is static and keeps nothing.
 */
#include "settings/core/JRSettingManger.h"

#include "net/AFWebServiceClient.h"

#include <QPointer>

namespace {

// A transport failure carries the WebServiceError itself, and a "Result" of "0" carries the
// server's message. Any other Result, including one that is neither "0" nor "1", counts as success
// here.
std::optional<QVariantMap> errorOf(const jr::WebServiceResult &result)
{
    if (!result.ok())
        return QVariantMap{{QStringLiteral("error"), QVariant::fromValue(result.error())}};
    if (result.reply().result() == QLatin1String("0"))
        return QVariantMap{{QStringLiteral("error"), result.reply().errorMsg()}};
    return std::nullopt;
}

} // namespace

void JRSettingManger::existsNewVersionWithVersionNum(const QString &versionNum, CompleteBlock completeBlock)
{
    AFWebServiceClient::sharedClient()->existsNewVersionWithVersionNum(
        versionNum, [this, completeBlock](const jr::WebServiceResult &result) {
            if (auto error = errorOf(result)) {
                completeBlock(error);
                return;
            }
            const QJsonArray data = result.reply().data();
            // Every reply that errorOf lets through stores a record, an empty one when "Data" is
            // empty, so needUpdate turns true even then; only the first record is read.
            m_versionItem = JRVersionItem(data.isEmpty() ? QJsonObject() : data.first().toObject());
            completeBlock(std::nullopt);
        });
}

bool JRSettingManger::isUpdate() const
{
    return m_versionItem && m_versionItem->IsUpdate == QLatin1String("True");
}

void JRSettingManger::insertSuggestWithLinkType(const QString &linkType, const QString &linkMethod, const QString &userId,
                                                const QString &suggestContent, CompleteBlock completeBlock)
{
    AFWebServiceClient::sharedClient()->insertSuggestWithLinkType(
        linkType, linkMethod, userId, suggestContent, [completeBlock](const jr::WebServiceResult &result) {
            // Unlike errorOf, only "1" counts as success here; "0" and any other code each end in
            // an error below.
            if (!result.ok()) {
                completeBlock(QVariantMap{{QStringLiteral("error"), QVariant::fromValue(result.error())}});
                return;
            }
            const QString code = result.reply().result();
            if (code == QLatin1String("1")) {
                completeBlock(std::nullopt);
                return;
            }
            // A verdict that is neither: the feedback may have been stored.
            if (code != QLatin1String("0")) {
                jr::WebServiceError odd = jr::WebServiceError::make(jr::WebServiceError::BadEnvelope,
                                                                    QStringLiteral("Result"));
                // sent and outcomeUnknown mark that the request reached the server but its effect
                // cannot be told from the reply.
                odd.sent = true;
                odd.outcomeUnknown = true;
                completeBlock(QVariantMap{{QStringLiteral("error"), QVariant::fromValue(odd)}});
                return;
            }
            // Only a refusal that says why is shown as text; a silent one is a failure
            // all the same.
            const QString message = result.reply().errorMsg();
            if (!message.trimmed().isEmpty())
                completeBlock(QVariantMap{{QStringLiteral("error"), message}});
            else
                completeBlock(QVariantMap{{QStringLiteral("error"), result.reply().object()}});
        });
}
