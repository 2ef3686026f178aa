/*
 * These are the question pagers of the answering screen. JRTopicPager keeps a pool of TopicView
 * pages: showIndex fills one pooled page at x = index × pageWidth and hides the others, settle
 * makes the page under the offset current, and choose records a choice in its topic and lets the
 * subclass start a timed advance. CaseMainTopicView pages through the sub-questions of one case
 * question. MainTopicView lays out the ordinary pages, then the pooled case pages (case k sits at
 * page n − c + k), then the answer card. All of them share m_allTopics, m_resultDict keyed by
 * number (index + 1), m_currentIndex and m_isDraging.
 */
#include "answering/screens/MainTopicView.h"
#include "answering/screens/JRTextLabel.h"

#include "answering/core/JRQuestionText.h"
#include "answering/screens/AnswerSheetView.h"
#include "answering/screens/OptionView.h"
#include "answering/screens/PageTurnKeys.h"
#include "answering/screens/TopicView.h"
#include "ui/core/ObjectChannel.h"
#include "ui/widgets/JRDrawing.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

using namespace jr::answering;

namespace {
// int() drops the fraction toward zero, so x = 1199 and w = 400 give page 2, while a small
// overscroll such as x = −50 still gives page 0, not −1.
int truncPage(qreal x, qreal w) { return int(x / w); } // towards 0, as the pages are counted
} // namespace

// ---------------------------------------------------------------- shared pager

JRTopicPager::JRTopicPager(QWidget *parent) : JRPagedScrollView(parent)
{
    // The advance fires once per start. Its timeout calls the subclass's pageScroll, and since
    // startAdvance restarts the timer, only the latest choice's advance runs.
    m_advance = new QTimer(this);
    m_advance->setSingleShot(true);
    connect(m_advance, &QTimer::timeout, this, [this] { pageScroll(); });
}

// Topic k gets number k + 1 and is filed under that number. Entries under numbers beyond the new
// list stay in m_resultDict, because nothing here clears it. Pages already in the pool learn the
// new total.
void JRTopicPager::numberTopics(const TopicList &topics)
{
    for (int k = 0; k < topics.size(); ++k) {
        setTopicTempNumber(topics[k], k + 1);
        m_resultDict.insert(k + 1, topics[k]);
    }
    m_allTopics = topics;
    for (TopicView *page : std::as_const(m_topicViewsCache))
        page->setTotalTopics(int(topics.size()));
}

// Reuses the first pooled page not in use. Otherwise it builds one under the content view, one
// page wide, whose clicks carry the page itself so choose knows which question was hit. The flags
// below are copied only when a page is built.
TopicView *JRTopicPager::getTopicView()
{
    for (TopicView *page : std::as_const(m_topicViewsCache)) {
        if (!page->isUsing()) {
            page->setIsUsing(true);
            return page;
        }
    }
    TopicView *page = makePage();
    page->setParent(contentView());
    page->resize(int(pageWidth()), height());
    page->setClickOption([this, page](const OptionPtr &o, int i) { choose(page, o, i); });
    page->setIsUsing(true);
    page->setTotalTopics(int(m_allTopics.size()));
    page->setDescName(m_descName);
    page->setErrorPratice(m_errorPratice);
    page->setShowAnalysis(m_showAnalysis);
    page->setShowResult(m_showResult);
    m_topicViewsCache.append(page);
    return page;
}

// Finds the page by its x, so the rounding here must match the one showIndex and relayoutPages
// place pages with.
TopicView *JRTopicPager::pageAt(int index) const
{
    const int x = int(std::lround(index * pageWidth()));
    for (TopicView *page : m_topicViewsCache) {
        if (page->isUsing() && page->x() == x)
            return page;
    }
    return nullptr;
}

