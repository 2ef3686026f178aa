/*
 * Paints one tab as a background, an optional icon and an optional title below it, with the icon
 * and title centred together as one block in the button. The background is the selected image, or
 * a dark grey fill when that image is absent. Selection picks the background, the icon and the
 * text colour. The container sets the public fields and then calls update; setSelected repaints
 * only on a real change.
 */
#include "platform/widgets/TabBarButton.h"

#include "platform/widgets/ImageNamed.h"

#include <QPainter>

#include <cmath>

namespace jr {

TabBarButton::TabBarButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Reached by Tab, not taken by a click: a tap leaves the keys where they were.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // paintEvent starts by filling or drawing over the whole rect, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TabBarButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize TabBarButton::sizeHint() const
{
    return {64, int(tabBarHeight)};
}

void TabBarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    if (m_selected && !selectedBackgroundImage.isNull())
        p.drawImage(r, selectedBackgroundImage);
    else
        p.fillRect(r, QColor(0x44, 0x44, 0x44));

    QImage icon;
    if (!tabImageWithName.isEmpty()) {
        // The active icon is tried only when selected; if it is unnamed or loads as a null image,
        // the plain icon is used.
        if (m_selected && !activeImageWithName.isEmpty())
            icon = imageNamed(activeImageWithName);
        if (icon.isNull())
            icon = imageNamed(tabImageWithName);
    }
    // With the defaults (minimum 0, bar 49) the threshold is 48, so a button at least 47 px tall
    // shows its title. A tab with no icon name always shows it.
    const qreal minTitle = minimumHeightToDisplayTitle > 0 ? minimumHeightToDisplayTitle : tabBarHeight - 1.0;
    const bool showTitle = !titleIsHidden && !tabTitle.isEmpty()
                           && (height() + 1.0 >= minTitle || tabImageWithName.isEmpty());
    QFont f = font();
    if (hasTabTitleFont)
        f = tabTitleFont;
    else {
        f.setPixelSize(12);
        f.setBold(true);
    }
    const QFontMetricsF fm(f);
    const qreal titleH = showTitle ? fm.height() : 0.0;
    // The size is in device-independent pixels: a 60x60 image at ratio 2 draws as 30x30.
    const QSizeF iconSize = icon.isNull() ? QSizeF() : QSizeF(icon.size()) / icon.devicePixelRatio();
    const QRectF box = r.adjusted(4, 8, -4, -4);
    // Height of the block is the icon's larger side, plus the title and a 6 px gap, clipped to the
    // box. For example, a 30 px icon with a 15 px title gives 51, cut to 37 in a 49 px button.
    const qreal contentH = qMin(qMax(iconSize.width(), iconSize.height()) + (showTitle ? titleH + 6.0 : 0.0), box.height());
    const QRectF content(box.x(), std::floor(box.center().y() - contentH / 2), box.width(), contentH);
    if (!icon.isNull()) {
        // The icon is centred in what remains above the title strip.
        const QRectF iconArea = content.adjusted(0, 0, 0, showTitle ? -(titleH + 6.0) : 0.0);
        const QRectF iconRect(std::floor(content.center().x() - iconSize.width() / 2),
                              std::floor(iconArea.center().y() - iconSize.height() / 2), iconSize.width(), iconSize.height());
        p.drawImage(iconRect, icon);
    }
    if (showTitle) {
        QColor c = m_selected ? selectedTextColor : textColor;
        if (!c.isValid())
            c = m_selected ? QColor::fromRgbF(0.961f, 0.961f, 0.961f) : QColor::fromRgbF(0.461f, 0.461f, 0.461f);
        p.setPen(c);
        p.setFont(f);
        const QRectF titleRect(content.x(), content.bottom() - titleH, content.width(), titleH);
        // A title too wide for the button is shortened in the middle.
        p.drawText(titleRect, Qt::AlignCenter, fm.elidedText(tabTitle, Qt::ElideMiddle, titleRect.width()));
    }
}

} // namespace jr
