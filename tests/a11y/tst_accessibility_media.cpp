// The answering, video and download screens walked as a screen reader user
// would: every control named in Chinese, the title spoken, the rows, numbers and
// lessons operated by the "press" action as a click does, the player's controls
// and values readable.
#include "answering/core/JRTopicAccess.h"
#include "answering/screens/AnswerSheetView.h"
#include "answering/screens/JRAnswerSheetViewController.h"
#include "answering/screens/JRDailyExerciseViewController.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "answering/screens/JRModalPresenter.h"
#include "answering/screens/JRPageJumpDrawer.h"
#include "answering/screens/JRReportController.h"
#include "answering/screens/MainTopicView.h"
#include "answering/screens/OptionView.h"
#include "answering/screens/TopicView.h"
#include "answering/screens/ZSTestResultTwoViewController.h"
#include "app/WireAnswering.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "download/screens/JRDownloadDetailController.h"
#include "download/screens/JRDownloadListView.h"
#include "download/screens/JRDownloadManagerController.h"
#include "download/screens/JRLearnDownloadView.h"
#include "exam/screens/JRPaperHandOver.h"
#include "video/core/JRVideoTools.h"
#include "video/screens/JRLearnCommentView.h"
#include "video/screens/JRLearnPeriodView.h"
#include "video/screens/JRSlideSwitchForVideoPlayerView.h"
#include "video/screens/JRVideoPlayerController.h"
#include "video/screens/JRVideoPlayerOffLineController.h"
#include "video/screens/JRVideoToolBars.h"
#include "video/screens/SeekOverlayView.h"
#include "tests/account_screens/ScreenFixture.h"
#include "tests/answering/PaperBuilder.h"
#include "tests/support/AccessibleCheck.h"
#include "tests/support/LyingMediaServer.h"
#include "platform/widgets/Accessibility.h"
#include "tests/download_screens/DownloadRecords.h"
#include "tests/video_screens/VideoScreenRig.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

using namespace jr::answering;
using jr::test::LyingMediaServer;
using jr::test::PaperMix;
using jr::test::ScreenFixture;

