#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace jr::test {

// A peer on its own loopback port in front of the stand-in, for a server that holds
// some requests open: a request whose path starts with `heldPrefix` is taken and never
// answered, its connection left open (or, made with Taken::NotFound, answered 404 at
// once, or with Taken::ProxyAuthRequired answered 407 at once, as a proxy that wants
// credentials); any other is passed to the stand-in and its answer back, byte for byte. One request a connection (the answer ends it), so each
// request is judged by itself whatever connection the client reuses. The stand-in
// builds its addresses from the Host the client sent, so the pictures a reply names
// come here too.
class HoldingRelay : public QTcpServer {
public:
    enum class Taken { Held, NotFound, ProxyAuthRequired };
    HoldingRelay(quint16 standInPort, QByteArray heldPrefix, Taken taken = Taken::Held);
    ~HoldingRelay() override;

    bool start();
    // From now on the requests under `prefix` are taken; an empty prefix takes none, so
    // a server that failed its pictures serves them again.
    void setHeldPrefix(QByteArray prefix) { m_heldPrefix = std::move(prefix); }
    // "http://127.0.0.1:PORT"
    QString baseUrl() const;
    // Requests held now (their connection still open).
    int held() const;
    // The oldest request held now goes on to the stand-in after all, and its answer
    // back: a reply that comes late. False when none is held.
    bool releaseOldest();
    // Requests held (or answered 404 or 407) since the start.
    int heldInAll() const { return m_heldInAll; }
    // Requests passed on since the start whose path holds `part`.
    int passedTo(const QByteArray &part) const;
    // Answers passed back whole since the start (the stand-in closed, the client had it all).
    int answered() const { return m_answered; }

private:
    void take(QTcpSocket *client);
    void pass(QTcpSocket *client, QByteArray head);

    quint16 m_standInPort;
    QByteArray m_heldPrefix;
    Taken m_taken;
    struct Held {
        QPointer<QTcpSocket> client;
        QByteArray head;
    };
    QList<Held> m_held;
    int m_heldInAll = 0;
    int m_answered = 0;
    QList<QByteArray> m_passed;
};

} // namespace jr::test
