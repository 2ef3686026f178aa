/*
 * Styles the navigation bar of a sharing screen. Before the screen shows, bar-button titles turn
 * white and a white title label takes the place of the plain title. On showing or turning, the bar
 * gets a background image chosen by device and orientation. Device kind and screen height come
 * from the test values when these are not negative, otherwise from the application and the
 * screen's window.
 */
#include "ui/widgets/JRShareViewDelegate.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/ViewController.h"
#include "ui/core/Util.h"
#include "ui/widgets/JRBarButton.h"

#include <QAbstractButton>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {
bool isLandscape(JRShareViewDelegate::Orientation o)
{
    return o == JRShareViewDelegate::Orientation::LandscapeLeft || o == JRShareViewDelegate::Orientation::LandscapeRight;
}

void whiteTitle(QWidget *custom)
{
    // A bar button gets white for its normal state, and any other button gets white button text
    // through its palette; other widgets are left as they are.
    if (auto *bar = qobject_cast<JRBarButton *>(custom)) {
        bar->setTitleColor(Qt::white, JRBarButton::Normal);
    } else if (auto *button = qobject_cast<QAbstractButton *>(custom)) {
        QPalette pal = button->palette();
        pal.setColor(QPalette::ButtonText, Qt::white);
        button->setPalette(pal);
    }
}
} // namespace

bool JRShareViewDelegate::isPad() const
{
    // Idiom 1 is the pad; a test idiom of 0 or more overrides the application's answer.
    return (m_idiom >= 0 ? m_idiom : jr::Application::interfaceIdiom()) == 1;
}

qreal JRShareViewDelegate::screenHeight(jr::ViewController *screen) const
{
    if (m_screenHeight >= 0)
        return m_screenHeight;
    // The window's longer side, so the height is the same in either orientation: a 568 by 320
    // window gives 568.
    if (screen && screen->window())
        return std::max(screen->window()->width(), screen->window()->height());
    return 0;
}

JRShareViewDelegate::Orientation JRShareViewDelegate::currentOrientation(jr::ViewController *screen)
{
    const QWidget *w = screen ? screen->window() : nullptr;
    // Only the window's shape is known, so a wider window is taken as landscape left, and anything
    // else, a square one included, as portrait.
    if (w && w->width() > w->height())
        return Orientation::LandscapeLeft;
    return Orientation::Portrait;
}

QString JRShareViewDelegate::navigationBarImageName(bool pad, qreal screenHeight, Orientation orientation)
{
    if (pad)
        return isLandscape(orientation) ? QStringLiteral("iPadLandscapeNavigationBarBG.png")
                                        : QStringLiteral("iPadNavigationBarBG.png");
    if (!isLandscape(orientation))
        return QStringLiteral("iPhoneNavigationBarBG.png");
    // A phone in landscape picks the 568 variant only for a screen height of 568; a height of 480
    // gives the plain landscape image.
    return qFuzzyCompare(screenHeight, 568.0) ? QStringLiteral("iPhoneLandscapeNavigationBarBG-568h.png")
                                              : QStringLiteral("iPhoneLandscapeNavigationBarBG.png");
}

void JRShareViewDelegate::applyBackground(jr::ViewController *screen, Orientation orientation)
{
    // A screen outside a navigation controller has no bar to style.
    if (!screen || !screen->navigationController())
        return;
    if (auto *bar = screen->navigationController()->navigationBar())
        bar->setBackgroundImage(jr::imageNamed(navigationBarImageName(isPad(), screenHeight(screen), orientation)));
}

void JRShareViewDelegate::viewOnWillDisplay(jr::ViewController *screen, int)
{
    if (!screen)
        return;
    jr::NavigationItem *item = screen->navigationItem();
    if (Util::isAfterIOS7()) {
        whiteTitle(item->leftBarButtonItem());
        whiteTitle(item->rightBarButtonItem());
    }
    // One title view: the pad's own, else the plain white one.
    if (Util::isAfterIOS7() && !isPad()) {
        auto *label = new QLabel(screen->title());
        QFont f;
        f.setPixelSize(18);
        f.setBold(true);
        label->setFont(f);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        label->adjustSize();
        item->setTitleView(label);
    }
    // On a pad this label, with a sharp gray shadow one pixel above it, becomes the title view
    // whatever the system check says.
    if (isPad()) {
        auto *label = new QLabel(screen->title());
        QFont f;
        f.setPixelSize(22);
        label->setFont(f);
        label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        auto *shadow = new QGraphicsDropShadowEffect(label);
        shadow->setColor(Qt::gray);
        shadow->setOffset(0, -1);
        shadow->setBlurRadius(0);
        label->setGraphicsEffect(shadow);
        label->adjustSize();
        item->setTitleView(label);
    }
    applyBackground(screen, currentOrientation(screen));
}

// A turn changes only the background; the title views set before showing stay.
void JRShareViewDelegate::viewAutorotateToInterfaceOrientation(jr::ViewController *screen, Orientation orientation, int)
{
    applyBackground(screen, orientation);
}
