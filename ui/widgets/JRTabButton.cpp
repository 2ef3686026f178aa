/*
 * Paints a tab bar button as a background, an optional icon and an elided title, and can show
 * pixels kept in the tab paint cache instead of drawing them. layoutFor turns a rectangle into the
 * boxes, paintContent draws them, and drawn renders the same drawing into an image. paintEvent
 * looks up paintKey in the cache. On a hit it blits the kept image, and after the first frame
 * checkKept redraws it and replaces the entry if the pixels differ. On a miss it paints and then
 * tries to keep the result. A release on a pressed button grabs its pixels and fades them out over
 * the new drawing; while that runs paintKey is empty, so nothing is kept.
 */
#include "ui/widgets/JRTabButton.h"

#include "platform/core/FirstFrame.h"
#include "platform/widgets/ImageNamed.h"
#include "ui/widgets/JRDrawing.h"
#include "ui/widgets/JRTabPaintCache.h"

#include <QCryptographicHash>
#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

JRTabButton::JRTabButton(QWidget *parent) : jr::TabBarButton(parent)
{
    titleIsHidden = false;
    setAutoFillBackground(false);
}

QFont JRTabButton::effectiveTitleFont() const
{
    return hasTabTitleFont ? tabTitleFont : defaultTitleFont();
}

QFont JRTabButton::defaultTitleFont()
{
    QFont f;
    static const QStringList preferred{QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"),
                                       QStringLiteral("Noto Sans CJK SC")};
    f.setFamilies(jr::installedFamilies(preferred));
    f.setBold(true);
    f.setPixelSize(12);
    return f;
}

QColor JRTabButton::effectiveTextColor() const
{
    // An invalid (default-constructed) textColor means none was set, so the fixed grey is used
    // instead.
    return textColor.isValid() ? textColor : QColor::fromRgbF(0.461f, 0.461f, 0.461f, 1.0f);
}

QColor JRTabButton::effectiveSelectedTextColor() const
{
    return selectedTextColor.isValid() ? selectedTextColor : QColor::fromRgbF(0.961f, 0.961f, 0.961f, 1.0f);
}

JRTabButton::Layout JRTabButton::layoutFor(const QRectF &rect) const
{
    Layout l;
    // Once an icon name has been seen the button keeps treating itself as an icon tab.
    if (!tabImageWithName.isEmpty())
        m_iconPresent = true;
    l.iconPresent = m_iconPresent;

    // Zero means no threshold was set, and one less than the bar height is used. For example, with
    // tabBarHeight 49 the threshold is 48, so a rect 47 high (47 + 1 = 48) still shows the title.
    // A tab without an icon shows it at any height, but titleIsHidden always wins.
    const qreal minimumTitle = minimumHeightToDisplayTitle == 0.0 ? tabBarHeight - 1.0 : minimumHeightToDisplayTitle;
    l.titleShown = (rect.height() + 1.0 >= minimumTitle || !l.iconPresent) && !titleIsHidden;

    // Insets 4 on every side, then moves the top down another 4 and keeps the bottom inset at 4.
    // For a 100x49 rect: (4,4,92,41), then y 8, then height 37, spanning 8..45.
    l.containerBox = rect.adjusted(kContentInset, kContentInset, -kContentInset, -kContentInset);
    l.containerBox.translate(0, kContentInset);
    l.containerBox.setHeight(l.containerBox.height() - kContentInset);

    QSizeF iconSize;
    if (l.iconPresent) {
        // A selected tab prefers its active image and falls back to the normal one when that name
        // gives a null image.
        if (isSelected())
            l.icon = jr::imageNamed(activeImageWithName);
        if (l.icon.isNull())
            l.icon = jr::imageNamed(tabImageWithName);
        if (!l.icon.isNull())
            iconSize = l.icon.deviceIndependentSize();
    }

    const QFontMetricsF fm(effectiveTitleFont());
    // The title is elided to the full rect width, not the narrower containerBox, keeping its
    // middle out when too long.
    l.title = fm.elidedText(tabTitle, Qt::ElideMiddle, rect.width());
    const qreal titleHeight = l.titleShown ? (l.title.isEmpty() ? 0.0 : fm.height()) : 0.0;
    // The 6-unit gap is reserved whenever the title is shown, even for an empty title whose height
    // counts as 0.
    const qreal titleBlock = l.titleShown ? titleHeight + kIconTitleGap : 0.0;

    // The larger icon side plus the title block, capped by the container. For example, a 24x24
    // icon and a 15-high font give 24 + 15 + 6 = 45, capped to 37 in the 49-high example.
    const qreal contentHeight = std::min(std::max(iconSize.width(), iconSize.height()) + titleBlock,
                                         l.containerBox.height());
    const qreal contentWidth = l.containerBox.width();
    // The content box is centred in the container, and floor keeps its origin on whole units.
    l.contentBox = QRectF(std::floor(l.containerBox.center().x() - contentWidth / 2.0),
                          std::floor(l.containerBox.center().y() - contentHeight / 2.0), contentWidth, contentHeight);

    if (l.titleShown)
        l.titleBox = QRectF(l.contentBox.left(), l.contentBox.bottom() - titleHeight, l.contentBox.width(), titleHeight);

    // The icon is centred horizontally in the content box and vertically in what is left above the
    // title block.
    if (l.iconPresent && !iconSize.isEmpty()) {
        QRectF iconArea = l.contentBox;
        if (l.titleShown)
            iconArea.setHeight(iconArea.height() - titleBlock);
        l.iconBox = QRectF(std::floor(l.contentBox.center().x() - iconSize.width() / 2.0),
                           std::floor(iconArea.center().y() - iconSize.height() / 2.0), iconSize.width(),
                           iconSize.height());
    }
    return l;
}

