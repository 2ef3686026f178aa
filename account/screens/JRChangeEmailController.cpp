/*
 * Runs the "修改邮箱" page on top of JRCodeScreen: after the layout is built, the base's machine() is
 * given the request and submit actions, and the page's button tap is passed to machine(). The
 * request rejects the current address and checks the format through the base's requestCode, while
 * submitting binds the typed address through bindTypedValue.
 */
#include "account/screens/JRChangeEmailController.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "ui/core/PXStringValidate.h"

#include <QLineEdit>

using namespace JRAccountKit;

JRChangeEmailController::JRChangeEmailController(QWidget *parent) : JRCodeScreen(parent)
{
    setTitle(QString::fromUtf8("修改邮箱"));
}

void JRChangeEmailController::viewDidLoad()
{
    JRCodeScreen::viewDidLoad();
    buildCodeLayout(QString::fromUtf8("输入新邮箱地址"), QString::fromUtf8("输入验证码"), 45, false);
    machine()->onRequest = [this] { getCodeWithEmail(); };
    machine()->onSubmit = [this] { submitCode(); };
}

void JRChangeEmailController::clickToButton() { machine()->tap(); }

void JRChangeEmailController::getCodeWithEmail()
{
    const QString email = inputField()->textField()->text();
    // A null m_currentEmailNum, meaning it was never set, makes the first argument false, so then
    // any typed address passes that check.
    requestCode(!m_currentEmailNum.isNull() && m_currentEmailNum == email, QString::fromUtf8("此邮箱为当前邮箱！"),
                &PXStringValidate::validateEmail, QString::fromUtf8("获取邮箱验证码"),
                &AFWebServiceClient::mailSendWithEmail,
                [](const HUDHandle &hud, const jr::WebServiceResult &r) {
                    showTextHUD(hud, r.failureMessage(QString::fromUtf8("获取验证码失败")), [] {}, ResultStep::Stays);
                });
}

void JRChangeEmailController::submitCode()
{
    // On success the address is stored in the profile's "Email" field.
    bindTypedValue(QString::fromUtf8("无网络，请连接网络后重试"), &AFWebServiceClient::bindEmailWithUserId,
                   QStringLiteral("Email"));
}
