#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// The score ring: a background circle and a progress arc from twelve o'clock that
// lets a picture show through.
class ZSTestScoreProcessView : public QWidget {
    Q_OBJECT
public:
    explicit ZSTestScoreProcessView(QWidget *parent = nullptr);

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);
    QColor progressTintColor() const { return m_progressTint; }
    void setProgressTintColor(const QColor &c) { m_progressTint = c; update(); }
    QColor backgroundTintColor() const { return m_backgroundTint; }
    void setBackgroundTintColor(const QColor &c) { m_backgroundTint = c; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_progress = 0;
    qreal m_lineWidth = 8;
    QColor m_progressTint = Qt::red;
    QColor m_backgroundTint = Qt::blue;
    QImage m_picture;
};

// The score card: question count, counting-up score and minutes inside the ring,
// total score and finishing time under it.
class ZSTestScoreView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStepMs = 50;

    explicit ZSTestScoreView(QWidget *parent = nullptr);

    void setTotalQuestion(const QString &count);
    void setUseTime(const QString &minutes);
    void setTotalScore(float total);
    void setCompleteTime(const QString &time);
    // The label counts up to it; a screen reader hears the score itself at once.
    void setScore(float score);
    float score() const { return m_score; }
    float totalScore() const { return m_totalScore; }
    // Counts the score up from 0 in steps of 50 ms.
    void startAnimating();
    bool isAnimating() const;

    ZSTestScoreProcessView *testScoreProcessView() const { return m_ring; }
    QLabel *totalQuestionLabel() const { return m_totalQuestionLabel; }
    QLabel *scoreLabel() const { return m_scoreLabel; }
    QLabel *useTimeLabel() const { return m_useTimeLabel; }
    QLabel *totalScoreLabel() const { return m_totalScoreLabel; }
    QPushButton *completeTimeBtn() const { return m_completeTimeBtn; }

    // One step of the count-up: the text and the ring's share for step i.
    static QString scoreText(int step, float score);
    static qreal ringShare(int step, float totalScore);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showStep();
    void layoutCard();

    float m_score = 0;
    float m_totalScore = 0;
    int m_step = 0;
    QTimer *m_timer = nullptr;
    ZSTestScoreProcessView *m_ring = nullptr;
    QLabel *m_totalQuestionLabel = nullptr;
    QLabel *m_scoreLabel = nullptr;
    QLabel *m_useTimeLabel = nullptr;
    QLabel *m_totalScoreLabel = nullptr;
    QPushButton *m_completeTimeBtn = nullptr;
};

// A two-digit number in a thin circle, drawn into the rows of the results list.
class ZSCircleView : public QWidget {
    Q_OBJECT
public:
    explicit ZSCircleView(QWidget *parent = nullptr);
    int number = 0;
    QColor colorOfNumber = Qt::black;
    // The circle and number as a 35 × 35 picture.
    static QPixmap picture(int number, const QColor &color, qreal dpr = 2.0);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A two-tab header of wrong and right counts with a finishing time.
class ZSTestResultSegmentView;
class ZSTestResultSegmentViewDelegate {
public:
    virtual ~ZSTestResultSegmentViewDelegate() = default;
    virtual void ZSTestResultSegmentViewChangeSegmentToLeft(ZSTestResultSegmentView *) {}
    virtual void ZSTestResultSegmentViewChangeSegmentToRight(ZSTestResultSegmentView *) {}
};

class ZSTestResultSegmentView : public QWidget {
    Q_OBJECT
public:
    explicit ZSTestResultSegmentView(QWidget *parent = nullptr);

    void setDelegate(ZSTestResultSegmentViewDelegate *delegate);
    void setErrorCount(const QString &count);
    void setCorrectCount(const QString &count);
    void setCompleteTime(const QString &time);
    void button1Clicked();
    void button2Clicked();

    QWidget *button1 = nullptr;
    QWidget *button2 = nullptr;
    QLabel *wrongLabel1 = nullptr;
    QLabel *wrongLabelMark1 = nullptr;
    QLabel *wrongLabel2 = nullptr;
    QLabel *wrongLabelMark2 = nullptr;
    QLabel *completeTimeLabel = nullptr;
    QLabel *completeTimeImageView = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutTabs();
    void paintTab(QWidget *tab, bool chosen);
    ZSTestResultSegmentViewDelegate *m_delegate = nullptr;
    QString m_errorCount, m_correctCount, m_completeTime;
};
