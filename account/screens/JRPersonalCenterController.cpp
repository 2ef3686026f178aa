/*
 * Shows the user centre as a column of tappable rows bound to the JRCenterInfo singleton's fields,
 * plus a logout button. JRValueLabel elides a row's value and shows the whole text as a tooltip
 * only when it has been cut. JRUserInfoCell is one row: it emits tapped on a mouse release inside
 * it, on Space or Return, or on an accessibility press. The screen maps each tap to an editor
 * screen or to the avatar path. That path runs choosePhoto, then the action sheet, pickImageFile,
 * the crop screen, and finally didFinishPickingImage, which uploads the picture. A process-wide
 * chooser slot can replace the file dialog for every screen.
 */
#include "account/screens/JRPersonalCenterController.h"

#include "net/LostChanges.h"

#include "account/core/JRCenterInfo.h"
#include "account/core/JRUserManger.h"
#include "account/screens/JRAccountKit.h"
#include "account/screens/JRAvatarCropController.h"
#include "account/screens/JRChangePasswordController.h"
#include "account/screens/JRChangeEmailController.h"
#include "account/screens/JRChangePhoneController.h"
#include "account/screens/JRChangeUserInfoController.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "net/LostChanges.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/ActionSheet.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/TabBarController.h"
#include "ui/core/JRColor.h"
#include "ui/views/JRCellBackgroundViews.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRDrawing.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace JRAccountKit;

namespace {
// One function-local static serves all screens. It starts empty, and pickImageFile then uses
// QFileDialog. setImageFileChooser replaces it for every screen at once.
JRPersonalCenterController::ImageFileChooser &chooserSlot()
{
    static JRPersonalCenterController::ImageFileChooser chooser;
    return chooser;
}

} // namespace

// ---- cell --------------------------------------------------------------------

QString JRValueLabel::shownText() const
{
    // Painting and the tooltip both use this one elided string, so the tooltip shows exactly when
    // the painted text has been shortened.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void JRValueLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()), shownText());
}

bool JRValueLabel::event(QEvent *e)
{
    // The tooltip is updated before the base class handles the ToolTip event, so QLabel shows the
    // current full text, or nothing when the text fits.
    if (e->type() == QEvent::ToolTip)
        setToolTip(shownText() == text() ? QString() : text());
    return QLabel::event(e);
}

JRUserInfoCell::JRUserInfoCell(const QString &title, const QString &iconName, int height, bool line, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    // Two backgrounds are stacked, and the selected one stays hidden until a left press shows it.
    m_background = new JRCellBackgroudView(0, 0, false, this);
    m_background->hasLine = line;
    m_selectedBackground = new JRCellBackgroudView(0, 0, true, this);
    m_selectedBackground->hasLine = line;
    m_selectedBackground->hide();

    m_leftIconView = new QLabel(this);
    m_leftIconView->setFixedSize(20, 20);
    m_leftIconView->setPixmap(QPixmap::fromImage(image(iconName)));
    m_leftIconView->setAttribute(Qt::WA_TranslucentBackground);
    m_classLable = new QLabel(title, this);
    m_classLable->setFont(appFont(16));
    m_classLable->setStyleSheet(QStringLiteral("color: #a9a9a9; background: transparent;"));
    m_contentLable = new JRValueLabel(this);
    m_contentLable->setObjectName(QStringLiteral("contentLable"));
    m_contentLable->setFont(appFont(16));
    m_contentLable->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_contentLable->setStyleSheet(QStringLiteral("color: #a9a9a9; background: transparent;"));
    m_accessory = new QLabel(this);
    // The picture is drawn larger than the 7.5 x 14 it is shown at: scaled into it, whole.
    m_accessory->setPixmap(fittedPixmap(image(QStringLiteral("accessory_a.png")), QSize(8, 14)));
    m_accessory->setFixedSize(8, 14);
    m_accessory->setAttribute(Qt::WA_TranslucentBackground);
    m_accessory->setAlignment(Qt::AlignCenter);
    // The row is a button to the keys as to the mouse, named by its title.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    // The handler holds a QPointer, so an accessibility press that arrives after the row is
    // deleted does nothing.
    jr::a11y::setPressHandler(this, [self = QPointer<JRUserInfoCell>(this)] {
        if (self)
            Q_EMIT self->tapped();
    });
}

void JRUserInfoCell::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is ignored so that keypad Enter counts. Any other modifier, such as
    // Ctrl+Space, falls through to the base class.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

