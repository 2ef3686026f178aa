#pragma once

#include "net/LostChanges.h"
#include "net/WebServiceReply.h"
#include "ui/widgets/JRHUDManager.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The one way change screens tell a change whose outcome is unknown
// (jr::changeOutcome: the request went out and no definite answer came): never as
// failed. Where a read of the server can tell, it is read and what the server holds
// is said; otherwise the outcome is said to be unknown. Either way the change is
// noted (jr::LostChanges), and a second press with the same content looks again and
// asks before anything goes out again. A read that does not find the change settles
// nothing while the change may still reach the server (LostChanges::mayStillArrive).
// Main thread.
namespace JRChangeOutcome {

// The words of one kind of change.
struct Texts {
    QString unknown; // the title: the outcome is not known ("评论结果未知")
    QString reading; // under it while the server is read ("未收到确切答复，正在读取评论")
    QString later;   // under it when the read could not tell either ("请稍后刷新评论列表查看")
    QString made;    // the server holds it ("发表评论成功！")
    QString notMade; // it does not, and it can no longer arrive ("发表评论失败！")
    // Asked before the same content goes out again while the first may have been made:
    // the alert's title and message, and the button that sends ("取消" keeps it back).
    QString askTitle;   // "这条评论可能已经发表"
    QString askMessage; // "确定再发表一次吗？"
    QString askAgain;   // "再次发表"
    QString sending;    // the progress HUD raised again when it goes ("正在发表")
    // Put before a text told away from the change's screen, where nothing else says
    // what it is about ("昵称" before "修改成功"); empty when the texts name it.
    QString subject = {};
};

using Block = std::function<void()>;
using Done = std::function<void(jr::ChangeHeld)>;
// The read that tells whether the server holds the change, sent `sentAt` (on the
// clock of jr::LostChanges::now()).
using Check = std::function<void(qint64 sentAt, Done done)>;

// Where a change is told: its HUD over `hudView`, while `screen` shows; once the
// screen was left, toasts where the user is.
struct Place {
    QPointer<QWidget> screen;
    QPointer<QWidget> hudView;
    // Whether the user who made the change is the one logged in still (none: always).
    // Once not, nothing is told, read or sent for it any more: its HUD goes without a
    // word, and its record stays while its outcome is unknown.
    std::function<bool()> theirs = {};
    // That user's id: what became of the change once they had gone is kept for them
    // (jr::HeldOutcomes) and told at their next login. Empty: it is not kept.
    QString owner = {};
    // Whether the screen still shows what the change is about (a screen that shows one
    // class after another); none: as long as it shows.
    std::function<bool()> onIt = {};
};

// The change's screen shows, and shows what the change is about.
bool showing(const Place &place);

// The words of an outcome told away from its screen, as kept for a user who had gone.
QString unknownText(const Texts &texts);
// What a post on a titled page is about, put before its outcome away from it
// ("《title》"); empty without a title.
QString titleSubject(const QString &title);
// `text` kept for `userId`, to be told at their next login; at once when they are
// logged in again already.
void keepFor(const QString &userId, const QString &text);
// keepFor the place's owner.
void keepForOwner(const Place &place, const QString &text);
// Who is logged in now (empty: nobody), given once by the app.
void setLoggedInUser(std::function<QString()> userId);
// What was kept for the user logged in now while they were away, told now, one toast
// after another, each as long as it takes to read, while that user stays (what is not
// told by then stays kept). Each is told once.
void tellHeld();

// The text told for a change: as it is in place of its HUD while its screen shows,
// else with `subject` before it.
QString named(const JRHUDManager::Handle &hud, const Place &place, const QString &text, const QString &subject);

// The reply of a change sent at `sentAt`, with this outcome, came when the user who
// made it had gone (Place::theirs): its HUD goes without a word, its record stays
// while its outcome is unknown and goes otherwise, `told` (what would have been shown
// away from its screen) is kept for the owner, and `release` runs. True then, and the
// reply does nothing more.
bool goneBeforeReply(const JRHUDManager::Handle &hud, const Place &place, jr::ChangeOutcome outcome,
                     const QString &what, const QString &content, qint64 sentAt, const Block &release = {},
                     const QString &told = {});

// The change of `what` to `content`, sent at `sentAt`, lost its answer. Noted and said
// in place of its HUD (`texts.unknown`, `texts.reading`), then read back: `made` runs
// when the server holds it (as `texts.made` shows), `notMade` when it does not and can
// no longer arrive (as `texts.notMade` shows); a read that cannot tell, or that does not
// find it while it may still arrive, leaves it noted and says so (`texts.unknown`,
// `texts.later`), and `unsure` runs. Once its user has gone, only `unsure` runs.
void confirmLost(const JRHUDManager::Handle &hud, const Place &place, const Texts &texts, const QString &what,
                 const QString &content, qint64 sentAt, Check check, Block made, Block notMade, Block unsure = {});

// No read can tell: noted (unless `what` is empty), and said in place of its HUD
// (title, then detail), held long enough to read; `then` runs after it. Once its user
// has gone, nothing is said and `then` runs.
void tellUnknown(const JRHUDManager::Handle &hud, const Place &place, const QString &title, const QString &detail,
                 const QString &what, const QString &content, qint64 sentAt, Block then = {});

// Sends the change over the HUD it is given.
using Send = std::function<void(const JRHUDManager::Handle &hud)>;

// Before the change goes out. When an earlier change of `what` to this same content
// lost its answer, the server is read first (the HUD stays): when it holds it, `made`
// runs as `texts.made` shows; when it does not and the first can no longer arrive,
// `send` runs; otherwise (not found yet, or the read cannot tell) the user is asked
// (`texts.askTitle`, the safe "取消" with the keys): `send` runs over a new HUD only
// on `texts.askAgain`, else `unsure`. Without a read the user is asked at once. With
// nothing noted, `send` runs at once. Once its user has gone, only `unsure` runs.
void sendOnce(const JRHUDManager::Handle &hud, const Place &place, const Texts &texts, const QString &what,
              const QString &content, Check check, Send send, Block made, Block unsure = {});

inline const QString kRecordSetAsideText =
    QStringLiteral("本机保存的发送记录无法读取，已另存一份并重新开始记录。之前未收到答复的评论、反馈或资料修改，请先查看是否已经提交，再重新提交。");
inline const QString kRecordNotStoredText =
    QStringLiteral("发送记录未能保存到本机。若应用在收到答复前关闭，请先查看是否已经提交，再重新提交。");
// From now on, a record of changes sent that could not be read (and was set aside) or
// could not be stored is said with an alert wherever the user is (at once for one
// already set aside): a second press of such a change would not be asked about.
void tellWhenRecordFails();

} // namespace JRChangeOutcome
