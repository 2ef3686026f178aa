#pragma once

#include "answering/core/JRTopicAccess.h"
#include "ui/widgets/JRBaseController.h"

#include <QColor>
#include <QPointer>
#include <functional>
#include <memory>

class JRQuestionTestManger;
class QLabel;
#include <QPushButton>
class QPropertyAnimation;
class QScrollArea;
class ZSTestScoreView;

// The header of the results list: the wrong count and the right count as two tabs
// over a sliding bar.
class StatusDetailTopView : public QWidget {
    Q_OBJECT
public:
    explicit StatusDetailTopView(QWidget *parent = nullptr);
    void setQuestionTestManger(const std::shared_ptr<JRQuestionTestManger> &run);
    int type() const { return m_type; }
    std::function<void(int)> topViewBtnClick;
    QPushButton *btnRepost() const { return m_btnRepost; }
    QPushButton *btnComment() const { return m_btnComment; }
    QWidget *indivator() const { return m_indivator; }
    QPushButton *selectedBtn() const { return m_selectedBtn; }
    void btnClick(QPushButton *sender);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutTabs();

    QPushButton *m_btnRepost = nullptr;
    QPushButton *m_btnComment = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_indivator = nullptr;
    QPushButton *m_selectedBtn = nullptr;
    QPointer<QPropertyAnimation> m_barSlide; // the bar on its way to the tab just chosen
    int m_type = 0;
};

// The score card row: fills the card from the run and starts its count-up.
class ZSDetailCell : public QWidget {
    Q_OBJECT
public:
    explicit ZSDetailCell(QWidget *parent = nullptr);
    void setQuestionTestManger(const std::shared_ptr<JRQuestionTestManger> &run);
    ZSTestScoreView *testScoreView() const { return m_testScoreView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::shared_ptr<JRQuestionTestManger> m_run;
    ZSTestScoreView *m_testScoreView = nullptr;
};

// The results of one scored run: the score card, then the wrong (or right) questions
// with their numbers in the paper; a row opens the analysis there. "重 做" starts over.
class ZSTestResultTwoViewController : public JRBaseController {
    Q_OBJECT
public:
    explicit ZSTestResultTwoViewController(QWidget *parent = nullptr);
    // A results screen given its four inputs.
    static ZSTestResultTwoViewController *forRun(const std::shared_ptr<JRQuestionTestManger> &run,
                                                 const jr::answering::PaperItemPtr &item, const QString &productId,
                                                 const QString &productType);

    void setQuestionTestManger(const std::shared_ptr<JRQuestionTestManger> &run) { m_questionTestManger = run; }
    std::shared_ptr<JRQuestionTestManger> questionTestManger() const { return m_questionTestManger; }
    void setPaperItem(const jr::answering::PaperItemPtr &item) { m_paperItem = item; }
    jr::answering::PaperItemPtr paperItem() const { return m_paperItem; }
    void setProductId(const QString &id) { m_productId = id; }
    QString productId() const { return m_productId; }
    void setProductType(const QString &type) { m_productType = type; }
    QString productType() const { return m_productType; }

    jr::answering::TopicList questions() const { return m_questions; }
    QColor colorOfNumber() const { return m_colorOfNumber; }
    StatusDetailTopView *chooseView() const { return m_chooseView; }
    ZSDetailCell *scoreCell() const { return m_scoreCell; }
    QList<QWidget *> rows() const { return m_rows; }
    QPushButton *redoButton() const { return m_redoButton; }
    void didSelectRow(int row);
    void reAnswer();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reloadRows();
    void layoutList();
    void keepClearOfHeader(QWidget *row);

    std::shared_ptr<JRQuestionTestManger> m_questionTestManger;
    jr::answering::PaperItemPtr m_paperItem;
    QString m_productId;
    QString m_productType;
    jr::answering::TopicList m_questions;
    QColor m_colorOfNumber{252, 110, 32};
    QScrollArea *m_tableView = nullptr;
    QWidget *m_content = nullptr;
    ZSDetailCell *m_scoreCell = nullptr;
    StatusDetailTopView *m_chooseView = nullptr;
    QList<QWidget *> m_rows;
    QPointer<QPushButton> m_redoButton;
    int m_openedRow = -1; // the row whose analysis was opened last, in the list on show
};
