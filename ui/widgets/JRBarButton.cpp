#include "ui/widgets/JRBarButton.h"

#include <QFontMetricsF>
#include <QPainter>

JRBarButton::JRBarButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab; a tap does not take the keys from the screen.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover); // repaints on enter and leave
    m_titleColor[Normal] = Qt::white;
}

void JRBarButton::setBackgroundImage(const QImage &image, State state) { m_background[state] = image; update(); }
void JRBarButton::setImage(const QImage &image, State state) { m_image[state] = image; updateGeometry(); update(); }
void JRBarButton::setTitle(const QString &title, State state)
{
    m_title[state] = title;
    if (state == Normal)
        setText(title);
    updateGeometry();
    update();
}
void JRBarButton::setTitleColor(const QColor &color, State state) { m_titleColor[state] = color; update(); }
void JRBarButton::setTitleFont(const QFont &f) { setFont(f); updateGeometry(); update(); }
void JRBarButton::setContentEdgeInsets(const QMarginsF &i) { m_contentInsets = i; update(); }
void JRBarButton::setTitleEdgeInsets(const QMarginsF &i) { m_titleInsets = i; update(); }
void JRBarButton::setImageEdgeInsets(const QMarginsF &i) { m_imageInsets = i; update(); }
void JRBarButton::setContentHorizontalAlignment(Alignment a) { m_alignment = a; update(); }

JRBarButton::State JRBarButton::currentState() const
{
    if (isDown())
        return Highlighted;
    if (isChecked())
        return Selected;
    return Normal;
}

template <typename T> T JRBarButton::forState(const T (&values)[3]) const
{
    // A state without its own value shows the normal one, as bar buttons do.
    const State s = currentState();
    if constexpr (std::is_same_v<T, QImage>)
        return values[s].isNull() ? values[Normal] : values[s];
    else if constexpr (std::is_same_v<T, QString>)
        return values[s].isNull() ? values[Normal] : values[s];
    else
        return values[s].isValid() ? values[s] : values[Normal];
}

void JRBarButton::layoutContent(QRectF *imageBox, QRectF *titleBox) const
{
    const QRectF content = QRectF(rect()).marginsRemoved(m_contentInsets);
    const QImage img = forState(m_image);
    const QString text = forState(m_title);
    // A part that is not there takes no room (an empty QSizeF is -1 wide, and moved
    // the other half of the pair off the middle).
    const QSizeF imgSize = img.isNull() ? QSizeF(0, 0) : img.deviceIndependentSize();
    const QFontMetricsF fm(font());
    const QSizeF textSize = text.isEmpty() ? QSizeF(0, 0) : QSizeF(fm.horizontalAdvance(text), fm.height());

    const qreal total = imgSize.width() + textSize.width();
    qreal x = m_alignment == Alignment::Left ? content.left() : content.left() + (content.width() - total) / 2.0;
    QRectF i(QPointF(x, content.center().y() - imgSize.height() / 2.0), imgSize);
    QRectF t(QPointF(x + imgSize.width(), content.center().y() - textSize.height() / 2.0), textSize);
    // A left inset moves the part by that much; a negative right inset only widens its box.
    i.translate(m_imageInsets.left(), m_imageInsets.top() - m_imageInsets.bottom());
    t.translate(m_titleInsets.left() - m_titleInsets.right(), m_titleInsets.top() - m_titleInsets.bottom());
    // Never past the button's own edges, where the picture would be cut.
    if (i.width() <= width()) {
        if (i.left() < 0)
            i.moveLeft(0);
        else if (i.right() > width())
            i.moveRight(width());
    }
    if (imageBox)
        *imageBox = i;
    if (titleBox)
        *titleBox = t;
}

QRectF JRBarButton::imageRect() const { QRectF r; layoutContent(&r, nullptr); return r; }
QRectF JRBarButton::titleRect() const { QRectF r; layoutContent(nullptr, &r); return r; }

QSize JRBarButton::sizeHint() const
{
    const QImage img = m_image[Normal];
    QFontMetricsF fm(font());
    const qreal w = (img.isNull() ? 0 : img.deviceIndependentSize().width()) + fm.horizontalAdvance(m_title[Normal]);
    return QSize(qMax(44, int(w) + 10), 44);
}

void JRBarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // Off (nothing for it to do): seen so, as a bar button of the platform is.
    if (!isEnabled())
        p.setOpacity(0.4);
    const QImage bg = forState(m_background);
    if (!bg.isNull())
        p.drawImage(QRectF(rect()), bg);
    if (underMouse() && isEnabled() && !isDown()) {
        // A light veil shows what the pointer is on; the bars are dark or tinted.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 6, -2, -6), 6, 6);
    }
    QRectF imageBox, titleBox;
    layoutContent(&imageBox, &titleBox);
    const QImage img = forState(m_image);
    if (!img.isNull())
        p.drawImage(imageBox, img);
    const QString text = forState(m_title);
    if (!text.isEmpty()) {
        p.setFont(font());
        p.setPen(forState(m_titleColor));
        p.drawText(titleBox, Qt::AlignCenter, text);
    }
}
