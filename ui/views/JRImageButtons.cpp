/*
 * Draws a pixmap and a title inside a button at rectangles that subclasses choose, swapping to a
 * second pixmap while selected. Painting asks `currentImage()` for the pixmap, then
 * `imageRectForContentRect()` and `titleRectForContentRect()` for where it goes. `JRCheckBox`
 * flips the selected state on each tap, and `report()` passes every change to the delegate and the
 * signal.
 */
#include "ui/views/JRImageButtons.h"

#include "platform/widgets/ImageNamed.h"

#include <QPainter>

JRImageRectButton::JRImageRectButton(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void JRImageRectButton::setImage(const QPixmap &normal, const QPixmap &selected)
{
    m_normal = normal;
    m_selectedImage = selected;
    update();
}

void JRImageRectButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QPixmap JRImageRectButton::currentImage() const
{
    // With no selected image set, a selected button keeps showing the normal one.
    if (m_selected && !m_selectedImage.isNull())
        return m_selectedImage;
    return m_normal;
}

void JRImageRectButton::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

QRectF JRImageRectButton::imageRectForContentRect(const QRectF &contentRect) const
{
    const QSizeF s = currentImage().deviceIndependentSize();
    QRectF r(QPointF(0, 0), s);
    r.moveCenter(contentRect.center());
    return r;
}

QRectF JRImageRectButton::titleRectForContentRect(const QRectF &contentRect) const
{
    return contentRect;
}

QSize JRImageRectButton::sizeHint() const
{
    const QSize img = currentImage().deviceIndependentSize().toSize();
    const QSize txt = fontMetrics().size(Qt::TextSingleLine, text());
    // Example: a 20 x 20 image and a 40 x 14 title give 20 + 40 + 10 = 70 wide and max(20, 14) + 4
    // = 24 high.
    return QSize(img.width() + (text().isEmpty() ? 0 : txt.width() + 10), qMax(img.height(), txt.height()) + 4);
}

void JRImageRectButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF content = rect();
    const QPixmap image = currentImage();
    if (!image.isNull()) {
        // A pressed button dims only its image; the opacity is reset before the title is drawn.
        if (isDown())
            p.setOpacity(0.6);
        // The source rectangle is in device pixels and the target is in device-independent points,
        // so a high-DPI pixmap is scaled down rather than cropped.
        p.drawPixmap(imageRectForContentRect(content), image, QRectF(QPointF(0, 0), image.size()));
        p.setOpacity(1.0);
    }
    if (!text().isEmpty()) {
        // An unset title colour falls back to the palette's button text colour.
        p.setPen(m_titleColor.isValid() ? m_titleColor : palette().color(QPalette::ButtonText));
        p.drawText(titleRectForContentRect(content), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

// --- JRCheckBox ---

JRCheckBox::JRCheckBox(JRCheckBoxDelegate *delegate, QWidget *parent) : JRImageRectButton(parent), m_delegate(delegate)
{
    // The platform's file names read the other way round; what counts is that the
    // box shows a tick exactly when it is checked.
    setImage(jr::pixmapNamed(QString::fromLatin1(kUncheckedImage)), jr::pixmapNamed(QString::fromLatin1(kCheckedImage)));
    // Read as a check box with its state; the tap below does the flipping.
    setCheckable(true);
    connect(this, &QAbstractButton::clicked, this, &JRCheckBox::checkboxBtnChecked);
}

// Empty so that a click does not toggle the checked state on its own; `checkboxBtnChecked()` does
// the flipping and reporting.
void JRCheckBox::nextCheckState() {}

JRCheckBox::~JRCheckBox()
{
    m_delegate = nullptr;
}

void JRCheckBox::checkboxBtnChecked()
{
    // The selected state picks the tick image, and `m_checked` is taken from it after the flip.
    setSelected(!isSelected());
    m_checked = isSelected();
    // The base class's own setter keeps the state a screen reader sees in step with `m_checked`.
    QAbstractButton::setChecked(m_checked);
    report();
}

void JRCheckBox::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    setSelected(checked);
    QAbstractButton::setChecked(checked);
    report();
}

void JRCheckBox::report()
{
    if (m_delegate)
        m_delegate->didSelectedCheckBox(this, m_checked);
    Q_EMIT checkedChanged(m_checked);
}

QRectF JRCheckBox::imageRectForContentRect(const QRectF &contentRect) const
{
    // The box sits at the left edge, centred vertically: a height of 25 gives y = 5.
    return QRectF(0, (contentRect.height() - 15) / 2, 15, 15);
}

QRectF JRCheckBox::titleRectForContentRect(const QRectF &contentRect) const
{
    // The title starts at x = 25, 10 points past the 15-point box.
    return QRectF(25, 0, contentRect.width() - 25, contentRect.height());
}

// --- JRLearnCommentBtn / ZSInfoItemDownloadBtn ---

JRLearnCommentBtn::JRLearnCommentBtn(QWidget *parent) : JRImageRectButton(parent) {}

QRectF JRLearnCommentBtn::imageRectForContentRect(const QRectF &r) const
{
    // Example: a 40 x 30 button puts the 17 x 17 image at (11.5, 6.5).
    return QRectF((r.width() - 17) / 2, (r.height() - 17) / 2, 17, 17);
}

ZSInfoItemDownloadBtn::ZSInfoItemDownloadBtn(QWidget *parent) : JRImageRectButton(parent) {}

ZSInfoItemDownloadBtn::ZSInfoItemDownloadBtn(const QRect &frame, QWidget *parent) : JRImageRectButton(parent)
{
    setGeometry(frame);
}

QRectF ZSInfoItemDownloadBtn::imageRectForContentRect(const QRectF &r) const
{
    // In painting, the content rectangle is `rect()`, so x and y are 0: a 40 x 40 button gives (8,
    // 8, 24, 24).
    return QRectF((r.width() - r.x() - 24) / 2, (r.height() - r.y() - 24) / 2, 24, 24);
}
