#pragma once

#include "exam/core/JRPaperModels.h"
#include "exam/core/JRQuestionModels.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// A run's progress ready to be written: the blobs built and the user read on the
// main thread, the write itself free to run on any thread.
struct JRProgressRecord {
    QString databasePath;
    QString userId, paperId, productId, productType;
    QByteArray paperBlob, topicsBlob;
    qint32 exhausted = 0;
    QString stamp;
    bool isValid() const { return !userId.isEmpty() && !paperId.isNull(); }
};

// The exam cache: the runs of papers kept on the device, one row per (user, paper,
// product, product type) in "examinationCache165.sqlite" under the app's data
// folder. Unsubmitted runs are resumed from here, finished ones are shown from here
// without the network and uploaded later when their paper row asks for it.
//
// Every save is one transaction, so a kill at any moment leaves the last saved run
// readable. The writes take the logged-in user's id themselves; reads, delete and
// upload are given it. Main thread only, but for writeProgress; every operation
// returns when its statements have run (the upload returns before the server answers).
class JRExaminationCacheTool {
public:
    JRExaminationCacheTool() = delete;

    // Stores a finished run: its topics with the choices and its wrong topics (a
    // scored run; JRRunScore gives them), the seconds used and the hand-in time
    // "yyyy-MM-dd HH:mm:ss", with the paper record. False when it could not be stored:
    // what was stored before stays. A caller that tells the user itself gets no run
    // notice for it.
    static bool addStatusWithQuestionTestManger(const QList<QuestionsPtr> &allTopics,
                                                const QList<QuestionsPtr> &errorQuestions, const QString &ProductId,
                                                const QString &ProductType, const QString &PaperId,
                                                const PaperItemPtr &paperItem, qint32 Exhausted,
                                                const QString &FinishTestDate, bool callerTells = false);
    // Stores the run the server holds for the paper, rebuilt here (its answers and
    // time), as a finished run the server has at its FinishTestDate: it is not sent.
    static bool addServerRunWithQuestionTestManger(const QList<QuestionsPtr> &allTopics,
                                                   const QList<QuestionsPtr> &errorQuestions, const QString &ProductId,
                                                   const QString &ProductType, const QString &PaperId,
                                                   const PaperItemPtr &paperItem, qint32 Exhausted,
                                                   const QString &FinishTestDate);
    // Stores an unfinished run (topics and seconds so far), stamped now. The stored
    // paper record and wrong topics of an existing row stay.
    static void addStatusWithAllTopics(const QList<QuestionsPtr> &allTopics, const QString &ProductId,
                                       const QString &ProductType, const QString &PaperId,
                                       const PaperItemPtr &paperItem, qint32 Exhausted);
    // addStatusWithAllTopics in two halves: the record (main thread) and its write in
    // one transaction on the calling thread's own connection (any thread).
    static JRProgressRecord progressRecord(const QList<QuestionsPtr> &allTopics, const QString &ProductId,
                                           const QString &ProductType, const QString &PaperId,
                                           const PaperItemPtr &paperItem, qint32 Exhausted);
    // The record without its blobs, for a writer that makes them itself: the user, the
    // file and the stamp of now (main thread). Not valid without a user.
    static JRProgressRecord progressRecordHead(const QString &ProductId, const QString &ProductType,
                                               const QString &PaperId, qint32 Exhausted);
    static bool writeProgress(const JRProgressRecord &record);
    // Redo: empties every choice, marks the stored paper record unanswered ("0") and
    // clears the wrong topics and the time. The date stays. Nothing without a row.
    static void reAnswerWithProductId(const QString &ProductId, const QString &ProductType, const QString &PaperId);

