// Opens a paper on the exercise screen, answers the first questions as a user
// would (each a tap on option B), says so after each answer and then waits to be
// killed. Arguments: organisation, application name (so the exam cache is the
// test's), user id, paper id, the number of answers, the pause in ms before the
// last one and the number of questions of the paper (single-choice). SIGTERM ends it
// through the app's own signal handling and quit.
#include "account/core/JRCenterInfo.h"
#include "answering/core/JRTopicAccess.h"
#include "answering/screens/JRMainExerciseViewController.h"
#include "answering/screens/MainTopicView.h"
#include "answering/screens/OptionView.h"
#include "answering/screens/TopicView.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Window.h"
#include "tests/answering/PaperBuilder.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRUINavigationBar.h"

#include "platform/core/QuitSignals.h"

#include <QApplication>
#include <QtTest>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 8)
        return 2;
    jr::quitOnSignals();
    QApplication::setOrganizationName(QString::fromLocal8Bit(argv[1]));
    QApplication::setApplicationName(QString::fromLocal8Bit(argv[2]));
    JRCenterInfo::sharedInstance().setUserId(QString::fromLocal8Bit(argv[3]));
    JRCenterInfo::sharedInstance().setIsLogin(true);
    const QString paperId = QString::fromLocal8Bit(argv[4]);
    const int answers = QByteArray(argv[5]).toInt();
    const int lastPause = QByteArray(argv[6]).toInt();
    const int questions = QByteArray(argv[7]).toInt();

    auto *window = new jr::Window;
    auto *nav = new jr::NavigationController(new jr::ViewController, &JRUINavigationBar::create);
    nav->setNavigationBarHidden(true);
    JRAppContext::setNavigationController(nav);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    if (!QTest::qWaitForWindowExposed(window))
        return 3;

    jr::test::PaperMix mix;
    mix.single = questions;
    auto *exercise = new JRMainExerciseViewController;
    exercise->setPaperJson(jr::answering::paperFromJson(jr::test::paper(mix)));
    exercise->setPaperItem(PaperItem::initWithDict(QJsonObject{{"PaperId", paperId}, {"IsAnswer", "0"}}));
    exercise->setProductId(QStringLiteral("P1"));
    exercise->setProductType(QStringLiteral("1"));
    nav->pushViewController(exercise, false);
    MainTopicView *pager = exercise->topicView();
    if (!pager)
        return 4;
    for (int i = 0; i < answers; ++i) {
        if (i == answers - 1)
            QTest::qWait(lastPause);
        if (!QTest::qWaitFor([&] { return pager->isUserInteractionEnabled() && !pager->isAnimating(); }))
            return 5;
        TopicView *page = pager->pageAt(pager->currentIndex());
        QTest::mouseClick(page->optionView()->rows().at(1), Qt::LeftButton, {}, QPoint(10, 10));
        std::printf("answered %d\n", i + 1);
        std::fflush(stdout);
    }
    return app.exec();
}
