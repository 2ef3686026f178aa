/*
 * Lays out the store home as a scroll area whose content holds a header with the banner carousel.
 * Below the header sit eight tiles in a flow grid that is laid out again on every resize. Each
 * tile is a button whose drawing scales up while held and back when let go, following the down
 * state through its input events. Pressing any tile waits 200 ms, then pushes a new store menu on
 * the outer stack. The controller also feeds the carousel: three grey placeholder pages, each
 * described as "精彩待续".
 */
#include "settings/screens/JRStoreController.h"

#include "platform/widgets/ImageNamed.h"
#include "settings/screens/JRStoreMenuController.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRDrawing.h"
#include "settings/screens/JRTableView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

namespace {
// Sizes in pixels: tile side, the grid's outer insets, and the row spacing, which is also the
// least column spacing. kHeaderHeight is the carousel and header height.
constexpr int kItem = 95;
constexpr int kInsetX = 7;
constexpr int kInsetY = 5;
constexpr int kSpacing = 10;
constexpr int kHeaderHeight = 180;
} // namespace

JRStoreItemButton::JRStoreItemButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setText(QStringLiteral("CFA"));
    setAccessibleName(QString::fromUtf8("CFA 商品"));
    setAccessibleDescription(QString::fromUtf8("打开商城"));
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setScale(v.toReal()); });
    connect(this, &QAbstractButton::pressed, this, &JRStoreItemButton::followDownState);
    connect(this, &QAbstractButton::released, this, &JRStoreItemButton::followDownState);
}

void JRStoreItemButton::mouseMoveEvent(QMouseEvent *event)
{
    QAbstractButton::mouseMoveEvent(event);
    followDownState();
}

void JRStoreItemButton::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractButton::mouseReleaseEvent(event);
    followDownState();
}

void JRStoreItemButton::keyReleaseEvent(QKeyEvent *event)
{
    QAbstractButton::keyReleaseEvent(event);
    followDownState();
}

void JRStoreItemButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    followDownState();
}

void JRStoreItemButton::followDownState()
{
    const qreal target = isDown() ? 1.1 : 1.0;
    // A running animation is judged by where it ends, an idle one by the current scale. Without
    // this check each mouse move while held would restart the animation from its current point,
    // and the tile would never reach 1.1.
    const bool heading = m_animation->state() == QAbstractAnimation::Running
                             ? qFuzzyCompare(m_animation->endValue().toReal(), target)
                             : qFuzzyCompare(m_scale, target);
    if (!heading)
        animateTo(target);
}

void JRStoreItemButton::animateTo(qreal target)
{
    // From wherever the last animation got to, so a quick tap does not jump.
    m_animation->stop();
    // The animation starts from the current scale, so reversing mid-way continues smoothly instead
    // of jumping.
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(target);
    m_animation->start();
}

void JRStoreItemButton::setScale(qreal scale)
{
    // An unchanged scale skips the repaint.
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    update();
}

void JRStoreItemButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tile grows about its centre.
    const QRectF tile = tileRect();
    // The transform is built around the tile's centre so that scaling keeps that centre in place.
    p.translate(tile.center());
    p.scale(m_scale, m_scale);
    p.translate(-tile.center());
    QPainterPath shape;
    shape.addRoundedRect(tile, 5, 5);
    p.fillPath(shape, Qt::white);
    const QImage picture = jr::imageNamed(QStringLiteral("9_ina"));
    // The picture is 50 by 38, centred horizontally with its centre 10 below the tile's. The title
    // sits in the top 30 pixels, 10 in from each side.
    p.drawImage(QRectF(tile.center().x() - 25, tile.center().y() + 10 - 19, 50, 38), picture);
    p.setPen(colorWithHexString(QStringLiteral("222222")));
    p.setFont(jr::appFont(15));
    p.drawText(QRectF(tile.x() + 10, tile.y(), tile.width() - 20, 30), Qt::AlignLeft | Qt::AlignVCenter, text());
    // The focus ring is drawn after the transform, so it scales with the tile.
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
}

