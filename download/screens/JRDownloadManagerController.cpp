/*
 * Shows the user's downloaded course boxes as a scrolled list under a bar that shows how full the
 * Downloads volume is, and clears them all on request. On each appearance, and on a queued change
 * notice while visible, the controller reads the boxes from the box store into m_boxes. The list
 * view then asks for rows through numberOfRows and cellForRow. Each JRDownloadManagerCell loads
 * its picture asynchronously and paints its counts. A box's megabytes are summed from its lessons'
 * files only when its row is first built after a reload, and m_sized tracks which boxes are done.
 * Clearing removes every box and lesson record in one transaction before deleting files and
 * refreshing the list, the empty notice, the clean button and the disk bar.
 */
#include "download/screens/JRDownloadManagerController.h"

#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "download/screens/JRDownloadDetailController.h"
#include "download/screens/JRDownloadListView.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationItem.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRHUDManager.h"

#include <QtMath>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>

// ---- disk bar

JRSpaceView::JRSpaceView(QWidget *parent)
    : QWidget(parent)
    , m_usedSpace(new QLabel(this))
    , m_textLabel(new QLabel(this))
{
    // The window colour is the grey of the unused share; m_usedSpace is laid over it from the left
    // edge, and refresh sets its width.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x8e, 0x8e, 0x93));
    setPalette(pal);
    m_usedSpace->setStyleSheet(QStringLiteral("background:#2660AC;"));
    QFont f = font();
    f.setPixelSize(12);
    m_textLabel->setFont(f);
    m_textLabel->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
}

namespace {
// Creates the Downloads folder first: a QStorageInfo for a path that does not exist is invalid,
// and both figures would then come out as -1 bytes' worth.
QStorageInfo downloadsVolume()
{
    JRDownloadPaths::ensureDownloadsDirectory();
    return QStorageInfo(JRDownloadPaths::downloadsDirectory());
}

// A function-local static, so the hook is built on first use; it stays empty, and the real volume
// is read, until setFiguresForTesting gives it a function.
std::function<std::pair<float, float>()> &givenFigures()
{
    static std::function<std::pair<float, float>()> figures;
    return figures;
}
} // namespace

void JRSpaceView::setFiguresForTesting(std::function<std::pair<float, float>()> figures)
{
    givenFigures() = std::move(figures);
}

// Given figures win when set; otherwise the byte count is divided by 1024 three times, e.g.
// 274877906944 bytes gives 256.0. An invalid volume gives -1 bytes, a tiny negative figure.
float JRSpaceView::totalDiskSpaceInGB()
{
    if (givenFigures())
        return givenFigures()().first;
    const QStorageInfo v = downloadsVolume();
    const qint64 bytes = v.isValid() ? v.bytesTotal() : -1;
    return float(double(bytes) / 1024 / 1024 / 1024);
}

// bytesAvailable is the space the current user may still write to, which can be less than the
// volume's free bytes; same units and -1 rule as the total.
float JRSpaceView::freeDiskSpaceInGB()
{
    if (givenFigures())
        return givenFigures()().second;
    const QStorageInfo v = downloadsVolume();
    const qint64 bytes = v.isValid() ? v.bytesAvailable() : -1;
    return float(double(bytes) / 1024 / 1024 / 1024);
}

// Percentages are taken of total. E.g. total 64, free 16 gives used 48 and the text "  已用
// 48.0G(75%), 剩余16.0G(25%)".
QString JRSpaceView::spaceText(float total, float free)
{
    const double used = double(total) - double(free);
    return QString::asprintf("  已用 %.1fG(%.0f%%), 剩余%.1fG(%.0f%%)", used, used * 100 / double(total), double(free),
                             double(free) / double(total) * 100);
}

// The blue width depends on the bar's width, so each resize also re-reads the volume's figures.
void JRSpaceView::resizeEvent(QResizeEvent *)
{
    refresh();
}

