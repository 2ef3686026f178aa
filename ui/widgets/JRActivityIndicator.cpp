/*
 * Draws a spinner of twelve rounded spokes, set 30 degrees apart around the centre. An 80 ms timer
 * moves the lit step on and repaints. The spinner starts hidden: startAnimating shows it and
 * raises it over its siblings, and stopAnimating stops the timer and hides it.
 */
#include "ui/widgets/JRActivityIndicator.h"

#include <QPainter>
#include <QTimer>

JRActivityIndicator::JRActivityIndicator(Style style, QWidget *parent)
    : QWidget(parent), m_timer(new QTimer(this)), m_color(style == Style::Gray ? QColor(0x77, 0x77, 0x77) : Qt::white)
{
    const int side = style == Style::WhiteLarge ? 37 : 20;
    setFixedSize(side, side);
    // Clicks pass through to whatever lies under the spinner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
    hide();
}

void JRActivityIndicator::startAnimating()
{
    show();
    raise();
    m_timer->start();
}

void JRActivityIndicator::stopAnimating()
{
    m_timer->stop();
    hide();
}

bool JRActivityIndicator::isAnimating() const { return m_timer->isActive(); }

void JRActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const qreal r = width() / 2.0;
    for (int i = 0; i < 12; ++i) {
        QColor c = m_color;
        // The spoke just behind the step is fully opaque and the spoke at the step is faintest. At
        // step 3, spoke 2 gets 1.0, spoke 3 gets 0.25 and spoke 4 gets about 0.32.
        c.setAlphaF(0.25f + 0.75f * float((12 + i - m_step) % 12) / 11.0f);
        p.save();
        p.rotate(i * 30.0);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(-r * 0.09, -r, r * 0.18, r * 0.48), r * 0.09, r * 0.09);
        p.restore();
    }
}
