#pragma once

#include "answering/core/JRTopicAccess.h"
#include "answering/screens/JRPageJumpDrawer.h"
#include "ui/widgets/JRBaseController.h"

#include <QPointer>

#include "answering/screens/MainTopicView.h"
#include <QPushButton>

// The read-only review of a finished run's questions, each with its correct answer
// and analysis, from a chosen question ("习题解析").
class JRReportController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRReportController(QWidget *parent = nullptr);

    void setPaperItem(const jr::answering::PaperItemPtr &item);
    jr::answering::PaperItemPtr paperItem() const { return m_paperItem; }
    void setPaperAnalysisStartIndex(int index) { m_paperAnalysisStartIndex = index; }
    int paperAnalysisStartIndex() const { return m_paperAnalysisStartIndex; }
    virtual void setAllTopics(const jr::answering::TopicList &topics);
    jr::answering::TopicList allTopics() const { return m_allTopics; }
    MainTopicView *topicView() const { return m_topicView; }
    void setCurrentCategoryIndex(int index) { m_currentCategoryIndex = index; }
    int currentCategoryIndex() const { return m_currentCategoryIndex; }

protected:
    // Shows the topics read-only without a card page; loadedCount >= 0 limits the paging.
    bool showTopics(const jr::answering::TopicList &topics, int loadedCount);
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

    jr::answering::TopicList m_allTopics;
    int m_paperAnalysisStartIndex = 0;
    int m_currentCategoryIndex = 0;
    jr::answering::PaperItemPtr m_paperItem;
    QPointer<MainTopicView> m_topicView;
};

// The review of the error-question book of one product: the entries loaded so far
// and place-holders, replaced when the whole book has been reloaded; "定 位" opens
// a drawer to jump to a question by its number.
class JRErrorAnalysisViewController : public JRReportController, public JRPageJumpDrawerDelegate {
    Q_OBJECT
public:
    explicit JRErrorAnalysisViewController(QWidget *parent = nullptr);

    static QString yesButtonTitle() { return QString::fromUtf8("确定"); }
    static QString noButtonTitle() { return QString::fromUtf8("返回"); }

    void setAllTopics(const jr::answering::TopicList &topics) override;
    void didTapButtonAtIndex(int number) override;
    JRPageJumpDrawer *drawerView() const { return m_drawerView; }
    QPushButton *locateButton() const { return m_locateButton; }
    void reMove();
    void setupRightItem() override;

    // What loads the book: page size n for the product; the completion says whether it
    // was loaded (a refusal may come without any text).
    using BookLoader = std::function<void(int pageSize, int categoryIndex,
                                          std::function<void(const jr::answering::TopicList &loaded,
                                                             int loadedCount, bool loaded_)>)>;
    static void setBookLoader(BookLoader loader);
    // The entries of a product's book loaded so far.
    static void setBookCount(std::function<int(int)> count);
    static int loadedBookCount(int categoryIndex);

private:
    void reload(int n, bool retry);
    void applyReload(const jr::answering::TopicList &loaded, int loadedCount);

    QPointer<JRPageJumpDrawer> m_drawerView;
    QPointer<QPushButton> m_locateButton;
};
