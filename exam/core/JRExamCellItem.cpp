#include "exam/core/JRExamCellItem.h"

#include "exam/core/JRExamUser.h"
#include "exam/core/JRExaminationCacheTool.h"

#include <QDateTime>
#include <QDebug>

namespace {
QDateTime dateOf(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

void JRExamCellItem::setPaperItem(const PaperItemPtr &paper)
{
    m_paperItem = paper;
    lastAction = Action::None;
    if (!paper)
        return;
    PaperCrateDate = paper->PaperCrateDate;
    TotalCount = paper->TotalCount;
    PaperName = paper->PaperName;

    using Cache = JRExaminationCacheTool;
    const QString user = JRExamUser::userId();
    const QString paperId = paper->PaperId;
    const bool cachedRun = !Cache::allTopicsWithProductId(ProductId, ProductType, paperId, user).isEmpty();
    const QString cachedState = Cache::paperItemWithProductId(ProductId, ProductType, paperId, user)->IsAnswer;
    const QString cachedDate =
        Cache::FinishTestDateWithProductId(ProductId, ProductType, paperId, user).value(QStringLiteral("FinishTestDate")).toString();

    // Without both dates there is no order between them: nothing is later. The server's
    // time is set against the run's on the server's clock, never against this device's.
    const QDateTime server = dateOf(paper->AnswerDate);
    const QDateTime local = dateOf(Cache::serverTimeWithProductId(ProductId, ProductType, paperId, user));
    const qint64 d = server.isValid() && local.isValid() ? local.secsTo(server) : 0;
    const bool serverAnswered = paper->IsAnswer == QLatin1String("1");
    // A record at a time the server gave a run of this device's names that run, not a
    // later one made elsewhere: the run redone or handed in since stays.
    const bool ownRecord = cachedRun && !paper->AnswerDate.isEmpty()
        && Cache::isOwnRunTimeWithProductId(ProductId, ProductType, paperId, user, paper->AnswerDate);
    // A run of this device of unknown outcome (on its way, its reply lost, or the app
    // ended first) may reach the server late: a later record may be that one, and the
    // user's last run stays. Its upload reads the server's run back and settles it.
    const bool unsure = cachedRun
        && Cache::unsureRunWithProductId(ProductId, ProductType, paperId, user) != Cache::Unsure::None;
    // So may any run sent from here whose request never had an answer, even after a later
    // run was handed in here: only its answers, read back, tell it from a run made elsewhere.
    const bool mayBeOwn = cachedRun && Cache::sentRunMayLandWithProductId(ProductId, ProductType, paperId, user);
    const bool serverLater = serverAnswered && d > 0 && !ownRecord && !unsure;

    auto remove = [&] {
        const bool ok = Cache::deleteWithProductId(ProductId, ProductType, paperId, user);
        qDebug() << (ok ? "删除成功" : "删除失败");
        lastAction = ok ? Action::Deleted : Action::DeleteFailed;
        return ok;
    };
    auto upload = [&] {
        // A run just turned away, and told, is not sent and told again each time its row
        // is shown: it goes when the network comes back, at a pull or the next start.
        if (Cache::wasTurnedAwayWithProductId(ProductId, ProductType, paperId, user))
            return;
        lastAction = Action::Upload;
        Cache::submitPaperWithProductId(ProductId, ProductType, paperId, user, paper);
    };

    notice.clear();
    const QString named = QStringLiteral("“%1”").arg(paper->PaperName);
    if (cachedRun && cachedState == QLatin1String("0")) {
        color = answeredColor();
        // A run under way is never lost to a record that may be this device's own.
        if (serverLater && !mayBeOwn && remove()) {
            socre = kAnswered;
            notice = named + QStringLiteral("服务器上有您更晚交的答卷，本机未交的答题已由它替换");
        } else {
            socre = kAnswering;
        }
        return;
    }
    if (cachedRun && cachedState == QLatin1String("1")) {
        socre = kAnswered;
        color = answeredColor();
        // The server holds a newer run, made on another device: it replaces this one,
        // which is never sent over it. One that may be this device's is read back first.
        if (serverLater) {
            if (mayBeOwn || Cache::sentRunMayComeLateWithProductId(ProductId, ProductType, paperId, user)) {
                lastAction = Action::ReadBack;
                Cache::readBackLaterRunWithProductId(ProductId, ProductType, paperId, user, paper);
            } else if (remove()) {
                notice = named + QStringLiteral("服务器上有您更晚交的答卷，本机的答卷已由它替换");
            }
            return;
        }
        if (unsure) {
            upload();
            return;
        }
        // The server has this very run (accepted, or its own rebuilt here) and the record
        // names it: sent once is enough.
        const bool uploaded = Cache::isUploadedWithProductId(ProductId, ProductType, paperId, user);
        const bool namesIt = paper->AnswerDate == cachedDate && (serverAnswered || !paper->AnswerDate.isEmpty());
        if (uploaded && (namesIt || ownRecord))
            return;
        if (!serverAnswered || d < 0 || paper->AnswerDate.isEmpty() || ownRecord)
            upload();
        return;
    }
    if (serverAnswered) {
        socre = kAnswered;
        color = answeredColor();
    } else {
        socre = kNotAnswered;
        color = notAnsweredColor();
    }
}
