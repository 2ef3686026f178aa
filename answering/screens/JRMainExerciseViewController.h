#pragma once

#include "answering/core/JRTopicAccess.h"
#include "answering/screens/JRAnswerSheetViewController.h"
#include "answering/screens/JRPagerScreen.h"

#include <QLabel>
#include <QPointer>
#include <memory>

class JRQuestionTestManger;
namespace jr::answering {
class RunAutosave;
}

// The screen on which the user takes a paper: the question pager with its card
// page, the answer card behind the right item, leaving with a confirmation that
// stores the progress, and submitting. Closing the window while it is open stores
// the progress the same way as leaving.
class JRMainExerciseViewController : public JRPagerScreen, public JRAnswerSheetViewControllerDelegate {
    Q_OBJECT
public:
    explicit JRMainExerciseViewController(QWidget *parent = nullptr);
    ~JRMainExerciseViewController() override;

    void setPaperJson(const jr::answering::PaperJsonPtr &paper) { m_paperJson = paper; }
    jr::answering::PaperJsonPtr paperJson() const { return m_paperJson; }
    void setPaperItem(const jr::answering::PaperItemPtr &item) { m_paperItem = item; }
    jr::answering::PaperItemPtr paperItem() const { return m_paperItem; }
    void setProductId(const QString &id) { m_productId = id; }
    QString ProductId() const { return m_productId; }
    void setProductType(const QString &type) { m_productType = type; }
    QString ProductType() const { return m_productType; }
    void setAllTopics(const jr::answering::TopicList &topics) { m_allTopics = topics; m_hasTopics = true; }
    jr::answering::TopicList allTopics() const { return m_allTopics; }
    std::shared_ptr<JRQuestionTestManger> questionTestManger() const { return m_questionTestManger; }
    bool isPresentingCard() const { return m_present; }

    void leftButtonClicked() override;
    void setupRightItem() override;
    void rightSideButtonClicked();
    void submitResult();
    void popToJRExamViewController() override;
    void showResults(jr::ViewController *results) override;
    void holdSaves() override;
    void resumeSaves() override;
    // A hand-in that could not be stored is said at once; the answers stay and the
    // paper can be handed in again.
    static void tellNotHandedIn();
    static inline const QString kNotHandedInText =
        QStringLiteral("交卷未成功：答题未能保存到本机。您的答案仍在本页，请稍后再交卷。");
    // Stores the run's progress (the leave confirmation's "确定" and a window close).
    void storeProgress();
    // Stores each answer as it is made, so a crash keeps it.
    jr::answering::RunAutosave *autosave() const { return m_autosave; }

    // The topic list of a paper in the order judgement, single, multiple, indefinite, case.
    static jr::answering::TopicList layOutPaper(const jr::answering::PaperJsonPtr &paper);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addViews();
    void watchWindow();
    // Nothing pending, nothing under way: the next write is the last word.
    void settleAutosave();

    bool m_present = false;
    bool m_hasTopics = false;
    bool m_done = false; // left, submitted or stored on close
    jr::answering::PaperJsonPtr m_paperJson;
    jr::answering::PaperItemPtr m_paperItem;
    QString m_productId;
    QString m_productType;
    jr::answering::TopicList m_allTopics;
    QPointer<QWidget> m_watchedWindow;
    std::shared_ptr<JRQuestionTestManger> m_questionTestManger;
    jr::answering::RunAutosave *m_autosave = nullptr;
};
