#include "download/screens/JRDownloadDetailCell.h"

#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "download/screens/JRDownloadDetailController.h"
#include "download/screens/JRDownloadListView.h"
#include "download/screens/JRDownloadNetworkCheck.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/ViewController.h"
#include "ui/views/JRImageButtons.h"
#include "ui/widgets/JRHUDManager.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QtMath>

#include <cmath>

namespace {
const char *const kForbid = "forbidLoad";
const char *const kStart = "startLoad";
const char *const kStop = "stopLoad";
const char *const kDone = "下载完成48px";

QString stateName(int state)
{
    switch (state) {
    case 1:
        return QString::fromUtf8("下载中");
    case 2:
        return QString::fromUtf8("已暂停");
    case 3:
        return QString::fromUtf8("已下载");
    default:
        return QString::fromUtf8("未下载");
    }
}
} // namespace

JRDownloadDetailCell::JRDownloadDetailCell(QWidget *parent)
    : QAbstractButton(parent)
    , m_titleLabel(new QLabel(this))
    , m_progressView(new QProgressBar(this))
    , m_progressLabel(new QLabel(this))
    , m_reasonLabel(new QLabel(this))
    , m_downloadBtn(new ZSInfoItemDownloadBtn(this))
{
    // Every picture the row's button may change to is read now, off this thread: read
    // on the first change (a lesson finishing), it held the screen while others went on.
    jr::preloadImagesNamed({QString::fromUtf8(kForbid), QString::fromUtf8(kStart), QString::fromUtf8(kStop),
                            QString::fromUtf8(kDone)});
    setFocusPolicy(Qt::StrongFocus);
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_progressView->setRange(0, 1000);
    m_progressView->setValue(400);
    m_progressView->setTextVisible(false);
    m_progressView->setStyleSheet(QStringLiteral(
        "QProgressBar{border:none;background:rgb(182,182,182);} QProgressBar::chunk{background:#2660AC;}"));
    m_progressView->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Read at a glance beside the title: 12 pixels, grey dark enough on the white row
    // (5.7 : 1); at 8 pixels and half-transparent black it was a smudge.
    QFont small = font();
    small.setPixelSize(12);
    m_progressLabel->setFont(small);
    m_progressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_progressLabel->setStyleSheet(QStringLiteral("color: #666666;"));
    m_progressLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    QFont reasonFont = font();
    reasonFont.setPixelSize(11);
    m_reasonLabel->setFont(reasonFont);
    m_reasonLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_reasonLabel->setStyleSheet(QStringLiteral("color:#c0392b;"));
    m_reasonLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_reasonLabel->hide();

    setButtonImage(QString::fromUtf8(kForbid));
    m_downloadBtn->setToolTip(QString::fromUtf8("开始或暂停下载"));
    connect(m_downloadBtn, &QAbstractButton::clicked, this, &JRDownloadDetailCell::downloadBtnClick);
}

JRDownloadDetailCell::~JRDownloadDetailCell() = default;

void JRDownloadDetailCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), isDown() ? QColor(0xd9, 0xd9, 0xd9) : Qt::white);
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), QColor(0xdd, 0xdd, 0xdd));
    if (hasFocus())
        p.fillRect(QRectF(0, 0, 3, height()), QColor(0x26, 0x60, 0xac));
}

void JRDownloadDetailCell::resizeEvent(QResizeEvent *event)
{
    if (event)
        QAbstractButton::resizeEvent(event);
    layoutTexts();
}

