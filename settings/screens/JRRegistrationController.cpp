/*
 * Builds the face-to-face sign-up form: four 50 px fields in a grey container with a submit button
 * below, inside a scrolling table. The controller filters the viewport's resizes, stretching
 * container, fields and button to its width. It also filters each field's line edit, moving focus
 * down on Return. The city button in the bar pushes a city picker, and the value it sends back
 * through ObjectChannel becomes the button's new title.
 */
#include "settings/screens/JRRegistrationController.h"

#include "settings/screens/JRCityListViewController.h"
#include "ui/core/JRColor.h"
#include "ui/core/ObjectChannel.h"
#include "ui/views/JRButtonStyles.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRBarButton.h"
#include "ui/widgets/NavBarButtonItem.h"
#include "settings/screens/JRTableView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The lambda looks up cityButton() at click time, so it acts on whatever button the item holds
// then.
JRRegistrationController::JRRegistrationController(QWidget *parent) : JRPushedScreen(parent)
{
    setTitle(QString::fromUtf8("面授班报名"));
    m_cityItem = jr::navitem::setRightItemWithTitle(navigationItem(), this, [this] { switchCity(cityButton()); },
                                                    QString::fromUtf8("北京"));
    if (JRBarButton *city = cityButton()) {
        city->setAccessibleName(QString::fromUtf8("选择城市"));
        city->setAccessibleDescription(city->title(JRBarButton::Normal));
        city->setToolTip(QString::fromUtf8("选择城市"));
    }
}

JRBarButton *JRRegistrationController::cityButton() const
{
    return m_cityItem ? m_cityItem->button() : nullptr;
}

// Installs this controller as the line edit's event filter so eventFilter sees its Return keys;
// secure switches the field to password echo.
JRFormTextField *JRRegistrationController::addField(QWidget *container, int y, const QString &placeholder, bool secure,
                                                    bool line)
{
    auto *field = new JRFormTextField(container);
    field->setGeometry(0, y, container->width(), 50);
    field->setIndicatorHidden(true);
    field->textField()->setPlaceholderText(placeholder);
    field->textField()->setAccessibleName(placeholder);
    if (secure)
        field->textField()->setEchoMode(QLineEdit::Password);
    field->setDrawsLine(line);
    field->setAutoFillBackground(true);
    field->textField()->installEventFilter(this);
    return field;
}

void JRRegistrationController::viewDidLoad()
{
    JRPushedScreen::viewDidLoad();
    auto *content = new QWidget;
    m_scrollView = makeTableView(this, content);
    // 295 = submit top 230 + its height 45 + a 20 px margin, so the scroll area reaches below the
    // button.
    content->setMinimumHeight(230 + 45 + 20);

    auto *container = new QWidget(content);
    container->setObjectName(QStringLiteral("signUpFields"));
    container->setGeometry(0, 13, 320, 202);
    container->setAutoFillBackground(true);
    QPalette pal = container->palette();
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("dddddd")));
    container->setPalette(pal);

    // The fields at y 1, 51, 101 and 151 fill the 202 px container except a 1 px strip at the top
    // and the bottom, where its grey background shows.
    m_name = addField(container, 1, QString::fromUtf8("请输入您的姓名"), false, true);
    m_phone = addField(container, 51, QString::fromUtf8("请输入您的常用电话"), true, true);
    m_occupation = addField(container, 101, QString::fromUtf8("请输入您的职业"), true, true);
    m_qq = addField(container, 151, QString::fromUtf8("请输入您的qq"), true, false);

    m_submit = new QPushButton(QString::fromUtf8("提交"), content);
    m_submit->setGeometry(10, 230, 300, 45);
    JRButtonStyle::registrButtonStyle(m_submit);
    m_submit->setAccessibleName(QString::fromUtf8("提交"));
    connect(m_submit, &QPushButton::clicked, this, &JRRegistrationController::signUp);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollView);
    // The fields follow the window's width.
    m_scrollView->viewport()->installEventFilter(this);
}

// Focus goes to the name field each time the screen is about to show; the check covers a call made
// before the fields exist.
void JRRegistrationController::viewWillAppear(bool animated)
{
    JRPushedScreen::viewWillAppear(animated);
    if (m_name)
        m_name->textField()->setFocus();
}

bool JRRegistrationController::eventFilter(QObject *watched, QEvent *event)
{
    // On a viewport resize the container and fields take the full width while the button keeps 10
    // px on each side: a 375 px viewport gives a 355 px button.
    if (m_scrollView && watched == m_scrollView->viewport() && event->type() == QEvent::Resize) {
        const int w = m_scrollView->viewport()->width();
        if (auto *container = m_scrollView->widget()->findChild<QWidget *>(QStringLiteral("signUpFields"))) {
            container->setFixedWidth(w);
            for (JRFormTextField *f : {m_name, m_phone, m_occupation, m_qq})
                f->setFixedWidth(w);
        }
        m_submit->setFixedWidth(qMax(0, w - 20));
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return moves down the form; in the last field it stays.
            const QList<JRFormTextField *> order{m_name, m_phone, m_occupation, m_qq};
            // Return in field i focuses field i + 1 and is consumed; in the QQ field it is
            // consumed with no move, and from any other watched object it goes on to the base
            // filter.
            for (int i = 0; i + 1 < order.size(); ++i) {
                if (watched == order[i]->textField()) {
                    order[i + 1]->textField()->setFocus();
                    return true;
                }
            }
            return watched == m_qq->textField();
        }
    }
    return JRPushedScreen::eventFilter(watched, event);
}

void JRRegistrationController::switchCity(JRBarButton *sender)
{
    auto *picker = new JRCityListViewController;
    QPointer<JRBarButton> button(sender);
    // The picker's answer arrives as a QVariant. The QPointer drops it if the button has been
    // destroyed meanwhile, otherwise both button states and the accessible description take the
    // city text.
    jr::ObjectChannel::receiveObject(picker, [button](const QVariant &city) {
        if (!button)
            return;
        button->setTitle(city.toString(), JRBarButton::Normal);
        button->setTitle(city.toString(), JRBarButton::Highlighted);
        button->setAccessibleDescription(city.toString());
    });
    JRAppContext::pushOnOuterStack(picker, true);
}
