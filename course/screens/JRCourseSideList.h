#pragma once

#include "platform/widgets/ViewController.h"

#include <QListView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;

// The list of a tab's left drawer: a titled dark panel with one row per name.
// The open-class categories and the package chooser are both one of these.
class JRCourseSideList : public jr::ViewController {
    Q_OBJECT
public:
    enum Roles { SelectedRole = Qt::UserRole + 1 };
    // style 0: category rows (marked row white and bold, arrow); 1: chooser rows ("⊙" mark).
    // The title sits on the second line of its 60-point band, centred on the drawer.
    // background: a picture filling the drawer (empty: the night blue alone).
    JRCourseSideList(const QString &title, int style, int rowHeight, QWidget *parent = nullptr,
                     const QString &background = QString());

    // Replaces the rows; `selected` marks one row (-1: none).
    void setRows(const QStringList &names, int selected = -1);
    int rowCount() const { return m_model.rowCount(); }
    QListView *tableView() const { return m_table; }
    QLabel *titleLabel() const { return m_title; }
    QString rowText(int row) const;
    bool isRowMarked(int row) const;

    std::function<void(int row)> onRowChosen;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // Asked again each time the drawer shows.
    std::function<void()> onWillAppear;

private:
    friend class JROpenClassCategoryController;
    friend class JRLearnCategoryController;
    QString m_titleText;
    QString m_background;
    int m_style;
    int m_rowHeight;
    QStandardItemModel m_model;
    QListView *m_table = nullptr;
    bool m_justClicked = false;
    QLabel *m_title = nullptr;
};

// Paints the drawer rows.
class JRCourseSideListDelegate : public QStyledItemDelegate {
public:
    JRCourseSideListDelegate(int style, int rowHeight, QObject *parent);
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_style;
    int m_rowHeight;
};
