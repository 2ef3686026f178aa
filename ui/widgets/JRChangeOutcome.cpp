/*
 * Routes the outcome of a change whose answer was lost, given the place and owner it belongs to.
 * The private helpers decide three things: whether text replaces the HUD (screen shows) or goes
 * out as a toast, whether the change still belongs to the logged-in user, and whether a "not made"
 * read is really settled. confirmLost and tellUnknown note the change in jr::LostChanges, and
 * tellRead forgets it once the outcome is settled. sendOnce checks that record before sending and
 * asks through an alert when unsure. Texts for a user who has gone are kept in jr::HeldOutcomes;
 * tellHeld later plays them back one toast at a time, chained by timers and guarded by g_telling.
 */
#include "ui/widgets/JRChangeOutcome.h"

#include "net/HeldOutcomes.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ProgressHUD.h"

#include <QTimer>

namespace JRChangeOutcome {

namespace {

// All four must hold: the screen still exists and is visible, the HUD's view still exists, and
// onIt is absent or returns true.
bool shows(const Place &place)
{
    return place.screen && place.screen->isVisible() && place.hudView && (!place.onIt || place.onIt());
}

// With no theirs predicate set, the change always counts as the current user's.
bool isTheirs(const Place &place)
{
    return !place.theirs || place.theirs();
}

// Its user has gone: the HUD goes without a word.
void quietly(const JRHUDManager::Handle &hud, const Block &release)
{
    // Dismisses with no text; release runs at once, not after any delay.
    JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
    if (release)
        release();
}

// In place of the HUD while its screen shows; else a toast where the user is, with
// the detail, which says what to do now. `then` follows the text as a result's block does.
void say(const JRHUDManager::Handle &hud, const Place &place, const QString &title, const QString &detail,
         double seconds, Block then, const QString &subject = {})
{
    JRHUDManager *manager = JRHUDManager::sharedInstance();
    // The text replaces the HUD only while that HUD is up and the place shows. Otherwise the HUD
    // goes silently and a toast joins subject, title and detail: subject "昵称", title "修改成功" and no
    // detail give "昵称修改成功".
    if (hud.isUp() && shows(place)) {
        manager->progressHUDDismiss(hud, true, seconds, nullptr, jr::ProgressHUD::Text, title, detail,
                                    std::move(then));
        return;
    }
    manager->progressHUDDismiss(hud);
    const QString named = subject + title;
    JRHUDManager::totastOnView(nullptr, detail.isEmpty() ? named : named + QString::fromUtf8("，") + detail,
                               seconds);
    // On the toast path, then is scheduled kResultDelay later on a timer owned by the manager,
    // whatever seconds is.
    if (then)
        QTimer::singleShot(int(JRHUDManager::kResultDelay * 1000), manager, std::move(then));
}

// Not found, while the change may still reach the server and be made there: nothing
// is settled yet.
jr::ChangeHeld settled(jr::ChangeHeld held, qint64 sentAt)
{
    // Made and Unknown pass through unchanged; NotMade counts as Unknown while the change may
    // still reach the server.
    if (held == jr::ChangeHeld::NotMade && jr::LostChanges::mayStillArrive(sentAt))
        return jr::ChangeHeld::Unknown;
    return held;
}

void tellRead(const JRHUDManager::Handle &hud, const Place &place, const Texts &texts, const QString &what,
              const QString &content, jr::ChangeHeld held, const Block &made, const Block &notMade,
              const Block &unsure)
{
    // The record is dropped only once the outcome is settled. An Unknown keeps it, so a later
    // sendOnce finds it pending.
    if (held != jr::ChangeHeld::Unknown)
        jr::LostChanges::forget(what, content);
    if (!isTheirs(place)) {
        // For a user who has gone, the owner is left the text a toast would have carried, and only
        // unsure runs; made and notMade never do.
        keepForOwner(place, held == jr::ChangeHeld::Made      ? texts.subject + texts.made
                            : held == jr::ChangeHeld::NotMade ? texts.subject + texts.notMade
                                                              : unknownText(texts));
        quietly(hud, unsure);
        return;
    }
    switch (held) {
    case jr::ChangeHeld::Made:
        say(hud, place, texts.made, QString(), JRHUDManager::kResultDelay, made, texts.subject);
        return;
    case jr::ChangeHeld::NotMade:
        say(hud, place, texts.notMade, QString(), JRHUDManager::kResultDelay, notMade, texts.subject);
        return;
    case jr::ChangeHeld::Unknown:
        say(hud, place, texts.unknown, texts.later, JRHUDManager::kReasonDelay, unsure, texts.subject);
        return;
    }
}

// The first may have been made: the same goes out again only when the user says so.
void ask(const JRHUDManager::Handle &hud, const Place &place, const Texts &texts, const QString &what,
         const QString &content, Send send, Block unsure)
{
    // With no visible place to ask on, or a user who has gone, the outcome is told as Unknown,
    // which keeps the record.
    if (!shows(place) || !isTheirs(place)) {
        tellRead(hud, place, texts, what, content, jr::ChangeHeld::Unknown, {}, {}, unsure);
        return;
    }
    JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
    auto *alert = new jr::AlertView(texts.askTitle, texts.askMessage, QString::fromUtf8("取消"), {texts.askAgain},
                                    [place, texts, what, content, send = std::move(send),
                                     unsure = std::move(unsure)](jr::AlertView *, int index) {
                                        // Only index 1 sends, and only if the place still shows
                                        // and the change is still the user's; anything else runs
                                        // unsure.
                                        if (index != 1 || !shows(place) || !isTheirs(place)) {
                                            if (unsure)
                                                unsure();
                                            return;
                                        }
                                        // Forgotten before resending, over a new HUD, since the
                                        // old one was dismissed before the alert.
                                        jr::LostChanges::forget(what, content);
                                        send(JRHUDManager::sharedInstance()->progressHUDOnView(
                                            place.hudView, nullptr, 0, texts.sending, QString()));
                                    });
    alert->show();
}

} // namespace

QString named(const JRHUDManager::Handle &hud, const Place &place, const QString &text, const QString &subject)
{
    return hud.isUp() && shows(place) ? text : subject + text;
}

bool showing(const Place &place)
{
    return shows(place);
}

QString unknownText(const Texts &texts)
{
    // Example: subject "昵称", unknown "结果未知" and later "请稍后查看" give "昵称结果未知，请稍后查看".
    return texts.subject + texts.unknown + QString::fromUtf8("，") + texts.later;
}

QString titleSubject(const QString &title)
{
    const QString shown = title.simplified();
    // simplified() trims and collapses whitespace, so an all-blank title gives no subject.
    return shown.isEmpty() ? QString() : QString::fromUtf8("《") + shown + QString::fromUtf8("》");
}

std::function<QString()> &loggedInUser()
{
    // Function-local static: empty until setLoggedInUser, and userNow returns an empty id
    // meanwhile.
    static std::function<QString()> user;
    return user;
}

QString userNow()
{
    return loggedInUser() ? loggedInUser()() : QString();
}

void keepFor(const QString &userId, const QString &text)
{
    if (userId.isEmpty() || text.isEmpty())
        return;
    // Stored first so that the deferred tellHeld finds it; the zero-delay timer runs it from the
    // event loop.
    jr::HeldOutcomes::keep(userId, text);
    // Back already, under another login than the change's: told now, where they are.
    if (userNow() == userId)
        QTimer::singleShot(0, JRHUDManager::sharedInstance(), [] { tellHeld(); });
}

void keepForOwner(const Place &place, const QString &text)
{
    keepFor(place.owner, text);
}

void setLoggedInUser(std::function<QString()> userId)
{
    loggedInUser() = std::move(userId);
}

namespace {
// One telling at a time: a second login meanwhile does not tell the same texts twice.
bool g_telling = false;

void tellNext(const QString &userId)
{
    // Cleared first, so that a chain ending here (no text left, or the user changed) lets a later
    // tellHeld start again.
    g_telling = false;
    // Another user came meanwhile: theirs are told from now on.
    if (userNow() != userId) {
        // A different non-empty user takes over the chain; nobody logged in ends it.
        if (!userNow().isEmpty())
            tellNext(userNow());
        return;
    }
    // Taken one by one: the rest wait on the record, so a quit meanwhile loses none.
    const QString text = jr::HeldOutcomes::takeFirst(userId);
    if (text.isEmpty())
        return;
    const double seconds = JRHUDManager::readingTime(text);
    JRHUDManager::totastOnView(nullptr, text, seconds);
    // Set only while a toast's reading time runs; the timer then takes the next text for the same
    // user.
    g_telling = true;
    QTimer::singleShot(int(seconds * 1000), JRHUDManager::sharedInstance(), [userId] { tellNext(userId); });
}
} // namespace

void tellHeld()
{
    // A running chain already tells the current user's texts, so a second start is skipped.
    if (g_telling)
        return;
    tellNext(userNow());
}

bool goneBeforeReply(const JRHUDManager::Handle &hud, const Place &place, jr::ChangeOutcome outcome,
                     const QString &what, const QString &content, qint64 sentAt, const Block &release,
                     const QString &told)
{
    if (isTheirs(place))
        return false;
    // An unknown outcome stays noted with its send time; a definite one is forgotten.
    if (outcome == jr::ChangeOutcome::Unknown)
        jr::LostChanges::note(what, content, sentAt);
    else
        jr::LostChanges::forget(what, content);
    keepForOwner(place, told);
    quietly(hud, release);
    return true;
}

void confirmLost(const JRHUDManager::Handle &hud, const Place &place, const Texts &texts, const QString &what,
                 const QString &content, qint64 sentAt, Check check, Block made, Block notMade, Block unsure)
{
    // Noted before anything else, so the record survives even if the read never answers.
    jr::LostChanges::note(what, content, sentAt);
    if (!isTheirs(place)) {
        keepForOwner(place, unknownText(texts));
        quietly(hud, unsure);
        return;
    }
    JRHUDManager *manager = JRHUDManager::sharedInstance();
    manager->progressHUDDismiss(hud);
    JRHUDManager::Handle reading;
    // When the place does not show, a toast says the same and reading stays a default-constructed
    // handle.
    if (shows(place))
        reading = manager->progressHUDOnView(place.hudView, nullptr, 0, texts.unknown, texts.reading);
    else
        JRHUDManager::totastOnView(nullptr, texts.unknown + QString::fromUtf8("，") + texts.reading);
    // With no read to run, the outcome is told at once as unknown.
    if (!check) {
        tellRead(reading, place, texts, what, content, jr::ChangeHeld::Unknown, made, notMade, unsure);
        return;
    }
    check(sentAt, [reading, place, texts, what, content, sentAt, made = std::move(made),
                   notMade = std::move(notMade), unsure = std::move(unsure)](jr::ChangeHeld held) {
        // The read's answer goes through settled, so a NotMade within the arrival window is still
        // told as unknown.
        tellRead(reading, place, texts, what, content, settled(held, sentAt), made, notMade, unsure);
    });
}

void tellUnknown(const JRHUDManager::Handle &hud, const Place &place, const QString &title, const QString &detail,
                 const QString &what, const QString &content, qint64 sentAt, Block then)
{
    // An empty what notes nothing, yet the text is still told.
    if (!what.isEmpty())
        jr::LostChanges::note(what, content, sentAt);
    if (!isTheirs(place)) {
        keepForOwner(place, detail.isEmpty() ? title : title + QString::fromUtf8("，") + detail);
        quietly(hud, then);
        return;
    }
    say(hud, place, title, detail, JRHUDManager::kReasonDelay, std::move(then));
}

void sendOnce(const JRHUDManager::Handle &hud, const Place &place, const Texts &texts, const QString &what,
              const QString &content, Check check, Send send, Block made, Block unsure)
{
    const std::optional<qint64> since = jr::LostChanges::pending(what, content);
    if (!since) {
        // Nothing pending for this content: sent straight away over the given HUD.
        if (send)
            send(hud);
        return;
    }
    if (!check) {
        ask(hud, place, texts, what, content, std::move(send), std::move(unsure));
        return;
    }
    // Converts the pending value back to a send time: now 10000 and a value of 3000 give sentAt
    // 7000.
    const qint64 sentAt = jr::LostChanges::now() - *since;
    check(sentAt, [hud, place, texts, what, content, sentAt, send = std::move(send), made = std::move(made),
                   unsure = std::move(unsure)](jr::ChangeHeld held) {
        switch (settled(held, sentAt)) {
        case jr::ChangeHeld::NotMade:
            // Settled as not made, so the record goes and the change is sent once more, unless its
            // user has gone.
            jr::LostChanges::forget(what, content);
            if (!isTheirs(place))
                quietly(hud, unsure);
            else if (send)
                send(hud);
            return;
        case jr::ChangeHeld::Made:
            // Made: tellRead forgets the record and runs made; no notMade block is needed here.
            tellRead(hud, place, texts, what, content, jr::ChangeHeld::Made, made, {}, unsure);
            return;
        case jr::ChangeHeld::Unknown:
            // Still unsure: the user decides, with the HUD that is still up.
            ask(hud, place, texts, what, content, send, unsure);
            return;
        }
    });
}

void tellWhenRecordFails()
{
    // Each alert is heap-allocated and shown wherever the user is; the two notices registered
    // below differ only in text.
    const auto alert = [](const QString &text) {
        (new jr::AlertView(QStringLiteral("提 示"), text, QStringLiteral("确定")))->show();
    };
    jr::LostChanges::setSetAsideNotice([alert] { alert(kRecordSetAsideText); });
    jr::LostChanges::setNotStoredNotice([alert] { alert(kRecordNotStoredText); });
}

} // namespace JRChangeOutcome