void JRDownloadDetailCell::layoutTexts()
{
    const qreal W = width(), H = height();
    // With a reason to tell, the title moves up and the reason goes beneath it.
    const bool reason = !m_reason.isEmpty();
    // The button keeps a square of the row's height at its right edge, and the title,
    // the text and the bar take the rest of the width, however wide the row is.
    const qreal progressRight = qMax<qreal>(20 + 90, W - H);
    // Sizes past 1000 MB need more than the 90 points: the text takes them from the
    // title's side rather than being cut.
    const qreal progressW = qMax<qreal>(90, m_progressLabel->fontMetrics().horizontalAdvance(m_progressLabel->text()) + 2);
    const QRectF title(20, 0, qMax<qreal>(0, progressRight - progressW - 20), reason ? H * 0.5 : H * 0.8);
    m_titleLabel->setGeometry(title.toRect());
    const QRectF progress(progressRight - progressW, 0, progressW, H * 0.8);
    m_progressLabel->setGeometry(progress.toRect());
    const QRectF why(20, H * 0.5, progress.right() - 20, H * 0.3);
    m_reasonLabel->setGeometry(why.toRect());
    m_reasonLabel->setVisible(reason);
    const qreal bar = 2;
    m_progressView->setGeometry(QRectF(20, H - bar - 5, progress.right() - 20, bar).toRect());
    m_downloadBtn->setGeometry(QRectF(progress.right(), 0, W - progress.right(), H).toRect());
    // The title is elided in the middle, as long titles read best that way.
    m_titleLabel->setText(m_titleLabel->fontMetrics().elidedText(m_model ? m_model->courseName() : QString(),
                                                                 Qt::ElideMiddle, m_titleLabel->width()));
    m_reasonLabel->setText(m_reasonLabel->fontMetrics().elidedText(m_reason, Qt::ElideRight, m_reasonLabel->width()));
    m_reasonLabel->setToolTip(m_reason);
}

void JRDownloadDetailCell::setButtonImage(const QString &name)
{
    m_buttonImage = name;
    m_downloadBtn->setImage(jr::pixmapNamed(name));
}

void JRDownloadDetailCell::setProgressShown(bool shown, const QString &text)
{
    m_progressView->setVisible(shown);
    const bool wider = text.size() != m_progressLabel->text().size();
    m_progressLabel->setText(text);
    if (wider)
        layoutTexts();
}

QWidget *JRDownloadDetailCell::screenView() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<jr::ViewController *>(w))
            return w;
    return nullptr;
}

QWidget *JRDownloadDetailCell::tableView() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<JRDownloadListView *>(w))
            return w;
    return nullptr;
}