void JRTabButton::drawBackground(QPainter &painter, const QRectF &rect)
{
    if (isSelected() && !selectedBackgroundImage.isNull())
        painter.drawImage(rect, selectedBackgroundImage);
    else
        painter.fillRect(rect, backgroundColor());
}

void JRTabButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // As it was drawn at the last start: the title's face is not read for the first frame.
    const QByteArray key = paintKey();
    // A kept drawing is shown as is, without laying out or measuring the title.
    if (const QImage kept = jr::tabpaint::find(key); !kept.isNull()) {
        p.drawImage(0, 0, kept);
        // m_checking stops each repaint of the same key from scheduling another check.
        if (m_checking != key) {
            m_checking = key;
            // The check waits for jr::afterFirstFrame, then one more pass of the event loop
            // through a zero timer, and runs only while the button lives.
            jr::afterFirstFrame(this, [this, key] {
                QTimer::singleShot(0, this, [this, key] { checkKept(key); });
            });
        }
        return;
    }
    paintContent(p);
    // drawn() paints a second time into an image. A key the cache refused, such as one with
    // see-through pixels, is remembered so later repaints with that key skip the extra drawing.
    if (!key.isEmpty() && key != m_notKept && !jr::tabpaint::keep(key, drawn()))
        m_notKept = key;
}

void JRTabButton::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r(rect());
    const Layout l = layoutFor(r);
    drawBackground(p, r);

    auto drawTitle = [&](const QColor &color) {
        if (!l.titleShown || l.title.isEmpty())
            return;
        p.save();
        p.setFont(effectiveTitleFont());
        p.setPen(color);
        p.drawText(l.titleBox, Qt::AlignHCenter | Qt::AlignTop, l.title);
        p.restore();
    };
    auto drawIcon = [&] {
        if (l.iconPresent && !l.icon.isNull())
            p.drawImage(l.iconBox, l.icon);
    };
    // Draw order differs by selection and only matters where the icon and title boxes overlap.
    if (isSelected()) {
        drawIcon();
        drawTitle(effectiveSelectedTextColor());
    } else {
        drawTitle(effectiveTextColor());
        drawIcon();
    }

    // During a fade the grabbed old pixels sit over the new drawing at the animation's falling
    // opacity.
    if (m_fade && !m_fadeFrom.isNull() && m_fadeOpacity > 0.0) {
        p.setOpacity(m_fadeOpacity);
        p.drawPixmap(rect(), m_fadeFrom);
    }
}

