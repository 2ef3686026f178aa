#pragma once

#include <QString>

#include <optional>

namespace jr {

// What a read of the server found of a change whose answer was lost.
enum class ChangeHeld {
    Made,    // the server holds it
    NotMade, // it does not
    Unknown, // the read could not tell (it failed too, or what it saw was not enough)
};

// The changes whose answer was lost after they went out, for the run of the app: by
// what they change (a key naming the user and the target, such as the article a
// comment is on) and what they asked for. A second press with the same content then
// checks first whether the server holds the first, so nothing is stored twice.
// Main thread.
class LostChanges {
public:
    // A clock for the moment a change goes out, in milliseconds, never set back.
    static qint64 now();

    // The change of `what` to `content`, sent at `sentAt`, got no answer.
    static void note(const QString &what, const QString &content, qint64 sentAt);
    // How long ago the change of `what` to this content went out, while its outcome
    // is unknown; nothing when none is noted or the one noted asked for another content.
    static std::optional<qint64> pending(const QString &what, const QString &content);
    // Its outcome is known now (or a change to another content replaces it).
    static void forget(const QString &what);
    // A change sent at `sentAt` may still reach the server and be made: until then a
    // read that does not find it proves nothing (AFWebServiceClient::changeDeadlineMs).
    static bool mayStillArrive(qint64 sentAt);
};

} // namespace jr
