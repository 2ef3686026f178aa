// The engine's own recovery on an engine that misbehaves as a starved machine's does:
// a clip it calls playing that stands still, moves once and stands still again, or
// ends long before its length; or as a server that stops sending makes it: buffering
// for ever. Each recovery is tried a few times in one stretch of the clip and then
// ends: the error is told, or the end taken where the file's bytes say it stops.
// Two programs share this source, each well inside its time: a clip standing still,
// each try a wait of its own; the ends and the waits for bytes (JR_MEDIA_RECOVERY_ENDS).
#include "video/core/QtMediaBackend.h"

#include "tests/support/LyingMediaServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QtTest>

#include <algorithm>

using jr::video::MediaBackend;
using jr::video::PlayerEngine;
using jr::video::QtMediaBackend;

namespace {

// What the clip does after one opening starts to play.
struct Run {
    enum Kind { Plays, StandsStill, MovesOnce, EndsAt, WaitsForBytes, StandsAtItsEnd };
    Kind kind = Plays;
    qint64 atMs = 0; // EndsAt: where the stream ends
    // After a seek, its first word of the time is where it stood before.
    bool lateSeek = false;
    // Seeks it refuses, playing on from where it stood (as GStreamer does, asked before
    // its pipeline knows its length).
    int refusedSeeks = 0;
    // Its last word of the time before its end falls this far short of the length (a
    // busy machine's last look at the clock), and its time stands there after it.
    qint64 shortAtEndMs = 0;
};

// A QMediaPlayer as the backend sees it, in the order the real one tells things:
// loading at once, loaded (with the length and the seek) a turn later, "buffered"
// before "playing" when play starts a loaded clip, the clip's time running 20 s a
// tick (a tick every 20 ms), and at an end the stop before the end of the media.
// Every opening takes the next run of the script; the last repeats.
class ScriptedEngine : public PlayerEngine {
public:
    static constexpr qint64 kStepMs = 20000;

    ScriptedEngine(QObject *parent, QList<Run> script, qint64 durationMs)
        : PlayerEngine(parent), m_script(std::move(script)), m_durationMs(durationMs)
    {
        m_clock.setInterval(20);
        connect(&m_clock, &QTimer::timeout, this, &ScriptedEngine::tick);
    }

    int openings = 0;
    QList<qint64> seeks;

    QUrl source() const override { return m_source; }
    void setSource(const QUrl &url) override
    {
        m_clock.stop();
        m_source = url;
        m_position = 0;
        m_before = -1;
        m_loaded = false;
        if (url.isEmpty()) {
            setState(QMediaPlayer::StoppedState);
            setStatus(QMediaPlayer::NoMedia);
            return;
        }
        m_run = m_script.value(qMin(openings, int(m_script.size()) - 1));
        ++openings;
        setStatus(QMediaPlayer::LoadingMedia);
        const int opening = openings;
        QTimer::singleShot(0, this, [this, opening] {
            if (opening != openings || m_source.isEmpty())
                return;
            m_loaded = true;
            Q_EMIT durationChanged(m_durationMs);
            setStatus(QMediaPlayer::LoadedMedia);
            Q_EMIT seekableChanged(true);
            if (m_state == QMediaPlayer::PlayingState)
                run();
        });
    }
    void play() override
    {
        if (m_loaded)
            run();
        setState(QMediaPlayer::PlayingState);
    }
    void pause() override
    {
        m_clock.stop();
        setState(QMediaPlayer::PausedState);
    }
    void stop() override
    {
        m_clock.stop();
        setState(QMediaPlayer::StoppedState);
    }
    qint64 position() const override { return m_before >= 0 ? m_before : m_position; }
    void setPosition(qint64 ms) override
    {
        seeks.append(ms);
        if (m_run.refusedSeeks > 0) {
            --m_run.refusedSeeks;
            return;
        }
        if (m_run.lateSeek)
            m_before = m_position;
        m_position = ms;
        Q_EMIT positionChanged(ms);
    }
    qint64 duration() const override { return m_loaded ? m_durationMs : 0; }
    QMediaPlayer::PlaybackState playbackState() const override { return m_state; }
    QMediaPlayer::MediaStatus mediaStatus() const override { return m_status; }
    bool isSeekable() const override { return m_loaded; }
    void setVideoOutput(QObject *) override {}
    void setAudioOutput(QAudioOutput *) override {}

private:
    void setState(QMediaPlayer::PlaybackState s)
    {
        if (s == m_state)
            return;
        m_state = s;
        Q_EMIT playbackStateChanged(s);
    }
    void setStatus(QMediaPlayer::MediaStatus s)
    {
        if (s == m_status)
            return;
        m_status = s;
        Q_EMIT mediaStatusChanged(s);
    }
    void run()
    {
        m_moved = false;
        // Playing with its buffer run dry, as the engine stays while no byte comes.
        if (m_run.kind == Run::WaitsForBytes) {
            setStatus(QMediaPlayer::BufferingMedia);
            return;
        }
        setStatus(QMediaPlayer::BufferedMedia);
        if (m_run.kind != Run::StandsStill)
            m_clock.start();
    }
    void tick()
    {
        if (m_run.kind == Run::MovesOnce) {
            m_clock.stop();
            if (m_moved)
                return;
            m_moved = true;
            m_position += 40;
            Q_EMIT positionChanged(m_position);
            return;
        }
        const qint64 end = m_run.kind == Run::EndsAt ? m_run.atMs : m_durationMs;
        m_position = qMin(end, m_position + kStepMs);
        if (m_position == end)
            m_position -= m_run.shortAtEndMs;
        // A late seek's first word is the place before it, also when the next is the end.
        Q_EMIT positionChanged(m_before >= 0 ? m_before : m_position);
        m_before = -1;
        if (m_position < end - m_run.shortAtEndMs)
            return;
        m_clock.stop();
        if (m_run.kind == Run::StandsAtItsEnd)
            return;
        setState(QMediaPlayer::StoppedState);
        setStatus(QMediaPlayer::EndOfMedia);
    }