    static QList<QuestionsPtr> allTopicsWithProductId(const QString &ProductId, const QString &ProductType,
                                                      const QString &PaperId, const QString &userId);
    static QList<QuestionsPtr> errorQuestionsWithProductId(const QString &ProductId, const QString &ProductType,
                                                           const QString &PaperId, const QString &userId);
    // {"FinishTestDate": text, "Exhausted": seconds}; empty when there is no row.
    // A row without a date answers "" for it; a time no run takes (negative, or past
    // a year) answers 0.
    // The seconds stored for the run, 0 without a row; its blobs are not read.
    static int storedExhaustedWithProductId(const QString &ProductId, const QString &ProductType,
                                            const QString &PaperId, const QString &userId);
    static QVariantMap FinishTestDateWithProductId(const QString &ProductId, const QString &ProductType,
                                                   const QString &PaperId, const QString &userId);
    // When the finished run stored was handed in ("yyyy-MM-dd HH:mm:ss"), also after its
    // upload, which makes FinishTestDate the server's time; "" without a row.
    static QString handedInWithProductId(const QString &ProductId, const QString &ProductType,
                                         const QString &PaperId, const QString &userId);
    // True when the statement ran (also when no row matched).
    static bool deleteWithProductId(const QString &ProductId, const QString &ProductType, const QString &PaperId,
                                    const QString &userId);
    // Sends the stored run with SubmitPaper, as `userId`'s, only while that user is
    // the one logged in. When the server accepts it and the row still holds that run,
    // the row's date and the given paper record's AnswerDate become its
    // "SubmitPaperTime". One upload per paper is on its way at a time: a call while one
    // is out sends, once the reply is in, the run then stored if it is another finished
    // one. A run is marked as on its way before it goes, with when it went and until
    // when it may still reach the server (the client's changeDeadlineMs), and only a
    // reply that says what became of it takes the mark away. A run so marked (its reply
    // lost, or the app ended first) goes again, before any later run, only when the
    // paper's run the server gives back, read no earlier than that time, is not that
    // one: one that is counts as accepted at its time, and one older than the server's
    // latest run made elsewhere is given up. Such a run is read back by itself once it
    // can no longer land, and what was handed in after it follows. A run the server (or
    // a proxy) refuses stays due, and the refusal notice tells it.
    static void submitPaperWithProductId(const QString &ProductId, const QString &ProductType, const QString &PaperId,
                                         const QString &userId, const PaperItemPtr &paperItem);
    // The server's record of the paper is later than the run stored and a run sent from
    // here may have landed late (sentRunMayLandWithProductId, or one that may come late):
    // the server's run is read back. One of this device's leaves the stored run, which goes again if finished and
    // not that one (EarlierRunLanded); one that is none of this device's replaces a
    // finished run (Replaced). As the upload, only while `userId` is logged in.
    static void readBackLaterRunWithProductId(const QString &ProductId, const QString &ProductType,
                                              const QString &PaperId, const QString &userId,
                                              const PaperItemPtr &paperItem);
    // Whether the run stored was turned away by the server or a hop before it, and is
    // not to be sent again by a row shown: it goes with the due runs (sendDueRuns).
    static bool wasTurnedAwayWithProductId(const QString &ProductId, const QString &ProductType,
                                           const QString &PaperId, const QString &userId);
    // Sends the logged-in user's runs due without a row shown: a run of unknown outcome is
    // read back once it can no longer reach the server (then or at once); a finished run
    // the server never accepted (handed in offline, or turned away) goes unless the
    // server's run, read back first, is later. Main thread.
    static void sendDueRuns();
    // sendDueRuns now, and each time the network comes back.
    static void sendDueRunsFromNowOn();
    // Another login (or a log-out): the retry of the user before goes, their runs waiting
    // for a deadline wait for them to be back, and the user now logged in has their due
    // runs sent as at a start. Nothing before sendDueRunsFromNowOn. Main thread.
    static void sendDueRunsOfTheUserNow();
    // Runs turned away go again at their rows' next showing (a pull of the list).
    static void sendTurnedAwayAtNextShowing();
    // Whether a server record at `time` names a run of this device's: the server
    // accepted one at that time, or one sent from here was read back there.
    static bool isOwnRunTimeWithProductId(const QString &ProductId, const QString &ProductType,
                                          const QString &PaperId, const QString &userId, const QString &time);
    // Whether a request of a run sent from here was settled without its own answer (sent
    // again, or given up): a slow hop may still pass a copy of it on, late, so a server
    // record later than the run here may be that one.
    static bool sentRunMayComeLateWithProductId(const QString &ProductId, const QString &ProductType,
                                                const QString &PaperId, const QString &userId);
    // A reply's stamp of the server's time at that moment ("yyyy-MM-dd HH:mm:ss", as the
    // server writes its times, in its zone and by its clock): this device's times are
    // turned into the server's by it before they are compared with the server's times.
    static void heardServerTime(const QString &serverNow);
    // When the run stored was last saved or handed in, on the server's clock as last heard
    // (the server's own time once it accepted the run); "" without a row.
    static QString serverTimeWithProductId(const QString &ProductId, const QString &ProductType,
                                           const QString &PaperId, const QString &userId);
    // Whether a run of the paper sent from here is still unsettled: nothing yet said what
    // became of it, so it may have reached the server, or reach it, at any time. Every
    // outcome of the run (its reply, a read-back, a give-up) settles all its requests.
    static bool sentRunMayLandWithProductId(const QString &ProductId, const QString &ProductType,
                                            const QString &PaperId, const QString &userId);
    // The stored paper record, or one with every field empty when there is no row.
    static PaperItemPtr paperItemWithProductId(const QString &ProductId, const QString &ProductType,
                                               const QString &PaperId, const QString &userId);

