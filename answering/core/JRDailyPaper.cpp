/*
 * Reads the file as JSON and takes the last element of its "PaperJson" array. An unopenable file,
 * bad JSON, a missing key or a last element that is not an object gives null. topics puts the
 * single-choice questions before the multiple-choice ones.
 */
#include "answering/core/JRDailyPaper.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace jr::answering::DailyPaper {

PaperJsonPtr load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray papers = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("PaperJson")).toArray();
    if (papers.isEmpty() || !papers.last().isObject())
        return {};
    return paperFromJson(papers.last().toObject());
}

TopicList topics(const PaperJsonPtr &paper)
{
    if (!paper)
        return {};
    return paperSingleQuestions(paper) + paperMultiQuestions(paper);
}

} // namespace jr::answering::DailyPaper
