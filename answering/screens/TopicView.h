#pragma once

#include "answering/core/JRTopicAccess.h"

#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <functional>

class QLabel;
class OptionView;
class TopicResultView;

// The header strip of a question page: kind title, points with "分" and the
// position "(n/total)". The case variant is the smaller strip of a sub-question page.
class TopicTopDescView : public QWidget {
    Q_OBJECT
public:
    enum class Style { Question, Case };
    explicit TopicTopDescView(Style style = Style::Question, QWidget *parent = nullptr);

    void setTotalNo(int total) { m_totalNo = total; }
    void setScoreOfQuestion(float score) { m_scoreOfQuestion = score; }
    void setCurrentNo(int number);
    void setErrorPractice(bool on);
    bool isErrorPratice() const { return m_errorPractice; }
    QLabel *labelTitle() const { return m_labelTitle; }
    QLabel *titleNumber() const { return m_titleNumber; }
    QLabel *scoreLabel() const { return m_scoreLabel; }
    QLabel *scoreMarkLabel() const { return m_scoreMarkLabel; }

    // "2.5" for 2.5 points, "3" for 3.0.
    static QString pointsText(float points);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();

    Style m_style;
    bool m_errorPractice = false;
    int m_currentNo = 0;
    int m_totalNo = 0;
    float m_scoreOfQuestion = 0;
    QLabel *m_labelTitle = nullptr;
    QLabel *m_titleNumber = nullptr;
    QLabel *m_scoreLabel = nullptr;
    QLabel *m_scoreMarkLabel = nullptr;
};

// One page of a question pager: header, stem, a line, the option rows and, in the
// result modes, the answer panel. It scrolls vertically.
class TopicView : public QScrollArea {
    Q_OBJECT
public:
    using ClickOption = std::function<void(const jr::answering::OptionPtr &, int)>;
    enum class Kind { Question, CaseChild };

    explicit TopicView(Kind kind = Kind::Question, QWidget *parent = nullptr);

    void setClickOption(ClickOption block) { m_clickOption = std::move(block); }
    bool hasClickOption() const { return bool(m_clickOption); }
    void setIsUsing(bool using_) { m_isUsing = using_; }
    bool isUsing() const { return m_isUsing; }
    void setDescName(const QString &name) { m_descName = name; }
    QString descName() const { return m_descName; }
    void setShowAnalysis(bool on) { m_showAnalysis = on; }
    bool showAnalysis() const { return m_showAnalysis; }
    void setShowResult(bool on) { m_showResult = on; }
    bool isShowResult() const { return m_showResult; }
    void setTotalTopics(int total);
    int totalTopics() const { return m_totalTopics; }
    void setErrorPratice(bool on);
    bool isErrorPratice() const { return m_errorPratice; }

    void setQuestions(const jr::answering::TopicPtr &question);
    jr::answering::TopicPtr questions() const { return m_questions; }
    void setCurrentSelectIndexs(const QSet<int> &indexes);
    // Where the keyboard starts on the page: the chosen option, else the first.
    QWidget *focusTarget() const;
    void showResultView(const jr::answering::TopicPtr &question);
    void setupResultView(const jr::answering::TopicPtr &question);

    TopicTopDescView *descView() const { return m_descView; }
    OptionView *optionView() const { return m_optionView; }
    TopicResultView *resultView() const { return m_resultView; }
    QLabel *labelTopicTitle() const { return m_labelTopicTitle; }
    int contentOffsetY() const;
    void setContentOffsetY(int y);
    // The page's width: the pager's page width.
    int pageWidth() const;
    // The question reads in a centred column, never wider than a comfortable line.
    static constexpr int kMaxColumnWidth = 680;
    static int columnWidth(int pageWidth) { return qMin(pageWidth, kMaxColumnWidth); }
    static int columnX(int pageWidth) { return (pageWidth - columnWidth(pageWidth)) / 2; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void optionTapped(const jr::answering::OptionPtr &option, int index);
    void layoutForQuestion();
    void placeResultView();

    Kind m_kind;
    QWidget *m_body = nullptr;
    TopicTopDescView *m_descView = nullptr;
    QLabel *m_labelTopicTitle = nullptr;
    QWidget *m_lineImage = nullptr;
    OptionView *m_optionView = nullptr;
    TopicResultView *m_resultView = nullptr;
    bool m_isUsing = false;
    bool m_showResult = false;
    bool m_errorPratice = false;
    bool m_showAnalysis = false;
    int m_totalTopics = 0;
    QString m_descName;
    jr::answering::TopicPtr m_questions;
    ClickOption m_clickOption;
};
