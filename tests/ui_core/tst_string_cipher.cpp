/*
 * Pins JRStringCipher and its helper functions to fixed outputs. seal() and openSealed() wrap a
 * Triple-DES cipher in base64, with the characters + / = swapped for _ * %. Further checks cover
 * direct TripleDES calls, keyed encryption with a key derived from SHA-1, decoding of fields in a
 * JSON dictionary, and plain base64 text encoding. Bad input is expected to come back as an empty
 * string, never as partial text.
 */
#include "ui/core/JRStringCipher.h"
#include "tests/support/TestIsolation.h"

#include <QJsonDocument>

class TestStringCipher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void characterSwap_data();
    void characterSwap();
    void sealMatchesOpenSsl_data();
    void sealMatchesOpenSsl();
    void roundTrip_data();
    void roundTrip();
    void sealedLength_data();
    void sealedLength();
    void badInputOpensToNothing_data();
    void badInputOpensToNothing();
    void tripleDesDirect();
    void analyseDic_data();
    void analyseDic();
    void sha1HashesAllBytes_data();
    void sha1HashesAllBytes();
    void keyedOperations();
    void encodedText_data();
    void encodedText();
};

void TestStringCipher::characterSwap_data()
{
    QTest::addColumn<QString>("base64");
    QTest::addColumn<QString>("swapped");
    // Each swap works one character at a time: + becomes _, / becomes *, and = becomes %. A string
    // with none of the three, like "YWJj", passes through unchanged.
    QTest::newRow(">>>") << "Pj4+" << "Pj4_";
    QTest::newRow("???") << "Pz8/" << "Pz8*";
    QTest::newRow("a") << "YQ==" << "YQ%%";
    QTest::newRow("abc unchanged") << "YWJj" << "YWJj";
    QTest::newRow("all three") << "+/=+/=" << "_*%_*%";
}

void TestStringCipher::characterSwap()
{
    QFETCH(QString, base64);
    QFETCH(QString, swapped);
    QCOMPARE(JRStringEncodedReplace(base64), swapped);
    // The reverse swap must restore the exact base64 string.
    QCOMPARE(JRStringDecodedReplace(swapped), base64);
}

// Fixtures made with `openssl enc -des-ede3` (ECB, PKCS#7) under the configured key.
void TestStringCipher::sealMatchesOpenSsl_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("sealed");
    // The fixtures are fixed cipher texts. A change to the key, mode, padding or swap table breaks
    // both directions.
    QTest::newRow("a") << "a" << "rz4L1RKByBw%";
    QTest::newRow("chinese name") << "张三" << "8y5mUsi*Lm6kNGjQeoYsFg%%";
    QTest::newRow("phone") << "13800138000" << "s*wNAm8FHpaaLRedKimIGaQ0aNB6hiwW";
}

void TestStringCipher::sealMatchesOpenSsl()
{
    QFETCH(QString, value);
    QFETCH(QString, sealed);
    QCOMPARE(JRStringCipher::seal(value), sealed);
    QCOMPARE(JRStringCipher::openSealed(sealed), value);
}

void TestStringCipher::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("ascii") << "user_01";
    QTest::newRow("chinese") << "证券从业资格考试·基金法律法规";
    QTest::newRow("mixed with emoji") << "张三 zhang@example.com 📚";
    // Exactly one 8-byte block of input.
    QTest::newRow("block boundary") << "12345678";
    QTest::newRow("json record") << R"({"UserId":"1001","RealName":"李四","Mobile":"13900000000"})";
    // 500 copies of one three-byte UTF-8 character, 1500 bytes in all.
    QTest::newRow("long") << QString(500, QChar(0x4e2d));
}

void TestStringCipher::roundTrip()
{
    QFETCH(QString, value);
    const QString sealed = JRStringCipher::seal(value);
    // A sealed string must carry only swapped characters, never raw base64 + / =.
    QVERIFY(!sealed.contains(QLatin1Char('+')) && !sealed.contains(QLatin1Char('/')) && !sealed.contains(QLatin1Char('=')));
    QCOMPARE(JRStringCipher::openSealed(sealed), value);
    QCOMPARE(JRStringCipher::decodeText(JRStringCipher::encodeText(value)), value);
}

