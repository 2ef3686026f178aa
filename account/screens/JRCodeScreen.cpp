/*
 * Shared base of the code screens. buildCodeLayout creates the band, the input and code fields
 * stacked in one spot, the code button and its machine. requestCode asks the server for a code and
 * starts the countdown; bindTypedValue sends the typed value with the code. Subclasses call
 * buildCodeLayout in viewDidLoad and then set the machine's onRequest and onSubmit hooks.
 */
#include "account/screens/JRCodeScreen.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "account/screens/JRCodeButtonMachine.h"
#include "platform/widgets/NavigationController.h"
#include "ui/views/JRFormField.h"

#include <QLineEdit>
#include <QPushButton>

using namespace JRAccountKit;

JRCodeScreen::JRCodeScreen(QWidget *parent) : JRAccountScreen(parent) {}

JRCodeScreen::~JRCodeScreen() = default;

void JRCodeScreen::buildCodeLayout(const QString &inputPlaceholder, const QString &codePlaceholder, int buttonHeight,
                                   bool digitsOnly)
{
    m_buttonHeight = buttonHeight;
    m_panel = addPanel(this, 13, 52);
    m_inputField = addFormField(m_panel, 1, inputPlaceholder);
    m_inputField->setObjectName(QStringLiteral("inputField"));
    m_inputField->setIndicatorHidden(true);
    if (digitsOnly)
        m_inputField->textField()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The code field is placed over the input field and hidden; registerCodeSuccess swaps the two
    // once a code was sent.
    m_codeField = addFormField(m_panel, 1, codePlaceholder);
    m_codeField->setObjectName(QStringLiteral("codeField"));
    m_codeField->setIndicatorHidden(true);
    m_codeField->hide();
    m_captchaBtn = addButton(this, QString(), QStringLiteral("registr"));
    m_captchaBtn->setObjectName(QStringLiteral("captchaBtn"));
    // The machine is a child of this screen and watches only this code field's text.
    m_machine = new JRCodeButtonMachine(m_captchaBtn, m_codeField->textField(), this);
    m_machine->onCodeSent = [this] { registerCodeSuccess(); };
    // Return presses the code button: the request from the input, the submit from the code.
    m_inputField->setReturnButton(m_captchaBtn);
    m_codeField->setReturnButton(m_captchaBtn);
    layoutSubviews();
    m_inputField->textField()->setFocus();
}

void JRCodeScreen::layoutSubviews()
{
    // There is nothing to place until buildCodeLayout has run.
    if (!m_panel)
        return;
    const QRect form = formRect();
    const int x0 = form.x(), w = form.width();
    m_panel->setGeometry(x0, 13, w, 52);
    m_inputField->setGeometry(0, 1, w, 50);
    m_codeField->setGeometry(0, 1, w, 50);
    // The button sits 15 below the band (13 + 52 = 65, then 80); with a form width of 320 it spans
    // 300 starting at x0 + 10.
    m_captchaBtn->setGeometry(x0 + 10, 80, w - 20, m_buttonHeight);
}

void JRCodeScreen::registerCodeSuccess()
{
    m_inputField->hide();
    m_codeField->show();
    m_captchaBtn->setText(JRCodeButtonMachine::submitTitle());
    m_codeField->textField()->setFocus();
}

void JRCodeScreen::requestCode(bool isCurrent, const QString &currentText, Validator validate,
                               const QString &progressText, SendCall send,
                               std::function<void(const HUDHandle &, const jr::WebServiceResult &)> onFailure,
                               std::function<void(const HUDHandle &, HUDBlock countdown)> onSent)
{
    if (isCurrent) {
        showErrorHUD(this, currentText);
        return;
    }
    if (!hasNetWork()) {
        showErrorHUD(this, QString::fromUtf8(kNoNetwork));
        return;
    }
    const QString value = inputField()->textField()->text();
    // A validator returns a message for a bad value and nothing for a good one; the message
    // appears on the input field.
    if (auto m = validate(value)) {
        inputField()->showAlert(*m);
        return;
    }
    const HUDHandle hud = showProgressHUD(this, progressText);
    machine()->beginRequest();
    QPointer<JRCodeScreen> self(this);
    const JRUserTurn turn = JRUserTurn::now();
    (AFWebServiceClient::sharedClient()->*send)(value, [self, hud, turn, onFailure, onSent](const jr::WebServiceResult &r) {
        // Told also when the user has left the step meanwhile: a code may be on its way.
        // Not once they logged out or another login came: it is not theirs.
        QPointer<JRCodeButtonMachine> machine = self ? self->machine() : nullptr;
        // The machine is read through the screen that owns it, so once the screen is deleted
        // neither is left and only the HUD is updated.
        if (machine)
            machine->endRequest();
        // endRequest runs before this check, so the button is released even when the reply is
        // dropped.
        if (turnIsOver(turn, hud))
            return;
        // The countdown holds only the guarded machine, so running it after the screen has closed
        // does nothing.
        const auto countdown = [machine] {
            if (machine)
                machine->startCountdown();
        };
        const jr::ChangeOutcome outcome = jr::changeOutcome(r);
        if (outcome == jr::ChangeOutcome::Unknown) {
            showCodeMaybeSent(hud, countdown);
            return;
        }
        if (outcome == jr::ChangeOutcome::Refused) {
            // onFailure is called only while the screen exists, since a screen's handler can use
            // it; otherwise a generic text carrying the server's message is shown.
            if (self)
                onFailure(hud, r);
            else
                showTextHUD(hud, r.displayMessage(QString::fromUtf8("获取验证码失败")), [] {}, ResultStep::Stays);
            return;
        }
        // Without onSent, the default success text is shown and the countdown starts through it.
        if (onSent)
            onSent(hud, countdown);
        else
            showTextHUD(hud, QString::fromUtf8("获取验证成功"), countdown, ResultStep::Stays);
    });
}

void JRCodeScreen::bindTypedValue(const QString &noNetworkText, BindCall bind, const QString &field)
{
    if (!codeReady(this, codeField(), noNetworkText))
        return;
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("正在修改"));
    machine()->beginRequest();
    // The value and code are read at tap time, so later edits do not change what is sent.
    const QString value = inputField()->textField()->text();
    const QString code = codeField()->textField()->text();
    const QString userId = JRCenterInfo::sharedInstance().UserId();
    QPointer<JRCodeScreen> self(this);
    // settle frees the button before the result reaches sendProfileChange's reply, and it is also
    // passed as that call's last step.
    const auto settle = [self] {
        if (self)
            self->machine()->endRequest();
    };
    // Taken whether or not this screen is still there: a value the server bound is kept.
    sendProfileChange(hud, this, userId, field, value, [bind, userId, value, code, settle](jr::WebServiceCompletion reply) {
        (AFWebServiceClient::sharedClient()->*bind)(userId, value, code, [settle, reply](const jr::WebServiceResult &r) {
            settle();
            reply(r);
        });
    }, [self] { leaveScreen(self); }, settle);
}
