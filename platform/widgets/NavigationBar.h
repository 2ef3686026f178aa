#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "platform/widgets/NavigationItem.h"

class QAbstractButton;
class QLabel;

namespace jr {

// The bar at the top of a navigation controller, showing the top screen's item:
// left item (or a back button), title (or title view), right item.
// Subclasses draw their own background by overriding paintBackground().
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit NavigationBar(QWidget *parent = nullptr);
    ~NavigationBar() override;

    void setTranslucent(bool translucent);
    bool isTranslucent() const { return m_translucent; }

    void setTitleTextAttributes(const QColor &color, const QFont &font,
                                const QColor &shadowColor = QColor(), QPointF shadowOffset = {});
    QColor titleColor() const { return m_titleColor; }
    QFont titleFont() const { return m_titleFont; }

    void setBackgroundImage(const QImage &image);
    QImage backgroundImage() const { return m_backgroundImage; }

    void setBarTintColor(const QColor &color);
    QColor barTintColor() const { return m_barTint; }

    // Set by the navigation controller; showsBackButton applies when the item has no left item.
    void setItem(NavigationItem *item, bool showsBackButton);
    NavigationItem *item() const { return m_item; }
    // What the bar shows at its left (the item's left item, or the back button), or nullptr.
    QWidget *leftControl() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void backButtonClicked();

protected:
    virtual void paintBackground(QPainter &painter);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void relayout();
    void orderTabStops();

    bool m_translucent = false;
    QColor m_titleColor = QColor(0x22, 0x22, 0x22);
    QFont m_titleFont;
    QColor m_shadowColor;
    QPointF m_shadowOffset;
    QImage m_backgroundImage;
    QColor m_barTint = QColor(0xf7, 0xf7, 0xf7);
    QPointer<NavigationItem> m_item;
    bool m_showsBackButton = false;
    QAbstractButton *m_backButton = nullptr;
    QPointer<QWidget> m_shownLeft, m_shownRight, m_shownTitleView;
};

} // namespace jr
