#pragma once

#include "answering/core/JRTopicAccess.h"
#include "answering/screens/JRPagedScrollView.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QPointer>
#include <functional>

class AnswerSheetView;
class QScrollArea;
class QTimer;
class TopicView;

// What the pagers share: pooled question pages (at most the neighbours of the page
// being filled stay in use), the topics by their number, the settled page, the
// locked advance after a choice.
class JRTopicPager : public JRPagedScrollView {
    Q_OBJECT
public:
    explicit JRTopicPager(QWidget *parent = nullptr);

    void setShowResult(bool on) { m_showResult = on; }
    bool isShowResult() const { return m_showResult; }
    void setShowAnalysis(bool on) { m_showAnalysis = on; }
    bool showAnalysis() const { return m_showAnalysis; }
    void setErrorPratice(bool on) { m_errorPratice = on; }
    bool isErrorPratice() const { return m_errorPratice; }
    void setNotShowAnswerSheetView(bool on) { m_notShowAnswerSheetView = on; }
    bool notShowAnswerSheetView() const { return m_notShowAnswerSheetView; }
    void setDescName(const QString &name) { m_descName = name; }
    QString descName() const { return m_descName; }

    jr::answering::TopicList allTopics() const { return m_allTopics; }
    // Jumps to page i without animation and settles there.
    void setCurrentShowTopic(int index);
    // Puts another topic in place i (the error book's reload); a page showing place i shows it.
    void replaceTopic(int index, const jr::answering::TopicPtr &topic);
    int currentIndex() const { return m_currentIndex; }
    int currentShowIndex() const { return m_currentShowIndex; }
    bool isDraging() const { return m_isDraging; }
    QList<TopicView *> topicViewsCache() const { return m_topicViewsCache; }
    // The page of the pool that shows ordinary page i, if any.
    TopicView *pageAt(int index) const;
    jr::answering::TopicPtr resultFor(int number) const { return m_resultDict.value(number); }
    QWidget *focusTargetOnShownPage() const override;

Q_SIGNALS:
    // A choice was recorded in a topic (made or taken back), here or on a case page.
    void choiceMade(const jr::answering::TopicPtr &topic);
    // A page was given this topic, here or on a case page: it numbers the topic's
    // options as it shows them.
    void topicShown(const jr::answering::TopicPtr &topic);

protected:
    // The number of pooled (ordinary) pages.
    virtual int ordinaryCount() const = 0;
    // Single and judgement choices replace the earlier one and move on by themselves.
    virtual bool replacesChoice(const jr::answering::TopicPtr &topic) const = 0;
    virtual bool choosesMany(const jr::answering::TopicPtr &topic) const = 0;
    // index: the topic's place, which the advance starts from.
    virtual void afterChoice(const jr::answering::TopicPtr &topic, int index) = 0;
    virtual void pageScroll() = 0;
    virtual void settled() {}

    void numberTopics(const jr::answering::TopicList &topics);
    void showIndex(int index, bool refresh = true);
    void settle();
    void relayoutPages();
    void startAdvance(int ms, bool lock, int from);
    void choose(TopicView *page, const jr::answering::OptionPtr &option, int index);
    void resizeEvent(QResizeEvent *event) override;
    void scrollViewWillBeginDragging() override;
    void scrollViewDidEndDecelerating() override;
    void scrollViewDidEndScrollingAnimation() override;
    virtual TopicView *makePage() = 0;
    virtual void relayoutExtraPages() {}

    jr::answering::TopicList m_allTopics;
    QHash<int, jr::answering::TopicPtr> m_resultDict;
    QList<TopicView *> m_topicViewsCache;
    int m_currentIndex = 0;
    int m_currentShowIndex = 1;
    qreal m_beginDragX = 0;
    bool m_isDraging = false;
    bool m_showResult = false;
    bool m_showAnalysis = false;
    bool m_errorPratice = false;
    bool m_notShowAnswerSheetView = false;
    QString m_descName;
    QTimer *m_advance = nullptr;
    int m_advanceFrom = 0; // the page whose choice started the advance

private:
    TopicView *getTopicView();
};

class CaseMainTopicView;

