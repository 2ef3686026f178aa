/*
 * Edits one profile text, the nickname or the full name, chosen by changeState. viewDidLoad builds
 * the field, prefilled from str(), and the save button on the bar. enforceLimit caps typing at
 * kMaxLength. saveInfo sends the shared user's info map with the edited key replaced, and the
 * leave step runs the block passed in before the screen goes.
 */
#include "account/screens/JRChangeUserInfoController.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRAccountKit.h"
#include "net/AFWebServiceClient.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "ui/views/JRFormField.h"

#include <QLineEdit>
#include <QPushButton>

using namespace JRAccountKit;

// Any state other than 1 becomes 0: 1 edits "Name", while 0, 2 or -1 all edit "NickName".
JRChangeUserInfoController::JRChangeUserInfoController(int changeState, std::function<void()> block, QWidget *parent)
    : JRAccountScreen(parent), m_state(changeState == 1 ? 1 : 0), m_block(std::move(block))
{
    setTitle(QString::fromUtf8(m_state == 0 ? "昵称" : "姓名"));
}

void JRChangeUserInfoController::viewDidLoad()
{
    JRAccountScreen::viewDidLoad();
    m_panel = addPanel(this, 13, 52);
    m_contentView = addFormTextField(m_panel, 1, QString());
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_contentView->setIndicatorHidden(true);
    // No placeholder to read it by: the field is named by what it changes.
    m_contentView->textField()->setAccessibleName(title());
    // The prefill is cut to 50 characters and set before the textChanged connection, so it never
    // raises the alert.
    m_contentView->textField()->setText(m_str.left(kMaxLength));
    // The limit covers typing and pasting alike.
    connect(m_contentView->textField(), &QLineEdit::textChanged, this, [this] { enforceLimit(); });

    m_saveButton = new QPushButton(QString::fromUtf8("保存"));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setFixedSize(50, 30);
    m_saveButton->setFont(appFont(15));
    keyButton(m_saveButton);
    applyStyle(m_saveButton, QStringLiteral("info"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveInfo(); });
    m_contentView->setReturnButton(m_saveButton);
    navigationItem()->setRightBarButtonItem(m_saveButton);
    setAppearFocus(m_contentView->textField());
    layoutSubviews();
}

void JRChangeUserInfoController::layoutSubviews()
{
    // Layout can run before viewDidLoad has built the panel, and then there is nothing to place.
    if (!m_panel)
        return;
    const QRect form = formRect();
    m_panel->setGeometry(form.x(), 13, form.width(), 52);
    m_contentView->setGeometry(0, 1, form.width(), 50);
}

void JRChangeUserInfoController::enforceLimit()
{
    QLineEdit *field = m_contentView->textField();
    const QString text = field->text();
    // QString::size counts UTF-16 units, so a character outside the basic plane uses two of the
    // 50.
    if (text.size() <= kMaxLength)
        return;
    // Keep what was there and as much of the new text as fits.
    const QSignalBlocker block(field);
    // The blocker stops this shortened setText from re-entering the slot; pasting up to 53
    // characters leaves the first 50 and one alert.
    field->setText(text.left(kMaxLength));
    auto *alert = new jr::AlertView(QString(), QString::fromUtf8("超过最大字数不能输入了"), QStringLiteral("Ok"));
    alert->show();
}

void JRChangeUserInfoController::saveInfo()
{
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("正在保存"));
    JRCenterInfo &user = JRCenterInfo::sharedInstance();
    const QString key = m_state == 0 ? QStringLiteral("NickName") : QStringLiteral("Name");
    const QString value = m_contentView->textField()->text();
    // info is a local map in which only this key is replaced; the update call sends the whole map,
    // so every other field goes back as it was read.
    QVariantMap info = user.getUserInfoDict();
    info.insert(key, value);
    // The button stays disabled until settle runs, so a second tap cannot start another save while
    // one is in flight.
    m_saveButton->setEnabled(false);
    QPointer<JRChangeUserInfoController> self(this);
    const QString userId = user.UserId();
    // Each step checks the guarded pointer, because the reply can arrive after this screen was
    // deleted; leave runs the caller's block before leaving.
    const auto leave = [self] {
        if (!self)
            return;
        if (self->m_block)
            self->m_block();
        leaveScreen(self);
    };
    const auto settle = [self] {
        if (self)
            self->m_saveButton->setEnabled(true);
    };
    // Taken whether or not this screen is still there: a value the server stored is kept.
    sendProfileChange(hud, this, userId, key, value, [userId, info, settle](jr::WebServiceCompletion reply) {
        // settle re-enables the button before the result is handed on to reply.
        AFWebServiceClient::sharedClient()->updateUserInfoWithUserId(userId, info, [settle, reply](const jr::WebServiceResult &r) {
            settle();
            reply(r);
        });
    }, leave, settle);
}
