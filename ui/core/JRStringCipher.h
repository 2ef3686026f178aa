#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Triple-DES string cipher and the two wire forms of text fields.
//
// Sealed field: base64(UTF-8) -> 3DES-ECB/PKCS#7 under the fixed key -> base64 -> character swap.
// Encoded text: base64(UTF-8) -> character swap.
//
// Every operation is stateless and thread-safe. Anything that cannot be opened
// (not base64, partial blocks, bad padding, not UTF-8) yields an empty QString --
// never partially deciphered bytes.
class JRStringCipher {
public:
    enum Operation { Encrypt = 0, Decrypt = 1 };

    // op 0: UTF-8 bytes -> 3DES-ECB with PKCS#7 under the fixed key -> base64.
    // op 1: base64 -> decipher -> UTF-8 text (empty when any step fails).
    static QString TripleDES(const QString &text, int op);

    // 3DES-ECB, no padding, key derived from keyText; the input must fill whole
    // 8-byte blocks, otherwise the result is empty.
    static QString encryptWithKey(const QString &text, const QString &keyText);
    // base64 -> 3DES-CBC with PKCS#7, the fixed IV and the key derived from keyText.
    static QString decryptWithKey(const QString &base64Text, const QString &keyText);

    // Opens the sealed field at a dotted key path ("a.b.c"); empty when absent, empty or unreadable.
    static QString analyseDic(const QJsonObject &dict, const QString &keyPath);

    // SHA-1 of all UTF-8 bytes as 40 lower-case hex digits.
    static QString sha1(const QString &text);

    // The sealed field (user names, passwords, phone numbers, user records).
    static QString seal(const QString &value);
    static QString openSealed(const QString &sealed);

    // The encoded text (server text fields).
    static QString encodeText(const QString &value);
    static QString decodeText(const QString &encoded);

    // The 24-byte key derived from a key text: SHA-1 bytes 0-15 then 0-7.
    static QByteArray deriveKey(const QString &keyText);
};

// "+" -> "_", "/" -> "*", "=" -> "%".
QString JRStringEncodedReplace(const QString &text);
// "_" -> "+", "*" -> "/", "%" -> "=".
QString JRStringDecodedReplace(const QString &text);
