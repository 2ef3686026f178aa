/*
 * Builds and runs the code-entry pages: a shared base lays out an info line, the code field with a
 * countdown label beside it, a submit button and a resend link, and each subclass decides how a
 * code is asked for and what submitting does. Every request starts or restarts a 60-second
 * GCDTimer whose callback writes the time left into the label and enables resend only when it
 * finishes. Replies are sorted by jr::changeOutcome into Unknown, Refused or otherwise. Unknown
 * keeps or starts the countdown, since a code may still arrive. Each reply first checks a QPointer
 * to the page and returns if the page is gone.
 */
#include "account/screens/JRCaptchaEntryScreens.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "account/screens/JRForgotPasswordController.h"
#include "account/screens/JRRegistrInfoViewController.h"
#include "net/AFWebServiceClient.h"
#include "platform/widgets/NavigationController.h"
#include "ui/core/GCDTimer.h"
#include "ui/core/JRColor.h"
#include "ui/views/JRFormField.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace JRAccountKit;

JRCaptchaEntryScreen::JRCaptchaEntryScreen(QWidget *parent) : JRAccountScreen(parent) {}

JRCaptchaEntryScreen::~JRCaptchaEntryScreen()
{
    // m_timer is a QPointer, so a timer already deleted reads as null here and is skipped.
    if (m_timer)
        m_timer->stopGCDTimer();
}

// Differs from the Look defaults: the info line starts at 15,15 with a fixed width of 290, a
// different colour, a 10-point gap, the "user" button style and a visible field indicator.
JRCaptchaEntryScreen::Look JRCaptchaEntryScreen::changeLook()
{
    Look look;
    look.infoX = 15;
    look.infoY = 15;
    look.infoWidth = 290;
    look.infoColor = QStringLiteral("2551a7");
    look.gapBelowInfo = 10;
    look.submitStyle = QStringLiteral("user");
    look.indicatorHidden = false;
    look.placeholder = QString::fromUtf8("请输入验证码");
    return look;
}

void JRCaptchaEntryScreen::buildEntryLayout(const Look &look)
{
    // The look is kept because layoutSubviews reads its offsets on every relayout, not just this
    // once.
    m_look = look;
    m_infoLabel = new QLabel(this);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    m_infoLabel->setFont(appFont(look.infoPixelSize));
    m_infoLabel->setStyleSheet(QStringLiteral("color: #%1; background: transparent;").arg(look.infoColor));
    // The 52-point panel holds the code field and the countdown label side by side; its position
    // here is replaced by layoutSubviews.
    m_panel = addPanel(this, 0, 52);
    m_captchaFieldView = addFormField(m_panel, 1, look.placeholder);
    m_captchaFieldView->setObjectName(QStringLiteral("captchaFieldView"));
    m_captchaFieldView->setIndicatorHidden(look.indicatorHidden);
    m_timerLable = new QLabel(m_panel);
    m_timerLable->setObjectName(QStringLiteral("timerLable"));
    m_timerLable->setAlignment(Qt::AlignCenter);
    m_timerLable->setFont(appFont(16));
    m_timerLable->setAutoFillBackground(true);
    m_timerLable->setStyleSheet(QStringLiteral("background: white; color: #63666b;"));
    m_submitBtn = addButton(this, QString::fromUtf8("提交验证码"), look.submitStyle);
    m_submitBtn->setObjectName(QStringLiteral("submitBtn"));
    connect(m_submitBtn, &QPushButton::clicked, this, [this] { submitCode(); });
    m_captchaFieldView->setReturnButton(m_submitBtn);
    m_promptLabel = new QLabel(QString::fromUtf8("没有收到验证码"), this);
    m_promptLabel->setFont(appFont(17));
    m_promptLabel->setStyleSheet(QStringLiteral("color: #63666b; background: transparent;"));
    m_resendBtn = addLinkButton(this, QString::fromUtf8("重新发送"), colorWithHexString(QStringLiteral("2551a7")), 17);
    m_resendBtn->setObjectName(QStringLiteral("resendBtn"));
    // Resend calls the virtual getCode, so each page's own request path runs.
    connect(m_resendBtn, &QPushButton::clicked, this, [this] { getCode(); });
    // Widgets are created only now, so any earlier layoutSubviews call returned early; this one
    // places them.
    layoutSubviews();
}

void JRCaptchaEntryScreen::setInfoText(const QString &text)
{
    if (m_infoLabel)
        m_infoLabel->setText(text);
}

