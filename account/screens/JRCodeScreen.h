#pragma once

#include "account/screens/JRAccountScreen.h"

#include <QPointer>
#include <optional>

#include "account/screens/JRCodeButtonMachine.h"
#include "net/AFWebServiceClient.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRHUDManager.h"
#include <QPushButton>

class JRCenterInfo;

// The common frame of the screens that ask for a code and then take it: the grey
// band with the input field and, in the same place, the hidden code field, and the
// code button under it. The recovery and the phone and e-mail changes build on it.
class JRCodeScreen : public JRAccountScreen {
    Q_OBJECT
public:
    explicit JRCodeScreen(QWidget *parent = nullptr);
    ~JRCodeScreen() override;

    JRFormField *inputField() const { return m_inputField; }
    JRFormField *codeField() const { return m_codeField; }
    QPushButton *captchaBtn() const { return m_captchaBtn; }
    JRCodeButtonMachine *machine() const { return m_machine; }

    // The code-sent step: the input field goes, the code field takes the focus.
    virtual void registerCodeSuccess();

protected:
    using Validator = std::optional<QString> (*)(const QString &);
    using SendCall = void (AFWebServiceClient::*)(const QString &, AFWebServiceClient::WebServiceCompletion);
    using BindCall = void (AFWebServiceClient::*)(const QString &, const QString &, const QString &,
                                                  AFWebServiceClient::WebServiceCompletion);

    // Builds the band, fields and button; the screen sets the texts afterwards.
    void buildCodeLayout(const QString &inputPlaceholder, const QString &codePlaceholder, int buttonHeight,
                         bool digitsOnly);
    void layoutSubviews() override;

    // The phone and e-mail changes. Asking for a code for the typed value, after the
    // checks in this order: not the current value (else currentText), the network,
    // the value's form. The button is busy until the reply; a failure goes to
    // onFailure, a success to onSent with the countdown to start (by default "获取验证成功"
    // and then the countdown); a lost reply says the code may have been sent and counts down.
    void requestCode(bool isCurrent, const QString &currentText, Validator validate, const QString &progressText,
                     SendCall send, std::function<void(const JRHUDManager::Handle &, const jr::WebServiceResult &)> onFailure,
                     std::function<void(const JRHUDManager::Handle &, JRHUDManager::HUDBlock countdown)> onSent = {});
    // Binding the typed value with the typed code to the user; a success stores the
    // value in the profile's `field` and closes this screen.
    void bindTypedValue(const QString &noNetworkText, BindCall bind, const QString &field);

    QPointer<QWidget> m_panel;
    QPointer<JRFormField> m_inputField;
    QPointer<JRFormField> m_codeField;
    QPointer<QPushButton> m_captchaBtn;
    QPointer<JRCodeButtonMachine> m_machine;
    int m_buttonHeight = 45;
};