// An index outside the ordinary pages, for instance the card page, shows nothing but still marks a
// drag as under way.
void JRTopicPager::showIndex(int index, bool refresh)
{
    if (index < 0 || index >= ordinaryCount()) {
        m_isDraging = true;
        return;
    }
    // A drag asks for the uncovered page on every move; a page already showing it
    // stays, and is no fill: a relayout's scroll does not make a drag of the next slide.
    if (!refresh) {
        if (TopicView *shown = pageAt(index); shown && shown->questions() == m_allTopics[index])
            return;
    }
    m_isDraging = true;
    const qreal w = pageWidth();
    const int x = int(std::lround(index * w));
    TopicView *page = getTopicView();
    page->move(x, 0);
    page->resize(int(w), height());
    // Every fill turns error practice off on the page, whatever the pager's flag.
    page->setErrorPratice(false);
    page->show();
    page->setQuestions(m_allTopics[index]);
    Q_EMIT topicShown(m_allTopics[index]);
    // A page taken from the pool starts at its top, whatever it showed before.
    page->setContentOffsetY(0);
    // Restores the recorded choice. For a topic that takes only one answer but has several
    // recorded, one index is kept: whichever the set yields first.
    const TopicPtr topic = m_resultDict.value(index + 1);
    if (topic && !chosenOptions(topic).isEmpty()) {
        QSet<int> indexes = optionIndexes(chosenOptions(topic));
        if (!choosesMany(topic) && indexes.size() > 1)
            indexes = {*indexes.cbegin()};
        page->setCurrentSelectIndexs(indexes);
    }
    // Hides pages at least about two widths away (2w − 1 allows for rounding) and any older page
    // at the same x. With w = 400 and the new page at 800, a page at 0 (distance 800 ≥ 799) goes,
    // while a page at 400 stays as a neighbour.
    for (TopicView *other : std::as_const(m_topicViewsCache)) {
        if (other == page)
            continue;
        const bool far = other->isUsing() && std::abs(other->x() - x) >= 2 * w - 1;
        if (far || other->x() == x) {
            other->setIsUsing(false);
            other->hide();
        }
    }
}

// Out-of-range places are ignored. The refill uses refresh = true, so the page changes even though
// its place is the same.
void JRTopicPager::replaceTopic(int index, const TopicPtr &topic)
{
    if (index < 0 || index >= ordinaryCount())
        return;
    m_allTopics[index] = topic;
    m_resultDict.insert(index + 1, topic);
    if (pageAt(index))
        showIndex(index);
}

// settle does nothing when the target is already the current index, so a jump to the current page
// does not refill it.
void JRTopicPager::setCurrentShowTopic(int index)
{
    holdPageFocus();
    setContentOffsetX(index * pageWidth(), false);
    settle();
    // A jump ends whatever drag the pager thought was under way: the next slide fills
    // the page it uncovers.
    m_isDraging = false;
    returnPageFocus();
}

QWidget *JRTopicPager::focusTargetOnShownPage() const
{
    TopicView *page = pageAt(currentPage());
    return page ? page->focusTarget() : nullptr;
}

// Pages outside the ordinary range never become current, the card page among them. The index is
// 0-based and the show index 1-based, so page 2 gives 2 and 3. settled() runs last, once the page
// is filled.
void JRTopicPager::settle()
{
    const int p = truncPage(contentOffsetX(), pageWidth());
    if (p < 0 || p >= ordinaryCount() || p == m_currentIndex)
        return;
    m_currentIndex = p;
    m_currentShowIndex = p + 1;
    showIndex(p);
    m_isDraging = false;
    settled();
}

// scrollViewDidScroll compares the offset with this start to tell a slide to the right from one to
// the left.
void JRTopicPager::scrollViewWillBeginDragging() { m_beginDragX = contentOffsetX(); }

void JRTopicPager::scrollViewDidEndDecelerating() { settle(); }

// The end of an animated scroll also undoes the lock that startAdvance may have set.
void JRTopicPager::scrollViewDidEndScrollingAnimation()
{
    settle();
    setUserInteractionEnabled(true);
}

// With lock set, touches stay off until the animated scroll ends. from is remembered for
// pageScroll, which turns from that place.
void JRTopicPager::startAdvance(int ms, bool lock, int from)
{
    if (lock)
        setUserInteractionEnabled(false);
    m_advanceFrom = from;
    m_advance->start(ms);
}