// share is used over total, or 0 when total is not positive, so an unknown volume shows no blue.
// E.g. total 64, free 16 on a 400-wide bar gives share 0.75 and a blue label 300 wide. The text
// label covers the whole bar, above the blue, and the accessible description is its text without
// the leading spaces.
void JRSpaceView::refresh()
{
    const float free = freeDiskSpaceInGB();
    const float total = totalDiskSpaceInGB();
    const double share = total > 0 ? (double(total) - double(free)) / double(total) : 0;
    m_usedSpace->setGeometry(0, 0, int(share * width()), height());
    m_textLabel->setText(spaceText(total, free));
    m_textLabel->setGeometry(rect());
    setAccessibleName(QString::fromUtf8("存储空间"));
    setAccessibleDescription(m_textLabel->text().trimmed());
}

// ---- box row

JRDownloadManagerCell::JRDownloadManagerCell(QWidget *parent)
    : QAbstractButton(parent)
    , m_iconView(new QLabel(this))
    , m_titleLabel(new QLabel(this))
{
    // StrongFocus lets Tab and clicks reach the row; paintEvent draws a stripe while it has focus.
    setFocusPolicy(Qt::StrongFocus);
    m_iconView->setScaledContents(true);
    // Clicks pass through the picture and the title to the button, so the row presses wherever it
    // is hit.
    m_iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setPixelSize(12);
    m_titleLabel->setFont(f);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString JRDownloadManagerCell::iconAddressFor(const QString &url)
{
    QString out = url;
    if (out.endsWith(QStringLiteral("_ios@1x.jpg")))
        out.replace(out.size() - 11, 11, QStringLiteral("_ios@3x.jpg"));
    else if (out.endsWith(QStringLiteral("_ios@2x.jpg")))
        out.replace(out.size() - 11, 11, QStringLiteral("_ios@3x.jpg"));
    return out;
}

// resizeEvent is called directly because pictureRect depends on the new pixmap's shape.
void JRDownloadManagerCell::setPicture(const QPixmap &picture)
{
    m_iconView->setPixmap(picture);
    resizeEvent(nullptr);
}

// Half the width by the height less the 6-pixel gap, in device pixels and rounded up. E.g. 400×80
// at ratio 2 gives 400×148.
QSize JRDownloadManagerCell::shownPicture() const
{
    const qreal dpr = devicePixelRatioF();
    if (width() <= 0 || height() <= 6)
        return {}; // not laid out yet: at most the screen
    return QSize(qCeil(width() / 2.0 * dpr), qCeil((height() - 6) * dpr));
}

// Width follows the picture's shape at the row's height, capped at half the row; with no pixmap it
// assumes 16:9. E.g. row 400×80 and picture 120×90: h is 74, so 74×120/90 ≈ 98.7, which is under
// 200; the rect starts at (0,6) and is about 99 by 74.
QRect JRDownloadManagerCell::pictureRect() const
{
    const qreal h = height() - 6, w = width();
    const QPixmap picture = m_iconView->pixmap();
    const QSizeF shape = picture.isNull() ? QSizeF(16, 9) : picture.deviceIndependentSize();
    const qreal pictureW = shape.height() > 0 ? qMin(w / 2, h * shape.width() / shape.height()) : w / 2;
    return QRectF(0, 6, pictureW, h).toRect();
}

// The model's iconURL is rewritten in place, so the shared box keeps the @3x address. The
// placeholder shows at once, and the loader is asked to decode at the shown size.
void JRDownloadManagerCell::setModel(const JRDownloadCourseBoxModelPtr &model)
{
    m_model = model;
    model->iconURL = iconAddressFor(model->iconURL);
    m_iconAddress = model->iconURL;
    setPicture(jr::pixmapNamed(QStringLiteral("consulting_a")));
    const QString address = m_iconAddress;
    // The loader may answer after the row widget is gone; the QPointer turns that answer into
    // nothing.
    QPointer<JRDownloadManagerCell> self(this);
    jr::ImageLoader::shared()->loadImage(QUrl(address), this, [self, address](const QImage &image, const QUrl &) {
        // The row may show another box by now.
        if (self && !image.isNull() && self->m_iconAddress == address)
            self->setPicture(QPixmap::fromImage(image));
    }, shownPicture());
    m_titleLabel->setText(model->className);
    // Lessons as a plain count; megabytes to one decimal, e.g. 12.345 shows "12.3M".
    m_countText = QString::number(model->courseCount);
    m_sizeText = QString::asprintf("%.1fM", model->courseSize);
    setAccessibleName(model->className);
    setAccessibleDescription(QString::fromUtf8("%1个视频，%2").arg(m_countText, m_sizeText));
    setToolTip(model->className);
    update();
}

void JRDownloadManagerCell::resizeEvent(QResizeEvent *)
{
    // Rows stand 6 points apart on the grey background. The picture keeps its shape:
    // stretched to half a wide row it would be a band.
    const qreal h = height() - 6, w = width();
    const QRect picture = pictureRect();
    m_iconView->setGeometry(picture);
    // The title starts 10 past the picture (QRect::right is one less than left plus width, hence
    // the +1) and fills the top half of the row, 5 below the gap.
    const qreal x = picture.right() + 1 + 10;
    m_titleLabel->setGeometry(QRectF(x, 6 + 5, w - x - 10, h / 2).toRect());
    update();
}

// The row is painted below the 6-pixel gap: grey while pressed, else white, with a 3-pixel blue
// stripe at the left while it has focus.
void JRDownloadManagerCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal h = height() - 6, w = width();
    p.fillRect(QRectF(0, 6, w, h), isDown() ? QColor(0xd9, 0xd9, 0xd9) : Qt::white);
    if (hasFocus())
        p.fillRect(QRectF(0, 6, 3, h), QColor(0x26, 0x60, 0xac));
    // Count and size share the text column's bottom quarter, half its width each, 5 above the
    // bottom. E.g. height 80: h is 74, the quarter is 18.5, count.y is 56.5 and the icons are
    // min(14, 18.5) = 14.
    const qreal x = pictureRect().right() + 1 + 10, titleW = w - x - 10;
    const QRectF count(x, 6 + h - 5 - h / 4, titleW / 2, h / 4);
    const QRectF size(count.right() + 1, count.y(), count.width(), count.height());
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(QColor(0x99, 0x99, 0x99));
    const QPixmap countIcon = jr::pixmapNamed(QStringLiteral("ic_down_filecount"));
    const QPixmap sizeIcon = jr::pixmapNamed(QStringLiteral("ic_down_filesize"));
    const qreal icon = qMin<qreal>(14, count.height());
    p.drawPixmap(QRectF(count.x(), count.center().y() - icon / 2, icon, icon), countIcon, countIcon.rect());
    p.drawText(count.adjusted(icon + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_countText);
    // A faint 1-pixel divider at the count half's right edge; the size icon sits 10 past it and
    // its text 4 past the icon.
    p.fillRect(QRectF(count.right(), count.y(), 1, count.height()), QColor(200, 200, 200, 128));
    p.drawPixmap(QRectF(size.x() + 10, size.center().y() - icon / 2, icon, icon), sizeIcon, sizeIcon.rect());
    p.drawText(size.adjusted(icon + 14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_sizeText);
}

// ---- screen

void JRDownloadManagerController::tellWhenRecordsAreSetAside()
{
    // Each notice builds a new parentless alert; the write-failure toast goes on no particular
    // view and stays for the result delay.
    jrSetDownloadDatabaseSetAsideNotice([] {
        auto *alert = new jr::AlertView(QStringLiteral("提 示"), kRecordsSetAsideText, QStringLiteral("确定"));
        alert->show();
    });
    jrSetDownloadRecordWriteFailedNotice(
        [] { JRHUDManager::totastOnView(nullptr, kRecordsNotWrittenText, JRHUDManager::kResultDelay); });
}

JRDownloadManagerController::JRDownloadManagerController(QWidget *parent)
    : JRBaseController(parent)
{
}

// Wires the list to m_boxes: numberOfRows reads their count, and cellForRow fills the widget the
// list hands back when it is a manager cell, else makes one. The disk bar is the list's 20-high
// header.
void JRDownloadManagerController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("#f0f0f0")));
    setPalette(pal);
    m_tableView = new JRDownloadListView(this);
    m_tableView->setAccessibleName(QString::fromUtf8("下载管理列表"));
    m_tableView->rowHeight = 80;
    m_tableView->didSelectRow = [this](int row) { didSelectRow(row); };
    m_spaceView = new JRSpaceView;
    m_tableView->setHeaderView(m_spaceView, 20);
    m_tableView->numberOfRows = [this] { return int(m_boxes.size()); };
    m_tableView->cellForRow = [this](int row, QWidget *reusable) -> QWidget * {
        auto *cell = qobject_cast<JRDownloadManagerCell *>(reusable);
        if (!cell)
            cell = new JRDownloadManagerCell;
        const JRDownloadCourseBoxModelPtr &box = m_boxes.at(row);
        // Sized as its row is first made: sizing every box read every lesson's file.
        if (!m_sized.contains(box.get())) {
            // The set is keyed by the box object's address and cleared on every reload, together
            // with the replacement of m_boxes, so each box read from the store is summed once.
            m_sized.insert(box.get());
            addSizeOnDisk(*box);
        }
        cell->setModel(box);
        return cell;
    };
    setupRightCleanItem();
    setTitle(QString::fromUtf8("下载管理"));
    m_emptyView = JRDownloadListView::newEmptyNotice(this);
    m_emptyView->setObjectName(QStringLiteral("downloadManagerEmpty"));
    m_emptyView->hide();
    m_tableView->setGeometry(rect());
    m_tableView->show(); // the screen may already be on screen when it loads
    // As a page of the online-study tab the screen gets no appearance calls: it follows
    // the download list itself while it is on screen.
    connect(JRDownloadChanges::instance(), &JRDownloadChanges::changed, this, [this] {
        // A burst of change notices becomes one reload on the next event-loop turn. A hidden
        // screen ignores them: its next showEvent reloads anyway.
        if (isVisible() && !m_reloadQueued) {
            m_reloadQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_reloadQueued = false;
                reloadBoxes();
            });
        }
    });
}