// The lengths fit the value being base64-encoded before it is enciphered. "abc" becomes 4 base64
// bytes, padded to one 8-byte block, giving 12 characters. "abcdef" becomes 8 base64 bytes, which
// gain a whole padding block: 16 bytes, giving 24 characters.
void TestStringCipher::sealedLength_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << "" << 12;
    QTest::newRow("1 byte") << "a" << 12;
    QTest::newRow("3 bytes") << "abc" << 12;
    QTest::newRow("3 bytes one char") << "中" << 12;
    QTest::newRow("4 bytes") << "abcd" << 24;
    QTest::newRow("6 bytes: base64 of 8 gains a block") << "abcdef" << 24;
    QTest::newRow("9 bytes") << "abcdefghi" << 24;
}

void TestStringCipher::sealedLength()
{
    QFETCH(QString, value);
    QFETCH(int, length);
    QCOMPARE(JRStringCipher::seal(value).size(), length);
}

void TestStringCipher::badInputOpensToNothing_data()
{
    QTest::addColumn<QString>("sealed");
    // A real sealed value, so the rows below fail for one reason each.
    const QString good = JRStringCipher::seal(QStringLiteral("张三"));
    QTest::newRow("not base64") << "@@@@!!!!";
    // Valid base64 of 5 bytes, which is not a multiple of the 8-byte block.
    QTest::newRow("partial block") << QString::fromLatin1(QByteArray("12345").toBase64());
    QTest::newRow("truncated sealed text") << good.left(good.size() - 4);
    // Character 12 of the 24 falls in the last 8-byte block, where the padding sits. Choosing A or
    // B makes sure the character really changes.
    QTest::newRow("last block altered: bad padding") << good.left(12) + (good.at(12) == QLatin1Char('A') ? "B" : "A") + good.mid(13);
    QTest::newRow("wrong swap left in") << JRStringDecodedReplace(good) + "=";
    QTest::newRow("plain text") << "hello";
    QTest::newRow("empty") << "";
}

void TestStringCipher::badInputOpensToNothing()
{
    QFETCH(QString, sealed);
    QCOMPARE(JRStringCipher::openSealed(sealed), QString());
    // The raw decrypt must also reject every row, once the swap is undone.
    QCOMPARE(JRStringCipher::TripleDES(JRStringDecodedReplace(sealed), JRStringCipher::Decrypt), QString());
}

void TestStringCipher::tripleDesDirect()
{
    // TripleDES takes plain text for Encrypt and returns standard base64, with + / = kept. Two
    // bytes are padded to one block, giving 8 bytes and 12 characters.
    QCOMPARE(JRStringCipher::TripleDES(QStringLiteral("ab"), JRStringCipher::Encrypt), QStringLiteral("4aV8Lr9usoA="));
    QCOMPARE(JRStringCipher::TripleDES(QStringLiteral("4aV8Lr9usoA="), JRStringCipher::Decrypt), QStringLiteral("ab"));
    // Well-padded cipher text of the bytes FF FE: deciphers, but is not UTF-8.
    QCOMPARE(JRStringCipher::TripleDES(QStringLiteral("RwMTG8nhUpA="), JRStringCipher::Decrypt), QString());
    // An operation value other than Encrypt or Decrypt yields nothing.
    QCOMPARE(JRStringCipher::TripleDES(QStringLiteral("4aV8Lr9usoA="), 7), QString());
    // An 8-byte input gains a whole block of padding.
    QCOMPARE(JRStringCipher::TripleDES(QStringLiteral("YWJjZGVm"), 0), QStringLiteral("PezSY+BustmkNGjQeoYsFg=="));
}

