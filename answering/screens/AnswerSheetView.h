#pragma once

#include "answering/core/JRTopicAccess.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;
class QScrollArea;

// One numbered cell of the answer card, marked answered or not.
class AnswerSheetViewCell : public QWidget {
    Q_OBJECT
public:
    explicit AnswerSheetViewCell(QWidget *parent = nullptr);
    void setNumber(int number);
    int number() const { return m_number; }
    void setAnswerd(bool answered);
    bool isAnswerd() const { return m_answerd; }
    // What the cell draws: its number, white on an answered mark, blue on an open one.
    QString numberText() const;
    QColor numberColor() const;
    std::function<void()> tapped;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_answerd = false;
    bool m_marked = false;
    int m_number = 0;
};

// The answer card: one cell per topic grouped by kind, and "交卷" below.
class AnswerSheetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItem = 35;
    static constexpr int kButtonHeight = 50;

    explicit AnswerSheetView(QWidget *parent = nullptr);

    // The first call groups the topics; every call redraws the marks.
    void setAllTopics(const jr::answering::TopicList &topics);
    jr::answering::TopicList allTopics() const { return m_allTopics; }
    void setErrorPratice(bool on);
    bool isErrorPratice() const { return m_errorPratice; }
    void setSubMit(std::function<void()> block) { m_subMit = std::move(block); }
    void setSelectItem(std::function<void(int)> block) { m_selectItem = std::move(block); }

    QStringList sectionTypeArray() const { return m_sectionTypeArray; }
    QList<jr::answering::TopicList> sectionQuestionsArray() const { return m_sectionQuestionsArray; }
    QList<AnswerSheetViewCell *> cells() const { return m_cells; }
    QPushButton *btnSubmit() const { return m_btnSubmit; }
    void submit();
    void selectItem(int index);
    // Where the keyboard starts on the card: its first number, or "交卷".
    QWidget *focusTarget() const;

    // Whether the card counts a topic as answered (a case question: every sub-question).
    static bool isTopicAnswered(const jr::answering::TopicPtr &topic);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildCells();
    void layoutCells();

    bool m_errorPratice = false;
    bool m_grouped = false;
    QScrollArea *m_collectionView = nullptr;
    QWidget *m_grid = nullptr;
    QPushButton *m_btnSubmit = nullptr;
    std::function<void()> m_subMit;
    std::function<void(int)> m_selectItem;
    jr::answering::TopicList m_allTopics;
    QStringList m_sectionTypeArray;
    QList<jr::answering::TopicList> m_sectionQuestionsArray;
    QList<QWidget *> m_headers;
    QList<AnswerSheetViewCell *> m_cells;
};
