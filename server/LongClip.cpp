/*
 * Builds a long WebM file from a short clip by parsing its EBML header and Segment and keeping the
 * Info (without Duration), the Tracks and the children of each Cluster. make() computes everything
 * up front: a head holding the header, a new Info carrying the total duration, the Tracks and a
 * Cues index with one point per cluster per pass, plus one pass of clusters with zeroed times and
 * optional padding. read() then serves any byte range from the head and that single pass, writing
 * each pass's cluster times into the copied bytes. Every size field written here is eight bytes
 * long, so the layout is known before the values are.
 */
#include "server/LongClip.h"

#include <QtEndian>

#include <cstring>

namespace jr::server {

namespace {

// These are element IDs as readElement reads them, with their length-marker bits kept.
constexpr quint32 kSegment = 0x18538067, kInfo = 0x1549A966, kTracks = 0x1654AE6B, kCluster = 0x1F43B675;
constexpr quint32 kDuration = 0x4489, kClusterTime = 0xE7, kVoid = 0xEC, kCues = 0x1C53BB6B;
constexpr quint32 kCuePoint = 0xBB, kCueTime = 0xB3, kCuePositions = 0xB7, kCueTrack = 0xF7, kCueCluster = 0xF1;
constexpr quint32 kTrackEntry = 0xAE, kTrackNumber = 0xD7, kTrackType = 0x83;

// start is where the ID begins and payload where the data begins after the size field; end() is
// where the next sibling starts.
struct Element {
    quint32 id = 0;
    qint64 start = 0;    // of the header
    qint64 payload = 0;  // of the data
    qint64 size = 0;     // of the data
    qint64 end() const { return payload + size; }
};

// One element at `at`; false past the end or on a malformed header.
bool readElement(const QByteArray &b, qint64 at, qint64 end, Element *e)
{
    // Reads one variable-length integer, whose length is one more than the count of leading zero
    // bits in the first byte: a first byte of 0x42 makes it two bytes long. IDs keep the marker
    // bit and sizes drop it, so a size byte of 0x81 reads as 1. A zero first byte, or a length
    // running past end, fails.
    auto vint = [&](qint64 &pos, bool keepMarker, quint64 *out) {
        if (pos >= end)
            return false;
        const auto first = quint8(b[pos]);
        int len = 1;
        while (len <= 8 && !(first & (0x80 >> (len - 1))))
            ++len;
        if (len > 8 || pos + len > end)
            return false;
        quint64 v = keepMarker ? first : (first & ((0x80 >> (len - 1)) - 1));
        for (int i = 1; i < len; ++i)
            v = (v << 8) | quint8(b[pos + i]);
        pos += len;
        *out = v;
        return true;
    };
    qint64 pos = at;
    quint64 id = 0, size = 0;
    // The data must fit inside end, so a child never reaches past its parent.
    if (!vint(pos, true, &id) || !vint(pos, false, &size) || pos + qint64(size) > end)
        return false;
    *e = {quint32(id), at, pos, qint64(size)};
    return true;
}

QList<Element> children(const QByteArray &b, const Element &parent)
{
    QList<Element> out;
    Element e;
    // Stops at the first child that does not read; the children before it are still returned.
    for (qint64 at = parent.payload; at < parent.end() && readElement(b, at, parent.end(), &e); at = e.end())
        out << e;
    return out;
}

// Big-endian unsigned value of the data bytes; an empty element reads as 0.
quint64 readUInt(const QByteArray &b, const Element &e)
{
    quint64 v = 0;
    for (qint64 i = 0; i < e.size; ++i)
        v = (v << 8) | quint8(b[e.payload + i]);
    return v;
}

// Writes the ID without leading zero bytes, so a one-byte ID stays one byte and a four-byte ID
// stays four.
QByteArray id(quint32 v)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((v >> shift) || !out.isEmpty())
            out += char((v >> shift) & 0xFF);
    return out;
}

// An element with an 8-byte size field, so sizes never change the layout.
QByteArray element(quint32 elementId, const QByteArray &data)
{
    QByteArray out = id(elementId);
    // 0x01 marks an eight-byte size, whose value fills the next seven bytes. The header is
    // therefore the ID length plus 8: 12 for a four-byte ID and 9 for a one-byte ID, sums that
    // make() relies on.
    out += char(0x01);
    const quint64 size = quint64(data.size());
    for (int shift = 48; shift >= 0; shift -= 8)
        out += char((size >> shift) & 0xFF);
    return out + data;
}

// Any value becomes eight big-endian bytes, so a field's size never depends on its value.
QByteArray uint8Bytes(quint64 v)
{
    QByteArray out(8, '\0');
    qToBigEndian(v, out.data());
    return out;
}

// Copies the whole element, header included.
QByteArray raw(const QByteArray &b, const Element &e) { return b.mid(e.start, e.end() - e.start); }

} // namespace

