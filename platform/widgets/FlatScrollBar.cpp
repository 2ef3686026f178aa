#include "platform/widgets/FlatScrollBar.h"

#include "platform/widgets/ImageNamed.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>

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

void paint(QScrollBar *bar)
{
    const QStyleOptionSlider opt = scrollBarOption(bar);
    const QPalette &pal = bar->palette();
    const auto part = [&](QStyle::SubControl sc) {
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, bar);
    };
    const bool enabled = bar->isEnabled() && bar->maximum() > bar->minimum();
    const bool horizontal = bar->orientation() == Qt::Horizontal;

    QPainter p(bar);
    // In bands, as the bar repaints at every notch (see fillRectInBands).
    fillRectInBands(p, bar->rect(), pal.color(QPalette::Window));
    // The groove's line against the list, as the stock bar has it.
    p.fillRect(horizontal ? QRect(0, 0, bar->width(), 1) : QRect(0, 0, 1, bar->height()), pal.color(QPalette::Mid));

    const auto shade = [&](QStyle::SubControl sc) {
        const bool pressed = (opt.activeSubControls & sc) && (opt.state & QStyle::State_Sunken);
        const bool hovered = (opt.activeSubControls & sc) && (opt.state & QStyle::State_MouseOver);
        QColor c = pal.color(QPalette::Dark);
        if (!enabled)
            c = pal.color(QPalette::Midlight);
        else if (pressed)
            c = pal.color(QPalette::Shadow);
        else if (hovered)
            c = c.darker(115);
        return c;
    };

    // The two step buttons: a small triangle each, where the style takes their clicks.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const QStyle::SubControl sc : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
        const QRect r = part(sc);
        if (r.isEmpty())
            continue;
        const bool back = sc == QStyle::SC_ScrollBarSubLine;
        const qreal s = qMin(r.width(), r.height()) / 4.0;
        const QPointF c = QRectF(r).center();
        QPolygonF arrow;
        if (horizontal)
            arrow << c + QPointF(back ? -s : s, 0) << c + QPointF(back ? s : -s, -s) << c + QPointF(back ? s : -s, s);
        else
            arrow << c + QPointF(0, back ? -s : s) << c + QPointF(-s, back ? s : -s) << c + QPointF(s, back ? s : -s);
        p.setBrush(shade(sc));
        p.drawPolygon(arrow);
    }

    if (!enabled)
        return;
    const QRect slider = part(QStyle::SC_ScrollBarSlider);
    if (slider.isEmpty())
        return;
    const QRectF handle = QRectF(slider).adjusted(horizontal ? 1 : 3, horizontal ? 3 : 1, horizontal ? -1 : -2,
                                                  horizontal ? -2 : -1);
    const qreal radius = qMin(handle.width(), handle.height()) / 2.0;
    p.setBrush(shade(QStyle::SC_ScrollBarSlider));
    p.drawRoundedRect(handle, radius, radius);
}

class FlatPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        paint(static_cast<QScrollBar *>(watched));
        return true;
    }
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
