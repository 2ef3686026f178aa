/*
 * Shows one cached picture from newsPixmap as a focusable button. The constructor loads the normal
 * and pressed pictures at the icon size, and setTint may recolour both from the normal one's
 * shape. paintEvent picks between them by state and adds a hover backdrop, fading and a focus
 * ring. The accessible name follows the tooltip until something else sets it.
 */
#include "news/screens/JRIconButton.h"

#include "news/screens/NewsIcons.h"

#include <QEvent>
#include <QPainter>

JRIconButton::JRIconButton(const QString &normal, const QString &highlighted, const QSize &iconSize, QWidget *parent)
    : QAbstractButton(parent), m_name(normal), m_iconSize(iconSize)
{
    m_normal = jr::news::newsPixmap(normal, iconSize);
    // With no pressed picture the pixmap stays null, and paintEvent then shows the normal one at
    // 0.6 opacity while it is down.
    m_highlighted = highlighted.isEmpty() ? QPixmap() : jr::news::newsPixmap(highlighted, iconSize);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // repaints on enter and leave
}

namespace {
QPixmap tinted(const QPixmap &picture, const QColor &color)
{
    QPixmap out(picture.size());
    out.setDevicePixelRatio(picture.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, picture);
    // SourceIn keeps the picture's alpha and takes the fill's colour, so only the shape survives.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(), picture.size()), color);
    return out;
}
} // namespace

void JRIconButton::setTint(const QColor &normal, const QColor &pressed)
{
    // Both looks come from the normal picture's shape, so a separate pressed picture is replaced
    // by a recoloured normal one.
    const QPixmap shape = m_normal;
    m_normal = tinted(shape, normal);
    m_highlighted = tinted(shape, pressed);
    update();
}

bool JRIconButton::event(QEvent *e)
{
    // Only a picture shows: what the tooltip says is what a screen reader says.
    if (e->type() == QEvent::ToolTipChange && (accessibleName().isEmpty() || accessibleName() == m_spokenTip)) {
        m_spokenTip = toolTip();
        setAccessibleName(m_spokenTip);
    }
    return QAbstractButton::event(e);
}

void JRIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap &pix = (isDown() && !m_highlighted.isNull()) ? m_highlighted : m_normal;
    if (underMouse() && isEnabled() && !isDown()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 22));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    if (!isEnabled())
        p.setOpacity(0.35);
    else if (isDown() && m_highlighted.isNull())
        p.setOpacity(0.6);
    // The picture is centred, not scaled: a 32 by 32 button with a 24 by 24 icon draws it at (4,
    // 4).
    const QRectF target(QPointF((width() - m_iconSize.width()) / 2.0, (height() - m_iconSize.height()) / 2.0),
                        QSizeF(m_iconSize));
    p.drawPixmap(target, pix, QRectF(pix.rect()));
    // Reached by Tab: a ring says where the keys go.
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        p.setOpacity(1.0);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
}
