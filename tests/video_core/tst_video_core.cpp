/*
 * Checks the video core in three tiers: JRVideoTools helpers, the blank-comment rule and the once
 * token, run on their own; VideoCloudPlayerController driven by a ScriptedBackend whose scripted
 * statuses, states and durations are compared with the controller's signals and recorded seeks;
 * and play info plus real playback against one shared TestServer. initTestCase starts that server
 * and points the shared web service client at it; cleanup brings it back on the same port after
 * any test that stopped it. Several tests reshape what the server serves through its
 * /videocloud/__control paths (reply, delay, long), then read back what it served with served().
 */
#include "net/AFWebServiceClient.h"
#include "video/core/JRVideoTools.h"
#include "video/core/PlayUrlsOnceToken.h"
#include "video/core/VideoCloudPlayerController.h"
#include "video/core/VideoCommentText.h"
#include "video/core/VideoPlayInfoService.h"

#include "ScriptedBackend.h"
#include "tests/support/PlantedLink.h"
#include "tests/support/TestIsolation.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QAudioDevice>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using jr::video::MediaBackend;
using jr::video::VideoCloudAccount;
using jr::video::VideoCloudPlayerController;
using jr::video::VideoPlayInfoService;

namespace {

// Built at compile time from JR_CLIP_DIR and checked to exist in initTestCase; the tests that
// decode it expect 320x180 frames.
const QString kClip = QStringLiteral(JR_CLIP_DIR "/clip-0.webm");

// The account every controller and service here is built with, except one service given a
// malformed id to see the server refuse it.
VideoCloudAccount account() { return {QStringLiteral("7D4A95E3B61C08F2"), QStringLiteral("key")}; }

// A video id the stand-in holds.
QString knownVideoId(const jr::test::TestServer &server)
{
    // Reads the server's SQLite file directly under the connection name "peek" and takes the
    // video_id of the open_classes row with the lowest id; the result is empty when the file
    // cannot be opened or the table has no rows, which callers check before use.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
    db.setDatabaseName(server.dataDir() + QStringLiteral("/jrserver.sqlite"));
    QString id;
    if (db.open()) {
        QSqlQuery q(QStringLiteral("SELECT video_id FROM open_classes ORDER BY id LIMIT 1"), db);
        if (q.next())
            id = q.value(0).toString();
    }
    db.close();
    return id;
}

// The path the server serves a lesson at, always its 20.webm quality, e.g. baseUrl +
// "/videocloud/media/<id>/20.webm".
QUrl mediaUrl(const jr::test::TestServer &server, const QString &videoId)
{
    return QUrl(server.baseUrl() + QStringLiteral("/videocloud/media/") + videoId + QStringLiteral("/20.webm"));
}

// The server's account of what it sent for one video: "starts" holds the byte offsets that
// requests began at and "bytes" the total sent, compared below with fractions of the file size; a
// body that is not JSON gives an empty object, so those checks then fail.
QJsonObject served(jr::test::TestServer &server, const QString &videoId)
{
    return QJsonDocument::fromJson(server.get(QStringLiteral("/videocloud/__control/served?video=") + videoId).body).object();
}

} // namespace

class TstVideoCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void formatSecondsToString_data();
    void formatSecondsToString();
    void fileSizes();
    void frameAndThumbnail();
    void aLinkWhereTheThumbnailGoesIsNotFollowed_data();
    void aLinkWhereTheThumbnailGoesIsNotFollowed();
    void blankComments_data();
    void blankComments();
    void onceToken();

    void loadStates_data();
    void loadStates();
    void finishReasonsAndStates();
    void durationAnnouncedOncePerSource();
    void seekBeforeLoadLandsWhenLoaded();
    void seekShowsWhereItLands_data();
    void seekShowsWhereItLands();
    void playWithoutAnythingToPlayDoesNothing();

    void playInfoOfKnownAndUnknownIds();
    void playInfoRepliesMissingFields_data();
    void playInfoRepliesMissingFields();
    void playInfoTimeoutAndCancel();
    void playInfoReplyOverCapIsCut();
    void realPlaybackFromStandIn();
    void realPlaybackOutlivesBusyMainThread();
    void realPlaybackStartsAgainAtTheEnd();
    void realPlaybackFailsThenPlaysOnceTheServerIsBack_data();
    void realPlaybackFailsThenPlaysOnceTheServerIsBack();
    void realSeekInLongStreamFetchesOnlyWhatPlays();
    void realFailedStreamResumesWhereItStood_data();
    void realFailedStreamResumesWhereItStood();

private:
    // Created once in initTestCase and kept for the whole run; tests stop it and restart it, but
    // its port stays the same.
    std::unique_ptr<jr::test::TestServer> m_server;
};

void TstVideoCore::initTestCase()
{
    m_server = std::make_unique<jr::test::TestServer>();
    QVERIFY(m_server->isRunning());
    // The play info requests made by VideoPlayInfoService and the controller go through this
    // shared client, so it must point at the server before any test runs; its reply cap is also
    // lowered in playInfoReplyOverCapIsCut.
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
    QVERIFY(QFile::exists(kClip));
}

void TstVideoCore::cleanup()
{
    // A test that took the server away and failed before it came back.
    if (!m_server->isRunning())
        QVERIFY(m_server->restartOnSamePort());
}

