#pragma once

#include "account/screens/JRUserTurn.h"
#include "exam/core/JRAnswerSheet.h"
#include "exam/core/JRExamCellItem.h"
#include "exam/core/JRExamResult.h"
#include "exam/core/JRPaperModels.h"
#include "settings/screens/JRTabRootController.h"
#include "ui/widgets/JRHUDManager.h"

#include <QHash>
#include <QList>
#include <QPointer>

class JRExamListModel;
class JRExamMenuCell;
class QAbstractAnimation;
class QLabel;
class QPushButton;
class QScrollArea;
namespace jr {
class RefreshableListView;
struct Notification;
} // namespace jr

// "我的习题", the fifth tab: the papers of one of the user's question-bank products,
// a drop-down menu to switch the product, pull-to-refresh and paging. Offline it
// lists, from the user's catalogue file, the papers the exam cache holds. A tap
// opens the paper: a run under way resumes, a finished run shows its result from
// the cache, anything else is fetched (and a run the server holds is rebuilt).
class JRExamController : public JRTabRootController {
    Q_OBJECT
public:
    static inline const QString kEmptyText = QStringLiteral("亲，碗里暂无试卷哦，请切换套餐....  ");
    static inline const QString kNoBuyText = QStringLiteral("没有要学的课程哦！请购买....  ");
    // The cover's words for a refusal of the products that came without a text.
    static inline const QString kProductsFailedText = QStringLiteral("获取套餐失败，请稍后重试");
    static inline const QString kListFailedText = QStringLiteral("获取试卷列表失败！");
    static inline const QString kCacheSetAsideText =
        QStringLiteral("本机保存的答题记录无法读取，已另存一份并重新开始记录。");

    explicit JRExamController(QWidget *parent = nullptr);
    ~JRExamController() override;

    QString tabImageName() const override { return QStringLiteral("exercises_a"); }
    QString activeTabImageName() const override { return QStringLiteral("exercises_ina"); }

    void setupLeftItem() override;
    void onNetworkView() override;

    void loadData();
    void refreshData();
    void infiniteScrolling();
    void creatProductWindow();
    void rightNavBtn();
    void btnSelect(int index);
    // The rows of the product on screen, or the empty label when there are none.
    void showRowsOrSayNone();
    void refurbish();
    void userChange();
    void reachabilityChanged(bool reachable);

    // Opening a paper (the row of the product on screen).
    void didSelectRow(int row);
    void loadPaperJsonData(const PaperItemPtr &paper);
    // The review of the error book of the product on screen: the entries loaded and
    // place-holders up to the book's count (the book is loaded first when empty).
    // No control of the app calls it.
    void JumpToErrorViewController();

    // State, for the tests and the accessibility tree.
    bool outLineMode() const { return m_outLineMode; }
    bool isMenuOpen() const { return !m_clearFlag; }
    int currentCategoryIndex() const { return m_currentCategoryIndex; }
    int selectedIndex() const { return m_selectedIndex; }
    const QList<QPointer<QPushButton>> &btnArray() const { return m_btnArray; }
    QScrollArea *productMenu() const { return m_clearImgView; }
    jr::RefreshableListView *examTableView() const { return m_examTableView; }
    JRExamListModel *listModel() const { return m_model; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    QLabel *noBuyLabel() const { return m_noBuyLabel; }
    const QHash<QString, JRExamCellItemPtr> &examCellItems() const { return m_examCellItems; }
    PaperJsonPtr paperJson() const { return m_paperJson; }
    UserAnswerJsonPtr userAnswerJson() const { return m_userAnswerJson; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reloadTable();
    void switchCompletion(bool finalOutLine, const JRHUDManager::Handle &hud, const jr::exam::Result &r);
    // A paper being opened is no longer the user's: its HUD goes now, and its reply,
    // when it comes, opens nothing.
    void dropOpening();
    // A page 1 that could not be read, online: the rows shown stay and the failure is
    // said. False when there was none to say.
    bool sayListFailure(const jr::exam::Result &r);
    void switchMode(bool toOffline);
    JRExamCellItemPtr rowItem(const PaperItemPtr &paper);
    void sayRowNotice(const JRExamCellItemPtr &item);
    void openCachedOrFetch(int row);
    void addZSTestResultView(const PaperItemPtr &paper);
    void openErrorBook(int categoryIndex, bool reloaded);
    void layoutMenu();
    void animateMenu(bool open);
    QWidget *hudView();

    bool m_clearFlag = true;
    QScrollArea *m_clearImgView = nullptr;
    QWidget *m_menuContent = nullptr;
    QList<QPointer<QPushButton>> m_btnArray;
    QPointer<QAbstractAnimation> m_menuAnimation;
    bool m_outLineMode = false;
    bool m_userChanged = false;
    jr::RefreshableListView *m_examTableView = nullptr;
    JRExamListModel *m_model = nullptr;
    JRExamMenuCell *m_cell = nullptr;
    PaperJsonPtr m_paperJson;
    UserAnswerJsonPtr m_userAnswerJson;
    int m_currentCategoryIndex = 0;
    int m_selectedIndex = -1;
    QHash<QString, JRExamCellItemPtr> m_examCellItems;
    QLabel *m_emptyLabel = nullptr;
    QLabel *m_noBuyLabel = nullptr;
    quint64 m_fetchEpoch = 0;
    JRHUDManager::Handle m_openingHud; // the paper being fetched
};
