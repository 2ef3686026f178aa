#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// What a proxy asked for in its 407, remembered for the process per proxy, so that a
// change answers that scheme from its first byte. A password goes in the clear (Basic)
// only to a proxy that asked for Basic; one that offers Digest gets Digest, whatever
// else it offers. Any thread.
struct ProxyChallenge {
    enum class Scheme { Unknown, Basic, Digest, Other };
    Scheme scheme = Scheme::Unknown;
    // Digest's terms, as the proxy gave them.
    QByteArray realm;
    QByteArray nonce;
    QByteArray opaque;
    QByteArray algorithm; // "MD5", "MD5-sess", "SHA-256", "SHA-256-sess"
    bool qop = false;     // "auth" offered
    bool stale = false;   // the nonce was too old, not the password wrong

    // The strongest challenge of a 407's Proxy-Authenticate headers; Unknown when it
    // names none.
    static ProxyChallenge fromHeaders(const QList<QPair<QByteArray, QByteArray>> &headers);

    // What `proxy` asked for last; Unknown before its first 407.
    static ProxyChallenge remembered(const QByteArray &proxy);
    static void remember(const QByteArray &proxy, const ProxyChallenge &challenge);

    // The Proxy-Authorization value answering this Digest challenge for `method` and
    // `target`, the request-target exactly as the request line carries it. Counts the
    // nonce's use for `proxy`.
    QByteArray digestAnswer(const QByteArray &proxy, const QByteArray &user, const QByteArray &password,
                            const QByteArray &method, const QByteArray &target) const;
};