// Every show re-reads the store, and so does viewWillAppear; either one alone brings the list up
// to date.
void JRDownloadManagerController::showEvent(QShowEvent *event)
{
    JRBaseController::showEvent(event);
    reloadBoxes();
}

void JRDownloadManagerController::setupRightCleanItem()
{
    m_cleanButton = new QPushButton(QString::fromUtf8("清空"));
    m_cleanButton->setFixedSize(40, 44);
    m_cleanButton->setFlat(true);
    // While disabled, the label is a faded white, so the button stays in place but reads as off.
    m_cleanButton->setStyleSheet(QStringLiteral("QPushButton{color:white;background:transparent;border:none;}"
                                                "QPushButton:disabled{color:rgba(255,255,255,102);}"));
    m_cleanButton->setAccessibleName(QString::fromUtf8("清空"));
    m_cleanButton->setToolTip(QString::fromUtf8("清空所有下载"));
    connect(m_cleanButton, &QPushButton::clicked, this, &JRDownloadManagerController::cleanAll);
    navigationItem()->setRightBarButtonItem(m_cleanButton);
}

// The list fills the screen. The notice is inset 20 on the left, top and right, below the 20-high
// bar.
void JRDownloadManagerController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    if (m_tableView)
        m_tableView->setGeometry(rect());
    // Under the disk bar, where the rows would be.
    if (m_emptyView)
        m_emptyView->setGeometry(rect().adjusted(20, 20, -20, 0));
}