// What the inner pager of a case page tells the outer one.
class CaseMainTopicViewDelegate {
public:
    virtual ~CaseMainTopicViewDelegate() = default;
    // from: the inner pager whose last sub-question was answered.
    virtual void caseScrollPage(CaseMainTopicView *from) = 0;
};

// The inner pager over the sub-questions of one case question.
class CaseMainTopicView : public JRTopicPager {
    Q_OBJECT
public:
    static constexpr int kAdvanceMs = 100;

    explicit CaseMainTopicView(QWidget *parent = nullptr);
    void setCasedelegate(CaseMainTopicViewDelegate *delegate) { m_delegate = delegate; }
    // Takes the sub-questions of a case; a recycled pager starts again at the first.
    void setAllTopics(const jr::answering::TopicList &children);

protected:
    int ordinaryCount() const override { return int(m_allTopics.size()); }
    bool replacesChoice(const jr::answering::TopicPtr &topic) const override;
    bool choosesMany(const jr::answering::TopicPtr &topic) const override;
    void afterChoice(const jr::answering::TopicPtr &topic, int index) override;
    void pageScroll() override;
    void scrollViewDidScroll() override;
    TopicView *makePage() override;
    void relayoutExtraPages() override;

private:
    CaseMainTopicViewDelegate *m_delegate = nullptr;
};

class CaseTopicPage;

// The question pager: one page per topic, the case pages, then the answer card.
// It records every choice in the topics and tells its owner, through the object
// channel, "hideRightItem" when the card page comes to show and "showRightItem"
// when it goes. Question pages and case pages are both pooled: only the pages
// near the one shown exist, so a paper of any length keeps a few widgets.
class MainTopicView : public JRTopicPager, public CaseMainTopicViewDelegate {
    Q_OBJECT
public:
    static constexpr int kAdvanceMs = 200;

    explicit MainTopicView(QWidget *parent = nullptr);
    ~MainTopicView() override;

    void setSubMit(std::function<void()> block) { m_subMit = std::move(block); }
    // Lays the pages out; given once.
    void setAllTopics(const jr::answering::TopicList &topics);
    // Limits the scrollable width to the entries loaded so far (the error-book review).
    void setChangeSize(int count);
    int changeSize() const { return m_changeSize; }
    void caseScrollPage(CaseMainTopicView *from) override;
    QWidget *focusTargetOnShownPage() const override;

    AnswerSheetView *answerSheetView() const { return m_answerSheetView; }
    int caseCount() const { return int(m_caseQuestionCache.size()); }
    // The inner pager and the material of case question k while its page is built.
    CaseMainTopicView *casePagerAt(int k) const;
    QScrollArea *caseMaterialAt(int k) const;
    // The case pages made so far (in use or waiting for another case).
    int casePagePoolSize() const { return int(m_casePagePool.size()); }
    void clickToScrollView();

protected:
    int ordinaryCount() const override { return int(m_allTopics.size() - m_caseQuestionCache.size()); }
    bool replacesChoice(const jr::answering::TopicPtr &topic) const override;
    bool choosesMany(const jr::answering::TopicPtr &topic) const override;
    void afterChoice(const jr::answering::TopicPtr &topic, int index) override;
    void pageScroll() override;
    void scrollViewDidScroll() override;
    void settled() override;
    TopicView *makePage() override;
    void relayoutExtraPages() override;
    JRPagedScrollView *nestedPagerOnShownPage() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class CaseTopicPage;
    void turnTo(int page);
    // Builds the case pages that show or border what shows; lets the others go.
    void keepCasePagesNear(qreal x);
    CaseTopicPage *casePageFor(int k) const;
    void fillCasePage(CaseTopicPage *page, int k);
    void releaseCasePage(CaseTopicPage *page);
    void sendCardShown(bool shown);
    int materialHeight() const;
    void layoutCasePage(CaseTopicPage *page);

    std::function<void()> m_subMit;
    AnswerSheetView *m_answerSheetView = nullptr;
    jr::answering::TopicList m_caseQuestionCache;
    QList<CaseTopicPage *> m_casePagePool;
    // What a case page shows when it is built again: its sub-question and its material's size.
    QHash<int, int> m_caseInnerIndex;
    QSet<int> m_grownMaterials;
    int m_changeSize = 0;
    int m_cardShown = -1; // unknown until the first scroll
};
