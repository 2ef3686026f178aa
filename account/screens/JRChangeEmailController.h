/*
 * Keeps the current address, which the caller sets, so that asking for a code to that same address
 * can be refused, and exposes the base's two fields under e-mail names.
 */
#pragma once

#include "account/screens/JRCodeScreen.h"

// "修改邮箱": binds a new e-mail address with a code sent to it.
class JRChangeEmailController : public JRCodeScreen {
    Q_OBJECT
public:
    explicit JRChangeEmailController(QWidget *parent = nullptr);

    QString currentEmailNum() const { return m_currentEmailNum; }
    void setCurrentEmailNum(const QString &email) { m_currentEmailNum = email; }

    JRFormField *emailTextField() const { return inputField(); }
    JRFormField *codeTextField() const { return codeField(); }

    void clickToButton();
    void getCodeWithEmail();
    void submitCode();

protected:
    void viewDidLoad() override;

private:
    QString m_currentEmailNum;
};