void JRTopicPager::choose(TopicView *page, const OptionPtr &option, int index)
{
    // The question of the page whose option was pressed: during a slide that is not
    // the page last settled on.
    const TopicPtr topic = page ? page->questions() : TopicPtr();
    // indexOf takes the first match. A page whose topic is no longer in the list, for instance one
    // replaced meanwhile, records nothing.
    const int i = topic ? int(m_allTopics.indexOf(topic)) : -1;
    if (i < 0)
        return;
    const int number = i + 1;
    // No option means a choice taken back: the answer at index is removed when index lies in
    // range, and the topic is filed and announced either way.
    if (!option) {
        const QList<OptionPtr> answers = topicAnswers(topic);
        if (index >= 0 && index < answers.size())
            removeChoice(topic, answers[index]);
        m_resultDict.insert(number, topic);
        Q_EMIT choiceMade(topic);
        return;
    }
    // For single and judgement topics the earlier choice is cleared first, so only the new one
    // remains.
    if (replacesChoice(topic))
        clearChoice(topic);
    addChoice(topic, option);
    m_resultDict.insert(number, topic);
    Q_EMIT choiceMade(topic);
    afterChoice(topic, i);
}

void JRTopicPager::resizeEvent(QResizeEvent *event)
{
    // The page shown before the resize stays shown. Qt may deliver the first resize
    // late and without the old size, so the page is counted in the width the offset
    // was set at; a slide under way ends on its page at once. The pages move before
    // the offset follows: none may be hidden as off screen meanwhile, the focused
    // option with it.
    const int page = pageOfOffset();
    const bool wasSliding = isAnimating();
    beginRelayout();
    JRPagedScrollView::resizeEvent(event);
    relayoutPages();
    // The page count is applied with the new width: page 3 at width 400 (offset 1200) becomes
    // offset 1800 at width 600.
    setContentOffsetX(page * pageWidth(), false);
    endRelayout();
    if (wasSliding) {
        scrollViewDidEndScrollingAnimation();
        returnPageFocus();
    }
}

// Each page in use moves to its topic's place at the new width. A page whose topic is not in the
// list keeps its x but still takes the new size. Then the subclass lays out its own extra pages
// and content width.
void JRTopicPager::relayoutPages()
{
    const qreal w = pageWidth();
    for (TopicView *page : std::as_const(m_topicViewsCache)) {
        if (!page->isUsing())
            continue;
        const int index = m_allTopics.indexOf(page->questions());
        if (index >= 0)
            page->move(int(std::lround(index * w)), 0);
        page->resize(int(w), height());
    }
    relayoutExtraPages();
}

// ---------------------------------------------------------------- case pager

CaseMainTopicView::CaseMainTopicView(QWidget *parent) : JRTopicPager(parent)
{
    setAccessibleName(QString::fromUtf8("案例小题"));
}

TopicView *CaseMainTopicView::makePage() { return new TopicView(TopicView::Kind::CaseChild); }

// Chosen by the topic's concrete type string: "Single" and "Judge" replace the earlier choice.
bool CaseMainTopicView::replacesChoice(const TopicPtr &topic) const
{
    const QString type = topicConcreteType(topic);
    return type == QLatin1String("Single") || type == QLatin1String("Judge");
}

bool CaseMainTopicView::choosesMany(const TopicPtr &topic) const
{
    const QString type = topicConcreteType(topic);
    return type == QLatin1String("Multi") || type == QLatin1String("Indefinite");
}

// Pages, advance, lock and records are cleared before numberTopics refills m_resultDict.
// m_currentIndex is reset before showIndex(0), and the drag flag that showIndex sets is cleared
// afterwards.
void CaseMainTopicView::setAllTopics(const TopicList &children)
{
    // A recycled pager forgets the case it showed: no page, no advance, no choice.
    m_advance->stop();
    setUserInteractionEnabled(true);
    for (TopicView *page : std::as_const(m_topicViewsCache)) {
        page->setIsUsing(false);
        page->hide();
    }
    m_resultDict.clear();
    m_currentIndex = 0;
    m_currentShowIndex = 1;
    m_beginDragX = 0;
    numberTopics(children);
    setContentWidth(pageWidth() * children.size());
    setContentOffsetX(0, false);
    showIndex(0);
    m_isDraging = false;
}

