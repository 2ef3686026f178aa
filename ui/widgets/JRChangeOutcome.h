#pragma once

#include "net/LostChanges.h"
#include "ui/widgets/JRHUDManager.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The one way change screens tell a change whose answer was lost after it went
// out (WebServiceResult::outcomeUnknown()): never as failed. Where a read of the
// server can tell, it is read and what the server holds is said; otherwise the
// outcome is said to be unknown. Either way the change is noted (jr::LostChanges),
// and a second press with the same content checks before anything goes out again.
// Main thread.
namespace JRChangeOutcome {

// The words of one kind of change.
struct Texts {
    QString unknown; // the title: the outcome is not known ("评论结果未知")
    QString reading; // under it while the server is read ("连接中断，正在读取评论")
    QString later;   // under it when the read could not tell either ("请稍后刷新评论列表查看")
    QString made;    // the server holds it ("发表评论成功！")
    QString notMade; // it does not ("发表评论失败！")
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
};

// The change of `what` to `content`, sent at `sentAt`, lost its answer. Noted and said
// in place of its HUD (`texts.unknown`, `texts.reading`), then read back: `made` runs
// when the server holds it (as `texts.made` shows), `notMade` when it does not (as
// `texts.notMade` shows); a read that cannot tell leaves it noted and says so
// (`texts.unknown`, `texts.later`), and `unsure` runs.
void confirmLost(const JRHUDManager::Handle &hud, const Place &place, const Texts &texts, const QString &what,
                 const QString &content, qint64 sentAt, Check check, Block made, Block notMade, Block unsure = {});

// No read can tell: noted (unless `what` is empty), and said in place of its HUD
// (title, then detail), held long enough to read; `then` runs after it.
void tellUnknown(const JRHUDManager::Handle &hud, const Place &place, const QString &title, const QString &detail,
                 const QString &what, const QString &content, qint64 sentAt, Block then = {});

// Before the change goes out. When an earlier change of `what` to this same content
// lost its answer, the server is read first (the HUD stays): `send` runs only when
// it does not hold it; when it does, `made` runs as `texts.made` shows; when the read
// cannot tell, nothing goes out, it is said as in confirmLost and `unsure` runs.
// With nothing noted, `send` runs at once.
void sendOnce(const JRHUDManager::Handle &hud, const Place &place, const Texts &texts, const QString &what,
              const QString &content, Check check, Block send, Block made, Block unsure = {});

} // namespace JRChangeOutcome
