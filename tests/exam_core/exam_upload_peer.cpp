// The app's hand-in as another start of it would make it: user "1" hands in run A of
// the paper (its judgement question answered "A") and its paper row sends it; with
// "redo", the paper is redone and run B ("B") handed in, whose row asks for it too.
// Prints "handed in" and runs until SIGTERM (which quits as the app does) or a kill.
// Arguments: the application name whose data folder holds the exam cache, the server's
// address, the paper id, "once" or "redo", and the client's deadline in ms.
#include "ExamFixtures.h"

#include "exam/core/JRExamCellItem.h"
#include "exam/core/JRExaminationCacheTool.h"
#include "exam/core/JRRunScore.h"
#include "net/AFWebServiceClient.h"
#include "platform/core/QuitSignals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUrl>

#include <cstdio>

using namespace examtest;

namespace {
void handIn(const QString &paper, const QString &judgement, int secondsAgo)
{
    QList<QuestionsPtr> topics = PaperJson::initWithDict(paperRecord(5))->layOutTopics();
    choose(*topics.at(0), judgement);
    JRExaminationCacheTool::addStatusWithQuestionTestManger(
        topics, JRRunScore::of(topics).errorQuestions, QStringLiteral("1"), QStringLiteral("1"), paper,
        paperItem(paper, QStringLiteral("1")), 95,
        QDateTime::currentDateTime().addSecs(-secondsAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    JRExamCellItem row;
    row.ProductId = QStringLiteral("1");
    row.ProductType = QStringLiteral("1");
    row.setPaperItem(paperItem(paper, QStringLiteral("0")));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return 2;
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(argv[1]));
    jr::quitOnSignals();
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QString::fromLocal8Bit(argv[2])));
    AFWebServiceClient::sharedClient()->setDeadlineMs(QByteArray(argv[5]).toInt());
    AFWebServiceClient::setLoggedInUserProvider([]() -> std::optional<jr::WebServiceUser> {
        return jr::WebServiceUser{JRCenterInfo::sharedInstance().UserId(), QStringLiteral("demo")};
    });
    logIn(QStringLiteral("1"));
    const QString paper = QString::fromLocal8Bit(argv[3]);
    handIn(paper, QStringLiteral("A"), 60);
    if (qstrcmp(argv[4], "redo") == 0) {
        JRExaminationCacheTool::reAnswerWithProductId(QStringLiteral("1"), QStringLiteral("1"), paper);
        handIn(paper, QStringLiteral("B"), 30);
    }
    std::printf("handed in\n");
    std::fflush(stdout);
    return app.exec();
}