// The case pager has no card page: its content is exactly one page per sub-question.
void CaseMainTopicView::relayoutExtraPages() { setContentWidth(pageWidth() * m_allTopics.size()); }

// Only single and judgement answers move on, and only while no analysis is shown. Touches stay
// locked until the slide ends.
void CaseMainTopicView::afterChoice(const TopicPtr &topic, int index)
{
    if (replacesChoice(topic) && !m_showAnalysis)
        startAdvance(kAdvanceMs, true, index);
}

// After the last sub-question the outer pager is asked to turn on. Since no slide of this pager
// will end to unlock it, it unlocks here and refills the last page.
void CaseMainTopicView::pageScroll()
{
    // On from the sub-question that was answered.
    const int last = int(m_allTopics.size()) - 1;
    if (m_advanceFrom >= last) {
        if (m_delegate)
            m_delegate->caseScrollPage(this);
        setUserInteractionEnabled(true);
        showIndex(last);
        return;
    }
    // Animated: scrollViewDidEndScrollingAnimation then settles on the next sub-question and
    // unlocks.
    setContentOffsetX((m_advanceFrom + 1) * pageWidth(), true);
}

// Outside the children's range nothing is filled. During a drag nothing is filled either while the
// offset is still on the settled page or on the last one.
void CaseMainTopicView::scrollViewDidScroll()
{
    const qreal x = contentOffsetX();
    const int k = int(m_allTopics.size());
    const int p = truncPage(x, pageWidth());
    if (p < 0 || p >= k)
        return;
    if (m_isDraging && (p == m_currentIndex || p == k - 1))
        return;
    // Sliding right fills the uncovered page p + 1, capped at the last. With k = 3 and p = 2,
    // qMin(2, 1) + 1 gives 2. refresh = false leaves a page that already shows the right topic
    // alone.
    if (x > m_beginDragX)
        showIndex(qMin(p, k - 2) + 1, false);
    else
        showIndex(p, false);
}

// ---------------------------------------------------------------- case page

namespace {
// The case material: a stop of its own, since a long text is read by scrolling it.
// Up and Down scroll, Enter and Space grow or shrink it as a double tap does, Left
// and Right turn the page. A ring shows while it has the focus.
class CaseMaterialArea : public QScrollArea {
public:
    // StrongFocus lets Tab and clicks reach the material. The ring is a child overlay that lets
    // the mouse through, and its painting is done by this area's eventFilter.
    CaseMaterialArea(MainTopicView *owner, QWidget *parent) : QScrollArea(parent), m_owner(owner)
    {
        setFocusPolicy(Qt::StrongFocus);
        m_ring = new QWidget(this);
        m_ring->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_ring->installEventFilter(this);
        m_ring->hide();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Ignored page-turn keys pass on to the parent widgets, so the pager turns the page.
        if (jr::answering::isPageTurnKey(event->key())) {
            event->ignore();
            return;
        }
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (m_owner)
                m_owner->clickToScrollView();
            return;
        default:
            QScrollArea::keyPressEvent(event);
        }
    }
    // The ring covers the whole area and is raised above the viewport so it draws on top.
    void focusInEvent(QFocusEvent *event) override
    {
        QScrollArea::focusInEvent(event);
        m_ring->setGeometry(rect());
        m_ring->raise();
        m_ring->show();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QScrollArea::focusOutEvent(event);
        m_ring->hide();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        m_ring->setGeometry(rect());
    }
    // Draws a 2-pixel frame inset by 1 so the whole stroke lies inside the ring. Returning true
    // stops the ring's own paint.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_ring && event->type() == QEvent::Paint) {
            QPainter p(m_ring);
            p.setPen(QPen(QColor(253, 151, 0), 2));
            p.drawRect(QRectF(m_ring->rect()).adjusted(1, 1, -1, -1));
            return true;
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // A QPointer turns null if the owner is deleted, and Enter then does nothing.
    QPointer<MainTopicView> m_owner;
    QWidget *m_ring = nullptr;
};
} // namespace

