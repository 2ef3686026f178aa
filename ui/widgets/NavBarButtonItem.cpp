/*
 * Builds the bar buttons that screens place in their navigation items, and sets title views, empty
 * slots and pushes on a navigation item. A NavBarButtonItem creates its JRBarButton, styles it by
 * type, and gives the same title, image and background to its Normal, Highlighted and Selected
 * states. The item then lives as the button's child. The static factories build an item, set its
 * content and connect its action. The jr::navitem helpers take the factory's button and put it on
 * the left or right of a NavigationItem, so the item's lifetime follows wherever that button ends
 * up.
 */
#include "ui/widgets/NavBarButtonItem.h"

#include "ui/widgets/JRDrawing.h"

#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "platform/widgets/ViewTag.h"

#include <QLabel>

#include <algorithm>

namespace {
// Maps a type and state to a background image name; any type other than Normal or Back gets
// nullptr, which every caller checks before loading.
const char *backgroundName(int type, bool selected)
{
    if (type == NavBarButtonItem::Normal)
        return selected ? "bar_button_item_s" : "bar_button_item";
    if (type == NavBarButtonItem::Back)
        return selected ? "back_bar_button_s" : "back_bar_button";
    return nullptr;
}

// "分享@2x_a.png" -> "分享": the picture's name without its density, state and file
// marks, cut from the end (a pattern compiled on every bar button cost the first screen).
QString spokenImageName(QString name)
{
    // Returns whether the tail was removed, so `a || b` below removes at most one density mark per
    // pass.
    const auto chop = [&name](QLatin1StringView tail) {
        if (!name.endsWith(tail))
            return false;
        name.chop(tail.size());
        return true;
    };
    chop(QLatin1StringView(".png"));
    chop(QLatin1StringView("@2x")) || chop(QLatin1StringView("@3x"));
    // Only the first state mark that matches, in this list's order, is removed.
    for (const char *state : {"_a", "_ina", "_h", "_n", "_s"}) {
        if (chop(QLatin1StringView(state)))
            break;
    }
    chop(QLatin1StringView("@2x")) || chop(QLatin1StringView("@3x"));
    return name;
}

} // namespace

QFont NavBarButtonItem::defaultFont()
{
    return jr::appFont(17);
}

// m_button is created without a parent; whoever later adopts the button also ends up owning this
// item.
NavBarButtonItem::NavBarButtonItem(int itemType, QObject *parent)
    : QObject(parent), m_button(new JRBarButton)
{
    // The item rides on its button: whoever owns the button owns the item.
    if (!parent)
        setParent(m_button);
    // Applies backgrounds and content insets before the font and colours; m_normalColor still
    // holds its white default here.
    setItemType(itemType);
    m_font = defaultFont();
    m_button->setTitleFont(m_font);
    // The same grey title colour serves both the pressed and the selected states.
    m_selectedColor = QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f);
    m_button->setTitleColor(m_normalColor, JRBarButton::Normal);
    m_button->setTitleColor(m_selectedColor, JRBarButton::Highlighted);
    m_button->setTitleColor(m_selectedColor, JRBarButton::Selected);
    m_button->setFixedSize(52, 44);
}

NavBarButtonItem::~NavBarButtonItem()
{
    m_target = nullptr;
}

void NavBarButtonItem::setItemType(int type)
{
    // For a type with no background name the old background images stay, and titleOffsetWithType
    // leaves the insets unchanged too.
    m_itemType = type;
    if (const char *normal = backgroundName(type, false)) {
        const QImage n = jr::imageNamed(QString::fromLatin1(normal));
        // The selected image is shared by Highlighted and Selected, so pressing and selecting look
        // alike.
        const QImage s = jr::imageNamed(QString::fromLatin1(backgroundName(type, true)));
        m_button->setBackgroundImage(n, JRBarButton::Normal);
        m_button->setBackgroundImage(s, JRBarButton::Highlighted);
        m_button->setBackgroundImage(s, JRBarButton::Selected);
    }
    titleOffsetWithType();
}

void NavBarButtonItem::titleOffsetWithType()
{
    // Normal clears the content insets; Back puts 5.0 in the second inset slot. Other types are
    // left untouched.
    if (m_itemType == Normal)
        m_button->setContentEdgeInsets(JREdgeInsets(0, 0, 0, 0));
    else if (m_itemType == Back)
        m_button->setContentEdgeInsets(JREdgeInsets(0, 5.0, 0, 0));
}