    QList<Run> m_script;
    qint64 m_durationMs;
    Run m_run;
    QTimer m_clock;
    QUrl m_source;
    qint64 m_position = 0;
    qint64 m_before = -1; // told until a late seek lands
    bool m_loaded = false;
    bool m_moved = false;
    QMediaPlayer::PlaybackState m_state = QMediaPlayer::StoppedState;
    QMediaPlayer::MediaStatus m_status = QMediaPlayer::NoMedia;
};

struct Rig {
    ScriptedEngine *engine = nullptr;
    std::unique_ptr<QtMediaBackend> backend;
    QStringList errors;
    QList<qint64> endsAt;
    QList<MediaBackend::Status> statuses;
    QList<MediaBackend::State> states;

    Rig(const QList<Run> &script, qint64 durationMs,
        const QUrl &source = QUrl(QStringLiteral("http://127.0.0.1:1/videocloud/media/v/20.webm")), int stallLimitMs = 0)
    {
        backend = std::make_unique<QtMediaBackend>(nullptr, [this, script, durationMs](QObject *parent) {
            return engine = new ScriptedEngine(parent, script, durationMs);
        });
        QObject::connect(backend.get(), &MediaBackend::errorOccurred, backend.get(),
                         [this](const QString &text) { errors << text; });
        QObject::connect(backend.get(), &MediaBackend::statusChanged, backend.get(), [this](MediaBackend::Status s) {
            statuses << s;
            if (s == MediaBackend::Status::EndOfMedia)
                endsAt << backend->positionMs();
        });
        QObject::connect(backend.get(), &MediaBackend::stateChanged, backend.get(),
                         [this](MediaBackend::State s) { states << s; });
        if (stallLimitMs > 0)
            backend->setStallLimitMs(stallLimitMs);
        backend->setSource(source);
        backend->play();
    }
};

[[maybe_unused]] QList<Run> repeated(Run first, int times, Run then)
{
    QList<Run> script(times, first);
    script << then;
    return script;
}

} // namespace

Q_DECLARE_METATYPE(Run)

