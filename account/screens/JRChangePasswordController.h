#pragma once

#include "account/screens/JRAccountScreen.h"

#include <QPointer>

#include "ui/views/JRFormField.h"
#include <QPushButton>

// "修改密码": the current password, the new one twice; stores the new password in
// the logged-in user when the server accepts.
class JRChangePasswordController : public JRAccountScreen {
    Q_OBJECT
public:
    explicit JRChangePasswordController(QWidget *parent = nullptr);

    JRFormTextField *oldPasswordTextField() const { return m_old; }
    JRFormTextField *newPasswordTextField() const { return m_new; }
    JRFormTextField *repeatpasswordFieldView() const { return m_repeat; }
    QPushButton *submitButton() const { return m_submit; }

    void changePassword();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    QPointer<QWidget> m_scrollView;
    QPointer<QWidget> m_panel;
    QPointer<JRFormTextField> m_old;
    QPointer<JRFormTextField> m_new;
    QPointer<JRFormTextField> m_repeat;
    QPointer<QPushButton> m_submit;
};
