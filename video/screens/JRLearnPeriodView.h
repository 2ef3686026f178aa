#pragma once

#include "course/core/JRCourseManger.h"

#include <QAbstractListModel>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class JRLearnPeriodView;

// One row of the lesson list.
struct JRLearnPeriodModel {
    QString courseID;
    QString title;
    int learningState = 0;  // 0 not learned, 1 current, 2 learned
    QString IsExpired;      // "0": expired
};

class JRLearnPeriodViewDelegate {
public:
    virtual ~JRLearnPeriodViewDelegate() = default;
    virtual void learnPeriodView(JRLearnPeriodView *, const QString &courseID) { Q_UNUSED(courseID) }
};

// The rows: one per lesson model; the row count comes from the models, so rows
// and models stay in step.
class JRLearnPeriodListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum { StateRole = Qt::UserRole + 1, IconNameRole };
    using QAbstractListModel::QAbstractListModel;
    void setModels(const QList<JRLearnPeriodModel> &models);
    QList<JRLearnPeriodModel> &models() { return m_models; }
    void rowChanged(int row);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    static QString iconName(int learningState);

private:
    QList<JRLearnPeriodModel> m_models;
};

class JRLearnPeriodCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The header of the list: a blue bar and the class name on grey, 40 high.
class JRLearnPeriodHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit JRLearnPeriodHeaderView(QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    QLabel *titleLabel() const { return m_titleLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QWidget *m_redRectLabel;
    QLabel *m_titleLabel;
};

// The "课件" page: the lessons of the class with their learning state. Choosing a
// playable lesson marks the one left as learned and the chosen one as current and
// tells the delegate; an expired lesson is refused with "哎呀~该课件已过期".
class JRLearnPeriodView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 40;
    static constexpr int kRowHeight = 44;

    explicit JRLearnPeriodView(QWidget *parent = nullptr);

    void setCourseManager(const JRCourseMangerPtr &manager);
    JRCourseMangerPtr courseManager() const { return m_courseManager; }
    void setDelegate(JRLearnPeriodViewDelegate *delegate) { m_delegate = delegate; }

    QListView *tableView() const { return m_tableView; }
    JRLearnPeriodHeaderView *headerView() const { return m_header; }
    JRLearnPeriodListModel *listModel() const { return m_model; }
    int previousRow() const { return m_previousRow; }

    // What a click on a row does.
    void selectRow(int row);

    // Row models from lessons: IsStudy "1" learned, "0" not learned, else current.
    static QList<JRLearnPeriodModel> modelsFromLessons(const QList<JRCourseItemPtr> &lessons);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void deselectRow(int row);

    JRCourseMangerPtr m_courseManager;
    JRLearnPeriodViewDelegate *m_delegate = nullptr;
    JRLearnPeriodHeaderView *m_header;
    QListView *m_tableView;
    JRLearnPeriodListModel *m_model;
    int m_previousRow = 0;
};
