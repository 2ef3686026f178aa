/*
 * Declares registration step 2. The accessors expose the four form fields and the button.
 * updatePhoneNumber brings in step 1's phone number and code, and registered runs the submission.
 */
#pragma once

#include "account/screens/JRAccountScreen.h"

#include <QPointer>

#include "ui/views/JRFormField.h"
#include <QPushButton>

// Registration step 2 "注册": user name, password twice and e-mail; sends them with
// the phone number and code of step 1 and logs the new user in.
class JRRegistrInfoViewController : public JRAccountScreen {
    Q_OBJECT
public:
    explicit JRRegistrInfoViewController(QWidget *parent = nullptr);
    ~JRRegistrInfoViewController() override;

    // Step 1 calls this right after pushing this screen. The values go out unchanged with
    // registered's request.
    void updatePhoneNumber(const QString &phoneNumber, const QString &code);
    QString phoneNumber() const { return m_phoneNumber; }
    QString code() const { return m_code; }

    JRFormTextField *userNameFieldView() const { return m_userNameFieldView; }
    JRFormTextField *passwordFieldView() const { return m_passwordFieldView; }
    JRFormTextField *repeatpasswordFieldView() const { return m_repeatpasswordFieldView; }
    JRFormTextField *emailFieldView() const { return m_emailFieldView; }
    QPushButton *registrBtn() const { return m_registrBtn; }

    // Connected to the 注册 button in viewDidLoad.
    void registered();

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void layoutSubviews() override;

private:
    // Both stay empty until updatePhoneNumber is called.
    QString m_phoneNumber;
    QString m_code;
    // The widget pointers stay null until viewDidLoad, and layoutSubviews returns while
    // m_scrollView is null.
    QPointer<QWidget> m_scrollView;
    QPointer<QWidget> m_panel;
    QPointer<JRFormTextField> m_userNameFieldView;
    QPointer<JRFormTextField> m_passwordFieldView;
    QPointer<JRFormTextField> m_repeatpasswordFieldView;
    QPointer<JRFormTextField> m_emailFieldView;
    QPointer<QPushButton> m_registrBtn;
};
