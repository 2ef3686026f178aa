#include "ui/views/JREmptyStateViews.h"

#include "platform/widgets/RefreshableListView.h"

#include "platform/widgets/Accessibility.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/ViewTag.h"
#include "ui/widgets/JRTapGesture.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QtMath>

namespace {

const char *const kNoDataPictureName = "jrNoCommentPicture";

// Keeps the picture in the middle of its list whenever the list resizes.
class CentreKeeper : public QObject {
public:
    CentreKeeper(QLabel *picture, QWidget *list) : QObject(picture), m_picture(picture)
    {
        list->installEventFilter(this);
        centre(list);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && m_picture)
            centre(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void centre(QWidget *list)
    {
        QRect r(QPoint(0, 0), m_picture->size());
        r.moveCenter(list->rect().center());
        m_picture->setGeometry(r);
    }
    QPointer<QLabel> m_picture;
};

class TapFilter : public QObject {
public:
    TapFilter(QWidget *target, std::function<void()> action) : QObject(target), m_action(std::move(action))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
            return m_pressed;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_pressed) {
            m_pressed = false;
            if (w->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()) && m_action)
                m_action();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_action;
    bool m_pressed = false;
};

qint64 nowMs()
{
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return clock.elapsed();
}

} // namespace

// --- JRNoDataShow ---

QLabel *JRNoDataShow::pictureIn(QWidget *listView)
{
    if (!listView)
        return nullptr;
    const auto children = listView->findChildren<QLabel *>(QString::fromLatin1(kNoDataPictureName), Qt::FindDirectChildrenOnly);
    for (QLabel *label : children) {
        if (!label->property("jrPendingRemoval").toBool())
            return label;
    }
    return nullptr;
}

void JRNoDataShow::noCommentWithCount(int count, QWidget *listView)
{
    if (!listView)
        return;
    // Only our own picture goes: the list's other children may be anything.
    const auto children = listView->findChildren<QLabel *>(QString::fromLatin1(kNoDataPictureName), Qt::FindDirectChildrenOnly);
    for (QLabel *label : children) {
        label->setProperty("jrPendingRemoval", true);
        label->hide();
        label->deleteLater();
    }
    if (count > 0)
        return;
    const QPixmap image = jr::pixmapNamed(QString::fromUtf8(kPictureName));
    auto *picture = new QLabel(listView);
    picture->setObjectName(QString::fromLatin1(kNoDataPictureName));
    picture->setPixmap(image);
    // The words are drawn in the picture; a screen reader gets them here.
    picture->setAccessibleName(QString::fromUtf8("暂无评论"));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setAttribute(Qt::WA_TranslucentBackground);
    picture->resize(image.deviceIndependentSize().toSize());
    new CentreKeeper(picture, listView);
    picture->show();
    picture->raise();
}

// --- JRListFailure ---

JRListFailure::JRListFailure(jr::RefreshableListView *list, QString objectName, int top, qreal share)
    : QObject(list), m_list(list), m_name(std::move(objectName)), m_top(top), m_share(share)
{
    list->installEventFilter(this);
}

