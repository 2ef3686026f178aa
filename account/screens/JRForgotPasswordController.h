#pragma once

#include "account/screens/JRCodeScreen.h"

#include "ui/views/JRFormField.h"

// Password recovery step 1 "忘记密码": the phone number and its SMS code.
class JRForgotPasswordController : public JRCodeScreen {
    Q_OBJECT
public:
    explicit JRForgotPasswordController(QWidget *parent = nullptr);

    JRFormField *userNameTextField() const { return inputField(); }
    JRFormField *codeTextField() const { return codeField(); }

    void clickToButton() { machine()->tap(); }
    void getCodeWithUserName();
    void submitCode();

protected:
    void viewDidLoad() override;
};

// Password recovery step 2 "忘记密码": the new password twice, sent with the phone
// number and the code of step 1; a success returns to the login screen.
class JRFixPasswordController : public JRAccountScreen {
    Q_OBJECT
public:
    explicit JRFixPasswordController(QWidget *parent = nullptr);

    void setUserName(const QString &userName, const QString &captchaCode);
    QString userName() const { return m_userName; }
    QString captchaCode() const { return m_captchaCode; }

    JRFormTextField *oldPasswordTextField() const { return m_oldPasswordTextField; }
    JRFormTextField *newPasswordTextField() const { return m_newPasswordTextField; }
    QPushButton *submitButton() const { return m_submit; }

    void changePassword();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    QString m_userName;
    QString m_captchaCode;
    QPointer<QWidget> m_panel;
    QPointer<JRFormTextField> m_oldPasswordTextField;
    QPointer<JRFormTextField> m_newPasswordTextField;
    QPointer<QPushButton> m_submit;
};