// In the 60-high avatar row, y 7 centres the 46-high picture, since (60 − 46) / 2 = 7. Its right
// edge sits 30 in from the row's right edge, so at width 375 it starts at x 299.
QRect JRUserInfoCell::avatarFrame() const { return QRect(width() - 46 - 30, 7, 46, 46); }

void JRUserInfoCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    m_selectedBackground->setGeometry(rect());
    m_leftIconView->move(30 - 10, height() / 2 - 10);
    m_classLable->setGeometry(m_leftIconView->geometry().right() + 11, m_leftIconView->y(), 80, 20);
    // 150 wide on a phone; a wider row gives the value what lies beyond its title.
    const int valueLeft = qMin(width() - 150 - 35, m_classLable->geometry().right() + 11);
    m_contentLable->setGeometry(valueLeft, 0, width() - 35 - valueLeft, height());
    m_accessory->move(width() - 8 - 15, (height() - 14) / 2);
}

void JRUserInfoCell::mousePressEvent(QMouseEvent *event)
{
    // The highlight lasts only while the button is held down. The release hides it whatever
    // happens next.
    if (event->button() == Qt::LeftButton)
        m_selectedBackground->show();
}

void JRUserInfoCell::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap first deselects the row.
    m_selectedBackground->hide();
    // Releasing outside the row cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

// ---- screen ------------------------------------------------------------------

JRPersonalCenterController::JRPersonalCenterController(QWidget *parent)
    : JRAccountScreen(parent), m_centerInfo(&JRCenterInfo::sharedInstance())
{
    setTitle(QString::fromUtf8("个人中心"));
}

JRPersonalCenterController::~JRPersonalCenterController() = default;

void JRPersonalCenterController::setImageFileChooser(ImageFileChooser chooser) { chooserSlot() = std::move(chooser); }