// The rows show the format wraps hours at 24 and turns negatives into zero: 90061 s is 86400 +
// 3661, so 01:01:01; 360000 s is 100 h, 100 mod 24 = 4, so 04:00:00; INT_MAX = 2147483647 s leaves
// 11647 s past 24855 whole days, i.e. 3 h 14 min 7 s.
void TstVideoCore::formatSecondsToString_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << QStringLiteral("00:00:00");
    QTest::newRow("negative") << -5 << QStringLiteral("00:00:00");
    QTest::newRow("59") << 59 << QStringLiteral("00:00:59");
    QTest::newRow("61") << 61 << QStringLiteral("00:01:01");
    QTest::newRow("hour") << 3600 << QStringLiteral("01:00:00");
    QTest::newRow("day less a second") << 86399 << QStringLiteral("23:59:59");
    QTest::newRow("day") << 86400 << QStringLiteral("00:00:00");
    QTest::newRow("day and 1:01:01") << 90061 << QStringLiteral("01:01:01");
    QTest::newRow("100 hours") << 360000 << QStringLiteral("04:00:00");
    QTest::newRow("int max") << std::numeric_limits<int>::max() << QStringLiteral("03:14:07");
}

void TstVideoCore::formatSecondsToString()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(JRVideoTools::formatSecondsToString(seconds), text);
}

// A missing file gives -1 and, when an error pointer is passed, a message; the pointer may also be
// left out.
void TstVideoCore::fileSizes()
{
    QString error;
    QCOMPARE(JRVideoTools::getFileSizeWithPath(QStringLiteral("/no/such/file.webm"), &error), qint64(-1));
    QVERIFY(!error.isEmpty());
    QCOMPARE(JRVideoTools::getFileSizeWithPath(QStringLiteral("/no/such/file.webm")), qint64(-1));

    // A downloaded lesson of 3 GiB keeps its size (a sparse file: no disk is used).
    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big.webm")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // 3 × 1024³ + 7 = 3221225479 bytes, past INT_MAX, so a size kept anywhere in 32 bits would
    // come back wrong or negative.
    const qint64 size = 3LL * 1024 * 1024 * 1024 + 7;
    QVERIFY(big.resize(size));
    big.close();
    error.clear();
    QCOMPARE(JRVideoTools::getFileSizeWithPath(big.fileName(), &error), size);
    QVERIFY(error.isEmpty());
}

// An empty path yields a null image without writing the error text, which is why it starts as
// "untouched".
void TstVideoCore::frameAndThumbnail()
{
    QString error = QStringLiteral("untouched");
    QVERIFY(JRVideoTools::getImage(QString(), 1.0, &error).isNull());
    QCOMPARE(error, QStringLiteral("untouched"));

    const QImage frame = JRVideoTools::getImage(kClip, 1.0, &error);
    QVERIFY2(!frame.isNull(), qPrintable(error));
    QCOMPARE(frame.size(), QSize(320, 180));
    // The time counts sixtieths of a second: 1.0 is still the clip's first frame, 30.0 is half a second in.
    const QImage first = JRVideoTools::getImage(kClip, 0.0, &error);
    QVERIFY2(!first.isNull(), qPrintable(error));
    QCOMPARE(frame, first);
    const QImage half = JRVideoTools::getImage(kClip, 30.0, &error);
    QVERIFY2(!half.isNull(), qPrintable(error));
    QVERIFY(half != first);

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("thumb.png"));
    // The saved PNG has the frame's own 320x180 size.
    QVERIFY2(JRVideoTools::saveVideoThumbnailWithVideoPath(kClip, png, &error), qPrintable(error));
    QCOMPARE(QImage(png).size(), QSize(320, 180));
    // A file that cannot be written is reported as such, not as a success.
    error.clear();
    QVERIFY(!JRVideoTools::saveVideoThumbnailWithVideoPath(kClip, dir.filePath(QStringLiteral("no/dir/thumb.png")), &error));
    QVERIFY(!error.isEmpty());
    // A video that does not exist also reports failure, with png left as it was written above.
    QVERIFY(!JRVideoTools::saveVideoThumbnailWithVideoPath(dir.filePath(QStringLiteral("missing.webm")), png, &error));
}

// Each row names where PlantedLink puts its link: on the thumbnail file itself or on its folder.
void TstVideoCore::aLinkWhereTheThumbnailGoesIsNotFollowed_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("as the file") << QStringLiteral("file");
    QTest::newRow("as its folder") << QStringLiteral("folder");
}

// A link planted while the app runs where a thumbnail is kept, as the file or as its
// folder: the thumbnail goes into the app's own folder, never where the link points.
void TstVideoCore::aLinkWhereTheThumbnailGoesIsNotFollowed()
{
    QFETCH(QString, where);
    // Under the app's cache location, in its thumbs folder, the same path as the older thumbnail
    // written next.
    const QString png = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                            .filePath(QStringLiteral("thumbs/thumb.png"));
    // An older thumbnail, kept there before.
    QVERIFY(jr::PrivateFiles::writeRegular(png, "png"));
    QString error;
    // Planted after the older thumbnail exists, so saving meets the link at a path the app already
    // used.
    jr::test::PlantedLink link(png, where);
    QVERIFY(link.planted());
    QVERIFY2(JRVideoTools::saveVideoThumbnailWithVideoPath(kClip, png, &error), qPrintable(error));
    // The link's target is left as it was, and the thumbnail path ends up a real 320x180 file
    // rather than a link.
    QVERIFY(link.untouched());
    QVERIFY(!QFileInfo(png).isSymLink());
    QCOMPARE(QImage(png).size(), QSize(320, 180));
}

