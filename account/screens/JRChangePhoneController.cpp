/*
 * Screen that binds a new phone number on top of the shared code layout. The code button's request
 * step sends an SMS for the typed number, and its submit step binds that number with the typed
 * code under the profile key "Mobile". The current number is set from outside and is refused as
 * the new one.
 */
#include "account/screens/JRChangePhoneController.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "ui/core/PXStringValidate.h"

#include <QLineEdit>

using namespace JRAccountKit;

JRChangePhoneController::JRChangePhoneController(QWidget *parent) : JRCodeScreen(parent)
{
    setTitle(QString::fromUtf8("修改手机号码"));
}

void JRChangePhoneController::viewDidLoad()
{
    JRCodeScreen::viewDidLoad();
    buildCodeLayout(QString::fromUtf8("输入手机号码"), QString::fromUtf8("输入验证码"), 45, true);
    // The machine only exists once buildCodeLayout has run, so the hooks are set after it.
    machine()->onRequest = [this] { getCodeWithPhoneNumber(); };
    machine()->onSubmit = [this] { submitCode(); };
}

void JRChangePhoneController::clickToButton() { machine()->tap(); }

bool JRChangePhoneController::isSamePhone(const QString &a, const QString &b)
{
    return a.trimmed() == b.trimmed();
}

void JRChangePhoneController::getCodeWithPhoneNumber()
{
    // This refuses before any network call when both numbers match once trimmed, e.g. current
    // "123" against typed " 123 ".
    requestCode(isSamePhone(m_currentPhone, inputField()->textField()->text()), QString::fromUtf8("此号码为当前号码！"),
                &PXStringValidate::validatePhoneNumber, QString::fromUtf8("获取验证码"),
                &AFWebServiceClient::smsSendWithPhoneNumber,
                [this](const HUDHandle &hud, const jr::WebServiceResult &r) { showPhoneCodeFailure(hud, this, r); });
}

void JRChangePhoneController::submitCode()
{
    bindTypedValue(QString::fromUtf8("请检查网络"), &AFWebServiceClient::isBindMobileWithUserId,
                   QStringLiteral("Mobile"));
}