JRStoreController::JRStoreController(QWidget *parent) : JRTabRootController(parent)
{
    setTitle(QString::fromUtf8("商城"));
}

void JRStoreController::viewDidLoad()
{
    JRTabRootController::viewDidLoad();
    initCollectionView();
}

void JRStoreController::initCollectionView()
{
    m_grid = new QWidget;
    m_storeView = makeTableView(this, m_grid, false);
    m_storeHeaderView = new JRStoreHeaderView(m_grid);
    // Made 320 wide here; layoutGrid resizes it to the grid width along with the header.
    m_carousel = new JRTopScrollView(QRect(0, 0, 320, kHeaderHeight), this, this, m_storeHeaderView);
    m_carousel->setAccessibleName(QString::fromUtf8("精彩待续"));
    for (int i = 0; i < 8; ++i) {
        auto *item = new JRStoreItemButton(m_grid);
        connect(item, &QAbstractButton::clicked, this, [this, i] { itemSelected(i); });
        m_items.append(item);
    }
    layoutGrid();
}

void JRStoreController::resizeEvent(QResizeEvent *event)
{
    JRTabRootController::resizeEvent(event);
    layoutGrid();
}

void JRStoreController::layoutGrid()
{
    // A resize can arrive before viewDidLoad has built the view; nothing is laid out then.
    if (!m_storeView)
        return;
    m_storeView->setGeometry(rect());
    // The width is never below one tile plus both insets, 109.
    const int w = qMax(kItem + 2 * kInsetX, m_storeView->viewport()->width());
    m_storeHeaderView->setGeometry(0, 0, w, kHeaderHeight);
    m_carousel->setGeometry(0, 0, w, kHeaderHeight);
    // Flow layout: as many 95-point items per line as fit between the insets.
    const int perRow = qMax(1, (w - 2 * kInsetX + kSpacing) / (kItem + kSpacing));
    const int gap = perRow > 1 ? (w - 2 * kInsetX - perRow * kItem) / (perRow - 1) : 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const int row = i / perRow, col = i % perRow;
        // Each widget is moved back by its margin, so its tile, not its outer edge, lands on the
        // grid point.
        m_items[i]->move(kInsetX + col * (kItem + gap) - JRStoreItemButton::kMargin,
                         kHeaderHeight + kInsetY + row * (kItem + kSpacing) - JRStoreItemButton::kMargin);
    }
    // Rounds up, so 8 items at 3 per row make 3 rows. The grid height is then 180 + 10 + 285 + 20
    // = 495.
    const int rows = (int(m_items.size()) + perRow - 1) / perRow;
    m_grid->setFixedSize(w, kHeaderHeight + 2 * kInsetY + rows * kItem + (rows - 1) * kSpacing);
}

void JRStoreController::itemSelected(int)
{
    // The 200 ms wait equals the tile's animation time, so the shrink back can play before the
    // menu is pushed. Every tile opens the same menu.
    QTimer::singleShot(200, this, [] { JRAppContext::pushOnOuterStack(new JRStoreMenuController, true); });
}

int JRStoreController::numberOfViewControllerInJRTopScrollView(JRTopScrollView *) { return 3; }

QWidget *JRStoreController::topScrollViewContentViewAtIndex(JRTopScrollView *, int)
{
    // Each call makes a new grey 320 by 150 placeholder with no text.
    auto *view = new QLabel;
    view->setGeometry(0, 0, 320, 150);
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    view->setPalette(pal);
    return view;
}

QString JRStoreController::topScrollViewDescriptionForIndex(JRTopScrollView *, int)
{
    return QString::fromUtf8("精彩待续");
}

void JRStoreController::topScrollViewDidScrollToPage(JRTopScrollView *, int page)
{
    // Page changes are only logged.
    qDebug("滑动到：%d", page);
}
