/*
 * Builds the binding screen, with one row per listed platform. Each row shows the bound nickname
 * or "尚未授权" and a button that binds or unbinds. The list comes from JRShareAuthList::build over
 * the kit's connected platforms. Nicknames come from the file, from the kit, from its
 * userInfoUpdated signal or from a finished binding. reloadData redraws every row from
 * m_shareTypeArray and the kit's authorised state, so each change to either is followed by it. A
 * binding that finishes after the screen is gone is written to the file by keepNickname.
 */
#include "settings/screens/JRShareAuthController.h"

#include "platform/core/SocialShare.h"
#include "platform/widgets/ImageNamed.h"
#include "settings/core/JRShareAuthList.h"
#include "settings/screens/JRShare.h"
#include "ui/core/JRColor.h"
#include "ui/views/JRButtonStyles.h"
#include "ui/views/JRCellBackgroundViews.h"
#include "ui/widgets/JRDrawing.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/NavBarButtonItem.h"
#include "settings/screens/JRTableView.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QString kType = QStringLiteral("type");
const QString kUserName = QStringLiteral("username");
// Added to a row's index to form its button's "tag" property and subtracted again on click: row 2
// is tag 102.
constexpr int kButtonTagBase = 100;

// The platforms the screen lists, merged with the file. A platform that holds an
// account (WeChat authorises on its first share) is listed too, so that the binding
// can be undone here.
QList<QVariantMap> listedPlatforms()
{
    auto &kit = jr::SocialShare::shared();
    // The predicate holds for one-key-share platforms and for any platform the kit already has
    // authorised.
    return JRShareAuthList::build(kit.connectedPlatforms(), [&kit](int type) {
        return jr::SocialShare::supportsOneKeyShare(type) || kit.hasAuthorized(type);
    });
}

// A binding made after its screen was left: its nickname is kept for the next opening.
void keepNickname(int type, const QString &nickname)
{
    // Builds the list afresh, since the screen's own copy is gone. It sets the nickname on every
    // entry of that type and writes the whole list back; a type not listed leaves the list
    // unchanged but still rewrites it.
    QList<QVariantMap> entries = listedPlatforms();
    for (QVariantMap &entry : entries)
        if (entry.value(kType).toInt() == type)
            entry.insert(kUserName, nickname);
    JRShareAuthList::write(entries);
}
} // namespace

JRShareBindCell::JRShareBindCell(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(44);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(25, 25);
    m_icon->setScaledContents(true);
    m_label = new QLabel(this);
    m_label->setFont(jr::appFont(16));
    m_label->setStyleSheet(QStringLiteral("color: #a9a9a9; background: transparent;"));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_button = new QPushButton(QString::fromUtf8("绑定"), this);
    m_button->setFixedSize(45, 25);
    JRButtonStyle::infoStyle(m_button);
    m_button->setStyleSheet(m_button->styleSheet() + QStringLiteral("QPushButton { color: #2962a9; } QPushButton:pressed { color: #1a82fa; }"));
    m_button->setCursor(Qt::PointingHandCursor);
}

void JRShareBindCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The icon sits at x 18. The label starts at 48, 6 past the icon's right edge, and is at least
    // 130 wide. The button sits 15 from the right. Example: a row 320 wide gives a label 200 wide
    // and the button at x 260.
    m_icon->move(30 - 12, (height() - 25) / 2);
    m_label->setGeometry(m_icon->geometry().right() + 6, 0, qMax(130, width() - 120), height());
    m_button->move(width() - 45 - 15, (height() - 25) / 2);
}

void JRShareBindCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    JRCellBackgroudView look(0, 0);
    // The last row is drawn without its separator line.
    look.hasLine = !lastRow;
    look.paint(p, rect());
}

JRShareAuthController::JRShareAuthController(QWidget *parent) : JRPushedScreen(parent)
{
    setTitle(QString::fromUtf8("微博绑定"));
    auto &kit = jr::SocialShare::shared();
    // Tied to this screen: the connection ends when the screen goes.
    connect(&kit, &jr::SocialShare::userInfoUpdated, this, &JRShareAuthController::userInfoUpdateHandler);
    m_shareTypeArray = listedPlatforms();
    // An account bound by a share was never named in the file: take the kit's name.
    for (QVariantMap &entry : m_shareTypeArray) {
        const auto user = kit.authorizedUser(entry.value(kType).toInt());
        // A nickname already in the file wins over the one the kit reports.
        if (user && !entry.contains(kUserName))
            entry.insert(kUserName, user->nickname);
    }
}

JRShareAuthController::~JRShareAuthController()
{
    // Drops every connection from the kit to this screen before the members it reads are
    // destroyed.
    disconnect(&jr::SocialShare::shared(), nullptr, this, nullptr);
}

JRShareBindCell *JRShareAuthController::cell(int row) const
{
    // A row out of range yields nullptr instead of an index failure.
    return row >= 0 && row < m_cells.size() ? m_cells.at(row) : nullptr;
}

