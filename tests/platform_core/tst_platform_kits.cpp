/*
 * Tests analytics logging, the push kit and URL recognition in the share kit against the test
 * environment's configuration. Analytics results are read back from the log file on disk, one
 * tab-separated record per line. Push callbacks arrive asynchronously through a recording
 * delegate, so the tests wait on its call count. Share URLs are table-driven: each row is tried
 * against a freshly reset kit.
 */
#include "platform/core/AppConfig.h"
#include "platform/core/Analytics.h"
#include "platform/core/PushKit.h"
#include "platform/core/ShareKit.h"
#include "tests/support/TestIsolation.h"

#include <QFile>

using namespace jr;

namespace {
// Returns an empty list when the log cannot be opened, for example before anything has been
// written. Empty parts are dropped, so a trailing newline adds no line.
QStringList logLines()
{
    QFile file(Analytics::logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Records every delegate callback, in order, as a method name and its response, so tests can wait
// on the count and inspect each call.
struct RecordingDelegate : PushKitDelegate {
    QList<QPair<QString, QVariantMap>> calls;
    void onMethod(const QString &method, const QVariantMap &response) override { calls.append({method, response}); }
};
}

class TestPlatformKits : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void analyticsRecordsOnlyAfterStart();
    void gzipRoundTripAndDamage_data();
    void gzipRoundTripAndDamage();
    void pushBindAndStatistics();
    void shareKitRecognisesOwnUrls_data();
    void shareKitRecognisesOwnUrls();
};

void TestPlatformKits::analyticsRecordsOnlyAfterStart()
{
    auto &analytics = Analytics::shared();
    // Nothing is logged before `startWithAppKey`. The check needs the log to be absent or empty at
    // this point.
    analytics.beginLogPageView(QStringLiteral("early"));
    QVERIFY(logLines().isEmpty());

    const QString key = AppConfig::string(QStringLiteral("analytics/appKey"));
    QVERIFY(!key.isEmpty());
    analytics.startWithAppKey(key);
    analytics.beginLogPageView(QStringLiteral("JRConsultingController"));
    analytics.endLogPageView(QStringLiteral("JRConsultingController"));
    // The label holds a tab on purpose; the column count checked below must still be 4.
    analytics.event(QStringLiteral("share"), QStringLiteral("wechat\tfriends"));

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(1).contains(QStringLiteral("\tpage_begin\tJRConsultingController")));
    // A page_end record has four columns, and the fourth must parse as a non-negative integer.
    const QStringList end = lines.at(2).split(QLatin1Char('\t'));
    QCOMPARE(end.size(), 4);
    QCOMPARE(end.at(1), QStringLiteral("page_end"));
    bool isNumber = false;
    QVERIFY(end.at(3).toLongLong(&isNumber) >= 0 && isNumber);
    // A tab in a label must not add a column.
    QCOMPARE(lines.at(3).split(QLatin1Char('\t')).size(), 4);
    // Secrets never reach the log.
    for (const QString &line : lines)
        QVERIFY(!line.contains(key));
}

// The rows cover empty input, a small JSON text and a 200000-byte run.
void TestPlatformKits::gzipRoundTripAndDamage_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("json") << QByteArray(R"({"received":3,"type/1":2})");
    QTest::newRow("large") << QByteArray(200000, 'x');
}

void TestPlatformKits::gzipRoundTripAndDamage()
{
    QFETCH(QByteArray, data);
    const QByteArray packed = PushKit::gzip(data);
    QVERIFY(packed.startsWith("\x1f\x8b")); // a real gzip member
    bool ok = false;
    QCOMPARE(PushKit::gunzip(packed, &ok), data);
    QVERIFY(ok);
    // Dropping 6 bytes cuts into the 8-byte gzip trailer (CRC-32 and size), so the result must be
    // reported as a failure rather than as partial data.
    PushKit::gunzip(packed.left(packed.size() - 6), &ok);
    QVERIFY(!ok);
    PushKit::gunzip(QByteArray("not gzip at all"), &ok);
    QVERIFY(!ok);
}

