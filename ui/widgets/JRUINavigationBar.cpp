/*
 * Shares one navigation bar appearance across the class through a static record that also lists
 * every bar built. Title attributes go to every listed bar when set, and to each new bar in its
 * constructor. Gradient colours reach visible bars at once and the others on their next show, but
 * only bars whose colours were never set on the bar itself. Each bar paints its optional gradient
 * over the base background, or instead of it, sized to the bar on every resize.
 */
#include "ui/widgets/JRUINavigationBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

namespace {
struct Appearance {
    bool hasColors = false;
    JRUINavigationBar::Colors colors;
    bool hasTitle = false;
    QColor titleColor;
    QFont titleFont;
    QColor shadowColor;
    QPointF shadowOffset;
    // QPointer entries become null when a bar is destroyed, and the setters prune them with
    // removeAll(nullptr).
    QList<QPointer<JRUINavigationBar>> bars;
};
Appearance &appearance()
{
    static Appearance a;
    return a;
}
} // namespace

JRUINavigationBar::JRUINavigationBar(QWidget *parent) : jr::NavigationBar(parent)
{
    appearance().bars.append(this);
    // Title attributes now; colours when the bar is shown, like an appearance proxy.
    const Appearance &a = appearance();
    if (a.hasTitle)
        setTitleTextAttributes(a.titleColor, a.titleFont, a.shadowColor, a.shadowOffset);
}

void JRUINavigationBar::applyAppearance()
{
    const Appearance &a = appearance();
    if (a.hasTitle)
        setTitleTextAttributes(a.titleColor, a.titleFont, a.shadowColor, a.shadowOffset);
    // setBarTintGradientColors marks the colours as the bar's own, so the flag is reset. Without
    // that, appearance colours would count as the bar's own and later appearance changes would
    // skip it.
    if (a.hasColors && !m_ownColors) {
        setBarTintGradientColors(a.colors);
        m_ownColors = false;
    }
}

void JRUINavigationBar::setBarTintGradientColors(const Colors &colors)
{
    m_ownColors = true;
    if (!m_gradient) {
        m_gradient = Gradient{};
        // Opacity is fixed when the gradient is first made: 0.5 if the bar is translucent then,
        // otherwise 1.0.
        m_gradient->opacity = isTranslucent() ? 0.5 : 1.0;
    }
    // nullopt leaves the background flag as it was, and nothing here ever clears it once set.
    if (colors) {
        // The bar's own background gives way to the gradient.
        m_clearBackground = true;
    }
    m_gradient->colors = colors;
    layoutGradient();
    update();
}

void JRUINavigationBar::setAppearanceBarTintGradientColors(const Colors &colors)
{
    Appearance &a = appearance();
    a.hasColors = true;
    a.colors = colors;
    // Bars already built take it too when they are shown (see showEvent); visible ones now.
    a.bars.removeAll(nullptr);
    for (const auto &bar : std::as_const(a.bars)) {
        // Hidden bars pick the colours up in showEvent.
        if (bar && bar->isVisible())
            bar->applyAppearance();
    }
}

JRUINavigationBar::Colors JRUINavigationBar::appearanceBarTintGradientColors()
{
    return appearance().hasColors ? appearance().colors : Colors{};
}

void JRUINavigationBar::setAppearanceTitleTextAttributes(const QColor &color, const QFont &font,
                                                         const QColor &shadowColor, QPointF shadowOffset)
{
    Appearance &a = appearance();
    a.hasTitle = true;
    a.titleColor = color;
    a.titleFont = font;
    a.shadowColor = shadowColor;
    a.shadowOffset = shadowOffset;
    a.bars.removeAll(nullptr);
    for (const auto &bar : std::as_const(a.bars)) {
        if (bar)
            bar->setTitleTextAttributes(color, font, shadowColor, shadowOffset);
    }
}

void JRUINavigationBar::showEvent(QShowEvent *event)
{
    // The appearance is applied before the base class handles the show.
    applyAppearance();
    jr::NavigationBar::showEvent(event);
}

void JRUINavigationBar::resizeEvent(QResizeEvent *event)
{
    jr::NavigationBar::resizeEvent(event);
    layoutGradient();
}

void JRUINavigationBar::layoutGradient()
{
    // No status bar on the desktop: the gradient covers exactly the bar.
    if (m_gradient)
        m_gradient->frame = QRectF(0, 0, width(), height());
}

void JRUINavigationBar::paintBackground(QPainter &painter)
{
    if (!m_clearBackground)
        jr::NavigationBar::paintBackground(painter);
    // With no gradient, no colours or an empty list, only the base background (unless cleared) is
    // drawn.
    if (!m_gradient || !m_gradient->colors || m_gradient->colors->isEmpty())
        return;
    const QList<QColor> &colors = *m_gradient->colors;
    // An empty frame falls back to the widget's rect.
    const QRectF frame = m_gradient->frame.isEmpty() ? QRectF(rect()) : m_gradient->frame;
    QLinearGradient g(frame.topLeft(), frame.bottomLeft());
    if (colors.size() == 1) {
        // A single colour becomes two equal stops, a solid fill.
        g.setColorAt(0, colors.first());
        g.setColorAt(1, colors.first());
    } else {
        // Stops are evenly spaced; three colours sit at 0, 0.5 and 1.
        for (int i = 0; i < colors.size(); ++i)
            g.setColorAt(qreal(i) / (colors.size() - 1), colors.at(i));
    }
    painter.save();
    painter.setOpacity(m_gradient->opacity);
    painter.fillRect(frame, g);
    painter.restore();
}
