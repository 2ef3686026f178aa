// The news tab of an install whose network module is missing: the first pull says on screen that the app lacks its network part, where
// it would otherwise blame a server that is down. Its own process: the module is
// looked for once.
#include "NewsScreenTestSupport.h"

#include "news/core/JRConsultingFileManger.h"
#include "news/screens/JRConsultingCell.h"
#include "news/screens/JRConsultingController.h"

#include "tests/support/TestIsolation.h"

using namespace newstest;

class TstNewsNoNetworkModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pullSaysThePartIsMissing()
    {
        auto server = startServer();
        QVERIFY(server->isRunning());
        JRConsultingFileManger::delPIDataFile();
        JRConsultingFocusFileManger::delPIDataFile();

        auto *tab = new JRConsultingController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{QString::fromUtf8("应用缺少联网的组件，请重新安装应用。")}, 15000);
        QTRY_COMPARE(tab->tableView()->pullToRefreshState(), jr::RefreshableListView::Stopped);
        QCOMPARE(tab->listModel()->articleCount(), 0);
        QVERIFY(!server->lastRequest("GetInfoListAboutFocus").valid);
    }
};

int main(int argc, char **argv)
{
    jr::test::IsolatedEnvironment isolation;
    // As if libjrnetwork.so had not been installed.
    qputenv("JR_NETWORK_MODULE", QByteArrayLiteral("/nonexistent/libjrnetwork.so"));
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    TstNewsNoNetworkModule tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_news_no_network_module.moc"
