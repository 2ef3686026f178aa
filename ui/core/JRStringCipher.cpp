/*
 * Implements the 3DES string cipher, SHA-1 and the two text wire forms over OpenSSL's EVP
 * functions, which are looked up once by dlopen the first time crypto() is called. Every path
 * funnels into runCipher, which checks sizes before touching the library and returns nothing on
 * any failure; the callers then base64-decode strictly, decipher and decode UTF-8 strictly, and
 * turn any missing step into an empty QString. Sealing base64-encodes the text before ciphering,
 * so the ciphered bytes are always ASCII. The key and IV come from AppConfig on every call.
 */
#include "ui/core/JRStringCipher.h"

#include "platform/core/AppConfig.h"

#include <QJsonValue>
#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <atomic>
#include <dlfcn.h>
#include <memory>
#include <optional>

namespace {

// The DES block size in bytes; ciphertext must come in whole blocks of this size.
constexpr int kBlock = 8;
// A three-key 3DES key is three 8-byte DES keys.
constexpr int kKeyLength = 24;

// libcrypto is opened the first time something is sealed, opened or hashed, not
// with the program: the first screen never needs it, and linked it cost every
// launch its mapping and relocation. Without it every operation fails, as on bad input.
struct Crypto {
    decltype(&EVP_CIPHER_CTX_new) ctxNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) ctxFree = nullptr;
    decltype(&EVP_CipherInit_ex) init = nullptr;
    decltype(&EVP_CIPHER_CTX_set_padding) setPadding = nullptr;
    decltype(&EVP_CipherUpdate) update = nullptr;
    decltype(&EVP_CipherFinal_ex) finish = nullptr;
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha1) sha1 = nullptr;
    decltype(&EVP_des_ede3_ecb) tripleDesEcb = nullptr;
    decltype(&EVP_des_ede3_cbc) tripleDesCbc = nullptr;
    bool ok = false;
};

