/*
 * Shared helpers for the account screens: icons drawn when no asset exists, HUDs shown on a
 * screen's navigation controller, login storage, and the send-and-confirm path for one profile
 * field. A field change goes from sendProfileChange through JRChangeOutcome::sendOnce to
 * profileChangeReply. That step marks the value as in flight in jr::LostChanges and sorts the
 * reply into done, refused or unknown. On done it writes the stored value into JRCenterInfo, but
 * only while the same user is still logged in. Form builders place panels, fields and buttons at
 * fixed geometry.
 */
#include "account/screens/JRAccountKit.h"

#include "account/core/JRCenterInfo.h"
#include "account/core/JRUserManger.h"
#include "account/screens/JRScreenFlow.h"
#include "platform/core/Dispatch.h"
#include "net/LostChanges.h"
#include "ui/core/JRStringCipher.h"
#include "ui/core/PXStringValidate.h"
#include "ui/widgets/JRHUDManager.h"

#include "net/JRReachabilityManger.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/TabBarController.h"
#include "ui/core/JRColor.h"
#include "ui/views/JRButtonStyles.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRAppContext.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace JRAccountKit {

namespace {

QImage canvas(int w, int h)
{
    // The buffer is twice the asked size with a device pixel ratio of 2, so painting in points
    // fills twice the pixels: a 20×20 icon becomes 40×40 pixels.
    QImage img(w * 2, h * 2, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(2.0);
    return img;
}

// The account icons, drawn in the app's grey-blue line style.
QImage drawIcon(const QString &name)
{
    const QColor ink = colorWithHexString(QStringLiteral("7d8fa8"));
    const QColor blue = colorWithHexString(QStringLiteral("2960ae"));
    if (name == QLatin1String("accessory_a")) {
        QImage img = canvas(8, 14);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colorWithHexString(QStringLiteral("c4c4c4")), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(1.5, 1.5), QPointF(6.5, 7), QPointF(1.5, 12.5)}));
        return img;
    }
    if (name == QLatin1String("agree")) {
        QImage img = canvas(20, 20);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawRoundedRect(QRectF(1, 1, 18, 18), 3, 3);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 10.5), QPointF(8.5, 14), QPointF(15, 6.5)}));
        return img;
    }
    // Every other name shares this 20-point line style. A name matched by no branch below still
    // gets a plain circle, so image() never caches a null picture that came from here.
    QImage img = canvas(20, 20);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (name == QLatin1String("user_a") || name == QLatin1String("userName_a") || name == QLatin1String("avatar_a")) {
        p.drawEllipse(QRectF(6.5, 2.5, 7, 7));
        QPainterPath body;
        body.moveTo(2.5, 18);
        body.cubicTo(2.5, 11.5, 17.5, 11.5, 17.5, 18);
        p.drawPath(body);
        if (name == QLatin1String("avatar_a"))
            p.drawRoundedRect(QRectF(0.8, 0.8, 18.4, 18.4), 3, 3);
    } else if (name == QLatin1String("password_a") || name == QLatin1String("changePassword_a")) {
        p.drawRoundedRect(QRectF(3.5, 8.5, 13, 10), 2, 2);
        // Qt measures arc angles in sixteenths of a degree, so 0 to 180*16 draws the upper half of
        // the ellipse as the padlock's shackle.
        p.drawArc(QRectF(6, 2, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(6, 8.5), QPointF(6, 8));
        p.drawLine(QPointF(14, 8.5), QPointF(14, 8));
        p.setBrush(ink);
        p.drawEllipse(QPointF(10, 13.5), 1.2, 1.2);
    } else if (name == QLatin1String("chickName_a")) {
        p.drawRoundedRect(QRectF(1.5, 4, 17, 12.5), 2, 2);
        p.drawEllipse(QRectF(4, 7, 4.5, 4.5));
        p.drawLine(QPointF(11, 8), QPointF(16, 8));
        p.drawLine(QPointF(11, 11), QPointF(16, 11));
        p.drawLine(QPointF(4, 13.8), QPointF(8.5, 13.8));
    } else if (name == QLatin1String("phone_a")) {
        p.drawRoundedRect(QRectF(5, 1.5, 10, 17), 2, 2);
        p.drawLine(QPointF(8.5, 15.5), QPointF(11.5, 15.5));
    } else if (name == QLatin1String("email_a")) {
        p.drawRoundedRect(QRectF(1.5, 4, 17, 12), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(2, 5), QPointF(10, 11), QPointF(18, 5)}));
    } else {
        p.drawEllipse(QRectF(2, 2, 16, 16));
    }
    return img;
}

} // namespace

