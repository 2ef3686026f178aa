#pragma once

#include <QLabel>
#include <QPointer>

#include "course/core/JRCourseManger.h"
#include "ui/widgets/JRBaseController.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

namespace jr {
class RefreshableListView;
}

class JRListFailure;

// Rows over a course manager's list.
class JRCoursewareListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setCourseManger(const JRCourseMangerPtr &manager);
    void reload();
    JRCourseItemPtr itemAtRow(int row) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // " 讲师: " and the decoded lecturer.
    static QString lecturerLine(const JRCourseItemPtr &item);
    static QString hoursLine(const JRCourseItemPtr &item) { return QString::fromUtf8("%1 分钟").arg(item->Hours()); }
    static QString studyLine(const JRCourseItemPtr &item) { return QString::fromUtf8("上次：%1").arg(item->StudyDate()); }

private:
    JRCourseMangerPtr m_manager;
    int m_count = 0;
};

// Paints a lesson row: the image area with the lecturer strip and the learned badge,
// the title in two lines, the clock and the length; with `history` also the last-study line.
class JRCoursewareCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 105;
    JRCoursewareCell(bool history, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // "已学" for a studied lesson, else "未学".
    static QString badgeText(const JRCourseItemPtr &item);

private:
    bool m_history;
};

// "我的课件": the lessons of one class, ten a page. A lesson opens the video screen
// with that lesson only. A first page that fails with no lesson to show says why in
// the list's place, with a tap to try again, and is tried again when the network
// comes back. Opened by whoever gives it a course manager; the learning
// history screen is its twin over the learning record.
class JRCoursewareController : public JRBaseController {
    Q_OBJECT
public:
    static constexpr quint32 kPageSize = 10;
    explicit JRCoursewareController(QWidget *parent = nullptr);
    ~JRCoursewareController() override;

    void setCourseManger(const JRCourseMangerPtr &manager);
    JRCourseMangerPtr courseManger() const { return m_courseManger; }
    quint32 currentPage() const { return m_currentPage; }

    void loadDataSource();
    void infiniteScrolling();
    void didSelectRow(int row);
    jr::RefreshableListView *tableView() const { return m_table; }
    JRCoursewareListModel *listModel() const { return m_model; }
    // The reason and retry hint over the empty list after a failed first page, or nullptr.
    QLabel *failureView() const;

protected:
    // Which list the screen pages through.
    virtual void fetchPage(quint32 page, jr::course::Completion done);
    virtual bool isHistory() const { return false; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void triggerWhenEmpty();
    // One page: as a refresh (pull) or as the next page (end of the list).
    void load(bool refresh);

    JRCourseMangerPtr m_courseManger;
    quint32 m_currentPage = 1;
    jr::RefreshableListView *m_table = nullptr;
    JRCoursewareListModel *m_model = nullptr;

private:
    void networkChanged(bool reachable);

    JRListFailure *m_failure = nullptr; // the list's
    bool m_retryWhenOnline = false;
};

// The user's learning record, ten a page, emptied when the user logs out.
class JRHistoryLearnController : public JRCoursewareController {
    Q_OBJECT
public:
    explicit JRHistoryLearnController(QWidget *parent = nullptr);
    void userChange();

protected:
    void fetchPage(quint32 page, jr::course::Completion done) override;
    bool isHistory() const override { return true; }
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
