#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace jr {

// What a read of the server found of a change whose answer was lost.
enum class ChangeHeld {
    Made,    // the server holds it
    NotMade, // it does not
    Unknown, // the read could not tell (it failed too, or what it saw was not enough)
};

// The changes whose outcome is not known, by what they change (a key naming the user
// and the target, such as the article a comment is on) and what they asked for: marked
// as they go out and kept until an answer or a read says what became of them (a day at
// most). A second press with the same content then checks first
// whether the server holds the first, so nothing is stored twice.
//
// The marks are kept in a file of the app's data folder with the wall-clock time each
// change went out, so a start after a kill or a quit with a change out knows it as the
// run that sent it did. Each mark is on disk before its change goes. Main thread.
class LostChanges {
public:
    // A clock for the moment a change goes out, in milliseconds, never set back. Its
    // times mean nothing to another run of the app.
    static qint64 now();

    // The change of `what` to `content` goes out now: marked until forget() (a change
    // of `what` marked before is replaced). The moment, on now()'s clock.
    static qint64 sending(const QString &what, const QString &content);
    // The change of `what` to `content`, sent at `sentAt`, got no answer.
    static void note(const QString &what, const QString &content, qint64 sentAt);
    // How long ago the change of `what` to this content went out, while its outcome
    // is unknown; nothing when none is marked or the one marked asked for another content.
    static std::optional<qint64> pending(const QString &what, const QString &content);
    // Its outcome is known now (or a change to another content replaces it).
    static void forget(const QString &what);
    // A change sent at `sentAt` may still reach the server and be made: until then a
    // read that does not find it proves nothing (AFWebServiceClient::changeDeadlineMs).
    static bool mayStillArrive(qint64 sentAt);

    // The file: the app's data folder joined with the file name.
    static QString filePath();
    static inline const QString kFileName = QStringLiteral("lostChanges.json");

    // Called on the main thread when the file could not be read and was set aside (at
    // once for one set aside before it was given): the changes it held are not known.
    static void setSetAsideNotice(std::function<void()> show);
    // Called on the main thread when a mark could not be stored (the change goes all
    // the same); once, until one is stored again.
    static void setNotStoredNotice(std::function<void()> show);
};

} // namespace jr
