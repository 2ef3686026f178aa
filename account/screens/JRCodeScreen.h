#pragma once

#include "ui/widgets/JRBaseController.h"

#include <QPointer>

#include "account/screens/JRCodeButtonMachine.h"
#include "ui/views/JRFormField.h"
#include <QPushButton>

// The common frame of the screens that ask for a code and then take it: the grey
// band with the input field and, in the same place, the hidden code field, and the
// code button under it. The recovery and the phone and e-mail changes build on it.
class JRCodeScreen : public JRBaseController {
    Q_OBJECT
public:
    explicit JRCodeScreen(QWidget *parent = nullptr);
    ~JRCodeScreen() override;

    JRFormField *inputField() const { return m_inputField; }
    JRFormField *codeField() const { return m_codeField; }
    QPushButton *captchaBtn() const { return m_captchaBtn; }
    JRCodeButtonMachine *machine() const { return m_machine; }

    // The code-sent step: the input field goes, the code field takes the focus.
    virtual void registerCodeSuccess();

protected:
    // Builds the band, fields and button; the screen sets the texts afterwards.
    void buildCodeLayout(const QString &inputPlaceholder, const QString &codePlaceholder, int buttonHeight,
                         bool digitsOnly);
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

    // A failed request or submit: the server's text, else the screen's own fixed text.
    static QString failureText(const QString &serverText, const QString &fallback);

    QPointer<QWidget> m_panel;
    QPointer<JRFormField> m_inputField;
    QPointer<JRFormField> m_codeField;
    QPointer<QPushButton> m_captchaBtn;
    QPointer<JRCodeButtonMachine> m_machine;
    int m_buttonHeight = 45;
};
