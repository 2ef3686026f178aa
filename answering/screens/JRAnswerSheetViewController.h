#pragma once

#include "answering/core/JRTopicAccess.h"
#include "ui/widgets/JRBaseController.h"

#include <QPointer>
#include <functional>
#include <memory>

class AnswerSheetView;
class MainTopicView;
class JRQuestionTestManger;

// What the owner of the modal answer card does for it.
class JRAnswerSheetViewControllerDelegate {
public:
    virtual ~JRAnswerSheetViewControllerDelegate() = default;
    // The owner takes its answering screen off the stack.
    virtual void popToJRExamViewController() = 0;
    // The run is about to be stored as handed in: the owner's own saves of it end first.
    virtual void holdSaves() {}
    // The hand-in could not be stored: the owner keeps the run and saves it as it is answered.
    virtual void resumeSaves() {}
    // The run is handed in: results, the screen of its outcome, take the place of the
    // owner's answering screen. By default that screen leaves and the results are pushed.
    virtual void showResults(jr::ViewController *results);
};

// The answer card as a modal screen: a cell jumps the owner's pager there,
// "交卷" submits the run, "取消" only closes it.
class JRAnswerSheetViewController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRAnswerSheetViewController(QWidget *parent = nullptr);

    void setErrorPratice(bool on) { m_errorPratice = on; }
    void setAllTopics(const jr::answering::TopicList &topics) { m_allTopics = topics; }
    void setSelectIndex(std::function<void(int)> block) { m_selectIndex = std::move(block); }
    void setDelegate(JRAnswerSheetViewControllerDelegate *delegate) { m_delegate = delegate; }
    void setProductId(const QString &id) { m_productId = id; }
    void setProductType(const QString &type) { m_productType = type; }
    void setPaperItem(const jr::answering::PaperItemPtr &item) { m_paperItem = item; }
    void setQuestionTestManger(const std::shared_ptr<JRQuestionTestManger> &manager) { m_questionTestManger = manager; }

    AnswerSheetView *answerSheetView() const { return m_answerSheetView; }

    // Opens the card modally over owner's screen: a cell moves pager there and closes
    // the card. configure hands the card what the owner has; presenting is true while
    // the card goes up (the owner keeps its bar) and false after, also when refused.
    static void presentFor(JRBaseController *owner, MainTopicView *pager,
                           const std::function<void(JRAnswerSheetViewController *)> &configure, bool &presenting);
    void leftSideButtonClicked();
    void submitResult();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AnswerSheetView *m_answerSheetView = nullptr;
    bool m_errorPratice = false;
    jr::answering::TopicList m_allTopics;
    std::function<void(int)> m_selectIndex;
    JRAnswerSheetViewControllerDelegate *m_delegate = nullptr;
    QString m_productId;
    QString m_productType;
    jr::answering::PaperItemPtr m_paperItem;
    std::shared_ptr<JRQuestionTestManger> m_questionTestManger;
};