// Blank means nothing but whitespace, counting the full-width space U+3000 as well as tabs and a
// line break; words with spaces around them are not blank.
void TstVideoCore::blankComments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("spaces") << QStringLiteral("   ") << true;
    QTest::newRow("tabs") << QStringLiteral("\t\t") << true;
    QTest::newRow("full-width spaces") << QStringLiteral("\u3000\u3000") << true;
    QTest::newRow("line break") << QStringLiteral("\n") << true;
    QTest::newRow("words with spaces") << QStringLiteral("  好 课  ") << false;
}

void TstVideoCore::blankComments()
{
    QFETCH(QString, text);
    QFETCH(bool, blank);
    QCOMPARE(jr::video::isBlankCommentText(text), blank);
}

// The token is reached through static calls, so it is reset first to keep earlier marks out:
// tryMark succeeds only the first time after each reset.
void TstVideoCore::onceToken()
{
    jr::video::PlayUrlsOnceToken::reset();
    QVERIFY(jr::video::PlayUrlsOnceToken::tryMark());
    QVERIFY(!jr::video::PlayUrlsOnceToken::tryMark());
    jr::video::PlayUrlsOnceToken::reset();
    QVERIFY(jr::video::PlayUrlsOnceToken::tryMark());
}

// The expected loadState values behave as flags: 1 playable, 2 playthrough (Buffered gives 1 + 2 =
// 3), 4 stalled, 0 unknown.
void TstVideoCore::loadStates_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("loadState");
    QTest::newRow("loaded: playable") << int(MediaBackend::Status::Loaded) << 1;
    QTest::newRow("buffering: playable") << int(MediaBackend::Status::Buffering) << 1;
    QTest::newRow("buffered: playable and playthrough") << int(MediaBackend::Status::Buffered) << 3;
    QTest::newRow("stalled") << int(MediaBackend::Status::Stalled) << 4;
    QTest::newRow("loading: unknown") << int(MediaBackend::Status::Loading) << 0;
}

void TstVideoCore::loadStates()
{
    QFETCH(int, status);
    QFETCH(int, loadState);
    auto *backend = new ScriptedBackend;
    VideoCloudPlayerController player(account(), backend);
    QSignalSpy changed(&player, &VideoCloudPlayerController::loadStateDidChange);
    // Starting from 0, Loading would otherwise change nothing and no signal would come.
    if (loadState == 0)
        backend->emitStatus(MediaBackend::Status::Buffered);  // so that "unknown" is a change
    // Drops the signal from that priming step, so exactly one change is counted for the row's
    // status.
    changed.clear();
    backend->emitStatus(MediaBackend::Status(status));
    QCOMPARE(player.loadState(), loadState);
    QCOMPARE(changed.count(), 1);
    // The same state again is no change.
    backend->emitStatus(MediaBackend::Status(status));
    QCOMPARE(changed.count(), 1);
}

// The finish reason is 0 for EndOfMedia and 1 for both an Invalid status and a backend error;
// playback state maps Playing to 1, Paused to 2 and Stopped to 0, and a repeated Paused emits
// nothing, hence three changes for four emits.
void TstVideoCore::finishReasonsAndStates()
{
    auto *backend = new ScriptedBackend;
    VideoCloudPlayerController player(account(), backend);
    QSignalSpy finished(&player, &VideoCloudPlayerController::playbackDidFinish);
    QSignalSpy state(&player, &VideoCloudPlayerController::playbackStateDidChange);

    backend->emitStatus(MediaBackend::Status::EndOfMedia);
    backend->emitStatus(MediaBackend::Status::Invalid);
    backend->emitError(QStringLiteral("decoder"));
    QCOMPARE(finished.count(), 3);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(finished.at(1).at(0).toInt(), 1);
    QCOMPARE(finished.at(2).at(0).toInt(), 1);

    backend->emitState(MediaBackend::State::Playing);
    QCOMPARE(player.playbackState(), 1);
    backend->emitState(MediaBackend::State::Paused);
    QCOMPARE(player.playbackState(), 2);
    backend->emitState(MediaBackend::State::Paused);
    backend->emitState(MediaBackend::State::Stopped);
    QCOMPARE(player.playbackState(), 0);
    QCOMPARE(state.count(), 3);
}

// Durations arrive in milliseconds; 0 is not announced, and only the first nonzero one is, though
// later ones still update the value.
void TstVideoCore::durationAnnouncedOncePerSource()
{
    auto *backend = new ScriptedBackend;
    VideoCloudPlayerController player(account(), backend);
    QSignalSpy duration(&player, &VideoCloudPlayerController::durationAvailable);
    player.setContentURL(QUrl::fromLocalFile(kClip));
    player.play();
    QCOMPARE(backend->source(), QUrl::fromLocalFile(kClip));
    QCOMPARE(backend->plays, 1);
    backend->emitDuration(0);
    QCOMPARE(duration.count(), 0);
    backend->emitDuration(12023);
    backend->emitDuration(12030);
    QCOMPARE(duration.count(), 1);
    // The later 12030 ms gives 12.03 s even though only 12023 was announced.
    QCOMPARE(player.duration(), 12.03);
    // Playing the same file again does not load it again.
    player.play();
    QCOMPARE(backend->sourceSets, 1);
    // Clearing the content stops and unloads.
    player.setContentURL(QUrl());
    QVERIFY(backend->source().isEmpty());
    QVERIFY(backend->stops >= 1);
}

