#include "ui/widgets/JRBaseController.h"

#include "ui/widgets/JRDrawing.h"

#include "net/JRReachabilityManger.h"
#include "platform/core/Analytics.h"
#include "platform/widgets/Accessibility.h"
#include "platform/widgets/DrawerController.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/ViewTag.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRActivityIndicator.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRBarButton.h"
#include "ui/widgets/JRTapGesture.h"
#include "ui/widgets/JRUINavigationBar.h"

#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <type_traits>

namespace {
template <typename T> decltype(auto) deref(T &&v)
{
    if constexpr (std::is_pointer_v<std::remove_reference_t<T>>)
        return *v;
    else
        return std::forward<T>(v);
}

QSize mainScreenSize(QWidget *view)
{
    // The window stands for the device's screen.
    if (QWidget *w = view->window(); w && w != view)
        return w->size();
    return view->size();
}
} // namespace

JRBaseController::JRBaseController(QWidget *parent) : jr::ViewController(parent) {}

JRBaseController::~JRBaseController()
{
    // The spinner lives in the stack's view, which may outlive this screen.
    if (m_progressInd)
        m_progressInd->deleteLater();
}

QFont JRBaseController::navigationTitleFont()
{
    return jr::appFont(20);
}

void JRBaseController::viewDidLoad()
{
    jr::ViewController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("f0f0f0")));
    setPalette(pal);

    // Every bar of the app, this screen's included.
    JRUINavigationBar::setAppearanceTitleTextAttributes(Qt::white, navigationTitleFont(), Qt::black, QPointF(0, 0));
    if (auto *nav = navigationController(); nav && nav->navigationBar())
        nav->navigationBar()->setTitleTextAttributes(Qt::white, navigationTitleFont(), Qt::black, QPointF(0, 0));

    const QImage normal = jr::imageNamed(QStringLiteral("back_a"));
    m_backButton = new JRBarButton;
    m_backButton->setFixedSize(normal.deviceIndependentSize().toSize());
    m_backButton->setImage(normal, JRBarButton::Normal);
    m_backButton->setImage(jr::imageNamed(QStringLiteral("back_ina")), JRBarButton::Highlighted);
    m_backButton->setContentHorizontalAlignment(JRBarButton::Alignment::Left);
    m_backButton->setAccessibleName(QStringLiteral("返回"));
    m_backButton->setToolTip(QStringLiteral("返回"));
    connect(m_backButton, &QAbstractButton::clicked, this, [this] { leftButtonClicked(); });
    navigationItem()->setLeftBarButtonItem(m_backButton);
}

void JRBaseController::viewWillAppear(bool animated)
{
    jr::ViewController::viewWillAppear(animated);
    jr::Analytics::shared().beginLogPageView(title());
}

void JRBaseController::viewDidAppear(bool animated)
{
    jr::ViewController::viewDidAppear(animated);
    deref(JRReachabilityManger::sharedInstance()).checkNetworkStatus();
}

void JRBaseController::viewWillDisappear(bool animated)
{
    jr::ViewController::viewWillDisappear(animated);
    jr::Analytics::shared().endLogPageView(title());
}

void JRBaseController::leftButtonClicked()
{
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}

QWidget *JRBaseController::networkView() const
{
    // Only a direct child counts: a child screen's cover is its own.
    for (QObject *child : children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && jr::viewTag(w) == kNoNetworkViewTag)
            return w;
    }
    return nullptr;
}