void JRShareAuthController::viewDidLoad()
{
    JRPushedScreen::viewDidLoad();
    jr::navitem::setRightItemWithEmpty(navigationItem());
    auto *table = new QWidget;
    m_tableView = makeTableView(this, table);
    m_rows = new QVBoxLayout(table);
    m_rows->setContentsMargins(0, 13, 0, 0);
    m_rows->setSpacing(0);
    // Rows are built once from the list taken in the constructor. Later changes only retext them
    // through reloadData.
    for (int row = 0; row < m_shareTypeArray.size(); ++row) {
        auto *cell = new JRShareBindCell(table);
        cell->lastRow = row == m_shareTypeArray.size() - 1;
        const int type = m_shareTypeArray.at(row).value(kType).toInt();
        cell->leftIconView()->setPixmap(jr::pixmapNamed(QStringLiteral("sns_icon_%1").arg(type)));
        cell->button()->setProperty("tag", row + kButtonTagBase);
        QPushButton *button = cell->button();
        // The handler reads the row back from the button's tag property rather than from a
        // captured index.
        connect(button, &QPushButton::clicked, this, [this, button] { authSwitchChangeHandler(button); });
        m_rows->addWidget(cell);
        m_cells.append(cell);
    }
    m_rows->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    reloadData();
}

void JRShareAuthController::reloadData()
{
    auto &kit = jr::SocialShare::shared();
    // Bounded by both lists, so neither is ever indexed past its end.
    for (int row = 0; row < m_cells.size() && row < m_shareTypeArray.size(); ++row) {
        JRShareBindCell *cell = m_cells.at(row);
        const QVariantMap &entry = m_shareTypeArray.at(row);
        const int type = entry.value(kType).toInt();
        const QString name = jr::SocialShare::platformName(type);
        const bool bound = kit.hasAuthorized(type);
        // A bound entry with no stored nickname shows an empty label.
        const QString label = bound ? entry.value(kUserName).toString() : QString::fromUtf8("尚未授权");
        cell->contentLable()->setText(label);
        cell->button()->setText(bound ? QString::fromUtf8("解绑") : QString::fromUtf8("绑定"));
        cell->button()->setAccessibleName(cell->button()->text() + name);
        cell->button()->setToolTip(cell->button()->text() + name);
        cell->setAccessibleName(name);
        cell->setAccessibleDescription(label);
    }
}

void JRShareAuthController::authSwitchChangeHandler(QPushButton *button)
{
    // A null button or a foreign tag gives a row outside the list and ends here; for example, tag
    // 0 gives row -100.
    const int row = button ? button->property("tag").toInt() - kButtonTagBase : -1;
    if (row < 0 || row >= m_shareTypeArray.size())
        return;
    const int type = m_shareTypeArray.at(row).value(kType).toInt();
    auto &kit = jr::SocialShare::shared();
    // Unbinding needs no answer from the platform, so the row is redrawn at once.
    if (kit.hasAuthorized(type)) {
        kit.cancelAuth(type);
        reloadData();
        return;
    }
    // The platform may be slow or out of reach: say that it is being asked, and how
    // it ended when it did not bind (a silent row reads as a button that does nothing).
    const auto hud = JRHUDManager::sharedInstance()->progressHUDOnView(this, nullptr, 0, kAuthorizingText, QString());
    QPointer<QPushButton> pressed(button);
    // Disabled until the answer comes, so a second press cannot start another authorisation. The
    // QPointer lets the callback tell whether the button still exists.
    button->setEnabled(false);
    QPointer<JRShareAuthController> self(this);
    kit.getUserInfo(type, JRShare::sharedInstance().authOptions(),
                    [self, row, type, pressed, hud](bool ok, const jr::ShareUser &user, const QString &error) {
                        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
                        if (pressed)
                            pressed->setEnabled(true);
                        // Said either way, also when the screen was left meanwhile; a binding
                        // made then is kept by the kit, and the next opening names it.
                        JRHUDManager::totastOnView(self, ok ? kAuthorizedText
                                                            : error.isEmpty() ? kAuthorizeFailedText : error);
                        // With the screen gone, nothing of it may be touched; only the file is
                        // updated.
                        if (!self) {
                            if (ok)
                                keepNickname(type, user.nickname);
                            return;
                        }
                        // The nickname is stored and the whole list is saved only for a row still
                        // inside the list.
                        if (ok && row < self->m_shareTypeArray.size()) {
                            self->m_shareTypeArray[row].insert(kUserName, user.nickname);
                            JRShareAuthList::write(self->m_shareTypeArray);
                        }
                        // Redrawn on failure too, so the row matches the kit's state.
                        self->reloadData();
                    });
}

void JRShareAuthController::userInfoUpdateHandler(int type, const jr::ShareUser &user)
{
    // Every entry of the type gets the name, each match followed by a redraw; an unlisted type
    // changes nothing.
    for (QVariantMap &entry : m_shareTypeArray) {
        if (entry.value(kType).toInt() == type) {
            entry.insert(kUserName, user.nickname);
            reloadData();
        }
    }
}
