#include "ui/widgets/JRFittedTexts.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace jr {

namespace {

// A text as drawText lays it out: line feeds break, returns and tabs are spaces.
QString asLines(QString text)
{
    for (QChar &c : text) {
        if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\r' || c == u'\t')
            c = u' ';
    }
    return text;
}

struct Lines {
    qreal height = 0;
    int fitEnd = 0; // where the last line within the frame ends
    bool all = false; // the whole text is within the frame
};

// Lays `lines` out as drawText lays them out in a frame `width` wide, each line starting
// on a whole point, `spacing` further down than drawText puts it, save that a word too
// long for a line breaks anywhere rather than running past the frame. The lines stop
// once they reach `bottom`, or after `maxLines` when that is not 0.
Lines layOutLines(QTextLayout &layout, const QString &lines, const QFont &font, qreal width, qreal spacing,
                  qreal bottom, int maxLines)
{
    layout.setText(lines);
    layout.setFont(font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    Lines out;
    qreal height = -leading - spacing;
    int count = 0, end = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height = std::ceil(height + leading + spacing);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        ++count;
        end = line.textStart() + line.textLength();
        const bool within = std::ceil(height) <= bottom && (maxLines == 0 || count <= maxLines);
        if (within)
            out.fitEnd = end;
        if (height >= bottom || count == maxLines)
            break;
    }
    layout.endLayout();
    out.height = height;
    out.all = end >= lines.size() && out.fitEnd == end;
    return out;
}

// The parts of the painter's coordinates the paint under way reaches (its paint event's
// region within the painter's clip): a step of the wheel paints a strip across a row, a
// picture that came its own frame, and the row's lines outside them need not be drawn.
// False when not known (all is drawn).
bool paintedParts(QPainter *p, QVarLengthArray<QRectF, 4> *parts)
{
    const QPaintEngine *engine = p->paintEngine();
    const QRegion device = engine ? engine->systemClip() : QRegion();
    if (device.isEmpty())
        return false;
    const QTransform toDevice = p->deviceTransform();
    // Turned or sheared, the parts would not be rectangles.
    if (!toDevice.isInvertible() || toDevice.type() > QTransform::TxScale)
        return false;
    const QTransform back = toDevice.inverted();
    const bool clipped = p->hasClipping();
    const QRectF clip = clipped ? p->clipBoundingRect() : QRectF();
    for (const QRect &r : device) {
        QRectF part = back.mapRect(QRectF(r));
        if (clipped)
            part &= clip;
        if (!part.isEmpty())
            parts->append(part);
    }
    return true;
}

} // namespace

// The text, or as much of it as the frame's lines hold with "…" after it. Measured on
// the lines as drawn, so a text of one long word is cut where it breaks; `measure` is
// left with the last text measured.
QString FittedTexts::wrappedToFit(const Key &key, qreal width, QTextLayout &measure)
{
    const auto layOut = [&](const QString &text) {
        return layOutLines(measure, asLines(text), key.font, width, key.spacing, key.size.height(), key.maxLines);
    };
    const Lines whole = layOut(key.text);
    if (whole.all)
        return key.text;
    // The lines before the last that fits as they are, the rest elided on that last one:
    // one measure more, where cutting a character at a time took one a character.
    int last = -1;
    for (int i = 0; i < measure.lineCount(); ++i) {
        const QTextLine line = measure.lineAt(i);
        if (line.textStart() + line.textLength() <= whole.fitEnd)
            last = i;
    }
    if (last >= 0) {
        const int from = measure.lineAt(last).textStart();
        const QString rest = key.text.mid(from);
        if (!rest.contains(u'\n') && !rest.contains(QChar::LineSeparator)) {
            const QString cut = key.text.left(from)
                + QFontMetricsF(key.font).elidedText(asLines(rest), Qt::ElideRight, width);
            if (layOut(cut).all)
                return cut;
        }
    }
    // Else cut where the frame's lines end, then shorter until "…" fits too.
    int cut = whole.fitEnd;
    const auto shorter = [&](int at) {
        --at;
        return at > 0 && key.text.at(at - 1).isHighSurrogate() ? at - 1 : at;
    };
    while (cut > 0 && !layOut(key.text.left(cut) + QStringLiteral("…")).all)
        cut = shorter(cut);
    return key.text.left(cut) + QStringLiteral("…");
}

