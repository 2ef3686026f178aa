#include "settings/screens/JRNewfeatureViewController.h"

#include "platform/core/UserDefaults.h"
#include "platform/widgets/ImageNamed.h"
#include "ui/core/ObjectChannel.h"
#include "ui/core/Util.h"
#include "ui/views/JRScrollPane.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {

// The headline and the line under it, as drawn in each welcome picture.
const char *const kPageTexts[JRNewfeatureViewController::kPageCount][2] = {
    {"资讯早知道", "行业动态与考试资讯，第一时间送达"},
    {"公开课随时学", "名师课程在线看，下载后离线也能学"},
    {"在线学习不掉线", "课程包与学习记录，一处全部掌握"},
    {"发现更多精彩", "活动、资料与优惠，尽在发现"},
    {"开始备考之旅", "海量习题，逐题解析，助你通过考试"},
};

// A welcome picture at its own proportions, as large as the page allows and
// centred; its edge columns carry on to the sides of a wide page (the pictures
// change colour from top to bottom only), so it is never stretched out of shape.
class WelcomePicture : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap picture = pixmap();
        if (picture.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize size = picture.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        if (target.left() > 0) {
            p.drawPixmap(QRect(0, target.top(), target.left(), target.height()), picture,
                         QRect(0, 0, 1, picture.height()));
            p.drawPixmap(QRect(target.right() + 1, target.top(), width() - target.right() - 1, target.height()), picture,
                         QRect(picture.width() - 1, 0, 1, picture.height()));
        }
        if (target.top() > 0) {
            p.drawPixmap(QRect(0, 0, width(), target.top()), picture, QRect(0, 0, picture.width(), 1));
            p.drawPixmap(QRect(0, target.bottom() + 1, width(), height() - target.bottom() - 1), picture,
                         QRect(0, picture.height() - 1, picture.width(), 1));
        }
        p.drawPixmap(target, picture);
    }
};

// Shows its highlighted picture while held down by mouse or key. A press let go
// or dragged outside, or cut short by a focus change, ends without a "released"
// signal, so the picture follows the button's state after each of these.
class PictureButton : public QPushButton {
public:
    PictureButton(const QIcon &normal, const QIcon &highlighted, QWidget *parent)
        : QPushButton(parent), m_normal(normal), m_highlighted(highlighted)
    {
        setIcon(m_normal);
        connect(this, &QPushButton::pressed, this, &PictureButton::follow);
        connect(this, &QPushButton::released, this, &PictureButton::follow);
    }

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        QPushButton::mouseMoveEvent(event);
        follow();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QPushButton::mouseReleaseEvent(event);
        follow();
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        QPushButton::keyReleaseEvent(event);
        follow();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QPushButton::focusOutEvent(event);
        follow();
    }

private:
    void follow()
    {
        if (isDown() != m_showsHighlighted) {
            m_showsHighlighted = isDown();
            setIcon(m_showsHighlighted ? m_highlighted : m_normal);
        }
    }

    QIcon m_normal;
    QIcon m_highlighted;
    bool m_showsHighlighted = false;
};

} // namespace

