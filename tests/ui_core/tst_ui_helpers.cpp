/*
 * Covers the small helpers of the UI core. These include hex colour parsing, attributed text and
 * its wrapped height, per-object callback channels, first-run defaults, interface idiom, version
 * strings and application data files. The cases that touch UserDefaults or files depend on the
 * test isolation giving each run empty defaults and its own root folder. Some cases set the
 * environment variable or the application version themselves before they read them back.
 */
#include "platform/core/UserDefaults.h"
#include "ui/core/JRColor.h"
#include "ui/core/JRFileManage.h"
#include "ui/core/JRTextHelpers.h"
#include "ui/core/ObjectChannel.h"
#include "ui/core/Util.h"
#include "tests/support/TestIsolation.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

class TestUiHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colour_data();
    void colour();
    void attributedText();
    void textHeight();
    void objectChannel();
    void firstRun();
    void interfaceIdiom();
    void versions_data();
    void versions();
    void fileManage();
};

void TestUiHelpers::colour_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("expected");
    // 38, 96 and 172 are the bytes 0x26, 0x60 and 0xAC of "#2660AC".
    const QColor brand = QColor::fromRgbF(38 / 255.0f, 96 / 255.0f, 172 / 255.0f, 1.0f);
    const QColor black(0, 0, 0);
    QTest::newRow("#2660AC") << "#2660AC" << brand;
    QTest::newRow("lower, no hash") << "2660ac" << brand;
    // Surrounding blanks and line ends are trimmed before parsing.
    QTest::newRow("blanks and line end") << "  #2660AC\n" << brand;
    // A "0X" prefix may be followed by "#", but not the other way round (row 567).
    QTest::newRow("0X then #") << "0X#2660AC" << brand;
    QTest::newRow("0x lower") << "0x2660ac" << brand;
    QTest::newRow("# then 0X") << "#0X2660AC" << black;
    // Only exactly six hex digits make a colour. Shorter or longer text gives black, as the rows
    // up to 572 show.
    QTest::newRow("three digits") << "#fff" << black;
    QTest::newRow("empty") << "" << black;
    QTest::newRow("null") << QString() << black;
    QTest::newRow("eight digits") << "2660AC80" << black;
    QTest::newRow("seven after #") << "#2660AC8" << black;
    // Reading stops at the first non-hex character. "12345G" gives 0x12, 0x34 and 5.
    QTest::newRow("reading stops at G") << "12345G" << QColor::fromRgbF(0x12 / 255.0f, 0x34 / 255.0f, 5 / 255.0f, 1.0f);
    QTest::newRow("2e62b1") << "2e62b1" << QColor::fromRgbF(0x2e / 255.0f, 0x62 / 255.0f, 0xb1 / 255.0f, 1.0f);
}

void TestUiHelpers::colour()
{
    QFETCH(QString, text);
    QFETCH(QColor, expected);
    const QColor c = colorWithHexString(text);
    // Alpha is always 1. Eight digits do not supply it (row 571).
    QCOMPARE(c.alphaF(), 1.0f);
    // Compares the 0–255 channel values, so float rounding in fromRgbF cannot fail a row.
    QCOMPARE(c.red(), expected.red());
    QCOMPARE(c.green(), expected.green());
    QCOMPARE(c.blue(), expected.blue());
}

void TestUiHelpers::attributedText()
{
    QFont font;
    font.setPixelSize(15);
    // A null or empty string yields no attributed text at all.
    QVERIFY(!setAttributedString(QString(), font, 5));
    QVERIFY(!setAttributedString(QStringLiteral(""), font, 5));
    const auto text = setAttributedString(QStringLiteral("基金从业资格"), font, 6);
    QVERIFY(text);
    QCOMPARE(text->lineSpacing, 6.0);
    QCOMPARE(text->font.pixelSize(), 15);
    const auto doc = text->toDocument(200);
    QCOMPARE(doc->toPlainText(), QStringLiteral("基金从业资格"));
    // The spacing passed in becomes the block's line height in the built document.
    QCOMPARE(doc->begin().blockFormat().lineHeight(), 6.0);
}

