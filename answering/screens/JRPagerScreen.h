#pragma once

#include "answering/screens/MainTopicView.h"
#include "ui/widgets/JRBaseController.h"

#include <QLabel>
#include <QPointer>

class NavBarButtonItem;

// A screen that runs a question pager over its whole view: the pager's page
// messages hide and show its answer-card item, and a list without topics shows a
// short text.
class JRPagerScreen : public JRBaseController {
    Q_OBJECT
public:
    using JRBaseController::JRBaseController;
    MainTopicView *topicView() const { return m_topicView; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    // The button behind the right item that opens the card (null until made).
    QWidget *cardButton() const;
    // Arriving, the keys are on the question shown (its chosen option, else its first).
    QWidget *arrivalControl() override;

protected:
    // A pager filling the view; "hideRightItem" hides the card item, any other
    // message puts it back (setupRightItem).
    MainTopicView *makePager();
    void showEmptyState(const QString &text);
    void resizeEvent(QResizeEvent *event) override;
    // The card item: made on first use and kept, so showing it again costs nothing
    // and the bar does not take its widgets apart on every page.
    void showCardItem(const QString &imageName, std::function<void()> open);
    void hideCardItem();

    QPointer<MainTopicView> m_topicView;
    QPointer<QLabel> m_emptyLabel;

private:
    QPointer<QWidget> m_cardItem;
    QPointer<NavBarButtonItem> m_cardButton;
};
