#pragma once

#include "course/core/JRLearningModels.h"
#include "platform/widgets/ViewController.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStandardItemModel>

#include "platform/widgets/RefreshableListView.h"

#include <functional>

class QLabel;
namespace jr {
class RefreshableListView;
}

// One class card: the picture filling the card and the name on a dark band along its bottom.
class JRLearnMenuCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit JRLearnMenuCell(QWidget *parent = nullptr);
    void updatCellWithCourseItem(const JRLearningClassCourseInfoItemPtr &item);
    JRLearningClassCourseInfoItemPtr item() const { return m_item; }
    // Height of the name band's text at the card's width.
    qreal classInfolableHight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    JRLearningClassCourseInfoItemPtr m_item;
    QPixmap m_picture;
    QImage m_placeholder;
    quint64 m_loadTicket = 0;
};

// The section header of a package: its name and "有效期:" with its date.
class JRLearnOnlineHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit JRLearnOnlineHeaderView(QWidget *parent = nullptr);
    void setPackage(const QString &name, const QString &validateDate);
    QLabel *categoryLable() const { return m_categoryLable; }
    QLabel *validLable() const { return m_validLable; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_categoryLable;
    QLabel *m_validLable;
};

// "我的课程": the bought packages, one section each, headed by name and validity,
// with one card per class sized by the package's class count. A card opens the first
// lesson of its class that has not expired (from its downloaded file when there is one).
class JRLearnClassViewController : public jr::ViewController {
    Q_OBJECT
public:
    static inline const QString kNoNetworkText = QString::fromUtf8("亲，貌似没网哦~~");
    static inline const QString kNoPackageText = QString::fromUtf8("亲，貌似没买课哦~~");

    explicit JRLearnClassViewController(QWidget *parent = nullptr);

    // Run after every load (the chooser follows the packages).
    void positioningBlock(std::function<void()> block) { m_refreshCategoryBlock = std::move(block); }
    // Scrolls to package `row`.
    void categoryCurrentRow(int row);
    void userChange();
    void loadDataSource();
    void showMessageLable(const QString &text);

    // The card of class `row` of package `section` (the placeholder card of a package
    // without classes at row 0), once the grid is built.
    JRLearnMenuCell *cardAt(int section, int row) const;
    JRLearnOnlineHeaderView *headerAt(int section) const;
    // Card size of a size type in a grid `gridWidth` wide (300/145/96.5 x 100 at 320).
    static QSizeF cardSizeOfType(int sizeType, qreal gridWidth);
    // What a tap on a card does, 0.2 s after it.
    void didSelectItem(int section, int row);

    jr::RefreshableListView *collectionView() const { return m_collectionView; }
    QLabel *messageLable() const { return m_messageLable; }
    bool isMessageShown() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reloadGrid();
    void openCard(int section, int row);

    QPointer<jr::RefreshableListView> m_collectionView;
    QStandardItemModel m_rows;
    QList<int> m_sectionHeaderRow;
    QHash<QPair<int, int>, QPointer<JRLearnMenuCell>> m_cards;
    QList<QPointer<JRLearnOnlineHeaderView>> m_headers;
    QLabel *m_messageLable = nullptr;
    std::function<void()> m_refreshCategoryBlock;
    int m_builtWidth = 0;
};