// The page of one case question: the header strip, the material (a double tap grows
// it to the page's height) and, under both, the inner pager over its sub-questions.
class CaseTopicPage : public QWidget {
public:
    // The inner pager is made first, so the material and header made later lie above it. Its
    // signals are forwarded through the owner's signals, and double clicks on the viewport and
    // label go to the owner's eventFilter.
    explicit CaseTopicPage(MainTopicView *owner) : QWidget(owner->contentView())
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(220, 220, 220));
        setPalette(pal);
        setAccessibleName(QString::fromUtf8("案例题"));
        inner = new CaseMainTopicView(this);
        inner->setNotShowAnswerSheetView(true);
        inner->setCasedelegate(owner);
        inner->setCurrentShowTopic(0);
        QObject::connect(inner, &JRTopicPager::choiceMade, owner, &JRTopicPager::choiceMade);
        QObject::connect(inner, &JRTopicPager::topicShown, owner, &JRTopicPager::topicShown);

        material = new CaseMaterialArea(owner, this);
        material->setFrameShape(QFrame::NoFrame);
        material->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        material->setAccessibleName(QString::fromUtf8("案例材料"));
        material->setToolTip(QString::fromUtf8("双击展开或收起材料"));
        label = new JRTextLabel;
        label->setWordWrap(true);
        label->setFont(jr::appFont(15));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QPalette white = label->palette();
        white.setColor(QPalette::Window, Qt::white);
        label->setAutoFillBackground(true);
        label->setPalette(white);
        label->setContentsMargins(10, 16, 10, 18);
        material->setWidget(label);
        material->viewport()->setAutoFillBackground(true);
        material->viewport()->setPalette(white);
        material->viewport()->installEventFilter(owner);
        label->installEventFilter(owner);

        header = new TopicTopDescView(TopicTopDescView::Style::Question, this);
        header->labelTitle()->setText(QString::fromUtf8("案例题"));
    }

    // The material's text in the column's width, plus the room the double tap adds.
    void sizeMaterial(int width, bool grown)
    {
        // Measures the wrapped text in width − 20, which is the label's side margins of 10 and 10.
        // Adding 34 (margins 16 + 18) and 100 when grown, a text 200 high gives 234, or 334 when
        // grown.
        const QRect r = QFontMetrics(label->font()).boundingRect(QRect(0, 0, width - 20, 1000000),
                                                              Qt::TextWordWrap | Qt::TextWrapAnywhere, label->text());
        label->resize(width, r.height() + 34 + (grown ? 100 : 0));
    }

    CaseMainTopicView *inner = nullptr;
    QScrollArea *material = nullptr;
    QLabel *label = nullptr;
    TopicTopDescView *header = nullptr;
    int slot = -1; // the case question shown, -1 while the page waits in the pool
    // Whether the material is stretched to the view's height.
    bool grown = false;
};

// ---------------------------------------------------------------- outer pager

MainTopicView::MainTopicView(QWidget *parent) : JRTopicPager(parent)
{
    setAccessibleName(QString::fromUtf8("试题"));
}

MainTopicView::~MainTopicView() = default;

TopicView *MainTopicView::makePage() { return new TopicView(TopicView::Kind::Question); }

// Chosen by topic kind: Single and Judge replace the earlier choice.
bool MainTopicView::replacesChoice(const TopicPtr &topic) const
{
    const TopicKind k = topicKind(topic);
    return k == TopicKind::Single || k == TopicKind::Judge;
}

bool MainTopicView::choosesMany(const TopicPtr &topic) const
{
    const TopicKind k = topicKind(topic);
    return k == TopicKind::Multi || k == TopicKind::Indefinite;
}

// With the analysis shown, only a topic with fewer than two correct options answered right moves
// on, and without a lock. A wrong answer stays for its analysis.
void MainTopicView::afterChoice(const TopicPtr &topic, int index)
{
    if (replacesChoice(topic) && !m_showAnalysis) {
        startAdvance(kAdvanceMs, true, index);
        return;
    }
    if (m_showAnalysis && correctOptions(topic).size() < 2 && isAnsweredRight(topic))
        startAdvance(kAdvanceMs, false, index);
}

