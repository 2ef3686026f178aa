// The study record that goes out with every request of play URLs, as the
// stand-in received it: a lesson's six pairs, an open class's user alone, or
// nothing when no user is known.
#include "account/core/JRCenterInfo.h"
#include "video/core/VideoCloudPlayerController.h"
#include "video/screens/JRVideoPlayerController.h"
#include "ui/widgets/JRBaseController.h"

#include "tests/news_screens/NewsScreenTestSupport.h"
#include "tests/support/TestIsolation.h"
#include "tests/video_screens/VideoScreenRig.h"

#include <QSignalSpy>

using newstest::Stage;

// Each row pushes the video player screen and checks the query of the CourseCertification GET the
// row's own server recorded.
class TstStudyRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for every row: player controllers created after this get their backend
        // from this factory.
        jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting([] { return new PromptBackend; });
    }

    void sentWithThePlayUrls_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("query");
        QTest::newRow("lesson") << 1 << QStringLiteral("1")
                                << QStringLiteral("userId=1&courseId=9001&packageId=3&classId=7&orgCode=org&sourceId=1");
        QTest::newRow("open class, logged in") << 0 << QStringLiteral("1") << QStringLiteral("userId=1");
        // A null userId means nobody is logged in, and then no query is expected at all.
        QTest::newRow("open class, nobody known") << 0 << QString() << QString();
    }

    void sentWithThePlayUrls()
    {
        QFETCH(int, type);
        QFETCH(QString, userId);
        QFETCH(QString, query);

        // A server of its own per row: what it recorded can only be this row's.
        std::unique_ptr<jr::test::TestServer> server = newstest::startServer();
        QVERIFY(server->isRunning());
        JRCenterInfo::sharedInstance().setUserId(userId);
        // isNull, not isEmpty, separates the third row's QString() from a real id.
        JRCenterInfo::sharedInstance().setIsLogin(!userId.isNull());
        Stage stage(new JRBaseController);

        auto *screen = new JRVideoPlayerController(type);
        // Type 0 is the open class, identified by course and packet ids. Otherwise a lesson is set
        // up, and the first item of the lesson manager's list is the one played.
        if (type == 0) {
            screen->setCourseId(QStringLiteral("101"));
            screen->setOpenClassPacketId(QStringLiteral("1"));
        } else {
            auto manager = lessonsOfClass(1, QStringLiteral("4E1C9F20B7A3D856"));
            screen->setCourseManager(manager);
            screen->setLearnningOnlineCourseItem(manager->InfoList().first());
        }
        // The spy is attached before the push, so an emission during the push is counted. Checking
        // count == 1 first avoids waiting for a signal that has already fired.
        QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
        stage.nav->pushViewController(screen, false);
        QVERIFY(built.count() == 1 || built.wait(10000));

        // valid becomes true only once the server has recorded a CourseCertification request.
        QTRY_VERIFY_WITH_TIMEOUT(server->lastRequest(QStringLiteral("CourseCertification")).valid, 10000);
        const auto sent = server->lastRequest(QStringLiteral("CourseCertification"));
        QCOMPARE(sent.verb, QStringLiteral("GET"));
        QCOMPARE(sent.path, QStringLiteral("/StudyAndTestManagement.asmx/CourseCertification"));
        // This is an exact string match, so the parameter order and the absence of the lesson
        // fields both matter.
        QCOMPARE(sent.query, query);
    }
};

JR_TEST_GUI_MAIN(TstStudyRecord)
#include "tst_study_record.moc"
