// The engine's own recovery on an engine that misbehaves as a starved machine's does:
// a clip it calls playing that stands still, moves once and stands still again, or
// ends long before its length. Each recovery is tried a few times in one stretch of
// the clip and then ends: the error is told, or the end taken where the file stops.
#include "video/core/QtMediaBackend.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QtTest>

using jr::video::MediaBackend;
using jr::video::PlayerEngine;
using jr::video::QtMediaBackend;

namespace {

// What the clip does after one opening starts to play.
struct Run {
    enum Kind { Plays, StandsStill, MovesOnce, EndsAt };
    Kind kind = Plays;
    qint64 atMs = 0; // EndsAt: where the stream ends
};

// A QMediaPlayer as the backend sees it, in the order the real one tells things:
// loading at once, loaded (with the length and the seek) a turn later, the clip's
// time running 20 s a tick (a tick every 20 ms), and at an end the stop before the
// end of the media. Every opening takes the next run of the script; the last repeats.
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
        setState(QMediaPlayer::PlayingState);
        if (m_loaded)
            run();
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
    qint64 position() const override { return m_position; }
    void setPosition(qint64 ms) override
    {
        seeks.append(ms);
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
        setStatus(QMediaPlayer::BufferedMedia);
        m_moved = false;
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
        Q_EMIT positionChanged(m_position);
        if (m_position < end)
            return;
        m_clock.stop();
        setState(QMediaPlayer::StoppedState);
        setStatus(QMediaPlayer::EndOfMedia);
    }

    QList<Run> m_script;
    qint64 m_durationMs;
    Run m_run;
    QTimer m_clock;
    QUrl m_source;
    qint64 m_position = 0;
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

    Rig(const QList<Run> &script, qint64 durationMs)
    {
        backend = std::make_unique<QtMediaBackend>(nullptr, [this, script, durationMs](QObject *parent) {
            return engine = new ScriptedEngine(parent, script, durationMs);
        });
        QObject::connect(backend.get(), &MediaBackend::errorOccurred, backend.get(),
                         [this](const QString &text) { errors << text; });
        QObject::connect(backend.get(), &MediaBackend::statusChanged, backend.get(), [this](MediaBackend::Status s) {
            if (s == MediaBackend::Status::EndOfMedia)
                endsAt << backend->positionMs();
        });
        backend->setSource(QUrl(QStringLiteral("http://127.0.0.1:1/videocloud/media/v/20.webm")));
        backend->play();
    }
};

QList<Run> repeated(Run first, int times, Run then)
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

    // Early ends are taken by where they come: a long lesson that loses its place at
    // one point after another is opened again at each and plays to its end; a file
    // that stops short at one place ends there after three tries.
    void earlyEndsGoByPlace_data()
    {
        QTest::addColumn<QList<Run>>("script");
        QTest::addColumn<QList<qint64>>("reopenedAt");
        QTest::addColumn<qint64>("endsAt");
        const qint64 hour = 3600000;
        const Run plays{Run::Plays};
        QTest::newRow("long lesson, four early ends at four places")
            << QList<Run>{{Run::EndsAt, 600000}, {Run::EndsAt, 1200000}, {Run::EndsAt, 1800000}, {Run::EndsAt, 2400000}, plays}
            << QList<qint64>{600000, 1200000, 1800000, 2400000} << hour;
        QTest::newRow("long lesson, two ends at one place, then at others")
            << QList<Run>{{Run::EndsAt, 600000}, {Run::EndsAt, 600000}, {Run::EndsAt, 1800000}, {Run::EndsAt, 3000000}, plays}
            << QList<qint64>{600000, 600000, 1800000, 3000000} << hour;
        QTest::newRow("stops short at one place") << QList<Run>{{Run::EndsAt, 1200000}}
                                                  << QList<qint64>{1200000, 1200000, 1200000} << qint64(1200000);
    }
    void earlyEndsGoByPlace()
    {
        QFETCH(QList<Run>, script);
        QFETCH(QList<qint64>, reopenedAt);
        QFETCH(qint64, endsAt);
        Rig rig(script, 3600000);
        QVERIFY(QTest::qWaitFor([&] { return !rig.endsAt.isEmpty() || !rig.errors.isEmpty(); }, 60000));
        QCOMPARE(rig.errors, QStringList());
        QCOMPARE(rig.endsAt, QList<qint64>{endsAt});
        QCOMPARE(rig.engine->seeks, reopenedAt);
        QCOMPARE(rig.engine->openings, int(reopenedAt.size()) + 1);
    }
};

QTEST_GUILESS_MAIN(TstMediaRecovery)
#include "tst_media_recovery.moc"