QImage image(const QString &name)
{
    // Entries are keyed by the name exactly as asked, so "agree.png" and "agree" become two
    // entries for the same picture. Misses are cached too, for the life of the process.
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    // Lookup order is the exact name, then the name without ".png", then a drawn icon. For
    // example, "phone_a.png" with no asset on disk ends as drawIcon("phone_a").
    QString base = name;
    if (base.endsWith(QLatin1String(".png")))
        base.chop(4);
    QImage img = jr::imageNamed(name);
    if (img.isNull())
        img = jr::imageNamed(base);
    if (img.isNull())
        img = drawIcon(base);
    cache.insert(name, img);
    return img;
}

QPixmap fittedPixmap(const QImage &picture, const QSize &points)
{
    constexpr qreal dpr = 2.0;
    QPixmap out(points * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    // A null picture still yields a transparent pixmap of the full size, so callers can lay it out
    // the same way.
    if (picture.isNull())
        return out;
    // The picture is fitted inside the box with its aspect ratio kept, then centred: a 100×50
    // picture in a 40×40 box shows at 40×20, starting at y 10.
    const QSizeF shown = picture.deviceIndependentSize().scaled(QSizeF(points), Qt::KeepAspectRatio);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF((points.width() - shown.width()) / 2, (points.height() - shown.height()) / 2), shown),
                picture);
    return out;
}

QWidget *hudView(jr::ViewController *screen)
{
    if (!screen)
        return nullptr;
    // The HUD goes on the navigation controller that holds the screen. A screen outside any stack
    // gets the HUD directly, and a null screen gives null.
    if (auto *nav = screen->navigationController())
        return nav;
    return screen;
}

QWidget *resultImageView(bool success)
{
    auto *label = new QLabel;
    const QImage img = jr::imageNamed(success ? QStringLiteral("ProgressHUD.bundle/success-black.png")
                                              : QStringLiteral("ProgressHUD.bundle/error-black.png"));
    label->setPixmap(QPixmap::fromImage(img));
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setObjectName(success ? QStringLiteral("hudSuccessImage") : QStringLiteral("hudErrorImage"));
    if (!img.isNull())
        label->setFixedSize(img.deviceIndependentSize().toSize());
    return label;
}

bool hasNetWork() { return JRReachabilityManger::sharedInstance()->hasNetWork(); }

HUDHandle showProgressHUD(jr::ViewController *screen, const QString &text)
{
    return JRHUDManager::sharedInstance()->progressHUDOnView(hudView(screen), nullptr, 0, text, QString());
}

void showErrorHUD(jr::ViewController *screen, const QString &text)
{
    JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(hudView(screen), text, [] {});
}

void showTextHUD(const HUDHandle &hud, const QString &text, HUDBlock block, ResultStep step)
{
    // Stays turns the running HUD into a notice that remains up. Any other step dismisses the HUD
    // showing the text and hands the block on to it.
    if (step == ResultStep::Stays)
        JRHUDManager::sharedInstance()->progressHUDNotice(hud, 1.0, nullptr, 4, text, QString(), std::move(block));
    else
        JRHUDManager::sharedInstance()->progressHUDDismissWithText(hud, text, std::move(block), 1.0);
}

void showResultHUD(const HUDHandle &hud, bool success, const QString &text, HUDBlock block, ResultStep step)
{
    if (step == ResultStep::Stays)
        JRHUDManager::sharedInstance()->progressHUDNotice(hud, 1.0, resultImageView(success), 3, text, QString(),
                                                          std::move(block));
    else
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud, true, 1.0, resultImageView(success), 3, text,
                                                           QString(), std::move(block));
}

void leaveScreen(jr::ViewController *screen)
{
    if (screen && screen->navigationController())
        screen->navigationController()->removeViewController(screen, true);
}