// Clamps to the last page's start, never below 0. With width 400 and content 2000, turnTo(6) gives
// min(2400, 1600) = 1600.
void MainTopicView::turnTo(int page)
{
    const qreal last = qMax<qreal>(0, contentWidth() - pageWidth());
    setContentOffsetX(qMin(page * pageWidth(), last), true);
}

// The page after the one whose question was answered, wherever a slide has got to.
void MainTopicView::pageScroll() { turnTo(m_advanceFrom + 1); }

// Turns to the page after the case page hosting that inner pager. If the page has already been
// released, it turns to the page after the one under the offset.
void MainTopicView::caseScrollPage(CaseMainTopicView *from)
{
    for (CaseTopicPage *page : std::as_const(m_casePagePool)) {
        if (page->inner == from && page->slot >= 0) {
            turnTo(ordinaryCount() + page->slot + 1);
            return;
        }
    }
    turnTo(pageOfOffset() + 1);
}

// Ordinary pages come first, then case page p − m, then the card.
QWidget *MainTopicView::focusTargetOnShownPage() const
{
    const int p = currentPage();
    const int m = ordinaryCount(), n = int(m_allTopics.size());
    if (p < m)
        return JRTopicPager::focusTargetOnShownPage();
    if (p < n) {
        CaseMainTopicView *inner = casePagerAt(p - m);
        return inner ? inner->focusTargetOnShownPage() : nullptr;
    }
    return m_answerSheetView ? m_answerSheetView->focusTarget() : nullptr;
}

// Case topics are collected before numberTopics, so ordinaryCount already leaves them out when
// showIndex(0) runs. The cache is appended to, not cleared.
void MainTopicView::setAllTopics(const TopicList &topics)
{
    for (const TopicPtr &t : topics) {
        if (topicKind(t) == TopicKind::Case)
            m_caseQuestionCache.append(t);
    }
    numberTopics(topics);
    showIndex(0);
    m_isDraging = false;
    const int n = int(topics.size());
    const qreal w = pageWidth();
    if (!m_notShowAnswerSheetView) {
        m_answerSheetView = new AnswerSheetView(contentView());
        m_answerSheetView->setGeometry(int(n * w), 0, int(w), height());
        m_answerSheetView->setErrorPratice(m_errorPratice);
        // m_subMit is looked up at call time, so a later setSubMit still applies.
        m_answerSheetView->setSubMit([this] {
            if (m_subMit)
                m_subMit();
        });
        m_answerSheetView->setSelectItem([this](int i) { setCurrentShowTopic(i); });
        m_answerSheetView->show();
        setContentWidth(w * (n + 1));
    } else {
        setContentWidth(w * n);
    }
    // Builds the case pages in view from the start, for instance when every topic is a case
    // question.
    keepCasePagesNear(contentOffsetX());
}

// A third of the view height less 28: a height of 900 gives 272. Small heights give a negative
// value, which callers clamp to 0.
int MainTopicView::materialHeight() const { return height() / 3 + 16 - 44; }

// A page waiting in the pool has slot −1.
CaseTopicPage *MainTopicView::casePageFor(int k) const
{
    for (CaseTopicPage *page : m_casePagePool) {
        if (page->slot == k)
            return page;
    }
    return nullptr;
}

CaseMainTopicView *MainTopicView::casePagerAt(int k) const
{
    CaseTopicPage *page = casePageFor(k);
    // value(k) yields an empty topic for k out of range. A case without children has no inner
    // pager to offer.
    return page && !topicChildren(m_caseQuestionCache.value(k)).isEmpty() ? page->inner : nullptr;
}

QScrollArea *MainTopicView::caseMaterialAt(int k) const
{
    CaseTopicPage *page = casePageFor(k);
    return page ? page->material : nullptr;
}

