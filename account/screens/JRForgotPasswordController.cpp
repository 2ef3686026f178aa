/*
 * Password recovery in two screens. Step 1 reuses the code layout: a request sends an SMS code for
 * the typed number, and submitting pushes step 2 carrying the number and the code. Step 2 checks
 * the two password entries and sends them with that number and code. A success ends the whole
 * recovery flow, and a reply with no clear answer tells the user to confirm by logging in with the
 * new password.
 */
#include "account/screens/JRForgotPasswordController.h"

#include "account/screens/JRAccountKit.h"
#include "account/screens/JRCodeButtonMachine.h"
#include "net/AFWebServiceClient.h"
#include "platform/widgets/NavigationController.h"
#include "ui/core/PXStringValidate.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRHUDManager.h"

#include <QLineEdit>
#include <QPushButton>

using namespace JRAccountKit;

JRForgotPasswordController::JRForgotPasswordController(QWidget *parent) : JRCodeScreen(parent)
{
    setTitle(QString::fromUtf8("忘记密码"));
}

void JRForgotPasswordController::viewDidLoad()
{
    JRCodeScreen::viewDidLoad();
    setTitle(QString::fromUtf8("忘记密码"));
    // This uses height 50 and no digits-only hint, unlike the phone change's 45 with digits only.
    buildCodeLayout(QString::fromUtf8("输入手机号"), QString::fromUtf8("输入验证码"), 50, false);
    // The hooks are set after buildCodeLayout, which creates the machine.
    machine()->onRequest = [this] { getCodeWithUserName(); };
    machine()->onSubmit = [this] { submitCode(); };
}

void JRForgotPasswordController::getCodeWithUserName()
{
    // The false means there is no current number to compare against, so only the network and the
    // value's form are checked.
    requestCode(false, QString(), &PXStringValidate::validateUserName, QString::fromUtf8("正在获取验证码"),
                &AFWebServiceClient::smsSendWithMobile,
                [](const HUDHandle &hud, const jr::WebServiceResult &r) {
                    showResultHUD(hud, false, r.displayMessage(QString::fromUtf8("获取验证码失败")), [] {},
                                  ResultStep::Stays);
                },
                [](const HUDHandle &hud, HUDBlock countdown) {
                    showResultHUD(hud, true, QString::fromUtf8("获取成功"), std::move(countdown), ResultStep::Stays);
                });
}

void JRForgotPasswordController::submitCode()
{
    if (!codeReady(this, codeField(), QString::fromUtf8(kNoNetwork)))
        return;
    if (!navigationController())
        return;
    auto *next = new JRFixPasswordController;
    pushStep(next);
    // Both values are read only when changePassword runs, so setting them after the push is
    // enough.
    next->setUserName(inputField()->textField()->text(), codeField()->textField()->text());
}

// ---- step 2 ----------------------------------------------------------------

JRFixPasswordController::JRFixPasswordController(QWidget *parent) : JRAccountScreen(parent)
{
    setTitle(QString::fromUtf8("忘记密码"));
}

void JRFixPasswordController::setUserName(const QString &userName, const QString &captchaCode)
{
    m_userName = userName;
    m_captchaCode = captchaCode;
}

void JRFixPasswordController::viewDidLoad()
{
    JRAccountScreen::viewDidLoad();
    setTitle(QString::fromUtf8("忘记密码"));
    // The band is 102 high: fields at 1 and 51, each 50 high, end at 101.
    m_panel = addPanel(this, 13, 102);
    m_oldPasswordTextField = addFormTextField(m_panel, 1, QString::fromUtf8("输入新密码 - 数字加字母长度最少6位"), true, true);
    m_oldPasswordTextField->setObjectName(QStringLiteral("oldPasswordTextField"));
    m_oldPasswordTextField->setIndicatorHidden(true);
    m_newPasswordTextField = addFormTextField(m_panel, 51, QString::fromUtf8("确定新密码 - 数字加字母长度最少6位"), true, false);
    m_newPasswordTextField->setObjectName(QStringLiteral("newPasswordTextField"));
    m_newPasswordTextField->setIndicatorHidden(true);
    focusOnReturn(m_oldPasswordTextField, m_newPasswordTextField);
    m_submit = addButton(this, QString::fromUtf8("提交"), QStringLiteral("registr"));
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, [this] { changePassword(); });
    m_newPasswordTextField->setReturnButton(m_submit);
    setAppearFocus(m_oldPasswordTextField->textField());
    layoutSubviews();
}

void JRFixPasswordController::layoutSubviews()
{
    if (!m_panel)
        return;
    const QRect form = formRect();
    const int x0 = form.x(), w = form.width();
    m_panel->setGeometry(x0, 13, w, 102);
    m_oldPasswordTextField->setGeometry(0, 1, w, 50);
    m_newPasswordTextField->setGeometry(0, 51, w, 50);
    // The button at 130 sits 15 below the band's bottom at 13 + 102 = 115.
    m_submit->setGeometry(x0 + 10, 130, w - 20, 45);
}

void JRFixPasswordController::changePassword()
{
    const QString first = m_oldPasswordTextField->textField()->text();
    const QString second = m_newPasswordTextField->textField()->text();
    // The match is checked before the form, so two different entries get this message even when
    // both are well formed.
    if (first != second) {
        JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(this, QString::fromUtf8("两个密码不一致"), [] {});
        return;
    }
    if (!passwordsValid({m_oldPasswordTextField, m_newPasswordTextField}))
        return;
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("正在修改"));
    m_submit->setEnabled(false);
    QPointer<JRFixPasswordController> self(this);
    // The flow is held by a shared pointer so the success step can end the recovery even after
    // this screen is deleted.
    const std::shared_ptr<JRScreenFlow> recovery = flow();
    const JRUserTurn turn = JRUserTurn::now();
    // second is sent, which by now equals first.
    AFWebServiceClient::sharedClient()->changePasswordWithMobilePhone(
        m_userName, m_captchaCode, second, [self, hud, recovery, turn](const jr::WebServiceResult &r) {
            // Told where the user is when the screen is gone: the password may have
            // changed. Not to somebody who logged in since.
            if (self)
                self->m_submit->setEnabled(true);
            // The button is re-enabled before this check, so it is freed even when the reply is
            // dropped.
            if (turnIsOver(turn, hud))
                return;
            const jr::ChangeOutcome outcome = jr::changeOutcome(r);
            // With no clear answer the password may have changed, so the user is asked to confirm
            // by logging in with the new one rather than shown a failure.
            if (outcome == jr::ChangeOutcome::Unknown) {
                showChangeUnknown(hud, self, QString::fromUtf8("未收到确切答复，请稍后用新密码登录确认"));
                return;
            }
            if (outcome == jr::ChangeOutcome::Refused) {
                showTextHUD(hud, r.displayMessage(QString::fromUtf8("修改失败")));
                return;
            }
            // The recovery's screens go, wherever the user is in them: back on 登录.
            showResultHUD(hud, true, QString::fromUtf8("修改成功"), [recovery] { recovery->end(true); });
        });
}