void endFlowOnTab(const JRScreenFlow &flow, int index)
{
    jr::TabBarController *tabs = JRAppContext::tabBarController();
    // The index before the switch tells afterwards whether the tab really changed; -1 stands for
    // no tab bar.
    const int before = tabs ? tabs->selectedIndex() : -1;
    if (tabs)
        tabs->setSelectedIndex(index);
    // The screen under the flow shows at once, while the flow's slide out runs, and
    // its stack keeps keys already placed in it.
    flow.end(true);
    // Keys move to the new tab's screen only when the tab really changed and the bar is visible;
    // otherwise focus stays where it was.
    if (!tabs || tabs->selectedIndex() == before || !tabs->isVisible())
        return;
    if (jr::ViewController *shown = tabs->selectedViewController())
        jr::giveKeysToScreen(shown->shownScreen());
}

bool isStillUser(const QString &userId)
{
    const JRCenterInfo &user = JRCenterInfo::sharedInstance();
    // An empty id never matches, so a request made with no user id never counts as the current
    // user's, even when the stored id is empty too.
    return user.isLogin() && !userId.isEmpty() && user.UserId() == userId;
}

bool turnIsOver(const JRUserTurn &turn, const HUDHandle &hud)
{
    // While the login the turn was taken in still holds, the HUD is left to the caller. Otherwise
    // it is dismissed here, and a true result tells the caller to stop.
    if (turn.loginHolds())
        return false;
    JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
    return true;
}

QString profileFieldName(const QString &field)
{
    if (field == QLatin1String("NickName"))
        return QString::fromUtf8("昵称");
    if (field == QLatin1String("Name"))
        return QString::fromUtf8("姓名");
    if (field == QLatin1String("Mobile"))
        return QString::fromUtf8("电话");
    if (field == QLatin1String("Email"))
        return QString::fromUtf8("邮箱");
    // Any other field gets an empty name, which the change texts then carry as their subject.
    return {};
}

JRChangeOutcome::Texts profileChangeTexts(const QString &field)
{
    // The ten texts follow the member order of JRChangeOutcome::Texts; the last one is the field's
    // display name, empty for fields not listed above.
    return {QString::fromUtf8("修改结果未知"),         QString::fromUtf8("未收到确切答复，正在重新读取资料"),
            QString::fromUtf8("请稍后在用户中心查看"), QString::fromUtf8("修改成功"),
            QString::fromUtf8("修改失败"),             QString::fromUtf8("这项修改可能已经生效"),
            QString::fromUtf8("确定再修改一次吗？"),   QString::fromUtf8("再次修改"),
            QString::fromUtf8("正在修改"),             profileFieldName(field)};
}

QString namedFailure(const QString &subject, const QString &fallback, const QString &shown)
{
    // The server's message is appended only when it adds something. When shown equals the
    // fallback, the result is subject + fallback, with no repeated failure text.
    if (shown.isEmpty() || shown == fallback)
        return subject + fallback;
    return subject + fallback + QString::fromUtf8("：") + shown;
}

JRChangeOutcome::Place placeOf(jr::ViewController *screen)
{
    return {screen, hudView(screen)};
}

JRChangeOutcome::Check profileCheck(const QString &userId, std::function<bool()> applied)
{
    // The turn is taken when the check is built, so a check that runs after a logout or a user
    // change returns without ever calling done.
    const JRUserTurn turn = JRUserTurn::now();
    return [turn, userId, applied = std::move(applied)](qint64, JRChangeOutcome::Done done) {
        if (!turn.loginHolds())
            return;
        JRUserManger::getUserExtInfoWithUserId(userId, [turn, userId, applied, done](const auto &reply) {
            if (!turn.loginHolds())
                return;
            // With no reply, or with a different user now, nothing can tell whether the change
            // holds. When a reply did come for this user, the refresh has already stored the fresh
            // record, so applied() reads it.
            if (!reply || !isStillUser(userId))
                done(jr::ChangeHeld::Unknown);
            else
                done(applied() ? jr::ChangeHeld::Made : jr::ChangeHeld::NotMade);
        });
    };
}

bool profileHolds(const QString &field, const QString &value)
{
    const QString held = JRCenterInfo::sharedInstance().text(field);
    // A value sent with spaces around it also counts as held when the server kept it trimmed, for
    // example " Ann " against a stored "Ann".
    return held == value || held == value.trimmed();
}

