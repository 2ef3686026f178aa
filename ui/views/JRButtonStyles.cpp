/*
 * Gives buttons their looks through style sheets and keeps the colours used as dynamic properties
 * on the button. Each colour function builds a Colors value and passes it to apply. apply first
 * resets the font and base sheet through bootstrapStyle, then stores the colours and installs a
 * sheet for the normal and pressed states. colorsOf reads the stored properties back, so later
 * code sees the colours of the last style applied. The icon helpers change only the font family
 * and the title text.
 */
#include "ui/views/JRButtonStyles.h"

#include "ui/core/JRColor.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVariant>

namespace JRButtonStyle {
namespace {

const char *const kAppFontFamily = "Microsoft YaHei";

// Writes a colour as a style-sheet rgba() with every channel, alpha included, as 0 to 255:
// Qt::white gives "rgba(255,255,255,255)" and Qt::transparent "rgba(0,0,0,0)".
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor rgb(int r, int g, int b)
{
    // Channels are given as 0 to 255 and turned into fractions; alpha is always 1, so every colour
    // made here is opaque.
    return QColor::fromRgbF(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

void store(QAbstractButton *button, const Colors &c)
{
    // These are the property names colorsOf reads; all four are overwritten on each call.
    button->setProperty("jrStyleBackground", c.background);
    button->setProperty("jrStyleBorder", c.border);
    button->setProperty("jrStylePressed", c.pressed);
    button->setProperty("jrStyleTitle", c.title);
}

void apply(QAbstractButton *button, const Colors &c, const QColor &pressedTitle = QColor())
{
    // bootstrapStyle runs first: it resets the font family and replaces the sheet, and the white
    // title it stores is overwritten by store right after.
    bootstrapStyle(button);
    store(button, c);
    // The pressed look is a flat fill of the pressed colour, whatever the button's size.
    QString sheet = QStringLiteral("QAbstractButton { border: 1px solid %1; border-radius: 2px; background-color: %2; "
                                   "color: %3; padding: 0 4px; }"
                                   "QAbstractButton:pressed { background-color: %4; %5 }")
                        .arg(css(c.border), css(c.background), css(c.title), css(c.pressed),
                             pressedTitle.isValid() ? QStringLiteral("color: %1;").arg(css(pressedTitle)) : QString());
    // %5 stays empty unless pressedTitle is valid, so only defaultStyle, which passes black, sets
    // a title colour for the pressed state; the other styles keep c.title when pressed.
    button->setStyleSheet(sheet);
}

} // namespace

void bootstrapStyle(QAbstractButton *button)
{
    if (!button)
        return;
    QFont font = button->font();
    const qreal size = font.pointSizeF();
    const int pixels = font.pixelSize();
    // Only the family changes. The size is set again in the unit the font carries: pixels when
    // pixelSize() is positive, otherwise points when pointSizeF() is positive.
    font.setFamily(QString::fromLatin1(kAppFontFamily));
    if (pixels > 0)
        font.setPixelSize(pixels);
    else if (size > 0)
        font.setPointSizeF(size);
    button->setFont(font);
    // The background, border and pressed colours left by an earlier style are kept; only the title
    // is forced to white. A button that was never styled reads back invalid colours here.
    Colors c = colorsOf(button);
    c.title = Qt::white;
    store(button, c);
    // This base sheet replaces any earlier one, so the button shows no fill until a colour style
    // is applied on top of it.
    button->setStyleSheet(QStringLiteral("QAbstractButton { border-width: 1px; border-style: solid; border-radius: 2px; "
                                         "color: white; }"));
}

void defaultStyle(QAbstractButton *b)
{
    apply(b, {Qt::white, rgb(204, 204, 204), rgb(235, 235, 235), Qt::black}, Qt::black);
}
void primaryStyle(QAbstractButton *b)
{
    apply(b, {rgb(66, 139, 202), rgb(53, 126, 189), rgb(51, 119, 172), Qt::white});
}
void successStyle(QAbstractButton *b)
{
    apply(b, {rgb(92, 184, 92), rgb(76, 174, 76), rgb(69, 164, 84), Qt::white});
}
void infoStyle(QAbstractButton *b)
{
    // With a transparent fill and a transparent pressed fill, the button shows only its white
    // border and white title.
    apply(b, {Qt::transparent, Qt::white, Qt::transparent, Qt::white});
}
void warningStyle(QAbstractButton *b)
{
    apply(b, {rgb(240, 173, 78), rgb(238, 162, 54), rgb(237, 155, 67), Qt::white});
}
void dangerStyle(QAbstractButton *b)
{
    apply(b, {rgb(217, 83, 79), rgb(212, 63, 58), rgb(210, 48, 51), Qt::white});
}
void userStyle(QAbstractButton *b)
{
    // The border is transparent; the fill and the pressed fill are parsed from hex strings.
    apply(b, {colorWithHexString(QStringLiteral("fd4a51")), Qt::transparent, colorWithHexString(QStringLiteral("ea0015")),
              Qt::white});
}
void loginButtonStyle(QAbstractButton *b)
{
    apply(b, {colorWithHexString(QStringLiteral("19a4d6")), Qt::transparent, colorWithHexString(QStringLiteral("107fa6")),
              Qt::white});
}
void registrButtonStyle(QAbstractButton *b)
{
    apply(b, {colorWithHexString(QStringLiteral("2962a9")), Qt::transparent, colorWithHexString(QStringLiteral("1e4376")),
              Qt::white});
}

QImage buttonImageFromColor(QAbstractButton *button, const QColor &color)
{
    // A null button, or one with zero width or height, gives a null QImage. The image takes the
    // widget's size as is, with no allowance for the screen's pixel ratio.
    const QSize size = button ? button->size() : QSize();
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QString awesomeIconText(int icon)
{
    switch (icon) {
    case IconCheck: return QStringLiteral("\u2714");
    case IconTimes: return QStringLiteral("\u2716");
    case IconUser: return QStringLiteral("\u263A");
    case IconLock: return QStringLiteral("\U0001F512");
    case IconEnvelope: return QStringLiteral("\u2709");
    case IconPhone: return QStringLiteral("\u260E");
    case IconSearch: return QStringLiteral("\U0001F50D");
    case IconStar: return QStringLiteral("\u2605");
    case IconHeart: return QStringLiteral("\u2665");
    case IconDownload: return QStringLiteral("\u2B07");
    case IconPlay: return QStringLiteral("\u25B6");
    case IconComment: return QStringLiteral("\U0001F4AC");
    // Values outside the enum give an empty string.
    default: return QString();
    }
}

void addAwesomeIcon(QAbstractButton *button, int icon, bool beforeTitle)
{
    if (!button)
        return;
    const QString iconText = awesomeIconText(icon);
    QFont font = button->font();
    font.setFamily(QString::fromLatin1(kAppFontFamily));
    button->setFont(font);
    QString title = iconText;
    const QString present = button->text();
    // With an empty title the icon alone becomes the text. An unknown icon gives empty icon text,
    // but the spaces are still added: "Go" before the icon becomes " Go".
    if (!present.isEmpty())
        title = beforeTitle ? QString(iconText + QLatin1Char(' ') + present) : QString(present + QStringLiteral("  ") + iconText);
    button->setText(title);
}

Colors colorsOf(const QAbstractButton *button)
{
    Colors c;
    // A null button gives four invalid colours, and so does any property that was never stored.
    if (!button)
        return c;
    c.background = button->property("jrStyleBackground").value<QColor>();
    c.border = button->property("jrStyleBorder").value<QColor>();
    c.pressed = button->property("jrStylePressed").value<QColor>();
    c.title = button->property("jrStyleTitle").value<QColor>();
    return c;
}

} // namespace JRButtonStyle
