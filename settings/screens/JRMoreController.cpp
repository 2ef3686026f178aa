#include "settings/screens/JRMoreController.h"

#include "ui/widgets/JRDrawing.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "platform/core/Dispatch.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/TabBarController.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRTapGesture.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

JRMoreController *JRMoreController::sharedInstance()
{
    // One for the process; the drawer only borrows it. Should its host tree be torn
    // down with it attached (tests build several), a fresh one takes its place.
    static QPointer<JRMoreController> more;
    if (!more)
        more = new JRMoreController;
    return more;
}

JRMoreController::JRMoreController()
{
    setTitle(QString::fromUtf8("更多"));
    // The header follows the login and every change of the profile (refresh, avatar upload).
    connect(&JRCenterInfo::sharedInstance(), &JRCenterInfo::isLoginChanged, this, [this] { refreshHeader(); });
    connect(&JRCenterInfo::sharedInstance(), &JRCenterInfo::profileChanged, this, [this] { refreshHeader(); });
}

void JRMoreController::installAsRightDrawer(JRBaseController *screen)
{
    screen->addRightSidebarViewController(sharedInstance());
    jr::navitem::setRightItemWithImage(screen->navigationItem(), screen, [screen] { screen->rightSideButtonClicked(); },
                                       QString::fromUtf8("个人中心_a"), QStringLiteral("我的"));
}


void JRMoreController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("#2e3a4c")));
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("moreHeader"));
    header->setFixedHeight(170);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, colorWithHexString(QStringLiteral("#2660AC")));
    header->setPalette(hp);
    auto *hl = new QVBoxLayout(header);
    hl->setContentsMargins(0, 36, 0, 16);
    m_avatar = new QLabel(header);
    m_avatar->setFixedSize(72, 72);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_name = new QLabel(header);
    m_name->setObjectName(QStringLiteral("moreUserName"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setStyleSheet(QStringLiteral("color: white; font-size: 16px; background: transparent;"));
    hl->addWidget(m_avatar, 0, Qt::AlignHCenter);
    hl->addSpacing(10);
    hl->addWidget(m_name);
    addTapGestureOnTarget(header, this, [this] { headerTapped(); });
    layout->addWidget(header);

    const char *rows[] = {"Wifi下观看", "推送", "账号绑定", "意见反馈", "关于我们"};
    for (const char *row : rows) {
        auto *label = new QLabel(QString::fromUtf8(row), this);
        label->setFixedHeight(48);
        label->setContentsMargins(24, 0, 0, 0);
        label->setStyleSheet(QStringLiteral(
            "color: #dfe6f0; font-size: 15px; border-bottom: 1px solid #3b4a60; background: transparent;"));
        layout->addWidget(label);
    }
    layout->addStretch(1);
    refreshHeader();
}

void JRMoreController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    refreshHeader();
}

QString JRMoreController::headerText() const
{
    const JRCenterInfo &info = JRCenterInfo::sharedInstance();
    return info.isLogin() ? info.UserName() : QString::fromUtf8("未登录");
}

void JRMoreController::refreshHeader()
{
    if (!m_name)
        return;
    m_name->setText(headerText());
    m_avatar->setPixmap(jr::roundImage(jr::imageNamed(QStringLiteral("head1.jpg")), 36, 2.0, 2.0, QColor(255, 255, 255, 200)));
    const JRCenterInfo &info = JRCenterInfo::sharedInstance();
    const QString address = info.isLogin() ? info.Avatar() : QString();
    if (address.isEmpty())
        return;
    QPointer<QLabel> avatar = m_avatar;
    jr::ImageLoader::shared()->loadImage(QUrl(address), m_avatar, [avatar, address](const QImage &image, const QUrl &) {
        // Only the picture of the user still shown.
        const JRCenterInfo &now = JRCenterInfo::sharedInstance();
        if (avatar && !image.isNull() && now.isLogin() && now.Avatar() == address)
            avatar->setPixmap(jr::roundImage(image, 36, 2.0, 2.0, QColor(255, 255, 255, 200)));
    });
}

void JRMoreController::headerTapped()
{
    if (JRCenterInfo::sharedInstance().isLogin()) {
        JRAppContext::pushOnOuterStack(new JRPersonalCenterController, true);
        return;
    }
    auto *login = new JRLoginController;
    if (auto *tabs = JRAppContext::tabBarController())
        login->setControllerTag(tabs->selectedIndex());
    JRAppContext::pushOnOuterStack(login, true);
}
