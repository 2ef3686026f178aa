/*
 * Builds the controls that both players lay over the picture: translucent panels, sliders,
 * buttons, a screen-reader end notice and time labels, each painting itself directly. A
 * PlayerSlider does nothing with its keys until setKeyMoves gives it callbacks; after that, each
 * accepted key first lets `from` bring the slider to the media's place, then lets the base slider
 * step, then reports the new value to `moved`. EndNotice watches the progress slider's
 * valueChanged and hides itself once the slider leaves the end. The make* functions apply the
 * shared look: flat white buttons, Tab focus, accessible names and tooltips.
 */
#include "video/screens/PlayerChrome.h"

#include "platform/widgets/Accessibility.h"
#include "video/screens/VideoIcons.h"

#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStaticText>
#include <QStyleOptionSlider>

namespace jr::video {

// The fill is black with the given alpha (0 transparent, 255 opaque); a radius of 0 selects the
// plain rectangle fill in paintEvent.
PlayerPanel::PlayerPanel(QWidget *parent, int alpha, int radius)
    : QWidget(parent), m_color(0, 0, 0, alpha), m_radius(radius)
{
}

void PlayerPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Only a rounded panel needs antialiasing and a pen-less brush; a square one is filled as it
    // is.
    if (m_radius > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawRoundedRect(rect(), m_radius, m_radius);
    } else {
        p.fillRect(rect(), m_color);
    }
}

PlayerSlider::PlayerSlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent) {}

void PlayerSlider::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // The handle where the style puts it, so that dragging finds it there.
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // Both the white fill and the knob are placed from this centre, so they follow the style's
    // handle position for any value.
    const QPoint c = handle.center();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor track(0x5a, 0x5a, 0x5a);
    if (orientation() == Qt::Horizontal) {
        // The groove is 4 px thick, centred on the handle and inset 2 px at each side; the white
        // part runs from the left to the handle, e.g. width 200 with the handle centred at x 100
        // gives grey over 2..198 and white over 2..100.
        const QRectF groove(2, c.y() - 2, width() - 4, 4);
        p.setBrush(track);
        p.drawRoundedRect(groove, 2, 2);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(groove.left(), groove.top(), c.x() - groove.left(), 4), 2, 2);
    } else {
        // Vertically the white part runs from the handle down to the bottom, so the filled share
        // grows as the handle rises.
        const QRectF groove(c.x() - 2, 2, 4, height() - 4);
        p.setBrush(track);
        p.drawRoundedRect(groove, 2, 2);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(groove.left(), c.y(), 4, groove.bottom() - c.y()), 2, 2);
    }
    p.setBrush(Qt::white);
    // The knob is always a 12 px circle, whatever size the style gives the handle.
    p.drawEllipse(QPointF(c), 6, 6);
}

void PlayerSlider::mousePressEvent(QMouseEvent *event)
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // Only a press the slider takes moves it: another button held with it makes the
    // slider let the press through.
    const bool taken = event->buttons() == Qt::LeftButton && maximum() > minimum();
    // A press on the handle itself is left to QSlider; a press elsewhere on the track jumps first.
    if (event->button() == Qt::LeftButton && taken && !handle.contains(event->position().toPoint())) {
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const bool across = orientation() == Qt::Horizontal;
        const int length = across ? handle.width() : handle.height();
        const int start = across ? groove.x() : groove.y();
        const int span = (across ? groove.width() : groove.height()) - length;
        // Half the handle is subtracted so that its centre lands under the pointer: groove x 0 and
        // width 200, handle 20 wide, span 180; a press at x 110 gives 100, which over 0..1000
        // becomes about 556.
        const int at = (across ? event->position().toPoint().x() : event->position().toPoint().y()) - start - length / 2;
        const int value = QStyle::sliderValueFromPosition(minimum(), maximum(), at, span, opt.upsideDown);
        setValue(value);
        // sliderMoved is emitted by hand because setValue alone gives only valueChanged, and
        // listeners that act on user moves, such as the progress slider's seek, hear sliderMoved.
        Q_EMIT sliderMoved(value);
    }
    // The handle is under the pointer now: the press starts a drag from here.
    QSlider::mousePressEvent(event);
}

// Without `moved` set, keyPressEvent ignores every key.
void PlayerSlider::setKeyMoves(std::function<bool()> from, std::function<void(int value)> moved)
{
    m_keyFrom = std::move(from);
    m_keyMoved = std::move(moved);
}

void PlayerSlider::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // With a modifier they are the window's (Alt+Left goes back).
        if (m_keyMoved && maximum() > minimum() && !(event->modifiers() & ~Qt::KeypadModifier)
            && (!m_keyFrom || isSliderDown() || m_keyFrom()))
            break;
        // Refused keys (no callback, an empty range, any modifier but the keypad's, or `from`
        // reporting nothing to move) are ignored so they reach the parent; while the slider is
        // held, `from` is not asked, so a drag is not pulled back to the media's place.
        [[fallthrough]];
    default:
        event->ignore();
        return;
    }
    // The value before the step lets `moved` hear only a real change: Right at the maximum leaves
    // the value as it was and reports nothing.
    const int before = value();
    QSlider::keyPressEvent(event);
    // Accepted even when the value did not change (Home at 0), so the key does not also reach the
    // parent.
    event->accept();
    if (value() != before)
        m_keyMoved(value());
}

