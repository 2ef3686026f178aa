#include "settings/screens/JRMoreController.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRPersonalCenterController.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/SwitchControl.h"
#include "platform/widgets/TabBarController.h"
#include "settings/screens/JRAboutController.h"
#include "settings/screens/JRMoreCell.h"
#include "settings/screens/JRShareAuthController.h"
#include "settings/screens/JRTableView.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRBaseController.h"
#include "ui/widgets/JRDrawing.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRTapGesture.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>

namespace {
constexpr int kHeaderHeight = 230;
constexpr int kSectionHeader = 50;
constexpr int kRowHeight = 50;
constexpr int kPanelWidth = 260;

QPixmap avatarPixmap(const QImage &image)
{
    return jr::roundImage(image, 65, 2.0, 2.0, Qt::white);
}
} // namespace

JRMoreController *JRMoreController::sharedInstance()
{
    // One for the process; the drawer only borrows it. Should its host tree be torn
    // down with it attached (tests build several), a fresh one takes its place.
    static QPointer<JRMoreController> more;
    if (!more)
        more = new JRMoreController;
    return more;
}

JRMoreController::JRMoreController() : m_settingManger(std::make_unique<JRSettingManger>())
{
    setTitle(QString::fromUtf8("更多"));
    // A drawer has no bar to show the title: the panel itself carries it.
    setAccessibleName(title());
    // The header follows the login and every change of the profile; a change made
    // on another thread arrives queued on this one.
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
    jr::ViewController::viewDidLoad();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
    jr::navitem::setRightItemWithEmpty(navigationItem());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(237, 237, 237));
    setPalette(pal);

    m_table = new QWidget;
    m_tableView = makeTableView(this, m_table, false);

    auto *header = new QWidget(m_table);
    header->setObjectName(QStringLiteral("moreHeader"));
    header->setGeometry(0, 0, kPanelWidth, kHeaderHeight);
    auto *picture = new QLabel(header);
    picture->setGeometry(header->rect());
    picture->setScaledContents(true);
    picture->setPixmap(jr::pixmapNamed(QStringLiteral("bj2@2x_a")));

    m_avatar = new QLabel(header);
    m_avatar->setObjectName(QStringLiteral("moreAvatar"));
    m_avatar->setFixedSize(65, 65);
    m_avatar->move(130 - 32, int(kHeaderHeight / 2.5) - 32);
    m_avatar->setCursor(Qt::PointingHandCursor);
    m_avatar->setToolTip(QString::fromUtf8("登录或个人中心"));
    m_avatar->setAccessibleName(QString::fromUtf8("头像"));
    // A Tab stop, so the personal centre (and logging out) is in the keys' reach;
    // its tap answers Space and Enter. A click gives it the keys too, so they come
    // back to it from the screen it opens (not to the list the drawer covers).
    m_avatar->setFocusPolicy(Qt::StrongFocus);
    addTapGestureOnTarget(m_avatar, this, [this] { headerTapped(); });
    m_avatar->setAccessibleDescription(m_avatar->toolTip());
    jr::a11y::setPressHandler(m_avatar, [self = QPointer<JRMoreController>(this)] {
        if (self)
            self->headerTapped();
    });

    m_name = new QLabel(header);
    m_name->setObjectName(QStringLiteral("moreUserName"));
    m_name->setGeometry(0, m_avatar->geometry().bottom() + 9, kPanelWidth, 25);
    QFont nameFont = jr::appFont(16);
    m_name->setFont(nameFont);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    auto &user = JRCenterInfo::sharedInstance();
    m_pshSwitch = new jr::SwitchControl;
    m_pshSwitch->setFixedSize(40, 25);
    m_pshSwitch->setOnTintColor(colorWithHexString(QStringLiteral("2962a9")));
    m_pshSwitch->setContrastColor(Qt::white);
    m_pshSwitch->setOn(user.PSHEnable(), false);
    m_pshSwitch->setAccessibleName(QString::fromUtf8("推送"));
    m_pshSwitch->setToolTip(QString::fromUtf8("接收推送"));
    m_pshSwitch->setChangeHandler([this](bool on) { storeSwitch(m_pshSwitch, QStringLiteral("PSHEnable"), on); });
    m_wifiSwitch = new jr::SwitchControl;
    m_wifiSwitch->setFixedSize(40, 25);
    m_wifiSwitch->setContrastColor(Qt::white);
    m_wifiSwitch->setOnTintColor(colorWithHexString(QStringLiteral("2962a9")));
    m_wifiSwitch->setOn(user.wifiEnable(), false);
    m_wifiSwitch->setAccessibleName(QString::fromUtf8("Wifi下观看"));
    m_wifiSwitch->setToolTip(QString::fromUtf8("仅在Wi-Fi下观看视频"));
    m_wifiSwitch->setChangeHandler([this](bool on) { storeSwitch(m_wifiSwitch, QStringLiteral("wifiEnable"), on); });

    const char *texts[] = {"    Wifi下观看", "    推送", "    微博绑定", "    关于"};
    for (int i = 0; i < 4; ++i) {
        auto *cell = new JRMoreCell(QString::fromUtf8(texts[i]), m_table);
        cell->setGeometry(0, kHeaderHeight + kSectionHeader + i * kRowHeight, kPanelWidth, kRowHeight);
        if (i == 0 || i == 1) {
            // The switch takes the touches; the row itself shows no selection.
            cell->setAccessoryView(i == 0 ? m_wifiSwitch : m_pshSwitch);
            cell->setFocusPolicy(Qt::NoFocus);
            cell->setCursor(Qt::ArrowCursor);
        }
        if (i == 3)
            cell->setNohasLine(true);
        connect(cell, &QAbstractButton::clicked, this, [this, i] { rowSelected(i); });
        m_rows.append(cell);
    }
    m_table->setFixedSize(kPanelWidth, kHeaderHeight + kSectionHeader + 4 * kRowHeight);

    // A soft shadow along the panel's left edge.
    m_shadow = new QWidget(this);
    m_shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shadow->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(0,0,0,0), "
                                           "stop:1 rgba(0,0,0,60));"));
    refreshHeader();
}

