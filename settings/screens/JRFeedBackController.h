/*
 * Declares the feedback screen. Its widgets are built in viewDidLoad and stay null until then, and
 * the accessors return them. didClickSendButton is public, so code can call it directly as well as
 * through the send button.
 */
#pragma once

#include "settings/screens/JRPushedScreen.h"

class JRFormTextField;
class JRTextView;
class QPushButton;
class QScrollArea;

// The "反馈" screen: a logged-in user sends an opinion with a contact e-mail address.
class JRFeedBackController : public JRPushedScreen {
    Q_OBJECT
public:
    explicit JRFeedBackController(QWidget *parent = nullptr);

    JRTextView *textView() const { return m_textView; }
    JRFormTextField *emailTextField() const { return m_emailTextField; }
    QPushButton *sendButton() const { return m_send; }

    void didClickSendButton();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    QScrollArea *m_scrollView = nullptr;
    JRTextView *m_textView = nullptr;
    JRFormTextField *m_emailTextField = nullptr;
    QPushButton *m_send = nullptr;
};
