#pragma once

#include "answering/core/JRTopicAccess.h"

#include <QString>

namespace jr::answering::DailyPaper {

// The sample paper: the last record of "PaperJson" in the bundled "json1.json";
// null when the resource is missing or unreadable.
PaperJsonPtr load(const QString &path = QStringLiteral(":/json1.json"));
// Its single-choice questions, then its multiple-choice ones.
TopicList topics(const PaperJsonPtr &paper);

} // namespace jr::answering::DailyPaper