void TestStringCipher::analyseDic_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("expected");
    const QString sealed = JRStringCipher::seal(QStringLiteral("王五"));
    QTest::newRow("present") << QStringLiteral(R"({"RealName":"%1"})").arg(sealed) << "RealName" << "王五";
    // Dots in the key path step into nested objects.
    QTest::newRow("nested path") << QStringLiteral(R"({"Data":{"RealName":"%1"}})").arg(sealed) << "Data.RealName" << "王五";
    // A missing key, an empty value, a non-string value or text that will not open all give an
    // empty string.
    QTest::newRow("absent") << R"({"Other":"x"})" << "RealName" << "";
    QTest::newRow("empty") << R"({"RealName":""})" << "RealName" << "";
    QTest::newRow("not a string") << R"({"RealName":5})" << "RealName" << "";
    QTest::newRow("garbage") << R"({"RealName":"garbage!"})" << "RealName" << "";
}

void TestStringCipher::analyseDic()
{
    QFETCH(QString, json);
    QFETCH(QString, keyPath);
    QFETCH(QString, expected);
    const QJsonObject dict = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(JRStringCipher::analyseDic(dict, keyPath), expected);
}

void TestStringCipher::sha1HashesAllBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    QTest::newRow("abc") << "abc" << "a9993e364706816aba3e25717850c26c9cd0d89d";
    QTest::newRow("empty") << "" << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    // Two characters, six UTF-8 bytes: all six are hashed.
    QTest::newRow("chinese") << "密钥" << "0d1965e139f0262699fc4979b08a984c0ce8ac54";
}

void TestStringCipher::sha1HashesAllBytes()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(JRStringCipher::sha1(text), digest);
    // The derived key is the first 16 digest bytes (32 hex digits) followed by the first 8 bytes
    // again (16 hex digits): 24 bytes in all.
    const QByteArray key = JRStringCipher::deriveKey(text);
    QCOMPARE(key.size(), 24);
    QCOMPARE(key.toHex(), (digest.left(32) + digest.left(16)).toLatin1());
}

void TestStringCipher::keyedOperations()
{
    // Fixtures from `openssl enc` with the key SHA-1("secret")[0..16]+[0..8].
    QCOMPARE(JRStringCipher::encryptWithKey(QStringLiteral("ABCDEFGH"), QStringLiteral("secret")),
             QStringLiteral("SCcJ3JW6vJY="));
    // Not whole blocks: no partial cipher text.
    QCOMPARE(JRStringCipher::encryptWithKey(QStringLiteral("ABCDEFGHI"), QStringLiteral("secret")), QString());
    // 16 cipher bytes hold the 11 UTF-8 bytes of the text plus padding.
    QCOMPARE(JRStringCipher::decryptWithKey(QStringLiteral("ucpyZBk/AfP5MzhJEBAb3m=="), QStringLiteral("secret")),
             QStringLiteral("中文 text"));
    // A wrong key must give an empty string, not garbled text.
    QCOMPARE(JRStringCipher::decryptWithKey(QStringLiteral("ucpyZBk/AfP5MzhJEBAb3m=="), QStringLiteral("other")), QString());
    // 12 base64 characters decode to 9 bytes, which is not whole blocks.
    QCOMPARE(JRStringCipher::decryptWithKey(QStringLiteral("ucmhLOx/FsY5"), QStringLiteral("secret")), QString());
    // The two are different modes, so not inverses.
    QVERIFY(JRStringCipher::decryptWithKey(QStringLiteral("SCcJ3JW6vJY="), QStringLiteral("secret")) != QStringLiteral("ABCDEFGH"));
}

void TestStringCipher::encodedText_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("a") << "YQ%%" << "a";
    QTest::newRow("swapped chars") << "Pj4_" << ">>>";
    // Built with encodeText, so this row checks the round trip for multi-byte text.
    QTest::newRow("chinese") << JRStringCipher::encodeText(QStringLiteral("基金从业")) << "基金从业";
    QTest::newRow("not base64") << "###" << "";
    // Valid base64 whose bytes are not UTF-8 decodes to an empty string.
    QTest::newRow("not utf-8") << QString::fromLatin1(QByteArray("\xff\xfe\xfd").toBase64()) << "";
}

void TestStringCipher::encodedText()
{
    QFETCH(QString, encoded);
    QFETCH(QString, decoded);
    QCOMPARE(JRStringCipher::decodeText(encoded), decoded);
}

JR_TEST_MAIN(TestStringCipher)
#include "tst_string_cipher.moc"
