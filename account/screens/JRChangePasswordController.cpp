/*
 * Builds the password-change form and sends the change. Three masked rows sit in one panel, and
 * return moves from old to new to repeat, then to submit. changePassword checks in order that old
 * and new differ, that there is a network, that the passwords are valid and that new and repeat
 * match, then disables submit and sends. A reply after the turn has ended is kept for that user's
 * next login; otherwise the user sees an unknown, refused or success result. On success the
 * remembered password is updated only if the same user is still signed in.
 */
#include "account/screens/JRChangePasswordController.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "net/AFWebServiceClient.h"
#include "platform/widgets/NavigationController.h"
#include "ui/views/JRFormField.h"

#include <QLineEdit>
#include <QPushButton>

using namespace JRAccountKit;

JRChangePasswordController::JRChangePasswordController(QWidget *parent) : JRAccountScreen(parent)
{
    setTitle(QString::fromUtf8("修改密码"));
}

void JRChangePasswordController::viewDidLoad()
{
    JRAccountScreen::viewDidLoad();
    m_scrollView = new QWidget(this);
    // The 152-point panel holds three 50-point rows at y 1, 51 and 101, as layoutSubviews repeats.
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
    focusOnReturn(m_old, m_new);
    focusOnReturn(m_new, m_repeat);
    m_submit = addButton(m_scrollView, QString::fromUtf8("提交"), QStringLiteral("registr"));
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, [this] { changePassword(); });
    m_repeat->setReturnButton(m_submit);
    setAppearFocus(m_old->textField());
    layoutSubviews();
}

void JRChangePasswordController::layoutSubviews()
{
    if (!m_panel)
        return;
    const int w = formRect().width();
    m_scrollView->setGeometry(formRect());
    m_panel->setGeometry(0, 13, w, 152);
    m_old->setGeometry(0, 1, w, 50);
    m_new->setGeometry(0, 51, w, 50);
    m_repeat->setGeometry(0, 101, w, 50);
    m_submit->setGeometry(10, 180, w - 20, 45);
}

void JRChangePasswordController::changePassword()
{
    const QString oldText = m_old->textField()->text();
    const QString newText = m_new->textField()->text();
    const QString repeat = m_repeat->textField()->text();
    // This comes before the network and validity checks, so two equal entries, even two empty
    // ones, get this message first.
    if (oldText == newText) {
        showErrorHUD(this, QString::fromUtf8("原密码与当前密码相同！"));
        return;
    }
    if (!hasNetWork()) {
        showErrorHUD(this, QString::fromUtf8(kNoNetwork));
        return;
    }
    if (!passwordsValid({m_old, m_new, m_repeat}))
        return;
    if (newText != repeat) {
        m_repeat->showAlert(QString::fromUtf8("两次新密码不一致！"));
        return;
    }
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("正在修改"));
    // Submit stays disabled while the request is pending, so the change cannot be sent twice.
    m_submit->setEnabled(false);
    QPointer<JRChangePasswordController> self(this);
    const QString userId = JRCenterInfo::sharedInstance().UserId();
    const JRUserTurn turn = JRUserTurn::now();
    AFWebServiceClient::sharedClient()->changePasswordWithUserID(
        userId, oldText, newText, [self, hud, turn, userId, newText](const jr::WebServiceResult &r) {
            // The button is given back before the turn check, so even a late reply frees it.
            if (self)
                self->m_submit->setEnabled(true);
            const jr::ChangeOutcome outcome = jr::changeOutcome(r);
            if (turnIsOver(turn, hud)) {
                // Told at the user's next login, naming what it was about.
                const QString subject = QString::fromUtf8("密码");
                JRChangeOutcome::keepFor(
                    userId, outcome == jr::ChangeOutcome::Done ? subject + QString::fromUtf8("修改成功")
                            : outcome == jr::ChangeOutcome::Refused
                                ? namedFailure(subject, QString::fromUtf8("修改失败"),
                                               r.displayMessage(QString::fromUtf8("修改失败")))
                                : subject + QString::fromUtf8("修改结果未知，未收到确切答复，请稍后用新密码登录确认"));
                return;
            }
            if (outcome == jr::ChangeOutcome::Unknown) {
                // No profile says which password the server holds: the user is told so,
                // and the one remembered stays.
                showChangeUnknown(hud, self, QString::fromUtf8("未收到确切答复，请稍后用新密码登录确认"));
                return;
            }
            if (outcome == jr::ChangeOutcome::Refused) {
                showTextHUD(hud, r.displayMessage(QString::fromUtf8("修改失败")));
                return;
            }
            // The server has the new password now: a remembered old one would fail the
            // next login. Told where the user is, kept for that user only.
            showTextHUD(hud, QString::fromUtf8("修改成功"), [self, userId, newText] {
                // isStillUser stops the new password from being saved over a different user who
                // has signed in since; leaving the screen happens either way.
                if (isStillUser(userId)) {
                    JRCenterInfo &user = JRCenterInfo::sharedInstance();
                    user.setPassWord(newText);
                    user.saveUserInfo();
                }
                leaveScreen(self);
            });
        });
}
