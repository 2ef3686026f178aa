#pragma once

#include "net/WebServiceReply.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Server operations on the logged-in user that have no screen of their own:
// the refresh of the extended profile and the avatar upload.
class JRUserManger {
public:
    using RefreshCompletion = std::function<void(const std::optional<jr::WebServiceReply> &reply)>;
    // address: the new avatar address, empty on any failure; error: the transport error, if one came,
    // or one of unknown outcome for a "Result" that is neither "1" nor "0".
    using AvatarCompletion = std::function<void(const QString &address, const std::optional<jr::WebServiceError> &error)>;

    // Fetches the extended record (GetUserExtInfo) and stores it in the logged-in user;
    // the completion runs once on the main thread with the reply on success, nullopt
    // otherwise. A reply that arrives after the user logged out or changed is not stored.
    static void getUserExtInfoWithUserId(const QString &userId, RefreshCompletion completion);

    // Uploads image bytes (UpUserHeadImage) for the logged-in user; stores nothing.
    static void upUserHeadImage(const QByteArray &imageData, AvatarCompletion completion);
};