void JRPersonalCenterController::viewDidLoad()
{
    JRAccountScreen::viewDidLoad();
    setTitle(QString::fromUtf8("用户中心"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_userInfoTableView = new QScrollArea(this);
    m_userInfoTableView->setObjectName(QStringLiteral("userInfoTableView"));
    m_userInfoTableView->setFrameShape(QFrame::NoFrame);
    m_userInfoTableView->setWidgetResizable(true);
    m_userInfoTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from row to row; the table itself is no stop of its own.
    m_userInfoTableView->setFocusPolicy(Qt::ClickFocus);
    // The table shows the screen's grey between its sections.
    const QColor grey = palette().color(QPalette::Window);
    QPalette tablePalette = m_userInfoTableView->palette();
    tablePalette.setColor(QPalette::Window, grey);
    tablePalette.setColor(QPalette::Base, grey);
    m_userInfoTableView->setPalette(tablePalette);
    m_userInfoTableView->viewport()->setAutoFillBackground(true);
    layout->addWidget(m_userInfoTableView);

    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    content->setPalette(m_userInfoTableView->palette());
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    // The table lists each row's title, icon, height and separator. Each section is preceded by 13
    // pixels of space.
    struct RowInfo { Row row; const char *title; const char *icon; int height; bool line; };
    const QList<QList<RowInfo>> sections{
        {{AvatarRow, "用户头像", "avatar_a.png", 60, true}, {NickNameRow, "昵称", "userName_a.png", 45, false}},
        {{NameRow, "姓名", "chickName_a.png", 45, true}, {PhoneRow, "电话", "phone_a.png", 45, true},
         {EmailRow, "邮箱", "email_a.png", 45, false}},
        {{PasswordRow, "修改密码", "changePassword_a.png", 45, false}}};
    // m_cells is indexed by Row, so every Row used in the table must be below RowCount.
    m_cells.resize(RowCount);
    for (const auto &section : sections) {
        rows->addSpacing(13);
        for (const RowInfo &s : section) {
            auto *cell = new JRUserInfoCell(QString::fromUtf8(s.title), QString::fromLatin1(s.icon), s.height, s.line, content);
            cell->setObjectName(QStringLiteral("cell%1").arg(int(s.row)));
            const Row row = s.row;
            connect(cell, &JRUserInfoCell::tapped, this, [this, row] { didSelectRow(row); });
            m_cells[s.row] = cell;
            rows->addWidget(cell);
        }
    }
    // The avatar takes the place of the first row's value.
    JRUserInfoCell *avatarCell = m_cells[AvatarRow];
    avatarCell->contentLable()->hide();
    m_imageView = new QLabel(avatarCell);
    m_imageView->setObjectName(QStringLiteral("avatarImageView"));
    m_imageView->setAttribute(Qt::WA_TranslucentBackground);
    m_imageView->setFixedSize(46, 46);
    // The filter repositions the avatar whenever this row is resized, because its frame depends on
    // the row's width.
    avatarCell->installEventFilter(this);

    auto *footer = new QWidget(content);
    footer->setFixedHeight(65);
    m_loginOutBtn = addButton(footer, QString::fromUtf8("退出登录"), QStringLiteral("user"));
    m_loginOutBtn->setObjectName(QStringLiteral("loginOutBtn"));
    connect(m_loginOutBtn, &QPushButton::clicked, this, [this] { LoginOut(); });
    auto *fl = new QVBoxLayout(footer);
    fl->setContentsMargins(10, 15, 10, 5);
    m_loginOutBtn->setFixedHeight(45);
    fl->addWidget(m_loginOutBtn);
    rows->addWidget(footer);
    rows->addStretch(1);
    // On a wide window the rows stay a readable column in the middle.
    content->setMaximumWidth(jr::RefreshableListView::kReadableWidth);
    m_userInfoTableView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_userInfoTableView->setWidget(content);

    // Each bound row shows the field's current text now and follows later fieldChanged signals for
    // that field.
    bindRow(NickNameRow, QStringLiteral("NickName"));
    bindRow(NameRow, QStringLiteral("Name"));
    bindRow(PhoneRow, QStringLiteral("Mobile"));
    bindRow(EmailRow, QStringLiteral("Email"));
    showAvatar();
    connect(m_centerInfo, &JRCenterInfo::fieldChanged, this, [this](const QString &field) {
        if (field == QLatin1String("Avatar"))
            showAvatar();
    });

    // The reply is ignored here. What the rows show comes only from the bindings above.
    JRUserManger::getUserExtInfoWithUserId(m_centerInfo->UserId(), [](const std::optional<jr::WebServiceReply> &) {});
}

void JRPersonalCenterController::bindRow(Row row, const QString &field)
{
    // The QPointer lets a late signal skip a label that has been destroyed. The connection itself
    // ends with this screen, its context.
    QPointer<QLabel> label = m_cells[row]->contentLable();
    label->setText(m_centerInfo->text(field));
    // Queued to this screen's thread when the change comes from elsewhere.
    connect(m_centerInfo, &JRCenterInfo::fieldChanged, this, [label, field](const QString &changed, const QVariant &value) {
        if (label && changed == field)
            label->setText(value.toString());
    });
}

void JRPersonalCenterController::showAvatar()
{
    if (!m_imageView)
        return;
    JRUserInfoCell *cell = m_cells[AvatarRow];
    // Before the first layout the row has zero width, so the frame is not yet known. The
    // eventFilter and viewWillAppear move the picture once the row has a width.
    m_imageView->setGeometry(cell->width() > 0 ? cell->avatarFrame() : QRect(0, 7, 46, 46));
    // The placeholder head is shown first. It stays when there is no address or the download
    // fails.
    m_imageView->setPixmap(jr::roundImage(jr::imageNamed(QStringLiteral("head1.jpg")), 46));
    const QString address = m_centerInfo->Avatar();
    if (address.isEmpty())
        return;
    QPointer<QLabel> view = m_imageView;
    QPointer<JRCenterInfo> info = m_centerInfo;
    jr::ImageLoader::shared()->loadImage(QUrl(address), m_imageView, [view, info, address](const QImage &img, const QUrl &) {
        // A picture of an earlier avatar arriving late must not replace the new one.
        if (view && info && !img.isNull() && info->Avatar() == address)
            view->setPixmap(jr::roundImage(img, 46));
    }, QSize(92, 92)); // 46 points at twice the density, as roundImage draws it
}

void JRPersonalCenterController::viewWillAppear(bool animated)
{
    JRAccountScreen::viewWillAppear(animated);
    if (m_imageView && m_cells[AvatarRow]->width() > 0)
        m_imageView->setGeometry(m_cells[AvatarRow]->avatarFrame());
}

bool JRPersonalCenterController::eventFilter(QObject *watched, QEvent *event)
{
    // value() is used so that an empty m_cells yields null instead of an out-of-range index.
    if (m_imageView && watched == m_cells.value(AvatarRow) && event->type() == QEvent::Resize)
        m_imageView->setGeometry(m_cells[AvatarRow]->avatarFrame());
    return JRAccountScreen::eventFilter(watched, event);
}

void JRPersonalCenterController::didSelectRow(Row row)
{
    jr::ViewController *next = nullptr;
    switch (row) {
    case AvatarRow:
        choosePhoto();
        return;
    case NickNameRow:
    case NameRow: {
        QPointer<JRPersonalCenterController> self(this);
        // Mode 0 edits the nickname and mode 1 the real name. The editor starts with the matching
        // current value.
        auto *editor = new JRChangeUserInfoController(row == NickNameRow ? 0 : 1, [self] {
            // The rows follow the user by themselves; nothing else to reload.
        });
        editor->setStr(row == NickNameRow ? m_centerInfo->NickName() : m_centerInfo->Name());
        next = editor;
        break;
    }
    case PhoneRow: {
        auto *phone = new JRChangePhoneController;
        phone->setCurrentPhone(m_centerInfo->Mobile());
        next = phone;
        break;
    }
    case EmailRow: {
        auto *email = new JRChangeEmailController;
        email->setCurrentEmailNum(m_centerInfo->Email());
        next = email;
        break;
    }
    case PasswordRow:
        next = new JRChangePasswordController;
        break;
    default:
        return;
    }
    // The editor goes onto the outer stack if it accepts it, otherwise onto this screen's own
    // stack. If neither takes it, nothing owns it, so it is deleted.
    if (!JRAppContext::pushOnOuterStack(next, true)) {
        if (auto *nav = navigationController())
            nav->pushViewController(next, true);
        else
            delete next;
    }
}

void JRPersonalCenterController::choosePhoto()
{
    // A desktop has no camera: the picture comes from a file.
    auto *sheet = new jr::ActionSheet(QString::fromUtf8("设置一张好看的头像吧"), QString::fromUtf8("取消"),
                                      {QString::fromUtf8("从相册选取")});
    sheet->setObjectName(QStringLiteral("avatarSheet"));
    connect(sheet, &jr::ActionSheet::willPresent, this, [](jr::ActionSheet *s) {
        if (QLabel *title = s->titleLabel()) {
            QFont f = title->font();
            f.setBold(true);
            f.setPixelSize(18);
            title->setFont(f);
            title->setMinimumHeight(title->sizeHint().height() + 20);
        }
    });
    QPointer<JRPersonalCenterController> self(this);
    sheet->setCompletion([self](jr::ActionSheet *s, int index) {
        if (self)
            self->actionSheetClickedButtonAtIndex(s, index);
    });
    sheet->show();
}

void JRPersonalCenterController::actionSheetClickedButtonAtIndex(jr::ActionSheet *sheet, int index)
{
    // The sheet offers one choice, at index 0. Cancel and any other index do nothing.
    if (index == sheet->cancelButtonIndex() || index != 0)
        return;
    pickImageFile();
}

void JRPersonalCenterController::pickImageFile()
{
    QString path;
    if (chooserSlot()) {
        // An installed chooser returns the path directly, and an empty path means cancel, as with
        // the dialog.
        path = chooserSlot()(this);
    } else {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        path = QFileDialog::getOpenFileName(window(), QString::fromUtf8("从相册选取"), pictures,
                                            QString::fromUtf8("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
    }
    // The keys come back from the chooser's window: with no window manager to pass them
    // on, the system would leave them nowhere, and the crop out of their reach.
    if (QWidget *w = window())
        w->activateWindow();
    if (path.isEmpty())
        return; // cancelled
    QImageReader reader(path);
    // With autoTransform on, the EXIF orientation is applied, so a photo taken sideways reaches
    // the crop upright.
    reader.setAutoTransform(true);
    const QImage picked = reader.read();
    if (picked.isNull()) {
        showErrorHUD(this, QString::fromUtf8("无法读取该图片"));
        return;
    }
    QPointer<JRPersonalCenterController> self(this);
    auto *crop = new JRAvatarCropController(picked, [self](const QImage &square) {
        if (self)
            self->didFinishPickingImage(square);
    });
    // Without a navigation controller the crop cannot be shown and has no owner, so it is deleted.
    if (auto *nav = navigationController())
        nav->pushViewController(crop, true);
    else
        delete crop;
}

void JRPersonalCenterController::didFinishPickingImage(const QImage &image)
{
    m_photo = image;
    QBuffer buffer(&m_photoData);
    // The buffer writes into m_photoData, so it is emptied first and then holds only this PNG.
    m_photoData.clear();
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const HUDHandle hud = showProgressHUD(this, QString::fromUtf8("正在修改头像"));
    // The user id, the previous avatar address, the send time and the turn are taken before the
    // upload, so the reply is judged against the moment it was sent.
    const QString userId = JRCenterInfo::sharedInstance().UserId();
    const QString before = JRCenterInfo::sharedInstance().Avatar();
    const qint64 sentAt = jr::LostChanges::now();
    QPointer<JRPersonalCenterController> self(this);
    const JRUserTurn turn = JRUserTurn::now();
    JRUserManger::upUserHeadImage(m_photoData, [hud, turn, userId, before, sentAt, self](
                                                   const QString &address, const std::optional<jr::WebServiceError> &error) {
        // The screen's turn is over, so the outcome is held for that user id. It is reported as
        // success when an address came back, unknown when the error says the outcome is unknown,
        // and failure otherwise.
        if (turnIsOver(turn, hud)) {
            // Told at the user's next login.
            const QString failed = QString::fromUtf8("修改头像失败");
            JRChangeOutcome::keepFor(userId, !address.isEmpty() ? QString::fromUtf8("修改头像成功")
                                             : error && error->outcomeUnknown
                                                 ? QString::fromUtf8("修改头像结果未知，请稍后在用户中心查看")
                                                 : namedFailure({}, failed, error ? error->shownWith(failed) : failed));
            return;
        }
        if (address.isEmpty() && error && error->outcomeUnknown) {
            // The picture may be stored: the profile read again says under which address.
            const JRChangeOutcome::Texts texts{QString::fromUtf8("修改头像结果未知"),
                                               QString::fromUtf8("未收到确切答复，正在重新读取资料"),
                                               QString::fromUtf8("请稍后在用户中心查看"),
                                               QString::fromUtf8("修改头像成功"), QString::fromUtf8("修改头像失败")};
            // The change counts as done when the re-read avatar is non-empty and differs from the
            // old one. For example, before "a.png" and now "b.png" gives true, while an unchanged
            // or empty address gives false.
            const auto changed = [before] {
                const QString now = JRCenterInfo::sharedInstance().Avatar();
                return !now.isEmpty() && now != before;
            };
            JRChangeOutcome::confirmLost(hud, placeOf(self), texts, QStringLiteral("avatar/%1").arg(userId), QString(),
                                         sentAt, profileCheck(userId, changed), {}, {});
            return;
        }
        // No address and no unknown outcome means the upload failed. The error's own wording is
        // shown when there is one.
        if (address.isEmpty()) {
            const QString failed = QString::fromUtf8("修改头像失败");
            showResultHUD(hud, false, error ? error->shownWith(failed) : failed);
            return;
        }
        showResultHUD(hud, true, QString::fromUtf8("修改头像成功"), [address, userId] {
            // After the success HUD, the address is stored only if the same user is still logged
            // in. Saving and notifying follow, and showAvatar redraws when JRCenterInfo reports an
            // Avatar change.
            if (!isStillUser(userId))
                return;
            JRCenterInfo &user = JRCenterInfo::sharedInstance();
            user.setAvatar(address);
            user.saveUserInfo();
            user.notifyProfileChanged();
        });
    });
}

void JRPersonalCenterController::LoginOut()
{
    QPointer<JRPersonalCenterController> self(this);
    // The buttons are "取消" at index 0 and "确定" at index 1, and only 1 logs out. After logout, the
    // first tab is selected, this screen's stack is popped to its root if the screen still exists,
    // the user-change notification is posted, and every download task is removed.
    m_logoutAlert = new jr::AlertView(QString::fromUtf8("确定要退出吗"), QString(), QString::fromUtf8("取消"),
                                      {QString::fromUtf8("确定")}, [self](jr::AlertView *, int index) {
                                          if (index != 1)
                                              return;
                                          JRCenterInfo::sharedInstance().logout();
                                          if (jr::TabBarController *tabs = JRAppContext::tabBarController())
                                              tabs->setSelectedIndex(0);
                                          if (self && self->navigationController())
                                              self->navigationController()->popToRootViewControllerAnimated(true);
                                          jr::NotificationCenter::defaultCenter().postNotification(
                                              jr::kUserChangeNotification);
                                          ZSShareDownloadOperation::removeAllDownloadTask();
                                      });
    m_logoutAlert->show();
}