// The function-local static is built once even with several threads calling; a failed load is
// cached too and never retried.
const Crypto &crypto()
{
    static const Crypto loaded = [] {
        Crypto c;
        void *lib = dlopen(JR_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            qWarning("cipher unavailable: %s", dlerror());
            return c;
        }
        // Casts each dlsym result to the type of the field it fills; the && chain stops at the
        // first missing name, leaving later fields null, which ok = false guards.
        auto get = [lib](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        c.ok = get(c.ctxNew, "EVP_CIPHER_CTX_new") && get(c.ctxFree, "EVP_CIPHER_CTX_free")
               && get(c.init, "EVP_CipherInit_ex") && get(c.setPadding, "EVP_CIPHER_CTX_set_padding")
               && get(c.update, "EVP_CipherUpdate") && get(c.finish, "EVP_CipherFinal_ex")
               && get(c.digest, "EVP_Digest") && get(c.sha1, "EVP_sha1")
               && get(c.tripleDesEcb, "EVP_des_ede3_ecb") && get(c.tripleDesCbc, "EVP_des_ede3_cbc");
        if (!c.ok)
            qWarning("cipher unavailable: %s lacks a function", JR_LIBCRYPTO);
        return c;
    }();
    return loaded;
}

const EVP_CIPHER *tripleDesEcb()
{
    // Null when the library is unusable, so runCipher rejects the call before any function pointer
    // is used.
    return crypto().ok ? crypto().tripleDesEcb() : nullptr;
}

const EVP_CIPHER *tripleDesCbc()
{
    return crypto().ok ? crypto().tripleDesCbc() : nullptr;
}

struct CtxDeleter {
    // Only reached for a context that ctxNew returned, which needs the library loaded.
    void operator()(EVP_CIPHER_CTX *ctx) const { crypto().ctxFree(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

QByteArray fixedKey()
{
    const QByteArray key = jr::AppConfig::string(QStringLiteral("cipher/key")).toLatin1();
    if (key.size() != kKeyLength) {
        // A short key would make the cipher read past the buffer; refuse instead.
        static std::atomic<bool> warned{false};
        // exchange makes the warning print once per process, even when several threads fail at the
        // same time.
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
    // Anything but exactly 8 bytes becomes empty, which decryptWithKey treats as "no IV" and
    // refuses.
    return iv.size() == kBlock ? iv : QByteArray();
}

// Runs one 3DES pass. Any failure -- wrong key size, partial blocks, bad
// padding -- gives std::nullopt; partial output is never handed back.
std::optional<QByteArray> runCipher(const EVP_CIPHER *cipher, bool encrypt, const QByteArray &key,
                                    const QByteArray &iv, bool padding, const QByteArray &input)
{
    if (key.size() != kKeyLength)
        return std::nullopt;
    // Ciphertext is always whole blocks, e.g. 12 bytes cannot be deciphered.
    if (!encrypt && input.size() % kBlock != 0)
        return std::nullopt;
    // Without padding the cipher cannot complete a partial block, so 10 input bytes are refused
    // here rather than failing inside OpenSSL.
    if (!padding && input.size() % kBlock != 0)
        return std::nullopt;
    const Crypto &lib = crypto();
    if (!lib.ok || !cipher)
        return std::nullopt;
    CtxPtr ctx(lib.ctxNew());
    if (!ctx)
        return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    // ECB takes no IV, so an empty iv is passed as null.
    const auto *v = iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(iv.constData());
    if (lib.init(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    lib.setPadding(ctx.get(), padding ? 1 : 0);

    // Padding can add up to one full block: 16 bytes encrypted with PKCS#7 come out as 24, so the
    // buffer holds input plus 8.
    QByteArray out(input.size() + kBlock, Qt::Uninitialized);
    int written = 0;
    int tail = 0;
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    if (lib.update(ctx.get(), o, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                         int(input.size())) != 1)
        return std::nullopt;
    // Final writes after what update wrote; on decryption it checks and strips the padding, e.g.
    // 16 bytes ending in three bytes of 0x03 leave 13.
    if (lib.finish(ctx.get(), o + written, &tail) != 1)
        return std::nullopt;
    out.truncate(written + tail);
    return out;
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Invalid or truncated UTF-8 sets hasError, so the whole text is refused rather than shown
    // with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    // Aborts on any character outside the base64 alphabet instead of skipping it.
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
    const Crypto &lib = crypto();
    if (!lib.ok)
        return {};
    // SHA_DIGEST_LENGTH is 20 bytes for SHA-1.
    unsigned char digest[SHA_DIGEST_LENGTH];
    unsigned int len = 0;
    if (lib.digest(bytes.constData(), size_t(bytes.size()), digest, &len, lib.sha1(), nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(len));
}

// The inner step of both TripleDES decryption and openSealed: strict base64, then ECB with PKCS#7
// under the fixed key, then strict UTF-8.
std::optional<QString> tripleDesDecrypt(const QString &base64Text)
{
    const auto cipherBytes = strictBase64(base64Text.toUtf8());
    if (!cipherBytes)
        return std::nullopt;
    const auto plain = runCipher(tripleDesEcb(), false, fixedKey(), {}, true, *cipherBytes);
    if (!plain)
        return std::nullopt;
    return strictUtf8(*plain);
}

} // namespace

// None of "_", "*" or "%" appears in standard base64, so JRStringDecodedReplace restores the
// base64 text exactly.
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
    // Any op other than 0 or 1 yields an empty text.
    if (op == Encrypt) {
        const auto cipherBytes = runCipher(tripleDesEcb(), true, fixedKey(), {}, true, text.toUtf8());
        return cipherBytes ? QString::fromLatin1(cipherBytes->toBase64()) : QString();
    }
    if (op == Decrypt)
        return tripleDesDecrypt(text).value_or(QString());
    return {};
}

QString JRStringCipher::encryptWithKey(const QString &text, const QString &keyText)
{
    // No padding, so the UTF-8 text must be a multiple of 8 bytes: "abcdefgh" gives 12 base64
    // characters, "abc" gives an empty result. An empty derived key also fails runCipher's key
    // size check.
    const auto cipherBytes = runCipher(tripleDesEcb(), true, deriveKey(keyText), {}, false, text.toUtf8());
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
    // CBC here, with the configured IV, while encryptWithKey uses ECB; the key is derived the same
    // way in both.
    const auto plain = runCipher(tripleDesCbc(), false, deriveKey(keyText), iv, true, *cipherBytes);
    if (!plain)
        return {};
    return strictUtf8(*plain).value_or(QString());
}

QString JRStringCipher::analyseDic(const QJsonObject &dict, const QString &keyPath)
{
    // Walks one object level per dotted part: "a.b" on {"a":{"b":"x"}} reaches "x". A missing part
    // gives an undefined value, which fails the object test at the next step or the string test at
    // the end.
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
    // Empty when libcrypto is unusable, which makes the size test fail and the key empty.
    const QByteArray digest = sha1Raw(keyText.toUtf8());
    if (digest.size() != SHA_DIGEST_LENGTH)
        return {};
    // 16 + 8 bytes of the 20-byte digest give the 24-byte key.
    return digest.left(16) + digest.left(8);
}

QString JRStringCipher::seal(const QString &value)
{
    // The text is base64-encoded before ciphering, so an empty value still seals to one padded
    // block, 12 base64 characters, before the swap. If the cipher fails, TripleDES returns empty
    // and the sealed text is empty.
    const QString inner = QString::fromLatin1(value.toUtf8().toBase64());
    const QString sealed = TripleDES(inner, Encrypt);
    return JRStringEncodedReplace(sealed);
}

QString JRStringCipher::openSealed(const QString &sealed)
{
    if (sealed.isEmpty())
        return {};
    // Undoes seal in reverse order: character swap, then decipher, then the inner base64, then
    // UTF-8.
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
    // No cipher is involved, so this and decodeText work even when libcrypto cannot be loaded.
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