// A seek made while the media is still Loading is reported back at once by currentPlaybackTime and
// reaches the backend as 7500 ms only when Loaded arrives.
void TstVideoCore::seekBeforeLoadLandsWhenLoaded()
{
    auto *backend = new ScriptedBackend;
    VideoCloudPlayerController player(account(), backend);
    player.setContentURL(QUrl::fromLocalFile(kClip));
    player.prepareToPlay();
    backend->emitStatus(MediaBackend::Status::Loading);
    backend->emitDuration(12000);
    player.setCurrentPlaybackTime(7.5);
    QCOMPARE(player.currentPlaybackTime(), 7.5);
    backend->seeks.clear();
    backend->emitStatus(MediaBackend::Status::Loaded);
    QCOMPARE(backend->seeks, QList<qint64>{7500});
    // Beyond the end or before the start is kept within the video (never its very end,
    // which the engine refuses).
    player.setCurrentPlaybackTime(99);
    // Clamped to 12000 − 300 = 11700 ms, the last moments the engine accepts; a negative time
    // clamps to 0.
    QCOMPARE(backend->seeks.last(), qint64(11700));
    player.setCurrentPlaybackTime(-3);
    QCOMPARE(backend->seeks.last(), qint64(0));
}

// landsMs of -1 means no seek at all is expected; pauses counts pause calls the seek makes.
void TstVideoCore::seekShowsWhereItLands_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<double>("target");
    QTest::addColumn<qint64>("landsMs"); // -1: no seek
    QTest::addColumn<int>("pauses");
    const int stopped = int(MediaBackend::State::Stopped), playing = int(MediaBackend::State::Playing),
              paused = int(MediaBackend::State::Paused);
    // Stopped at the end, the engine moves without drawing: it is held paused there.
    QTest::newRow("ended, back to 0:02") << stopped << true << 2.0 << qint64(2000) << 1;
    // At its end it is there already: the engine is not asked for its very end, which
    // it refuses ('start <= stop'). Stopped elsewhere, it goes to its last moments.
    QTest::newRow("ended, to the end again") << stopped << true << 12.0 << qint64(-1) << 0;
    QTest::newRow("ended, past the end") << stopped << true << 99.0 << qint64(-1) << 0;
    QTest::newRow("stopped before playing, to the end") << stopped << false << 12.0 << qint64(11700) << 0;
    QTest::newRow("playing, to 0:05") << playing << false << 5.0 << qint64(5000) << 0;
    QTest::newRow("paused, to 0:03") << paused << false << 3.0 << qint64(3000) << 0;
    // Onto the very end of a clip that moves: its last moments, which play out to the end.
    QTest::newRow("playing, onto the end") << playing << false << 12.0 << qint64(11700) << 0;
    QTest::newRow("playing, past the end") << playing << false << 99.0 << qint64(11700) << 0;
    QTest::newRow("paused, near the end") << paused << false << 11.9 << qint64(11700) << 0;
    // Exactly 300 ms before the end already lies on the clamp, so it lands unchanged at 11700;
    // 11.9 s above is past it and lands there too.
    QTest::newRow("playing, 0.3 s before the end") << playing << false << 11.7 << qint64(11700) << 0;
}

void TstVideoCore::seekShowsWhereItLands()
{
    QFETCH(int, state);
    QFETCH(bool, ended);
    QFETCH(double, target);
    QFETCH(qint64, landsMs);
    QFETCH(int, pauses);
    auto *backend = new ScriptedBackend;
    VideoCloudPlayerController player(account(), backend);
    player.setContentURL(QUrl::fromLocalFile(kClip));
    player.prepareToPlay();
    backend->emitStatus(MediaBackend::Status::Loaded);
    backend->emitDuration(12000);
    backend->emitState(MediaBackend::State(state));
    // EndOfMedia comes after the state, as the engine reports a clip that played out.
    if (ended)
        backend->emitStatus(MediaBackend::Status::EndOfMedia);
    // Counters are cleared here so only what the seek itself causes is compared.
    backend->seeks.clear();
    backend->pauses = 0;
    player.setCurrentPlaybackTime(target);
    QCOMPARE(backend->seeks, landsMs < 0 ? QList<qint64>() : QList<qint64>{landsMs});
    QCOMPARE(backend->pauses, pauses);
}

// With no content URL, neither prepareToPlay nor play sets a source or starts the backend.
void TstVideoCore::playWithoutAnythingToPlayDoesNothing()
{
    auto *backend = new ScriptedBackend;
    VideoCloudPlayerController player(account(), backend);
    player.prepareToPlay();
    player.play();
    QCOMPARE(backend->plays, 0);
    QCOMPARE(backend->sourceSets, 0);
}

// A known id gives status 0 with two qualities, and chosenPlayUrl picks the 20.webm one; an
// unknown id still comes back through the info callback, with a nonzero status and the server's
// statusinfo text, and never as a failure.
void TstVideoCore::playInfoOfKnownAndUnknownIds()
{
    const QString videoId = knownVideoId(*m_server);
    QVERIFY(!videoId.isEmpty());
    VideoPlayInfoService service(account());
    QVariantMap got;
    int failures = 0;
    service.setPlayInfoCallback([&](const QVariantMap &info) { got = info; });
    service.setFailureCallback([&](const QString &) { ++failures; });
    service.setVideoId(videoId);
    service.start();
    QTRY_VERIFY(!got.isEmpty());
    QCOMPARE(got.value(QStringLiteral("status")).toInt(), 0);
    QCOMPARE(got.value(QStringLiteral("qualities")).toList().size(), 2);
    const QUrl url = VideoPlayInfoService::chosenPlayUrl(got);
    QVERIFY(url.path().endsWith(QStringLiteral("/20.webm")));

    got.clear();
    service.setVideoId(QStringLiteral("NOSUCHVIDEO"));
    service.start();
    QTRY_VERIFY(!got.isEmpty());
    QVERIFY(got.value(QStringLiteral("status")).toInt() != 0);
    QCOMPARE(got.value(QStringLiteral("statusinfo")).toString(), QStringLiteral("视频不存在"));
    QCOMPARE(failures, 0);

    // The account ID goes with the request; the API key never does.
    got.clear();
    VideoPlayInfoService badAccount(VideoCloudAccount{QStringLiteral("not-an-id"), QStringLiteral("k")});
    badAccount.setPlayInfoCallback([&](const QVariantMap &info) { got = info; });
    badAccount.setVideoId(videoId);
    badAccount.start();
    QTRY_VERIFY(!got.isEmpty());
    // The server refuses the malformed account id with status 1, delivered as info.
    QCOMPARE(got.value(QStringLiteral("status")).toInt(), 1);
}

