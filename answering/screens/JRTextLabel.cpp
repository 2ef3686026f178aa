/*
 * Draws plain-text labels from a cached static text and gives screen readers the shown words as a
 * read-only text interface. Each label created here installs the accessibility factory on first
 * use and switches to plain text. characterRect and offsetAt rebuild the text with layOut, using
 * the same box, alignment and wrapping as paintEvent, so the rectangles a screen reader gets match
 * what is painted. paintEvent prepares its static text again only when the text, font, width,
 * alignment or wrapping changed, and hands any non-plain format back to QLabel.
 */
#include "answering/screens/JRTextLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

namespace {

// A label is read by its words: its name is what it shows unless it was named, and its
// text is always what it shows, for a screen reader to read out or go through by line,
// word or character. (Qt's own reading of a label offers its name alone, so a name
// given to it hid the words it shows.)
class TextLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextLabelAccessible(JRTextLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    JRTextLabel *label() const { return static_cast<JRTextLabel *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // An empty accessible name falls back to the shown text, so an unnamed label is still
            // read by its words.
            return name.isEmpty() ? label()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    // A caption is the label of the words it stands before (Qt looks among the siblings
    // only; a section's caption may lie in its header).
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto rels = QAccessibleWidget::relations(match);
        QWidget *around = widget()->parentWidget();
        // The search looks through all descendants of the parent, and the next check keeps only
        // captions in nested widgets, such as a section header, that name this label as their
        // buddy.
        if ((match & QAccessible::Label) && around) {
            for (QLabel *caption : around->findChildren<QLabel *>()) {
                if (caption->buddy() != widget() || caption->parentWidget() == widget()->parentWidget())
                    continue;
                if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(caption))
                    rels.append({iface, QAccessible::Label});
            }
        }
        // The label's own buddy is reported as the widget this label describes.
        if ((match & QAccessible::Labelled) && label()->buddy()) {
            if (QAccessibleInterface *buddy = QAccessible::queryAccessibleInterface(label()->buddy()))
                rels.append({buddy, QAccessible::Labelled});
        }
        return rels;
    }

    // Read only: no caret, nothing selected.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = label()->text();
        // Offsets are clamped to the text: for "abcdef", text(2, -1) gives "cdef", and text(4, 2)
        // pulls the end up to 4 and gives an empty string.
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(label()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect r = label()->characterRect(offset);
        // An invalid rectangle from the label, for an offset outside the text or not on any line,
        // stays invalid rather than being mapped to screen coordinates.
        return r.isValid() ? QRect(label()->mapToGlobal(r.topLeft()), r.size()) : QRect();
    }
    // The screen point is mapped into the label first, because offsetAt works in widget
    // coordinates.
    int offsetAtPoint(const QPoint &point) const override { return label()->offsetAt(label()->mapFromGlobal(point)); }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = offset < 0 || offset > characterCount() ? -1 : 0;
        *endOffset = offset < 0 || offset > characterCount() ? -1 : characterCount();
        return {};
    }
};

QAccessibleInterface *textLabelAccessible(const QString &, QObject *object)
{
    if (auto *label = qobject_cast<JRTextLabel *>(object))
        return new TextLabelAccessible(label);
    return nullptr;
}

