#pragma once

#include "account/screens/JRAccountScreen.h"

#include <QPointer>
#include <functional>

#include "ui/views/JRFormField.h"
#include <QPushButton>

// The editor of the nickname (state 0, "昵称") or the full name (state 1, "姓名"):
// one field and "保存" on the bar; saving sends the profile with the edited value.
class JRChangeUserInfoController : public JRAccountScreen {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 50;

    JRChangeUserInfoController(int changeState, std::function<void()> block, QWidget *parent = nullptr);

    QString str() const { return m_str; }
    void setStr(const QString &str) { m_str = str; }
    int changeState() const { return m_state; }

    JRFormTextField *contentView() const { return m_contentView; }
    QPushButton *saveButton() const { return m_saveButton; }

    void saveInfo();

protected:
    void viewDidLoad() override;
    void layoutSubviews() override;

private:
    void enforceLimit();

    int m_state = 0;
    std::function<void()> m_block;
    QString m_str;
    QPointer<QWidget> m_panel;
    QPointer<JRFormTextField> m_contentView;
    QPointer<QPushButton> m_saveButton;
};
