#pragma once

#include "exam/core/JRPaperModels.h"

#include <QColor>
#include <QString>

#include <memory>

class JRExamCellItem;
using JRExamCellItemPtr = std::shared_ptr<JRExamCellItem>;

// The view model of one paper row. Setting the paper reconciles the server's record
// with the exam cache: it decides the badge ("已答", "正在答", "未答题"), throws away
// a local run the server has overtaken, and starts the upload of a finished local
// run the server has not received. Main thread only.
class JRExamCellItem {
public:
    static inline const QString kAnswered = QStringLiteral("已答");
    static inline const QString kAnswering = QStringLiteral("正在答");
    static inline const QString kNotAnswered = QStringLiteral("未答题");

    // What the reconciliation did to the cache (tests and the debug log).
    // ReadBack: the server's later run is read back before anything is decided.
    enum class Action { None, Deleted, DeleteFailed, Upload, ReadBack };

    // ProductId and ProductType must be set before the paper.
    QString ProductId;
    QString ProductType;

    void setPaperItem(const PaperItemPtr &paper);
    const PaperItemPtr &paperItem() const { return m_paperItem; }

    QString PaperName;
    QString PaperCrateDate;
    QString TotalCount;
    QString socre;
    QColor color;
    Action lastAction = Action::None;
    // What the reconciliation did that the user must hear of (a run of the server's
    // replacing this device's); empty when nothing. The screen that builds the row says
    // it. What an upload finds out later comes through the exam cache's upload notice.
    QString notice;

    static QColor answeredColor() { return QColor(29, 72, 161); }
    static QColor notAnsweredColor() { return QColor(248, 73, 15); }

private:
    PaperItemPtr m_paperItem;
};