void JRMoreController::resizeEvent(QResizeEvent *event)
{
    jr::ViewController::resizeEvent(event);
    if (m_tableView)
        m_tableView->setGeometry(0, 0, width(), height());
    if (m_table)
        m_table->setFixedWidth(qMax(kPanelWidth, m_tableView->viewport()->width()));
    if (m_shadow) {
        m_shadow->setGeometry(0, 0, 3, height());
        m_shadow->raise();
    }
}

void JRMoreController::viewWillDisappear(bool animated)
{
    jr::ViewController::viewWillDisappear(animated);
    // The table rests at its top the next time the drawer opens.
    if (m_tableView)
        m_tableView->ensureVisible(0, 0);
}

void JRMoreController::storeSwitch(jr::SwitchControl *control, const QString &flag, bool on)
{
    auto &info = JRCenterInfo::sharedInstance();
    const bool was = info.flag(flag);
    info.setFlag(flag, on);
    if (info.saveUserInfo())
        return;
    // The file keeps the old position, and so does the next start: the switch shows
    // it again, and the user hears why.
    info.setFlag(flag, was);
    jr::UserDefaults::standard().setBool(flag, was); // what waits for the next write
    control->setOn(was, true);
    JRHUDManager::totastOnView(this, kSettingNotKeptText, JRHUDManager::kReasonDelay);
}

JRMoreCell *JRMoreController::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

void JRMoreController::rowSelected(int index)
{
    if (index == 3)
        about();
    else if (index == 2)
        bingWeiBo();
}

void JRMoreController::bingWeiBo()
{
    JRAppContext::pushOnOuterStack(new JRShareAuthController, true);
}

void JRMoreController::about()
{
    JRAppContext::pushOnOuterStack(new JRAboutController, true);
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
    m_name->setAccessibleName(headerText());
    m_avatar->setPixmap(avatarPixmap(jr::imageNamed(QStringLiteral("head1.jpg"))));
    const JRCenterInfo &info = JRCenterInfo::sharedInstance();
    const QString address = info.isLogin() ? info.Avatar() : QString();
    if (address.isEmpty())
        return;
    QPointer<QLabel> avatar = m_avatar;
    jr::ImageLoader::shared()->loadImage(QUrl(address), m_avatar, [avatar, address](const QImage &image, const QUrl &) {
        // Only the picture of the user still shown.
        const JRCenterInfo &now = JRCenterInfo::sharedInstance();
        if (avatar && !image.isNull() && now.isLogin() && now.Avatar() == address)
            avatar->setPixmap(avatarPixmap(image));
    }, QSize(130, 130)); // as avatarPixmap draws it: 65 points at twice the density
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
