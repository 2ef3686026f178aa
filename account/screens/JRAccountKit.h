#pragma once

#include "ui/widgets/JRDrawing.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QAbstractButton;
#include <QLabel>
#include <QPushButton>
class QWidget;
class JRFormTextField;
#include "net/WebServiceReply.h"
#include "account/screens/JRUserTurn.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRChangeOutcome.h"
#include "ui/widgets/JRHUDManager.h"

#include <functional>
#include <initializer_list>

class JRCenterInfo;
class JRScreenFlow;
class QJsonObject;

namespace jr {
class ViewController;
}

// Small shared bits of the account screens.
namespace JRAccountKit {

// The app's text font ("MicrosoftYaHei", falling back to the system CJK font).
using jr::appFont;

// An image of the app's resources, or a drawn stand-in for the account icons
// ("user_a", "password_a", "agree", "avatar_a", "userName_a", "chickName_a",
// "phone_a", "email_a", "changePassword_a", "accessory_a"), in points.
QImage image(const QString &name);
// A button reached by Tab (a click leaves the keys in the field) and pressed by Space or Enter.
void keyButton(QPushButton *button);
// The picture scaled into a box of that many points, whole and centred, sharp on
// dense screens.
QPixmap fittedPixmap(const QImage &picture, const QSize &points);

// Where the screens put their HUDs: the navigation controller's view, else the screen.
QWidget *hudView(jr::ViewController *screen);

// The image view of "ProgressHUD.bundle/success-black.png" / "error-black.png", for a mode-3 result.
QWidget *resultImageView(bool success);

// The reachability test every request makes first.
bool hasNetWork();

// The HUD steps of the account screens: a progress HUD over the screen's HUD view,
// an error over it, and the end of that progress HUD (through its handle) with a
// text alone (mode 4) or with the success or error image (mode 3).
using HUDBlock = std::function<void()>;
using HUDHandle = JRHUDManager::Handle;
HUDHandle showProgressHUD(jr::ViewController *screen, const QString &text);
void showErrorHUD(jr::ViewController *screen, const QString &text);
// A result whose next step may leave the screen holds the way back until that step has
// run; one whose step stays (a code sent, or refused) only tells, and the user may leave.
enum class ResultStep { MayLeave, Stays };
void showTextHUD(const HUDHandle &hud, const QString &text, HUDBlock block = [] {},
                 ResultStep step = ResultStep::MayLeave);
void showResultHUD(const HUDHandle &hud, bool success, const QString &text, HUDBlock block = [] {},
                   ResultStep step = ResultStep::MayLeave);

// The screen leaves its stack by itself: popped when on top, taken out from under a
// screen that came over it meanwhile, nothing once it is gone.
void leaveScreen(jr::ViewController *screen);

// Shows tab `index` and ends `flow` over it (a login ending on the tab it was for, a
// registration on 在线学习). When that is another tab than the one shown before, the
// keys go into it as a tab's own key takes them, not back to what held them in the
// other tab.
void endFlowOnTab(const JRScreenFlow &flow, int index);

// The user a change was sent for is the one logged in still: its outcome is theirs.
bool isStillUser(const QString &userId);

// A reply that came after a log-out or another login than the one of `turn` (taken
// when it was sent) is nobody's to hear: its HUD goes without a word. True then, and
// the reply does nothing more.
bool turnIsOver(const JRUserTurn &turn, const HUDHandle &hud);

// How a change of the profile whose answer was lost is told: "修改结果未知" while the
// profile is read again, then "修改成功" or "修改失败", or that it is still unknown.
// Away from its screen the field's name goes first ("昵称修改成功").
JRChangeOutcome::Texts profileChangeTexts(const QString &field = {});
// The name of a profile field as the personal centre shows it ("昵称"); empty for one
// it does not show.
QString profileFieldName(const QString &field);
// A failure kept for a user who had gone, naming what failed: `subject` and
// `fallback` ("昵称" "修改失败"), and the words shown in its place when they say more
// ("密码修改失败：服务器拒绝了该请求").
QString namedFailure(const QString &subject, const QString &fallback, const QString &shown);
// Where a screen's change is told: its HUD view while the screen shows.
JRChangeOutcome::Place placeOf(jr::ViewController *screen);
// The profile read again (GetUserExtInfo) as the check of a lost change of the user
// `userId`: made when `applied` finds it in the profile read. For the login in force
// when it is made: once that login is over, the read does not go out, and a read out
// already tells nothing (the check never answers).
JRChangeOutcome::Check profileCheck(const QString &userId, std::function<bool()> applied);
// Whether the profile's `field` holds what a change asked for (the server keeps a
// text without the blanks at its ends).
bool profileHolds(const QString &field, const QString &value);

// A change went out and its answer was lost: the server may have made it. Says that
// the outcome is unknown, reads the profile again (GetUserExtInfo) and tells what the
// server holds: "修改成功" and then `done` when `applied` finds the change in the
// profile read, "修改失败" when the server kept the old value, and that it is still
// unknown when the profile cannot be read either. Noted as `what` changed to `content`.
void confirmLostChange(const HUDHandle &hud, jr::ViewController *screen, const QString &userId,
                       const QString &field, std::function<bool()> applied, HUDBlock done, const QString &what = {},
                       const QString &content = {}, qint64 sentAt = 0);

// A change no read can tell of lost its answer: "修改结果未知" with `detail` in place of the HUD.
void showChangeUnknown(const HUDHandle &hud, jr::ViewController *screen, const QString &detail);

// The checks before a typed code goes on: the network (else an error HUD with
// noNetworkText), then the code's form (else the field's alert).
bool codeReady(jr::ViewController *screen, JRFormField *codeField, const QString &noNetworkText);

// A failed request for an SMS code to a new number: the server's text, else
// "获取验证码失败"; when the server says the number is taken, the screen goes back.
void showPhoneCodeFailure(const HUDHandle &hud, jr::ViewController *screen, const jr::WebServiceResult &r);

// The reply to a change of one profile field (the names, a new phone number or
// e-mail address) of the user `userId`, sent now: "修改失败", or "修改成功" and then the
// value stored in the profile's `field` (of that user only; the server's own copy when
// its reply carries the record) and `leave` run. A lost answer is checked against the
// profile. Made as the change goes out: it is marked then (jr::LostChanges::sending).
// After a log-out or another login nothing is told or read: a lost answer stays marked
// for that user's next press.
jr::WebServiceCompletion profileChangeReply(const HUDHandle &hud, jr::ViewController *screen, const QString &userId,
                                   const QString &field, const QString &value, std::function<void()> leave);

// Sends that change through `send` with profileChangeReply as its completion. When an
// earlier change of the field to the same value lost its answer, the profile is read
// first, and a value the server holds already is told as changed without sending it
// again. `settle` runs when nothing went out (the screen's button is free again).
void sendProfileChange(const HUDHandle &hud, jr::ViewController *screen, const QString &userId, const QString &field,
                       const QString &value, std::function<void(jr::WebServiceCompletion)> send,
                       std::function<void()> leave, std::function<void()> settle);

// A request for a code whose answer was lost: the code may have been sent. Said so in
// place of the HUD ("验证码可能已发送"), and `sent` runs as after a code sent, so the
// code can be typed and the countdown runs. The user may leave meanwhile.
void showCodeMaybeSent(const HUDHandle &hud, HUDBlock sent = [] {});

// Logs the user in with the record the server sent: the password and the record are
// stored off the UI thread, then `done` runs on it, told whether the login was kept on
// this device (the settings file took it).
void storeLogin(const QString &password, const QJsonObject &record, std::function<void(bool kept)> done);

// What a login or registration says under its success when the device could not keep it.
inline const QString kLoginNotKeptText = QString::fromUtf8("本机无法保存登录信息，下次请重新登录");
// The success of a login or registration ("登录成功", "注册成功"), with kLoginNotKeptText
// under it when it was not kept.
void showLoginResultHUD(const HUDHandle &hud, const QString &text, bool kept, HUDBlock block);

// The grey band under form fields.
QWidget *addPanel(QWidget *parent, int y, int height);

// A full-width field row of the band, with placeholder, optional secure entry and a hidden indicator.
JRFormField *addFormField(QWidget *panel, int y, const QString &placeholder, bool secure = false);
JRFormTextField *addFormTextField(QWidget *panel, int y, const QString &placeholder, bool secure = false,
                                  bool line = false);

// The password rule on each field in turn; the first that breaks it shows its alert.
bool passwordsValid(std::initializer_list<JRFormTextField *> fields);

// Return in `from` moves the focus on to `to`.
void focusOnReturn(JRFormTextField *from, JRFormTextField *to);

// A button of the given style: "login", "registr", "user", "info".
QPushButton *addButton(QWidget *parent, const QString &title, const QString &style);
void applyStyle(QAbstractButton *button, const QString &style);

// A clear text button with a one-point underline (the "重新发送" and "忘记密码" links).
QPushButton *addLinkButton(QWidget *parent, const QString &title, const QColor &color, int pixelSize);

// Common texts.
inline const char *kNoNetwork = "无网络，请连接网络后重试！";

} // namespace JRAccountKit
