#pragma once

#include "platform/widgets/ModalCover.h"

#include <functional>

class QLabel;
class QPushButton;

namespace jr {

// A block-based modal alert: a dimmed cover over the key window (or the active
// top-level widget) with a panel of title, message and buttons. It never spins a
// nested event loop; the completion runs when a button is tapped.
//
// Button indices: the cancel button, when there is one, is 0; the other buttons
// follow in the order given. Without a cancel button the others count from 0.
//
// The cancel button is the safe answer: drawn as the default (bold), it has the
// keys when the alert shows, with the focus ring, so that Return right after the
// key that opened the alert changes nothing. Without one, the first button has them.
//
// A screen reader hears it as a stock message box: an alert named by its title (by
// its message when it has none), the message as its description, told as it shows
// and when its words change while it shows; each button is described by those words.
class AlertView : public ModalCover {
    Q_OBJECT
public:
    using Completion = std::function<void(jr::AlertView *alert, int buttonIndex)>;

    AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle = {},
              const QStringList &otherButtonTitles = {}, Completion completion = {});
    ~AlertView() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString message() const { return m_message; }
    void setMessage(const QString &message);
    // Its words as a screen reader tells them: the title, then the message.
    QString spokenText() const;

    // Appends a button and answers its index.
    int addButtonWithTitle(const QString &title);
    int cancelButtonIndex() const { return m_cancelIndex; } // -1 without a cancel button
    // Makes another button (or none, -1) the cancel button, as when the safe answer
    // comes last. Out-of-range indices are ignored.
    void setCancelButtonIndex(int index);

    void setCompletion(Completion completion) { m_completion = std::move(completion); }

    // The alerts on screen, oldest first.
    static QList<AlertView *> visibleAlerts();

protected:
    // Escape: the cancel button (the only button when there is one). Enter, when no
    // button has the keys: the button that has them when the alert shows.
    int escapeButtonIndex() const override;
    int defaultButtonIndex() const override;
    void relayout() override;
    void runCompletion(int index) override;
    void didPresent() override;

private:
    void rebuildButtons();
    void updateSpokenWords();
    int safeButtonIndex() const;

    QString m_title;
    QString m_message;
    int m_cancelIndex = -1;
    Completion m_completion;
    QString m_told; // the words last told while it shows

    QWidget *m_panel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QWidget *m_buttonArea = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace jr
