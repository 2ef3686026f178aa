#include "account/screens/JRCodeScreen.h"

#include "account/screens/JRAccountKit.h"
#include "account/screens/JRCodeButtonMachine.h"
#include "platform/widgets/NavigationController.h"
#include "ui/views/JRFormField.h"

#include <QLineEdit>
#include <QPushButton>

using namespace JRAccountKit;

JRCodeScreen::JRCodeScreen(QWidget *parent) : JRBaseController(parent) {}

JRCodeScreen::~JRCodeScreen() = default;

void JRCodeScreen::buildCodeLayout(const QString &inputPlaceholder, const QString &codePlaceholder, int buttonHeight,
                                   bool digitsOnly)
{
    m_buttonHeight = buttonHeight;
    m_panel = addPanel(this, 13, 52);
    m_inputField = addFormField(m_panel, 1, inputPlaceholder);
    m_inputField->setObjectName(QStringLiteral("inputField"));
    m_inputField->setIndicatorHidden(true);
    if (digitsOnly)
        m_inputField->textField()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_codeField = addFormField(m_panel, 1, codePlaceholder);
    m_codeField->setObjectName(QStringLiteral("codeField"));
    m_codeField->setIndicatorHidden(true);
    m_codeField->hide();
    m_captchaBtn = addButton(this, QString(), QStringLiteral("registr"));
    m_captchaBtn->setObjectName(QStringLiteral("captchaBtn"));
    m_machine = new JRCodeButtonMachine(m_captchaBtn, m_codeField->textField(), this);
    m_machine->onCodeSent = [this] { registerCodeSuccess(); };
    connect(m_codeField->textField(), &QLineEdit::returnPressed, this, [this] { m_machine->tap(); });
    resizeEvent(nullptr);
    m_inputField->textField()->setFocus();
}

void JRCodeScreen::resizeEvent(QResizeEvent *event)
{
    if (event)
        JRBaseController::resizeEvent(event);
    if (!m_panel)
        return;
    const int w = width();
    m_panel->setGeometry(0, 13, w, 52);
    m_inputField->setGeometry(0, 1, w, 50);
    m_codeField->setGeometry(0, 1, w, 50);
    m_captchaBtn->setGeometry(10, 80, w - 20, m_buttonHeight);
}

void JRCodeScreen::registerCodeSuccess()
{
    m_inputField->hide();
    m_codeField->show();
    m_captchaBtn->setText(JRCodeButtonMachine::submitTitle());
    m_codeField->textField()->setFocus();
}

void JRCodeScreen::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

void JRCodeScreen::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

QString JRCodeScreen::failureText(const QString &serverText, const QString &fallback)
{
    return serverText.isEmpty() ? fallback : serverText;
}