// Keeps the pages in view and one on each side. With w = 400 and x = 1000, lo = 1 and hi = 4; at x
// = 1200 exactly, lo = 2 and hi = 4.
void MainTopicView::keepCasePagesNear(qreal x)
{
    const int c = int(m_caseQuestionCache.size());
    if (c == 0)
        return;
    const int m = ordinaryCount();
    const qreal w = pageWidth();
    // The pages in view and one on each side.
    const int lo = int(std::floor(x / w)) - 1;
    const int hi = int(std::ceil(x / w)) + 1;
    // Releasing first lets the pages freed here be reused in the loop below, so the pool grows
    // only when no page is free.
    for (CaseTopicPage *page : std::as_const(m_casePagePool)) {
        if (page->slot >= 0 && (m + page->slot < lo || m + page->slot > hi))
            releaseCasePage(page);
    }
    for (int p = qMax(lo, m); p <= hi && p < m + c; ++p) {
        const int k = p - m;
        if (casePageFor(k))
            continue;
        CaseTopicPage *page = nullptr;
        for (CaseTopicPage *free : std::as_const(m_casePagePool)) {
            if (free->slot < 0) {
                page = free;
                break;
            }
        }
        if (!page) {
            page = new CaseTopicPage(this);
            m_casePagePool.append(page);
        }
        fillCasePage(page, k);
    }
}

void MainTopicView::releaseCasePage(CaseTopicPage *page)
{
    // Where the sub-questions were, for when the page is built again.
    m_caseInnerIndex.insert(page->slot, page->inner->currentIndex());
    if (page->grown)
        m_grownMaterials.insert(page->slot);
    else
        m_grownMaterials.remove(page->slot);
    page->slot = -1;
    page->hide();
}

void MainTopicView::fillCasePage(CaseTopicPage *page, int k)
{
    const TopicPtr q = m_caseQuestionCache[k];
    const int n = int(m_allTopics.size()), c = int(m_caseQuestionCache.size());
    page->slot = k;
    page->grown = m_grownMaterials.contains(k);
    // The material is read back as its own accessible name.
    page->label->setText(displayText(topicMain(q)));
    page->label->setAccessibleName(page->label->text());
    page->material->verticalScrollBar()->setValue(0);
    page->header->setTotalNo(n);
    page->header->setScoreOfQuestion(topicScore(q));
    // Case questions are numbered after the others: n = 10, c = 2 and k = 0 give number 9.
    page->header->setCurrentNo(n - c + k + 1);
    layoutCasePage(page);
    const TopicList children = topicChildren(q);
    if (children.isEmpty()) {
        page->inner->hide();
    } else {
        page->inner->setShowResult(m_showResult);
        page->inner->setAllTopics(children);
        // A case never seen before starts at 0. A remembered index is bounded to the children it
        // has now.
        page->inner->setCurrentShowTopic(qBound(0, m_caseInnerIndex.value(k), int(children.size()) - 1));
        page->inner->show();
    }
    // The inner pager covers the whole page, so the material and header are raised over its top.
    page->material->raise();
    page->header->raise();
    page->show();
}

void MainTopicView::layoutCasePage(CaseTopicPage *page)
{
    const int w = int(pageWidth());
    const int n = int(m_allTopics.size()), c = int(m_caseQuestionCache.size());
    const int cw = TopicView::columnWidth(w), x0 = TopicView::columnX(w);
    // Case page k sits at page n − c + k, after the ordinary pages. The material lies under the
    // 44-pixel header.
    page->setGeometry(int(std::lround(pageWidth() * (n - c + page->slot))), 0, w, height());
    page->inner->setGeometry(page->rect());
    page->material->setGeometry(x0, 44, cw, page->grown ? height() : qMax(0, materialHeight()));
    page->sizeMaterial(cw, page->grown);
    page->header->setGeometry(x0, 0, cw, 44);
}

bool MainTopicView::eventFilter(QObject *watched, QEvent *event)
{
    // Every double click on an object filtered here, such as the material's viewport or label,
    // toggles the material and is consumed.
    if (event->type() == QEvent::MouseButtonDblClick) {
        clickToScrollView();
        return true;
    }
    return JRTopicPager::eventFilter(watched, event);
}

