/*
 * Declares registration step 1. The accessors expose its widgets and its code machine.
 * registerCode leads to getRegistrCaptchaCode or submitCode, registerCodeSuccess switches to the
 * code field, and userAgreement opens the agreement page.
 */
#pragma once

#include "account/screens/JRAccountScreen.h"

#include <QPointer>

#include "account/screens/JRCodeButtonMachine.h"
#include "ui/views/JRFormField.h"
#include <QLabel>
#include <QPushButton>

// Registration step 1 "注册": the phone number, the SMS code through the code
// button, and the line that opens the user agreement.
class JRRegistrViewController : public JRAccountScreen {
    Q_OBJECT
public:
    explicit JRRegistrViewController(QWidget *parent = nullptr);
    ~JRRegistrViewController() override;

    JRFormField *phoneFieldView() const { return m_phoneFieldView; }
    JRFormField *codeFieldView() const { return m_codeFieldView; }
    QPushButton *captchaBtn() const { return m_captchaBtn; }
    QLabel *iconView() const { return m_iconView; }
    QLabel *promptlable() const { return m_promptlable; }
    JRCodeButtonMachine *machine() const { return m_machine; }

    void registerCode();
    void getRegistrCaptchaCode();
    void registerCodeSuccess();
    void submitCode();
    void userAgreement();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:

    // The widget pointers stay null until viewDidLoad, and layoutSubviews returns while m_panel is
    // null.
    QPointer<QWidget> m_panel;
    QPointer<JRFormField> m_phoneFieldView;
    QPointer<JRFormField> m_codeFieldView;
    QPointer<QPushButton> m_captchaBtn;
    QPointer<QLabel> m_iconView;
    QPointer<QLabel> m_promptlable;
    QPointer<JRCodeButtonMachine> m_machine;
    // Set only by registerCodeSuccess. When it is true, layoutSubviews places the button 20
    // higher.
    bool m_codeSent = false;
};
