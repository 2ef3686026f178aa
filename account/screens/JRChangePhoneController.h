#pragma once

#include "account/screens/JRCodeScreen.h"

// "修改手机号码": binds a new phone number with an SMS code.
class JRChangePhoneController : public JRCodeScreen {
    Q_OBJECT
public:
    explicit JRChangePhoneController(QWidget *parent = nullptr);

    QString currentPhone() const { return m_currentPhone; }
    void setCurrentPhone(const QString &phone) { m_currentPhone = phone; }

    JRFormField *phoneTextField() const { return inputField(); }
    JRFormField *codeTextField() const { return codeField(); }

    // True when the two texts name the same number: trimmed digit strings compared as text,
    // so long numbers and leading zeros count; two empty texts are the same "no number".
    static bool isSamePhone(const QString &a, const QString &b);

    void clickToButton();
    void getCodeWithPhoneNumber();
    void submitCode();

protected:
    void viewDidLoad() override;

private:
    QString m_currentPhone;
};
