/*
 * Declares the daily-exercise list, its row widget and the daily answering screen. The list owns
 * kRows rows stacked kRowHeight apart, and its refreshData, infiniteScrolling and loadData hooks
 * are empty. JRMainDailyViewController joins the pager screen base with the answer card's delegate
 * interface and overrides only popToJRExamViewController. Its holdSaves and resumeSaves therefore
 * stay empty, and showResults keeps its default.
 */
#pragma once

#include "answering/core/JRTopicAccess.h"
#include "answering/screens/JRAnswerSheetViewController.h"
#include "answering/screens/JRPagerScreen.h"
#include "ui/widgets/JRBaseController.h"

#include <QPointer>

#include "answering/screens/MainTopicView.h"
#include <QLabel>
class QScrollArea;

// One sample row of the daily-exercise list.
class JRDailyExercisesCell : public QWidget {
    Q_OBJECT
public:
    explicit JRDailyExercisesCell(QWidget *parent = nullptr);
    // The labels are public so callers can set a row's texts; the constructor creates every one of
    // them.
    QLabel *contentLabel = nullptr;
    QLabel *markOfTotalQuestions = nullptr;
    QLabel *numberOfTotalQuestions = nullptr;
    QLabel *markOfErrorQuestions = nullptr;
    QLabel *numberOfErrorQuestions = nullptr;
    QLabel *exercisesTime = nullptr;
    QLabel *exercisesDate = nullptr;
    // Runs on a left-button release inside the row or on Return, Enter or Space; left empty, the
    // row does nothing.
    std::function<void()> tapped;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// "每日一练": ten sample rows, each opening the sample paper.
class JRDailyExerciseViewController : public JRBaseController {
    Q_OBJECT
public:
    static constexpr int kRows = 10;
    // With kRows this gives a content height of 860.
    static constexpr int kRowHeight = 86;

    explicit JRDailyExerciseViewController(QWidget *parent = nullptr);
    QList<JRDailyExercisesCell *> cells() const { return m_cells; }
    void didSelectRow(int row);
    void setupRightItem() override;
    void refreshData() {}
    void infiniteScrolling() {}
    void loadData() {}

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QScrollArea *m_dailyTableView = nullptr;
    QList<JRDailyExercisesCell *> m_cells;
};

// The answering screen of the daily exercise: the sample paper's single and multiple
// questions, each checked at once with its analysis; nothing is kept.
class JRMainDailyViewController : public JRPagerScreen, public JRAnswerSheetViewControllerDelegate {
    Q_OBJECT
public:
    explicit JRMainDailyViewController(QWidget *parent = nullptr);

    jr::answering::PaperJsonPtr paperJson();
    jr::answering::TopicList allTopics() const { return m_allTopics; }
    void setupRightItem() override;
    void rightSideButtonClicked();
    void submitResult() {}
    void popToJRExamViewController() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void addViews();

    jr::answering::PaperJsonPtr m_paperJson;
    // Records that a read was tried, so a null paper is not loaded again.
    bool m_paperRead = false;
    jr::answering::TopicList m_allTopics;
    // Set by presentFor while the answer card is going up; viewWillDisappear then leaves the bar
    // shown.
    bool m_present = false;
};