// chosen is the playUrl expected after delivery, empty when none can be picked. Missing status,
// statusinfo or defaultquality are tolerated, and a defaultquality absent from the list falls back
// to the first quality; a body that is not a JSON object, a field of the wrong type, or too many
// qualities goes to the failure callback instead.
void TstVideoCore::playInfoRepliesMissingFields_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("chosen");
    const QByteArray q = R"("qualities":[{"quality":10,"playurl":"http://h/10.webm"},{"quality":20,"playurl":"http://h/20.webm"}])";
    QTest::newRow("complete") << (R"({"status":0,"statusinfo":"OK","defaultquality":20,)" + q + "}") << true << QStringLiteral("http://h/20.webm");
    QTest::newRow("no status") << (R"({"statusinfo":"OK","defaultquality":20,)" + q + "}") << true << QStringLiteral("http://h/20.webm");
    QTest::newRow("no statusinfo") << (R"({"status":0,"defaultquality":20,)" + q + "}") << true << QStringLiteral("http://h/20.webm");
    QTest::newRow("no default quality: the first") << (R"({"status":0,"statusinfo":"OK",)" + q + "}") << true << QStringLiteral("http://h/10.webm");
    QTest::newRow("unknown default quality: the first") << (R"({"status":0,"defaultquality":30,)" + q + "}") << true << QStringLiteral("http://h/10.webm");
    QTest::newRow("no qualities") << QByteArray(R"({"status":0,"statusinfo":"OK","defaultquality":20})") << true << QString();
    QTest::newRow("empty qualities") << QByteArray(R"({"status":0,"qualities":[]})") << true << QString();
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << false << QString();
    QTest::newRow("a list, not an object") << QByteArray("[1,2]") << false << QString();
    QTest::newRow("status as text") << QByteArray(R"({"status":"0",)" + q + "}") << false << QString();
    QTest::newRow("status a list") << QByteArray(R"({"status":[0],)" + q + "}") << false << QString();
    QTest::newRow("qualities an object") << QByteArray(R"({"status":0,"qualities":{"quality":10}})") << false << QString();
    QTest::newRow("qualities of numbers") << QByteArray(R"({"status":0,"qualities":[10,20]})") << false << QString();
    QTest::newRow("play address a number") << QByteArray(R"({"status":0,"qualities":[{"quality":10,"playurl":10}]})") << false << QString();
    QTest::newRow("default quality a list") << (R"({"status":0,"defaultquality":[20],)" + q + "}") << false << QString();
    // Builds a thousand entries of the form {"quality":0,"playurl":...},{"quality":1,...}, each
    // well formed, so only their count can be what fails.
    QByteArray many = R"({"status":0,"qualities":[)";
    for (int i = 0; i < 1000; ++i)
        many += (i ? "," : "") + QByteArray(R"({"quality":)") + QByteArray::number(i) + R"(,"playurl":"http://h/x.webm"})";
    QTest::newRow("a thousand qualities") << (many + "]}") << false << QString();
}

void TstVideoCore::playInfoRepliesMissingFields()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, delivered);
    QFETCH(QString, chosen);
    // The next play info request gets this body as its reply.
    QCOMPARE(m_server->post(QStringLiteral("/videocloud/__control/reply"), body, "application/json").status, 200);
    VideoCloudPlayerController player(account(), new ScriptedBackend);
    QVariantMap got;
    bool gotInfo = false;
    int failures = 0;
    player.setPlayInfoCallback([&](const QVariantMap &info) { got = info; gotInfo = true; });
    player.setFailureCallback([&](const QString &) { ++failures; });
    player.setVideoId(QStringLiteral("ANY"));
    player.startRequestPlayInfo();
    // Waits for either callback; the checks below require exactly one of them, matching the row.
    QTRY_VERIFY(gotInfo || failures > 0);
    // Posted empty once the scripted reply has been used, as playInfoReplyOverCapIsCut does at its
    // end.
    m_server->post(QStringLiteral("/videocloud/__control/reply"), QByteArray(), "application/json");
    QCOMPARE(gotInfo, delivered);
    QCOMPARE(failures, delivered ? 0 : 1);
    QCOMPARE(player.playUrl().toString(), chosen);
}

