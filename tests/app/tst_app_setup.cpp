// What the app sets up around its screens: keys from the configuration alone,
// Qt's own texts in Chinese.
#include "app/AppDelegate.h"
#include "app/AppLauncher.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/Analytics.h"
#include "platform/core/AppConfig.h"
#include "platform/widgets/Application.h"
#include "tests/support/TestIsolation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QStringList g_messages;
void capture(QtMsgType, const QMessageLogContext &, const QString &text) { g_messages << text; }
} // namespace

class TestAppSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        jr::Application::shared()->setApplicationStateForTesting(jr::Application::Active);
    }

    // A configuration without the service keys: each missing key is named with the
    // file, and the kit that needs it stays off rather than running on a key of ours.
    void missingKeysAreNamed()
    {
        QTemporaryDir dir;
        const QString conf = dir.filePath(QStringLiteral("jrapp.conf"));
        {
            QFile real(jr::AppConfig::path());
            QVERIFY(real.open(QIODevice::ReadOnly));
            QByteArray kept;
            bool keep = true;
            for (const QByteArray &line : real.readAll().split('\n')) {
                if (line.startsWith('['))
                    keep = line.startsWith("[server]") || line.startsWith("[cipher]");
                if (keep)
                    kept += line + '\n';
            }
            QFile out(conf);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(kept);
        }
        jr::AppConfig::overridePath(conf);
        g_messages.clear();
        const QtMessageHandler before = qInstallMessageHandler(capture);
        {
            AppDelegate d;
            d.didFinishLaunchingWithOptions({});
        }
        qInstallMessageHandler(before);
        jr::AppConfig::overridePath(QString());

        for (const char *key : {"analytics/appKey", "sharing/appKey", "sharing/weiboAppKey", "sharing/wechatAppId"}) {
            const QString expected = QStringLiteral("jrapp: \"%1\" is missing from %2").arg(QLatin1String(key), conf);
            QVERIFY2(g_messages.contains(expected), qPrintable(g_messages.join(u'\n')));
        }
        QVERIFY(!jr::Analytics::shared().isStarted());
        // No key value reaches the log.
        QVERIFY(!g_messages.join(u'\n').contains(QStringLiteral("c9e41b8f07a3d652e1f94b70")));
    }

    // The picture file dialog and the standard buttons speak Chinese.
    void qtTextsInChinese_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("cancel button") << QByteArray("QPlatformTheme") << QByteArray("Cancel") << QStringLiteral("取消");
        QTest::newRow("open button") << QByteArray("QPlatformTheme") << QByteArray("Open") << QStringLiteral("打开");
    }

    void qtTextsInChinese()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, chinese);
        QVERIFY(installQtTranslations());
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()), chinese);
    }
};

JR_TEST_GUI_MAIN(TestAppSetup)
#include "tst_app_setup.moc"