void JRCaptchaEntryScreen::layoutSubviews()
{
    // Before buildEntryLayout the panel does not exist, so relayouts then do nothing.
    if (!m_panel)
        return;
    const QRect form = formRect();
    const int x0 = form.x(), w = form.width();
    // A negative width is taken from the form width: with the default -30 and a form 320 wide, the
    // info line is 290 wide.
    const int infoWidth = m_look.infoWidth < 0 ? w + m_look.infoWidth : m_look.infoWidth;
    m_infoLabel->setGeometry(x0 + m_look.infoX, m_look.infoY, infoWidth, 30);
    // The panel sits under the 30-point info line plus the gap: default look 18+30+15=63,
    // changeLook 15+30+10=55.
    const int panelY = m_look.infoY + 30 + m_look.gapBelowInfo;
    m_panel->setGeometry(x0, panelY, w, 52);
    // The field is at most 280 wide and leaves at least 80 for the countdown: w=320 gives 240 and
    // 80, w=400 gives 280 and 120.
    const int fieldWidth = qMin(280, w - 80);
    m_captchaFieldView->setGeometry(0, 1, fieldWidth, 50);
    m_timerLable->setGeometry(fieldWidth, 1, w - fieldWidth, 50);
    // With the default look the submit button starts at 63+52+15=130.
    const int submitY = panelY + 52 + 15;
    m_submitBtn->setGeometry(x0 + 10, submitY, w - 20, 45);
    m_promptLabel->adjustSize();
    m_promptLabel->move(x0 + 60, submitY + 45 + 30);
    // The resend link starts one point past the prompt's right edge, so it follows the prompt text
    // whatever width adjustSize gave it.
    m_resendBtn->setGeometry(m_promptLabel->geometry().right() + 1, submitY + 45 + 27, 80, 25);
    // Only a link button that has an "underline" child gets it resized.
    if (auto *line = m_resendBtn->findChild<QWidget *>(QStringLiteral("underline")))
        line->setGeometry(5, 20, 70, 1);
}

void JRCaptchaEntryScreen::startTimer()
{
    // A running timer is stopped and scheduled for deletion first, so two countdowns never write
    // the same label.
    if (m_timer) {
        m_timer->stopGCDTimer();
        m_timer->deleteLater();
    }
    // The callback can fire after the page is destroyed; the QPointer makes it return then.
    QPointer<JRCaptchaEntryScreen> self(this);
    m_timer = GCDTimer::startDCDTimerBlock(
        [self](bool finished, const QString &title) {
            if (!self)
                return;
            // While running, the label shows the timer's title; at the end it is cleared and
            // resend comes back.
            self->m_timerLable->setText(finished ? QString() : title);
            self->m_resendBtn->setEnabled(finished);
        },
        this);
    // Resend is turned off at once rather than on the timer's first tick.
    m_timer->setTimeout(60);
    m_resendBtn->setEnabled(false);
}

void JRCaptchaEntryScreen::stopTimer()
{
    // The timer is stopped but not deleted, and the label keeps the last text it showed.
    if (m_timer)
        m_timer->stopGCDTimer();
    if (m_resendBtn)
        m_resendBtn->setEnabled(true);
}

void JRCaptchaEntryScreen::requestValueCode(const QString &progressText, const QString &value, SendCall send,
                                            std::function<void(const HUDHandle &, const jr::WebServiceResult &)> onFailure)
{
    // The countdown starts before the request is sent, so resend is already off while the reply is
    // pending.
    startTimer();
    const HUDHandle hud = showProgressHUD(this, progressText);
    QPointer<JRCaptchaEntryScreen> self(this);
    const JRUserTurn turn = JRUserTurn::now();
    (AFWebServiceClient::sharedClient()->*send)(value, [self, hud, turn, onFailure](const jr::WebServiceResult &r) {
        if (!self || turnIsOver(turn, hud))
            return;
        const jr::ChangeOutcome outcome = jr::changeOutcome(r);
        if (outcome == jr::ChangeOutcome::Unknown) {
            // The countdown goes on: the code may be on its way.
            showCodeMaybeSent(hud);
            return;
        }
        if (outcome == jr::ChangeOutcome::Refused) {
            // A refusal stops the countdown and gives resend back before the page's own failure
            // handling runs.
            self->stopTimer();
            onFailure(hud, r);
            return;
        }
        // On success the countdown keeps running and will enable resend when it ends.
        self->m_resendBtn->setEnabled(false);
        showTextHUD(hud, QString::fromUtf8("获取验证成功"), [] {}, ResultStep::Stays);
    });
}