void JRListFailure::show(const QString &reason)
{
    if (!m_view) {
        auto *view = new QLabel(m_list);
        view->setObjectName(m_name);
        view->setAlignment(Qt::AlignCenter);
        view->setWordWrap(true);
        view->setCursor(Qt::PointingHandCursor);
        // The keys on it show, as they do on a row.
        view->setStyleSheet(QStringLiteral("QLabel { color: #808080; font-size: 15px; background: transparent; }"
                                           "QLabel:focus { border: 1px dotted #2d63ac; }"));
        // Pressed from the keys as by a tap (the tap takes Return and Space), in the
        // list's place in the Tab order; a click leaves the keys where they were.
        view->setFocusPolicy(Qt::TabFocus);
        jr::placeInTabOrder(m_list, {view});
        addTapGestureOnTarget(view, this, [this] { press(); });
        jr::a11y::setPressHandler(view, [this] { press(); });
        m_view = view;
    }
    m_view->setText(reason + QString::fromUtf8("\n点击重新加载"));
    m_view->setAccessibleName(m_view->text());
    m_view->show();
    m_view->raise();
    place();
    // A retry pressed from the keys that failed again: the answer is read where they are.
    if (m_view->hasFocus()) {
        QAccessibleEvent focus(m_view, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void JRListFailure::press()
{
    // The keys on it stay until the answer; otherwise the pull shows the answer coming.
    if (m_view && !m_view->hasFocus())
        hide();
    m_list->triggerPullToRefresh();
}

void JRListFailure::hide()
{
    if (!m_view)
        return;
    // The keys go to the rows now there.
    if (m_view->hasFocus() && m_list->focusPolicy() != Qt::NoFocus)
        m_list->setFocus(Qt::OtherFocusReason);
    // Later: this may run from the view's own tap.
    m_view->hide();
    m_view->deleteLater();
    m_view = nullptr;
}

bool JRListFailure::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void JRListFailure::place()
{
    if (!m_view)
        return;
    // In the upper part of where the rows would be, where the eye looks first; never
    // lower than its wrapped lines, so a small window cuts none.
    const int width = qMax(0, m_list->width() - 40);
    const int share = qRound((m_list->height() - m_top) * m_share);
    m_view->setGeometry(20, m_top, width, qMax(m_view->heightForWidth(width), share));
}

// --- CircleView ---

void CircleView::installAsPullIndicator()
{
    jr::RefreshableListView::setPullIndicatorFactory([] { return new CircleView; });
}

CircleView::CircleView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void CircleView::setProgress(qreal progress)
{
    m_progress = progress;
    update();
}

void CircleView::startAnimating()
{
    if (!m_spin) {
        m_spin = new QTimer(this);
        m_spin->setInterval(16);
        connect(m_spin, &QTimer::timeout, this, [this] {
            // 90 degrees per 0.25 s, from the moment the spin started.
            m_rotation = std::fmod((nowMs() - m_spinStart) * 360.0 / 1000.0, 360.0);
            update();
        });
    }
    m_spinStart = nowMs();
    m_rotation = 0;
    m_spin->start();
    update();
}

void CircleView::stopAnimating()
{
    if (m_spin)
        m_spin->stop();
    m_rotation = 0;
    update();
}

bool CircleView::isAnimating() const
{
    return m_spin && m_spin->isActive();
}

void CircleView::paintEvent(QPaintEvent *)
{
    if (m_progress <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    p.translate(centre);
    p.rotate(m_rotation);
    const qreal radius = width() / 2.0 - 3;
    QPen pen(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // From about one o'clock, clockwise on screen; Qt angles run counter-clockwise.
    const qreal startDeg = 60.0;
    const qreal spanDeg = -qBound<qreal>(0, m_progress, 1) * 330.0;
    p.drawArc(QRectF(-radius, -radius, 2 * radius, 2 * radius), int(startDeg * 16), int(spanDeg * 16));
}

// --- JRDefaultBackGroundView ---

JRDefaultBackGroundView::JRDefaultBackGroundView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setupView();
    setupLayout();
}

void JRDefaultBackGroundView::setupView()
{
    m_logView = new QLabel(this);
    m_logView->setAutoFillBackground(true);
    QPalette pal = m_logView->palette();
    pal.setColor(QPalette::Window, Qt::red);
    m_logView->setPalette(pal);

    m_titleLabel = new QLabel(this);
    QFont font = m_titleLabel->font();
    font.setPixelSize(18);
    m_titleLabel->setFont(font);
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette tpal = m_titleLabel->palette();
    tpal.setColor(QPalette::WindowText, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    m_titleLabel->setPalette(tpal);
}

void JRDefaultBackGroundView::setupLayout()
{
    QRect logo(0, 0, 60, 60);
    logo.moveCenter(rect().center());
    m_logView->setGeometry(logo);
    // The hint goes right under the picture, wherever the picture sits.
    const int top = logo.bottom() + 1 + 10;
    m_titleLabel->setGeometry(0, top, width(), qMax(0, height() - top));
}

void JRDefaultBackGroundView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setupLayout();
}

void JRDefaultBackGroundView::setHintString(const QString &hint)
{
    m_hintString = hint;
    m_titleLabel->setText(hint);
}

// --- background view ---

namespace JRViewBackground {

QWidget *addBackgroundView(QWidget *view)
{
    auto *bg = new QWidget(view);
    bg->setAttribute(Qt::WA_TranslucentBackground);
    bg->setGeometry(view->rect());
    jr::setViewTag(bg, kBackgroundViewTag);
    bg->show();
    return bg;
}

QWidget *bringBackgroundViewToFront(QWidget *view)
{
    QWidget *bg = jr::viewWithTag(view, kBackgroundViewTag);
    if (!bg)
        bg = addBackgroundView(view);
    bg->raise();
    return bg;
}

void sendBackgroundviewToBack(QWidget *view)
{
    QWidget *bg = jr::viewWithTag(view, kBackgroundViewTag);
    if (bg && bg->parentWidget()) {
        jr::setViewTag(bg, 0);
        bg->hide();
        bg->deleteLater();
    }
}

void addTapGestureRecognizerOnBackgroundView(QWidget *view, QObject *context, std::function<void()> action)
{
    QWidget *bg = jr::viewWithTag(view, kBackgroundViewTag);
    if (!bg)
        return;
    QPointer<QObject> guard(context);
    new TapFilter(bg, [guard, action = std::move(action)] {
        if (guard && action)
            action();
    });
}

} // namespace JRViewBackground
