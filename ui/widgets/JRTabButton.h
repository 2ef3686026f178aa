#pragma once

#include "platform/widgets/TabBarButton.h"

#include <QImage>
#include <QPixmap>
#include <QRectF>

class QVariantAnimation;

// The app's tab button: "#444444" behind an unselected tab, the selected-tab
// image behind a selected one, the icon at its natural size and, when the bar
// is tall enough, the title under it. A touch that ends on it cross-fades.
class JRTabButton : public jr::TabBarButton {
    Q_OBJECT
public:
    static constexpr qreal kContentInset = 4.0;
    static constexpr qreal kIconTitleGap = 6.0;
    static constexpr int kTouchAnimationMs = 150;

    explicit JRTabButton(QWidget *parent = nullptr);

    struct Layout {
        bool titleShown = false;
        bool iconPresent = false;
        QImage icon;
        QString title;      // elided to fit
        QRectF containerBox;
        QRectF contentBox;
        QRectF iconBox;
        QRectF titleBox;
    };
    // The drawing plan for a rectangle (the whole button by default).
    Layout layoutFor(const QRectF &rect) const;
    Layout currentLayout() const { return layoutFor(QRectF(rect())); }

    bool iconPresent() const { return m_iconPresent; }
    QFont effectiveTitleFont() const;
    // The title's face when the bar gives none: bold, 12 pixels.
    static QFont defaultTitleFont();
    QColor effectiveTextColor() const;
    QColor effectiveSelectedTextColor() const;
    static QColor backgroundColor() { return QColor(0x44, 0x44, 0x44); }

    // Everything its drawing depends on (none of it measured with the title's face): the
    // key of its pixels in the tab paint cache (JRTabPaintCache.h); empty while it fades.
    QByteArray paintKey() const;

    // Fades from the current drawing to the next one over the duration.
    void animateContentWithDuration(double seconds);
    bool isAnimatingContent() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void drawBackground(QPainter &painter, const QRectF &rect);

private:
    void paintContent(QPainter &p);
    // What the button draws now, as an image of its pixels.
    QImage drawn();
    void checkKept(const QByteArray &key);

    mutable bool m_iconPresent = false;
    QPixmap m_fadeFrom;
    qreal m_fadeOpacity = 0.0;
    QVariantAnimation *m_fade = nullptr;
    QByteArray m_checking; // the kept drawing shown, to be checked after the first frame
    QByteArray m_notKept;  // a drawing that cannot be kept (see-through somewhere)
};
