#pragma once

#include "platform/widgets/ModalCover.h"

#include <functional>

class QLabel;
class QVBoxLayout;
class QPushButton;

namespace jr {

// A block-based action sheet: a dimmed cover over the key window with a panel of
// buttons rising from the bottom. Non-blocking, like AlertView.
//
// Button indices: the other buttons count from 0 in the order given; the cancel
// button, when there is one, comes last (it is drawn apart at the bottom).
// It comes up with the keys on its first choice; Escape cancels. A screen reader hears
// it as an alert named by its title as it shows, and each choice described by it.
class ActionSheet : public ModalCover {
    Q_OBJECT
public:
    using Completion = std::function<void(jr::ActionSheet *sheet, int buttonIndex)>;

    ActionSheet(const QString &title, const QString &cancelButtonTitle = {},
                const QStringList &otherButtonTitles = {}, Completion completion = {});
    ~ActionSheet() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // The title's label, for a caller that restyles it in willPresent().
    QLabel *titleLabel() const { return m_titleLabel; }

    // Adds a button before the cancel button and answers its index.
    int addButtonWithTitle(const QString &title);
    int cancelButtonIndex() const { return m_cancelTitle.isNull() ? -1 : int(m_buttonTitles.size()) - 1; }

    void setCompletion(Completion completion) { m_completion = std::move(completion); }

    static QList<ActionSheet *> visibleSheets();

Q_SIGNALS:
    // Just before it appears; the title label can still be restyled.
    void willPresent(jr::ActionSheet *sheet);

protected:
    int escapeButtonIndex() const override { return cancelButtonIndex(); }
    void relayout() override;
    void runCompletion(int index) override;
    void aboutToPresent() override;
    void didPresent() override;

private:
    void rebuildButtons();

    QString m_title;
    QString m_cancelTitle;
    Completion m_completion; // m_buttonTitles: cancel last

    QWidget *m_panel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QVBoxLayout *m_buttonBox = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace jr
