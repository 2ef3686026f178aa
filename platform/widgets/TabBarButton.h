#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QSizeF>

namespace jr {

// One tab of a TabBarController. The container fills in the properties; this
// base draws a plain icon-over-title button, and a subclass may draw its own.
// "Selected" is the container's state, separate from QAbstractButton's check state.
class TabBarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TabBarButton(QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QString tabImageWithName;
    QString activeImageWithName;
    QString tabTitle;
    QFont tabTitleFont;          // default family unset: the drawing picks its own default
    bool hasTabTitleFont = false;
    QColor textColor;            // invalid = default
    QColor selectedTextColor;    // invalid = default
    QImage backgroundImage;
    QImage selectedBackgroundImage;
    QMargins backgroundImageCapInsets;
    QList<QColor> tabIconColors, tabIconColorsSelected, tabSelectedColors;
    QColor tabIconOuterGlowColorSelected, tabIconShadowColor;
    QSizeF tabIconShadowOffset;
    bool tabIconPreRendered = false;
    bool glossyIsHidden = false;
    bool isFillBackgroundNoisePattern = false;
    QColor strokeColor, innerStrokeColor, edgeColor, topEdgeColor;
    qreal tabBarHeight = 49.0;
    qreal minimumHeightToDisplayTitle = 0.0;
    bool titleIsHidden = false;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
};

} // namespace jr
