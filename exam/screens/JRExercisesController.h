#pragma once

#include "exam/core/JRQuestionModels.h"
#include "ui/widgets/JRBaseController.h"

#include <QList>
#include <QPointer>

class QLabel;
class QListWidget;
#include <QPushButton>
class JRExamListModel;
namespace jr {
class RefreshableListView;
}

// A menu of exercise kinds with five large buttons; its left drawer is the
// category panel. No screen of the app opens it.
class JRExercisesController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRExercisesController(QWidget *parent = nullptr);

    QString tabImageName() const override { return QStringLiteral("exercises_a"); }
    QString activeTabImageName() const override { return QStringLiteral("exercises_ina"); }
    void setupLeftItem() override;
    void setupRightItem() override;

    void JumpExaminationPaper();
    void JumpExamination_meiriyilian();
    void JumpExamination_suiTang();

    QPushButton *shijuan() const { return m_shijuan; }
    QPushButton *meiriyilian() const { return m_meiriyilian; }
    QPushButton *suitabflianxi() const { return m_suitabflianxi; }
    QPushButton *wodecuoti() const { return m_wodecuoti; }
    QPushButton *wodeshoucang() const { return m_wodeshoucang; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QPushButton> m_shijuan, m_meiriyilian, m_suitabflianxi, m_wodecuoti, m_wodeshoucang;
};

// "试卷": ten sample paper rows. A row opens the archived topics of
// "test_submit.txt" as a result when that file exists, else an empty exercise.
class JRExamViewController : public JRBaseController {
    Q_OBJECT
public:
    static constexpr int kRows = 10;
    explicit JRExamViewController(QWidget *parent = nullptr);

    void setupRightItem() override;
    void refreshData() {}
    void infiniteScrolling() {}
    void loadData() {}
    void didSelectRow(int row);
    jr::RefreshableListView *examTableView() const { return m_examTableView; }

    // The topics of "test_submit.txt" in the documents folder; empty when absent or unreadable.
    static QString testSubmitPath();
    static QList<QuestionsPtr> archivedTopics();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    jr::RefreshableListView *m_examTableView = nullptr;
    JRExamListModel *m_model = nullptr;
};

// One row of the category panel: the class and its "required" mark, the accessory
// arrow at the right end and a thin line under the row.
class JRExercisesCategoryCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("JRCategoryCell");

    explicit JRExercisesCategoryCell(QWidget *parent = nullptr);
    QString reuseIdentifier() const { return kReuseIdentifier; }
    QLabel *classLable() const { return m_classLable; }
    QLabel *contentLable() const { return m_contentLable; }
    QLabel *accessoryView() const { return m_accessory; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_classLable = nullptr;
    QLabel *m_contentLable = nullptr;
    QLabel *m_accessory = nullptr;
};

// The category panel of the exercise menu's left drawer.
class JRExercisesCategory : public jr::ViewController {
    Q_OBJECT
public:
    explicit JRExercisesCategory(QWidget *parent = nullptr);
    void startToPractice();
    QListWidget *categoryTableView() const { return m_categoryTableView; }
    // The row cell of row i (0 or 1).
    JRExercisesCategoryCell *cellAt(int row) const;
    QPushButton *startButton() const { return m_start; }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QListWidget *m_categoryTableView = nullptr;
    QLabel *m_header = nullptr;
    QPushButton *m_start = nullptr;
};

// The empty product screen the category panel's rows open.
class JRProduct_ExercisesController : public JRBaseController {
    Q_OBJECT
public:
    using JRBaseController::JRBaseController;

protected:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
