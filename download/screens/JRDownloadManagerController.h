#pragma once

#include "download/core/JRDownloadModels.h"
#include "ui/widgets/JRBaseController.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <utility>

class QLabel;
class QPushButton;
class JRDownloadListView;

// The disk bar over the box list: how full the volume of the Downloads folder is.
class JRSpaceView : public QWidget {
    Q_OBJECT
public:
    explicit JRSpaceView(QWidget *parent = nullptr);
    // Gigabytes of the volume that holds the Downloads folder; -1 bytes' worth when unknown.
    static float totalDiskSpaceInGB();
    static float freeDiskSpaceInGB();
    // The bar's text for these figures.
    static QString spaceText(float totalGB, float freeGB);
    // The volume's figures (total, free, in gigabytes) from elsewhere; none: the volume's own.
    static void setFiguresForTesting(std::function<std::pair<float, float>()> figures);
    QLabel *usedSpace() const { return m_usedSpace; }
    QLabel *textLabel() const { return m_textLabel; }
    // Reads the volume's figures anew: the list changed, files came or went.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_usedSpace;
    QLabel *m_textLabel;
};

// One course box: picture, class name, number of lessons and megabytes on disk.
class JRDownloadManagerCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit JRDownloadManagerCell(QWidget *parent = nullptr);
    const JRDownloadCourseBoxModelPtr &model() const { return m_model; }
    void setModel(const JRDownloadCourseBoxModelPtr &model);
    QLabel *titleLabel() const { return m_titleLabel; }
    QString courseCountText() const { return m_countText; }
    QString courseSizeText() const { return m_sizeText; }
    QString iconAddress() const { return m_iconAddress; }
    // Where the class picture shows: as high as the row, as wide as its own shape
    // allows, at most half the row.
    QRect pictureRect() const;
    // The pixels the box's picture may be drawn at: as high as the row, at most half as wide.
    QSize shownPicture() const;
    // "_ios@1x.jpg" and "_ios@2x.jpg" pictures are loaded in their @3x form.
    static QString iconAddressFor(const QString &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setPicture(const QPixmap &picture);
    JRDownloadCourseBoxModelPtr m_model;
    QLabel *m_iconView;
    QLabel *m_titleLabel;
    QString m_countText, m_sizeText, m_iconAddress;
};

// "下载管理": the user's course boxes with their sizes, under the disk bar.
class JRDownloadManagerController : public JRBaseController {
    Q_OBJECT
public:
    explicit JRDownloadManagerController(QWidget *parent = nullptr);

    static inline const QString kRecordsSetAsideText =
        QStringLiteral("本机保存的下载记录无法读取，已另存一份并重新开始记录。之前下载的课程请重新下载。");
    static inline const QString kRecordsNotWrittenText =
        QStringLiteral("本机的下载记录无法保存，请检查存储空间后重试");
    // From now on, an alert says so each time the download records could not be read
    // and a fresh start was made (at once for one made before), and a toast each time
    // a record could not be written.
    static void tellWhenRecordsAreSetAside();

    const QList<JRDownloadCourseBoxModelPtr> &downloadManagerModels() const { return m_boxes; }
    JRSpaceView *spaceView() const { return m_spaceView; }
    JRDownloadListView *tableView() const { return m_tableView; }
    QPushButton *cleanButton() const { return m_cleanButton; }
    // Says that nothing is downloaded, in place of the rows, while there are none.
    QLabel *emptyView() const { return m_emptyView; }
    JRDownloadManagerCell *cellAt(int row) const;

    // Reads the boxes and their sizes anew (each appearance).
    void reloadBoxes();
    void cleanAll();
    void didSelectRow(int row);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setupRightCleanItem();
    void showWhetherEmpty();
    static void addSizeOnDisk(JRDownloadCourseBoxModel &box);
    bool m_reloadQueued = false;
    QSet<const JRDownloadCourseBoxModel *> m_sized;
    QLabel *m_emptyView = nullptr;
    JRSpaceView *m_spaceView = nullptr;
    QList<JRDownloadCourseBoxModelPtr> m_boxes;
    JRDownloadListView *m_tableView = nullptr;
    QPushButton *m_cleanButton = nullptr;
};