void JRBaseController::detectionNetwork()
{
    if (QWidget *old = networkView()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    const QSize screen = mainScreenSize(this);
    auto *cover = new QWidget(this);
    cover->setGeometry(0, 0, screen.width(), screen.height());
    jr::setViewTag(cover, kNoNetworkViewTag);
    cover->setAutoFillBackground(true);
    QPalette pal = cover->palette();
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("f0f0f0")));
    cover->setPalette(pal);
    addTapGestureOnTarget(cover, this, [this] { onNetworkView(); });
    // The whole cover is the tap target: a screen reader presses it by its words.
    cover->setAccessibleName(QString::fromUtf8("点击屏幕重新加载"));
    jr::a11y::setPressHandler(cover, [self = QPointer<JRBaseController>(this)] {
        if (self)
            self->onNetworkView();
    });

    // The logo takes the bitmap's pixel size as its size, as the cover always did.
    const QImage logo = jr::imageNamed(QStringLiteral("aboutus_logo1"));
    auto *logoView = new QLabel(cover);
    logoView->setObjectName(QStringLiteral("noNetworkLogo"));
    logoView->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!logo.isNull()) {
        QImage pixelSized = logo;
        pixelSized.setDevicePixelRatio(1.0);
        logoView->setScaledContents(true);
        logoView->setPixmap(QPixmap::fromImage(logo));
        logoView->resize(pixelSized.size());
    } else {
        logoView->resize(0, 0);
    }
    const QRect f = cover->geometry();
    logoView->move(int((f.x() + f.width()) / 2.0 - logoView->width() / 2.0),
                   int((f.y() + f.height()) / 3.0 - logoView->height() / 2.0));

    auto *label = new QLabel(QString::fromUtf8("点击屏幕重新加载"), cover);
    label->setObjectName(QStringLiteral("noNetworkText"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->adjustSize();
    label->move(int((f.x() + f.width()) / 2.0 - label->width() / 2.0),
                int((f.y() + f.height()) / 2.0 - label->height() / 2.0));

    cover->show();
    cover->raise();
}

void JRBaseController::onNetworkView() {}

void JRBaseController::removeNetworkView()
{
    QWidget *cover = networkView();
    if (!cover)
        return;
    cover->hide();
    cover->setParent(nullptr);
    cover->deleteLater();
    hideWaiting();
}

void JRBaseController::showWaiting()
{
    if (m_progressInd)
        m_progressInd->deleteLater();
    QWidget *host = navigationController() ? static_cast<QWidget *>(navigationController()) : this;
    m_progressInd = new JRActivityIndicator(JRActivityIndicator::Style::WhiteLarge, host);
    const QPoint centre = mapTo(host, rect().center());
    m_progressInd->move(centre.x() - m_progressInd->width() / 2, int(kWaitingCenterY) - m_progressInd->height() / 2);
    m_progressInd->startAnimating();
}

JRActivityIndicator *JRBaseController::progressInd() const { return m_progressInd; }

void JRBaseController::hideWaiting()
{
    if (!m_progressInd)
        return;
    m_progressInd->stopAnimating();
    m_progressInd->setParent(nullptr);
}

jr::DrawerController *JRBaseController::drawerController()
{
    return JRAppContext::drawerController();
}

void JRBaseController::setupLeftItem()
{
    if (auto *d = drawerController())
        d->setLeftDrawerViewController(nullptr);
}

void JRBaseController::setupRightItem()
{
    if (auto *d = drawerController())
        d->setRightDrawerViewController(nullptr);
}

void JRBaseController::leftSideButtonClicked()
{
    if (auto *d = drawerController())
        d->toggleDrawerSide(jr::DrawerController::SideLeft, true);
}

void JRBaseController::rightSideButtonClicked()
{
    if (auto *d = drawerController())
        d->toggleDrawerSide(jr::DrawerController::SideRight, true);
}

void JRBaseController::addLeftSidebarViewController(jr::ViewController *controller)
{
    if (auto *d = drawerController(); d && controller)
        d->setLeftDrawerViewController(controller);
}

void JRBaseController::addRightSidebarViewController(jr::ViewController *controller)
{
    if (auto *d = drawerController(); d && controller)
        d->setRightDrawerViewController(controller);
}

void JRBaseController::removeLeftSidebarViewController()
{
    if (auto *d = drawerController())
        d->setLeftDrawerViewController(nullptr);
}

void JRBaseController::removeRightSidebarViewController()
{
    if (auto *d = drawerController())
        d->setRightDrawerViewController(nullptr);
}

void JRBaseController::transmitLeftPanGestureRecognizer(Qt::GestureState state, QPointF translation)
{
    if (auto *d = drawerController())
        d->handlePanGesture(state, translation);
}

void JRBaseController::transmitRightPanGestureRecognizer(Qt::GestureState state, QPointF translation)
{
    if (auto *d = drawerController())
        d->handlePanGesture(state, translation);
}

void JRBaseController::closeDrawerAnimated(bool animated)
{
    if (auto *d = drawerController())
        d->closeDrawerAnimated(animated, [](bool) {});
}
