#pragma once

#include "answering/core/JRTopicAccess.h"

#include <QWidget>

class QLabel;

// A section title strip with a blue bar: the answer panel's "答案" and "解析", and
// the answer card's kind headers.
class AnswerCellHeader : public QWidget {
    Q_OBJECT
public:
    explicit AnswerCellHeader(QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label = nullptr;
};

// The answer panel under a question's rows in the result modes: the user's and the
// correct letters, then the analysis.
class TopicResultView : public QWidget {
    Q_OBJECT
public:
    explicit TopicResultView(int width, QWidget *parent = nullptr);

    void setTopic(const jr::answering::TopicPtr &topic);
    // The page's width, read again before each question (the page may have been resized).
    void setPanelWidth(int width);
    jr::answering::TopicPtr topic() const { return m_topic; }
    QLabel *labelResult() const { return m_labelResult; }
    QLabel *labelAnswer() const { return m_labelAnswer; }
    QLabel *labelAnalysis() const { return m_labelAnalysis; }
    // The bottom of the analysis: how far the panel reaches below its top.
    int contentHeight() const;

    // "A C " for the options C and A.
    static QString lettersText(const jr::answering::OptionSet &options);

private:
    QList<QWidget *> m_headers;
    jr::answering::TopicPtr m_topic;
    int m_width = 320;
    QLabel *m_labelResult = nullptr;
    QLabel *m_labelAnswer = nullptr;
    QLabel *m_labelAnalysis = nullptr;
};