void JRCaptchaEntryScreen::bindValue(const QString &noNetworkText, const QString &value, BindCall bind,
                                     const QString &field)
{
    // When codeReady fails, nothing is sent and no progress HUD appears.
    if (!codeReady(this, m_captchaFieldView, noNetworkText))
        return;
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("正在修改"));
    QPointer<JRCaptchaEntryScreen> self(this);
    // Returning to the root is skipped if the page is gone or no longer has a navigation
    // controller.
    auto leave = [self] {
        if (self && self->navigationController())
            self->navigationController()->popToRootViewControllerAnimated(true);
    };
    // The user id and typed code are read now, so later edits to the field do not change what is
    // sent.
    const QString userId = JRCenterInfo::sharedInstance().UserId();
    const QString code = m_captchaFieldView->textField()->text();
    // The reply is taken even when the page is gone: the user keeps the new value.
    sendProfileChange(hud, this, userId, field, value, [bind, userId, value, code](jr::WebServiceCompletion reply) {
        (AFWebServiceClient::sharedClient()->*bind)(userId, value, code, std::move(reply));
    }, leave, {});
}

// ---- registration ------------------------------------------------------------

JRCaptchaViewController::JRCaptchaViewController(QWidget *parent) : JRCaptchaEntryScreen(parent)
{
    setTitle(QString::fromUtf8("注册"));
}

void JRCaptchaViewController::viewDidLoad()
{
    JRCaptchaEntryScreen::viewDidLoad();
    Look look;
    look.placeholder = QString::fromUtf8("请输入您收到的验证码");
    buildEntryLayout(look);
    // The info text is built only here, so the phone number must be set with updatePhoneNumber
    // before the view loads.
    setInfoText(QString::fromUtf8("验证码已发送至：%1").arg(m_phoneStr));
    setAppearFocus(m_captchaFieldView->textField());
    // This page asks for the code as soon as it loads.
    getCode();
}

void JRCaptchaViewController::getCode()
{
    // Unlike requestValueCode, the countdown starts only when the reply comes back; until then
    // only resend is off.
    m_resendBtn->setEnabled(false);
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("获取验证码"));
    QPointer<JRCaptchaViewController> self(this);
    AFWebServiceClient::sharedClient()->smsSendWithPhoneNumber_RegisterUser(m_phoneStr, [self, hud](const jr::WebServiceResult &r) {
        if (!self)
            return;
        const jr::ChangeOutcome outcome = jr::changeOutcome(r);
        if (outcome == jr::ChangeOutcome::Unknown) {
            self->startTimer();
            showCodeMaybeSent(hud);
            return;
        }
        if (outcome == jr::ChangeOutcome::Refused) {
            // A refusal gives resend back at once, since no countdown was started.
            self->m_resendBtn->setEnabled(true);
            showPhoneCodeFailure(hud, self, r);
            return;
        }
        self->startTimer();
        showTextHUD(hud, QString::fromUtf8("获取验证成功"), [] {}, ResultStep::Stays);
    });
}

void JRCaptchaViewController::submitCode()
{
    if (!codeReady(this, m_captchaFieldView, QString::fromUtf8(kNoNetwork)))
        return;
    const QString code = m_captchaFieldView->textField()->text();
    // Without a navigation controller the typed code goes nowhere.
    if (auto *nav = navigationController()) {
        auto *next = new JRRegistrInfoViewController;
        nav->pushViewController(next, true);
        // The next page is pushed first and gets the number and code afterwards.
        next->updatePhoneNumber(m_phoneStr, code);
    }
}

// ---- recovery by user name ---------------------------------------------------

JRFCaptchaController::JRFCaptchaController(QWidget *parent) : JRCaptchaEntryScreen(parent)
{
    setTitle(QString::fromUtf8("忘记密码"));
}

void JRFCaptchaController::setUserName(const QString &userName, const QString &phoneNumber)
{
    m_userName = userName;
    m_phoneStr = phoneNumber;
    // If this runs before the view loads, the info label does not exist yet and nothing is shown;
    // viewDidLoad sets the same text again.
    setInfoText(QString::fromUtf8("验证码已发送至：%1").arg(m_phoneStr));
}

void JRFCaptchaController::viewDidLoad()
{
    JRCaptchaEntryScreen::viewDidLoad();
    Look look;
    look.infoX = 15;
    look.infoY = 15;
    look.infoWidth = 290;
    // Font size 18 here instead of the default 20.
    look.infoPixelSize = 18;
    look.infoColor = QStringLiteral("2551a7");
    look.placeholder = QString::fromUtf8("请输入验证码");
    buildEntryLayout(look);
    setInfoText(QString::fromUtf8("验证码已发送至：%1").arg(m_phoneStr));
    // The code went out before this page opened.
    startTimer();
}

