#pragma once

#include "answering/screens/MainTopicView.h"
#include "ui/widgets/JRBaseController.h"

#include <QLabel>
#include <QPointer>

// A screen that runs a question pager over its whole view: the pager's page
// messages swap its right item, and a list without topics shows a short text.
class JRPagerScreen : public JRBaseController {
    Q_OBJECT
public:
    using JRBaseController::JRBaseController;
    MainTopicView *topicView() const { return m_topicView; }
    QLabel *emptyLabel() const { return m_emptyLabel; }

protected:
    // A pager filling the view; "hideRightItem" empties the right item, any other
    // message puts it back (setupRightItem).
    MainTopicView *makePager();
    void showEmptyState(const QString &text);
    void resizeEvent(QResizeEvent *event) override;

    QPointer<MainTopicView> m_topicView;
    QPointer<QLabel> m_emptyLabel;
};
