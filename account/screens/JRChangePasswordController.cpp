#include "account/screens/JRChangePasswordController.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "net/AFWebServiceClient.h"
#include "platform/widgets/NavigationController.h"
#include "ui/core/PXStringValidate.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRHUDManager.h"

#include <QLineEdit>
#include <QPushButton>

using namespace JRAccountKit;

JRChangePasswordController::JRChangePasswordController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("修改密码"));
}

void JRChangePasswordController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    m_scrollView = new QWidget(this);
    m_panel = addPanel(m_scrollView, 13, 152);
    // Every password entry is masked, the current one included.
    m_old = addFormTextField(m_panel, 1, QString::fromUtf8("输入原密码 - 数字加字母长度最少6位"), true, true);
    m_old->setObjectName(QStringLiteral("oldPasswordTextField"));
    m_new = addFormTextField(m_panel, 51, QString::fromUtf8("确定新密码 - 数字加字母长度最少6位"), true, true);
    m_new->setObjectName(QStringLiteral("newPasswordTextField"));
    m_repeat = addFormTextField(m_panel, 101, QString::fromUtf8("重复新密码"), true, false);
    m_repeat->setObjectName(QStringLiteral("repeatpasswordFieldView"));
    for (JRFormTextField *f : {m_old.data(), m_new.data(), m_repeat.data()})
        f->setIndicatorHidden(true);
    connect(m_old->textField(), &QLineEdit::returnPressed, this, [this] { m_new->textField()->setFocus(); });
    connect(m_new->textField(), &QLineEdit::returnPressed, this, [this] { m_repeat->textField()->setFocus(); });
    connect(m_repeat->textField(), &QLineEdit::returnPressed, this, [this] { changePassword(); });
    m_submit = addButton(m_scrollView, QString::fromUtf8("提交"), QStringLiteral("registr"));
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, [this] { changePassword(); });
    resizeEvent(nullptr);
}

void JRChangePasswordController::resizeEvent(QResizeEvent *event)
{
    if (event)
        JRBaseController::resizeEvent(event);
    if (!m_panel)
        return;
    const int w = width();
    m_scrollView->setGeometry(rect());
    m_panel->setGeometry(0, 13, w, 152);
    m_old->setGeometry(0, 1, w, 50);
    m_new->setGeometry(0, 51, w, 50);
    m_repeat->setGeometry(0, 101, w, 50);
    m_submit->setGeometry(10, 180, w - 20, 45);
}

void JRChangePasswordController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void JRChangePasswordController::viewDidAppear(bool animated)
{
    JRBaseController::viewDidAppear(animated);
    if (m_old)
        m_old->textField()->setFocus();
}

void JRChangePasswordController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void JRChangePasswordController::changePassword()
{
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    const QString oldText = m_old->textField()->text();
    const QString newText = m_new->textField()->text();
    const QString repeat = m_repeat->textField()->text();
    auto *hud = JRHUDManager::sharedInstance();
    if (oldText == newText) {
        hud->showHUDOnViewErrorTitle(hudView(this), QString::fromUtf8("原密码与当前密码相同！"), [] {});
        return;
    }
    if (!hasNetWork()) {
        hud->showHUDOnViewErrorTitle(hudView(this), QString::fromUtf8(kNoNetwork), [] {});
        return;
    }
    if (auto m = PXStringValidate::checkPassword(oldText)) {
        m_old->showAlert(*m);
        return;
    }
    if (auto m = PXStringValidate::checkPassword(newText)) {
        m_new->showAlert(*m);
        return;
    }
    if (auto m = PXStringValidate::checkPassword(repeat)) {
        m_repeat->showAlert(*m);
        return;
    }
    if (newText != repeat) {
        m_repeat->showAlert(QString::fromUtf8("两次新密码不一致！"));
        return;
    }
    hud->progressHUDOnView(hudView(this), nullptr, 0, QString::fromUtf8("正在修改"), QString());
    m_submit->setEnabled(false);
    QPointer<JRChangePasswordController> self(this);
    AFWebServiceClient::sharedClient()->changePasswordWithUserID(
        JRCenterInfo::sharedInstance().UserId(), oldText, newText, [self, newText](const jr::WebServiceResult &r) {
            if (!self)
                return;
            self->m_submit->setEnabled(true);
            auto *hud = JRHUDManager::sharedInstance();
            if (!r.ok() || r.reply().result() == QLatin1String("0")) {
                hud->progressHUDDismiss(true, 1.0, nullptr, 4, r.displayMessage(QString::fromUtf8("修改失败")), QString(),
                                        [] {});
                return;
            }
            hud->progressHUDDismiss(true, 1.0, nullptr, 4, QString::fromUtf8("修改成功"), QString(), [self, newText] {
                JRCenterInfo &user = JRCenterInfo::sharedInstance();
                user.setPassWord(newText);
                user.saveUserInfo();
                if (self && self->navigationController())
                    self->navigationController()->popViewControllerAnimated(true);
            });
        });
}