void JRFCaptchaController::getCode()
{
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("正在获取验证码"));
    m_resendBtn->setEnabled(false);
    QPointer<JRFCaptchaController> self(this);
    AFWebServiceClient::sharedClient()->smsSendWithUsername(m_userName, [self, hud](const jr::WebServiceResult &r) {
        if (!self)
            return;
        const jr::ChangeOutcome outcome = jr::changeOutcome(r);
        if (outcome == jr::ChangeOutcome::Unknown) {
            self->startTimer();
            showCodeMaybeSent(hud);
            return;
        }
        if (outcome == jr::ChangeOutcome::Refused) {
            self->m_resendBtn->setEnabled(true);
            // The failure text comes from the reply, with "获取验证码失败" as the fallback.
            showTextHUD(hud, r.displayMessage(QString::fromUtf8("获取验证码失败")), [] {}, ResultStep::Stays);
            return;
        }
        self->startTimer();
        showTextHUD(hud, QString::fromUtf8("获取验证成功"), [] {}, ResultStep::Stays);
    });
}

void JRFCaptchaController::submitCode()
{
    if (!codeReady(this, m_captchaFieldView, QString::fromUtf8(kNoNetwork)))
        return;
    const QString code = m_captchaFieldView->textField()->text();
    if (auto *nav = navigationController()) {
        auto *next = new JRFixPasswordController;
        nav->pushViewController(next, true);
        next->setUserName(m_userName, code);
    }
}

// ---- phone change ------------------------------------------------------------

JRPhoneCaptchaController::JRPhoneCaptchaController(QWidget *parent) : JRCaptchaEntryScreen(parent)
{
    setTitle(QString::fromUtf8("修改手机号码"));
}

void JRPhoneCaptchaController::viewDidLoad()
{
    JRCaptchaEntryScreen::viewDidLoad();
    // Loading does not ask for a code; setPhoneStr does.
    buildEntryLayout(changeLook());
    setInfoText(QString::fromUtf8("验证码已发送至您的手机"));
}

void JRPhoneCaptchaController::setPhoneStr(const QString &phone)
{
    m_phoneStr = phone;
    // Building the view first ensures the countdown label and resend button exist before getCode's
    // request path uses them.
    loadViewIfNeeded();
    getCode();
}

void JRPhoneCaptchaController::getCode()
{
    requestValueCode(QString::fromUtf8("获取验证码"), m_phoneStr, &AFWebServiceClient::smsSendWithPhoneNumber,
                     [this](const HUDHandle &hud, const jr::WebServiceResult &r) {
                         // A failure clears the countdown label here; the e-mail page leaves it.
                         m_timerLable->clear();
                         showPhoneCodeFailure(hud, this, r);
                     });
}

void JRPhoneCaptchaController::submitCode()
{
    // On success the new number is stored in the profile's "Mobile" field.
    bindValue(QString::fromUtf8("请检查网络"), m_phoneStr, &AFWebServiceClient::isBindMobileWithUserId,
              QStringLiteral("Mobile"));
}

// ---- e-mail change -----------------------------------------------------------

JREmailCaptchaController::JREmailCaptchaController(QWidget *parent) : JRCaptchaEntryScreen(parent) {}

void JREmailCaptchaController::viewDidLoad()
{
    JRCaptchaEntryScreen::viewDidLoad();
    buildEntryLayout(changeLook());
    setInfoText(QString::fromUtf8("验证码已发送至您的邮箱"));
    // The request runs on load, so setEmailStr must be called before the view loads.
    getCode();
}

void JREmailCaptchaController::getCode()
{
    // On a failure the label keeps the last second it showed.
    requestValueCode(QString::fromUtf8("获取邮箱验证码"), m_emailStr, &AFWebServiceClient::mailSendWithEmail,
                     [](const HUDHandle &hud, const jr::WebServiceResult &r) {
                         showTextHUD(hud, r.failureMessage(QString::fromUtf8("获取验证码失败")), [] {}, ResultStep::Stays);
                     });
}

void JREmailCaptchaController::submitCode()
{
    // On success the new address is stored in the profile's "Email" field.
    bindValue(QString::fromUtf8("无网络，请连接网络后重试"), m_emailStr, &AFWebServiceClient::bindEmailWithUserId,
              QStringLiteral("Email"));
}
