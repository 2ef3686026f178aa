/*
 * Renders a widget with its children into a transparent image at the screen's scale; a null or
 * empty-sized widget gives a null image.
 */
#include "ui/widgets/JRImageCut.h"

#include <QPainter>
#include <QWidget>

QImage captureWithView(QWidget *view)
{
    if (!view || view->size().isEmpty())
        return {};
    const qreal dpr = view->devicePixelRatioF();
    QImage image((QSizeF(view->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
