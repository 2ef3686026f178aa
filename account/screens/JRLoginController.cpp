/*
 * Shows the login form, checks what the user typed, sends the credentials and, once the login is
 * stored, leaves the login flow. viewDidLoad builds the widgets and must run before layoutSubviews
 * places them, because layoutSubviews does nothing until the scroll view exists. The JRCenterInfo
 * singleton is the shared state: it supplies the remembered user name and password, takes the
 * "remember" flag from the check box, and signals late keychain answers. loginRequest validates
 * the input, sends it, and reads the reply. Only a reply with a user record leads to storeLogin
 * and then returnAfterLogin.
 */
#include "account/screens/JRLoginController.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "account/screens/JRForgotPasswordController.h"
#include "account/screens/JRRegistrViewController.h"
#include "net/AFWebServiceClient.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "ui/core/JRColor.h"
#include "ui/core/PXStringValidate.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRHUDManager.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace JRAccountKit;

JRLoginController::JRLoginController(QWidget *parent) : JRAccountScreen(parent)
{
    setTitle(QString::fromUtf8("登录"));
    // The keychain answers after this screen has gone: the window says it.
    static bool toldOnFailure = false;
    // The flag is static, so only the first login screen ever built makes this connection. The
    // connection's context is qApp, so it outlives every screen, and screens built later add no
    // second toast.
    if (!toldOnFailure) {
        toldOnFailure = true;
        QObject::connect(&JRCenterInfo::sharedInstance(), &JRCenterInfo::passwordNotKept, qApp, [] {
            if (QWidget *window = jr::Window::keyWindow())
                JRHUDManager::totastOnView(window, kPasswordNotKeptText, 3.0);
        });
    }
}

JRLoginController::~JRLoginController() = default;

// Each name is checked with inherits() against the screens below the login in its navigation
// stack. One match makes the login end its flow instead of switching tabs.
const QList<QByteArray> &JRLoginController::returnScreenClasses()
{
    static const QList<QByteArray> names{"JRCommentsController", "JRConsultingDetailController",
                                         "JRFeedBackController", "JROpenClassController",
                                         "JRVideoPlayerController"};
    return names;
}

void JRLoginController::viewDidLoad()
{
    JRAccountScreen::viewDidLoad();
    setTitle(QString::fromUtf8("登录"));

    m_loginScrollView = new QWidget(this);
    m_loginScrollView->setObjectName(QStringLiteral("loginScrollView"));
    m_loginScrollView->setGeometry(rect());

    // The band is 102 high because it holds two 50-high fields at y 1 and y 51, which ends at 101,
    // plus a 1-pixel edge. layoutSubviews repeats these numbers, so the two places must change
    // together.
    m_band = addPanel(m_loginScrollView, 13, 102);

    auto setupIndicator = [](JRFormTextField *field, const QString &icon) {
        field->setIndicatorHidden(false);
        field->leftIndicator()->setIcon(QIcon(QPixmap::fromImage(image(icon))));
        field->leftIndicator()->setIconSize(QSize(20, 20));
        field->setDrawsLine(true);
    };
    m_userNameFieldView = addFormTextField(m_band, 1, QString::fromUtf8("请输入用户名/手机号/邮箱"));
    m_userNameFieldView->setObjectName(QStringLiteral("userNameFieldView"));
    setupIndicator(m_userNameFieldView, QStringLiteral("user_a"));
    connect(m_userNameFieldView->textField(), &QLineEdit::textChanged, this, [this] { textChange(); });

    m_passwordFieldView = addFormTextField(m_band, 51, QString::fromUtf8("密码 - 数字加字母"), true);
    m_passwordFieldView->setObjectName(QStringLiteral("passwordFieldView"));
    setupIndicator(m_passwordFieldView, QStringLiteral("password_a"));
    // This has to come after setupIndicator, which turns the line on. The password row is the
    // band's last row, so it draws no separator.
    m_passwordFieldView->setDrawsLine(false);
    focusOnReturn(m_userNameFieldView, m_passwordFieldView);

    m_loginButton = addButton(m_loginScrollView, QString::fromUtf8("登录"), QStringLiteral("login"));
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    connect(m_loginButton, &QPushButton::clicked, this, [this] { loginRequest(); });
    // Return in the password field triggers the login button, so the keyboard reaches loginRequest
    // without the mouse.
    m_passwordFieldView->setReturnButton(m_loginButton);
    m_registrButton = addButton(m_loginScrollView, QString::fromUtf8("注册"), QStringLiteral("registr"));
    m_registrButton->setObjectName(QStringLiteral("registrButton"));
    connect(m_registrButton, &QPushButton::clicked, this, [this] { registrUser(); });

    m_checkBox = new JRCheckBox(this, m_loginScrollView);
    m_checkBox->setObjectName(QStringLiteral("rememberBox"));
    m_checkBox->setText(QString::fromUtf8("记住密码"));
    m_checkBox->setTitleColor(colorWithHexString(QStringLiteral("63666b")));
    m_checkBox->setFont(appFont(17));

    m_forgetButton = addLinkButton(m_loginScrollView, QString::fromUtf8("忘记密码"),
                                   colorWithHexString(QStringLiteral("2960ae")), 17);
    m_forgetButton->setObjectName(QStringLiteral("forgetButton"));
    connect(m_forgetButton, &QPushButton::clicked, this, [this] { forgetPassword(); });

    JRCenterInfo &user = JRCenterInfo::sharedInstance();
    // With "remember" on, both fields start filled from the singleton. The password may still be
    // empty here if the keychain has not answered yet.
    if (user.rememberPass()) {
        m_checkBox->setChecked(true);
        m_userNameFieldView->textField()->setText(user.UserName());
        m_passwordFieldView->textField()->setText(user.PassWord());
        // The keychain may answer after the form is up.
        connect(&user, &JRCenterInfo::passwordRestored, this, [this] {
            // The late password is written only into an empty field that still exists, and only if
            // remembering is still on. Anything the user has typed meanwhile is kept.
            if (m_passwordFieldView && m_passwordFieldView->textField()->text().isEmpty()
                && JRCenterInfo::sharedInstance().rememberPass())
                m_passwordFieldView->textField()->setText(JRCenterInfo::sharedInstance().PassWord());
        });
    } else {
        m_checkBox->setChecked(false);
    }
    setAppearFocus(m_userNameFieldView->textField());
    layoutSubviews();
}

