/*
 * Turns the Proxy-Authenticate headers of a proxy's 407 into one chosen challenge, keeps the last
 * challenge for each proxy in a process-wide table behind one mutex, and builds Digest
 * Proxy-Authorization values from it. fromHeaders splits each header into items at commas outside
 * quotes and groups them into offers, one per scheme name. remember stores a challenge and
 * restarts its nonce's use count when the nonce changes. digestAnswer raises that count for its nc
 * term only when the same nonce was remembered first.
 */
#include "platform/module/ProxyChallenge.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>

#include <mutex>

namespace {

// A remembered challenge with the number of answers already sent with its nonce.
struct Kept {
    ProxyChallenge challenge;
    quint32 uses = 0; // of its nonce, for nc
};

// Guards every read and write of the table below.
std::mutex g_lock;
QHash<QByteArray, Kept> &kept()
{
    static QHash<QByteArray, Kept> proxies;
    return proxies;
}

// Splits at commas outside quotes.
QList<QByteArray> items(const QByteArray &value)
{
    QList<QByteArray> out;
    QByteArray item;
    bool quoted = false;
    // A backslash inside quotes is copied together with the next character, so an escaped quote
    // does not end the quoting; quote marks stay in the item. Example: `a="x,y", b` gives
    // `a="x,y"` and `b`.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '\\' && quoted && i + 1 < value.size()) {
            item += c;
            item += value.at(++i);
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            out.append(item.trimmed());
            item.clear();
        } else {
            item += c;
        }
    }
    // The last item is added even when empty (a trailing comma); offers skips empty items.
    out.append(item.trimmed());
    return out;
}

// Strips one pair of surrounding quotes and drops each backslash before a character. A backslash
// just before the closing quote is kept as it is. Example: `"a\"b"` gives `a"b`.
QByteArray unquoted(QByteArray value)
{
    value = value.trimmed();
    if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"'))
        return value;
    QByteArray out;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value.at(i) == '\\' && i + 2 < value.size())
            ++i;
        out += value.at(i);
    }
    return out;
}

QByteArray quoted(const QByteArray &value)
{
    QByteArray out = value;
    // Backslashes are escaped before quotes, so the backslashes added for quotes are not doubled
    // again.
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

struct Offer {
    QByteArray scheme; // lower case
    QHash<QByteArray, QByteArray> terms;
};

QList<Offer> offers(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QList<Offer> out;
    for (const auto &[name, value] : headers) {
        if (name.compare("Proxy-Authenticate", Qt::CaseInsensitive) != 0)
            continue;
        bool inOffer = false;
        for (const QByteArray &item : items(value)) {
            if (item.isEmpty())
                continue;
            // "Digest realm=x" starts an offer with term "realm=x"; "Basic" alone starts one with
            // no terms; "nonce=abc" is a term of the current offer.
            const qsizetype space = item.indexOf(' ');
            const qsizetype equals = item.indexOf('=');
            QByteArray term = item;
            // A scheme's name starts a challenge: a word before any '='.
            if (equals < 0 || (space > 0 && space < equals)) {
                out.append({item.left(space < 0 ? item.size() : space).toLower(), {}});
                inOffer = true;
                if (space < 0)
                    continue;
                term = item.mid(space + 1).trimmed();
            }
            // Terms before any scheme name belong to no offer and are dropped.
            if (!inOffer)
                continue;
            // A term with an empty name is skipped; a repeated name keeps its last value.
            const qsizetype at = term.indexOf('=');
            if (at > 0)
                out.last().terms.insert(term.left(at).trimmed().toLower(), unquoted(term.mid(at + 1)));
        }
    }
    return out;
}

QByteArray hashed(const QByteArray &algorithm, const QByteArray &text)
{
    // Any algorithm beginning with SHA-256, the -sess form included, hashes with SHA-256; every
    // other name uses MD5.
    const bool sha = algorithm.toUpper().startsWith("SHA-256");
    return QCryptographicHash::hash(text, sha ? QCryptographicHash::Sha256 : QCryptographicHash::Md5).toHex();
}

} // namespace