void NavBarButtonItem::setTitle(const QString &title)
{
    m_title = title;
    m_button->setContentHorizontalAlignment(JRBarButton::Alignment::Center);
    // Title insets of 5.0 on the second and fourth sides; setTitle then reapplies the type's
    // content offset.
    m_button->setTitleEdgeInsets(JREdgeInsets(0, 5.0, 0, 5.0));
    for (auto s : {JRBarButton::Normal, JRBarButton::Highlighted, JRBarButton::Selected})
        m_button->setTitle(title, s);
    titleOffsetWithType();
}

void NavBarButtonItem::setImage(const QString &imageName)
{
    m_image = imageName;
    const QImage img = jr::imageNamed(imageName);
    m_button->setContentHorizontalAlignment(JRBarButton::Alignment::Center);
    // The fourth inset is the negative of the image's logical width, so a 22-point icon gets -22,
    // whatever its pixel density.
    m_button->setImageEdgeInsets(JREdgeInsets(0, 0, 0, -img.deviceIndependentSize().width()));
    for (auto s : {JRBarButton::Normal, JRBarButton::Highlighted, JRBarButton::Selected})
        m_button->setImage(img, s);
    // An icon alone says nothing to a pointer or a screen reader; the picture's
    // Chinese name ("个人中心_a") does.
    const QString name = spokenImageName(imageName);
    // Only a name holding a character from the CJK Unified Ideographs block (U+4E00 to U+9FFF) is
    // used, so a plain Latin file name like "icon" is never spoken.
    const bool chinese = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
    // An existing tooltip wins, so calling setImage again does not replace a name already given.
    if (chinese && m_button->toolTip().isEmpty()) {
        m_button->setToolTip(name);
        m_button->setAccessibleName(name);
    }
}

void NavBarButtonItem::setFont(const QFont &font)
{
    m_font = font;
    m_button->setTitleFont(font);
}

void NavBarButtonItem::setNormalColor(const QColor &color)
{
    m_normalColor = color;
    m_button->setTitleColor(color, JRBarButton::Normal);
}

void NavBarButtonItem::setSelectedColor(const QColor &color)
{
    m_selectedColor = color;
    m_button->setTitleColor(color, JRBarButton::Highlighted);
    m_button->setTitleColor(color, JRBarButton::Selected);
}

void NavBarButtonItem::setTarget(QObject *target, Action action)
{
    // An empty action connects nothing.
    if (!action)
        return;
    // The target, or else the button, is the connection's context: once it is destroyed the action
    // no longer runs. Each call adds another connection, and earlier actions keep running.
    QObject::connect(m_button, &QAbstractButton::clicked, target ? target : m_button,
                     [action = std::move(action)] { action(); });
}

void NavBarButtonItem::setHighlightedWhileSwitch(bool highlighted)
{
    m_highlightedWhileSwitch = highlighted;
    // One background for all three states, so while this is set the button does not change look
    // when pressed.
    const char *name = backgroundName(m_itemType, highlighted);
    if (!name)
        return;
    const QImage img = jr::imageNamed(QString::fromLatin1(name));
    for (auto s : {JRBarButton::Normal, JRBarButton::Highlighted, JRBarButton::Selected})
        m_button->setBackgroundImage(img, s);
}

NavBarButtonItem *NavBarButtonItem::defauleItemWithTitle(QObject *target, Action action, const QString &title)
{
    // No parent is passed, so the item becomes a child of its own button.
    auto *item = new NavBarButtonItem(Normal);
    item->setTitle(title);
    item->setTarget(target, std::move(action));
    return item;
}

NavBarButtonItem *NavBarButtonItem::defauleItemWithImage(QObject *target, Action action, const QString &imageName,
                                                          const QString &spokenName)
{
    auto *item = new NavBarButtonItem(Normal);
    item->setImage(imageName);
    // Set after setImage, so a given spokenName overrides whatever setImage derived from the file
    // name.
    if (!spokenName.isEmpty()) {
        item->button()->setAccessibleName(spokenName);
        item->button()->setToolTip(spokenName);
    }
    item->setTarget(target, std::move(action));
    return item;
}

NavBarButtonItem *NavBarButtonItem::backItemWithTitle(QObject *target, Action action, const QString &title)
{
    auto *item = new NavBarButtonItem(Back);
    item->setTitle(title);
    item->setTarget(target, std::move(action));
    return item;
}

