#include "account/screens/JRAvatarCropController.h"

#include "account/screens/JRAccountKit.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QWheelEvent>

using namespace JRAccountKit;

namespace {
// A key press moves the picture by this share of the frame's side, and zooms by this.
constexpr qreal kKeyStep = 1.0 / 20.0;
constexpr qreal kKeyZoom = 1.25;
constexpr qreal kWheelZoom = 1.1;
} // namespace

JRAvatarCropController::JRAvatarCropController(const QImage &image, Done done, QWidget *parent)
    : JRBaseController(parent), m_image(image), m_done(std::move(done))
{
    setTitle(QString::fromUtf8("裁剪头像"));
}

void JRAvatarCropController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    m_choose = new QPushButton(QString::fromUtf8("选取"));
    m_choose->setObjectName(QStringLiteral("chooseButton"));
    m_choose->setFixedSize(50, 30);
    m_choose->setFont(appFont(15));
    // The keys sit on 选取 while the picture is moved: a screen reader on it says how.
    m_choose->setAccessibleDescription(QString::fromUtf8("方向键移动图片，加号和减号缩放"));
    keyButton(m_choose);
    applyStyle(m_choose, QStringLiteral("info"));
    connect(m_choose, &QPushButton::clicked, this, [this] { choose(); });
    navigationItem()->setRightBarButtonItem(m_choose);
    // The picture takes the mouse alone: keys given to the screen go to 选取 at once,
    // not to the screen first (a screen reader would say both, each time).
    setFocusProxy(m_choose);
    addKeys();
}

void JRAvatarCropController::addKeys()
{
    // The window's keys while the crop shows: 选取 sits on the bar, outside the screen,
    // and has them; a press there is still meant for the picture.
    const auto add = [this](const QList<QKeySequence> &keys, std::function<void()> act) {
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, std::move(act));
        m_keys << shortcut;
    };
    const auto step = [this] { return cropFrame().width() * kKeyStep; };
    add({QKeySequence(Qt::Key_Left)}, [this, step] { moveImageBy(QPointF(-step(), 0)); });
    add({QKeySequence(Qt::Key_Right)}, [this, step] { moveImageBy(QPointF(step(), 0)); });
    add({QKeySequence(Qt::Key_Up)}, [this, step] { moveImageBy(QPointF(0, -step())); });
    add({QKeySequence(Qt::Key_Down)}, [this, step] { moveImageBy(QPointF(0, step())); });
    add({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus),
         QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        [this] { setZoom(m_zoom * kKeyZoom); });
    add({QKeySequence(Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { setZoom(m_zoom / kKeyZoom); });
    add({QKeySequence(Qt::Key_0), QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] {
        m_offset = QPointF();
        setZoom(1.0);
    });
}

void JRAvatarCropController::enableKeys(bool on)
{
    for (QShortcut *shortcut : std::as_const(m_keys))
        shortcut->setEnabled(on);
}

void JRAvatarCropController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    // Sliding away, the screen still shows: the keys are the screen's it goes back to.
    enableKeys(false);
}

void JRAvatarCropController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    enableKeys(true);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
}

QRectF JRAvatarCropController::cropFrame() const
{
    const qreal side = qMax<qreal>(60, qMin(width(), height()) - 40);
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

QRectF JRAvatarCropController::imageRect() const
{
    if (m_image.isNull())
        return QRectF();
    const QRectF frame = cropFrame();
    const QSizeF size = m_image.size();
    // "Fills the frame": the shorter side matches the frame.
    const qreal base = frame.width() / qMin(size.width(), size.height());
    const QSizeF shown = size * base * m_zoom;
    const QPointF centre = frame.center() + m_offset;
    return QRectF(centre.x() - shown.width() / 2, centre.y() - shown.height() / 2, shown.width(), shown.height());
}

void JRAvatarCropController::clampOffset()
{
    // The frame never shows anything but the picture.
    const QRectF frame = cropFrame();
    QRectF r = imageRect();
    if (r.isNull())
        return;
    if (r.left() > frame.left())
        m_offset.rx() -= r.left() - frame.left();
    if (r.right() < frame.right())
        m_offset.rx() += frame.right() - r.right();
    r = imageRect();
    if (r.top() > frame.top())
        m_offset.ry() -= r.top() - frame.top();
    if (r.bottom() < frame.bottom())
        m_offset.ry() += frame.bottom() - r.bottom();
}

QRectF JRAvatarCropController::cropRect() const
{
    const QRectF shown = imageRect();
    if (shown.isEmpty())
        return QRectF();
    const QRectF frame = cropFrame();
    const qreal perPixel = shown.width() / m_image.width();
    return QRectF((frame.left() - shown.left()) / perPixel, (frame.top() - shown.top()) / perPixel,
                  frame.width() / perPixel, frame.height() / perPixel);
}

void JRAvatarCropController::setZoom(qreal zoom)
{
    const qreal next = qBound<qreal>(1.0, zoom, 4.0);
    // About the frame's centre: what the user centred stays there.
    m_offset *= next / m_zoom;
    m_zoom = next;
    clampOffset();
    update();
}

void JRAvatarCropController::moveImageBy(const QPointF &delta)
{
    m_offset += delta;
    clampOffset();
    update();
}

QImage JRAvatarCropController::croppedImage() const
{
    QImage out(kOutputSide, kOutputSide, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    if (m_image.isNull())
        return out;
    const QRectF frame = cropFrame();
    const QRectF r = imageRect();
    const qreal scale = kOutputSide / frame.width();
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF((r.left() - frame.left()) * scale, (r.top() - frame.top()) * scale, r.width() * scale,
                       r.height() * scale),
                m_image);
    return out;
}

void JRAvatarCropController::choose()
{
    const QImage square = croppedImage();
    Done done = m_done;
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
    if (done)
        done(square);
}

void JRAvatarCropController::leftButtonClicked()
{
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void JRAvatarCropController::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // A drag repaints on every mouse move: the picture is scaled again only when its
    // shown size changes (zoom, resize), not for each new position.
    const QRectF shownRect = imageRect();
    const qreal dpr = devicePixelRatioF();
    const QSize px = (shownRect.size() * dpr).toSize();
    if (!m_image.isNull() && !px.isEmpty()) {
        if (m_shown.size() != px || m_shown.devicePixelRatio() != dpr) {
            m_shown = QPixmap::fromImage(m_image.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_shown.setDevicePixelRatio(dpr);
        }
        p.drawPixmap(shownRect, m_shown, QRectF(m_shown.rect()));
    }
    const QRectF frame = cropFrame();
    QPainterPath shade;
    shade.addRect(rect());
    shade.addRect(frame);
    p.fillPath(shade, QColor(0, 0, 0, 150));
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
    p.drawRect(frame);
    p.setPen(Qt::white);
    p.setFont(appFont(13));
    p.drawText(QRectF(0, frame.bottom() + 8, width(), 24), Qt::AlignHCenter,
               QString::fromUtf8("拖动或方向键调整位置，滚轮或+/-缩放"));
}

void JRAvatarCropController::mousePressEvent(QMouseEvent *event) { m_lastPos = event->position(); }

void JRAvatarCropController::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    moveImageBy(event->position() - m_lastPos);
    m_lastPos = event->position();
}

void JRAvatarCropController::wheelEvent(QWheelEvent *event)
{
    setZoom(m_zoom * (event->angleDelta().y() > 0 ? kWheelZoom : 1 / kWheelZoom));
}

void JRAvatarCropController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    clampOffset();
}
