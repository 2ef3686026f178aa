// Sealing and opening a field, against the same work done with bare OpenSSL EVP
// calls (key set up once, no Qt strings) in the same loop: the ratio is our
// wrapping overhead.
#include "bench/BenchmarkMain.h"
#include "platform/core/AppConfig.h"
#include "ui/core/JRStringCipher.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace {

// Index 0 is a short digit string; index 1 is a longer JSON text with non-ASCII characters, so the
// UTF-8 conversion handles multibyte input.
const QString kValues[] = {
    QStringLiteral("13800138000"),
    QStringLiteral(R"({"UserId":"1001","UserName":"zhangsan","RealName":"张三","Mobile":"13800138000","Email":"zs@example.com"})"),
};

QString valueFor(const benchmark::State &state)
{
    // range(0) is the Arg registered at the bottom of the file. Only 0 and 1 are registered, one
    // for each entry of kValues.
    return kValues[state.range(0)];
}

std::vector<unsigned char> rawKey()
{
    // toLatin1 gives one byte per character. EVP_des_ede3_ecb reads 24 key bytes from key.data(),
    // so the configured key needs at least 24 characters.
    const QByteArray k = jr::AppConfig::string(QStringLiteral("cipher/key")).toLatin1();
    return {k.begin(), k.end()};
}

std::string b64(const unsigned char *data, int len)
{
    // EVP_EncodeBlock writes 4 characters for each started 3-byte group, plus a NUL. For len 11
    // that is 4*(13/3)=16, plus 1 gives 17. n comes back as 16, and the resize drops the NUL.
    std::string out(size_t(4 * ((len + 2) / 3)) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), data, len);
    out.resize(size_t(n));
    return out;
}

std::vector<unsigned char> unb64(const std::string &text)
{
    // Decoding gives 3 bytes for every 4 characters; the extra 3 are slack. A negative n means the
    // text was not valid base64, and the result is then empty.
    std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.data()), int(text.size()));
    if (n < 0)
        return {};
    // EVP_DecodeBlock counts "=" padding as zero bytes.
    if (!text.empty() && text.back() == '=')
        --n;
    // With "QQ==", DecodeBlock reports 3 bytes; both checks fire, leaving 1.
    if (text.size() > 1 && text[text.size() - 2] == '=')
        --n;
    out.resize(size_t(n));
    return out;
}

std::vector<unsigned char> evp(EVP_CIPHER_CTX *ctx, const std::vector<unsigned char> &key, bool enc,
                               const unsigned char *in, int len)
{
    // With padding on, encrypting can add a whole extra 8-byte DES block. For example, 16 bytes in
    // gives 24 bytes out.
    std::vector<unsigned char> out(size_t(len) + 8);
    int a = 0, b = 0;
    // The cipher and key are set on every call, so one context can serve both sealing and opening.
    // ECB takes no IV.
    EVP_CipherInit_ex(ctx, EVP_des_ede3_ecb(), nullptr, key.data(), nullptr, enc ? 1 : 0);
    EVP_CipherUpdate(ctx, out.data(), &a, in, len);
    // When decrypting, a failed final step (bad padding) gives an empty result rather than partial
    // text.
    if (EVP_CipherFinal_ex(ctx, out.data() + a, &b) != 1)
        return {};
    out.resize(size_t(a + b));
    return out;
}

// Each character is tested once and gets at most one replacement, so mapping '+' to '_' can never
// chain into a second mapping.
void swapChars(std::string &s, char from1, char to1, char from2, char to2, char from3, char to3)
{
    for (char &c : s) {
        if (c == from1) c = to1;
        else if (c == from2) c = to2;
        else if (c == from3) c = to3;
    }
}

std::string rawSeal(EVP_CIPHER_CTX *ctx, const std::vector<unsigned char> &key, const std::string &utf8)
{
    // The UTF-8 text is base64-encoded first, the cipher runs over that ASCII text, and the cipher
    // bytes are encoded again.
    const std::string inner = b64(reinterpret_cast<const unsigned char *>(utf8.data()), int(utf8.size()));
    const auto cipher = evp(ctx, key, true, reinterpret_cast<const unsigned char *>(inner.data()), int(inner.size()));
    std::string sealed = b64(cipher.data(), int(cipher.size()));
    swapChars(sealed, '+', '_', '/', '*', '=', '%');
    return sealed;
}

std::string rawOpen(EVP_CIPHER_CTX *ctx, const std::vector<unsigned char> &key, std::string sealed)
{
    // This runs the seal steps in reverse: characters mapped back, outer base64 decoded,
    // decrypted, then the inner base64 decoded.
    swapChars(sealed, '_', '+', '*', '/', '%', '=');
    const auto cipher = unb64(sealed);
    const auto inner = evp(ctx, key, false, cipher.data(), int(cipher.size()));
    const auto plain = unb64(std::string(inner.begin(), inner.end()));
    return std::string(plain.begin(), plain.end());
}

// Each iteration seals with JRStringCipher and then does the same with bare EVP:
// the anchor runs beside the measure on the same machine at the same moment.
void BM_Seal(benchmark::State &state)
{
    const QString value = valueFor(state);
    const std::string utf8 = value.toStdString();
    const auto key = rawKey();
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // The raw path must produce exactly JRStringCipher's output before timing starts, so both
    // sides do the same work.
    if (rawSeal(ctx, key, utf8) != JRStringCipher::seal(value).toStdString())
        jrbench::fail(state, "raw path disagrees with JRStringCipher::seal");
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.subject([&] { benchmark::DoNotOptimize(JRStringCipher::seal(value)); });
        clock.anchor([&] { benchmark::DoNotOptimize(rawSeal(ctx, key, utf8)); });
    }
    // A single context is reused across every iteration and freed once the loop ends.
    EVP_CIPHER_CTX_free(ctx);
    clock.report(state, "evp_us", "seal_us");
}

void BM_OpenSealed(benchmark::State &state)
{
    // The value is sealed once, outside the loop, so only the opening is timed.
    const QString sealed = JRStringCipher::seal(valueFor(state));
    const std::string sealedRaw = sealed.toStdString();
    const auto key = rawKey();
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (rawOpen(ctx, key, sealedRaw) != valueFor(state).toStdString())
        jrbench::fail(state, "raw path disagrees with JRStringCipher::openSealed");
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.subject([&] { benchmark::DoNotOptimize(JRStringCipher::openSealed(sealed)); });
        clock.anchor([&] { benchmark::DoNotOptimize(rawOpen(ctx, key, sealedRaw)); });
    }
    EVP_CIPHER_CTX_free(ctx);
    clock.report(state, "evp_us", "open_us");
}

// Arg 0: a phone number; arg 1: a user record as JSON text.
BENCHMARK(BM_Seal)->Arg(0)->Arg(1);
BENCHMARK(BM_OpenSealed)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char **argv)
{
    // The key comes from jrapp.conf beside the binary (or $JR_CONFIG), found through the application.
    QCoreApplication app(argc, argv);
    // runBenchmarks is called after QCoreApplication is constructed, since rawKey reads its config
    // through the application.
    return jrbench::runBenchmarks(argc, argv);
}
