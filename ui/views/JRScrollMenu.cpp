/*
 * Builds a horizontal row of title buttons inside a JRScrollPane. A left shadow and a right arrow
 * show only while the row can scroll further that way. setMenus, through the coalescing
 * setNeedsLayout, and every resize lead to layoutSubviews, which sizes the row and rebuilds all
 * buttons in reloadData. A click goes through menuButtonSelected into setSelectedIndex, which
 * centres the button with a 200 ms scroll, then slides the indicator under it and tells the
 * delegate when that slide ends. Each button keeps its index in the "tag" property and its
 * unrounded frame in "frame" and "frameRight", which later lookups read back.
 */
#include "ui/views/JRScrollMenu.h"

#include "platform/widgets/ImageNamed.h"
#include "ui/core/JRColor.h"
#include "ui/views/JRIndicatorView.h"
#include "ui/views/JRScrollPane.h"
#include "ui/views/JRViewAnimation.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cmath>

JRScrollMenu::JRScrollMenu(QWidget *parent) : QWidget(parent)
{
    setup();
}

JRScrollMenu::JRScrollMenu(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    // The geometry is set before setup, so the shadow, arrow and row are first placed at the real
    // size; the parent-only constructor places them at the widget's current size until a layout
    // pass.
    setGeometry(frame);
    setup();
}

void JRScrollMenu::setup()
{
    m_selectedIndex = 0;
    m_leftShadow = getShadowView(true);
    m_rightMore = getMoreButton();

    m_scrollView = new JRScrollPane(this);
    m_scrollView->setObjectName(QStringLiteral("menuScrollView"));
    m_scrollView->setAutoFillBackground(true);
    QPalette pal = m_scrollView->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_scrollView->setPalette(pal);
    // Framed row: it starts after the 7-point shadow and ends before the 15-point arrow, so it is
    // 22 points narrower than the menu.
    m_scrollView->setGeometry(int(kShadowWidth), 0, width() - int(kMoreButtonWidth + kShadowWidth), height());
    connect(m_scrollView, &JRScrollPane::didScroll, this, &JRScrollMenu::scrollViewDidScroll);

    // Stacking order: row, then shadow and arrow above it.
    m_leftShadow->raise();
    m_rightMore->raise();
}

QLabel *JRScrollMenu::getShadowView(bool left)
{
    auto *shadow = new QLabel(this);
    shadow->setGeometry(0, 0, int(kShadowWidth), height());
    shadow->setScaledContents(true);
    shadow->setPixmap(jr::pixmapNamed(left ? QStringLiteral("leftShadow") : QStringLiteral("rightShadow")));
    shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (left)
        shadow->hide();
    return shadow;
}

QPushButton *JRScrollMenu::getMoreButton()
{
    auto *more = new QPushButton(this);
    more->setFlat(true);
    more->setGeometry(width() - int(kMoreButtonWidth), 0, int(kMoreButtonWidth), height());
    more->setIcon(QIcon(jr::pixmapNamed(QStringLiteral("icon_rightarrow.png"))));
    more->setIconSize(QSize(int(kMoreButtonWidth), int(kMoreButtonWidth)));
    more->setAttribute(Qt::WA_TransparentForMouseEvents);
    QColor bg = colorWithHexString(QStringLiteral("c1c1c5"));
    bg.setAlphaF(0.5);
    more->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background-color: rgba(%1, %2, %3, 50%); }")
                            .arg(bg.red())
                            .arg(bg.green())
                            .arg(bg.blue()));
    return more;
}

void JRScrollMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void JRScrollMenu::setMenus(const JRMenuList &menus)
{
    m_menus = menus;
    setNeedsLayout();
}

void JRScrollMenu::setNeedsLayout()
{
    // Calls made before the queued pass runs fold into that one pass, so two setMenus calls in a
    // row lay out once, with the second list.
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QTimer::singleShot(0, this, [this] {
        m_layoutPending = false;
        layoutSubviews();
    });
}

void JRScrollMenu::layoutSubviews()
{
    // Resizes of a hidden menu are delivered only when it shows; place the ends now.
    m_leftShadow->setGeometry(0, 0, int(kShadowWidth), height());
    m_rightMore->setGeometry(width() - int(kMoreButtonWidth), 0, int(kMoreButtonWidth), height());
    // Four or fewer entries all fit, so the ends are hidden and the row takes the full width and
    // cannot scroll. With more entries, whether each end shows is left to scrollViewDidScroll,
    // which reloadData calls.
    if (m_menus.size() <= kMaxVisibleButtons) {
        m_leftShadow->hide();
        m_rightMore->hide();
        m_scrollView->setGeometry(0, 0, width(), height());
    } else {
        // Back to the framed row when a reload brings more than four entries.
        m_scrollView->setGeometry(int(kShadowWidth), 0, width() - int(kMoreButtonWidth + kShadowWidth), height());
    }
    if (!m_menus.isEmpty())
        reloadData();
}

