/*
 * Paints a strip whose black gradient runs left to right, clear at one end and reaching the alpha
 * given at construction at the other; setDarkOnRight picks the end and repaints.
 */
#include "platform/widgets/EdgeShadow.h"

#include <QLinearGradient>
#include <QPainter>

namespace jr {

EdgeShadow::EdgeShadow(int darkAlpha, QWidget *parent)
    : QWidget(parent)
    , m_darkAlpha(darkAlpha)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void EdgeShadow::setDarkOnRight(bool right)
{
    // Skips the repaint when the side is unchanged.
    if (right == m_darkOnRight)
        return;
    m_darkOnRight = right;
    update();
}

void EdgeShadow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    // Stop 0 is x=0 and stop 1 is width(), so dark-on-right puts the clear end at the left.
    g.setColorAt(m_darkOnRight ? 0 : 1, QColor(0, 0, 0, 0));
    g.setColorAt(m_darkOnRight ? 1 : 0, QColor(0, 0, 0, m_darkAlpha));
    p.fillRect(rect(), g);
}

} // namespace jr