void readByItsWords()
{
    // The static initialiser installs the factory once for the whole process; the factory answers
    // only for JRTextLabel objects.
    static const bool installed = [] {
        QAccessible::installFactory(textLabelAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

JRTextLabel::JRTextLabel(QWidget *parent) : QLabel(parent)
{
    readByItsWords();
    // Plain text is set so paintEvent takes its cached static-text path instead of QLabel's own
    // painting.
    setTextFormat(Qt::PlainText);
}

JRTextLabel::JRTextLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    readByItsWords();
    setTextFormat(Qt::PlainText);
}

namespace {
// The text laid out as the paint lays it out, placed where the paint draws it.
struct Laid {
    QTextLayout layout;
    QPointF origin;
};

// Repeats paintEvent's box, alignment and wrapping so that character positions line up with what
// is drawn.
void layOut(const QLabel *label, Laid &out)
{
    const int m = label->margin();
    const QRect box = label->contentsRect().adjusted(m, m, -m, -m);
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    const bool wrap = label->wordWrap();
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    out.layout.setText(label->text());
    out.layout.setFont(label->font());
    out.layout.setTextOption(option);
    qreal height = 0;
    qreal width = 0;
    out.layout.beginLayout();
    // Lines are stacked from y 0, and the widest natural line width is tracked so that unwrapped
    // text can be aligned as a block afterwards.
    for (QTextLine line = out.layout.createLine(); line.isValid(); line = out.layout.createLine()) {
        if (wrap)
            line.setLineWidth(box.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
        width = qMax(width, line.naturalTextWidth());
    }
    out.layout.endLayout();
    // Wrapped lines already fill the box width and are aligned by the text option; unwrapped text
    // is placed as a block: with box left 10, width 100 and text 40 wide, right alignment gives x
    // 70 and centring gives x 40.
    qreal x = box.left();
    if (!wrap) {
        if (align & Qt::AlignRight)
            x = box.right() + 1 - width;
        else if (align & Qt::AlignHCenter)
            x = box.left() + (box.width() - width) / 2;
    }
    qreal y = box.top();
    // Vertical alignment uses the total line height in the same way, with bottom taking precedence
    // over centre.
    if (align & Qt::AlignBottom)
        y = box.bottom() + 1 - height;
    else if (align & Qt::AlignVCenter)
        y = box.top() + (box.height() - height) / 2;
    out.origin = QPointF(x, y);
}
} // namespace

QRect JRTextLabel::characterRect(int offset) const
{
    // Offsets outside the text give an empty rectangle before any layout work is done.
    if (offset < 0 || offset >= text().size())
        return {};
    Laid laid;
    layOut(this, laid);
    const QTextLine line = laid.layout.lineForTextPosition(offset);
    if (!line.isValid())
        return {};
    const qreal x = line.cursorToX(offset);
    // The width runs to the next cursor position while it is on the same line; otherwise the
    // rectangle has no width. qMin and qAbs keep it right for right-to-left text, where the next x
    // is smaller.
    const qreal next = offset + 1 <= line.textStart() + line.textLength() ? line.cursorToX(offset + 1) : x;
    return QRectF(laid.origin + QPointF(qMin(x, next), line.y()), QSizeF(qAbs(next - x), line.height()))
        .toAlignedRect();
}

int JRTextLabel::offsetAt(const QPoint &point) const
{
    Laid laid;
    layOut(this, laid);
    const QPointF p = QPointF(point) - laid.origin;
    for (int i = 0; i < laid.layout.lineCount(); ++i) {
        const QTextLine line = laid.layout.lineAt(i);
        if (p.y() < line.y() || p.y() >= line.y() + line.height())
            continue;
        // Points left of the line's start or past its natural width hit no character, so they give
        // -1 rather than the nearest one.
        if (p.x() < 0 || p.x() >= line.naturalTextWidth())
            return -1;
        int at = line.xToCursor(p.x(), QTextLine::CursorOnCharacter);
        // The cursor index is clamped to the last character, so a hit at the end of a line still
        // names a character.
        return qBound(0, at, int(text().size()) - 1);
    }
    return -1;
}

void JRTextLabel::changeEvent(QEvent *event)
{
    // A font change drops the cached layout, so the next paint prepares it with the new font.
    if (event->type() == QEvent::FontChange)
        m_prepared = false;
    QLabel::changeEvent(event);
}

void JRTextLabel::paintEvent(QPaintEvent *event)
{
    // Rich text or automatic formats are left to QLabel, because the cached static text is set up
    // for plain text only.
    if (textFormat() != Qt::PlainText) {
        QLabel::paintEvent(event);
        return;
    }
    const int m = margin();
    const QRect box = contentsRect().adjusted(m, m, -m, -m);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const bool wrap = wordWrap();
    // A width of -1 leaves the static text unwrapped, so it keeps its natural width and is placed
    // by the alignment code below.
    const int width = wrap ? box.width() : -1;
    // Any change to the inputs of the layout prepares it again; otherwise the static text prepared
    // on an earlier paint is drawn as it is.
    if (!m_prepared || m_text != text() || m_font != font() || m_width != width || m_alignment != align || m_wrap != wrap) {
        m_text = text();
        m_font = font();
        m_width = width;
        m_alignment = align;
        m_wrap = wrap;
        QTextOption option(align & Qt::AlignHorizontal_Mask);
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        m_layout.setTextFormat(Qt::PlainText);
        m_layout.setTextOption(option);
        m_layout.setText(m_text);
        m_layout.setTextWidth(width);
        m_layout.prepare(QTransform(), m_font);
        m_prepared = true;
    }
    const QSizeF size = m_layout.size();
    qreal x = box.left();
    // The same placement as layOut: unwrapped text is aligned as a block in the box, and wrapped
    // text starts at the box's left edge.
    if (!wrap) {
        if (align & Qt::AlignRight)
            x = box.right() + 1 - size.width();
        else if (align & Qt::AlignHCenter)
            x = box.left() + (box.width() - size.width()) / 2;
    }
    qreal y = box.top();
    if (align & Qt::AlignBottom)
        y = box.bottom() + 1 - size.height();
    else if (align & Qt::AlignVCenter)
        y = box.top() + (box.height() - size.height()) / 2;
    QPainter p(this);
    p.setFont(m_font);
    // The text colour follows the enabled state and the foreground role, as QLabel's own painting
    // does.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    p.drawStaticText(QPointF(x, y), m_layout);
}