void TstVideoCore::playInfoTimeoutAndCancel()
{
    // The server holds replies 1500 ms while the service gives up after 0.3 s, so "timeout" comes
    // first; the 1800 ms waits below outlast the delay so the late reply has arrived and been
    // ignored.
    QCOMPARE(m_server->post(QStringLiteral("/videocloud/__control/delay?ms=1500"), QByteArray()).status, 200);
    VideoPlayInfoService service(account());
    int infos = 0;
    QStringList failures;
    service.setPlayInfoCallback([&](const QVariantMap &) { ++infos; });
    service.setFailureCallback([&](const QString &why) { failures << why; });
    service.setVideoId(knownVideoId(*m_server));
    service.setTimeoutSeconds(0.3);
    service.start();
    QTRY_COMPARE(failures.size(), 1);
    QCOMPARE(failures.first(), QStringLiteral("timeout"));
    // The late reply calls nothing back.
    QTest::qWait(1800);
    QCOMPARE(infos, 0);
    QCOMPARE(failures.size(), 1);

    // Cancelled: neither callback, ever.
    service.setTimeoutSeconds(10);
    service.start();
    QVERIFY(service.isRunning());
    // Cancel takes effect at once: isRunning is false on return, and the reply that still arrives
    // within 1800 ms reaches neither callback.
    service.cancel();
    QVERIFY(!service.isRunning());
    QTest::qWait(1800);
    QCOMPARE(infos, 0);
    QCOMPARE(failures.size(), 1);
    // Puts the server's delay back to 0 for later tests.
    m_server->post(QStringLiteral("/videocloud/__control/delay?ms=0"), QByteArray());
}

void TstVideoCore::playInfoReplyOverCapIsCut()
{
    // The web services' cap, lowered for the test: a reply past it fails unread.
    auto *client = AFWebServiceClient::sharedClient();
    const qint64 cap = client->maxReplyBytes();
    // Lowered to 1 MiB, so the 2 MiB body below is over it and the 512 KiB one under it.
    client->setMaxReplyBytes(1024 * 1024);
    QByteArray body = R"({"status":0,"statusinfo":")" + QByteArray(2 * 1024 * 1024, 'x') + R"(","qualities":[]})";
    QCOMPARE(m_server->post(QStringLiteral("/videocloud/__control/reply"), body, "application/json").status, 200);
    VideoPlayInfoService service(account());
    bool gotInfo = false;
    QStringList failures;
    service.setPlayInfoCallback([&](const QVariantMap &) { gotInfo = true; });
    service.setFailureCallback([&](const QString &why) { failures << why; });
    service.setVideoId(QStringLiteral("ANY"));
    service.start();
    QTRY_COMPARE(failures.size(), 1);
    QCOMPARE(failures.first(), QStringLiteral("ReplyTooLarge"));
    QVERIFY(!service.isRunning());
    QTest::qWait(200);
    QVERIFY(!gotInfo);
    QCOMPARE(failures.size(), 1);
    // Under the cap the same kind of reply is read.
    body = R"({"status":0,"statusinfo":")" + QByteArray(512 * 1024, 'x') + R"(","qualities":[]})";
    m_server->post(QStringLiteral("/videocloud/__control/reply"), body, "application/json");
    service.start();
    QTRY_VERIFY(gotInfo);
    // The saved cap goes back before the scripted reply is cleared.
    client->setMaxReplyBytes(cap);
    m_server->post(QStringLiteral("/videocloud/__control/reply"), QByteArray(), "application/json");
}

// The whole path with the real engine: play info from the server, its playUrl, then prepare and
// play; the server's lesson lasts about 12 s, and states 1 and 2 are Playing and Paused.
void TstVideoCore::realPlaybackFromStandIn()
{
    VideoCloudPlayerController player(account());
    QSignalSpy duration(&player, &VideoCloudPlayerController::durationAvailable);
    bool gotInfo = false;
    player.setPlayInfoCallback([&](const QVariantMap &) { gotInfo = true; });
    player.setVideoId(knownVideoId(*m_server));
    player.startRequestPlayInfo();
    QTRY_VERIFY(gotInfo);
    QVERIFY(player.playUrl().toString().startsWith(m_server->baseUrl()));
    player.prepareToPlay();
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(duration.count() == 1, 15000);
    QVERIFY(qAbs(player.duration() - 12.0) < 0.2);
    QTRY_COMPARE_WITH_TIMEOUT(player.playbackState(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 0.5, 10000);

    player.pause();
    QTRY_COMPARE(player.playbackState(), 2);
    // The first 300 ms lets the pause settle; over the next 700 ms the position may drift by less
    // than 0.05 s.
    QTest::qWait(300);
    const double held = player.currentPlaybackTime();
    QTest::qWait(700);
    QVERIFY(qAbs(player.currentPlaybackTime() - held) < 0.05);

    player.setCurrentPlaybackTime(8.0);
    // A seek while paused lands within 0.5 s of 8.0; play then moves on past 8.3.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.currentPlaybackTime() - 8.0) < 0.5, 10000);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 8.3, 10000);
    // A seek while playing lands too, and playing goes on from there.
    player.setCurrentPlaybackTime(3.0);
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 3.0 && player.currentPlaybackTime() < 5.0, 10000);
    QCOMPARE(player.playbackState(), 1);
    player.stop();
}