ProxyChallenge ProxyChallenge::fromHeaders(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    ProxyChallenge chosen;
    for (const Offer &offer : offers(headers)) {
        if (offer.scheme == "digest") {
            // Without an algorithm term the offer is read as MD5.
            const QByteArray algorithm = offer.terms.value("algorithm", "MD5");
            const QByteArray upper = algorithm.toUpper();
            const bool known = upper == "MD5" || upper == "MD5-SESS" || upper == "SHA-256" || upper == "SHA-256-SESS";
            const QByteArray qop = offer.terms.value("qop");
            bool auth = false;
            for (const QByteArray &word : qop.split(','))
                auth = auth || word.trimmed().toLower() == "auth";
            // Integrity protection (auth-int) alone is not answered here.
            if (!known || offer.terms.value("nonce").isEmpty() || (!qop.isEmpty() && !auth))
                continue;
            // Of two Digest offers the first the proxy gave, as it prefers.
            if (chosen.scheme == Scheme::Digest)
                continue;
            chosen.scheme = Scheme::Digest;
            chosen.realm = offer.terms.value("realm");
            chosen.nonce = offer.terms.value("nonce");
            chosen.opaque = offer.terms.value("opaque");
            chosen.algorithm = algorithm;
            chosen.qop = auth;
            chosen.stale = offer.terms.value("stale").toLower() == "true";
        } else if (offer.scheme == "basic") {
            // Basic is taken only while nothing else is chosen. Another scheme replaces Basic, so
            // with no Digest offer any other scheme wins over Basic, in either order.
            if (chosen.scheme == Scheme::Unknown)
                chosen.scheme = Scheme::Basic;
        } else if (chosen.scheme != Scheme::Digest) {
            // NTLM, Negotiate: answered by libcurl's own exchange, never in the clear.
            chosen.scheme = Scheme::Other;
        }
    }
    return chosen;
}

ProxyChallenge ProxyChallenge::remembered(const QByteArray &proxy)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return kept().value(proxy).challenge;
}

void ProxyChallenge::remember(const QByteArray &proxy, const ProxyChallenge &challenge)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Kept &entry = kept()[proxy];
    // A new nonce starts the nc count again from zero.
    if (entry.challenge.nonce != challenge.nonce)
        entry.uses = 0;
    entry.challenge = challenge;
}

QByteArray ProxyChallenge::digestAnswer(const QByteArray &proxy, const QByteArray &user, const QByteArray &password,
                                        const QByteArray &method, const QByteArray &target) const
{
    quint32 count = 1;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        Kept &entry = kept()[proxy];
        // For a nonce that was never remembered, the count stays 1.
        if (entry.challenge.nonce == nonce)
            count = ++entry.uses;
    }
    // Eight hex digits: a count of 10 gives "0000000a".
    const QByteArray nc = QByteArray::number(count, 16).rightJustified(8, '0');
    // A fresh client nonce for each answer.
    const QByteArray cnonce = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray ha1 = hashed(algorithm, user + ':' + realm + ':' + password);
    if (algorithm.toUpper().endsWith("-SESS"))
        ha1 = hashed(algorithm, ha1 + ':' + nonce + ':' + cnonce);
    const QByteArray ha2 = hashed(algorithm, method + ':' + target);
    const QByteArray response = qop ? hashed(algorithm, ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ":auth:" + ha2)
                                    : hashed(algorithm, ha1 + ':' + nonce + ':' + ha2);
    QByteArray answer = "Digest username=" + quoted(user) + ", realm=" + quoted(realm) + ", nonce=" + quoted(nonce)
        + ", uri=" + quoted(target) + ", algorithm=" + algorithm + ", response=" + quoted(response);
    if (!opaque.isEmpty())
        answer += ", opaque=" + quoted(opaque);
    if (qop)
        answer += ", qop=auth, nc=" + nc + ", cnonce=" + quoted(cnonce);
    return answer;
}