std::shared_ptr<const LongClip> LongClip::make(const QByteArray &clip, qint64 seconds, qint64 bytes, int version)
{
    Element ebml, segment;
    // The first element is taken as the EBML header and copied as is into the head, and the
    // Segment must follow it directly.
    if (!readElement(clip, 0, clip.size(), &ebml) || !readElement(clip, ebml.end(), clip.size(), &segment)
        || segment.id != kSegment)
        return nullptr;
    QByteArray info, tracks;
    QList<Element> clusters;
    quint64 videoTrack = 1;
    // Only Info, Tracks and Cluster children are kept; any other top-level element of the clip is
    // left out of the file made here.
    for (const Element &e : children(clip, segment)) {
        if (e.id == kInfo) {
            // Duration is dropped here and written anew for the long file.
            for (const Element &f : children(clip, e))
                if (f.id != kDuration)
                    info += raw(clip, f);
        } else if (e.id == kTracks) {
            tracks = raw(clip, e);
            for (const Element &t : children(clip, e)) {
                if (t.id != kTrackEntry)
                    continue;
                quint64 number = 0, type = 0;
                for (const Element &f : children(clip, t)) {
                    if (f.id == kTrackNumber)
                        number = readUInt(clip, f);
                    else if (f.id == kTrackType)
                        type = readUInt(clip, f);
                }
                // The last track of type 1 becomes the track named in every cue point; with none,
                // track 1 is used.
                if (type == 1)
                    videoTrack = number;
            }
        } else if (e.id == kCluster) {
            clusters << e;
        }
    }
    // Without clusters there is nothing to repeat, and without Tracks the file could not name its
    // streams.
    if (clusters.isEmpty() || tracks.isEmpty())
        return nullptr;

    auto out = std::shared_ptr<LongClip>(new LongClip);
    // Each cluster as: its time (8 bytes, moved on every pass), its blocks, padding.
    QList<QByteArray> bodies;
    qint64 lastTime = 0;
    for (const Element &c : clusters) {
        QByteArray blocks;
        qint64 time = 0;
        // The cluster's own time is kept apart and every other child is copied raw. Block times
        // count from their cluster's time, so moving only the cluster time moves the whole
        // cluster.
        for (const Element &f : children(clip, c)) {
            if (f.id == kClusterTime)
                time = qint64(readUInt(clip, f));
            else
                blocks += raw(clip, f);
        }
        out->m_clusterTimes << time;
        lastTime = qMax(lastTime, time);
        bodies << blocks;
    }
    // A pass lasts a whole second past its last cluster's start (clusters here are a second long).
    out->m_periodMs = lastTime + 1000;
    // Whole passes, rounded up, with at least one. Clusters at 0, 1000 and 2000 ms give a 3000 ms
    // pass. Asking for 10 seconds then gives (10000 + 2999) / 3000 = 4 passes, a 12000 ms file.
    out->m_periods = qMax<qint64>(1, (seconds * 1000 + out->m_periodMs - 1) / out->m_periodMs);
    out->m_durationMs = out->m_periods * out->m_periodMs;

    // The header and index go first: their size does not depend on the padding.
    const int cuesPerPeriod = int(clusters.size());
    const qint64 cueCount = out->m_periods * cuesPerPeriod;
    // Every cue point has the same fields at the same fixed widths, so one sample with zero values
    // gives the size of each. cuesSize (12 for the Cues header) is therefore known before any
    // cluster position.
    const QByteArray cuePointSample = element(
        kCuePoint, element(kCueTime, uint8Bytes(0))
                       + element(kCuePositions, element(kCueTrack, uint8Bytes(videoTrack)) + element(kCueCluster, uint8Bytes(0))));
    const qint64 cuesSize = 12 + cueCount * cuePointSample.size();
    double durationMs = double(out->m_durationMs);
    QByteArray durationBytes(8, '\0');
    quint64 durationBits = 0;
    // Duration is stored as the eight bytes of a double, big-endian.
    std::memcpy(&durationBits, &durationMs, 8);
    qToBigEndian(durationBits, durationBytes.data());
    const QByteArray infoElement = element(kInfo, info + element(kDuration, durationBytes));
    // This is the head up to the Cues: the EBML header, the 12-byte Segment header, the new Info
    // and the Tracks as they were.
    const qint64 headBeforeCues = ebml.end() + 12 + infoElement.size() + tracks.size();

    // Padding per cluster, so the whole file comes to about `bytes`.
    qint64 plain = 0;
    // Per cluster without padding: 12 for its header, 17 for its time element (9 of header, 8 of
    // data) and its blocks.
    for (const QByteArray &body : bodies)
        plain += 12 + 17 + body.size();
    const qint64 clusterTotal = out->m_periods * qint64(bodies.size());
    const qint64 wanted = bytes - headBeforeCues - cuesSize - out->m_periods * plain;
    // Each cluster gets an equal Void element whose 9-byte header counts toward its share: with
    // 1,000,000 bytes wanted over 100 clusters, each share is 10000 and pad is 9991. When the
    // shares cannot cover those headers, or bytes is 0, pad is -1 and no Void is added. The
    // remainder of the division is dropped, so the file falls short by less than one byte per
    // cluster.
    const qint64 pad = bytes > 0 && wanted > clusterTotal * 9 ? wanted / clusterTotal - 9 : -1;

    QList<qint64> offsets;  // of each cluster within a pass
    for (int i = 0; i < bodies.size(); ++i) {
        QByteArray body = element(kClusterTime, uint8Bytes(0)) + bodies.at(i);
        if (pad >= 0)
            body += element(kVoid, QByteArray(pad, char(version)));
        offsets << out->m_period.size();
        // Skips the 12-byte cluster header and the 9-byte time header to reach the time's data.
        // Every stored time is zero, and read() writes the real eight bytes per pass.
        out->m_timeFields << int(out->m_period.size() + 12 + 9);
        out->m_period += element(kCluster, body);
    }

    // Cluster positions count from the start of the segment's data.
    QByteArray cues;
    cues.reserve(int(cuesSize));
    // Cue positions count from the start of the Segment's data, after its 12-byte header. There
    // Info and Tracks come first, then the Cues, then the first pass.
    const qint64 firstCluster = headBeforeCues - (ebml.end() + 12) + cuesSize;
    // One point per cluster per pass. Cluster i of pass p has time p * periodMs plus its time in
    // the clip, and sits p whole passes plus offsets[i] past the first cluster.
    for (qint64 p = 0; p < out->m_periods; ++p)
        for (int i = 0; i < cuesPerPeriod; ++i)
            cues += element(kCuePoint,
                            element(kCueTime, uint8Bytes(quint64(p * out->m_periodMs + out->m_clusterTimes.at(i))))
                                + element(kCuePositions, element(kCueTrack, uint8Bytes(videoTrack))
                                                             + element(kCueCluster, uint8Bytes(quint64(
                                                                 firstCluster + p * out->m_period.size() + offsets.at(i))))));
    const QByteArray segmentData = infoElement + tracks + element(kCues, cues);
    const qint64 segmentSize = segmentData.size() + out->m_periods * out->m_period.size();
    // The Segment size fills the seven bytes after the 0x01 marker and covers the Segment data in
    // the head plus every pass.
    out->m_head = clip.left(ebml.end()) + id(kSegment) + char(0x01) + uint8Bytes(quint64(segmentSize)).right(7) + segmentData;
    out->m_size = out->m_head.size() + out->m_periods * out->m_period.size();
    return out;
}

