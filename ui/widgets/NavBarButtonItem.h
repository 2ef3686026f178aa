#pragma once

#include "ui/widgets/JRBarButton.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <functional>

namespace jr {
class NavigationItem;
class NavigationController;
class ViewController;
} // namespace jr

// Builds and styles one 52 x 44 bar button: type 0 a normal item, type 1 a back
// item (other types get no background images). The item lives as long as its button.
class NavBarButtonItem : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    enum Type { Normal = 0, Back = 1 };

    explicit NavBarButtonItem(int itemType, QObject *parent = nullptr);
    ~NavBarButtonItem() override;

    static NavBarButtonItem *defauleItemWithTitle(QObject *target, Action action, const QString &title);
    // spokenName: what a picture-only button says to a screen reader and in its tooltip ("我的" …).
    static NavBarButtonItem *defauleItemWithImage(QObject *target, Action action, const QString &imageName,
                                                  const QString &spokenName = {});
    static NavBarButtonItem *backItemWithTitle(QObject *target, Action action, const QString &title);

    JRBarButton *button() const { return m_button; }
    int itemType() const { return m_itemType; }
    void setItemType(int type);
    void titleOffsetWithType();

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString image() const { return m_image; }
    void setImage(const QString &imageName);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor normalColor() const { return m_normalColor; }
    void setNormalColor(const QColor &color);
    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor &color);
    // Runs action on a tap while target lives; the target property is left alone.
    void setTarget(QObject *target, Action action);
    QObject *target() const { return m_target; }
    void setHighlightedWhileSwitch(bool highlighted);
    bool highlightedWhileSwitch() const { return m_highlightedWhileSwitch; }

    static QFont defaultFont(); // "MicrosoftYaHei" 17

private:
    JRBarButton *m_button;
    int m_itemType = -1;
    QString m_title;
    QString m_image;
    QFont m_font;
    QColor m_normalColor = Qt::white;
    QColor m_selectedColor;
    QPointer<QObject> m_target;
    bool m_highlightedWhileSwitch = false;
};

// The navigation-item operations through which screens set their bar items.
// A "bar item" is the custom view itself (jr::NavigationItem holds widgets).
namespace jr::navitem {

using Action = std::function<void()>;

// Title view: a 180 x 20 white label, system font 18, centred, tag 99901.
QWidget *setNewTitle(NavigationItem *item, const QString &title);
// Title view: an image view of the image's size that shows it, tag 99902.
QWidget *setNewTitleImage(NavigationItem *item, const QImage &image);
// An empty zero-size view on that side (hides the back button on the left).
void setLeftItemWithEmpty(NavigationItem *item);
void setRightItemWithEmpty(NavigationItem *item);
void setLeftItemHidden(NavigationItem *item, bool hidden);
void setRightItemHidden(NavigationItem *item, bool hidden);
NavBarButtonItem *setLeftItemWithTitle(NavigationItem *item, QObject *target, Action action, const QString &title);
// The image is drawn 20 points further left.
NavBarButtonItem *setLeftItemWithImage(NavigationItem *item, QObject *target, Action action, const QString &imageName,
                                       const QString &spokenName = {});
void setLeftItemWithButtonItem(NavigationItem *item, NavBarButtonItem *buttonItem);
NavBarButtonItem *setRightItemWithTitle(NavigationItem *item, QObject *target, Action action, const QString &title);
NavBarButtonItem *setRightItemWithImage(NavigationItem *item, QObject *target, Action action, const QString &imageName,
                                        const QString &spokenName = {});
void setRightItemWithButtonItem(NavigationItem *item, NavBarButtonItem *buttonItem);
// A back item titled "返回" unless a title is given.
NavBarButtonItem *setBackItemWithTarget(NavigationItem *item, QObject *target, Action action,
                                        const QString &title = QString::fromUtf8("返回"));

// Pushes with animation, marking the screen to hide the bottom bar when the stack
// is not empty; completion runs once the push has finished.
void pushViewController(NavigationController *navigation, ViewController *controller, bool animated,
                        std::function<void()> completion = {});

inline constexpr int kTitleLabelTag = 99901;
inline constexpr int kTitleImageTag = 99902;

} // namespace jr::navitem