void TestUiHelpers::textHeight()
{
    QFont font;
    font.setPixelSize(15);
    // 80 characters with no spaces, so wrapping must break between ideographs.
    const QString longText = QStringLiteral("证券投资基金基础知识").repeated(8);
    const auto spaced = setAttributedString(longText, font, 10);
    const auto tight = setAttributedString(longText, font, 0);
    // A width of zero or less, or no text, gives a height of 0.
    QCOMPARE(getStringHight(spaced, font, 0), 0.0);
    QCOMPARE(getStringHight(spaced, font, -5), 0.0);
    QCOMPARE(getStringHight(std::nullopt, font, 100), 0.0);

    // A single line gets no spacing; its height is the line height of this (fallback) font.
    const qreal lineHeight = getStringHight(setAttributedString(QStringLiteral("证"), font, 0), font, 300);
    // The 1-pixel allowance is for rounding between font metrics and the laid-out line.
    QVERIFY(lineHeight >= QFontMetricsF(font).height() - 1);
    QCOMPARE(getStringHight(setAttributedString(QStringLiteral("证"), font, 10), font, 300), lineHeight);

    // Chinese text without spaces still wraps, and spacing is added between lines.
    const qreal narrowTight = getStringHight(tight, font, 150);
    const qreal narrowSpaced = getStringHight(spaced, font, 150);
    // Number of lines, found by dividing the tight height by one line's height.
    const int lines = qRound(narrowTight / lineHeight);
    QVERIFY2(lines > 3, qPrintable(QString::number(lines)));
    // Spacing is added only between lines: 10 × (lines − 1), within 1.5 px.
    QVERIFY(qAbs(narrowSpaced - narrowTight - 10 * (lines - 1)) < 1.5);
    // Narrower means taller.
    QVERIFY(getStringHight(tight, font, 100) > narrowTight);
}

void TestUiHelpers::objectChannel()
{
    auto receiver = std::make_unique<QObject>();
    QStringList got;
    // Sending to an object with no block does nothing and must not fail.
    jr::ObjectChannel::sendObject(receiver.get(), 1); // no block: nothing happens
    jr::ObjectChannel::receiveObject(receiver.get(), [&](const QVariant &v) { got << (QStringLiteral("first:") + v.toString()); });
    // A second registration replaces the first, so only "second:" is recorded.
    jr::ObjectChannel::receiveObject(receiver.get(), [&](const QVariant &v) { got << (QStringLiteral("second:") + v.toString()); });
    jr::ObjectChannel::sendObject(receiver.get(), QStringLiteral("城市"));
    QCOMPARE(got, QStringList{QStringLiteral("second:城市")});

    // A block that removes itself while running.
    jr::ObjectChannel::receiveObject(receiver.get(), [&](const QVariant &) {
        // An empty function clears the block while it is running. The second send then finds
        // nothing, and got grows by just "once".
        jr::ObjectChannel::receiveObject(receiver.get(), {});
        got << QStringLiteral("once");
    });
    jr::ObjectChannel::sendObject(receiver.get());
    jr::ObjectChannel::sendObject(receiver.get());
    QCOMPARE(got.size(), 2);

    // The block goes with its object; a new object at the same address starts clean.
    auto shared = std::make_shared<int>(0);
    jr::ObjectChannel::receiveObject(receiver.get(), [shared](const QVariant &) { ++*shared; });
    // The registered block holds the only other copy of shared.
    QCOMPARE(shared.use_count(), 2);
    QObject *dead = receiver.get();
    receiver.reset();
    // Destroying the object released its block, and the capture with it.
    QCOMPARE(shared.use_count(), 1);
    // dead is used only as an address for the lookup.
    QVERIFY(!jr::ObjectChannel::hasBlock(dead));
}