// The real backend is built directly so its hasAudioOutput property can be checked: it must match
// whether this machine lists any audio output.
void TstVideoCore::realPlaybackOutlivesBusyMainThread()
{
    // This machine has no sound device: the picture plays silent, without an audio output.
    auto *backend = jr::video::createMediaBackend();
    QCOMPARE(backend->property("hasAudioOutput").toBool(), !QMediaDevices::audioOutputs().isEmpty());
    VideoCloudPlayerController player(account(), backend);
    QVideoSink sink;
    int frames = 0;
    bool stalled = false;
    // At the third frame the main thread sleeps 700 ms once; playback must carry on past 2 s with
    // more than 20 frames, no finish signal and a single state change, the one into Playing.
    connect(&sink, &QVideoSink::videoFrameChanged, this, [&] {
        // The main thread held up while frames flow, as building a screen does.
        if (++frames == 3 && !stalled) {
            stalled = true;
            QThread::msleep(700);
        }
    });
    player.setVideoOutput(&sink);
    QSignalSpy finished(&player, &VideoCloudPlayerController::playbackDidFinish);
    QSignalSpy states(&player, &VideoCloudPlayerController::playbackStateDidChange);
    player.setContentURL(mediaUrl(*m_server, knownVideoId(*m_server)));
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(stalled, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 2.0, 10000);
    QVERIFY(frames > 20);
    QCOMPARE(finished.count(), 0);
    QCOMPARE(player.playbackState(), 1);
    // No flicker of the play button while the stream was opened again.
    QCOMPARE(states.count(), 1);
    player.stop();
}

// Seeking to 0.8 s before the end plays out with finish reason 0; a later play starts over from
// the beginning, checked as a position between 0.3 and 5 s, without another finish signal.
void TstVideoCore::realPlaybackStartsAgainAtTheEnd()
{
    VideoCloudPlayerController player(account());
    QSignalSpy finished(&player, &VideoCloudPlayerController::playbackDidFinish);
    QSignalSpy duration(&player, &VideoCloudPlayerController::durationAvailable);
    player.setContentURL(mediaUrl(*m_server, knownVideoId(*m_server)));
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(duration.count() == 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 0.3, 10000);
    player.setCurrentPlaybackTime(player.duration() - 0.8);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 10000);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QTRY_VERIFY(player.playbackState() != 1);
    // Play again: from the beginning, and it moves.
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playbackState(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 0.3 && player.currentPlaybackTime() < 5.0, 10000);
    QCOMPARE(finished.count(), 1);
    player.stop();
}

// One row fails a lesson that never loaded, the other one that had already played to its end
// before the server went.
void TstVideoCore::realPlaybackFailsThenPlaysOnceTheServerIsBack_data()
{
    QTest::addColumn<bool>("playedToTheEnd");
    QTest::newRow("never loaded") << false;
    QTest::newRow("played to its end") << true;
}

// A lesson that could not be loaded shows it is not playing, and play, once its
// server answers again, opens it anew and plays.
void TstVideoCore::realPlaybackFailsThenPlaysOnceTheServerIsBack()
{
    QFETCH(bool, playedToTheEnd);
    VideoCloudPlayerController player(account());
    QSignalSpy finished(&player, &VideoCloudPlayerController::playbackDidFinish);
    const QUrl url = mediaUrl(*m_server, knownVideoId(*m_server));
    player.setContentURL(url);
    if (playedToTheEnd) {
        QSignalSpy duration(&player, &VideoCloudPlayerController::durationAvailable);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(duration.count() == 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 0.3, 15000);
        player.setCurrentPlaybackTime(player.duration() - 0.8);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        // Without this, the end-of-media entry would satisfy the !isEmpty() wait below before the
        // failure arrives.
        finished.clear();
    }
    m_server->stop();
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
    // Reason 1 is the failure, as against 0 for a lesson that ended.
    QCOMPARE(finished.last().at(0).toInt(), 1);
    QTRY_VERIFY(player.playbackState() != 1);

    // The same port matters: the player still holds the URL built from it.
    QVERIFY(m_server->restartOnSamePort());
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playbackState(), 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 0.3, 15000);
    player.stop();
}

void TstVideoCore::realSeekInLongStreamFetchesOnlyWhatPlays()
{
    // A lesson of an hour and 120 MB, made by the stand-in for this test.
    const QString videoId = knownVideoId(*m_server);
    // The server makes the known lesson last 3600 s and about 120e6 bytes; size is the file's real
    // length, allowed within 1 MB of that.
    const auto made = m_server->post(QStringLiteral("/videocloud/__control/long?video=%1&seconds=3600&bytes=120000000").arg(videoId),
                                     QByteArray(), "application/x-www-form-urlencoded");
    QCOMPARE(made.status, 200);
    const QJsonObject lesson = QJsonDocument::fromJson(made.body).object();
    const double size = lesson.value(QStringLiteral("size")).toDouble();
    QVERIFY(qAbs(size - 120e6) < 1e6);
    // Files in the temp folder before playing, so only new ones are checked against the size limit
    // below.
    const QStringList tempBefore = QDir::temp().entryList(QDir::Files);

    VideoCloudPlayerController player(account());
    QVideoSink sink;
    qint64 lastFrameMs = -1;
    // startTime is in microseconds, hence / 1000 to get the milliseconds compared below.
    connect(&sink, &QVideoSink::videoFrameChanged, this, [&](const QVideoFrame &f) { lastFrameMs = f.startTime() / 1000; });
    player.setVideoOutput(&sink);
    QSignalSpy duration(&player, &VideoCloudPlayerController::durationAvailable);
    player.setContentURL(mediaUrl(*m_server, videoId));
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(duration.count() == 1, 10000);
    QVERIFY(qAbs(player.duration() - 3600) < 10);
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 0.5, 10000);

    // Seek to 90%: frames from there come, and playing goes on from there.
    player.setCurrentPlaybackTime(3240);
    QTRY_VERIFY_WITH_TIMEOUT(lastFrameMs >= 3240000 && lastFrameMs < 3250000, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 3240.5, 10000);
    QCOMPARE(player.playbackState(), 1);

    // The stream itself was asked from near 90% on; nothing fetched it whole beside it.
    const QJsonObject log = served(*m_server, videoId);
    // A request must start between 85% and 95% of the file, about 102e6 to 114e6 bytes, and the
    // total sent must stay under half the file, about 60e6 bytes.
    bool rangeNear90 = false;
    for (const QJsonValue &start : log.value(QStringLiteral("starts")).toArray())
        rangeNear90 = rangeNear90 || (start.toDouble() > size * 0.85 && start.toDouble() < size * 0.95);
    QVERIFY2(rangeNear90, QJsonDocument(log).toJson().constData());
    QVERIFY2(log.value(QStringLiteral("bytes")).toDouble() < size * 0.5, QJsonDocument(log).toJson().constData());
    // No copy of the stream grew on disk beside it.
    for (const QFileInfo &file : QDir::temp().entryInfoList(QDir::Files))
        QVERIFY2(tempBefore.contains(file.fileName()) || file.size() < 10 * 1024 * 1024, qPrintable(file.fileName()));
    player.stop();
}