namespace {

// nameOf reads the Name text that a screen reader would speak for the object, as the object's
// accessibility interface reports it.
QAccessibleInterface *iface(QObject *o) { return QAccessible::queryAccessibleInterface(o); }
QString nameOf(QObject *o) { return iface(o)->text(QAccessible::Name); }

// Operates a control the way an assistive tool does, through the accessibility action interface
// rather than a mouse event. It first checks that the press action is offered. If a check fails,
// the failure is recorded and press returns without acting.
void press(QAccessibleInterface *i)
{
    QVERIFY(i && i->actionInterface());
    QVERIFY(i->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

// Each test function starts from a fresh window tree built by init and torn down by cleanup. The
// fixture f, the logged-in user and the player backend factory are set once in initTestCase and
// shared by every function.
class TstAccessibilityMedia : public QObject {
    Q_OBJECT
    ScreenFixture f;
    // Read once in initTestCase from the fixture server's database for open class 101. openLesson
    // builds its lessons from it, so the lesson screens and the open class use the same video.
    QString m_openVideoId;
    // Stands in as the expected title for the data row whose title column is empty. That is the
    // open class row, whose title comes from the database.
    QString m_openClassName;

    // Every shown control of the window (and of a modal stack over it) named.
    void expectAllNamed(const QString &where)
    {
        // A modal stack is shown in a window of its own, so f.window's children alone would miss
        // the answer card and similar screens. Controls from both windows are gathered, and the
        // failure message lists each unnamed control under the where label.
        QStringList bad = jr::test::unnamedControls(f.window);
        if (auto *modal = JRModalPresenter::presentedStack())
            bad << jr::test::unnamedControls(modal->window());
        QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("%1:\n%2").arg(where, bad.join(QLatin1Char('\n')))));
    }

    // The title as a screen reader finds it: the bar's name or a shown label.
    static bool titleSpoken(QWidget *root, const QString &title)
    {
        // Visible navigation bars are tried first by their accessible name. After that, visible
        // labels are matched by either their text or their accessible name. Hidden widgets are
        // skipped because a screen reader does not reach them.
        for (auto *bar : root->findChildren<jr::NavigationBar *>())
            if (bar->isVisible() && nameOf(bar) == title)
                return true;
        for (auto *label : root->findChildren<QLabel *>())
            if (label->isVisible() && (label->text() == title || nameOf(label) == title))
                return true;
        return false;
    }

    // Builds a paper with one judge, two single, one multiple and a cases entry of {2}, then opens
    // it as a new run through the hand-over hooks. Returns null if no exercise controller reaches
    // the top of the navigation stack within qWaitFor's default five seconds, so every caller
    // QVERIFYs the result.
    JRMainExerciseViewController *openPaper()
    {
        PaperMix mix;
        mix.judge = 1;
        mix.single = 2;
        mix.multi = 1;
        mix.cases = {2};
        JRPaperHandOver h;
        h.road = JRPaperHandOver::Road::NewRun;
        h.navigation = f.nav;
        h.paperJson = paperFromJson(jr::test::paper(mix));
        h.paperItem = PaperItem::initWithDict(
            QJsonObject{{"PaperId", "78"}, {"PaperName", QStringLiteral("无障碍试卷")}, {"IsAnswer", "0"}});
        h.productId = QStringLiteral("P1");
        h.productType = QStringLiteral("1");
        // The screen is reached through the same hook the app uses, so the pushed controller is
        // wired as it would be in use rather than built by hand here.
        JRPaperHandOverHooks::open(h);
        if (!QTest::qWaitFor([&] { return qobject_cast<JRMainExerciseViewController *>(f.nav->topViewController()); }))
            return nullptr;
        // A fixed 300 ms settle after the controller appears lets its first page finish before any
        // control is inspected. The same pause follows each push helper below.
        QTest::qWait(300);
        return static_cast<JRMainExerciseViewController *>(f.nav->topViewController());
    }

    // The right side button presents the answer card as a modal stack. The helper returns that
    // stack's top controller, or null if no stack appears or its top is not an answer sheet.
    JRAnswerSheetViewController *openCard(JRMainExerciseViewController *exercise)
    {
        exercise->rightSideButtonClicked();
        if (!QTest::qWaitFor([] { return JRModalPresenter::presentedStack() != nullptr; }))
            return nullptr;
        QTest::qWait(300);
        return qobject_cast<JRAnswerSheetViewController *>(JRModalPresenter::presentedStack()->topViewController());
    }

    // Answers topic 0 with its first answer and topic 1 with its second, so the result holds both
    // answered and unanswered topics. It needs at least two topics, and at least two answers on
    // the second, which the mix from openPaper gives. It returns null if the result screen never
    // comes up.
    ZSTestResultTwoViewController *submitted(JRMainExerciseViewController *exercise)
    {
        const TopicList topics = exercise->allTopics();
        addChoice(topics[0], topicAnswers(topics[0])[0]);
        addChoice(topics[1], topicAnswers(topics[1])[1]);
        exercise->submitResult();
        if (!QTest::qWaitFor([&] { return qobject_cast<ZSTestResultTwoViewController *>(f.nav->topViewController()); }))
            return nullptr;
        QTest::qWait(300);
        return static_cast<ZSTestResultTwoViewController *>(f.nav->topViewController());
    }

    JRVideoPlayerController *openClass()
    {
        // Mode 0 with course 101 and packet 1 makes the open class player. The spy is created
        // before the push so that a contentBuilt emitted during the push is caught. On timeout it
        // only warns and still returns the screen.
        auto *screen = new JRVideoPlayerController(0);
        screen->setCourseId(QStringLiteral("101"));
        screen->setOpenClassPacketId(QStringLiteral("1"));
        QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
        f.nav->pushViewController(screen, false);
        if (!built.wait(10000))
            qWarning("content not built");
        QTest::qWait(300);
        return screen;
    }

    JRVideoPlayerController *openLesson()
    {
        // Four lessons carrying the open class's video id, played in mode 1 from the first lesson.
        auto manager = lessonsOfClass(4, m_openVideoId);
        auto *screen = new JRVideoPlayerController(1);
        screen->setCourseManager(manager);
        screen->setLearnningOnlineCourseItem(manager->InfoList().first());
        QSignalSpy built(screen, &JRVideoPlayerController::contentBuilt);
        f.nav->pushViewController(screen, false);
        // contentBuilt may already have been emitted synchronously during the push. Without the
        // count check, wait would look for a second emission and stall for the full 20 s.
        if (built.count() == 0 && !built.wait(20000))
            qWarning("content not built");
        QTest::qWait(300);
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One-time setup. Wires the answering hooks, logs in user 1001 and makes every player use
        // the PromptBackend factory instead of the real engine. Only the failing-stream test
        // clears that factory, and its scope guard restores it.
        f.setUp();
        wireAnswering();
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1001"));
        JRCenterInfo::sharedInstance().setIsLogin(true);
        jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting([] { return new PromptBackend; });
        VideoCloudDownloader::setMediaBaseUrl(QUrl(f.server->baseUrl()));
        m_openVideoId = dbValue(*f.server, QStringLiteral("SELECT video_id FROM open_classes WHERE id = 101")).toString();
        m_openClassName = dbValue(*f.server, QStringLiteral("SELECT name FROM open_classes WHERE id = 101")).toString();
        // An empty name would make the open class row compare its title against an empty string.
        QVERIFY(!m_openClassName.isEmpty());
    }
    void init()
    {
        // Reachability is forced to WiFi before each tree is built, so every screen starts in the
        // same network state.
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        f.buildTree();
        // A fixed 375 by 667 size keeps layout, and the cell and point positions clicked below,
        // the same across runs.
        f.window->resize(375, 667);
    }
    void cleanup()
    {
        // The modal is dismissed first, and the test waits until it is gone. Otherwise a card left
        // over would be folded into the next test's expectAllNamed through presentedStack.
        if (auto *modal = JRModalPresenter::presentedStack()) {
            JRModalPresenter::dismiss(modal->topViewController());
            QTRY_VERIFY(!JRModalPresenter::presentedStack());
        }
        ZSShareDownloadOperation::removeAllDownloadTask();
        // The download box row switches the user to 1002, so the user is reset to 1001 for the
        // next test.
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1001"));
        f.tearDownTree();
        // QTest::qWait also delivers pending deferred deletions, so the torn-down widgets are
        // really gone before the next init.
        QTest::qWait(20);
    }

    // Each row pairs a screen key with the title expected to be spoken. The error book row shares
    // the analysis title, and the open class row's empty title is filled in at run time.
    void screensAreWalkedByTheirTexts_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        QTest::newRow("exercise") << "exercise" << QStringLiteral("试卷");
        QTest::newRow("answer card") << "card" << QStringLiteral("答题卡");
        QTest::newRow("results") << "results" << QStringLiteral("测试结果");
        QTest::newRow("analysis") << "analysis" << QStringLiteral("习题解析");
        QTest::newRow("error book with page jump") << "errors" << QStringLiteral("习题解析");
        QTest::newRow("daily list") << "daily list" << QStringLiteral("每日一练");
        QTest::newRow("daily exercise") << "daily" << QStringLiteral("每日一练");
        QTest::newRow("open class") << "open class" << QString();
        QTest::newRow("lesson") << "lesson" << QStringLiteral("第1讲");
        QTest::newRow("offline player") << "offline" << QStringLiteral("第1讲");
        QTest::newRow("download chooser") << "chooser" << QStringLiteral("缓存视频");
        QTest::newRow("download manager") << "manager" << QStringLiteral("下载管理");
        QTest::newRow("download detail") << "detail" << QStringLiteral("证券从业 精讲班 D1");
    }
    // Drives to each screen, checking names at the intermediate states on the way. Every path ends
    // with the same two checks: all controls named, and the title found under titleRoot. titleRoot
    // is the main window except for the answer card's modal window and the offline player, which
    // is its own root.
    void screensAreWalkedByTheirTexts()
    {
        QFETCH(QString, screen);
        QFETCH(QString, title);
        if (title.isEmpty())
            title = m_openClassName;
        QWidget *titleRoot = f.window;
        if (screen == QLatin1String("exercise") || screen == QLatin1String("card") || screen == QLatin1String("results")
            || screen == QLatin1String("analysis")) {
            auto *exercise = openPaper();
            QVERIFY(exercise);
            if (screen == QLatin1String("exercise")) {
                // Every page: the judge, single, multiple and case pages.
                for (int i = 0; i < exercise->allTopics().size(); ++i) {
                    exercise->topicView()->setCurrentShowTopic(i + 1);
                    QTest::qWait(50);
                    expectAllNamed(QStringLiteral("page %1").arg(i + 1));
                }
            } else if (screen == QLatin1String("card")) {
                JRAnswerSheetViewController *card = openCard(exercise);
                QVERIFY(card);
                titleRoot = card->window();
            } else {
                ZSTestResultTwoViewController *result = submitted(exercise);
                QVERIFY(result);
                if (screen == QLatin1String("analysis")) {
                    // Clicking the first result row pushes the report controller, the analysis
                    // screen whose title is checked at the end.
                    QTest::mouseClick(result->rows()[0], Qt::LeftButton);
                    QTRY_VERIFY(qobject_cast<JRReportController *>(f.nav->topViewController()));
                    QTest::qWait(300);
                } else {
                    // The other tab's rows too.
                    QTest::mouseClick(result->chooseView()->btnComment(), Qt::LeftButton);
                    expectAllNamed(QStringLiteral("right tab"));
                    QTest::mouseClick(result->chooseView()->btnRepost(), Qt::LeftButton);
                }
            }
        } else if (screen == QLatin1String("errors")) {
            PaperMix mix;
            mix.single = 3;
            // The error book is a paper of three single questions laid out as topics. The static
            // hooks report three questions and hand the whole book over in one call with its done
            // flag true.
            const TopicList book = layOutPaperTopics(paperFromJson(jr::test::paper(mix)));
            JRErrorAnalysisViewController::setBookCount([](int) { return 3; });
            JRErrorAnalysisViewController::setBookLoader([&](int, int, auto done) { done(book, int(book.size()), true); });
            auto *review = new JRErrorAnalysisViewController;
            review->setCurrentCategoryIndex(0);
            review->setPaperAnalysisStartIndex(0);
            review->setAllTopics(book);
            f.push(review);
            QTest::qWait(300);
            expectAllNamed(QStringLiteral("review"));
            // The locate button opens the page-jump drawer. The final check includes the open
            // drawer's controls.
            QTest::mouseClick(review->locateButton(), Qt::LeftButton);
            QTRY_VERIFY(review->drawerView()->isOpen());
            QTest::qWait(300);
            // The hooks are static and the loader refers to the local book, so both are cleared
            // before book goes out of scope.
            JRErrorAnalysisViewController::setBookLoader({});
            JRErrorAnalysisViewController::setBookCount({});
        } else if (screen == QLatin1String("daily list") || screen == QLatin1String("daily")) {
            auto *list = new JRDailyExerciseViewController;
            f.push(list);
            QTest::qWait(300);
            if (screen == QLatin1String("daily")) {
                QTest::mouseClick(list->cells()[0], Qt::LeftButton);
                QTRY_VERIFY(qobject_cast<JRMainDailyViewController *>(f.nav->topViewController()));
                auto *daily = static_cast<JRMainDailyViewController *>(f.nav->topViewController());
                QTest::qWait(300);
                // A wrong answer shows the answer panel.
                QTest::mouseClick(daily->topicView()->pageAt(0)->optionView()->rows()[0], Qt::LeftButton, {}, QPoint(10, 10));
                QTest::qWait(50);
            }
        } else if (screen == QLatin1String("open class") || screen == QLatin1String("lesson")) {
            // Both players are walked the same way: the first tab, every other tab, back to the
            // first, the comment box, then the seek overlay.
            JRVideoPlayerController *video = screen == QLatin1String("lesson") ? openLesson() : openClass();
            QVERIFY(video);
            expectAllNamed(QStringLiteral("first tab"));
            // Every tab, then the comment box over it.
            for (int tab = 1; tab < video->slideSwitchView()->menus().size(); ++tab) {
                video->slideSwitchView()->setSelectedIndex(tab, false, true);
                QTest::qWait(300);
                expectAllNamed(QStringLiteral("tab %1").arg(tab));
            }
            // The first tab, with the title, again.
            video->slideSwitchView()->setSelectedIndex(0, false, true);
            QTest::qWait(400);
            // The lesson tool bar opens comments from its comment button, and the open class bar
            // from its send view. Whichever bar the player built decides which one is clicked.
            if (auto *bar = qobject_cast<JRLearnToolBar *>(video->toolBar()))
                QTest::mouseClick(bar->commentBtn(), Qt::LeftButton);
            else if (auto *open = qobject_cast<JROpenClassToolBar *>(video->toolBar()))
                QTest::mouseClick(open->sendView(), Qt::LeftButton);
            QTRY_VERIFY(video->commentView() && video->commentView()->isVisible());
            expectAllNamed(QStringLiteral("comment box"));
            // The comment box is hidden again before the drag, so the overlay check sees the
            // picture rather than the box.
            video->commentView()->hide();
            // The seek overlay while the picture is dragged.
            QWidget *picture = video->overlayView();
            // The drag is ten steps of 7 px to the right and 1 px down, 70 px in all, from the
            // picture's centre. The move events are built by hand so each one carries the held
            // left button. The release lands at the last move's point.
            const QPoint start = picture->rect().center();
            QTest::mousePress(picture, Qt::LeftButton, {}, start);
            for (int i = 1; i <= 10; ++i) {
                const QPointF at(start + QPoint(i * 7, 1));
                QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(picture, &move);
            }
            QVERIFY(video->forwardView()->isVisible());
            expectAllNamed(QStringLiteral("seek overlay"));
            QTest::mouseRelease(picture, Qt::LeftButton, {}, start + QPoint(70, 1));
        } else if (screen == QLatin1String("offline")) {
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("lesson.webm"));
            {
                // The scripted engine plays it without reading it.
                QFile clip(file);
                QVERIFY(clip.open(QIODevice::WriteOnly));
                // 1 << 20 makes a file of 1,048,576 bytes.
                QVERIFY(clip.resize(1 << 20));
            }
            JRVideoPlayerOffLineController *player = JRVideoPlayerOffLineController::open(file, QStringLiteral("第1讲"));
            QVERIFY(player);
            // The player must reach playback state 1 before its title and controls are checked.
            QTRY_COMPARE(player->player()->playbackState(), 1);
            QTest::qWait(300);
            titleRoot = player;
        } else if (screen == QLatin1String("chooser")) {
            auto *video = new jr::ViewController;
            f.push(video);
            // A bare view controller is pushed only to host the chooser panel for three lessons
            // under video id "cv". Selecting the second cell puts the panel in a selected state
            // before it is checked.
            JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, lessonsOfClass(3, QStringLiteral("cv")));
            QVERIFY(panel);
            QTest::qWait(300);
            QTest::mouseClick(panel->cellAt(1), Qt::LeftButton);
        } else {
            // Box D1 holds two detail records, 91 and 92, so the manager lists one box. For the
            // detail row, a click at (100, 40) inside the first cell pushes that box's detail
            // screen.
            addBox(QStringLiteral("D1"), 2);
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("91"), QStringLiteral("D1"), 3));
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("92"), QStringLiteral("D1"), 0));
            auto *manager = new JRDownloadManagerController;
            f.push(manager);
            QTest::qWait(300);
            if (screen == QLatin1String("detail")) {
                QTest::mouseClick(manager->cellAt(0), Qt::LeftButton, {}, QPoint(100, 40));
                QTRY_VERIFY(qobject_cast<JRDownloadDetailController *>(f.nav->topViewController()));
                QTest::qWait(300);
            }
        }
        expectAllNamed(screen);
        // Retried because the title may appear only after loading. On failure the expected title
        // is printed.
        QTRY_VERIFY2(titleSpoken(titleRoot, title), qPrintable(title));
    }
    // Each row answers the "press" action with what a click on it does.
    void rowsAnswerPressAsAClick_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("option row") << "option";
        QTest::newRow("answer-card number") << "card";
        QTest::newRow("result row") << "result";
        QTest::newRow("daily exercise row") << "daily";
        QTest::newRow("lesson row") << "lesson";
        QTest::newRow("chooser row") << "chooser";
        QTest::newRow("download box row") << "box";
    }
    // Every branch reaches the control through its accessibility interface, presses it, then
    // checks the same outcome a tap has: a choice made, a page shown, a screen pushed or a
    // selection toggled.
    void rowsAnswerPressAsAClick()
    {
        QFETCH(QString, row);
        if (row == QLatin1String("option") || row == QLatin1String("card") || row == QLatin1String("result")) {
            auto *exercise = openPaper();
            QVERIFY(exercise);
            MainTopicView *pager = exercise->topicView();
            if (row == QLatin1String("option")) {
                // Index 1 is the second option, spoken as 选项B. Pressing it must record code B on
                // topic 0, just as a tap does.
                OptionBtn *option = pager->pageAt(0)->optionView()->rows().at(1);
                QCOMPARE(nameOf(option), QStringLiteral("选项B"));
                press(iface(option));
                QCOMPARE(jr::test::chosenCodes(exercise->allTopics()[0]), QStringLiteral("B"));
                QTRY_COMPARE(pager->currentShowIndex(), 2); // a judge question moves on, as a tap does
            } else if (row == QLatin1String("card")) {
                // Topic 0 is answered first, so cell 0 is described 已答 while cell 2 is still 未答.
                // Pressing cell 2 closes the card and shows page 3, since cells count from 0 and
                // pages from 1.
                addChoice(exercise->allTopics()[0], topicAnswers(exercise->allTopics()[0])[0]);
                JRAnswerSheetViewController *card = openCard(exercise);
                QVERIFY(card);
                const auto cells = card->answerSheetView()->cells();
                QCOMPARE(nameOf(cells[0]), QStringLiteral("第1题"));
                QCOMPARE(iface(cells[0])->text(QAccessible::Description), QStringLiteral("已答"));
                QCOMPARE(nameOf(cells[2]), QStringLiteral("第3题"));
                QCOMPARE(iface(cells[2])->text(QAccessible::Description), QStringLiteral("未答"));
                press(iface(cells[2]));
                QTRY_VERIFY(!JRModalPresenter::presentedStack());
                QCOMPARE(pager->currentShowIndex(), 3);
            } else {
                ZSTestResultTwoViewController *result = submitted(exercise);
                QVERIFY(result);
                QVERIFY(!result->rows().isEmpty());
                press(iface(result->rows()[0]));
                QTRY_VERIFY(qobject_cast<JRReportController *>(f.nav->topViewController()));
            }
        } else if (row == QLatin1String("daily")) {
            auto *list = new JRDailyExerciseViewController;
            f.push(list);
            // The third cell is pressed straight after the push, with no settle wait.
            press(iface(list->cells()[2]));
            QTRY_VERIFY(qobject_cast<JRMainDailyViewController *>(f.nav->topViewController()));
        } else if (row == QLatin1String("lesson")) {
            JRVideoPlayerController *video = openLesson();
            auto *lessons = video->findChild<JRLearnPeriodView *>();
            QVERIFY(lessons);
            QAccessibleInterface *list = iface(lessons->tableView());
            // The second row is reached as child 1 of the list's interface, the way a screen
            // reader walks the table. Pressing it must switch the player to course 9002 and
            // retitle the screen.
            QAccessibleInterface *second = list->child(1);
            QVERIFY(second);
            QCOMPARE(second->text(QAccessible::Name), QStringLiteral("第2讲"));
            press(second);
            QTRY_COMPARE(video->learnningOnlineCourseItem()->CourseId(), QStringLiteral("9002"));
            QCOMPARE(video->title(), QStringLiteral("第2讲"));
        } else if (row == QLatin1String("chooser")) {
            auto *video = new jr::ViewController;
            f.push(video);
            JRLearnDownloadView *panel = JRLearnDownloadView::showForCourse(video, lessonsOfClass(3, QStringLiteral("cv")));
            QVERIFY(panel);
            QCOMPARE(nameOf(panel->cellAt(1)), QStringLiteral("第2讲"));
            // The description carries the selection state. It changes from 未选 to 已选 once the
            // animated click has gone through.
            QCOMPARE(iface(panel->cellAt(1))->text(QAccessible::Description), QStringLiteral("未选"));
            press(iface(panel->cellAt(1)));
            QTRY_VERIFY(panel->cellAt(1)->isButtonSelected()); // the button's press is an animated click
            QCOMPARE(iface(panel->cellAt(1))->text(QAccessible::Description), QStringLiteral("已选"));
        } else {
            // A user of their own, so only this box is listed.
            JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1002"));
            addBox(QStringLiteral("D2"), 1);
            JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("93"), QStringLiteral("D2"), 3));
            auto *manager = new JRDownloadManagerController;
            f.push(manager);
            // The box's spoken name holds the course name with the box key D2. Its detail cell's
            // name must contain the record's lesson title.
            QCOMPARE(nameOf(manager->cellAt(0)), QStringLiteral("证券从业 精讲班 D2"));
            press(iface(manager->cellAt(0)));
            QTRY_VERIFY(qobject_cast<JRDownloadDetailController *>(f.nav->topViewController()));
            auto *detail = static_cast<JRDownloadDetailController *>(f.nav->topViewController());
            QVERIFY(nameOf(detail->cellAt(0)).contains(QStringLiteral("第93讲 基金概述")));
        }
    }

    // The player's controls by name, their state and values readable, on line and off.
    void playerControlsAreNamed_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("lesson") << false;
        QTest::newRow("offline player") << true;
    }
    // The volume slider exists only on the offline player. On line it stays null and the volume
    // checks are skipped.
    void playerControlsAreNamed()
    {
        QFETCH(bool, offline);
        QPushButton *play = nullptr;
        QSlider *progress = nullptr;
        QSlider *volume = nullptr;
        QTemporaryDir dir;
        if (offline) {
            const QString file = dir.filePath(QStringLiteral("lesson.webm"));
            QFile clip(file);
            QVERIFY(clip.open(QIODevice::WriteOnly));
            QVERIFY(clip.resize(1 << 20));
            clip.close();
            auto *player = JRVideoPlayerOffLineController::open(file, QStringLiteral("第1讲"));
            QVERIFY(player);
            QTRY_COMPARE(player->player()->playbackState(), 1);
            play = player->playbackButton();
            progress = player->durationSlider();
            volume = player->volumeSlider();
            QCOMPARE(nameOf(player->backButton()), QStringLiteral("返回"));
        } else {
            JRVideoPlayerController *video = openLesson();
            QTRY_COMPARE(video->player()->playbackState(), 1);
            play = video->playbackButton();
            progress = video->durationSlider();
            // The full-screen button's name follows its state, so it is clicked twice to check
            // both names and to leave the player as it started.
            QCOMPARE(nameOf(video->screenRotateButton()), QStringLiteral("全屏"));
            QTest::mouseClick(video->screenRotateButton(), Qt::LeftButton);
            QTRY_COMPARE(nameOf(video->screenRotateButton()), QStringLiteral("退出全屏"));
            QTest::mouseClick(video->screenRotateButton(), Qt::LeftButton);
            QTRY_COMPARE(nameOf(video->screenRotateButton()), QStringLiteral("全屏"));
        }
        // Playback is running, so the play button speaks 暂停. Pressing it pauses, and its name
        // turns to 播放.
        QCOMPARE(nameOf(play), QStringLiteral("暂停"));
        press(iface(play));
        QTRY_COMPARE(nameOf(play), QStringLiteral("播放"));
        QCOMPARE(nameOf(progress), QStringLiteral("播放进度"));
        QAccessibleInterface *bar = iface(progress);
        QVERIFY(bar->valueInterface());
        // The expected text gives a total of 00:02:00. Setting the slider to a quarter of its
        // range therefore reads 00:00:30, and the value interface must report that same slider
        // value.
        progress->setValue(progress->maximum() / 4);
        QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("已播放 00:00:30，共 00:02:00"));
        QCOMPARE(bar->valueInterface()->currentValue().toInt(), progress->maximum() / 4);
        if (volume) {
            QCOMPARE(nameOf(volume), QStringLiteral("音量"));
            // A volume of 40 must read back as 40 through the value interface and be described as
            // 40%.
            volume->setValue(40);
            QCOMPARE(iface(volume)->valueInterface()->currentValue().toInt(), 40);
            QCOMPARE(iface(volume)->text(QAccessible::Description), QStringLiteral("40%"));
        }
    }

    // A class streamed on the real engine from a server that fails it mid-file, with
    // accessibility on. While the stream waits for bytes "正在加载..." shows within a
    // few seconds, ▶ still meaning pause; once the tries are over "加载失败" shows and
    // is told as an alert, the time standing where it stopped, ▶ and the controls in
    // sight, no end ever shown. Played again (by the notice's press, as a screen reader
    // does, or ▶) with the server mended, it goes on from there. A file the server
    // holds only part of, and declares so, ends where it stops: no failure.
    void failingStreamIsToldAndPlaysOnFromThere_data()
    {
        // Each row pairs a player with how the lying server misbehaves. Only the cut row declares
        // its short length truthfully, so it alone is expected to end normally instead of failing.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("server");
        QTest::newRow("open class, server stops sending") << "open class" << "stall";
        QTest::newRow("lesson, server stops sending") << "lesson" << "stall";
        QTest::newRow("open class, server closes early") << "open class" << "close";
        QTest::newRow("open class, server declares more than it has") << "open class" << "declare more";
        QTest::newRow("open class, file cut short on the server") << "open class" << "cut";
    }
    void failingStreamIsToldAndPlaysOnFromThere()
    {
        QFETCH(QString, screen);
        QFETCH(QString, server);
        QFile clip(QStringLiteral(JR_CLIP_DIR "/clip-0.webm"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        const QByteArray whole = clip.readAll();
        // Cut marks 40% of the clip's bytes. For a 1,000,000-byte clip that is 400,000. Depending
        // on the row, it is where the server stalls, where it closes, or where the served file
        // ends.
        const qint64 cut = whole.size() * 4 / 10;
        LyingMediaServer lying;
        QVERIFY(lying.start());
        lying.setFile("v", server == QLatin1String("cut") ? whole.left(cut) : whole, 1,
                      LyingMediaServer::Naming::StrongETag, server == QLatin1String("close") ? cut : -1);
        if (server == QLatin1String("stall"))
            lying.setStallAfter("v", cut);
        if (server == QLatin1String("declare more"))
            lying.setDeclaredLength("v", whole.size() + 100000);
        // The cloud hands out the lying server's address.
        const QJsonObject info{{"status", 0}, {"statusinfo", "OK"}, {"defaultquality", 20},
                               {"qualities", QJsonArray{QJsonObject{{"quality", 20}, {"playurl", QString(lying.baseUrl() + QStringLiteral("/media/v"))}}}}};
        // The fixture's video cloud is given a canned reply whose single quality points at the
        // lying server, so the player streams from it. The control post must answer 200.
        QCOMPARE(f.server->post(QStringLiteral("/videocloud/__control/reply"), QJsonDocument(info).toJson(), "application/json").status,
                 200);
        // Clearing the factory makes these players use the real engine. The scope guard restores
        // accessibility, the announcement listener, the prompt factory and the cloud reply even
        // when a check returns early.
        jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting({});
        QStringList told;
        // The listener keeps every announced text, so the test can check that 加载失败 was announced.
        jr::a11y::setAnnouncementListener([&told](QWidget *, const QString &text) { told << text; });
        QAccessible::setActive(true);
        const auto restore = qScopeGuard([this] {
            QAccessible::setActive(false);
            jr::a11y::setAnnouncementListener({});
            jr::video::VideoCloudPlayerController::setDefaultBackendFactoryForTesting([] { return new PromptBackend; });
            f.server->post(QStringLiteral("/videocloud/__control/reply"), QByteArray(), "application/json");
        });

        JRVideoPlayerController *video = screen == QLatin1String("lesson") ? openLesson() : openClass();
        QVERIFY(video);
        jr::video::VideoCloudPlayerController *player = video->player();
        // The tries of the recovery kept short.
        QVERIFY(player->backend()->setProperty("stallLimitMs", 1200));
        // The first argument of each finish is checked: 0 for the cut file's normal end, 1 for
        // every end seen during a failure.
        QSignalSpy finished(player, &jr::video::VideoCloudPlayerController::playbackDidFinish);
        QLabel *status = video->videoStatusLabel();
        if (server == QLatin1String("cut")) {
            QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 40000));
            // The served file ends at 40% of the clip. Playback stops normally between 3 and 6 s,
            // with no failure shown or announced.
            QCOMPARE(finished.first().at(0).toInt(), 0);
            QVERIFY(status->isHidden());
            QVERIFY(!told.contains(QStringLiteral("加载失败")));
            QCOMPARE(video->playbackButtonImage(), QStringLiteral("Play_a"));
            QVERIFY(player->currentPlaybackTime() > 3 && player->currentPlaybackTime() < 6);
            return;
        }
        if (server == QLatin1String("stall")) {
            // The stall row first waits for real playback with a duration over 10 s, then for time
            // past 4.2 s. The loading notice must show within 4 s of that moment.
            QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == 1 && player->duration() > 10, 20000);
            // The clip plays its 4.5 s that came, then nothing comes.
            QVERIFY(QTest::qWaitFor([&] { return player->currentPlaybackTime() > 4.2; }, 20000));
            QElapsedTimer sinceStall;
            sinceStall.start();
            QTRY_VERIFY_WITH_TIMEOUT(status->isVisible() && status->text() == QStringLiteral("正在加载..."), 5000);
            QVERIFY2(sinceStall.elapsed() < 4000, qPrintable(QString::number(sinceStall.elapsed())));
            // Meant to play: ▶ stands for pause, and the picture says it waits.
            QCOMPARE(nameOf(video->playbackButton()), QStringLiteral("暂停"));
        }
        // Up to 40 s is allowed for the recovery tries to run out and show the failure.
        QTRY_VERIFY_WITH_TIMEOUT(status->isVisible() && status->text() == QStringLiteral("加载失败"), 40000);
        for (const QList<QVariant> &end : finished)
            QCOMPARE(end.at(0).toInt(), 1);
        QVERIFY(told.contains(QStringLiteral("加载失败")));
        QAccessibleInterface *notice = iface(status);
        QCOMPARE(notice->role(), QAccessible::AlertMessage);
        QCOMPARE(notice->text(QAccessible::Name), QStringLiteral("加载失败"));
        QVERIFY(!notice->text(QAccessible::Description).isEmpty());
        QCOMPARE(video->playbackButtonImage(), QStringLiteral("Play_a"));
        QCOMPARE(nameOf(video->playbackButton()), QStringLiteral("播放"));
        QVERIFY(video->footerView()->isVisible());
        // The stall row must stop between 4 and 5 s, inside the 4.5 s that arrived.
        const double stoodAt = player->currentPlaybackTime();
        if (server == QLatin1String("stall"))
            QVERIFY2(stoodAt > 4.0 && stoodAt < 5.0, qPrintable(QString::number(stoodAt)));
        // timerHandler is called directly so the time label updates at once. It shows whole
        // seconds: a stop at 4.6 s reads as formatSecondsToString(4).
        video->timerHandler();
        QCOMPARE(video->currentPlaybackTimeLabel()->text(), JRVideoTools::formatSecondsToString(int(stoodAt)));
        // It stays so: no end comes after.
        QTest::qWait(500);
        QCOMPARE(status->text(), QStringLiteral("加载失败"));
        for (const QList<QVariant> &end : finished)
            QCOMPARE(end.at(0).toInt(), 1);

        // The server sends everything again; the user plays on.
        lying.setFile("v", whole, 1, LyingMediaServer::Naming::StrongETag);
        lying.closeStalled();
        // The lowest playback time is sampled every 20 ms during the replay. It must stay above
        // stoodAt minus 1 s, so playback goes on from where it stood instead of from the start.
        double lowest = 1e9;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { lowest = qMin(lowest, player->currentPlaybackTime()); });
        watch.start(20);
        // The stall row replays by pressing the failure notice, as a screen reader user would. The
        // other rows click the play button.
        if (server == QLatin1String("stall"))
            press(notice);
        else
            QTest::mouseClick(video->playbackButton(), Qt::LeftButton);
        // The loading text must be back right after the press, before any event loop runs.
        QCOMPARE(status->text(), QStringLiteral("正在加载..."));
        // Playback must pass stoodAt by half a second within 20 s, after which the status hides.
        QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == 1 && player->currentPlaybackTime() > stoodAt + 0.5, 20000);
        watch.stop();
        QVERIFY2(lowest > stoodAt - 1.0, qPrintable(QStringLiteral("%1 from %2").arg(lowest).arg(stoodAt)));
        QTRY_VERIFY(status->isHidden());
    }
};

JR_TEST_GUI_MAIN(TstAccessibilityMedia)
#include "tst_accessibility_media.moc"