namespace {

// A progress bar paints itself there and then on every change it can show: five
// downloads' reports would each hold the screen for a paint of the row. Their changes
// are drawn with the next frame instead.
void setProgressForNextFrame(QProgressBar *bar, int value)
{
    if (bar->value() == value)
        return;
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

// Handlers that act on a record alone, for a download this row no longer shows.
void detach(const JRDownloadCourseModelPtr &previous)
{
    ZSShareDownloadOperation::setupDownloadTaskWithDownloadDetailModel(
        previous, [](float, qint64, qint64) {},
        [previous] { ZSShareDownloadOperation::storeFinished(previous); },
        [previous](const JRDownloadError &error) { ZSShareDownloadOperation::storeFailure(previous, error); });
}

} // namespace

void JRDownloadDetailCell::attachHandlers()
{
    const JRDownloadCourseModelPtr model = m_model;
    QPointer<JRDownloadDetailCell> self(this);
    ZSShareDownloadOperation::setupDownloadTaskWithDownloadDetailModel(
        model,
        [self, model](float fraction, qint64 received, qint64 total) {
            model->setDownloadedByte(received);
            // Only the server tells the lesson's size: a report without one (a failure
            // before any reply) leaves the size as it was.
            if (total > 0)
                model->setDocumentByte(total);
            if (!self || self->m_model != model)
                return;
            const qint64 size = model->documentByte();
            if (total <= 0)
                fraction = size > 0 ? float(double(received) / double(size)) : 0.0f;
            setProgressForNextFrame(self->m_progressView, qRound(fraction * 1000));
            self->setProgressShown(size > 0, size > 0 ? progressStringWithTotalBytes(size, received)
                                                      : receivedString(received));
            self->updateAccessibleTexts();
        },
        [self, model] {
            // The record is stored even when the list that showed it is gone, and the
            // row shows done only once it is.
            ZSShareDownloadOperation::storeFinished(model, [self, model] {
                if (self && self->m_model == model)
                    self->showFinished();
            });
        },
        [self, model](const JRDownloadError &error) {
            QWidget *screen = self && self->m_model == model ? self->screenView() : nullptr;
            // A lesson failing again on its retries was told about already: the row
            // only follows.
            if (screen && ZSShareDownloadOperation::isRecovering(model->courseId())) {
                ZSShareDownloadOperation::storeFailure(model, error, false);
                self->showState();
                return;
            }
            if (!screen) {
                // Nobody shows the notice: the state is stored at once, not left at 1.
                ZSShareDownloadOperation::storeFailure(model, error);
                return;
            }
            JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(screen, error.message, [self, model, error] {
                ZSShareDownloadOperation::storeFailure(model, error, false);
                if (self && self->m_model == model)
                    self->showState();
            });
        });
}

void JRDownloadDetailCell::setModel(const JRDownloadCourseModelPtr &model)
{
    if (m_model && m_model != model)
        detach(m_model);
    m_model = model;
    m_titleLabel->setText(model ? model->courseName() : QString());
    if (!model)
        return;
    attachHandlers();
    showState();
}

void JRDownloadDetailCell::showState()
{
    const JRDownloadCourseModelPtr &n = m_model;
    const bool running = ZSShareDownloadOperation::isDownloaddingWithCourseId(n->courseId());
    if (!running && n->downloadState() != JRDownloadCourseModel::Finished) {
        // What is on disk is what a start continues from: the row tells that. After a
        // kill nothing runs, and a lesson with bytes on disk reads paused, not lost.
        const qint64 onDisk = ZSShareDownloadOperation::bytesOnDisk(n);
        if (onDisk > 0) {
            n->setDownloadedByte(onDisk);
            if (n->downloadState() == JRDownloadCourseModel::Downloading
                || (n->downloadState() == JRDownloadCourseModel::NotDownloaded
                    && !ZSShareDownloadOperation::isWaitingForSlot(n)))
                n->setDownloadState(JRDownloadCourseModel::Paused);
        }
    }
    if (n->documentByte() != 0 && n->downloadedByte() != 0) {
        if (n->downloadState() == JRDownloadCourseModel::Finished) {
            setProgressShown(false, QString());
        } else {
            const double fraction = double(n->downloadedByte()) / double(n->documentByte());
            m_progressView->setValue(qRound(fraction * 1000));
            if (m_progressView->value() == 0)
                setProgressShown(false, QString());
            else
                setProgressShown(true, progressStringWithTotalBytes(n->documentByte(), n->downloadedByte()));
        }
    } else {
        m_progressView->setValue(0);
        setProgressShown(false, QString());
    }
    if (n->downloadState() == JRDownloadCourseModel::Downloading
        && !ZSShareDownloadOperation::isDownloaddingWithCourseId(n->courseId()))
        n->setDownloadState(JRDownloadCourseModel::NotDownloaded);

    m_downloadBtn->setEnabled(true);
    switch (n->downloadState()) {
    case 0:
        setButtonImage(QString::fromUtf8(kForbid));
        setProgressShown(false, QString());
        break;
    case 1:
        setButtonImage(QString::fromUtf8(kStart));
        m_progressView->show();
        break;
    case 2:
        setButtonImage(QString::fromUtf8(kStop));
        if (n->documentByte() != 0)
            setProgressShown(true, progressStringWithTotalBytes(n->documentByte(), n->downloadedByte()));
        else if (n->downloadedByte() != 0)
            setProgressShown(false, receivedString(n->downloadedByte()));
        else
            setProgressShown(false, QString());
        break;
    case 3:
        setButtonImage(QString::fromUtf8(kDone));
        m_downloadBtn->setEnabled(false);
        setProgressShown(false, QString());
        break;
    default:
        break;
    }
    const int shown = n->downloadState();
    m_reason = shown == 0 || shown == 2 ? ZSShareDownloadOperation::stopReason(n->courseId()) : QString();
    layoutTexts();
    updateAccessibleTexts();
}

void JRDownloadDetailCell::updateAccessibleTexts()
{
    if (!m_model)
        return;
    setAccessibleName(m_model->courseName());
    // Waiting in line is still state 0, shown as such, but told apart when spoken.
    const QString state = ZSShareDownloadOperation::isWaitingForSlot(m_model) ? QString::fromUtf8("等待下载")
                                                                               : stateName(m_model->downloadState());
    QString description = state;
    if (!m_progressLabel->text().isEmpty())
        description += QLatin1Char(' ') + m_progressLabel->text();
    if (!m_reason.isEmpty())
        description += QString::fromUtf8("，") + m_reason;
    setAccessibleDescription(description);
    m_reasonLabel->setAccessibleName(QString::fromUtf8("暂停原因"));
    const int shown = m_model->downloadState();
    m_downloadBtn->setAccessibleName(shown == 1   ? QString::fromUtf8("暂停下载")
                                     : shown == 3 ? QString::fromUtf8("已下载")
                                                  : QString::fromUtf8("开始下载"));
    m_downloadBtn->setToolTip(m_downloadBtn->accessibleName());
    m_progressLabel->setAccessibleName(QString::fromUtf8("下载进度"));
    m_progressView->setAccessibleName(QString::fromUtf8("下载进度"));
}

void JRDownloadDetailCell::showFinished()
{
    if (!m_model || m_model->downloadState() != JRDownloadCourseModel::Finished) {
        showState(); // its record could not say finished: not shown done
        return;
    }
    setButtonImage(QString::fromUtf8(kDone));
    m_downloadBtn->setEnabled(false);
    setProgressShown(false, QString());
    updateAccessibleTexts();
    if (m_delegate)
        m_delegate->downloadDetailCellDidDownloadComplete(this);
}

void JRDownloadDetailCell::downloadBtnClick()
{
    if (m_model)
        jrCheckNetworkBeforeDownload(this, [this] { setupDownloadTask(); });
}

void JRDownloadDetailCell::setupDownloadTask()
{
    if (!m_model || m_actionPending)
        return; // a second tap during the notice would undo the first
    const int state = m_model->downloadState();
    if ((state == 0 || state == 2) && ZSShareDownloadOperation::downloadTaskCount() > 4) {
        JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(screenView(), QString::fromUtf8("超出最大下载数"), [] {});
        return;
    }
    if (m_model->downloadedByte() >= m_model->documentByte() && m_model->downloadedByte() != 0
        && m_model->documentByte() >= 10485760 && state == 1) {
        setButtonImage(QString::fromUtf8(kDone));
        m_model->setDownloadState(JRDownloadCourseModel::Finished);
        JRDownloadCourseCacheTool::updateDownloadDetailModel(m_model);
    }
    QWidget *table = tableView();
    if (!table)
        return; // no notice without a table: nothing happens
    const QString notice = m_model->downloadState() == 1 ? QString::fromUtf8("正在暂停...")
                                                         : QString::fromUtf8("正在下载...");
    m_actionPending = true;
    // The step runs when the notice ends even if the list is gone by then (the user
    // left the screen): what it needs of the row and the screen is held here.
    QPointer<JRDownloadDetailCell> self(this);
    const JRDownloadCourseModelPtr model = m_model;
    QPointer<QObject> delegateObject = dynamic_cast<QObject *>(m_delegate);
    JRDownloadDetailCellDelegate *delegate = m_delegate;
    // The step acts for the user who tapped: after a change of user it does nothing.
    const QString user = ZSShareDownloadOperation::owner();
    JRHUDManager::sharedInstance()->showHUDOnView(table, notice, kNoticeSeconds,
                                                  [self, model, delegateObject, delegate, user] {
        if (!ZSShareDownloadOperation::isStillOwner(user)) {
            if (self)
                self->m_actionPending = false;
            return;
        }
        runDeferredStep(self, model, delegateObject ? delegate : nullptr);
    });
}

void JRDownloadDetailCell::runDeferredStep(QPointer<JRDownloadDetailCell> self, const JRDownloadCourseModelPtr &model,
                                           JRDownloadDetailCellDelegate *delegate)
{
    // The row may show another lesson by now; its views are then left alone.
    JRDownloadDetailCell *row = self && self->m_model == model ? self.data() : nullptr;
    if (self)
        self->m_actionPending = false;
    // The state is written from the stored record: the queue may have finished the
    // lesson during the notice.
    if (ZSShareDownloadOperation::finishedMeanwhile(model)) {
        if (row)
            row->showState();
        if (delegate)
            delegate->downloadDetailCellDidDownloadComplete(self);
        return;
    }
    const int state = model->downloadState();
    const QString classId = model->classId();
    if (state == 0 || state == 2) {
        if (!ZSShareDownloadOperation::isDownloaddingWithCourseId(model->courseId())) {
            if (ZSShareDownloadOperation::downloadTaskCount() > 4) {
                JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(row ? row->screenView() : nullptr,
                                                                        QString::fromUtf8("超出最大下载数"), [] {});
                return;
            }
            ZSShareDownloadOperation::addDownloadTaskWithDownloadDetailModel(model, {}, {}, {});
        }
        model->setDownloadState(JRDownloadCourseModel::Downloading);
        if (row)
            row->attachHandlers(); // the row's own handlers, with the record now running
        else
            detach(model);
        JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
        if (delegate)
            delegate->downloadDetailCellDownloadBtnClickWithDownloadState(self, 1);
        else
            JRDownloadDetailController::rowActedWithoutScreen(classId, 1);
    } else if (state == 1) {
        model->setDownloadState(JRDownloadCourseModel::Paused);
        if (auto *running = ZSShareDownloadOperation::getDownloadTaskWithWithCourseId(model->courseId()))
            model->setDownloadedByte(running->receivedBytes());
        JRDownloadCourseCacheTool::updateDownloadDetailModel(model);
        ZSShareDownloadOperation::removeDownloadTaskWithCourseId(model->courseId());
        if (delegate)
            delegate->downloadDetailCellDownloadBtnClickWithDownloadState(self, 2);
        else
            JRDownloadDetailController::rowActedWithoutScreen(classId, 2);
    }
}

QString JRDownloadDetailCell::receivedString(qint64 received)
{
    // The size is not known yet: the bytes alone.
    return progressStringWithTotalBytes(received, received).section(u'/', 0, 0);
}

QString JRDownloadDetailCell::stringForNumber(float number, const QString &units)
{
    double whole = 0;
    const double fraction = std::modf(double(number), &whole);
    if (fraction < 0.1 || fraction > 0.9)
        return QString::asprintf("%.2f", std::round(double(number))) + units;
    return QString::asprintf("%.2f", double(number)) + units;
}

QString JRDownloadDetailCell::progressStringWithTotalBytes(qint64 total, qint64 totalBytesRead)
{
    const auto text = [](qint64 value) {
        const double v = double(value);
        if (value == 1)
            return QStringLiteral("1 byte");
        if (v < 1024)
            return QStringLiteral("%1 bytes").arg(value);
        if (v < 104857.6)
            return stringForNumber(float(v / 1024), QStringLiteral("KB"));
        return stringForNumber(float(v / 1048576), QStringLiteral("MB"));
    };
    return text(totalBytesRead) + QLatin1Char('/') + text(total);
}
