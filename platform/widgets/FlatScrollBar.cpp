#include "platform/widgets/FlatScrollBar.h"

#include "platform/widgets/ImageNamed.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <functional>

namespace jr {

QStyleOptionSlider scrollBarOption(QScrollBar *bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    if (bar->isSliderDown()) {
        opt.activeSubControls = QStyle::SC_ScrollBarSlider;
        opt.state |= QStyle::State_Sunken;
    } else if (bar->underMouse()) {
        const QPoint at = bar->mapFromGlobal(QCursor::pos());
        opt.activeSubControls = bar->style()->hitTestComplexControl(QStyle::CC_ScrollBar, &opt, at, bar);
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            opt.state |= QStyle::State_Sunken;
    }
    return opt;
}

namespace {

// All a bar's picture is made of: it changes when one of them does.
struct Look {
    QSize size;
    qreal dpr = 1;
    bool enabled = false;
    bool horizontal = false;
    QRect sub, add, slider;
    QRgb ground = 0, line = 0, subShade = 0, addShade = 0, sliderShade = 0;
    bool operator==(const Look &) const = default;
};

Look lookOf(QScrollBar *bar)
{
    const QStyleOptionSlider opt = scrollBarOption(bar);
    const QPalette &pal = bar->palette();
    const auto part = [&](QStyle::SubControl sc) {
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, bar);
    };
    Look look;
    look.size = bar->size();
    look.dpr = bar->devicePixelRatioF();
    look.enabled = bar->isEnabled() && bar->maximum() > bar->minimum();
    look.horizontal = bar->orientation() == Qt::Horizontal;
    const auto shade = [&](QStyle::SubControl sc) {
        const bool pressed = (opt.activeSubControls & sc) && (opt.state & QStyle::State_Sunken);
        const bool hovered = (opt.activeSubControls & sc) && (opt.state & QStyle::State_MouseOver);
        QColor c = pal.color(QPalette::Dark);
        if (!look.enabled)
            c = pal.color(QPalette::Midlight);
        else if (pressed)
            c = pal.color(QPalette::Shadow);
        else if (hovered)
            c = c.darker(115);
        return c.rgba();
    };
    look.sub = part(QStyle::SC_ScrollBarSubLine);
    look.add = part(QStyle::SC_ScrollBarAddLine);
    look.ground = pal.color(QPalette::Window).rgba();
    look.line = pal.color(QPalette::Mid).rgba();
    look.subShade = shade(QStyle::SC_ScrollBarSubLine);
    look.addShade = shade(QStyle::SC_ScrollBarAddLine);
    if (look.enabled) {
        look.slider = part(QStyle::SC_ScrollBarSlider);
        look.sliderShade = shade(QStyle::SC_ScrollBarSlider);
    }
    return look;
}

// The bar without its slider: the ground, the groove's line and the two step buttons.
void paintGroove(QPainter &p, const Look &look)
{
    const QRect all(QPoint(0, 0), look.size);
    // In bands, as the bar repaints at every notch (see fillRectInBands).
    fillRectInBands(p, all, QColor::fromRgba(look.ground));
    // The groove's line against the list, as the stock bar has it.
    p.fillRect(look.horizontal ? QRect(0, 0, all.width(), 1) : QRect(0, 0, 1, all.height()), QColor::fromRgba(look.line));

    // The two step buttons: a small triangle each, where the style takes their clicks.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const bool back : {true, false}) {
        const QRect r = back ? look.sub : look.add;
        if (r.isEmpty())
            continue;
        const qreal s = qMin(r.width(), r.height()) / 4.0;
        const QPointF c = QRectF(r).center();
        QPolygonF arrow;
        if (look.horizontal)
            arrow << c + QPointF(back ? -s : s, 0) << c + QPointF(back ? s : -s, -s) << c + QPointF(back ? s : -s, s);
        else
            arrow << c + QPointF(0, back ? -s : s) << c + QPointF(-s, back ? s : -s) << c + QPointF(s, back ? s : -s);
        p.setBrush(QColor::fromRgba(back ? look.subShade : look.addShade));
        p.drawPolygon(arrow);
    }
}

// Where the slider's handle is drawn within its place: clear of the groove's line.
QRect handleOf(const Look &look, const QRect &slider)
{
    const bool horizontal = look.horizontal;
    return slider.adjusted(horizontal ? 1 : 3, horizontal ? 3 : 1, horizontal ? -1 : -2, horizontal ? -2 : -1);
}

void paintHandle(QPainter &p, const Look &look, const QRect &handle)
{
    const qreal radius = qMin(handle.width(), handle.height()) / 2.0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(look.sliderShade));
    p.drawRoundedRect(QRectF(handle), radius, radius);
}

QPixmap made(const QSize &size, qreal dpr, const std::function<void(QPainter &)> &draw)
{
    QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    {
        QPainter p(&image);
        draw(p);
    }
    return QPixmap::fromImage(std::move(image));
}

// The groove and the slider are each drawn once for their look and copied at each
// paint: drawn afresh, a round slider and two arrows drawn smooth cost the wheel's
// notch more than the rows' new strip did. The slider moves at nearly every notch of
// a short list, so it is kept apart from the groove, and copied to its place.
class FlatPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *bar = static_cast<QScrollBar *>(watched);
        Look look = lookOf(bar);
        if (look.size.isEmpty())
            return true;
        QPainter p(bar);
        // A slider copied whole lands on whole pixels only at a whole density.
        if (look.dpr != std::floor(look.dpr)) {
            paintGroove(p, look);
            if (look.enabled && !look.slider.isEmpty())
                paintHandle(p, look, handleOf(look, look.slider));
            return true;
        }
        const QRect handle = look.enabled && !look.slider.isEmpty() ? handleOf(look, look.slider) : QRect();
        look.slider = {};
        if (m_groove.isNull() || !(look == m_grooveLook)) {
            m_groove = made(look.size, look.dpr, [&look](QPainter &on) { paintGroove(on, look); });
            m_grooveLook = look;
        }
        drawPixmapInBands(p, QPointF(0, 0), m_groove);
        if (handle.isEmpty())
            return true;
        // Over the ground only, as the handle lies clear of the line and the arrows.
        if (m_handle.isNull() || handle.size() != m_handleSize || !(look == m_handleLook)) {
            const QRect at(QPoint(0, 0), handle.size());
            m_handle = made(handle.size(), look.dpr, [&look, &at](QPainter &on) {
                on.fillRect(at, QColor::fromRgba(look.ground));
                paintHandle(on, look, at);
            });
            m_handleSize = handle.size();
            m_handleLook = look;
        }
        drawPixmapInBands(p, handle.topLeft(), m_handle);
        return true;
    }

private:
    Look m_grooveLook, m_handleLook;
    QSize m_handleSize;
    QPixmap m_groove, m_handle;
};

} // namespace

void paintScrollBarFlat(QScrollBar *bar)
{
    if (!bar || bar->findChild<FlatPaint *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // Every pixel is painted: nothing behind the bar is painted with it.
    bar->setAttribute(Qt::WA_OpaquePaintEvent);
    bar->installEventFilter(new FlatPaint(bar));
}

} // namespace jr
