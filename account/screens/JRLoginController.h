#pragma once

#include "ui/views/JRImageButtons.h"
#include "account/screens/JRAccountScreen.h"

#include <QPointer>

#include "ui/views/JRFormField.h"
#include <QPushButton>

// The login screen "登录": user name (or phone or e-mail) and password, the
// "记住密码" box, and the ways to registration and password recovery.
// controllerTag is the tab a successful login selects when no screen that asked
// for the login stands below it in its stack.
class JRLoginController : public JRAccountScreen, public JRCheckBoxDelegate {
    Q_OBJECT
public:
    static constexpr int kMaxUserNameLength = 50;
    static inline const QString kPasswordNotKeptText = QString::fromUtf8("本机无法记住密码，下次请重新输入");

    explicit JRLoginController(QWidget *parent = nullptr);
    ~JRLoginController() override;

    int controllerTag() const { return m_controllerTag; }
    void setControllerTag(int tag) { m_controllerTag = tag; }

    JRFormTextField *userNameFieldView() const { return m_userNameFieldView; }
    JRFormTextField *passwordFieldView() const { return m_passwordFieldView; }
    QWidget *loginScrollView() const { return m_loginScrollView; }
    JRCheckBox *checkBox() const { return m_checkBox; }
    QPushButton *loginButton() const { return m_loginButton; }
    QPushButton *registrButton() const { return m_registrButton; }
    QPushButton *forgetButton() const { return m_forgetButton; }

    void loginRequest();
    void forgetPassword();
    void registrUser();
    void textChange();
    void didSelectedCheckBox(JRCheckBox *checkBox, bool checked) override;

    // Class names of the screens a successful login returns to when they stand below it.
    static const QList<QByteArray> &returnScreenClasses();

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void layoutSubviews() override;

private:
    void returnAfterLogin();

    int m_controllerTag = 3;
    QPointer<QWidget> m_loginScrollView;
    QPointer<QWidget> m_band;
    QPointer<JRFormTextField> m_userNameFieldView;
    QPointer<JRFormTextField> m_passwordFieldView;
    QPointer<QPushButton> m_loginButton;
    QPointer<QPushButton> m_registrButton;
    QPointer<JRCheckBox> m_checkBox;
    QPointer<QPushButton> m_forgetButton;
};