void confirmLostChange(const HUDHandle &hud, jr::ViewController *screen, const QString &userId,
                       const QString &field, std::function<bool()> applied, HUDBlock done, const QString &what,
                       const QString &content, qint64 sentAt)
{
    JRChangeOutcome::confirmLost(hud, placeOf(screen), profileChangeTexts(field), what, content, sentAt,
                                 profileCheck(userId, std::move(applied)), std::move(done), {});
}

void showChangeUnknown(const HUDHandle &hud, jr::ViewController *screen, const QString &detail)
{
    JRChangeOutcome::tellUnknown(hud, placeOf(screen), QString::fromUtf8("修改结果未知"), detail, {}, {}, 0);
}

bool codeReady(jr::ViewController *screen, JRFormField *codeField, const QString &noNetworkText)
{
    // The network check comes first, so with no network the code is not validated and the field
    // shows no alert.
    if (!hasNetWork()) {
        showErrorHUD(screen, noNetworkText);
        return false;
    }
    // A message comes back only on failure; the field shows it inline and nothing is sent.
    if (auto m = PXStringValidate::validateUserVerifyCode(codeField->textField()->text())) {
        codeField->showAlert(*m);
        return false;
    }
    return true;
}

void showPhoneCodeFailure(const HUDHandle &hud, jr::ViewController *screen, const jr::WebServiceResult &r)
{
    QPointer<jr::ViewController> self(screen);
    // The server's own text exists only when a reply came. A transport failure leaves it empty, so
    // the screen stays.
    const QString serverText = r.ok() ? r.reply().errorMsg() : QString();
    showTextHUD(hud, r.displayMessage(QString::fromUtf8("获取验证码失败")), [self, serverText] {
        // Only this exact server message (the number is already registered) closes the screen,
        // once the HUD hands over. The QPointer turns this into nothing if the screen is already
        // gone.
        if (serverText == QString::fromUtf8("手机号已被注册"))
            leaveScreen(self);
    });
}

namespace {

QString profileChangeKey(const QString &userId, const QString &field)
{
    // The key is per user and per field, for example "profile/42/NickName", so a pending change
    // never collides with another field's or another user's.
    return QStringLiteral("profile/%1/%2").arg(userId, field);
}

// What the server says it stored, when its reply carries the user's record.
std::optional<QString> storedValue(const jr::WebServiceResult &r, const QString &field)
{
    const QJsonArray data = r.reply().data();
    // Any reply without a first record holding a text member gives nullopt, and the caller falls
    // back to the value it sent.
    if (data.isEmpty() || !data.first().isObject())
        return std::nullopt;
    const QJsonValue value = data.first().toObject().value(field);
    if (!value.isString())
        return std::nullopt;
    // An empty member means the field was cleared, so it is returned as is without being opened.
    if (value.toString().isEmpty())
        return QStringLiteral("");
    const QString opened = JRStringCipher::openSealed(value.toString());
    // A sealed text that cannot be opened counts as absent rather than being stored unopened.
    if (opened.isNull())
        return std::nullopt;
    return opened;
}

} // namespace