    // True when the server accepted the stored run's upload and nothing was saved since.
    static bool isUploadedWithProductId(const QString &ProductId, const QString &ProductType, const QString &PaperId,
                                        const QString &userId);
    // The "SubmitPaperTime" of this device's last run of the paper the server
    // accepted, "" when none: a server record at that time names no run made elsewhere.
    static QString acceptedTimeWithProductId(const QString &ProductId, const QString &ProductType,
                                             const QString &PaperId, const QString &userId);
    // A run of the paper sent whose outcome is not known (on its way, its reply lost, or
    // the app ended before it), which the server may have stored or get still: none,
    // the run the row holds, or an earlier one (the row's run then waits for it).
    enum class Unsure { None, ThisRun, EarlierRun };
    static Unsure unsureRunWithProductId(const QString &ProductId, const QString &ProductType,
                                         const QString &PaperId, const QString &userId);
    // True while an upload of that run is on its way.
    static bool isUploading(const QString &ProductId, const QString &ProductType, const QString &PaperId,
                            const QString &userId);

    // The database file: the app's data folder joined with the file name.
    static QString databasePath();
    static inline const QString kFileName = QStringLiteral("examinationCache165.sqlite");
    // Closes the main thread's database; the next operation opens it again (tests:
    // another folder). Other threads reopen theirs when the folder changes.
    static void close();

    // Called on the main thread each time an unreadable cache file was set aside and a
    // fresh one started (at once for one set aside before it was given).
    static void setUnreadableNotice(std::function<void()> show);

    // What the user must hear of one run: its stored answers could not be read and it
    // was set aside, or it could not be stored.
    enum class RunNotice { SetAside, NotStored };
    // Called on the main thread with the paper's id for each (at once for those told
    // before it was given). A run (of one user, paper and product) that keeps failing
    // to be stored is told once until it is stored again.
    static void setRunNotice(std::function<void(RunNotice, const QString &paperId)> show);

    // What an upload found out that the user must hear of: an earlier run of the paper
    // reached the server after the last one was handed in (the last one is kept and
    // sent), or the server holds a later run that is none of this device's (it replaced
    // the run here). Called on the main thread with the paper's id.
    enum class UploadNotice { EarlierRunLanded, Replaced };
    static void setUploadNotice(std::function<void(UploadNotice, const QString &paperId)> show);
    // A run's upload turned away by the server or a hop before it (not one that found no
    // network): called on the main thread, for the user logged in, with the paper's id
    // and the reason in words. The run stays due.
    static void setRefusalNotice(std::function<void(const QString &paperId, const QString &reason)> show);
    // The same for a run whose user is not the one logged in when it is turned away:
    // called with that user's id and the paper's name when known, to be told to them.
    static void setHeldRefusalNotice(
        std::function<void(const QString &userId, const QString &paperId, const QString &paperName,
                           const QString &reason)> keep);
};
