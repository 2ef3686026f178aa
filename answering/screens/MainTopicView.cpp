#include "answering/screens/MainTopicView.h"

#include "answering/core/JRQuestionText.h"
#include "answering/screens/AnswerSheetView.h"
#include "answering/screens/OptionView.h"
#include "answering/screens/TopicView.h"
#include "ui/core/ObjectChannel.h"
#include "ui/widgets/JRDrawing.h"

#include <QEvent>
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
int truncPage(qreal x, qreal w) { return int(x / w); } // towards 0, as the pages are counted
} // namespace

// ---------------------------------------------------------------- shared pager

JRTopicPager::JRTopicPager(QWidget *parent) : JRPagedScrollView(parent)
{
    m_advance = new QTimer(this);
    m_advance->setSingleShot(true);
    connect(m_advance, &QTimer::timeout, this, [this] { pageScroll(); });
}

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
    page->setClickOption([this](const OptionPtr &o, int i) { choose(o, i); });
    page->setIsUsing(true);
    page->setTotalTopics(int(m_allTopics.size()));
    page->setDescName(m_descName);
    page->setErrorPratice(m_errorPratice);
    page->setShowAnalysis(m_showAnalysis);
    page->setShowResult(m_showResult);
    m_topicViewsCache.append(page);
    return page;
}

TopicView *JRTopicPager::pageAt(int index) const
{
    const int x = int(std::lround(index * pageWidth()));
    for (TopicView *page : m_topicViewsCache) {
        if (page->isUsing() && page->x() == x)
            return page;
    }
    return nullptr;
}

void JRTopicPager::showIndex(int index, bool refresh)
{
    m_isDraging = true;
    if (index < 0 || index >= ordinaryCount())
        return;
    // A drag asks for the uncovered page on every move; a page already showing it stays.
    if (!refresh) {
        if (TopicView *shown = pageAt(index); shown && shown->questions() == m_allTopics[index])
            return;
    }
    const qreal w = pageWidth();
    const int x = int(std::lround(index * w));
    TopicView *page = getTopicView();
    page->move(x, 0);
    page->resize(int(w), height());
    page->setErrorPratice(false);
    page->show();
    page->setQuestions(m_allTopics[index]);
    const TopicPtr topic = m_resultDict.value(index + 1);
    if (topic && !chosenOptions(topic).isEmpty()) {
        QSet<int> indexes = optionIndexes(chosenOptions(topic));
        if (!choosesMany(topic) && indexes.size() > 1)
            indexes = {*indexes.cbegin()};
        page->setCurrentSelectIndexs(indexes);
    }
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

void JRTopicPager::setCurrentShowTopic(int index)
{
    setContentOffsetX(index * pageWidth(), false);
    settle();
}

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

void JRTopicPager::scrollViewWillBeginDragging() { m_beginDragX = contentOffsetX(); }

void JRTopicPager::scrollViewDidEndDecelerating() { settle(); }

void JRTopicPager::scrollViewDidEndScrollingAnimation()
{
    settle();
    setUserInteractionEnabled(true);
}

void JRTopicPager::startAdvance(int ms, bool lock)
{
    if (lock)
        setUserInteractionEnabled(false);
    m_advance->start(ms);
}

void JRTopicPager::choose(const OptionPtr &option, int index)
{
    const int i = m_currentShowIndex - 1;
    if (i < 0 || i >= m_allTopics.size())
        return;
    const TopicPtr topic = m_allTopics[i];
    if (!option) {
        const QList<OptionPtr> answers = topicAnswers(topic);
        if (index >= 0 && index < answers.size())
            removeChoice(topic, answers[index]);
        m_resultDict.insert(m_currentShowIndex, topic);
        return;
    }
    if (replacesChoice(topic))
        clearChoice(topic);
    addChoice(topic, option);
    m_resultDict.insert(m_currentShowIndex, topic);
    afterChoice(topic);
}

void JRTopicPager::resizeEvent(QResizeEvent *event)
{
    // The page shown before the resize stays shown: count it in the old width.
    const int oldWidth = event->oldSize().width();
    const int page = oldWidth > 0 ? int(std::floor(contentOffsetX() / oldWidth + 0.5)) : currentPage();
    JRPagedScrollView::resizeEvent(event);
    relayoutPages();
    setContentOffsetX(page * pageWidth(), false);
}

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

void CaseMainTopicView::setAllTopics(const TopicList &children)
{
    numberTopics(children);
    showIndex(0);
    m_isDraging = false;
    setContentWidth(pageWidth() * children.size());
}

void CaseMainTopicView::relayoutExtraPages() { setContentWidth(pageWidth() * m_allTopics.size()); }

void CaseMainTopicView::afterChoice(const TopicPtr &topic)
{
    if (replacesChoice(topic) && !m_showAnalysis)
        startAdvance(kAdvanceMs, true);
}

void CaseMainTopicView::pageScroll()
{
    const qreal x = contentOffsetX();
    if (contentWidth() - x <= pageWidth() + 0.5) {
        if (m_delegate)
            m_delegate->caseScrollPage();
        setUserInteractionEnabled(true);
        showIndex(int(m_allTopics.size()) - 1);
        return;
    }
    setContentOffsetX(x + pageWidth(), true);
}

void CaseMainTopicView::scrollViewDidScroll()
{
    const qreal x = contentOffsetX();
    const int k = int(m_allTopics.size());
    const int p = truncPage(x, pageWidth());
    if (p < 0 || p >= k)
        return;
    if (m_isDraging && (p == m_currentIndex || p == k - 1))
        return;
    if (x > m_beginDragX)
        showIndex(qMin(p, k - 2) + 1, false);
    else
        showIndex(p, false);
}

// ---------------------------------------------------------------- outer pager

MainTopicView::MainTopicView(QWidget *parent) : JRTopicPager(parent)
{
    setAccessibleName(QString::fromUtf8("试题"));
}

TopicView *MainTopicView::makePage() { return new TopicView(TopicView::Kind::Question); }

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

void MainTopicView::afterChoice(const TopicPtr &topic)
{
    if (replacesChoice(topic) && !m_showAnalysis) {
        startAdvance(kAdvanceMs, true);
        return;
    }
    if (m_showAnalysis && correctOptions(topic).size() < 2 && isAnsweredRight(topic))
        startAdvance(kAdvanceMs, false);
}

void MainTopicView::pageScroll() { setContentOffsetX(contentOffsetX() + pageWidth(), true); }

void MainTopicView::caseScrollPage() { setContentOffsetX(contentOffsetX() + pageWidth(), true); }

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
    for (int k = 0; k < m_caseQuestionCache.size(); ++k)
        buildCasePage(k);
}

