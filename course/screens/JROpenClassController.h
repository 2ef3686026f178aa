#pragma once

#include "course/core/JROpenClassManger.h"
#include "course/screens/JROpenClassCategoryController.h"
#include "course/screens/JROpenClassMenuController.h"
#include "settings/screens/JRTabRootController.h"

#include <QPointer>


// The open-class tab: the categories in the left drawer, the classes of the marked
// one laid into this screen. The categories are asked for once; a failed or empty
// answer leaves the no-network cover saying what happened, whose tap asks again, as
// does the network coming back. A reload that fails while categories are held keeps
// them and their classes in sight and says why in a toast. The tab's bar shows while
// the tab does.
class JROpenClassController : public JRTabRootController {
    Q_OBJECT
public:
    // The cover's words for an answer without categories, and for a refusal without a text.
    static inline const QString kNoCategoryText = QString::fromUtf8("暂无公开课");
    static inline const QString kCategoriesFailedText = QString::fromUtf8("获取公开课分类失败，请稍后重试");

    explicit JROpenClassController(QWidget *parent = nullptr);
    ~JROpenClassController() override;

    QString tabImageName() const override { return QStringLiteral("gkk_a"); }
    QString activeTabImageName() const override { return QStringLiteral("gkk_ina"); }

    void setupLeftItem() override;
    void onNetworkView() override;
    void loadData();
    // Shows category `row` in a new list screen.
    void selectCategoryRow(int row);
    // The drawer reports a chosen row.
    void categoryCurrentRow(int row);

    JROpenClassManger *openClassManger() const { return m_openClassManger; }
    JROpenClassMenuController *menuController() const { return m_menuController; }
    JROpenClassCategoryController *leftController() const { return m_leftController; }
    int selectedIndex() const { return m_selectedIndex; }
    const QList<JROpenClassCourseItemPtr> &classArray() const { return m_openClassManger->CategoryArray(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    JROpenClassManger *m_openClassManger;
    QPointer<JROpenClassMenuController> m_menuController;
    QPointer<JROpenClassCategoryController> m_leftController;
    int m_selectedIndex = 0;
    bool m_loading = false;
    bool m_checkingNetwork = false;
};
