#pragma once

#include "course/core/JRCourseManger.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPropertyAnimation;
class QPushButton;
class JRDownloadListView;
class JRLearnCommentBtn;

// One lesson offered by the chooser: 0 not chosen, 1 chosen, 2 handed over.
class JRLearnDownloadModel {
public:
    int downloadState = 0;
    QString title;
    JRCourseItemPtr courseItem;
};
using JRLearnDownloadModelPtr = std::shared_ptr<JRLearnDownloadModel>;

class JRLearnDownloadHeader : public QWidget {
    Q_OBJECT
public:
    explicit JRLearnDownloadHeader(QWidget *parent = nullptr);
    JRLearnCommentBtn *cancelBtn() const { return m_cancelBtn; }
    QLabel *titleLabel() const { return m_titleLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    JRLearnCommentBtn *m_cancelBtn;
    QLabel *m_titleLabel;
};

class JRBottomBtnView : public QWidget {
    Q_OBJECT
public:
    explicit JRBottomBtnView(QWidget *parent = nullptr);
    QPushButton *seletedAllBtn() const { return m_seletedAllBtn; }
    QPushButton *comfirmBtn() const { return m_comfirmBtn; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_seletedAllBtn;
    QPushButton *m_comfirmBtn;
};

class JRLearnDownloadCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit JRLearnDownloadCell(QWidget *parent = nullptr);
    const JRLearnDownloadModelPtr &model() const { return m_model; }
    void setModel(const JRLearnDownloadModelPtr &model);
    bool isButtonShown() const { return m_buttonShown; }
    bool isButtonSelected() const { return m_buttonSelected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    JRLearnDownloadModelPtr m_model;
    bool m_buttonShown = true;
    bool m_buttonSelected = false;
};

// The panel in which a user ticks lessons of a bought class to download them. It
// lives at the bottom of the video screen and slides up over it.
class JRLearnDownloadView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 27;
    static constexpr int kBottomHeight = 44;

    explicit JRLearnDownloadView(const QRect &frame, QWidget *parent = nullptr);

    // The video screen's download button: opens the panel of `videoScreen` for the
    // class (making it the first time), or shows "所有视频已全被缓存" when every
    // lesson is already in the user's list. Returns the panel.
    static JRLearnDownloadView *showForCourse(QWidget *videoScreen, const JRCourseMangerPtr &courseManager);

    const JRCourseMangerPtr &courseManager() const { return m_courseManager; }
    void setCourseManager(const JRCourseMangerPtr &manager) { m_courseManager = manager; }

    bool isEmpty();
    QList<JRLearnDownloadModelPtr> &downloadModels();
    void setDownloadModels(const QList<JRLearnDownloadModelPtr> *models);
    bool isSelectedAll() const { return m_selectedAll; }

    JRLearnDownloadHeader *headerView() const { return m_headerView; }
    JRDownloadListView *tableView() const { return m_tableView; }
    JRBottomBtnView *bottomView() const { return m_bottomView; }
    JRLearnDownloadCell *cellAt(int row) const;

    void open();
    void cancelBtnClick();
    // Open (slid up, or on its way up) rather than closed or closing.
    bool isOpen() const { return m_open; }
    void seletedAllBtnClick();
    void comfirmBtnClick();
    void setupAllDownloadTask();
    void didSelectRow(int row);

    // The height the video screen gives the panel: 360 on a screen at least 568 high, else 272.
    static int heightFor(int screenHeight);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sizes and places the panel for its screen as it is now: open over its bottom, or
    // closed below it.
    void fitToScreen();
    // False when the lesson could not be recorded: it is then neither listed nor downloading.
    bool setupDownloadTaskWithModel(const JRLearnDownloadModelPtr &model);
    void setSelectAllTitle(bool cancel);
    void slideTo(int y, bool hideAtEnd);

    JRCourseMangerPtr m_courseManager;
    QList<JRLearnDownloadModelPtr> m_models;
    bool m_modelsBuilt = false;
    bool m_selectedAll = false;
    JRLearnDownloadHeader *m_headerView;
    JRDownloadListView *m_tableView;
    JRBottomBtnView *m_bottomView;
    QLabel *m_sectionHeader;
    int m_restY;
    bool m_open = false;
    QPointer<QPropertyAnimation> m_slide;
    // What had the keys when the panel opened (its screen's 下载): they go back there.
    QPointer<QWidget> m_opener;
};
