#pragma once

#include "settings/screens/JRPushedScreen.h"

class JRBarButton;
class JRFormTextField;
class NavBarButtonItem;
class QPushButton;
class QScrollArea;

// The sign-up form of a face-to-face class ("面授班报名"): name, phone,
// occupation and QQ number, the "提交" button and the class's city on the right
// of the bar ("北京" at first), which opens the city picker.
class JRRegistrationController : public JRPushedScreen {
    Q_OBJECT
public:
    explicit JRRegistrationController(QWidget *parent = nullptr);

    JRFormTextField *nameTextField() const { return m_name; }
    JRFormTextField *phoneTextField() const { return m_phone; }
    JRFormTextField *occupationFieldView() const { return m_occupation; }
    JRFormTextField *QQFieldView() const { return m_qq; }
    QPushButton *submitButton() const { return m_submit; }
    JRBarButton *cityButton() const;

    void switchCity(JRBarButton *sender);
    // The form neither checks nor sends what was typed.
    void signUp() {}

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    JRFormTextField *addField(QWidget *container, int y, const QString &placeholder, bool secure, bool line);

    NavBarButtonItem *m_cityItem = nullptr;
    QScrollArea *m_scrollView = nullptr;
    JRFormTextField *m_name = nullptr;
    JRFormTextField *m_phone = nullptr;
    JRFormTextField *m_occupation = nullptr;
    JRFormTextField *m_qq = nullptr;
    QPushButton *m_submit = nullptr;
};
