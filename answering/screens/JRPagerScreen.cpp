#include "answering/screens/JRPagerScreen.h"

#include "ui/core/ObjectChannel.h"
#include "ui/widgets/NavBarButtonItem.h"

MainTopicView *JRPagerScreen::makePager()
{
    auto *pager = new MainTopicView(this);
    pager->setGeometry(rect());
    jr::ObjectChannel::receiveObject(pager, [this](const QVariant &message) {
        if (message.toString() == QLatin1String("hideRightItem"))
            jr::navitem::setRightItemWithEmpty(navigationItem());
        else
            setupRightItem();
    });
    m_topicView = pager;
    return pager;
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
