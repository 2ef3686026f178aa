#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "ui/core/GCDTimer.h"
class QAbstractButton;
class QLineEdit;

// The verification-code button whose title is its state: "获取验证码" asks for a
// code, "%.2d秒" counts 60 seconds down after a code was sent, "提交验证码" submits
// the typed code, "重新获取验证码" asks again once the code field was emptied.
//
// The countdown belongs to the screen that owns the machine and ends with it; the
// reaction to typing follows only this machine's own code field. While a request
// runs the button takes no taps, so one tap sends one code.
class JRCodeButtonMachine : public QObject {
    Q_OBJECT
public:
    static QString requestTitle();   // "获取验证码"
    static QString submitTitle();    // "提交验证码"
    static QString rerequestTitle(); // "重新获取验证码"
    static constexpr int kCountdownSeconds = 60;

    JRCodeButtonMachine(QAbstractButton *button, QLineEdit *codeField, QObject *parent);
    ~JRCodeButtonMachine() override;

    // Run before the dispatch on every tap; answering false ends the tap (the
    // registration's network check, which comes first in every state).
    std::function<bool()> preTap;
    std::function<void()> onRequest;
    std::function<void()> onSubmit;
    // The screen's code-sent step (hide the input, show the code field, focus it).
    std::function<void()> onCodeSent;

    // The button's action: does what the title says.
    void tap();

    void beginRequest();
    void endRequest();
    bool isRequestRunning() const { return m_requestRunning; }

    // The code-sent sequence: the screen's step, the title "提交验证码", the watch
    // on the code field and a fresh 60-second countdown.
    void startCountdown();
    GCDTimer *timer() const { return m_timer; }
    bool isCounting() const;

    QAbstractButton *button() const { return m_button; }

private:
    void codeTextChanged();
    void setTitle(const QString &title, const QString &style = {});

    QPointer<QAbstractButton> m_button;
    QPointer<QLineEdit> m_codeField;
    QPointer<GCDTimer> m_timer;
    bool m_requestRunning = false;
    bool m_watching = false;
};
