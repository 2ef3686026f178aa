#pragma once

#include "account/screens/JRAccountScreen.h"

#include <QPointer>
#include <functional>

#include "net/AFWebServiceClient.h"
#include "ui/core/GCDTimer.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRHUDManager.h"
#include <QLabel>
#include <QPushButton>

// The earlier code-entry pages: a line naming where the code went, the code field
// with a countdown label beside it, "提交验证码", and "没有收到验证码 / 重新发送",
// which is disabled while the countdown runs. The concrete pages differ in how
// they ask for a code and what submitting does.
class JRCenterInfo;

class JRCaptchaEntryScreen : public JRAccountScreen {
    Q_OBJECT
public:
    explicit JRCaptchaEntryScreen(QWidget *parent = nullptr);
    ~JRCaptchaEntryScreen() override;

    QLabel *infoLabel() const { return m_infoLabel; }
    JRFormField *captchaFieldView() const { return m_captchaFieldView; }
    QLabel *timerLable() const { return m_timerLable; }
    QPushButton *submitBtn() const { return m_submitBtn; }
    QPushButton *resendBtn() const { return m_resendBtn; }
    GCDTimer *forgotCaptchaTimer() const { return m_timer; }

    virtual void getCode() = 0;
    virtual void submitCode() = 0;

protected:
    struct Look {
        int infoX = 10, infoY = 18, infoWidth = -30, infoPixelSize = 20; // infoWidth < 0: screen width plus it
        QString infoColor = QStringLiteral("2960ae");
        int gapBelowInfo = 15;
        QString submitStyle = QStringLiteral("registr");
        bool indicatorHidden = true;
        QString placeholder;
    };
    // The look of the phone and e-mail change pages.
    static Look changeLook();
    void buildEntryLayout(const Look &look);
    void setInfoText(const QString &text);
    // A countdown of 60 seconds into the label; "重新发送" waits for its end.
    void startTimer();
    void stopTimer();
    void layoutSubviews() override;

    // The phone and e-mail changes. Asking for a code to `value`: the countdown runs
    // from the tap; a failure stops it and goes to onFailure, a success keeps
    // "重新发送" off and shows "获取验证成功".
    using SendCall = void (AFWebServiceClient::*)(const QString &, AFWebServiceClient::WebServiceCompletion);
    void requestValueCode(const QString &progressText, const QString &value, SendCall send,
                          std::function<void(const JRHUDManager::Handle &, const jr::WebServiceResult &)> onFailure);
    // Binding `value` with the typed code to the user (the network and the code
    // checked first); a success stores the value in the profile's `field` and returns
    // to the first screen.
    using BindCall = void (AFWebServiceClient::*)(const QString &, const QString &, const QString &,
                                                  AFWebServiceClient::WebServiceCompletion);
    void bindValue(const QString &noNetworkText, const QString &value, BindCall bind, const QString &field);

    Look m_look;
    QPointer<QLabel> m_infoLabel;
    QPointer<QWidget> m_panel;
    QPointer<JRFormField> m_captchaFieldView;
    QPointer<QLabel> m_timerLable;
    QPointer<QPushButton> m_submitBtn;
    QPointer<QLabel> m_promptLabel;
    QPointer<QPushButton> m_resendBtn;
    QPointer<GCDTimer> m_timer;
};

// Registration by code page: the code was sent to a phone number given beforehand.
class JRCaptchaViewController : public JRCaptchaEntryScreen {
    Q_OBJECT
public:
    explicit JRCaptchaViewController(QWidget *parent = nullptr);
    void updatePhoneNumber(const QString &phone) { m_phoneStr = phone; }
    QString phoneStr() const { return m_phoneStr; }
    void getCode() override;
    void submitCode() override;

protected:
    void viewDidLoad() override;

private:
    QString m_phoneStr;
};

// Recovery by user name: the code counts as sent when the page opens.
class JRFCaptchaController : public JRCaptchaEntryScreen {
    Q_OBJECT
public:
    explicit JRFCaptchaController(QWidget *parent = nullptr);
    void setUserName(const QString &userName, const QString &phoneNumber);
    QString userName() const { return m_userName; }
    void getCode() override;
    void submitCode() override;

protected:
    void viewDidLoad() override;

private:
    QString m_userName;
    QString m_phoneStr;
};

// Phone change by code: setting the number asks for a code at once.
class JRPhoneCaptchaController : public JRCaptchaEntryScreen {
    Q_OBJECT
public:
    explicit JRPhoneCaptchaController(QWidget *parent = nullptr);
    void setPhoneStr(const QString &phone);
    QString phoneStr() const { return m_phoneStr; }
    void getCode() override;
    void submitCode() override;

protected:
    void viewDidLoad() override;

private:
    QString m_phoneStr;
};

// E-mail change by code: the page asks for a code when it loads.
class JREmailCaptchaController : public JRCaptchaEntryScreen {
    Q_OBJECT
public:
    explicit JREmailCaptchaController(QWidget *parent = nullptr);
    void setEmailStr(const QString &email) { m_emailStr = email; }
    QString emailStr() const { return m_emailStr; }
    void getCode() override;
    void submitCode() override;

protected:
    void viewDidLoad() override;

private:
    QString m_emailStr;
};