namespace jr::navitem {

QWidget *setNewTitle(NavigationItem *item, const QString &title)
{
    // The label has no parent until setTitleView takes it.
    auto *label = new QLabel(title);
    label->setFixedSize(180, 20);
    label->setAttribute(Qt::WA_TranslucentBackground);
    // A default-constructed font: the application's default family at 18 pixels, not appFont.
    QFont f;
    f.setPixelSize(18);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAlignment(Qt::AlignCenter);
    // The tag lets other code find this title view again on the item.
    jr::setViewTag(label, kTitleLabelTag);
    item->setTitleView(label);
    return label;
}

QWidget *setNewTitleImage(NavigationItem *item, const QImage &image)
{
    auto *view = new QLabel;
    // The logical size, so a 200x40-pixel image with device pixel ratio 2 gets a 100x20 label.
    view->setFixedSize(image.deviceIndependentSize().toSize());
    view->setPixmap(QPixmap::fromImage(image));
    jr::setViewTag(view, kTitleImageTag);
    item->setTitleView(view);
    return view;
}

static QWidget *emptyView()
{
    // A zero-size view still fills the slot, so nothing else is shown there.
    auto *w = new QWidget;
    w->setFixedSize(0, 0);
    w->setAttribute(Qt::WA_TranslucentBackground);
    return w;
}

void setLeftItemWithEmpty(NavigationItem *item) { item->setLeftBarButtonItem(emptyView()); }
void setRightItemWithEmpty(NavigationItem *item) { item->setRightBarButtonItem(emptyView()); }

void setLeftItemHidden(NavigationItem *item, bool hidden)
{
    // Does nothing when that side has no item.
    if (QWidget *w = item->leftBarButtonItem())
        w->setVisible(!hidden);
}

void setRightItemHidden(NavigationItem *item, bool hidden)
{
    if (QWidget *w = item->rightBarButtonItem())
        w->setVisible(!hidden);
}

NavBarButtonItem *setLeftItemWithTitle(NavigationItem *item, QObject *target, Action action, const QString &title)
{
    auto *b = NavBarButtonItem::defauleItemWithTitle(target, std::move(action), title);
    item->setLeftBarButtonItem(b->button());
    return b;
}

NavBarButtonItem *setLeftItemWithImage(NavigationItem *item, QObject *target, Action action, const QString &imageName,
                                       const QString &spokenName)
{
    auto *b = NavBarButtonItem::defauleItemWithImage(target, std::move(action), imageName, spokenName);
    item->setLeftBarButtonItem(b->button());
    // Done after setImage and placement, so it replaces setImage's negative fourth inset with -20
    // in the second slot.
    b->button()->setImageEdgeInsets(JREdgeInsets(0, -20.0, 0, 0));
    return b;
}

void setLeftItemWithButtonItem(NavigationItem *item, NavBarButtonItem *buttonItem)
{
    // A null item leaves the current left item in place.
    if (buttonItem)
        item->setLeftBarButtonItem(buttonItem->button());
}

NavBarButtonItem *setRightItemWithTitle(NavigationItem *item, QObject *target, Action action, const QString &title)
{
    auto *b = NavBarButtonItem::defauleItemWithTitle(target, std::move(action), title);
    item->setRightBarButtonItem(b->button());
    return b;
}

NavBarButtonItem *setRightItemWithImage(NavigationItem *item, QObject *target, Action action, const QString &imageName,
                                       const QString &spokenName)
{
    auto *b = NavBarButtonItem::defauleItemWithImage(target, std::move(action), imageName, spokenName);
    item->setRightBarButtonItem(b->button());
    return b;
}

void setRightItemWithButtonItem(NavigationItem *item, NavBarButtonItem *buttonItem)
{
    if (buttonItem)
        item->setRightBarButtonItem(buttonItem->button());
}

NavBarButtonItem *setBackItemWithTarget(NavigationItem *item, QObject *target, Action action, const QString &title)
{
    auto *b = NavBarButtonItem::backItemWithTitle(target, std::move(action), title);
    // A back item takes the left slot and replaces whatever is there.
    item->setLeftBarButtonItem(b->button());
    return b;
}

void pushViewController(NavigationController *navigation, ViewController *controller, bool animated,
                        std::function<void()> completion)
{
    // Missing either pointer returns without pushing, and completion never runs.
    if (!navigation || !controller)
        return;
    // The root controller keeps the bottom bar; every controller pushed on top of it hides the
    // bar.
    if (!navigation->viewControllers().isEmpty())
        controller->setHidesBottomBarWhenPushed(true);
    if (completion) {
        // The connection is held in shared storage so the lambda can disconnect itself. Completion
        // runs once, only for this controller, and the connection stays if it is never shown.
        auto conn = std::make_shared<QMetaObject::Connection>();
        *conn = QObject::connect(navigation, &NavigationController::didShowViewController, navigation,
                                 [conn, completion, controller](ViewController *shown) {
                                     if (shown != controller)
                                         return;
                                     QObject::disconnect(*conn);
                                     completion();
                                 });
    }
    // Pushed after connecting, so a didShowViewController emitted during the push is not missed.
    navigation->pushViewController(controller, animated);
}

} // namespace jr::navitem
