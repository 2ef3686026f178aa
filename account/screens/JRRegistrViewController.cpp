/*
 * Builds registration step 1: one 52-high panel where the phone field and a hidden code field
 * share the same spot, the agreement line with its tick icon, and a code button run by a
 * JRCodeButtonMachine. The machine calls registerCode both for a request and for a submit, and
 * registerCode tells the two apart by the button's title. Through onCodeSent, registerCodeSuccess
 * swaps the phone field for the code field and raises the button. Submitting a non-empty code
 * pushes step 2 with the phone number and the code.
 */
#include "account/screens/JRRegistrViewController.h"

#include "account/screens/JRAccountKit.h"
#include "account/screens/JRCodeButtonMachine.h"
#include "account/screens/JRRegistrInfoViewController.h"
#include "net/AFWebServiceClient.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/NavigationController.h"
#include "ui/core/JRColor.h"
#include "ui/core/PXStringValidate.h"
#include "ui/views/JRFormField.h"
#include "ui/web/JRWebController.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRTapGesture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace JRAccountKit;

JRRegistrViewController::JRRegistrViewController(QWidget *parent) : JRAccountScreen(parent)
{
    setTitle(QString::fromUtf8("注册"));
}

JRRegistrViewController::~JRRegistrViewController() = default;

void JRRegistrViewController::viewDidLoad()
{
    JRAccountScreen::viewDidLoad();
    setTitle(QString::fromUtf8("注册"));

    m_panel = addPanel(this, 13, 52);
    m_phoneFieldView = addFormField(m_panel, 1, QString::fromUtf8("请输入您注册手机号码"));
    m_phoneFieldView->setObjectName(QStringLiteral("phoneFieldView"));
    m_phoneFieldView->setIndicatorHidden(false);
    m_phoneFieldView->leftIndicator()->setIcon(QIcon(QPixmap::fromImage(image(QStringLiteral("phone_a")))));
    m_phoneFieldView->textField()->setInputMethodHints(Qt::ImhDigitsOnly);
    // It is placed at the same y as the phone field and starts hidden, so only one of the two
    // shows at a time.
    m_codeFieldView = addFormField(m_panel, 1, QString::fromUtf8("请输入验证码"));
    m_codeFieldView->setObjectName(QStringLiteral("codeFieldView"));
    m_codeFieldView->setIndicatorHidden(true);
    m_codeFieldView->hide();

    const QImage agree = image(QStringLiteral("agree"));
    m_iconView = new QLabel(this);
    m_iconView->setObjectName(QStringLiteral("iconView"));
    m_iconView->setPixmap(QPixmap::fromImage(agree));
    m_iconView->setAttribute(Qt::WA_TranslucentBackground);

    m_promptlable = new QLabel(this);
    m_promptlable->setObjectName(QStringLiteral("promptlable"));
    m_promptlable->setFont(appFont(17));
    m_promptlable->setWordWrap(true);
    m_promptlable->setStyleSheet(QStringLiteral("color: #63666b; background: transparent;"));
    m_promptlable->setText(QString::fromUtf8("      我已阅读并同意“用户协议”"));
    m_promptlable->setCursor(Qt::PointingHandCursor);
    // A link to the agreement: a Tab stop pressed by Return or Space as by a tap, and
    // read by its words without the spaces that make room for the tick.
    m_promptlable->setFocusPolicy(Qt::StrongFocus);
    m_promptlable->setAccessibleName(m_promptlable->text().trimmed());
    addTapGestureOnTarget(m_promptlable, this, [this] { userAgreement(); });
    // The QPointer makes an accessibility press after the screen is gone do nothing.
    jr::a11y::setPressHandler(m_promptlable, [self = QPointer<JRRegistrViewController>(this)] {
        if (self)
            self->userAgreement();
    }, QAccessible::Link);

    m_captchaBtn = addButton(this, JRCodeButtonMachine::requestTitle(), QStringLiteral("registr"));
    m_captchaBtn->setObjectName(QStringLiteral("captchaBtn"));
    // The machine works on the button and the code text field and is parented to this screen.
    m_machine = new JRCodeButtonMachine(m_captchaBtn, m_codeFieldView->textField(), this);
    // While offline, a tap stops here with the no-network HUD and nothing is sent.
    m_machine->preTap = [this] {
        if (hasNetWork())
            return true;
        showErrorHUD(this, QString::fromUtf8(kNoNetwork));
        return false;
    };
    // Both dispatches reach registerCode, which branches on the button's current title.
    m_machine->onRequest = [this] { registerCode(); };
    m_machine->onSubmit = [this] { registerCode(); };
    m_machine->onCodeSent = [this] { registerCodeSuccess(); };
    // Return presses the code button: 获取验证码 from the phone, 提交验证码 from the code.
    m_phoneFieldView->setReturnButton(m_captchaBtn);
    m_codeFieldView->setReturnButton(m_captchaBtn);
    layoutSubviews();
    m_phoneFieldView->textField()->setFocus();
}