FittedTexts::FittedTexts(int count)
{
    m_texts.setMaxCost(qMax(1, count));
}

FittedTexts::Fitted *FittedTexts::fitted(const Key &key, bool leftToRight)
{
    if (Fitted *known = m_texts.object(key))
        return known;
    auto *fitted = new Fitted;
    QTextLayout &layout = fitted->layout;
    layout.setCacheEnabled(true);
    const qreal width = qMax<qreal>(0, key.size.width());
    if (key.fit == Fit::OneLine)
        fitted->shown = QFontMetrics(key.font).elidedText(key.text, Qt::ElideRight, int(key.size.width()));
    else
        fitted->shown = wrappedToFit(key, width, layout);
    // The lines as drawText lays them out, stopped once the frame is full. Other texts
    // (length variants, right to left, other alignments) are left to drawText.
    const bool wrap = key.flags & Qt::TextWordWrap;
    const bool plain = leftToRight && !fitted->shown.contains(QChar(0x9c)) && !fitted->shown.isEmpty()
        && (key.flags & ~(Qt::AlignLeft | Qt::AlignTop | Qt::AlignVCenter | Qt::TextWordWrap)) == 0;
    if (plain) {
        // A wrapped text's last measure is its lines as drawn, when it was of the text shown.
        const QString lines = asLines(fitted->shown);
        if (!(wrap && key.fit == Fit::Wrapped && layout.text() == lines))
            layOutLines(layout, lines, key.font, wrap ? width : 0x01000000, key.spacing, key.size.height(), key.maxLines);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            fitted->width = qMax(fitted->width, line.naturalTextWidth());
            fitted->height = qMax(fitted->height, line.y() + line.ascent() + line.descent());
        }
        fitted->top = (key.flags & Qt::AlignVCenter) ? (key.size.height() - fitted->height) / 2 : 0;
        fitted->laidOut = true;
    } else {
        fitted->width = QFontMetricsF(key.font).horizontalAdvance(fitted->shown);
    }
    m_texts.insert(key, fitted);
    return fitted;
}

FittedTexts::Key FittedTexts::keyOf(QPainter *p, const QSizeF &frame, int flags, const QString &text, Fit fit,
                                    int maxLines, qreal lineSpacing)
{
    const bool leftToRight = p->layoutDirection() == Qt::LeftToRight;
    return Key{text, p->font(), frame, flags | (leftToRight ? 0 : Qt::AlignAbsolute), fit,
               fit == Fit::Wrapped ? maxLines : 0, fit == Fit::Wrapped ? lineSpacing : 0};
}

qreal FittedTexts::width(QPainter *p, const QSizeF &frame, int flags, const QString &text, Fit fit)
{
    return fitted(keyOf(p, frame, flags, text, fit, 0, 0), p->layoutDirection() == Qt::LeftToRight)->width;
}

void FittedTexts::draw(QPainter *p, const QRectF &frame, int flags, const QString &text, Fit fit, int maxLines,
                       qreal lineSpacing)
{
    const Fitted *shown = fitted(keyOf(p, frame.size(), flags, text, fit, maxLines, lineSpacing),
                                 p->layoutDirection() == Qt::LeftToRight);
    if (!shown->laidOut) {
        p->drawText(frame, flags, shown->shown);
        return;
    }
    const QPointF at(frame.x(), frame.y() + shown->top);
    const bool clip = !frame.contains(QRectF(at, QSizeF(shown->width, shown->height)));
    if (clip) {
        p->save();
        p->setClipRect(frame, Qt::IntersectClip);
    }
    QVarLengthArray<QRectF, 4> parts;
    const bool known = paintedParts(p, &parts);
    for (int i = 0; i < shown->layout.lineCount(); ++i) {
        const QTextLine line = shown->layout.lineAt(i);
        // Half a line's height round it: glyphs may reach past the font's ascent and descent.
        const qreal reach = line.height() / 2 + 2;
        const QRectF reaches = line.naturalTextRect().translated(at).adjusted(-reach, -reach, reach, reach);
        if (!known || std::any_of(parts.cbegin(), parts.cend(), [&](const QRectF &part) { return part.intersects(reaches); }))
            line.draw(p, at);
    }
    if (clip)
        p->restore();
}

} // namespace jr