void JRLoginController::layoutSubviews()
{
    if (!m_loginScrollView)
        return;
    const int w = formRect().width();
    m_loginScrollView->setGeometry(formRect());
    m_band->setGeometry(0, 13, w, 102);
    m_userNameFieldView->setGeometry(0, 1, w, 50);
    m_passwordFieldView->setGeometry(0, 51, w, 50);
    // 27 is the 10-pixel left margin, the 7-pixel gap and the 10-pixel right margin. For w = 320,
    // buttonWidth = 293 / 2 = 146, so login spans 10–156 and register spans 163–309.
    const int buttonWidth = (w - 27) / 2;
    m_loginButton->setGeometry(10, 126, buttonWidth, 45);
    m_registrButton->setGeometry(10 + buttonWidth + 7, 126, buttonWidth, 45);
    m_checkBox->setGeometry(20, 196, 110, 40);
    // The link is 80 wide and ends 20 from the right edge, mirroring the check box's 20-pixel left
    // inset.
    m_forgetButton->setGeometry(w - 100, 196, 80, 40);
    // The underline is an optional child of the link button. When present it is fitted as 72
    // pixels under the 80-wide button's text, 4 in from its left.
    if (auto *line = m_forgetButton->findChild<QWidget *>(QStringLiteral("underline")))
        line->setGeometry(4, 29, 72, 1);
}

void JRLoginController::viewWillDisappear(bool animated)
{
    JRAccountScreen::viewWillDisappear(animated);
    if (m_userNameFieldView)
        m_userNameFieldView->textField()->clearFocus();
    if (m_passwordFieldView)
        m_passwordFieldView->textField()->clearFocus();
}

void JRLoginController::forgetPassword()
{
    pushInnerFlow(new JRForgotPasswordController);
}

void JRLoginController::registrUser()
{
    pushInnerFlow(new JRRegistrViewController);
}

void JRLoginController::didSelectedCheckBox(JRCheckBox *, bool checked)
{
    // In memory only: the next save of the user (the login's own) stores it.
    JRCenterInfo::sharedInstance().setRememberPass(checked);
}