void JRScrollMenu::reloadData()
{
    qDeleteAll(m_menuButtons);
    m_menuButtons.clear();

    const int count = int(m_menus.size());
    if (count == 0)
        return;
    // A selection left over from a longer list names no button: fall back to the last.
    if (m_selectedIndex >= count || m_selectedIndex < 0)
        m_selectedIndex = count - 1;

    qreal contentWidth = 0;
    for (int i = 0; i < count; ++i) {
        JRMenuButton *button = getButtonWithMenu(m_menus.at(i));
        button->setProperty("tag", kButtonTagBase + i);
        qreal x = 0;
        if (i == 0)
            x = count > kMaxVisibleButtons ? 8 : 0;
        else
            x = m_menuButtons.last()->property("frameRight").toReal();
        // Example: a 322-wide menu with six entries has a 300-wide row, so each button is 300 / 4
        // = 75 wide. The first starts at the 8-point inset, button i at 8 + 75·i, and the last
        // ends at 458, which becomes the content width. Three entries in a 300-wide row are 100
        // each, with content width 300, which does not scroll.
        const qreal w = m_scrollView->width() / qreal(qMin(count, kMaxVisibleButtons));
        // Buttons are as tall as the row, so centring them vertically puts them at 0.
        const QRectF frame(x, 0, w, height());
        button->setProperty("frameRight", frame.right());
        button->setProperty("frame", frame);
        button->setGeometry(frame.toRect());
        button->setParent(m_scrollView->contentView());
        button->show();
        m_menuButtons.append(button);
        if (i == count - 1)
            contentWidth = frame.right();
        // The indicator, hidden since setIndicatorView, appears here and is placed at once, with
        // no animation and no delegate call.
        if (i == m_selectedIndex) {
            button->setSelected(true);
            if (m_indicator)
                m_indicator->show();
            setupIndicatorFrame(frame, false, false);
        }
    }
    m_scrollView->setContentSize(QSizeF(contentWidth, m_scrollView->height()));
    // New buttons join the end of the window's Tab order, after the pages the row
    // chooses: put them back after the control that comes before the row.
    QWidget *previous = nullptr;
    // Walks back from the menu, skipping widgets inside it, to the first Tab-focusable widget.
    // Reaching the menu itself or a window leaves no anchor, and then the buttons are only chained
    // to one another.
    for (QWidget *w = previousInFocusChain(); w && w != this && !w->isWindow(); w = w->previousInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus && !isAncestorOf(w)) {
            previous = w;
            break;
        }
    }
    for (JRMenuButton *button : std::as_const(m_menuButtons)) {
        if (previous)
            QWidget::setTabOrder(previous, button);
        previous = button;
    }
    // The new buttons were added to the content view after the indicator and would cover it.
    if (m_indicator)
        m_indicator->raise();
    scrollViewDidScroll();
    // Because calledDelegate is true, a rebuild ends by telling the delegate the selection once
    // the centring scroll completes, if that index is still selected.
    setSelectedIndex(m_selectedIndex, false, true);
}

JRMenuButton *JRScrollMenu::getButtonWithMenu(const JRMenuPtr &menu)
{
    // The normal and selected colours are written into the entry itself on every build. A
    // highlighted colour is kept only when it is valid; otherwise it takes the normal colour.
    menu->titleNormalColor = colorWithHexString(QStringLiteral("383838"));
    menu->titleSelectedColor = colorWithHexString(QStringLiteral("2d62ac"));
    if (!menu->titleHighlightedColor.isValid())
        menu->titleHighlightedColor = menu->titleNormalColor;

    auto *button = new JRMenuButton(m_scrollView->contentView());
    const int count = int(m_menus.size());
    button->resize(int(m_scrollView->width() / qreal(qMax(1, qMin(count, kMaxVisibleButtons)))), height());
    button->setText(menu->title);
    button->setFont(menu->titleFont);
    button->setTitleColors(menu->titleNormalColor, menu->titleHighlightedColor, menu->titleSelectedColor);
    connect(button, &QAbstractButton::clicked, this, [this, button] { menuButtonSelected(button); });
    return button;
}