QByteArray LongClip::read(qint64 offset, qint64 length) const
{
    QByteArray out;
    // Clamps to the end of the file first; a negative offset, or one at or past the end, gives an
    // empty result.
    length = qMin(length, m_size - offset);
    if (offset < 0 || length <= 0)
        return out;
    out.reserve(int(length));
    const qint64 end = offset + length;
    while (offset < end) {
        // Head bytes are copied as stored, and the loop goes on into the passes when the range
        // runs past the head.
        if (offset < m_head.size()) {
            const qint64 n = qMin(end, qint64(m_head.size())) - offset;
            out.append(m_head.constData() + offset, int(n));
            offset += n;
            continue;
        }
        const qint64 inClusters = offset - m_head.size();
        // Every pass is the same m_period bytes, so one division gives the pass number and the
        // place within it.
        const qint64 period = inClusters / m_period.size();
        const qint64 within = inClusters % m_period.size();
        // Copies at most to the end of this pass, so each round patches the times of one pass
        // only.
        const qint64 n = qMin(end - offset, qint64(m_period.size()) - within);
        const int from = out.size();
        out.append(m_period.constData() + within, int(n));
        // Move this pass's cluster times on.
        for (int i = 0; i < m_timeFields.size(); ++i) {
            char field[8];
            qToBigEndian(quint64(period * m_periodMs + m_clusterTimes.at(i)), field);
            for (int k = 0; k < 8; ++k) {
                const qint64 at = m_timeFields.at(i) + k;
                if (at >= within && at < within + n)
                    out[from + int(at - within)] = field[k];
            }
        }
        offset += n;
    }
    return out;
}

} // namespace jr::server
