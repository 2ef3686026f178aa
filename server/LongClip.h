#pragma once

#include <QByteArray>
#include <QList>

#include <memory>

namespace jr::server {

// A long WebM lesson made on request from a short clip: the clip's clusters again
// and again with their times moved on, padded so that the file has the size asked
// for, behind a seek index at the front. Nothing is stored: any byte range is made
// when asked, so a lesson of hundreds of MB costs no disk.
class LongClip {
public:
    // Null when the clip cannot be read. `bytes` 0 adds no padding. Another `version`
    // fills the padding with other bytes: the same length, another file.
    static std::shared_ptr<const LongClip> make(const QByteArray &clip, qint64 seconds, qint64 bytes, int version = 0);

    qint64 size() const { return m_size; }
    qint64 durationMs() const { return m_durationMs; }
    // Bytes [offset, offset + length) of the file, cut at its end.
    QByteArray read(qint64 offset, qint64 length) const;

private:
    QByteArray m_head;        // EBML header, segment header, info, tracks, cues
    QByteArray m_period;      // one pass over the clip's clusters
    QList<int> m_timeFields;  // where each cluster's 8-byte time sits in m_period
    QList<qint64> m_clusterTimes;
    qint64 m_periodMs = 0;
    qint64 m_periods = 0;
    qint64 m_size = 0;
    qint64 m_durationMs = 0;
};

} // namespace jr::server