// Brings the navigation bar back without animation; viewWillDisappear hides it again, animated as
// asked.
void JRDownloadManagerController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    reloadBoxes();
}

void JRDownloadManagerController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}

// Null while there is no list or the row has no widget, being far off screen.
JRDownloadManagerCell *JRDownloadManagerController::cellAt(int row) const
{
    return m_tableView ? qobject_cast<JRDownloadManagerCell *>(m_tableView->rowAt(row)) : nullptr;
}

// Builds the view first, so m_tableView exists. The boxes are replaced before reloadData, which
// calls cellForRow and sizes the boxes on screen; the empty state is judged after that.
void JRDownloadManagerController::reloadBoxes()
{
    loadViewIfNeeded();
    m_boxes = JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels();
    m_sized.clear();
    m_tableView->reloadData();
    showWhetherEmpty();
    // The room the volume has follows what the list holds: files came, or a clearing freed them.
    if (m_spaceView)
        m_spaceView->refresh();
}

// Adds to whatever courseSize the store gave, in units of 1048576 bytes. E.g. one 100 MiB file and
// one 10 MiB .part add 110.
void JRDownloadManagerController::addSizeOnDisk(JRDownloadCourseBoxModel &box)
{
    for (const auto &record : JRDownloadCourseCacheTool::downloadDetailModelsWithClassId(box.classId)) {
        // 64-bit sizes; a lesson still downloading counts with what it has on disk.
        QFileInfo file(record->filePath());
        // A lesson without its file is looked for under the .part name; with neither it adds 0.
        if (!file.isFile())
            file = QFileInfo(record->filePath() + QStringLiteral(".part"));
        const qint64 bytes = file.isFile() ? file.size() : 0;
        box.courseSize += double(bytes) / 1048576.0;
    }
}

