#pragma once

#include "platform/widgets/AlertView.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QToolButton;

// The form text field: a line edit with a validation indicator (at its left edge, able
// to carry an icon; read as the field's state icon, not a button), an optional separator
// line along its bottom and an alert of its own that shows a validation message as its
// title with one button "Ok" and gives the field the keyboard back when it closes.
class JRFormTextField : public QWidget {
    Q_OBJECT
public:
    explicit JRFormTextField(QWidget *parent = nullptr);
    explicit JRFormTextField(const QRect &frame, QWidget *parent = nullptr);
    ~JRFormTextField() override;

    QLineEdit *textField() const { return m_textField; }

    // The validation indicator.
    QToolButton *leftIndicator() const { return m_indicator; }
    bool isIndicatorHidden() const { return m_indicatorHidden; }
    void setIndicatorHidden(bool hidden);
    // Width of the indicator while the field has the focus / while it has not.
    void setIndicatorWidths(int active, int inactive);
    // Marks the text as failing (red indicator) or passing; an edit of the text makes
    // it unchecked again. A screen reader hears the state: "输入有误", "输入有效", and
    // before any check "未填写" (empty) or "待检查".
    void setValid(bool valid);
    bool isValid() const { return m_check != Check::Failed; }

    bool drawsLine() const { return m_drawsLine; }
    void setDrawsLine(bool on);

    // Return in the field presses `button` once, as a tap would, while it is shown and
    // takes taps: the form's send, or its next step. nullptr: Return does nothing here.
    void setReturnButton(QAbstractButton *button);
    QAbstractButton *returnButton() const { return m_returnButton; }

    // The field's alert (kept for the field's life; shown with showAlert()).
    jr::AlertView *alertView();
    // The message as the alert's title, one button "Ok"; focus back to the field on close.
    void showAlert(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void paintSeparator(QPainter &painter);

private:
    void setup();
    void relayout();
    void updateSpokenState();

    enum class Check { None, Passed, Failed };

    QLineEdit *m_textField = nullptr;
    QToolButton *m_indicator = nullptr;
    bool m_indicatorHidden = false;
    QString m_spokenHint;
    int m_activeWidth = 30;
    int m_inactiveWidth = 30;
    Check m_check = Check::None;
    bool m_drawsLine = false;
    QPointer<jr::AlertView> m_alert;
    QPointer<QAbstractButton> m_returnButton;
    QMetaObject::Connection m_returnConnection;
};

// The app's form field: the form text field that never draws its bottom line.
class JRFormField : public JRFormTextField {
    Q_OBJECT
public:
    explicit JRFormField(QWidget *parent = nullptr);
    explicit JRFormField(const QRect &frame, QWidget *parent = nullptr);

protected:
    void paintSeparator(QPainter &painter) override;
};
