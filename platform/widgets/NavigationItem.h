#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace jr {

// What a navigation bar shows for one screen. The custom views belong to the
// item (deleted with it, or when replaced); the bar only borrows them while
// the screen is on top.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject *parent = nullptr);
    ~NavigationItem() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    QWidget *titleView() const { return m_titleView; }
    void setTitleView(QWidget *view);

    QWidget *leftBarButtonItem() const { return m_left; }
    void setLeftBarButtonItem(QWidget *customView);

    QWidget *rightBarButtonItem() const { return m_right; }
    void setRightBarButtonItem(QWidget *customView);

    // Hides the default back button that a bar shows when there is no left item.
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

Q_SIGNALS:
    void changed();

private:
    void replace(QPointer<QWidget> &slot, QWidget *view);

    QString m_title;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
    bool m_hidesBackButton = false;
};

} // namespace jr
