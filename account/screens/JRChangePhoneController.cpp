#include "account/screens/JRChangePhoneController.h"

#include "account/core/JRCenterInfo.h"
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

namespace {
void errorHUD(jr::ViewController *screen, const char *text)
{
    JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(hudView(screen), QString::fromUtf8(text), [] {});
}
void textHUD(const QString &text, JRHUDManager::HUDBlock block = [] {})
{
    JRHUDManager::sharedInstance()->progressHUDDismiss(true, 1.0, nullptr, 4, text, QString(), std::move(block));
}
} // namespace

// ---- phone -------------------------------------------------------------------

JRChangePhoneController::JRChangePhoneController(QWidget *parent) : JRCodeScreen(parent)
{
    setTitle(QString::fromUtf8("修改手机号码"));
}

void JRChangePhoneController::viewDidLoad()
{
    JRCodeScreen::viewDidLoad();
    buildCodeLayout(QString::fromUtf8("输入手机号码"), QString::fromUtf8("输入验证码"), 45, true);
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
    const QString phone = inputField()->textField()->text();
    if (isSamePhone(m_currentPhone, phone)) {
        errorHUD(this, "此号码为当前号码！");
        return;
    }
    if (!hasNetWork()) {
        errorHUD(this, kNoNetwork);
        return;
    }
    if (auto m = PXStringValidate::validatePhoneNumber(phone)) {
        inputField()->showAlert(*m);
        return;
    }
    JRHUDManager::sharedInstance()->progressHUDOnView(hudView(this), nullptr, 0, QString::fromUtf8("获取验证码"), QString());
    machine()->beginRequest();
    QPointer<JRChangePhoneController> self(this);
    AFWebServiceClient::sharedClient()->smsSendWithPhoneNumber(phone, [self](const jr::WebServiceResult &r) {
        if (!self)
            return;
        self->machine()->endRequest();
        if (!r.ok() || r.reply().result() == QLatin1String("0")) {
            const QString serverText = r.ok() ? r.reply().errorMsg() : QString();
            textHUD(r.displayMessage(QString::fromUtf8("获取验证码失败")), [self, serverText] {
                if (self && serverText == QString::fromUtf8("手机号已被注册") && self->navigationController())
                    self->navigationController()->popViewControllerAnimated(true);
            });
            return;
        }
        textHUD(QString::fromUtf8("获取验证成功"), [self] {
            if (self)
                self->machine()->startCountdown();
        });
    });
}

void JRChangePhoneController::submitCode()
{
    if (!hasNetWork()) {
        errorHUD(this, "请检查网络");
        return;
    }
    const QString code = codeField()->textField()->text();
    if (auto m = PXStringValidate::validateUserVerifyCode(code)) {
        codeField()->showAlert(*m);
        return;
    }
    JRHUDManager::sharedInstance()->progressHUDOnView(hudView(this), nullptr, 0, QString::fromUtf8("正在修改"), QString());
    machine()->beginRequest();
    const QString phone = inputField()->textField()->text();
    QPointer<JRChangePhoneController> self(this);
    AFWebServiceClient::sharedClient()->isBindMobileWithUserId(
        JRCenterInfo::sharedInstance().UserId(), phone, code, [self, phone](const jr::WebServiceResult &r) {
            if (!self)
                return;
            self->machine()->endRequest();
            if (!r.ok() || r.reply().result() == QLatin1String("0")) {
                textHUD(QString::fromUtf8("修改失败"));
                return;
            }
            textHUD(QString::fromUtf8("修改成功"), [self, phone] {
                JRCenterInfo &user = JRCenterInfo::sharedInstance();
                user.setMobile(phone);
                user.saveUserInfo();
                if (self && self->navigationController())
                    self->navigationController()->popViewControllerAnimated(true);
            });
        });
}
