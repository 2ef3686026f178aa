/*
 * Builds the question pager for a screen and ties its channel messages to the answer-card item on
 * the navigation bar. makePager creates the pager over the whole view and keeps it in m_topicView,
 * which arrivalControl and resizeEvent rely on later. The card item is built once and then only
 * shown or hidden while it is still the bar's right item. The empty-state label and the pager are
 * both kept at the view's full size on every resize.
 */
#include "answering/screens/JRPagerScreen.h"

#include "platform/widgets/NavigationItem.h"
#include "ui/core/ObjectChannel.h"
#include "ui/widgets/NavBarButtonItem.h"

MainTopicView *JRPagerScreen::makePager()
{
    auto *pager = new MainTopicView(this);
    pager->setGeometry(rect());
    // Each message from the pager's channel is read as a string; only the exact text
    // "hideRightItem" hides, so an empty or non-string message shows the item again.
    jr::ObjectChannel::receiveObject(pager, [this](const QVariant &message) {
        if (message.toString() == QLatin1String("hideRightItem"))
            hideCardItem();
        else
            setupRightItem();
    });
    m_topicView = pager;
    return pager;
}

// Null until makePager has run, or after the pager is gone, since m_topicView is a QPointer.
QWidget *JRPagerScreen::arrivalControl() { return m_topicView ? m_topicView->focusTargetOnShownPage() : nullptr; }

QWidget *JRPagerScreen::cardButton() const { return m_cardButton ? m_cardButton->button() : nullptr; }

void JRPagerScreen::showCardItem(const QString &imageName, std::function<void()> open)
{
    // Reuse only while the kept box is still the bar's right item; if it was replaced or
    // destroyed, the QPointers or the comparison fail and a new box is built.
    if (m_cardItem && m_cardButton && navigationItem()->rightBarButtonItem() == m_cardItem) {
        m_cardButton->button()->show();
        return;
    }
    auto *item = new QWidget;
    // The button is placed at the box's origin, so the box's fixed size is the area the bar lays
    // out for the item.
    item->setFixedSize(52, 44);
    NavBarButtonItem *button =
        NavBarButtonItem::defauleItemWithImage(this, std::move(open), imageName, QString::fromUtf8("答题卡"));
    button->button()->setParent(item);
    button->button()->move(0, 0);
    m_cardItem = item;
    m_cardButton = button;
    navigationItem()->setRightBarButtonItem(item);
}

void JRPagerScreen::hideCardItem()
{
    // Only the button is hidden, so the box keeps its place on the bar; when some other item is
    // showing, the right item is emptied instead.
    if (m_cardItem && m_cardButton && navigationItem()->rightBarButtonItem() == m_cardItem)
        m_cardButton->button()->hide();
    else
        jr::navitem::setRightItemWithEmpty(navigationItem());
}

void JRPagerScreen::showEmptyState(const QString &text)
{
    m_emptyLabel = new QLabel(text, this);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setAccessibleName(text);
    m_emptyLabel->setGeometry(rect());
    m_emptyLabel->show();
}

void JRPagerScreen::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    if (m_topicView)
        m_topicView->setGeometry(rect());
    if (m_emptyLabel)
        m_emptyLabel->setGeometry(rect());
}
