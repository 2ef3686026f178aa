#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QAbstractButton;
#include <QLabel>
#include <QPushButton>
class QWidget;
class JRFormTextField;
#include "ui/views/JRFormField.h"

namespace jr {
class ViewController;
}

// Small shared pieces of the account screens.
namespace JRAccountKit {

// The app's text font ("MicrosoftYaHei", falling back to the system CJK font).
QFont appFont(int pixelSize, bool bold = false);

// An image of the app's resources, or a drawn stand-in for the account icons
// ("user_a", "password_a", "agree", "avatar_a", "userName_a", "chickName_a",
// "phone_a", "email_a", "changePassword_a", "accessory_a"), in points.
QImage image(const QString &name);

// Where the screens put their HUDs: the navigation controller's view, else the screen.
QWidget *hudView(jr::ViewController *screen);

// The image view of "ProgressHUD.bundle/success-black.png" / "error-black.png", for a mode-3 result.
QWidget *resultImageView(bool success);

// The reachability test every request makes first.
bool hasNetWork();

// The grey band under form fields.
QWidget *addPanel(QWidget *parent, int y, int height);

// A full-width field row of the band, with placeholder, optional secure entry and a hidden indicator.
JRFormField *addFormField(QWidget *panel, int y, const QString &placeholder, bool secure = false);
JRFormTextField *addFormTextField(QWidget *panel, int y, const QString &placeholder, bool secure = false,
                                  bool line = false);

// A button of the given style: "login", "registr", "user", "info".
QPushButton *addButton(QWidget *parent, const QString &title, const QString &style);
void applyStyle(QAbstractButton *button, const QString &style);

// A clear text button with a one-point underline (the "重新发送" and "忘记密码" links).
QPushButton *addLinkButton(QWidget *parent, const QString &title, const QColor &color, int pixelSize);

// Common texts.
inline const char *kNoNetwork = "无网络，请连接网络后重试！";
inline const char *kNetworkFailure = "网络连接失败，请检查网络后重试";

} // namespace JRAccountKit
