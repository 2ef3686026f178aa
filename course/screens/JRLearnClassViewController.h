#pragma once

#include "account/screens/JRUserTurn.h"
#include "course/core/JRLearningModels.h"
#include "platform/widgets/ViewController.h"
#include "ui/widgets/JRHUDManager.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUrl>

#include "platform/widgets/RefreshableListView.h"

#include <functional>

class QLabel;
class QVariantAnimation;
namespace jr {
class RefreshableListView;
}

// One class card: the picture filling the card and the name on a dark band along its bottom.
// A press lifts the card to 1.1 times its size (and back on release), drawn above its
// neighbours so the growth is not cut at the card's own edges.
class JRLearnMenuCell : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal pressScale READ pressScale NOTIFY pressScaleChanged)
public:
    static constexpr qreal kPressedScale = 1.1;
    static constexpr int kPressMs = 200;

    explicit JRLearnMenuCell(QWidget *parent = nullptr);
    ~JRLearnMenuCell() override;
    void updatCellWithCourseItem(const JRLearningClassCourseInfoItemPtr &item);
    // Asks for the class's picture at the card's size unless it is kept at it: once the
    // card is placed, before it comes into view.
    void preparePicture();
    JRLearningClassCourseInfoItemPtr item() const { return m_item; }
    // Height of the name band's text at the card's width.
    qreal classInfolableHight() const;

    qreal pressScale() const { return m_scale; }
    // The lifted picture of a pressed card, or nullptr.
    QWidget *liftView() const { return m_lift; }

Q_SIGNALS:
    void pressScaleChanged(qreal scale);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followDown();
    void animateScale(qreal to);
    void setScale(qreal scale);
    void loadPicture();

    JRLearningClassCourseInfoItemPtr m_item;
    QUrl m_url;
    bool m_loadAsked = false;
    QImage m_placeholder;
    // What is painted: the picture (or placeholder) fitted to the card, made again when
    // either changes size; a frame of a scrolled grid only copies it.
    QPixmap m_fitted;
    QSize m_fittedSize;
    int m_nameWidth = -1; // the width m_nameHeight was measured at
    qreal m_nameHeight = 0;
    quint64 m_loadTicket = 0;
    qreal m_scale = 1.0;
    bool m_lifted = false;
    QVariantAnimation *m_scaleAnimation = nullptr;
    QPointer<QWidget> m_lift;
};

// The section header of a package: its name and "有效期:" with its date. A name too
// long for its line wraps to a second one; only past that is it cut, at its end.
class JRLearnOnlineHeaderView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;

    explicit JRLearnOnlineHeaderView(QWidget *parent = nullptr);
    void setPackage(const QString &name, const QString &validateDate);
    QLabel *categoryLable() const { return m_categoryLable; }
    QLabel *validLable() const { return m_validLable; }
    // The height the header needs at `width`: 30, more when the name takes two lines.
    int heightForWidth(int width) const override;
    // The same for a package not shown yet.
    static int heightFor(const QString &name, const QString &validateDate, int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static int nameWidthFor(const QString &validText, int width);
    static int lineHeight(const QString &name);
    static int textHeightFor(const QString &text, int nameWidth);
    // The name as shown (whole, or cut to two lines ending in "…"), its height and a line's.
    struct NameLines {
        QString text;
        int height = 0;
        int line = 0;
    };
    static NameLines nameLinesFor(const QString &name, int nameWidth);

    QString m_name;
    QString m_validateDate;
    QLabel *m_icon;
    QLabel *m_categoryLable;
    QLabel *m_validLable;
};

class JRLearnGridRows;
class JRListFailure;

// "我的课程": the bought packages, one section each, headed by name and validity,
// with one card per class, sized by the package's class count (one, two or three to a
// line, every line full). A wide window shows the grid in the centred column of the
// app's other lists. A card opens the first lesson of its class that has not expired
// (from its downloaded file when there is one). Headers and cards exist for the lines
// in view only, whatever the number of packages. The grid is one stop of Tab, as a list
// is: Tab comes in on the card last left (or the first in view while that one is out
// of it) and leaves for the controls around the grid. On a card, Up and Down go to the
// card above or below, PageUp and PageDown a view's height, Home and End to the first
// and last card, the side arrows card by card.
class JRLearnClassViewController : public jr::ViewController {
    Q_OBJECT
public:
    static inline const QString kNoNetworkText = QString::fromUtf8("亲，貌似没网哦~~");
    static inline const QString kNoPackageText = QString::fromUtf8("亲，貌似没买课哦~~");