jr::WebServiceCompletion profileChangeReply(const HUDHandle &hud, jr::ViewController *screen, const QString &userId,
                                   const QString &field, const QString &value, std::function<void()> leave)
{
    QPointer<jr::ViewController> self(screen);
    const QString what = profileChangeKey(userId, field);
    // This marks the value as in flight before send() is called, and keeps the send time for a
    // later check of a lost reply.
    const qint64 sentAt = jr::LostChanges::sending(what, value);
    const JRUserTurn turn = JRUserTurn::now();
    return [hud, self, turn, userId, field, value, what, sentAt, leave = std::move(leave)](const jr::WebServiceResult &r) {
        const jr::ChangeOutcome outcome = jr::changeOutcome(r);
        if (turnIsOver(turn, hud)) {
            // Nobody to tell now: kept for the user, told at their next login; their next
            // press of the same change still asks first.
            if (outcome == jr::ChangeOutcome::Unknown)
                jr::LostChanges::note(what, value, sentAt);
            else
                jr::LostChanges::forget(what, value);
            const QString name = profileFieldName(field);
            // The outcome text is kept for this user id rather than shown to whoever is logged in
            // now.
            JRChangeOutcome::keepFor(
                userId, outcome == jr::ChangeOutcome::Done ? name + QString::fromUtf8("修改成功")
                        : outcome == jr::ChangeOutcome::Refused
                            ? namedFailure(name, QString::fromUtf8("修改失败"), r.failureMessage(QString::fromUtf8("修改失败")))
                            : JRChangeOutcome::unknownText(profileChangeTexts(field)));
            return;
        }
        switch (outcome) {
        case jr::ChangeOutcome::Unknown:
            // JRChangeOutcome is asked to confirm the unknown outcome, with a check that refreshes
            // the profile and compares the field with the value sent.
            confirmLostChange(hud, self, userId, field, [field, value] { return profileHolds(field, value); }, leave,
                              what, value, sentAt);
            return;
        case jr::ChangeOutcome::Refused:
            jr::LostChanges::forget(what, value);
            showTextHUD(hud, r.failureMessage(QString::fromUtf8("修改失败")));
            return;
        case jr::ChangeOutcome::Done:
            jr::LostChanges::forget(what, value);
            break;
        }
        // The value the server reports having stored wins over the one sent. For example, a
        // nickname the server trimmed is saved trimmed.
        const QString stored = storedValue(r, field).value_or(value);
        // Told where the user is now: away from its screen, it says what was changed.
        const QString told = JRChangeOutcome::named(hud, placeOf(self), QString::fromUtf8("修改成功"),
                                                    profileFieldName(field));
        // The value is stored only when the HUD's block runs, and is skipped if the user logged
        // out or changed in the meantime; leave runs either way.
        showTextHUD(hud, told, [userId, field, stored, leave] {
            if (isStillUser(userId)) {
                JRCenterInfo &user = JRCenterInfo::sharedInstance();
                user.setText(field, stored);
                user.saveUserInfo();
            }
            leave();
        });
    };
}

void sendProfileChange(const HUDHandle &hud, jr::ViewController *screen, const QString &userId, const QString &field,
                       const QString &value, std::function<void(jr::WebServiceCompletion)> send,
                       std::function<void()> leave, std::function<void()> settle)
{
    QPointer<jr::ViewController> self(screen);
    // The same check used for a lost reply goes to sendOnce. The sending step builds a fresh reply
    // handler on the HUD that sendOnce passes in, not on hud.
    JRChangeOutcome::sendOnce(
        hud, placeOf(screen), profileChangeTexts(field), profileChangeKey(userId, field), value,
        profileCheck(userId, [field, value] { return profileHolds(field, value); }),
        [self, userId, field, value, send, leave](const HUDHandle &sending) {
            send(profileChangeReply(sending, self, userId, field, value, leave));
        },
        [settle, leave] {
            if (settle)
                settle();
            leave();
        },
        settle);
}

void showCodeMaybeSent(const HUDHandle &hud, HUDBlock sent)
{
    JRHUDManager::sharedInstance()->progressHUDNotice(hud, JRHUDManager::kReasonDelay, nullptr, 4,
                                                      QString::fromUtf8("验证码可能已发送"),
                                                      QString::fromUtf8("未收到确切答复，收到后请输入验证码"), std::move(sent));
}

void storeLogin(const QString &password, const QJsonObject &record, std::function<void(bool kept)> done)
{
    // The writes run off the main thread. JRCenterInfo locks each field and queues keychain work
    // to the main thread, and done is called back on the main thread.
    jr::Dispatch::globalAsync([password, record, done = std::move(done)] {
        JRCenterInfo &user = JRCenterInfo::sharedInstance();
        // The password is set before setUserInfosWithDict, so that call's own save already passes
        // it to storePassword.
        user.setPassWord(password);
        user.setUserInfosWithDict(record);
        user.setIsLogin(true);
        // The last save holds everything: it alone says whether the login outlives the run.
        const bool kept = user.saveUserInfo();
        jr::Dispatch::mainAsync([done, kept] { done(kept); });
    });
}

