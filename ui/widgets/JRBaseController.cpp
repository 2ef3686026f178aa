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

#include <QApplication>
#include <QEvent>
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

// The no-network cover: the screen's whole area, the logo at a third of its height,
// "点击屏幕重新加载" in the middle and the reason under it. It follows the screen's
// size, so a window resized after it appeared is still covered.
class NoNetworkCover : public QWidget {
public:
    NoNetworkCover(QWidget *screen, const QString &reason)
        : QWidget(screen)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("f0f0f0")));
        setPalette(pal);
        setCursor(Qt::PointingHandCursor);

        m_logo = new QLabel(this);
        m_logo->setObjectName(QStringLiteral("noNetworkLogo"));
        m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QImage logo = jr::imageNamed(QStringLiteral("aboutus_logo1"));
        if (!logo.isNull()) {
            // The bitmap's pixel size is the logo's size, as the cover always had it.
            m_logo->setScaledContents(true);
            m_logo->setPixmap(QPixmap::fromImage(logo));
            m_logo->resize(logo.size());
        } else {
            m_logo->resize(0, 0);
        }

        m_text = new QLabel(QString::fromUtf8("点击屏幕重新加载"), this);
        m_text->setObjectName(QStringLiteral("noNetworkText"));
        m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_text->setAlignment(Qt::AlignCenter);
        m_text->setWordWrap(true);
        m_text->setStyleSheet(QStringLiteral("font-size: 17px; color: #333333;"));

        m_reason = new QLabel(reason, this);
        m_reason->setObjectName(QStringLiteral("noNetworkReason"));
        m_reason->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_reason->setAlignment(Qt::AlignCenter);
        m_reason->setWordWrap(true);
        m_reason->setStyleSheet(QStringLiteral("font-size: 14px; color: #808080;"));

        setAccessibleName(m_text->text());
        setAccessibleDescription(m_reason->text());
        screen->installEventFilter(this);
        setGeometry(screen->rect());
        layoutParts();

        // The cover is the screen's one key stop: what it hides leaves the Tab order,
        // and the keys that press it are its tap's.
        setFocusPolicy(Qt::StrongFocus);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && isVisible() && hides(now))
                setFocus(Qt::OtherFocusReason);
        });
    }

    // Called once it is shown: keys that were on what it hides come to it.
    void takeFocusFromScreen()
    {
        if (QWidget *focus = QApplication::focusWidget(); focus && hides(focus))
            setFocus(Qt::OtherFocusReason);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    // Tab passes over what the cover hides to the next stop of the window.
    bool focusNextPrevChild(bool next) override
    {
        for (QWidget *w = this;;) {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
            if (!w || w == this)
                return true;
            if (hides(w) || w->window() != window() || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    void resizeEvent(QResizeEvent *) override { layoutParts(); }

private:
    // What lies in the screen under the cover: a part the screen raised over it (a bar
    // it keeps in reach, as the article's comment bar) is not hidden.
    bool hides(const QWidget *w) const
    {
        if (w == this || isAncestorOf(w) || !parentWidget()->isAncestorOf(w))
            return false;
        if (w == parentWidget())
            return true;
        while (w->parentWidget() != parentWidget())
            w = w->parentWidget();
        const QObjectList &stack = parentWidget()->children();
        return stack.indexOf(w) < stack.indexOf(this);
    }

    void layoutParts()
    {
        const int w = width();
        const int h = height();
        const int textWidth = qMax(0, w - 40);
        m_logo->move(w / 2 - m_logo->width() / 2, h / 3 - m_logo->height() / 2);
        const int textHeight = m_text->heightForWidth(textWidth);
        m_text->setGeometry(20, h / 2 - textHeight / 2, textWidth, textHeight);
        m_reason->setGeometry(20, m_text->geometry().bottom() + 9, textWidth, m_reason->heightForWidth(textWidth));
    }

    QLabel *m_logo;
    QLabel *m_text;
    QLabel *m_reason;
};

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

void JRBaseController::detectionNetwork(const QString &reason)
{
    bool hadKeys = false;
    if (QWidget *old = networkView()) {
        // The new cover is the stop the old one was: hiding the old passes the keys on.
        const QWidget *focus = QApplication::focusWidget();
        hadKeys = focus && (focus == old || old->isAncestorOf(focus));
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    auto *cover = new NoNetworkCover(this, reason.isEmpty() ? kNoNetworkReason : reason);
    jr::setViewTag(cover, kNoNetworkViewTag);
    addTapGestureOnTarget(cover, this, [this] { onNetworkView(); });
    // The whole cover is the tap target: a screen reader presses it by its words.
    cover->setAccessibleName(QString::fromUtf8("点击屏幕重新加载"));
    jr::a11y::setPressHandler(cover, [self = QPointer<JRBaseController>(this)] {
        if (self)
            self->onNetworkView();
    });
    cover->show();
    cover->raise();
    if (hadKeys)
        cover->setFocus(Qt::OtherFocusReason);
    else
        cover->takeFocusFromScreen();
}

void JRBaseController::raiseOverNetworkView(QWidget *bar)
{
    bar->raise();
    QWidget *cover = networkView();
    if (!cover)
        return;
    // The bar's stops follow the cover's in the Tab order, wherever the bar was made.
    QList<QWidget *> stops;
    for (QWidget *w = bar->nextInFocusChain(); w && w != bar; w = w->nextInFocusChain()) {
        if (bar->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    }
    QWidget *previous = cover;
    for (QWidget *stop : std::as_const(stops)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

bool JRBaseController::focusNextPrevChild(bool next)
{
    // The screen itself holds the keys only while what it reloads is on its way (see
    // removeNetworkView): Tab goes into what it shows by then, which came last in the
    // window's order.
    if (next && QApplication::focusWidget() == this) {
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return jr::ViewController::focusNextPrevChild(next);
}

void JRBaseController::onNetworkView() {}

void JRBaseController::removeNetworkView()
{
    QWidget *cover = networkView();
    if (!cover)
        return;
    // Keys on the cover go to the screen's first stop it hid (the list being
    // reloaded), or to the screen itself while it has none yet (what it reloads is on
    // its way), not on to whatever follows the screen in the window.
    const QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == cover || cover->isAncestorOf(focus))) {
        QObject::disconnect(qApp, nullptr, cover, nullptr); // it would take them back
        QWidget *stop = this;
        for (QWidget *w = cover->nextInFocusChain(); w && w != cover; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && !cover->isAncestorOf(w) && w->isVisible() && w->isEnabled()
                && (w->focusPolicy() & Qt::TabFocus)) {
                stop = w;
                break;
            }
        }
        stop->setFocus(Qt::OtherFocusReason);
    }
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