// orphanedFiles is scanned on each call, so 清空 stays on while stray files remain after the last
// box is gone.
void JRDownloadManagerController::showWhetherEmpty()
{
    // Nothing listed says so; 清空 is off, out of the way of the keys too, while it has
    // nothing to clear (files no record names still count).
    if (!m_emptyView)
        return;
    const bool empty = m_boxes.isEmpty();
    // The geometry is set here as well as in resizeEvent, so the notice stands in place even when
    // no resize followed its creation.
    m_emptyView->setGeometry(rect().adjusted(20, 20, -20, 0));
    m_emptyView->setVisible(empty);
    if (empty)
        m_emptyView->raise();
    const bool cleanable = !empty || !JRDownloadCourseCacheTool::orphanedFiles().isEmpty();
    m_cleanButton->setEnabled(cleanable);
    // NoFocus takes the disabled button out of the Tab order as well as the click.
    m_cleanButton->setFocusPolicy(cleanable ? Qt::StrongFocus : Qt::NoFocus);
}

// Rows outside m_boxes are ignored. The detail screen goes on the app-wide navigation stack, else
// on this screen's own; with neither it is deleted, because nothing else holds it.
void JRDownloadManagerController::didSelectRow(int row)
{
    if (row < 0 || row >= m_boxes.size())
        return;
    auto *detail = new JRDownloadDetailController;
    detail->setDownloadManagerModel(m_boxes.at(row));
    if (auto *nav = JRAppContext::navigationController())
        nav->pushViewController(detail, true);
    else if (auto *own = navigationController())
        own->pushViewController(detail, true);
    else
        delete detail;
}

// Nothing to clear, no question asked.
void JRDownloadManagerController::cleanAll()
{
    // Files that no record names any more (records set aside) are the user's to clear too.
    if (m_boxes.isEmpty() && JRDownloadCourseCacheTool::orphanedFiles().isEmpty())
        return;
    // The answer can come after this screen is gone; the QPointer makes the callback do nothing
    // then.
    QPointer<JRDownloadManagerController> self(this);
    (new jr::AlertView(QString(), QString::fromUtf8("是否清空所有已下载的视频？"), QString::fromUtf8("不清空"),
                       {QString::fromUtf8("清空")}, [self](jr::AlertView *, int index) {
                           // Only index 1, the 清空 button, goes on.
                           if (index != 1 || !self)
                               return;
                           // Every box with its lessons goes, or none: a box is never left
                           // counting lessons that went.
                           bool removed = true;
                           {
                               // With `removed &&`, the first failed step skips every later
                               // removal and the commit.
                               JRDownloadTransaction together;
                               for (const auto &box : self->m_boxes)
                                   removed = removed
                                             && JRDownloadCourseCacheTool::removeDownloadWithCourseBoxId(box->classId);
                               removed = removed && JRDownloadCourseBoxCacheTool::removeAll() && together.commit();
                           }
                           // On failure the list is re-read from the store and shows what is still
                           // there; no files are touched.
                           if (!removed) {
                               self->reloadBoxes();
                               return;
                           }
                           // Files go only after the records' removal was committed.
                           JRDownloadCourseCacheTool::removeOrphanedFiles();
                           // The list is emptied here without reading the store again.
                           self->m_boxes.clear();
                           self->m_tableView->reloadData();
                           self->showWhetherEmpty();
                           if (self->m_spaceView)
                               self->m_spaceView->refresh();
                           // The keys were on 清空, now off: the words that say the list
                           // is empty, read where the rows were.
                           if (self->m_emptyView->isVisible())
                               self->m_emptyView->setFocus(Qt::OtherFocusReason);
                       }))
        ->show();
}
