#pragma once

#include "settings/screens/JRPushedScreen.h"

#include <QVariantMap>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace jr {
struct ShareUser;
}

// One row of the binding screen: the platform's icon, the bound nickname (or
// "尚未授权") and the "绑定"/"解绑" button.
class JRShareBindCell : public QWidget {
    Q_OBJECT
public:
    explicit JRShareBindCell(QWidget *parent = nullptr);
    QLabel *leftIconView() const { return m_icon; }
    QLabel *contentLable() const { return m_label; }
    QPushButton *button() const { return m_button; }
    bool lastRow = false;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_label;
    QPushButton *m_button;
};

// "微博绑定": binds the app to accounts of the connected platforms or unbinds
// them; the nicknames of bound accounts are kept in authListCache.plist.
class JRShareAuthController : public JRPushedScreen {
    Q_OBJECT
public:
    static inline const QString kAuthorizingText = QString::fromUtf8("正在授权...");
    // When the platform gives no reason of its own.
    static inline const QString kAuthorizeFailedText = QString::fromUtf8("授权失败");
    static inline const QString kAuthorizedText = QString::fromUtf8("授权成功");

    explicit JRShareAuthController(QWidget *parent = nullptr);
    ~JRShareAuthController() override;

    QList<QVariantMap> shareTypeArray() const { return m_shareTypeArray; }
    int rowCount() const { return int(m_cells.size()); }
    JRShareBindCell *cell(int row) const;

    void authSwitchChangeHandler(QPushButton *button);
    void userInfoUpdateHandler(int type, const jr::ShareUser &user);
    void reloadData();

protected:
    void viewDidLoad() override;

private:
    QList<QVariantMap> m_shareTypeArray;
    QScrollArea *m_tableView = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<JRShareBindCell *> m_cells;
};