// Does nothing until viewDidLoad has built the panel. For example, the prompt runs from y 77 and
// is 30 high, so bottom() is 106 and lineBottom is 107. The button then goes at 122 before the
// code is sent, and at 102 once the agreement line is hidden.
void JRRegistrViewController::layoutSubviews()
{
    if (!m_panel)
        return;
    const QRect form = formRect();
    const int x0 = form.x(), w = form.width();
    m_panel->setGeometry(x0, 13, w, 52);
    m_phoneFieldView->setGeometry(0, 1, w, 50);
    m_codeFieldView->setGeometry(0, 1, w, 50);
    // Uses the image's device-independent size, so the icon keeps its logical size on high-DPI
    // screens.
    const QSize icon = image(QStringLiteral("agree")).deviceIndependentSize().toSize();
    m_iconView->setGeometry(x0 + 10, 80, icon.width(), icon.height());
    m_promptlable->setGeometry(x0 + 10, 77, w - 20, 30);
    const int lineBottom = m_promptlable->geometry().bottom() + 1;
    const int y = lineBottom + 15 - (m_codeSent ? 20 : 0);
    m_captchaBtn->setGeometry(x0 + 10, y, w - 20, 45);
}

// The machine's dispatch lands here for both the request and the submit title.
void JRRegistrViewController::registerCode()
{
    const QString title = m_captchaBtn->text();
    // With the submit title, only an empty code is rejected here; step 2 receives the code without
    // any further check.
    if (title == JRCodeButtonMachine::submitTitle()) {
        if (m_codeFieldView->textField()->text().isEmpty())
            m_codeFieldView->showAlert(QString::fromUtf8("验证码不能为空"));
        else
            submitCode();
        return;
    }
    // A phone number that fails validation shows its message on the phone field, and no request
    // goes out.
    if (auto message = PXStringValidate::validatePhoneNumber(m_phoneFieldView->textField()->text())) {
        m_phoneFieldView->showAlert(*message);
        return;
    }
    getRegistrCaptchaCode();
}

void JRRegistrViewController::getRegistrCaptchaCode()
{
    // beginRequest comes before the send and endRequest comes in the reply, even when the turn is
    // over. The turn comes from now() with no screen, so only a change of login drops the reply.
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("获取验证码"));
    m_machine->beginRequest();
    QPointer<JRCodeButtonMachine> machine = m_machine;
    const JRUserTurn turn = JRUserTurn::now();
    AFWebServiceClient::sharedClient()->smsSendWithPhoneNumber_RegisterUser(
        m_phoneFieldView->textField()->text(), [machine, hud, turn](const jr::WebServiceResult &r) {
            // Told also when the user has left the step meanwhile: a code may be on its
            // way. Not to somebody who logged in since.
            if (machine)
                machine->endRequest();
            if (turnIsOver(turn, hud))
                return;
            const jr::ChangeOutcome outcome = jr::changeOutcome(r);
            // An unclear outcome still starts the countdown, since a code may have been sent. A
            // refused one shows the message and starts no countdown.
            if (outcome == jr::ChangeOutcome::Unknown) {
                if (machine)
                    machine->startCountdown();
                showCodeMaybeSent(hud);
                return;
            }
            if (outcome == jr::ChangeOutcome::Refused) {
                showTextHUD(hud, r.displayMessage(QString::fromUtf8("获取验证码失败")), [] {}, ResultStep::Stays);
                return;
            }
            if (machine)
                machine->startCountdown();
            showTextHUD(hud, QString::fromUtf8("获取验证成功"), [] {}, ResultStep::Stays);
        });
}

// m_codeSent is set before layoutSubviews so the button moves up by 20. The submit title is what
// registerCode checks to send the code on.
void JRRegistrViewController::registerCodeSuccess()
{
    m_codeSent = true;
    m_phoneFieldView->hide();
    m_codeFieldView->show();
    m_iconView->hide();
    m_promptlable->hide();
    layoutSubviews();
    m_captchaBtn->setText(JRCodeButtonMachine::submitTitle());
    m_codeFieldView->textField()->setFocus();
}

// Without a navigation controller nothing is pushed. The phone field is hidden by now but still
// holds the number, which is read here.
void JRRegistrViewController::submitCode()
{
    if (!navigationController())
        return;
    auto *next = new JRRegistrInfoViewController;
    pushStep(next);
    next->updatePhoneNumber(m_phoneFieldView->textField()->text(), m_codeFieldView->textField()->text());
}

// The page is added to the flow, so ending the flow also removes it. It goes on the outer stack if
// that push succeeds, otherwise on this screen's own stack; with neither stack it is deleted.
void JRRegistrViewController::userAgreement()
{
    auto *web = new JRWebController;
    web->setTitle(QString::fromUtf8("用户协议"));
    web->setContent(JRWebController::bundlePage(QStringLiteral("agree")));
    flow()->add(web);
    if (!JRAppContext::pushOnOuterStack(web, true)) {
        if (auto *nav = navigationController())
            nav->pushViewController(web, true);
        else
            delete web;
    }
}