int MainTopicView::materialHeight() const { return height() / 3 + 16 - 44; }

void MainTopicView::buildCasePage(int k)
{
    const TopicPtr q = m_caseQuestionCache[k];
    const int n = int(m_allTopics.size()), c = int(m_caseQuestionCache.size());
    const qreal w = pageWidth();
    auto *page = new QWidget(contentView());
    page->setGeometry(int(w * (n - c + k)), 0, int(w), height());
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor(220, 220, 220));
    page->setPalette(pal);
    page->setAccessibleName(QString::fromUtf8("案例题"));
    CaseMainTopicView *inner = nullptr;
    const TopicList children = topicChildren(q);
    if (!children.isEmpty()) {
        inner = new CaseMainTopicView(page);
        inner->setGeometry(page->rect());
        inner->setShowResult(m_showResult);
        inner->setNotShowAnswerSheetView(true);
        inner->setCasedelegate(this);
        inner->setCurrentShowTopic(0);
        inner->setAllTopics(children);
    }
    m_casePagers.append(inner);

    auto *material = new QScrollArea(page);
    material->setFrameShape(QFrame::NoFrame);
    material->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    material->setGeometry(0, 44, int(w), qMax(0, materialHeight()));
    material->setAccessibleName(QString::fromUtf8("案例材料"));
    material->setToolTip(QString::fromUtf8("双击展开或收起材料"));
    auto *label = new QLabel;
    label->setWordWrap(true);
    label->setFont(jr::appFont(15));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(displayText(topicMain(q)));
    label->setAccessibleName(label->text());
    QPalette white = label->palette();
    white.setColor(QPalette::Window, Qt::white);
    label->setAutoFillBackground(true);
    label->setPalette(white);
    label->setContentsMargins(10, 16, 10, 18);
    material->setWidget(label);
    material->viewport()->setAutoFillBackground(true);
    material->viewport()->setPalette(white);
    material->viewport()->installEventFilter(this);
    label->installEventFilter(this);
    sizeMaterial(material, int(w));
    m_caseScrollViewCache.append(material);

    auto *header = new TopicTopDescView(TopicTopDescView::Style::Question, page);
    header->setGeometry(0, 0, int(w), 44);
    header->setTotalNo(n);
    header->setScoreOfQuestion(topicScore(q));
    header->setCurrentNo(n - c + k + 1);
    header->labelTitle()->setText(QString::fromUtf8("案例题"));
    header->setCurrentNo(n - c + k + 1);
    m_casePages.append(page);
    page->show();
}

