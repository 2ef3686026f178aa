/*
 * Drives the code button from its own title. tap() dispatches on the text to onRequest or
 * onSubmit, and beginRequest and endRequest bracket a network call. startCountdown switches to
 * submitting and runs a timer whose ticks rewrite the title. Edits in the code field stop that
 * timer and choose between submitting and asking again. Screens set the hooks after construction.
 */
#include "account/screens/JRCodeButtonMachine.h"

#include "account/screens/JRAccountKit.h"
#include "ui/core/GCDTimer.h"

#include <QAbstractButton>
#include <QLineEdit>

QString JRCodeButtonMachine::requestTitle() { return QString::fromUtf8("获取验证码"); }
QString JRCodeButtonMachine::submitTitle() { return QString::fromUtf8("提交验证码"); }
QString JRCodeButtonMachine::rerequestTitle() { return QString::fromUtf8("重新获取验证码"); }

JRCodeButtonMachine::JRCodeButtonMachine(QAbstractButton *button, QLineEdit *codeField, QObject *parent)
    : QObject(parent), m_button(button), m_codeField(codeField)
{
    if (m_button) {
        m_button->setText(requestTitle());
        connect(m_button, &QAbstractButton::clicked, this, [this] { tap(); });
    }
}

JRCodeButtonMachine::~JRCodeButtonMachine()
{
    // The timer is stopped here so no tick reaches the button after the machine is gone.
    if (m_timer)
        m_timer->stopGCDTimer();
}

void JRCodeButtonMachine::tap()
{
    // The flag also blocks direct calls to tap(), which a disabled button alone would not stop.
    if (!m_button || m_requestRunning)
        return;
    if (preTap && !preTap())
        return;
    const QString title = m_button->text();
    if (title == requestTitle() || title == rerequestTitle()) {
        if (onRequest)
            onRequest();
    } else if (title == submitTitle()) {
        if (onSubmit)
            onSubmit();
    }
    // Any other title is the countdown: nothing to do.
}

void JRCodeButtonMachine::beginRequest()
{
    m_requestRunning = true;
    if (m_button)
        m_button->setEnabled(false);
}

void JRCodeButtonMachine::endRequest()
{
    m_requestRunning = false;
    if (m_button)
        m_button->setEnabled(true);
}

bool JRCodeButtonMachine::isCounting() const { return m_timer && m_timer->timeout() > 0; }

void JRCodeButtonMachine::setTitle(const QString &title, const QString &style)
{
    if (!m_button)
        return;
    m_button->setText(title);
    if (!style.isEmpty())
        JRAccountKit::applyStyle(m_button, style);
}

void JRCodeButtonMachine::startCountdown()
{
    if (onCodeSent)
        onCodeSent();
    setTitle(submitTitle());
    if (m_codeField && !m_watching) {
        // Exactly one watch however many codes are asked for.
        connect(m_codeField, &QLineEdit::textChanged, this, &JRCodeButtonMachine::codeTextChanged);
        m_watching = true;
    }
    if (m_timer) {
        // An earlier timer is stopped and dropped, so two countdowns never write the title at the
        // same time.
        m_timer->stopGCDTimer();
        m_timer->deleteLater();
    }
    QPointer<JRCodeButtonMachine> self(this);
    GCDTimer *timer = nullptr;
    timer = GCDTimer::startDCDTimerBlock(
        [self](bool finished, const QString &title) {
            // The timer can tick after this machine was deleted; the guarded pointer skips those
            // ticks.
            if (!self)
                return;
            // When the countdown ends, the button goes back to 提交验证码 in the "user" style.
            if (finished) {
                self->setTitle(title);
                self->setTitle(submitTitle(), QStringLiteral("user"));
            } else {
                self->setTitle(title);
            }
        },
        this);
    timer->setTimeout(kCountdownSeconds);
    m_timer = timer;
}

void JRCodeButtonMachine::codeTextChanged()
{
    if (!m_codeField)
        return;
    // Any edit of the code field ends the countdown. Typing "1" shows 提交验证码; deleting it again
    // shows 重新获取验证码, which a tap turns into a new request.
    if (m_timer)
        m_timer->stopGCDTimer();
    if (m_codeField->text().isEmpty())
        setTitle(rerequestTitle(), QStringLiteral("registr"));
    else
        setTitle(submitTitle(), QStringLiteral("user"));
}
