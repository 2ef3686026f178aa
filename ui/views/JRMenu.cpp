/*
 * A scroll-menu tab entry created on the heap and shared, and the title button that draws its text
 * centred in a colour per state.
 */
#include "ui/views/JRMenu.h"

#include <QPainter>

QSharedPointer<JRMenu> JRMenu::create(const QString &title, const QFont &font)
{
    auto menu = QSharedPointer<JRMenu>::create();
    menu->title = title;
    menu->titleFont = font;
    return menu;
}

JRMenuButton::JRMenuButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void JRMenuButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void JRMenuButton::setTitleColors(const QColor &normal, const QColor &highlighted, const QColor &selected)
{
    m_normal = normal;
    m_highlighted = highlighted;
    m_selectedColor = selected;
    update();
}

// Pressed takes precedence over selected, and selected over normal.
QColor JRMenuButton::currentTitleColor() const
{
    if (isDown())
        return m_highlighted;
    if (m_selected)
        return m_selectedColor;
    return m_normal;
}

QSize JRMenuButton::sizeHint() const
{
    // The single-line title size plus 8 points of padding on each side and 4 above and below.
    return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(16, 8);
}

void JRMenuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(currentTitleColor());
    p.drawText(rect(), Qt::AlignCenter, text());
}