void MainTopicView::sizeMaterial(QScrollArea *material, int width)
{
    // The text's height in the page width, plus the room the double tap adds.
    QWidget *label = material->widget();
    const QRect r = QFontMetrics(label->font()).boundingRect(QRect(0, 0, width - 20, 1000000),
                                                          Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                                          static_cast<QLabel *>(label)->text());
    const bool grown = material->property("grown").toBool();
    label->resize(width, r.height() + 34 + (grown ? 100 : 0));
}

bool MainTopicView::eventFilter(QObject *watched, QEvent *event)
{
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
    const int slot = c - n + p;
    if (slot < 0 || slot >= m_caseScrollViewCache.size())
        return;
    QScrollArea *material = m_caseScrollViewCache[slot];
    QWidget *label = material->widget();
    const int full = height();
    QRect target = material->geometry();
    if (material->height() != full) {
        target.setHeight(full);
        material->setProperty("grown", true);
        label->resize(label->width(), label->height() + 100);
    } else {
        target.setHeight(qMax(0, materialHeight()));
        material->setProperty("grown", false);
        label->resize(label->width(), label->height() - 100);
    }
    auto *anim = new QPropertyAnimation(material, "geometry", material);
    anim->setDuration(200);
    anim->setEndValue(target);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainTopicView::scrollViewDidScroll()
{
    const qreal x = contentOffsetX();
    const int n = int(m_allTopics.size());
    const int m = ordinaryCount();
    const int p = truncPage(x, pageWidth());
    if (p >= 0 && p < m) {
        int y = 0;
        for (TopicView *page : std::as_const(m_topicViewsCache)) {
            if (page->isUsing()) {
                y = page->contentOffsetY();
                break;
            }
        }
        if (m_isDraging && p == m_currentIndex && y >= 100)
            return;
        if (x > m_beginDragX)
            showIndex(qMin(p, m - 2) + 1, false);
        else
            showIndex(p, false);
        jr::ObjectChannel::sendObject(this, QStringLiteral("showRightItem"));
        return;
    }
    // The card page shows when it covers most of the view.
    const int shown = int(std::floor(x / pageWidth() + 0.5));
    if (m_answerSheetView && (p == n || shown == n)) {
        m_answerSheetView->setAllTopics(m_allTopics);
        jr::ObjectChannel::sendObject(this, QStringLiteral("hideRightItem"));
    } else {
        jr::ObjectChannel::sendObject(this, QStringLiteral("showRightItem"));
    }
}

void MainTopicView::setChangeSize(int count)
{
    const int n = int(m_allTopics.size());
    m_changeSize = count;
    if (count >= 3 && count < n)
        setContentWidth(pageWidth() * (count - 2));
    else
        setContentWidth(pageWidth() * n);
}

void MainTopicView::relayoutExtraPages()
{
    const qreal w = pageWidth();
    const int n = int(m_allTopics.size()), c = int(m_caseQuestionCache.size());
    for (int k = 0; k < m_casePages.size(); ++k) {
        m_casePages[k]->setGeometry(int(w * (n - c + k)), 0, int(w), height());
        if (m_casePagers[k])
            m_casePagers[k]->setGeometry(m_casePages[k]->rect());
        QScrollArea *material = m_caseScrollViewCache[k];
        material->setGeometry(0, 44, int(w), material->property("grown").toBool() ? height() : qMax(0, materialHeight()));
        sizeMaterial(material, int(w));
        if (auto *header = m_casePages[k]->findChild<TopicTopDescView *>(QString(), Qt::FindDirectChildrenOnly))
            header->setGeometry(0, 0, int(w), 44);
    }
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
    const int slot = c - n + currentPage();
    if (slot < 0 || slot >= m_casePagers.size())
        return nullptr;
    return m_casePagers[slot];
}
