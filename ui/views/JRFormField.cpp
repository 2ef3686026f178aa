#include "ui/views/JRFormField.h"

#include "platform/widgets/AlertView.h"
#include "ui/core/JRColor.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QToolButton>

namespace jr::formfield {

// The validation indicator: a button only to carry its icon. Read as what it is, the
// field's state icon, named by that state, with nothing to press. A class of its own
// in the meta-object system, so that its factory knows it by name.
class FormIndicator final : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
};

} // namespace jr::formfield

namespace {

using jr::formfield::FormIndicator;

// Its name is the state ("输入有误" ...); its description, what the field asks for. An
// image rather than QAccessible::Indicator, which the Linux bridge reads as "unknown".
class FormIndicatorAccessible : public QAccessibleWidget {
public:
    explicit FormIndicatorAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            if (auto *field = qobject_cast<JRFormTextField *>(widget()->parentWidget()))
                return field->textField()->placeholderText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        return s;
    }
    QStringList actionNames() const override { return {}; }
};

// Qt asks every factory about every object whose interface is first wanted, the web
// engine's own among them: its view's parts are built without C++ type information, and
// a dynamic_cast on one reads a null type and crashes. The class name Qt hands over
// comes from the meta-object, which every QObject has, so it alone decides.
QAccessibleInterface *indicatorFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String(FormIndicator::staticMetaObject.className()))
        return nullptr;
    return new FormIndicatorAccessible(static_cast<FormIndicator *>(object));
}

} // namespace

JRFormTextField::JRFormTextField(QWidget *parent) : QWidget(parent)
{
    setup();
}

JRFormTextField::JRFormTextField(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    setup();
}

JRFormTextField::~JRFormTextField()
{
    if (m_alert) {
        if (m_alert->isShowing())
            m_alert->setDeleteWhenDismissed(true); // goes once the user closes it
        else
            delete m_alert.data();
    }
}

void JRFormTextField::setup()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Asked before the widgets' own factory, which is installed when the application is.
    static const bool installed = [] {
        QAccessible::installFactory(indicatorFactory);
        return true;
    }();
    Q_UNUSED(installed);
    m_indicator = new FormIndicator(this);
    m_indicator->setAutoRaise(true);
    m_indicator->setFocusPolicy(Qt::NoFocus);
    m_indicator->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));

    m_textField = new QLineEdit(this);
    m_textField->setFrame(false);
    m_textField->installEventFilter(this);
    connect(m_textField, &QLineEdit::textEdited, this, [this] {
        // What the user checked is no longer what is there.
        if (m_check != Check::None) {
            m_check = Check::None;
            m_indicator->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        }
        updateSpokenState();
    });
    connect(m_textField, &QLineEdit::textChanged, this, [this] { updateSpokenState(); });
    updateSpokenState();
    setFocusProxy(m_textField);
    relayout();
}

void JRFormTextField::setIndicatorHidden(bool hidden)
{
    m_indicatorHidden = hidden;
    m_indicator->setVisible(!hidden);
    relayout();
}

void JRFormTextField::setIndicatorWidths(int active, int inactive)
{
    m_activeWidth = qMax(0, active);
    m_inactiveWidth = qMax(0, inactive);
    relayout();
}

void JRFormTextField::setValid(bool valid)
{
    m_check = valid ? Check::Passed : Check::Failed;
    m_indicator->setStyleSheet(valid ? QStringLiteral("QToolButton { border: none; background: transparent; }")
                                     : QStringLiteral("QToolButton { border: none; background: transparent; "
                                                      "border-left: 3px solid #d9534f; }"));
    updateSpokenState();
}

void JRFormTextField::updateSpokenState()
{
    // The red bar is painted; a screen reader says it in words, and says nothing
    // passed that was never checked (an empty field above all).
    QString state;
    if (m_check == Check::Failed)
        state = QStringLiteral("输入有误");
    else if (m_textField->text().isEmpty())
        state = QStringLiteral("未填写");
    else if (m_check == Check::Passed)
        state = QStringLiteral("输入有效");
    else
        state = QStringLiteral("待检查");
    m_indicator->setAccessibleName(state);
}

void JRFormTextField::setReturnButton(QAbstractButton *button)
{
    disconnect(m_returnConnection);
    m_returnButton = button;
    if (!button)
        return;
    m_returnConnection = connect(m_textField, &QLineEdit::returnPressed, button, [this] {
        // The button's own press, so what it refuses (hidden, disabled during its request) Return refuses too.
        if (m_returnButton && m_returnButton->isVisible() && m_returnButton->isEnabled())
            m_returnButton->click();
    });
}

void JRFormTextField::setDrawsLine(bool on)
{
    m_drawsLine = on;
    update();
}

jr::AlertView *JRFormTextField::alertView()
{
    if (!m_alert) {
        QPointer<JRFormTextField> self(this);
        auto *alert = new jr::AlertView(QString(), QString(), QStringLiteral("Ok"), {}, [self](jr::AlertView *, int) {
            if (self) {
                self->m_textField->setFocus(Qt::OtherFocusReason);
                self->m_textField->activateWindow();
            }
        });
        alert->setDeleteWhenDismissed(false);
        m_alert = alert;
    }
    return m_alert;
}

void JRFormTextField::showAlert(const QString &message)
{
    jr::AlertView *alert = alertView();
    alert->setTitle(message);
    if (!alert->isShowing())
        alert->showInView(this);
}

void JRFormTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool JRFormTextField::eventFilter(QObject *watched, QEvent *event)
{
    // The field is read by its hint ("请输入用户名" …) unless a screen named it.
    if (watched == m_textField && (event->type() == QEvent::Show || event->type() == QEvent::FocusIn)
        && (m_textField->accessibleName().isEmpty() || m_textField->accessibleName() == m_spokenHint)) {
        m_spokenHint = m_textField->placeholderText();
        m_textField->setAccessibleName(m_spokenHint);
    }
    if (watched == m_textField && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        relayout();
    return QWidget::eventFilter(watched, event);
}

void JRFormTextField::relayout()
{
    if (!m_textField)
        return;
    const int indicatorWidth = m_indicatorHidden ? 0 : (m_textField->hasFocus() ? m_activeWidth : m_inactiveWidth);
    m_indicator->setGeometry(0, 0, indicatorWidth, height());
    const int left = indicatorWidth > 0 ? indicatorWidth : 10;
    // One point short of the bottom, where the separator goes.
    m_textField->setGeometry(left, 0, qMax(0, width() - left - 10), qMax(0, height() - 1));
}

void JRFormTextField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSeparator(p);
}

void JRFormTextField::paintSeparator(QPainter &p)
{
    if (!m_drawsLine)
        return;
    p.fillRect(QRectF(0, height() - 1, width(), 1), colorWithHexString(QStringLiteral("dddddd")));
}

JRFormField::JRFormField(QWidget *parent) : JRFormTextField(parent) {}

JRFormField::JRFormField(const QRect &frame, QWidget *parent) : JRFormTextField(frame, parent) {}

void JRFormField::paintSeparator(QPainter &)
{
    // Never a bottom line, whatever drawsLine says.
}

#include "JRFormField.moc"