void JRLoginController::textChange()
{
    QLineEdit *field = m_userNameFieldView->textField();
    // Cutting the text with setText raises textChanged again and re-enters this method, which then
    // returns here because the length is now exactly 50. Pasting 60 characters keeps the first 50
    // and shows one alert.
    if (field->text().size() <= kMaxUserNameLength)
        return;
    field->setText(field->text().left(kMaxUserNameLength));
    field->clearFocus();
    auto *alert = new jr::AlertView(QString(), QString::fromUtf8("用户名超过最大50字符"), QString::fromUtf8("确定"));
    alert->show();
}

void JRLoginController::loginRequest()
{
    // Before viewDidLoad there is no form to read from, so a login request does nothing.
    if (!m_userNameFieldView)
        return;
    if (!hasNetWork()) {
        showErrorHUD(this, QString::fromUtf8(kNoNetwork));
        return;
    }
    const QString userName = m_userNameFieldView->textField()->text();
    const QString password = m_passwordFieldView->textField()->text();
    // validateUserName yields a message only when the name is invalid. The message is shown on the
    // field and nothing is sent.
    if (auto message = PXStringValidate::validateUserName(userName)) {
        m_userNameFieldView->showAlert(*message);
        return;
    }
    if (password.isEmpty()) {
        m_passwordFieldView->showAlert(QString::fromUtf8("密码不为空"));
        return;
    }
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("正在登录"));
    // The reply can arrive after this screen is gone. self becomes null then, and only the
    // screen-dependent step at the end is skipped.
    QPointer<JRLoginController> self(this);
    // Taken whether or not this screen is still there: the server may have accepted
    // the password, and the user is logged in then. Unless the user logged in or out
    // since, or sent another login: then it is not what they want any more.
    const JRUserTurn turn = JRUserTurn::forLogin();
    AFWebServiceClient::sharedClient()->validateUserWithUserName(
        userName, password, [self, hud, password, turn](const jr::WebServiceResult &r) {
            // If turnIsOver reports that the turn taken above has passed, the reply is dropped,
            // even a successful one.
            if (turnIsOver(turn, hud))
                return;
            if (!r.ok()) {
                // No answer is a network or a server matter, not a wrong password: said
                // as it is ("服务器出错了（500），请稍后重试", a lost connection, a missing
                // network part).
                showResultHUD(hud, false, r.error().message);
                return;
            }
            const QString result = r.reply().result();
            // The reply's result chooses the case. "0" means wrong credentials. "1" with a first
            // data object that has a non-empty UserId means success. Anything else, for example
            // "1" with an empty data array, is an abnormal reply.
            if (result == QLatin1String("0")) {
                showResultHUD(hud, false, QString::fromUtf8("登录名或者密码错误！"));
                return;
            }
            const QJsonArray data = r.reply().data();
            if (result != QLatin1String("1") || data.isEmpty() || !data.first().isObject()
                || data.first().toObject().value(QStringLiteral("UserId")).toVariant().toString().isEmpty()) {
                // A success without a user record logs nobody in.
                showResultHUD(hud, false, QString::fromUtf8("登录异常，稍后重试"));
                return;
            }
            // storeLogin keeps the password and the user record. Its callback says whether the
            // password could be kept, and the success HUD gets that flag.
            storeLogin(password, data.first().toObject(), [self, hud](bool kept) {
                showLoginResultHUD(hud, QString::fromUtf8("登录成功"), kept, [self] {
                    // Leaving the screen needs the screen. Telling the user about held changes
                    // does not, so it runs even when self is null.
                    if (self)
                        self->returnAfterLogin();
                    // Then what became of the user's changes while they were away.
                    JRChangeOutcome::tellHeld();
                });
            });
        });
}

void JRLoginController::returnAfterLogin()
{
    jr::NavigationController *nav = navigationController();
    if (!nav)
        return;
    // The stack is walked from the bottom up to this screen. With [Home, JRVideoPlayerController,
    // Login], asked becomes true and the flow ends back on the player. With [Home, Login],
    // endFlowOnTab selects the tab in m_controllerTag, which is 3 unless it has been set.
    bool asked = false;
    for (jr::ViewController *screen : nav->viewControllers()) {
        if (screen == this)
            break;
        // Once asked is true, the || stops further inherits() calls.
        for (const QByteArray &name : returnScreenClasses())
            asked = asked || screen->inherits(name.constData());
    }
    // The login goes, and only it: a screen pushed over it meanwhile stays on top.
    if (asked)
        flow()->end(true);
    else
        endFlowOnTab(*flow(), m_controllerTag);
}
