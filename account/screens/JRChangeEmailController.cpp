#include "account/screens/JRChangeEmailController.h"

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
    if (!m_currentEmailNum.isNull() && m_currentEmailNum == email) {
        errorHUD(this, "此邮箱为当前邮箱！");
        return;
    }
    if (!hasNetWork()) {
        errorHUD(this, kNoNetwork);
        return;
    }
    if (auto m = PXStringValidate::validateEmail(email)) {
        inputField()->showAlert(*m);
        return;
    }
    JRHUDManager::sharedInstance()->progressHUDOnView(hudView(this), nullptr, 0, QString::fromUtf8("获取邮箱验证码"), QString());
    machine()->beginRequest();
    QPointer<JRChangeEmailController> self(this);
    AFWebServiceClient::sharedClient()->mailSendWithEmail(email, [self](const jr::WebServiceResult &r) {
        if (!self)
            return;
        self->machine()->endRequest();
        if (!r.ok() || r.reply().result() == QLatin1String("0")) {
            textHUD(QString::fromUtf8("获取验证码失败"));
            return;
        }
        textHUD(QString::fromUtf8("获取验证成功"), [self] {
            if (self)
                self->machine()->startCountdown();
        });
    });
}

void JRChangeEmailController::submitCode()
{
    if (!hasNetWork()) {
        errorHUD(this, "无网络，请连接网络后重试");
        return;
    }
    const QString code = codeField()->textField()->text();
    if (auto m = PXStringValidate::validateUserVerifyCode(code)) {
        codeField()->showAlert(*m);
        return;
    }
    JRHUDManager::sharedInstance()->progressHUDOnView(hudView(this), nullptr, 0, QString::fromUtf8("正在修改"), QString());
    machine()->beginRequest();
    const QString email = inputField()->textField()->text();
    QPointer<JRChangeEmailController> self(this);
    AFWebServiceClient::sharedClient()->bindEmailWithUserId(
        JRCenterInfo::sharedInstance().UserId(), email, code, [self, email](const jr::WebServiceResult &r) {
            if (!self)
                return;
            self->machine()->endRequest();
            if (!r.ok() || r.reply().result() == QLatin1String("0")) {
                textHUD(QString::fromUtf8("修改失败"));
                return;
            }
            textHUD(QString::fromUtf8("修改成功"), [self, email] {
                JRCenterInfo &user = JRCenterInfo::sharedInstance();
                user.setEmail(email);
                user.saveUserInfo();
                if (self && self->navigationController())
                    self->navigationController()->popViewControllerAnimated(true);
            });
        });
}