QImage JRTabButton::drawn()
{
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels and starts transparent, so any area the drawing leaves
    // uncovered makes keep refuse it.
    QImage image((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintContent(p);
    p.end();
    return image;
}

QByteArray JRTabButton::paintKey() const
{
    // An empty key means a fade is showing: no cache entry matches a blend of two drawings.
    if (m_fade && !m_fadeFrom.isNull() && m_fadeOpacity > 0.0)
        return {};
    // A picture by its pixels (the same one is read afresh at every start), hashed once.
    const auto picture = [](const QImage &image) -> QByteArray {
        if (image.isNull())
            return QByteArray("-");
        // Hashes are remembered per QImage cacheKey for the whole process, so a given image's
        // bytes are hashed once. The text is the SHA-1 of the bytes plus width x height / format.
        static QHash<qint64, QByteArray> hashed;
        QByteArray &h = hashed[image.cacheKey()];
        if (h.isEmpty())
            h = QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Sha1)
                + QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()) + '/'
                + QByteArray::number(int(image.format()));
        return h;
    };
    // Same rule as layoutFor's sticky m_iconPresent, but read without setting it.
    const bool iconTab = m_iconPresent || !tabImageWithName.isEmpty();
    QImage icon;
    if (iconTab) {
        if (isSelected())
            icon = jr::imageNamed(activeImageWithName);
        if (icon.isNull())
            icon = jr::imageNamed(tabImageWithName);
    }
    // The key covers the environment and every input to paintContent. The font's key describes its
    // settings, not its font file, which is why checkKept compares pixels later.
    QByteArray material = jr::tabpaint::environment();
    material += '|' + tabTitle.toUtf8() + '|' + effectiveTitleFont().key().toUtf8() + '|'
                + QByteArray::number(isSelected()) + QByteArray::number(iconTab) + QByteArray::number(titleIsHidden)
                + '|' + QByteArray::number(width()) + 'x' + QByteArray::number(height()) + '@'
                + QByteArray::number(devicePixelRatioF()) + '|' + QByteArray::number(tabBarHeight) + '|'
                + QByteArray::number(minimumHeightToDisplayTitle) + '|'
                + QByteArray::number(effectiveTextColor().rgba64()) + '|'
                + QByteArray::number(effectiveSelectedTextColor().rgba64()) + '|' + picture(icon) + '|'
                + picture(isSelected() ? selectedBackgroundImage : QImage());
    return QCryptographicHash::hash(material, QCryptographicHash::Sha1);
}

// Once the first frame is out, a kept drawing is set against a fresh one (the title's
// face read now); one that differs is replaced and the button repainted.
void JRTabButton::checkKept(const QByteArray &key)
{
    const QImage kept = jr::tabpaint::find(key);
    // Stops if the entry was dropped or the button's state changed since the check was scheduled.
    if (kept.isNull() || paintKey() != key)
        return;
    const QImage fresh = drawn();
    // The fresh image is converted to RGB32, the format the cache stores, before it is compared.
    if (fresh.convertToFormat(QImage::Format_RGB32) == kept)
        return;
    jr::tabpaint::keep(key, fresh);
    update();
}

void JRTabButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Keep what is on screen now; the container's reaction to the tap redraws under it.
    const bool inside = rect().contains(event->position().toPoint());
    QPixmap before;
    // The press state is read before the base class handles the release, and the grab is the
    // pixels currently on screen.
    if (inside && isDown())
        before = grab();
    jr::TabBarButton::mouseReleaseEvent(event);
    if (!before.isNull()) {
        m_fadeFrom = before;
        // 150 ms becomes 0.15 s here and is turned back into 150 ms by animateContentWithDuration.
        animateContentWithDuration(kTouchAnimationMs / 1000.0);
    }
}

void JRTabButton::animateContentWithDuration(double seconds)
{
    // Without a grab from a tap, the current drawing is captured now.
    if (m_fadeFrom.isNull())
        m_fadeFrom = grab();
    // The animation is built once and reused. Each value sets the overlay opacity and repaints,
    // and finishing drops the pixmap so paintKey is no longer empty.
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        m_fade->setStartValue(1.0);
        m_fade->setEndValue(0.0);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_fadeOpacity = v.toReal();
            update();
        });
        connect(m_fade, &QVariantAnimation::finished, this, [this] {
            m_fadeFrom = QPixmap();
            m_fadeOpacity = 0.0;
            update();
        });
    }
    // Stopping first restarts a running fade from full opacity with the new duration.
    m_fade->stop();
    // Seconds are truncated to whole milliseconds: 0.15 gives 150.
    m_fade->setDuration(int(seconds * 1000));
    m_fadeOpacity = 1.0;
    m_fade->start();
    update();
}

bool JRTabButton::isAnimatingContent() const
{
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}