JRNewfeatureViewController::JRNewfeatureViewController(QWidget *parent) : jr::ViewController(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void JRNewfeatureViewController::viewDidLoad()
{
    jr::ViewController::viewDidLoad();
    // Pictures only and no bar: the screen's own name says what it is.
    setAccessibleName(QString::fromUtf8("新功能介绍"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setupScrollView();
}

void JRNewfeatureViewController::setupScrollView()
{
    m_scroll = new JRScrollPane(this);
    m_scroll->setGeometry(rect());
    for (int i = 0; i < kPageCount; ++i) {
        auto *imageView = new WelcomePicture(m_scroll->contentView());
        // Straight from the file: the pictures are shown once and need no cache.
        const QPixmap picture(QString::fromUtf8(":/images/欢迎屏%1@2x.png").arg(i + 1));
        imageView->setPixmap(picture);
        // Announced as each picture reads.
        imageView->setAccessibleName(QString::fromUtf8(kPageTexts[i][0]));
        imageView->setAccessibleDescription(QString::fromUtf8(kPageTexts[i][1]));
        m_pages.append(imageView);
        if (i == kPageCount - 1)
            setupLastImageView(imageView);
    }
    m_scroll->setPagingEnabled(true);
    m_scroll->setBounces(false);
    connect(m_scroll, &JRScrollPane::tapped, this, [this] {
        if (currentPage() < pageCount() - 1)
            showPage(currentPage() + 1);
    });
    layoutPages();
}

void JRNewfeatureViewController::setupLastImageView(QLabel *imageView)
{
    imageView->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *button = new PictureButton(QIcon(jr::pixmapNamed(QStringLiteral("start_a"))),
                                     QIcon(jr::pixmapNamed(QStringLiteral("start_ina"))), imageView);
    button->setObjectName(QStringLiteral("startButton"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Announced as the picture reads.
    button->setAccessibleName(QString::fromUtf8("立即体验"));
    button->setToolTip(QString::fromUtf8("立即体验"));
    button->setIconSize(QSize(143, 40));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(button, &QPushButton::clicked, this, &JRNewfeatureViewController::start);
    m_start = button;
}

void JRNewfeatureViewController::layoutPages()
{
    if (!m_scroll)
        return;
    const int w = width(), h = height();
    // The page shown is read against the width its pages were laid out for: the
    // new width arrives first, and a page read against it is another page.
    const int page = currentPage();
    m_scroll->setGeometry(0, 0, w, h);
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setGeometry(i * w, 0, w, h);
    // As high as the pane: the pages move sideways only.
    m_scroll->setContentSize(QSizeF(w * kPageCount, h));
    if (m_start)
        m_start->setGeometry((w - 143) / 2, h >= 568 ? h - 126 : h - 110, 143, 40);
    m_pageWidth = w;
    m_scroll->setContentOffset(QPointF(qMax(0, page) * w, 0));
}

void JRNewfeatureViewController::resizeEvent(QResizeEvent *event)
{
    jr::ViewController::resizeEvent(event);
    layoutPages();
}

int JRNewfeatureViewController::pageCount() const { return int(m_pages.size()); }

int JRNewfeatureViewController::currentPage() const
{
    if (!m_scroll || m_pageWidth <= 0)
        return m_scroll ? 0 : -1;
    // A slide on its way counts as arrived.
    return qBound(0, int(qRound(m_scroll->destinationOffset().x() / m_pageWidth)), pageCount() - 1);
}

void JRNewfeatureViewController::showPage(int index)
{
    if (!m_scroll || index < 0 || index >= pageCount())
        return;
    m_scroll->setContentOffset(QPointF(index * m_pageWidth, 0), false);
}

QLabel *JRNewfeatureViewController::pageView(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages.at(index) : nullptr;
}

void JRNewfeatureViewController::mouseReleaseEvent(QMouseEvent *event)
{
    // A click moves on, like a swipe; the last page waits for its button.
    if (event->button() == Qt::LeftButton && currentPage() < pageCount() - 1)
        showPage(currentPage() + 1);
    jr::ViewController::mouseReleaseEvent(event);
}

void JRNewfeatureViewController::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        showPage(currentPage() + 1);
        return;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        showPage(currentPage() - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentPage() == pageCount() - 1)
            start();
        return;
    default:
        jr::ViewController::keyPressEvent(event);
    }
}

void JRNewfeatureViewController::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y() ? event->angleDelta().y() : event->angleDelta().x();
    if (delta < 0)
        showPage(currentPage() + 1);
    else if (delta > 0)
        showPage(currentPage() - 1);
    event->accept();
}

void JRNewfeatureViewController::start()
{
    if (m_started)
        return;
    m_started = true;
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeOutMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, effect, [effect](const QVariant &v) { effect->setOpacity(v.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, this, &JRNewfeatureViewController::finish);
    m_fade->start();
}

void JRNewfeatureViewController::finish()
{
    auto &defaults = jr::UserDefaults::standard();
    defaults.setBool(kUserFistLoginKey, true);
    defaults.synchronize();
    // The receiver of the block may drop this screen; nothing runs after the call.
    jr::ObjectChannel::sendObject(this, QVariant());
}