class TstMediaRecovery : public QObject {
    Q_OBJECT

private Q_SLOTS:
#ifndef JR_MEDIA_RECOVERY_ENDS
    // A clip that stands still while it is called playing is opened again where it
    // stood, three times in one stretch at most; then the error is told, however
    // little it moved in between. One that goes on after a try plays to its end.
    void standingStillIsTriedThenTold_data()
    {
        QTest::addColumn<QList<Run>>("script");
        QTest::addColumn<int>("openings"); // when it is over
        QTest::addColumn<QStringList>("errors");
        const QStringList told{QStringLiteral("the stream stands still while playing")};
        const Run still{Run::StandsStill}, once{Run::MovesOnce}, plays{Run::Plays};
        QTest::newRow("stands still") << QList<Run>{still} << 4 << told;
        QTest::newRow("moves once, stands still") << QList<Run>{once} << 4 << told;
        QTest::newRow("stands still, moves once, stands still")
            << QList<Run>{still, once, still, once} << 4 << told;
        QTest::newRow("moves once twice, then plays") << repeated(once, 2, plays) << 3 << QStringList();
        QTest::newRow("stands still three times, then plays") << repeated(still, 3, plays) << 4 << QStringList();
    }
    void standingStillIsTriedThenTold()
    {
        QFETCH(QList<Run>, script);
        QFETCH(int, openings);
        QFETCH(QStringList, errors);
        Rig rig(script, 600000);
        // Over once told or played to the end; an engine reopened on and on is the fault.
        QVERIFY(QTest::qWaitFor([&] { return !rig.errors.isEmpty() || !rig.endsAt.isEmpty() || rig.engine->openings > 6; },
                                60000));
        QCOMPARE(rig.errors, errors);
        QCOMPARE(rig.engine->openings, openings);
        if (errors.isEmpty()) {
            QCOMPARE(rig.endsAt, QList<qint64>{600000});
        } else {
            QCOMPARE(rig.backend->state(), MediaBackend::State::Stopped);
            QCOMPARE(rig.endsAt, QList<qint64>());
        }
    }

    // A seek the engine refuses as the clip plays is seen by the clip playing on from
    // where it stood, and asked again; three tries in all, then it plays on from there.
    void refusedSeekIsAskedAgain_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("tries");
        QTest::newRow("refused once") << 1 << 2;
        QTest::newRow("refused twice") << 2 << 3;
        QTest::newRow("refused for good") << 99 << 3;
    }
    void refusedSeekIsAskedAgain()
    {
        QFETCH(int, refusals);
        QFETCH(int, tries);
        Run run{Run::Plays};
        run.refusedSeeks = refusals;
        Rig rig({run}, 1200000);
        QVERIFY(QTest::qWaitFor([&] { return rig.backend->positionMs() > 0; }, 10000));
        const qint64 from = rig.backend->positionMs();
        QVERIFY2(from < 600000, qPrintable(QString::number(from)));
        rig.backend->setPositionMs(1000000);
        QList<qint64> told;
        QObject::connect(rig.engine, &PlayerEngine::positionChanged, rig.backend.get(),
                         [&rig, &told] { told << rig.backend->positionMs(); });
        QVERIFY(QTest::qWaitFor([&] { return !rig.endsAt.isEmpty() || !rig.errors.isEmpty(); }, 20000));
        QCOMPARE(rig.errors, QStringList());
        QCOMPARE(rig.engine->seeks, QList<qint64>(tries, 1000000));
        QCOMPARE(rig.endsAt, QList<qint64>{1200000});
        QCOMPARE(rig.engine->openings, 1);
        // Landed, the clip plays on from the place asked.
        if (refusals < tries)
            QVERIFY2(*std::min_element(told.cbegin(), told.cend()) >= 1000000, qPrintable(QString::number(told.first())));
    }

