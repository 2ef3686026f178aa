#include "ui/widgets/JRNetworkBanner.h"

#include "net/JRReachabilityManger.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/ImageDecode.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

QPointer<JRNetworkBanner> JRNetworkBanner::s_current;

namespace {
std::function<bool()> &reachabilityTest()
{
    static std::function<bool()> test;
    return test;
}
} // namespace

void JRNetworkBanner::setReachabilityTest(std::function<bool()> test)
{
    reachabilityTest() = std::move(test);
}

namespace {

// Drawn when the image is not among the resources: a white ring with "!".
QPixmap fallbackIcon()
{
    QPixmap pm(60, 60);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QRectF(4, 4, 52, 52));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(27, 14, 6, 22), 3, 3);
    p.drawEllipse(QRectF(26.5, 40, 7, 7));
    return pm;
}

} // namespace

JRNetworkBanner *JRNetworkBanner::install(QWidget *window)
{
    if (s_current)
        delete s_current.data();
    s_current = new JRNetworkBanner(window);
    JRReachabilityManger::sharedInstance()->setBannerView(s_current);
    return s_current;
}

JRNetworkBanner *JRNetworkBanner::current()
{
    return s_current;
}

JRNetworkBanner::JRNetworkBanner(QWidget *window)
    : QWidget(window)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("JRNetworkBanner"));

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("xImageView"));
    QPixmap icon = QPixmap::fromImage(jr::readImageFile(QStringLiteral(":/images/comment_no_a.png")));
    if (icon.isNull())
        icon = fallbackIcon();
    m_icon->setPixmap(icon);
    m_icon->setScaledContents(true);
    m_icon->setGeometry(45, 10, 30, 30); // centre 15 above the banner's centre

    m_label = new QLabel(QStringLiteral("网络不给力"), this);
    m_label->setObjectName(QStringLiteral("redminLable"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_label->setGeometry(0, 40, 120, 30); // right under the icon

    m_animation = new QPropertyAnimation(this, "bannerWidth", this);
    m_standTimer = new QTimer(this);
    m_standTimer->setSingleShot(true);
    m_standTimer->setInterval(kSlideMs + kStandMs);
    connect(m_standTimer, &QTimer::timeout, this, [this] { animateTo(0); });
    m_animation->setDuration(kSlideMs);
    setBannerWidth(0);

    if (window)
        window->installEventFilter(this);
    relayout();
    // Lies beyond the right edge at width 0; shown so that a window already on
    // screen gets it too (children added later stay hidden otherwise).
    show();
    raise();

    jr::NotificationCenter::defaultCenter().addObserver(
        this, jr::kReachabilityChangedNotification, [this](const jr::Notification &note) {
            // The manager's posts carry the tested state ("reachable"); a bare
            // post is tested here, when the app told us how.
            const auto it = note.userInfo.constFind(QStringLiteral("reachable"));
            bool reachable = true;
            if (it != note.userInfo.constEnd())
                reachable = it->toBool();
            else if (reachabilityTest())
                reachable = reachabilityTest()();
            else
                return;
            resetBannerViewWith(reachable ? 0 : kShownWidth);
        });
}

JRNetworkBanner::~JRNetworkBanner()
{
    jr::NotificationCenter::defaultCenter().removeObserver(this);
}

void JRNetworkBanner::resetBannerViewWith(qreal width)
{
    QPointer<JRNetworkBanner> self(this);
    QTimer::singleShot(0, this, [self, width] {
        if (!self)
            return;
        self->raise();
        self->animateTo(width);
        if (width > 0)
            self->m_standTimer->start(); // slide-in time, then the stand time, then slide out
        else
            self->m_standTimer->stop();
    });
}

void JRNetworkBanner::onBannerView()
{
    animateTo(0);
}

void JRNetworkBanner::animateTo(qreal width)
{
    m_animation->stop();
    m_animation->setStartValue(m_width);
    m_animation->setEndValue(width);
    m_animation->start();
}

void JRNetworkBanner::setBannerWidth(qreal width)
{
    m_width = width;
    // The banner stays shown at width 0 (its hidden flag is the screens'); its text
    // and icon go with the width, or a screen reader would read them out of sight.
    const bool out = m_width > 0;
    m_label->setVisible(out);
    m_icon->setVisible(out);
    relayout();
}

void JRNetworkBanner::relayout()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    const int w = qRound(m_width);
    const int h = 80;
    // Right edge on the window's right edge; vertical centre 20 above the window's.
    setGeometry(window->width() - w, window->height() / 2 - 20 - h / 2, w, h);
}

bool JRNetworkBanner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void JRNetworkBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, qRound(0.6 * 255)));
}

void JRNetworkBanner::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        onBannerView();
    QWidget::mouseReleaseEvent(event);
}
