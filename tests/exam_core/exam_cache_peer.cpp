// Another process writing the exam cache: stores a three-question run of user "1",
// product "1" (type "1") for the paper given, then ends. Arguments: the cache file,
// the paper id.
#include "ExamFixtures.h"

#include "exam/core/JRExaminationCacheTool.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString paper = QString::fromLocal8Bit(argv[2]);
    examtest::logIn(QStringLiteral("1"));
    JRProgressRecord record = JRExaminationCacheTool::progressRecord(
        PaperJson::initWithDict(examtest::paperRecord(3))->layOutTopics(), QStringLiteral("1"), QStringLiteral("1"),
        paper, examtest::paperItem(paper), 5);
    record.databasePath = QString::fromLocal8Bit(argv[1]);
    return JRExaminationCacheTool::writeProgress(record) ? 0 : 1;
}
