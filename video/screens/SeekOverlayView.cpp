/*
 * Draws a 160 x 100 box of half-opaque black holding a direction picture above the target time, in
 * red, and the total time after a slash, in white. PictureDrag shows and raises it during a
 * horizontal drag, sets the direction and both times on each move, and hides it a second after the
 * mouse lifts.
 */
#include "video/screens/SeekOverlayView.h"

#include "video/screens/VideoIcons.h"

#include <QLabel>
#include <QPainter>

SeekOverlayView::SeekOverlayView(QWidget *parent)
    : QWidget(parent)
    , m_imageView(new QLabel(this))
    , m_currentLabel(new QLabel(this))
    , m_durationLabel(new QLabel(QStringLiteral("/02:02:12"), this))
{
    // The pointer goes through it, so a drag that began on the picture goes on under the box.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imageView->setPixmap(jr::video::videoPixmap(QStringLiteral("forward"), QSize(40, 33)));
    m_imageView->setAlignment(Qt::AlignCenter);
    m_currentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_currentLabel->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    m_durationLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_durationLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    setAccessibleName(QStringLiteral("快进快退"));
    resize(160, 100);
}

void SeekOverlayView::setForward(bool forward)
{
    m_forward = forward;
    // The picture is fetched again from imageName, so it follows the stored direction.
    m_imageView->setPixmap(jr::video::videoPixmap(imageName(), QSize(40, 33)));
    setAccessibleDescription(forward ? QStringLiteral("快进") : QStringLiteral("快退"));
}

void SeekOverlayView::setCurrentStr(const QString &text)
{
    m_currentStr = text;
    m_currentLabel->setText(text);
}

void SeekOverlayView::setDurationStr(const QString &text)
{
    m_durationStr = text;
    // The stored text has no slash; only the label adds it.
    m_durationLabel->setText(QStringLiteral("/%1").arg(text));
}

void SeekOverlayView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At width 160 the picture sits at x 60, y 20..52; the times row starts at y 73, the current
    // time over x 0..79 and the total over 80..159.
    const int d = width();
    m_imageView->setGeometry((d - 40) / 2, 20, 40, 33);
    const int row = m_imageView->geometry().bottom() + 1 + 20;
    m_currentLabel->setGeometry(0, row, d / 2, 20);
    m_durationLabel->setGeometry(m_currentLabel->geometry().right() + 1, row, d - d / 2, 20);
}

void SeekOverlayView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Repainted whole each time; the labels' transparent backgrounds let this fill show behind
    // them.
    p.fillRect(rect(), QColor(0, 0, 0, 128));
}
