/*
 * Builds registration step 2: a panel of four 50-high form fields (user name, password, repeated
 * password, e-mail) with the 注册 button below it. registered checks the network, then the fields,
 * then sends them with the phone number and code handed in by updatePhoneNumber. The reply is tied
 * to a JRUserTurn taken with forLogin, so a reply whose turn is over changes nothing. An accepted
 * reply that carries a user object is stored as the login, and the registration's screens are then
 * taken out of their stacks.
 */
#include "account/screens/JRRegistrInfoViewController.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "net/AFWebServiceClient.h"
#include "platform/widgets/NavigationController.h"
#include "ui/core/PXStringValidate.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRAppContext.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>

using namespace JRAccountKit;

JRRegistrInfoViewController::JRRegistrInfoViewController(QWidget *parent) : JRAccountScreen(parent)
{
    setTitle(QString::fromUtf8("注册"));
}

JRRegistrInfoViewController::~JRRegistrInfoViewController() = default;

// Only stored here; no field shows them, and registered sends them unchanged. They stay empty
// until this is called.
void JRRegistrInfoViewController::updatePhoneNumber(const QString &phoneNumber, const QString &code)
{
    m_phoneNumber = phoneNumber;
    m_code = code;
}

void JRRegistrInfoViewController::viewDidLoad()
{
    JRAccountScreen::viewDidLoad();
    setTitle(QString::fromUtf8("注册"));
    // Starts at the whole screen; layoutSubviews moves it to formRect.
    m_scrollView = new QWidget(this);
    m_scrollView->setGeometry(rect());
    // The 202-high panel fits four 50-high fields placed from y 1: they start at 1, 51, 101 and
    // 151, and the last one ends at 201.
    m_panel = addPanel(m_scrollView, 13, 202);
    m_userNameFieldView = addFormTextField(m_panel, 1, QString::fromUtf8("请输入用户名"), false, true);
    m_userNameFieldView->setObjectName(QStringLiteral("userNameFieldView"));
    m_userNameFieldView->setIndicatorWidths(0, 0);
    m_passwordFieldView = addFormTextField(m_panel, 51, QString::fromUtf8("请设定密码"), true, true);
    m_passwordFieldView->setObjectName(QStringLiteral("passwordFieldView"));
    m_repeatpasswordFieldView = addFormTextField(m_panel, 101, QString::fromUtf8("请重复密码"), true, true);
    m_repeatpasswordFieldView->setObjectName(QStringLiteral("repeatpasswordFieldView"));
    m_emailFieldView = addFormTextField(m_panel, 151, QString::fromUtf8("请输入邮箱"), false, true);
    m_emailFieldView->setObjectName(QStringLiteral("emailFieldView"));
    // Together with the user-name call below, this hides the indicators of all four fields.
    for (JRFormTextField *f : {m_passwordFieldView.data(), m_repeatpasswordFieldView.data(), m_emailFieldView.data()})
        f->setIndicatorHidden(true);
    m_userNameFieldView->setIndicatorHidden(true);
    // Return moves on to the next field; in the last one it presses 注册.
    focusOnReturn(m_userNameFieldView, m_passwordFieldView);
    focusOnReturn(m_passwordFieldView, m_repeatpasswordFieldView);
    focusOnReturn(m_repeatpasswordFieldView, m_emailFieldView);

    m_registrBtn = addButton(m_scrollView, QString::fromUtf8("注册"), QStringLiteral("registr"));
    m_registrBtn->setObjectName(QStringLiteral("registrBtn"));
    connect(m_registrBtn, &QPushButton::clicked, this, [this] { registered(); });
    m_emailFieldView->setReturnButton(m_registrBtn);
    setAppearFocus(m_userNameFieldView->textField());
    layoutSubviews();
}

// Does nothing until viewDidLoad has built the widgets. The fields are stacked in the same order
// and steps as in viewDidLoad. The button sits 15 below the panel, at y 13 + 202 + 15 = 230, and
// is inset by 10 on each side.
void JRRegistrInfoViewController::layoutSubviews()
{
    if (!m_scrollView)
        return;
    const int w = formRect().width();
    m_scrollView->setGeometry(formRect());
    m_panel->setGeometry(0, 13, w, 202);
    int y = 1;
    for (JRFormTextField *f : {m_userNameFieldView.data(), m_passwordFieldView.data(), m_repeatpasswordFieldView.data(),
                               m_emailFieldView.data()}) {
        f->setGeometry(0, y, w, 50);
        y += 50;
    }
    m_registrBtn->setGeometry(10, 13 + 202 + 15, w - 20, 45);
}

