#pragma once

#include "download/core/JRDownloadModels.h"
#include "download/screens/JRDownloadDetailCell.h"
#include "ui/widgets/JRBaseController.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class JRDownloadListView;

// The bar under a box's lessons: pause all / continue all, and clear all.
class JRDownloadDetailHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit JRDownloadDetailHeaderView(QWidget *parent = nullptr);
    QPushButton *pauseAllBtn() const { return m_pauseAllBtn; }
    QPushButton *clearAllBtn() const { return m_clearAllBtn; }
    int downloadBtnState() const { return m_downloadBtnState; }
    void setDownloadBtnState(int state);
    QString pauseAllImageName() const { return m_pauseImage; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_pauseAllBtn;
    QPushButton *m_clearAllBtn;
    int m_downloadBtnState = 0;
    QString m_pauseImage;
};

// The lessons of one course box in the user's download list.
class JRDownloadDetailController : public JRBaseController, public JRDownloadDetailCellDelegate {
    Q_OBJECT
public:
    // Makes the offline player for a finished lesson; `didDismiss` is to be called by
    // the player's back button. Set by the app.
    using OfflinePlayerHook =
        std::function<jr::ViewController *(const JRDownloadCourseModelPtr &model, std::function<void()> didDismiss)>;
    static void setOfflinePlayerHook(OfflinePlayerHook hook);

    explicit JRDownloadDetailController(QWidget *parent = nullptr);
    ~JRDownloadDetailController() override;

    JRDownloadCourseBoxModelPtr downloadManagerModel() const { return m_box; }
    void setDownloadManagerModel(const JRDownloadCourseBoxModelPtr &box) { m_box = box; }

    QList<JRDownloadCourseModelPtr> &downloadDetailModels();
    JRDownloadListView *tableView() const { return m_tableView; }
    JRDownloadDetailHeaderView *headerView() const { return m_headerView; }
    // Says that the box holds no lesson, in place of the rows; hidden while it holds some.
    QLabel *emptyView() const { return m_emptyView; }
    int downloadBtnState() const { return m_downloadBtnState; }
    jr::ViewController *offLineVideoPlayerController() const { return m_player; }
    JRDownloadDetailCell *cellAt(int row) const;

    void pauseAllBtnClick();
    void clearAllBtnClick();
    void didSelectRow(int row);
    void deleteRow(int row);
    // The Delete key: asks first.
    void confirmDeleteRow(int row);
    // After a row is deleted by its keys, they go to the row that took its place.
    void focusAfterDeletion(int row);
    void videoPlayerOffLineControllerDidDismiss();

    // A row's start (1) or pause (2) that ended after its screen was left: the box's
    // download-all flag follows as the screen would have set it.
    static void rowActedWithoutScreen(const QString &classId, int state);

    void downloadDetailCellDidDownloadComplete(JRDownloadDetailCell *cell) override;
    void downloadDetailCellDownloadBtnClickWithDownloadState(JRDownloadDetailCell *cell, int state) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reloadData();
    void showWhetherEmpty();
    void followQueue();
    void storeFlag(int flag);
    void setupBottomView();
    bool anyRegisteredInState(int state, bool all) const;

    JRDownloadCourseBoxModelPtr m_box;
    QList<JRDownloadCourseModelPtr> m_models;
    bool m_modelsLoaded = false;
    JRDownloadListView *m_tableView = nullptr;
    JRDownloadDetailHeaderView *m_headerView = nullptr;
    QLabel *m_emptyView = nullptr;
    QPointer<jr::ViewController> m_player;
    int m_downloadBtnState = 1;
    bool m_allPending = false;
    bool m_followQueued = false;
};
