/*
 * Two server calls for the current user. The refresh stores the first record of a successful reply
 * in JRCenterInfo and notifies profile observers, but only when that user is still logged in. The
 * avatar upload sorts its reply with jr::changeOutcome into refused, unknown or done. It hands the
 * completion an address or an error and stores nothing.
 */
#include "account/core/JRUserManger.h"

#include "account/core/JRCenterInfo.h"
#include "net/AFWebServiceClient.h"

#include <QJsonArray>

void JRUserManger::getUserExtInfoWithUserId(const QString &userId, RefreshCompletion completion)
{
    AFWebServiceClient::sharedClient()->getUserExtInfoWithUserId(userId, [userId, completion](const jr::WebServiceResult &r) {
        std::optional<jr::WebServiceReply> answer;
        if (r.ok() && r.reply().result() == QLatin1String("1")) {
            const QJsonArray data = r.reply().data();
            // A success without a record carries nothing to store.
            if (!data.isEmpty() && data.first().isObject()) {
                JRCenterInfo &user = JRCenterInfo::sharedInstance();
                // The reply can arrive after a logout or a change of user. Storing it then would
                // write one user's record over another's, so answer stays nullopt and the caller
                // hears a failure.
                if (user.isLogin() && user.UserId() == userId) {
                    user.setUserInfosWithDict(data.first().toObject());
                    user.notifyProfileChanged();
                    answer = r.reply();
                }
            }
        }
        if (completion)
            completion(answer);
    });
}

void JRUserManger::upUserHeadImage(const QByteArray &imageData, AvatarCompletion completion)
{
    const QString userId = JRCenterInfo::sharedInstance().UserId();
    AFWebServiceClient::sharedClient()->updateUserAvatarWithUserId(userId, imageData, [completion](const jr::WebServiceResult &r) {
        if (!completion)
            return;
        if (!r.ok()) {
            completion(QString(), r.error());
            return;
        }
        switch (jr::changeOutcome(r)) {
        case jr::ChangeOutcome::Refused:
            completion(QString(), std::nullopt);
            return;
        case jr::ChangeOutcome::Unknown: {
            // Neither stored nor refused: the picture may be the avatar now.
            jr::WebServiceError odd = jr::WebServiceError::make(jr::WebServiceError::BadEnvelope, QStringLiteral("Result"));
            odd.sent = true;
            odd.outcomeUnknown = true;
            completion(QString(), odd);
            return;
        }
        case jr::ChangeOutcome::Done:
            break;
        }
        // A Done reply without a text Avatar member still counts as a success, with an empty
        // address.
        const QJsonValue avatar = r.reply().value(QStringLiteral("Avatar"));
        completion(avatar.isString() ? avatar.toString() : QString(), std::nullopt);
    });
}