// 2520 s is 70% of the 3600 s lesson.
void TstVideoCore::realFailedStreamResumesWhereItStood_data()
{
    QTest::addColumn<double>("movedTo");
    // 0: the user only presses play again; otherwise the slider is put there first.
    QTest::newRow("play again") << 0.0;
    QTest::newRow("slider to 70% first") << 2520.0;
}

// An hour's lesson whose server went away as the user sought past what had come
// plays on, once the server is back, where the user had sought (or then put the
// slider), not from its start.
void TstVideoCore::realFailedStreamResumesWhereItStood()
{
    QFETCH(double, movedTo);
    const QString videoId = knownVideoId(*m_server);
    const QString makeLong = QStringLiteral("/videocloud/__control/long?video=%1&seconds=3600&bytes=120000000").arg(videoId);
    // Returns 0 when the server does not answer 200, so the size check fails rather than reading
    // garbage; 1e8 bytes rules out the short clip.
    auto longLesson = [&] {
        const auto made = m_server->post(makeLong, QByteArray(), "application/x-www-form-urlencoded");
        return made.status == 200 ? QJsonDocument::fromJson(made.body).object().value(QStringLiteral("size")).toDouble() : 0.0;
    };
    const double size = longLesson();
    QVERIFY(size > 1e8);

    VideoCloudPlayerController player(account());
    QVideoSink sink;
    player.setVideoOutput(&sink);
    QSignalSpy duration(&player, &VideoCloudPlayerController::durationAvailable);
    QSignalSpy finished(&player, &VideoCloudPlayerController::playbackDidFinish);
    player.setContentURL(mediaUrl(*m_server, videoId));
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(duration.count() == 1, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackTime() > 0.5, 15000);

    // The server goes; a seek to the middle needs bytes that never came.
    m_server->stop();
    player.setCurrentPlaybackTime(1800);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 30000);
    QCOMPARE(finished.last().at(0).toInt(), 1);
    QTRY_VERIFY(player.playbackState() != 1);
    // After the failure the position stays where the user sought, within 2 s of 1800, and the
    // duration is kept.
    QVERIFY2(qAbs(player.currentPlaybackTime() - 1800) < 2, qPrintable(QString::number(player.currentPlaybackTime())));
    QVERIFY(qAbs(player.duration() - 3600) < 10);
    const double target = movedTo > 0 ? movedTo : 1800;
    if (movedTo > 0) {
        player.setCurrentPlaybackTime(movedTo);
        QCOMPARE(player.currentPlaybackTime(), movedTo);
    }

    QVERIFY(m_server->restartOnSamePort());
    // Retried until the restarted server answers with the same size, so it serves the same
    // hour-long file before play.
    QTRY_VERIFY(qAbs(longLesson() - size) < 1e6);
    // Never told to be anywhere but where it resumes, and it moves on from there.
    double lowest = 1e9;
    // Samples the position every 20 ms so any jump back toward the start, however brief, lowers
    // lowest; e.g. for target 2520 it must stay above 2518.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] { lowest = qMin(lowest, player.currentPlaybackTime()); });
    watch.start(20);
    player.play();
    QTRY_VERIFY2_WITH_TIMEOUT(player.playbackState() == 1 && player.currentPlaybackTime() > target + 0.5,
                              qPrintable(QString::number(player.currentPlaybackTime())), 20000);
    watch.stop();
    QVERIFY2(lowest > target - 2, qPrintable(QString::number(lowest)));
    // Within 15 s past target, so playing resumed there rather than jumping on.
    QVERIFY2(player.currentPlaybackTime() < target + 15, qPrintable(QString::number(player.currentPlaybackTime())));
    // The stream was asked from there, and not read on from its start.
    const QJsonObject log = served(*m_server, videoId);
    // A request must start within 5% of the file from where target falls: for 1800 s that is 60e6
    // ± 6e6 bytes; all sent must stay under a fifth of the file, 24e6 bytes.
    bool rangeThere = false;
    for (const QJsonValue &start : log.value(QStringLiteral("starts")).toArray())
        rangeThere = rangeThere || qAbs(start.toDouble() - size * target / 3600) < size * 0.05;
    QVERIFY2(rangeThere, QJsonDocument(log).toJson().constData());
    QVERIFY2(log.value(QStringLiteral("bytes")).toDouble() < size * 0.2, QJsonDocument(log).toJson().constData());
    player.stop();
    m_server->post(QStringLiteral("/videocloud/__control/long?video=%1&seconds=0").arg(videoId), QByteArray());
}

JR_TEST_GUI_MAIN(TstVideoCore)
#include "tst_video_core.moc"