void JRRegistrInfoViewController::viewWillDisappear(bool animated)
{
    JRAccountScreen::viewWillDisappear(animated);
    // Only the app's outer navigation controller, when it is not this screen's own, has its bar
    // hidden, with no animation.
    if (auto *outer = JRAppContext::navigationController(); outer && outer != navigationController())
        outer->setNavigationBarHidden(true, false);
}

// Checks run in order: network, user name, password, repeated password, e-mail. The first one that
// fails shows its message on its own field and stops, so nothing is sent and at most one alert
// appears.
void JRRegistrInfoViewController::registered()
{
    if (!hasNetWork()) {
        showErrorHUD(this, QString::fromUtf8(kNoNetwork));
        return;
    }
    const QString userName = m_userNameFieldView->textField()->text();
    const QString password = m_passwordFieldView->textField()->text();
    const QString repeat = m_repeatpasswordFieldView->textField()->text();
    const QString email = m_emailFieldView->textField()->text();
    if (auto m = PXStringValidate::validateUserName(userName)) {
        m_userNameFieldView->showAlert(*m);
        return;
    }
    if (auto m = PXStringValidate::checkPassword(password)) {
        m_passwordFieldView->showAlert(*m);
        return;
    }
    if (password != repeat) {
        m_repeatpasswordFieldView->showAlert(QString::fromUtf8("两次密码不一致"));
        return;
    }
    if (auto m = PXStringValidate::validateEmail(email)) {
        m_emailFieldView->showAlert(*m);
        return;
    }
    JRCenterInfo &user = JRCenterInfo::sharedInstance();
    // The stored user is marked logged out and saved before the request goes out, whatever the
    // reply turns out to be.
    user.setIsLogin(false);
    user.saveUserInfo();
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("正在注册"));
    // Disabled while the request is pending, so a second tap cannot send it twice.
    m_registrBtn->setEnabled(false);
    // The reply may come after this screen is gone; the QPointer turns null then, and the callback
    // checks it before touching the button.
    QPointer<JRRegistrInfoViewController> self(this);
    // The new user is logged in: the login that led here goes with the registration.
    const std::shared_ptr<JRScreenFlow> registration = flow()->outer() ? flow()->outer() : flow();
    // Taken whether or not this screen is still there: an account the server made is
    // logged in, unless the user logged in or out since, or sent another login.
    const JRUserTurn turn = JRUserTurn::forLogin();
    AFWebServiceClient::sharedClient()->createUserWithUserName(
        userName, password, email, m_phoneNumber, QStringLiteral(""), m_code,
        [self, hud, password, registration, turn](const jr::WebServiceResult &r) {
            // The button is re-enabled before the turn is checked, so it works again even when the
            // reply is dropped.
            if (self)
                self->m_registrBtn->setEnabled(true);
            // When the turn is over, the reply is dropped before its outcome is read.
            if (turnIsOver(turn, hud))
                return;
            const jr::ChangeOutcome outcome = jr::changeOutcome(r);
            // An unclear outcome stores nothing and only tells the user to try logging in with the
            // new account later.
            if (outcome == jr::ChangeOutcome::Unknown) {
                JRChangeOutcome::tellUnknown(hud, placeOf(self), QString::fromUtf8("注册结果未知"),
                                             QString::fromUtf8("未收到确切答复，请稍后用新账号登录试试"), {}, {}, 0);
                return;
            }
            // Data is read only from an ok reply; otherwise the array stays empty and the check
            // below rejects it.
            const QJsonArray data = r.ok() ? r.reply().data() : QJsonArray();
            const bool accepted = outcome == jr::ChangeOutcome::Done;
            // There are two failure texts. "注册异常，请稍后登录" is for an accepted reply without a user
            // object, and "注册失败" is for a refused one. Either one goes in as the fallback of
            // displayMessage.
            if (!accepted || data.isEmpty() || !data.first().isObject()) {
                // Without a user record there is nobody to log in.
                const QString fallback = QString::fromUtf8(accepted ? "注册异常，请稍后登录" : "注册失败");
                showResultHUD(hud, false, r.displayMessage(fallback));
                return;
            }
            // The first record of the reply is stored together with the password the user typed.
            // The callback's flag is passed on to the result HUD.
            storeLogin(password, data.first().toObject(), [hud, registration](bool kept) {
                showLoginResultHUD(hud, QString::fromUtf8("注册成功"), kept, [registration] {
                    // Its screens go whether the user stayed on this one or went back
                    // to the code step; one who left them all stays where they went.
                    if (!registration->isOpen())
                        return;
                    endFlowOnTab(*registration, 2);
                });
            });
        });
}