void TestPlatformKits::pushBindAndStatistics()
{
    auto &push = PushKit::shared();
    RecordingDelegate delegate;
    push.setDelegate(&delegate);
    push.setupWithOptions({});

    push.bindChannel(); // no token yet
    // Callbacks come asynchronously, so the test waits for each one. With no device token the bind
    // reports a nonzero `error_code` and leaves the kit unbound.
    QTRY_COMPARE(delegate.calls.size(), 1);
    QCOMPARE(delegate.calls.at(0).first, QStringLiteral("bind"));
    QVERIFY(delegate.calls.at(0).second.value(QStringLiteral("error_code")).toInt() != 0);
    QVERIFY(!push.isBound());

    push.registerDeviceToken(QByteArray::fromHex("a1b2c3d4e5f60718"));
    push.bindChannel();
    QTRY_COMPARE(delegate.calls.size(), 2);
    QCOMPARE(delegate.calls.at(1).second.value(QStringLiteral("error_code")).toInt(), 0);
    QVERIFY(!delegate.calls.at(1).second.value(QStringLiteral("channel_id")).toString().isEmpty());
    QVERIFY(push.isBound());

    // These three notifications, two of them of Type "1", give received 3 and type/1 2 in the
    // statistics.
    push.handleNotification({{QStringLiteral("Type"), QStringLiteral("1")}});
    push.handleNotification({{QStringLiteral("Type"), QStringLiteral("1")}});
    push.handleNotification({{QStringLiteral("Type"), QStringLiteral("2")}});
    push.unbindChannel();
    QTRY_COMPARE(delegate.calls.size(), 3);
    QVERIFY(!push.isBound());
    // The delegate is a stack object, so the pointer is cleared before it goes out of scope.
    push.setDelegate(nullptr);

    const QVariantMap stats = push.statistics();
    QCOMPARE(stats.value(QStringLiteral("received")).toInt(), 3);
    QCOMPARE(stats.value(QStringLiteral("type/1")).toInt(), 2);
    // Two binds were tried and only the second succeeded; the counter reads 1.
    QCOMPARE(stats.value(QStringLiteral("bind")).toInt(), 1);
    QCOMPARE(stats.value(QStringLiteral("unbind")).toInt(), 1);

    // The file on disk is gzip and holds the same counters.
    QFile file(PushKit::statisticsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    bool ok = false;
    const QByteArray json = PushKit::gunzip(file.readAll(), &ok);
    QVERIFY(ok);
    // The stored JSON is compact, with no space after the colon.
    QVERIFY(json.contains("\"received\":3"));
}

void TestPlatformKits::shareKitRecognisesOwnUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("handled");
    const QString wechat = AppConfig::string(QStringLiteral("sharing/wechatAppId"));
    const QString redirect = AppConfig::string(QStringLiteral("sharing/weiboRedirectUrl"));
    QTest::newRow("wechat scheme") << wechat + QStringLiteral("://oauth?code=abc&state=1") << true;
    QTest::newRow("wechat scheme upper case") << wechat.toUpper() + QStringLiteral("://pay/") << true;
    QTest::newRow("weibo redirect") << redirect + QStringLiteral("?code=xyz") << true;
    QTest::newRow("other app") << QStringLiteral("wx0000000000000000://oauth") << false;
    QTest::newRow("same host, other path") << QStringLiteral("http://127.0.0.1:8765/share/other") << false;
    QTest::newRow("web page") << QStringLiteral("https://example.org/") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestPlatformKits::shareKitRecognisesOwnUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, handled);
    auto &share = ShareKit::shared();
    // Reset first, so that registrations from earlier rows cannot carry over and the check below
    // sees an unregistered kit.
    share.reset();
    QVERIFY(!share.handleOpenUrl(QUrl(url))); // nothing registered yet
    share.registerApp(AppConfig::string(QStringLiteral("sharing/appKey")));
    share.connectTencentWeibo(AppConfig::string(QStringLiteral("sharing/weiboAppKey")),
                              AppConfig::string(QStringLiteral("sharing/weiboAppSecret")),
                              AppConfig::string(QStringLiteral("sharing/weiboRedirectUrl")));
    share.connectWeChat(AppConfig::string(QStringLiteral("sharing/wechatAppId")));
    // Rows marked false must not be claimed: another app's scheme, another path, a web page or an
    // empty URL.
    QCOMPARE(share.handleOpenUrl(QUrl(url), QStringLiteral("wechat")), handled);
}

JR_TEST_MAIN(TestPlatformKits)
#include "tst_platform_kits.moc"
