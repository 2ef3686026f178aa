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

// The changes whose outcome is not known, each of them: who made it, what it changes
// (a key naming the user and the target, such as the article a comment is on) and what
// it asked for. Marked as it goes out and kept until an answer or a read says what
// became of it; another change of the same target is a record of its own. A second
// press with the same content then checks first whether the server holds the first,
// so nothing is stored twice.
//
// The marks are kept in a file of the app's data folder, so a start after a kill or a
// quit with a change out knows it as the run that sent it did. Each mark is on disk
// before its change goes. No clock drops a mark: a clock set back or forward, or a
// device asleep for days, proves nothing of what the server holds. Main thread.
class LostChanges {
public:
    // The device's clock since it started, in milliseconds, sleep included and never
    // set back: the time a change went out, for this run and any later one before the
    // device starts again.
    static qint64 now();

    // The change of `what` to `content` goes out now: marked until forget() (the mark of
    // the same change made before goes out first).
    static qint64 sending(const QString &what, const QString &content);
    // The change of `what` to `content`, sent at `sentAt`, got no answer: marked, as
    // sent then, unless it is marked already.
    static void note(const QString &what, const QString &content, qint64 sentAt);
    // How long ago the change of `what` to this content went out, while its outcome is
    // unknown; nothing when none is marked. For a mark of another start of the device
    // the wall clock says, and a time ahead of it counts as now.
    static std::optional<qint64> pending(const QString &what, const QString &content);
    // The outcome of the change of `what` to `content` is known now.
    static void forget(const QString &what, const QString &content);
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