    explicit JRLearnClassViewController(QWidget *parent = nullptr);
    ~JRLearnClassViewController() override;

    // Run after every load (the chooser follows the packages).
    void positioningBlock(std::function<void()> block) { m_refreshCategoryBlock = std::move(block); }
    // Scrolls to package `row`.
    void categoryCurrentRow(int row);
    void userChange();
    void loadDataSource();
    // The grid's page title tapped or turned to: a grid with no package, or whose last
    // load did not reach the server, loads again.
    void reloadIfWanting();
    void showMessageLable(const QString &text);

    // The card of class `row` of package `section` (the placeholder card of a package
    // without classes at row 0), or the header of a package, while its line is in view
    // (or near it); else nullptr.
    JRLearnMenuCell *cardAt(int section, int row) const;
    JRLearnOnlineHeaderView *headerAt(int section) const;
    // Brings the line of that card into view (a package's header with its first line).
    void scrollToCard(int section, int row);

    // Card size of a size type in a grid `gridWidth` wide: 300/145/96.5 x 100 at 320, the
    // widths grown with the grid, the height with them past the phone's 100 points.
    static QSizeF cardSizeOfType(int sizeType, qreal gridWidth);
    // What a tap on a card does, 0.2 s after it.
    void didSelectItem(int section, int row);

    jr::RefreshableListView *collectionView() const { return m_collectionView; }
    // "亲，貌似没买课哦~~" over the grid, else hidden.
    QLabel *messageLable() const { return m_messageLable; }
    // Why nothing could be loaded, with "点击重新加载" (a JRListFailure), or nullptr.
    QLabel *failureView() const;
    // Either of the two shows.
    bool isMessageShown() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadGrid();
    void buildRows();
    void layoutGrid();
    void placeMessage();
    void hideMessage();
    void openCard(const JRLearningClassItemPtr &package, const JRLearningClassCourseInfoItemPtr &cls,
                  const JRHUDManager::Handle &hud, const JRUserTurn &turn);
    // The card being opened is no longer the user's to open: its HUD goes, the grid takes
    // touches again, and its lessons, when they come, open nothing.
    void dropOpening();
    bool isOnScreen() const;
    void networkChanged(bool reachable);
    QWidget *makeLine(int kind);
    void showLine(QWidget *line, int row);
    // Asks for the pictures of the cards of line `row` at their sizes, unless kept.
    void preparePictures(int row);
    // Up, Down, PageUp, PageDown, Home, End and the side arrows on a card: false for any
    // other key.
    bool moveFocusFrom(JRLearnMenuCell *card, int key);
    // The card Tab stops at: the one holding the keys, else the one last left while any
    // of it shows, else the first in view.
    void updateTabStop();
    void setTabStop(JRLearnMenuCell *card);
    JRLearnMenuCell *firstCardInView() const;
    bool isInView(const QWidget *card) const;

    QPointer<jr::RefreshableListView> m_collectionView;
    JRLearnGridRows *m_rows = nullptr;
    QLabel *m_messageLable = nullptr;
    JRListFailure *m_failure = nullptr; // the grid's
    std::function<void()> m_refreshCategoryBlock;
    bool m_built = false; // the rows follow the packages the manager holds
    int m_laidOutWidth = -1;
    bool m_loading = false;
    quint64 m_loadSerial = 0; // a user change makes the load in flight someone else's
    bool m_retryWhenOnline = false; // the last load found no network or failed on the way
    bool m_checkingNetwork = false;
    JRHUDManager::Handle m_openingHud; // the card being opened
    QPointer<JRLearnMenuCell> m_tabStop; // the only card taking Tab
    bool m_tabStopQueued = false;
    int m_lastSection = -1; // the card that last held the keys
    int m_lastRow = -1;
};
