#pragma once

#include "download/core/JRDownloadModels.h"
#include "download/core/VideoCloudDownloader.h"

#include <QAbstractButton>
#include <QPointer>

class QLabel;
class QProgressBar;
class ZSInfoItemDownloadBtn;
class JRDownloadDetailCell;

class JRDownloadDetailCellDelegate {
public:
    virtual ~JRDownloadDetailCellDelegate() = default;
    virtual void downloadDetailCellDidDownloadComplete(JRDownloadDetailCell *cell) { Q_UNUSED(cell) }
    // state: 1 after a start, 2 after a pause.
    virtual void downloadDetailCellDownloadBtnClickWithDownloadState(JRDownloadDetailCell *cell, int state)
    {
        Q_UNUSED(cell)
        Q_UNUSED(state)
    }
};

// One lesson of a box's download list: title, progress bar and text, and the state
// button that starts or pauses the download after a 3.0 s notice. While the lesson
// runs, this row hears its progress, finish and failure.
class JRDownloadDetailCell : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kNoticeSeconds = 3.0;

    explicit JRDownloadDetailCell(QWidget *parent = nullptr);
    ~JRDownloadDetailCell() override;

    const JRDownloadCourseModelPtr &model() const { return m_model; }
    void setModel(const JRDownloadCourseModelPtr &model);

    JRDownloadDetailCellDelegate *delegate() const { return m_delegate; }
    void setDelegate(JRDownloadDetailCellDelegate *delegate) { m_delegate = delegate; }

    QLabel *titleLabel() const { return m_titleLabel; }
    QProgressBar *progressView() const { return m_progressView; }
    QLabel *progressLabel() const { return m_progressLabel; }
    // Why the lesson stopped by itself ("网络连接失败，稍后自动重试"); hidden when it did not.
    QLabel *reasonLabel() const { return m_reasonLabel; }
    QString reason() const { return m_reason; }
    ZSInfoItemDownloadBtn *downloadBtn() const { return m_downloadBtn; }
    // The name of the image the state button shows.
    QString downloadBtnImageName() const { return m_buttonImage; }
    // True while a start or pause waits for its notice to end.
    bool isActionPending() const { return m_actionPending; }

    void downloadBtnClick();
    void setupDownloadTask();

    static QString progressStringWithTotalBytes(qint64 total, qint64 totalBytesRead);
    static QString stringForNumber(float number, const QString &units);
    static QString receivedString(qint64 received);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void attachHandlers();
    void showState();
    // The lesson finished and its record was written (or not: then its state shows).
    void showFinished();
    void setButtonImage(const QString &name);
    void setProgressShown(bool shown, const QString &text);
    void layoutTexts();
    QWidget *screenView() const;
    QWidget *tableView() const;
    static void runDeferredStep(QPointer<JRDownloadDetailCell> self, const JRDownloadCourseModelPtr &model,
                                JRDownloadDetailCellDelegate *delegate);
    void updateAccessibleTexts();

    JRDownloadCourseModelPtr m_model;
    JRDownloadDetailCellDelegate *m_delegate = nullptr;
    QLabel *m_titleLabel;
    QProgressBar *m_progressView;
    QLabel *m_progressLabel;
    QLabel *m_reasonLabel;
    ZSInfoItemDownloadBtn *m_downloadBtn;
    QString m_buttonImage;
    QString m_reason;
    bool m_actionPending = false;
};