EndNotice::EndNotice(QWidget *parent, QSlider *progress, int nearEnd, std::function<void()> playAgain)
    : QWidget(parent), m_progress(progress)
{
    // Mouse events go through it to the picture and controls beneath; NoFocus keeps it out of the
    // Tab order.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("播放完毕"));
    jr::a11y::setPressHandler(this, std::move(playAgain), QAccessible::AlertMessage);
    hide();
    // Only while shown: with a maximum of 6000 and nearEnd 20, a value of 5980 keeps the notice
    // and 5979 hides it.
    connect(progress, &QSlider::valueChanged, this, [this, nearEnd](int value) {
        if (!isHidden() && value < m_progress->maximum() - nearEnd)
            withdraw();
    });
}

void EndNotice::tell()
{
    // Copied on every tell, so it reads the slider's description as it stands now.
    setAccessibleDescription(m_progress->accessibleDescription());
    // Under the controls: a pointer or a reader's look at a place finds them first.
    lower();
    // The first tell shows the notice and announces it with true; a later one while it shows
    // announces it again.
    if (isHidden()) {
        show();
        jr::a11y::announce(this, true);
    } else {
        jr::a11y::announce(this);
    }
}

void EndNotice::withdraw()
{
    hide();
}

void PlayerButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Ignored arrows go on to the parent widget instead of moving focus between buttons.
        event->ignore();
        return;
    default:
        QPushButton::keyPressEvent(event);
    }
}

QWidget *makePlayerBar(QWidget *parent, const QString &objectName, int alpha)
{
    // The radius is left at 0, so the bar is a square fill.
    auto *bar = new PlayerPanel(parent, alpha);
    bar->setObjectName(objectName);
    return bar;
}

namespace {
void plainButton(QPushButton *b)
{
    b->setFlat(true);
    // TabFocus: reached by Tab, while a click leaves focus where it was.
    b->setFocusPolicy(Qt::TabFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoFillBackground(false);
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, Qt::white);
    // Flat with a transparent button colour, only the white text and icon show over the picture.
    pal.setColor(QPalette::Button, Qt::transparent);
    b->setPalette(pal);
}
} // namespace

QPushButton *makePlayerBackButton(QWidget *parent)
{
    auto *b = new PlayerButton(QStringLiteral("  返回"), parent);
    plainButton(b);
    b->setIcon(videoPixmap(QStringLiteral("back_a"), QSize(12, 20)));
    b->setAccessibleName(QStringLiteral("返回"));
    b->setToolTip(QStringLiteral("返回"));
    return b;
}

QPushButton *makeImageButton(QWidget *parent, const QString &image, const QString &name, int size)
{
    auto *b = new PlayerButton(parent);
    plainButton(b);
    // The icon is square and 8 px smaller than the button: size 40 gives a 32 x 32 icon.
    b->setIcon(videoPixmap(image, QSize(size - 8, size - 8)));
    b->setIconSize(QSize(size - 8, size - 8));
    b->setToolTip(name);
    b->setAccessibleName(name);
    return b;
}

PlayerSlider *makePlayerSlider(QWidget *parent, Qt::Orientation orientation, const QString &name, const QString &tip)
{
    auto *s = new PlayerSlider(orientation, parent);
    s->setFocusPolicy(Qt::TabFocus);
    s->setAccessibleName(name);
    s->setToolTip(tip);
    return s;
}

namespace {

// Drawn over the playing picture, so painted again with every frame: its text is laid
// out once per change, not shaped anew on each paint as a plain label's is.
class TimeLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The text is shaped again only when it or the font changed; otherwise the prepared
        // QStaticText is drawn as it is.
        if (m_laidOut != text() || m_laidOutFont != font()) {
            m_laidOut = text();
            m_laidOutFont = font();
            m_static.setTextFormat(Qt::PlainText);
            m_static.setText(m_laidOut);
            m_static.prepare(QTransform(), m_laidOutFont);
        }
        const QRect box = contentsRect();
        const QSizeF size = m_static.size();
        qreal x = box.left();
        // QRect's right() is left + width - 1, hence the + 1: a box from 0 with width 60 and text
        // 48 wide puts x at 12.
        if (alignment() & Qt::AlignRight)
            x = box.right() + 1 - size.width();
        else if (alignment() & Qt::AlignHCenter)
            x = box.left() + (box.width() - size.width()) / 2;
        // The text is always centred vertically, whatever vertical flags the alignment holds.
        const qreal y = box.top() + (box.height() - size.height()) / 2;
        QPainter p(this);
        p.setFont(m_laidOutFont);
        // The colour comes from the palette's WindowText, which setLabelLook sets.
        p.setPen(palette().color(QPalette::WindowText));
        p.drawStaticText(QPointF(x, y), m_static);
    }

private:
    QString m_laidOut;
    QFont m_laidOutFont;
    QStaticText m_static;
};

} // namespace

// Palette and font are edited as copies and set back, so only this label changes.
void setLabelLook(QLabel *label, const QColor &color, int pixelSize)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setAutoFillBackground(false);
}

QLabel *makeElapsedLabel(QWidget *parent)
{
    auto *l = new TimeLabel(QStringLiteral("00:00:00"), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLabelLook(l, Qt::white, 12);
    l->setAccessibleName(QStringLiteral("已播放时间"));
    return l;
}

QLabel *makeTotalLabel(QWidget *parent, const QString &text)
{
    auto *l = new TimeLabel(text, parent);
    setLabelLook(l, QColor(0x9f, 0x9f, 0x9f), 12);
    l->setAccessibleName(QStringLiteral("总时长"));
    return l;
}

} // namespace jr::video