void TestUiHelpers::firstRun()
{
    auto &defaults = jr::UserDefaults::standard();
    // The isolated defaults start empty, so this is a first launch.
    QVERIFY(!defaults.boolForKey(kRunIdentifierKey));
    // The first call reports a first run and sets runIdentifier, wifiEnable and PSHEnable to true.
    QVERIFY(Util::isFirstRun());
    QVERIFY(defaults.boolForKey(QStringLiteral("runIdentifier")));
    QVERIFY(defaults.boolForKey(QStringLiteral("wifiEnable")));
    QVERIFY(defaults.boolForKey(QStringLiteral("PSHEnable")));

    // The user's later choice survives the next launches.
    defaults.setBool(kWifiEnableKey, false);
    // A later launch must not reset wifiEnable to its first-run value.
    QVERIFY(!Util::isFirstRun());
    QVERIFY(!defaults.boolForKey(kWifiEnableKey));
    QCOMPARE(kUserFistLoginKey, QStringLiteral("userFistLogin"));
}

void TestUiHelpers::interfaceIdiom()
{
    auto &defaults = jr::UserDefaults::standard();
    // Clears the variable so that the caller's environment cannot change the result.
    qunsetenv("JR_IDIOM");
    defaults.removeObjectForKey(kInterfaceIdiomKey);
    QCOMPARE(Util::interfaceIdiom(), 0);
    defaults.setObject(kInterfaceIdiomKey, 1);
    QCOMPARE(Util::interfaceIdiom(), 1);
    defaults.setObject(kInterfaceIdiomKey, 0);
    // JR_IDIOM=pad wins over the stored 0.
    qputenv("JR_IDIOM", "pad");
    QCOMPARE(Util::interfaceIdiom(), 1);
    qunsetenv("JR_IDIOM");
    QCOMPARE(Util::interfaceIdiom(), 0);
}

void TestUiHelpers::versions_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<uint>("major");
    // The major version is the number before the first dot. Text with no dot is read whole, and
    // text that is not a number gives 0.
    QTest::newRow("7.1.2") << "7.1.2" << 7u;
    QTest::newRow("6.1.3") << "6.1.3" << 6u;
    QTest::newRow("no dot") << "12" << 12u;
    QTest::newRow("unknown") << "unknown" << 0u;
}

void TestUiHelpers::versions()
{
    QFETCH(QString, version);
    QFETCH(uint, major);
    QCOMPARE(Util::majorVersionOf(version), major);
    // Only checks that two calls agree, since the value depends on the machine.
    QCOMPARE(Util::deviceSystemMajorVersion(), Util::deviceSystemMajorVersion());
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.1"));
    QCOMPARE(Util::getAppVersion(), QStringLiteral("2.3.1"));
    QVERIFY(!Util::getDeviceModel().isEmpty());
}

void TestUiHelpers::fileManage()
{
    const QString path = JRFileManage::applicationDataFilePath(QStringLiteral("papers.archive"));
    // Data files live under Documents inside the isolated root.
    QVERIFY(path.startsWith(jr::test::IsolatedEnvironment::root()));
    QVERIFY(path.endsWith(QStringLiteral("/Documents/papers.archive")));
    // Existence is checked, not assumed.
    QVERIFY(!JRFileManage::applicationDataFileExistsAtPath(path));
    // Reading a missing file gives an invalid QVariant.
    QVERIFY(!JRFileManage::readApplicationData(QStringLiteral("papers.archive")).isValid());
    const QVariantMap data{{QStringLiteral("UserInfo"), QStringLiteral("x")}};
    QVERIFY(JRFileManage::writeApplicationData(data, QStringLiteral("papers.archive")));
    QVERIFY(JRFileManage::applicationDataFileExistsAtPath(path));
    QCOMPARE(JRFileManage::readApplicationData(QStringLiteral("papers.archive")), QVariant(data));
    // An empty file name cannot be written.
    QVERIFY(!JRFileManage::writeApplicationData(data, QString()));
}

JR_TEST_GUI_MAIN(TestUiHelpers)
#include "tst_ui_helpers.moc"
