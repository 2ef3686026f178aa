#pragma once

#include "video/core/MediaBackend.h"

// A media engine the test drives by hand: every call is recorded, every state
// change is announced only when the test says so.
class ScriptedBackend : public jr::video::MediaBackend {
    Q_OBJECT
public:
    using MediaBackend::MediaBackend;

    void setSource(const QUrl &url) override { m_source = url; ++sourceSets; }
    QUrl source() const override { return m_source; }
    void play() override { ++plays; }
    void pause() override { ++pauses; }
    void stop() override { ++stops; }
    State state() const override { return m_state; }
    Status status() const override { return m_status; }
    qint64 positionMs() const override { return m_position; }
    // Each seek is appended in call order, and the position moves as well.
    void setPositionMs(qint64 ms) override { m_position = ms; seeks.append(ms); }
    qint64 durationMs() const override { return m_duration; }
    float volume() const override { return m_volume; }
    void setVolume(float v) override { m_volume = v; }
    void setVideoOutput(QObject *) override {}

    // The value is stored before the emit, so a slot that reads state(), status() or durationMs()
    // sees the new value.
    void emitState(State s) { m_state = s; Q_EMIT stateChanged(s); }
    void emitStatus(Status s) { m_status = s; Q_EMIT statusChanged(s); }
    void emitDuration(qint64 ms) { m_duration = ms; Q_EMIT durationChanged(ms); }
    void emitError(const QString &text) { Q_EMIT errorOccurred(text); }

    // These are public so the test can read the counts directly.
    int sourceSets = 0, plays = 0, pauses = 0, stops = 0;
    QList<qint64> seeks;

private:
    QUrl m_source;
    State m_state = State::Stopped;
    Status m_status = Status::NoMedia;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    float m_volume = 1.0f;
};