#else
    // Played to its end, the clip stands there, still called playing, and no end comes
    // (as the real engine can after a seek near the end on a loaded machine). Opened
    // again there, it says "buffered" before "playing", and its first word after the
    // seek is where it stood before it, 00:00: the end is told once, at the end, and
    // the time never goes back to the start.
    void standingAtItsEndEndsThere()
    {
        const qint64 length = 60000;
        Run late{Run::Plays};
        late.lateSeek = true;
        Rig rig({Run{Run::StandsAtItsEnd}, late}, length);
        QList<qint64> toldOnceReopened;
        QObject::connect(rig.engine, &PlayerEngine::positionChanged, rig.backend.get(), [&rig, &toldOnceReopened] {
            if (rig.engine->openings > 1)
                toldOnceReopened << rig.backend->positionMs();
        });
        QVERIFY(QTest::qWaitFor([&] { return !rig.endsAt.isEmpty() || !rig.errors.isEmpty() || rig.engine->openings > 2; },
                                20000));
        QCOMPARE(rig.errors, QStringList());
        QCOMPARE(rig.endsAt, QList<qint64>{60000});
        QCOMPARE(rig.engine->openings, 2);
        QCOMPARE(rig.engine->seeks, QList<qint64>{60000});
        QCOMPARE(rig.states.constLast(), MediaBackend::State::Stopped);
        QVERIFY(!toldOnceReopened.isEmpty());
        QCOMPARE(*std::min_element(toldOnceReopened.cbegin(), toldOnceReopened.cend()), 60000);
    }

    // A clip played to its own end is at its length, though the engine's time stops a
    // moment short of it: a screen reader is told the whole was played.
    void ownEndIsAtItsLength()
    {
        Run shortClock{Run::Plays};
        shortClock.shortAtEndMs = 900;
        Rig rig({shortClock}, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.endsAt.isEmpty() || !rig.errors.isEmpty(), 20000);
        QCOMPARE(rig.errors, QStringList());
        QCOMPARE(rig.endsAt, QList<qint64>{60000});
        QCOMPARE(rig.backend->positionMs(), 60000);
        QCOMPARE(rig.engine->openings, 1);
        // A seek from the end is where it was asked, not the end.
        rig.backend->setPositionMs(59500);
        QCOMPARE(rig.backend->positionMs(), 59500);
    }

    // Early ends are taken by where they come: a long lesson that loses its place at
    // one point after another is opened again at each and plays to its end; a file
    // that stops short at one place ends there after three tries.
    // The source's bytes, each way: the clip whole or cut at 40%, served with its
    // length or read from a file.
    void earlyEndsGoByPlace_data()
    {
        QTest::addColumn<QList<Run>>("script");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<qint64>>("reopenedAt");
        QTest::addColumn<qint64>("endsAt"); // -1: no end, the error
        const qint64 hour = 3600000;
        const Run plays{Run::Plays};
        QTest::newRow("long lesson, four early ends at four places")
            << QList<Run>{{Run::EndsAt, 600000}, {Run::EndsAt, 1200000}, {Run::EndsAt, 1800000}, {Run::EndsAt, 2400000}, plays}
            << "served whole" << QList<qint64>{600000, 1200000, 1800000, 2400000} << hour;
        QTest::newRow("long lesson, two ends at one place, then at others")
            << QList<Run>{{Run::EndsAt, 600000}, {Run::EndsAt, 600000}, {Run::EndsAt, 1800000}, {Run::EndsAt, 3000000}, plays}
            << "served whole" << QList<qint64>{600000, 600000, 1800000, 3000000} << hour;
        const QList<Run> stopsShort{{Run::EndsAt, 1200000}};
        const QList<qint64> thrice{1200000, 1200000, 1200000};
        // The server declares less than the file's header does: the file stops there,
        // nothing to open again.
        QTest::newRow("stops short at one place, served cut") << stopsShort << "served cut" << QList<qint64>() << qint64(1200000);
        QTest::newRow("stops short at one place, file cut") << stopsShort << "file cut" << QList<qint64>() << qint64(1200000);
        // All of it is there (the server declares it whole): opened again there a few
        // times, the bytes that stopped coming are missing, which is no end.
        QTest::newRow("stops short at one place, served whole") << stopsShort << "served whole" << thrice << qint64(-1);
        QTest::newRow("stops short at one place, file whole") << stopsShort << "file whole" << thrice << qint64(-1);
        QTest::newRow("stops short at one place, server gone") << stopsShort << "server gone" << thrice << qint64(-1);
    }
    void earlyEndsGoByPlace()
    {
        QFETCH(QList<Run>, script);
        QFETCH(QString, source);
        QFETCH(QList<qint64>, reopenedAt);
        QFETCH(qint64, endsAt);
        QFile clip(QStringLiteral(JR_CLIP_DIR "/clip-0.webm"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        const QByteArray whole = clip.readAll();
        const QByteArray bytes = source.endsWith(QLatin1String("cut")) ? whole.left(whole.size() * 4 / 10) : whole;
        jr::test::LyingMediaServer server;
        QVERIFY(server.start());
        server.setFile("v", bytes, 1, jr::test::LyingMediaServer::Naming::StrongETag);
        QTemporaryDir dir;
        QUrl url(server.baseUrl() + QStringLiteral("/media/v"));
        if (source.startsWith(QLatin1String("file"))) {
            QFile file(dir.filePath(QStringLiteral("lesson.webm")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
            url = QUrl::fromLocalFile(file.fileName());
        } else if (source == QLatin1String("server gone")) {
            url = QUrl(QStringLiteral("http://127.0.0.1:1/videocloud/media/v/20.webm"));
        }
        Rig rig(script, 3600000, url);
        QVERIFY(QTest::qWaitFor([&] { return !rig.endsAt.isEmpty() || !rig.errors.isEmpty(); }, 60000));
        if (endsAt >= 0) {
            QCOMPARE(rig.errors, QStringList());
            QCOMPARE(rig.endsAt, QList<qint64>{endsAt});
        } else {
            QCOMPARE(rig.errors, QStringList{QStringLiteral("the stream ends before its length")});
            QCOMPARE(rig.endsAt, QList<qint64>());
            QCOMPARE(rig.backend->state(), MediaBackend::State::Stopped);
            QCOMPARE(rig.states.constLast(), MediaBackend::State::Stopped);
            // Where it failed stands, for a play to open it again there.
            QCOMPARE(rig.backend->positionMs(), reopenedAt.constLast());
        }
        QCOMPARE(rig.engine->seeks, reopenedAt);
        QCOMPARE(rig.engine->openings, int(reopenedAt.size()) + 1);
        // Nothing asked the server anything but the head of the file.
        for (const auto &asked : server.requests("v"))
            QCOMPARE(asked.rangeStart, 0);
    }

    // A cut file the engine ends at once, before any of it played, as a starved
    // machine's can: its bytes stop further on. Opened again from the start, it plays
    // to where they stop and ends there.
    void cutFileEndedAtOnceOpensAgain()
    {
        QFile clip(QStringLiteral(JR_CLIP_DIR "/clip-0.webm"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("lesson.webm")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(clip.read(clip.size() * 4 / 10)) > 0);
        file.close();
        Rig rig({{Run::EndsAt, 0}, {Run::EndsAt, 1200000}}, 3600000, QUrl::fromLocalFile(file.fileName()));
        QVERIFY(QTest::qWaitFor([&] { return !rig.endsAt.isEmpty() || !rig.errors.isEmpty(); }, 20000));
        QCOMPARE(rig.errors, QStringList());
        QCOMPARE(rig.endsAt, QList<qint64>{1200000});
        QCOMPARE(rig.engine->openings, 2);
        QCOMPARE(rig.engine->seeks, QList<qint64>());
    }

    // A stream the engine calls playing that brings no byte (buffering for ever): it
    // is told to be stalled within a moment, not after the engine's own minutes; it is
    // opened again after the stall limit, a few times; then the error is told and no
    // end. One that comes back plays on, told to be playing again.
    void waitingForBytesIsToldThenTried_data()
    {
        QTest::addColumn<QList<Run>>("script");
        QTest::addColumn<int>("openings");
        QTest::addColumn<bool>("fails");
        const Run waits{Run::WaitsForBytes}, plays{Run::Plays};
        QTest::newRow("never comes back") << QList<Run>{waits} << 4 << true;
        QTest::newRow("comes back after one reopening") << QList<Run>{waits, plays} << 2 << false;
    }
    void waitingForBytesIsToldThenTried()
    {
        QFETCH(QList<Run>, script);
        QFETCH(int, openings);
        QFETCH(bool, fails);
        QElapsedTimer clock;
        clock.start();
        Rig rig(script, 600000, QUrl(QStringLiteral("http://127.0.0.1:1/v.webm")), 1500);
        QVERIFY(QTest::qWaitFor([&] { return rig.statuses.contains(MediaBackend::Status::Stalled); }, 5000));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(rig.engine->openings, 1);
        QCOMPARE(rig.backend->status(), MediaBackend::Status::Stalled);
        // Meant to play all the while: no stop and start while it waits.
        QCOMPARE(rig.states, QList<MediaBackend::State>{MediaBackend::State::Playing});
        QVERIFY(QTest::qWaitFor([&] { return !rig.errors.isEmpty() || !rig.endsAt.isEmpty(); }, 30000));
        QCOMPARE(rig.engine->openings, openings);
        if (fails) {
            QCOMPARE(rig.errors, QStringList{QStringLiteral("the stream brings nothing")});
            QCOMPARE(rig.endsAt, QList<qint64>());
            QCOMPARE(rig.states.constLast(), MediaBackend::State::Stopped);
            QVERIFY(!rig.states.mid(1).contains(MediaBackend::State::Playing));
        } else {
            QCOMPARE(rig.errors, QStringList());
            QCOMPARE(rig.endsAt, QList<qint64>{600000});
            const qsizetype stalled = rig.statuses.indexOf(MediaBackend::Status::Stalled);
            QVERIFY(rig.statuses.indexOf(MediaBackend::Status::Buffered, stalled) > stalled);
        }
    }
#endif
};

QTEST_GUILESS_MAIN(TstMediaRecovery)
#include "tst_media_recovery.moc"