void MainTopicView::clickToScrollView()
{
    const int n = int(m_allTopics.size()), c = int(m_caseQuestionCache.size());
    const int p = truncPage(contentOffsetX(), pageWidth());
    // c − n + p is p − m, the case index of the page under the offset.
    CaseTopicPage *page = casePageFor(c - n + p);
    if (!page)
        return;
    QScrollArea *material = page->material;
    QWidget *label = material->widget();
    QRect target = material->geometry();
    // The label grows or shrinks by the same 100 that sizeMaterial adds, and the material's height
    // animates over 200 ms. The animation belongs to the material and deletes itself when it
    // stops.
    page->grown = !page->grown;
    if (page->grown) {
        target.setHeight(height());
        label->resize(label->width(), label->height() + 100);
    } else {
        target.setHeight(qMax(0, materialHeight()));
        label->resize(label->width(), label->height() - 100);
    }
    auto *anim = new QPropertyAnimation(material, "geometry", material);
    anim->setDuration(200);
    anim->setEndValue(target);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainTopicView::sendCardShown(bool shown)
{
    // Only a change reaches the owner: its bar item is not rebuilt on every scroll tick.
    if (m_cardShown == int(shown))
        return;
    m_cardShown = int(shown);
    if (shown && m_answerSheetView)
        m_answerSheetView->setAllTopics(m_allTopics);
    jr::ObjectChannel::sendObject(this, shown ? QStringLiteral("hideRightItem") : QStringLiteral("showRightItem"));
}

void MainTopicView::scrollViewDidScroll()
{
    const qreal x = contentOffsetX();
    const int n = int(m_allTopics.size());
    const int m = ordinaryCount();
    const int p = truncPage(x, pageWidth());
    // Case pages are kept near on every scroll tick, not only when a slide settles.
    keepCasePagesNear(x);
    if (p >= 0 && p < m) {
        // The vertical offset comes from the first page in use found in the pool.
        int y = 0;
        for (TopicView *page : std::as_const(m_topicViewsCache)) {
            if (page->isUsing()) {
                y = page->contentOffsetY();
                break;
            }
        }
        // During a drag that is still on the settled page, nothing is filled once that page is
        // scrolled 100 or more down.
        if (m_isDraging && p == m_currentIndex && y >= 100)
            return;
        if (x > m_beginDragX)
            showIndex(qMin(p, m - 2) + 1, false);
        else
            showIndex(p, false);
        sendCardShown(false);
        return;
    }
    // The card page shows when it covers most of the view.
    const int shown = int(std::floor(x / pageWidth() + 0.5));
    sendCardShown(m_answerSheetView && (p == n || shown == n));
}

// Once a slide settles, the case pages are rebuilt around the new offset.
void MainTopicView::settled() { keepCasePagesNear(contentOffsetX()); }

void MainTopicView::setChangeSize(int count)
{
    const int n = int(m_allTopics.size());
    m_changeSize = count;
    // A count from 3 to n − 1 allows count − 2 pages: count 7 with n = 20 gives 5. Any other count
    // allows all n, with no room for the card.
    if (count >= 3 && count < n)
        setContentWidth(pageWidth() * (count - 2));
    else
        setContentWidth(pageWidth() * n);
}

void MainTopicView::relayoutExtraPages()
{
    const qreal w = pageWidth();
    const int n = int(m_allTopics.size());
    for (CaseTopicPage *page : std::as_const(m_casePagePool)) {
        if (page->slot >= 0)
            layoutCasePage(page);
    }
    // The card, when there is one, moves to page n and the width covers it. Otherwise the
    // change-size limit applies as in setChangeSize.
    if (m_answerSheetView) {
        m_answerSheetView->setGeometry(int(n * w), 0, int(w), height());
        setContentWidth(w * (n + 1));
    } else if (m_changeSize >= 3 && m_changeSize < n) {
        setContentWidth(w * (m_changeSize - 2));
    } else {
        setContentWidth(w * n);
    }
}

JRPagedScrollView *MainTopicView::nestedPagerOnShownPage() const
{
    const int n = int(m_allTopics.size()), c = int(m_caseQuestionCache.size());
    // The inner pager of the case page in view, found through p − m.
    return casePagerAt(c - n + currentPage());
}
