#include "ui/core/JRStringCipher.h"

#include "platform/core/AppConfig.h"

#include <QJsonValue>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

constexpr int kBlock = 8;
constexpr int kKeyLength = 24;

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

QByteArray fixedKey()
{
    const QByteArray key = jr::AppConfig::string(QStringLiteral("cipher/key")).toLatin1();
    if (key.size() != kKeyLength) {
        // A short key would make the cipher read past the buffer; refuse instead.
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true)) {
            qWarning("cipher key missing or not %d bytes; sealed fields are unavailable", kKeyLength);
        }
        return {};
    }
    return key;
}

QByteArray fixedIv()
{
    const QByteArray iv = jr::AppConfig::string(QStringLiteral("cipher/iv")).toLatin1();
    return iv.size() == kBlock ? iv : QByteArray();
}

// Runs one 3DES pass. Any failure -- wrong key size, partial blocks, bad
// padding -- gives std::nullopt; partial output is never handed back.
std::optional<QByteArray> runCipher(const EVP_CIPHER *cipher, bool encrypt, const QByteArray &key,
                                    const QByteArray &iv, bool padding, const QByteArray &input)
{
    if (key.size() != kKeyLength)
        return std::nullopt;
    if (!encrypt && input.size() % kBlock != 0)
        return std::nullopt;
    if (!padding && input.size() % kBlock != 0)
        return std::nullopt;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);

    QByteArray out(input.size() + kBlock, Qt::Uninitialized);
    int written = 0;
    int tail = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                         int(input.size())) != 1)
        return std::nullopt;
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &tail) != 1)
        return std::nullopt;
    out.truncate(written + tail);
    return out;
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding
                                                           | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    // Qt accepts a missing "=" tail; the wire form always carries it.
    if (text.size() % 4 != 0)
        return std::nullopt;
    return result.decoded;
}

QByteArray hexLower(const QByteArray &bytes)
{
    return bytes.toHex();
}

QByteArray sha1Raw(const QByteArray &bytes)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    unsigned int len = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &len, EVP_sha1(), nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(len));
}

std::optional<QString> tripleDesDecrypt(const QString &base64Text)
{
    const auto cipherBytes = strictBase64(base64Text.toUtf8());
    if (!cipherBytes)
        return std::nullopt;
    const auto plain = runCipher(EVP_des_ede3_ecb(), false, fixedKey(), {}, true, *cipherBytes);
    if (!plain)
        return std::nullopt;
    return strictUtf8(*plain);
}

} // namespace

QString JRStringEncodedReplace(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('+'), QLatin1Char('_'));
    out.replace(QLatin1Char('/'), QLatin1Char('*'));
    out.replace(QLatin1Char('='), QLatin1Char('%'));
    return out;
}

QString JRStringDecodedReplace(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('_'), QLatin1Char('+'));
    out.replace(QLatin1Char('*'), QLatin1Char('/'));
    out.replace(QLatin1Char('%'), QLatin1Char('='));
    return out;
}

QString JRStringCipher::TripleDES(const QString &text, int op)
{
    if (op == Encrypt) {
        const auto cipherBytes = runCipher(EVP_des_ede3_ecb(), true, fixedKey(), {}, true, text.toUtf8());
        return cipherBytes ? QString::fromLatin1(cipherBytes->toBase64()) : QString();
    }
    if (op == Decrypt)
        return tripleDesDecrypt(text).value_or(QString());
    return {};
}

QString JRStringCipher::encryptWithKey(const QString &text, const QString &keyText)
{
    const auto cipherBytes = runCipher(EVP_des_ede3_ecb(), true, deriveKey(keyText), {}, false, text.toUtf8());
    return cipherBytes ? QString::fromLatin1(cipherBytes->toBase64()) : QString();
}

QString JRStringCipher::decryptWithKey(const QString &base64Text, const QString &keyText)
{
    const QByteArray iv = fixedIv();
    if (iv.isEmpty())
        return {};
    const auto cipherBytes = strictBase64(base64Text.toUtf8());
    if (!cipherBytes)
        return {};
    const auto plain = runCipher(EVP_des_ede3_cbc(), false, deriveKey(keyText), iv, true, *cipherBytes);
    if (!plain)
        return {};
    return strictUtf8(*plain).value_or(QString());
}

QString JRStringCipher::analyseDic(const QJsonObject &dict, const QString &keyPath)
{
    const QStringList parts = keyPath.split(QLatin1Char('.'));
    QJsonValue value = dict;
    for (const QString &part : parts) {
        if (!value.isObject())
            return {};
        value = value.toObject().value(part);
    }
    if (!value.isString())
        return {};
    return openSealed(value.toString());
}

QString JRStringCipher::sha1(const QString &text)
{
    return QString::fromLatin1(hexLower(sha1Raw(text.toUtf8())));
}

QByteArray JRStringCipher::deriveKey(const QString &keyText)
{
    const QByteArray digest = sha1Raw(keyText.toUtf8());
    if (digest.size() != SHA_DIGEST_LENGTH)
        return {};
    return digest.left(16) + digest.left(8);
}

QString JRStringCipher::seal(const QString &value)
{
    const QString inner = QString::fromLatin1(value.toUtf8().toBase64());
    const QString sealed = TripleDES(inner, Encrypt);
    return JRStringEncodedReplace(sealed);
}

QString JRStringCipher::openSealed(const QString &sealed)
{
    if (sealed.isEmpty())
        return {};
    const auto inner = tripleDesDecrypt(JRStringDecodedReplace(sealed));
    if (!inner)
        return {};
    const auto bytes = strictBase64(inner->toUtf8());
    if (!bytes)
        return {};
    return strictUtf8(*bytes).value_or(QString());
}

QString JRStringCipher::encodeText(const QString &value)
{
    return JRStringEncodedReplace(QString::fromLatin1(value.toUtf8().toBase64()));
}

QString JRStringCipher::decodeText(const QString &encoded)
{
    if (encoded.isEmpty())
        return {};
    const auto bytes = strictBase64(JRStringDecodedReplace(encoded).toUtf8());
    if (!bytes)
        return {};
    return strictUtf8(*bytes).value_or(QString());
}
