/*
 * Draws a checkable button as a rounded track with a sliding knob whose position m_knob (0 off to
 * 1 on) is the only drawing state. A 150 ms QVariantAnimation moves m_knob, and each step
 * repaints. Every toggle the user makes arrives through the toggled signal; unless setOn has
 * raised m_quiet, it starts the slide and then calls the change handler. setOn changes the check
 * state with m_quiet raised, so the handler is skipped.
 */
#include "platform/widgets/SwitchControl.h"

#include <QPainter>
#include <QVariantAnimation>

namespace jr {

SwitchControl::SwitchControl(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(150);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_knob = v.toReal();
        update();
    });
    // Every change but setOn's is the user's: a click or the keys go through
    // nextCheckState, a screen reader's toggle straight to setChecked.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_quiet)
            return;
        // The check state already holds `on`, and setChecked with an unchanged value emits
        // nothing, so this call only starts the slide.
        setOn(on, true);
        if (m_handler)
            m_handler(on);
    });
}

void SwitchControl::setOn(bool on, bool animated)
{
    m_quiet = true;
    setChecked(on);
    m_quiet = false;
    m_animation->stop();
    // A switch that is hidden or not animated jumps straight to the end value and repaints once.
    if (animated && isVisible()) {
        // Starting from the current m_knob lets a reversal in mid-slide go back from where the
        // knob is.
        m_animation->setStartValue(m_knob);
        m_animation->setEndValue(on ? 1.0 : 0.0);
        m_animation->start();
    } else {
        m_knob = on ? 1.0 : 0.0;
        update();
    }
}

void SwitchControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = track.height() / 2;
    QColor off(0xd8, 0xd8, 0xd8);
    // The track tint flips halfway through the slide, so a knob at 0.4 still shows the grey track.
    QColor fill = m_knob >= 0.5 ? m_onTint : off;
    p.setPen(QPen(m_knob >= 0.5 ? m_onTint : off, 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, r, r);
    const qreal d = track.height() - 2;
    // At the 40x25 size hint the track is 38x23 at (1,1) and the knob diameter d is 21, so x runs
    // from 2 when off to 2 + 15 = 17 when on, ending 1 px inside the track.
    const qreal x = track.left() + 1 + m_knob * (track.width() - d - 2);
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.setBrush(m_contrast);
    p.drawEllipse(QRectF(x, track.top() + 1, d, d));
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
}

} // namespace jr
