#pragma once

#include <QString>
#include <QString>

namespace jr {

// What became of a change (done, refused, or not known) settled while the user who
// made it was not the one logged in: nobody was told then. Kept on disk for that
// user alone, in the words that would have been shown, until their next login takes
// them to be told. Main thread.
class HeldOutcomes {
public:
    // The outcome in `text` is kept for `userId`, after those kept before.
    static void keep(const QString &userId, const QString &text);
    // The oldest outcome kept for `userId`, taken off the record; empty when none is.
    // One at a time: those not told yet stay on the record through a quit.
    static QString takeFirst(const QString &userId);

    // The file: the app's data folder joined with the file name.
    static QString filePath();
    static inline const QString kFileName = QStringLiteral("heldOutcomes.json");
};

} // namespace jr
