#pragma once

#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/NavigationBar.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <optional>

// The app's navigation bar: a top-to-bottom gradient of the bar tint colours.
// Colours given to the class-wide appearance reach every bar that has none of
// its own when it is shown, bars built before the appearance was set included.
class JRUINavigationBar : public jr::NavigationBar {
    Q_OBJECT
public:
    using Colors = std::optional<QList<QColor>>; // nullopt = no colours

    explicit JRUINavigationBar(QWidget *parent = nullptr);

    // Creates the gradient on first call; nullopt leaves a gradient without colours.
    void setBarTintGradientColors(const Colors &colors);
    Colors barTintGradientColors() const { return m_gradient ? m_gradient->colors : Colors{}; }

    bool hasGradientLayer() const { return m_gradient.has_value(); }
    qreal gradientOpacity() const { return m_gradient ? m_gradient->opacity : 0.0; }
    QRectF gradientFrame() const { return m_gradient ? m_gradient->frame : QRectF(); }

    // Appearance of the class: applied to every bar without colours of its own.
    static void setAppearanceBarTintGradientColors(const Colors &colors);
    static Colors appearanceBarTintGradientColors();
    // Title attributes shared by every bar of the app (white title and the like).
    static void setAppearanceTitleTextAttributes(const QColor &color, const QFont &font,
                                                 const QColor &shadowColor = {}, QPointF shadowOffset = {});
    // Factory for navigation controllers.
    static jr::NavigationBar *create(QWidget *parent) { return new JRUINavigationBar(parent); }

protected:
    void paintBackground(QPainter &painter) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyAppearance();
    void layoutGradient();

    struct Gradient {
        qreal opacity = 1.0;
        Colors colors;
        QRectF frame;
    };
    std::optional<Gradient> m_gradient;
    bool m_ownColors = false;     // set on this bar itself, so the appearance no longer applies
    bool m_clearBackground = false;
};