void showLoginResultHUD(const HUDHandle &hud, const QString &text, bool kept, HUDBlock block)
{
    // The server took the login and the user is in for this run; only the device
    // failed them, so it stays a success that says what was not kept. A screen left
    // under its HUD hears the result as a toast of the title alone: then both go there.
    if (kept) {
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud, true, 1.0, resultImageView(true), 3, text, QString(),
                                                           std::move(block));
        return;
    }
    // Once the HUD is down only a title is shown, so the not-kept notice joins it on a second
    // line.
    if (!hud.isUp()) {
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud, true, 1.0, resultImageView(true), 3,
                                                           text + QLatin1Char('\n') + kLoginNotKeptText, QString(),
                                                           std::move(block));
        return;
    }
    // The screen stays under it until it can be read: the return takes the HUD away.
    const double reading = JRHUDManager::readingTime(text + kLoginNotKeptText);
    const int later = qMax(0, int((reading - JRHUDManager::kResultDelay) * 1000));
    JRHUDManager::sharedInstance()->progressHUDDismiss(
        hud, true, reading, resultImageView(true), 3, text, kLoginNotKeptText,
        [later, block = std::move(block)] { QTimer::singleShot(later, qApp, block); });
}

QWidget *addPanel(QWidget *parent, int y, int height)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("formPanel"));
    // Auto-fill with a palette colour gives the panel its grey background without a style sheet.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("dddddd")));
    panel->setPalette(pal);
    // The panel takes the parent's width at the time of this call and does not follow later
    // resizes.
    panel->setGeometry(0, y, parent->width(), height);
    return panel;
}

namespace {
void setupField(JRFormTextField *field, QWidget *panel, int y, const QString &placeholder, bool secure)
{
    // Each field is 50 high at the given y, so rows placed 50 apart meet edge to edge.
    field->setGeometry(0, y, panel->width(), 50);
    field->textField()->setPlaceholderText(placeholder);
    field->textField()->setFont(appFont(16));
    if (secure)
        field->textField()->setEchoMode(QLineEdit::Password);
}
} // namespace

JRFormField *addFormField(QWidget *panel, int y, const QString &placeholder, bool secure)
{
    auto *field = new JRFormField(panel);
    setupField(field, panel, y, placeholder, secure);
    return field;
}

JRFormTextField *addFormTextField(QWidget *panel, int y, const QString &placeholder, bool secure, bool line)
{
    auto *field = new JRFormTextField(panel);
    setupField(field, panel, y, placeholder, secure);
    field->setDrawsLine(line);
    return field;
}

bool passwordsValid(std::initializer_list<JRFormTextField *> fields)
{
    // Checking stops at the first bad field, so at most one alert shows, in the order the fields
    // are given.
    for (JRFormTextField *field : fields) {
        if (auto m = PXStringValidate::checkPassword(field->textField()->text())) {
            field->showAlert(*m);
            return false;
        }
    }
    return true;
}

void focusOnReturn(JRFormTextField *from, JRFormTextField *to)
{
    // The target field is the connection's context, so the connection goes away when that field is
    // destroyed.
    QObject::connect(from->textField(), &QLineEdit::returnPressed, to, [to] { to->textField()->setFocus(); });
}

void applyStyle(QAbstractButton *button, const QString &style)
{
    // An unknown style name applies no styling but is still recorded in the jrStyle property.
    if (style == QLatin1String("login"))
        JRButtonStyle::loginButtonStyle(button);
    else if (style == QLatin1String("registr"))
        JRButtonStyle::registrButtonStyle(button);
    else if (style == QLatin1String("user"))
        JRButtonStyle::userStyle(button);
    else if (style == QLatin1String("info"))
        JRButtonStyle::infoStyle(button);
    button->setProperty("jrStyle", style);
}

void keyButton(QPushButton *button)
{
    // Tab focus only: a click does not take focus away from the text field being edited.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(true); // Enter presses it, as Space does
}

QPushButton *addButton(QWidget *parent, const QString &title, const QString &style)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(appFont(18));
    button->setCursor(Qt::PointingHandCursor);
    keyButton(button);
    applyStyle(button, style);
    return button;
}

QPushButton *addLinkButton(QWidget *parent, const QString &title, const QColor &color, int pixelSize)
{
    auto *button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    keyButton(button);
    button->setFont(appFont(pixelSize));
    // The colour sits in the style sheet, so it overrides the palette, and a disabled button turns
    // grey.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }"
                                         "QPushButton:disabled { color: #a9a9a9; }")
                              .arg(color.name()));
    auto *line = new QWidget(button);
    line->setObjectName(QStringLiteral("underline"));
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: #2960ae;"));
    return button;
}

} // namespace JRAccountKit