JRMenuButton *JRScrollMenu::menuButtonAtIndex(int index) const
{
    if (index < 0 || index >= m_menuButtons.size())
        return nullptr;
    return m_menuButtons.at(index);
}

QRectF JRScrollMenu::rectForSelectedItemAtIndex(int index) const
{
    JRMenuButton *button = menuButtonAtIndex(index);
    return button ? button->property("frame").toRectF() : QRectF();
}

void JRScrollMenu::setIndicatorView(JRIndicatorView *indicator)
{
    if (indicator == m_indicator)
        return;
    if (m_indicator)
        delete m_indicator.data();
    m_indicator = indicator;
    if (!indicator)
        return;
    indicator->setParent(m_scrollView->contentView());
    indicator->hide(); // shown once a rebuild finds the selected entry
}

void JRScrollMenu::setSelectedIndex(int index, bool animated, bool calledDelegate)
{
    JRMenuButton *chosen = menuButtonAtIndex(index);
    if (!chosen) {
        // Chosen before the row's buttons are laid out: the layout selects it then.
        if (index >= 0 && index < m_menus.size())
            m_selectedIndex = index;
        return;
    }
    if (JRMenuButton *old = menuButtonAtIndex(m_selectedIndex))
        old->setSelected(false);
    m_selectedIndex = index;
    chosen->setSelected(true);

    const QRectF frame = rectForSelectedItemAtIndex(index);
    QPointer<JRScrollMenu> self(this);
    // The centring scroll always takes 200 ms; animated only sets the indicator's slide that
    // follows. Example: in a 300-wide row with content 458, a button at 233..308 centres at offset
    // 233 + 37.5 − 150 = 120.5.
    m_scrollView->animateContentOffset(m_scrollView->centeredOffsetFor(frame), 200,
                                       [self, index, animated, calledDelegate](bool) {
                                           // A later selection made during the scroll wins: this
                                           // completion then does nothing, and the later one moves
                                           // the indicator.
                                           if (!self || self->m_selectedIndex != index)
                                               return;
                                           const QRectF r = self->rectForSelectedItemAtIndex(index);
                                           if (r.isNull())
                                               return;
                                           self->setupIndicatorFrame(r, animated, calledDelegate);
                                       });
}

void JRScrollMenu::setupIndicatorFrame(const QRectF &rect, bool animated, bool callDelegate)
{
    QPointer<JRIndicatorView> indicator = m_indicator;
    QRectF from, to;
    if (indicator) {
        if (auto *triangle = qobject_cast<JRUpTriangleIndicatorView *>(indicator.data()))
            triangle->setButton(menuButtonAtIndex(m_selectedIndex));
        from = indicator->frame();
        const qreal h = indicator->indicatorViewHeight();
        // The target sits on the menu's bottom edge and is as wide as the button. A 75-wide button
        // at x 83 with a 2-high indicator in a 44-high menu gives (83, 42, 75, 2).
        to = QRectF(rect.x(), height() - h, rect.width(), h);
    }
    QPointer<JRScrollMenu> self(this);
    JRViewAnimation::animate(
        this, animated ? 150 : 0,
        [indicator, from, to](qreal t) {
            if (!indicator)
                return;
            indicator->setFrame(QRectF(from.x() + (to.x() - from.x()) * t, to.y(),
                                       from.width() + (to.width() - from.width()) * t, to.height()));
        },
        [self, callDelegate](bool) {
            if (self && callDelegate && self->m_delegate)
                self->m_delegate->scrollMenuDidSelected(self, self->m_selectedIndex);
        });
}

void JRScrollMenu::menuButtonSelected(JRMenuButton *button)
{
    for (JRMenuButton *b : std::as_const(m_menuButtons))
        b->setSelected(b == button);
    setSelectedIndex(button->property("tag").toInt() - kButtonTagBase, true, true);
}

void JRScrollMenu::scrollViewDidScroll()
{
    const qreal contentWidth = std::trunc(m_scrollView->contentSize().width());
    const qreal width = m_scrollView->width();
    const qreal x = m_scrollView->contentOffset().x();
    if (contentWidth <= width) {
        m_leftShadow->hide();
        m_rightMore->hide();
        return;
    }
    // Example: content 458 in a 300-wide row. At offset 0 only the arrow shows, between 0 and 158
    // both show, and at 158 only the shadow shows.
    m_leftShadow->setVisible(x > 0);
    m_rightMore->setVisible(x + width < contentWidth);
}
