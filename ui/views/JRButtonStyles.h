#pragma once

#include <QColor>
#include <QImage>

class QAbstractButton;

// The app's button looks: a common base (thin border, 2-point corners, white
// title in the app's font) and one function per colour scheme. Each style replaces
// the look the previous one set; the title keeps its point size.
namespace JRButtonStyle {

void bootstrapStyle(QAbstractButton *button);
void defaultStyle(QAbstractButton *button);
void primaryStyle(QAbstractButton *button);
void successStyle(QAbstractButton *button);
void infoStyle(QAbstractButton *button);
void warningStyle(QAbstractButton *button);
void dangerStyle(QAbstractButton *button);
void userStyle(QAbstractButton *button);
void loginButtonStyle(QAbstractButton *button);
void registrButtonStyle(QAbstractButton *button);

// An image of the button's present size filled with color.
QImage buttonImageFromColor(QAbstractButton *button, const QColor &color);

// Icons of the app's icon set, drawn as text.
enum AwesomeIcon { IconCheck, IconTimes, IconUser, IconLock, IconEnvelope, IconPhone, IconSearch, IconStar, IconHeart,
                   IconDownload, IconPlay, IconComment };
QString awesomeIconText(int icon);
// Icon, one space, title (before) or title, two spaces, icon; the icon alone without a title.
void addAwesomeIcon(QAbstractButton *button, int icon, bool beforeTitle);

// Colours a style applied, read back by tests and by screens that draw next to buttons.
struct Colors {
    QColor background;
    QColor border;
    QColor pressed;
    QColor title;
};
Colors colorsOf(const QAbstractButton *button);

} // namespace JRButtonStyle
