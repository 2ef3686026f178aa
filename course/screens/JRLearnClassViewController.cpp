#include "course/screens/JRLearnClassViewController.h"

#include "course/core/JRCourseManger.h"
#include "course/core/JRLearningManger.h"
#include "course/screens/CourseHooks.h"
#include "net/JRReachabilityManger.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/core/JRColor.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRImagesRepository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

namespace {
constexpr int kInset = 10;
constexpr int kCardHeight = 100;
constexpr int kLineSpacing = 8;
constexpr int kHeaderHeight = 30;
const QString kNoClassText = QString::fromUtf8("该系列还不存在课件班");

QFont yaHei(int px)
{
    QFont f(QStringLiteral("MicrosoftYaHei"));
    f.setPixelSize(px);
    return f;
}
} // namespace

// ---- card -----------------------------------------------------------------------

JRLearnMenuCell::JRLearnMenuCell(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void JRLearnMenuCell::updatCellWithCourseItem(const JRLearningClassCourseInfoItemPtr &item)
{
    m_item = item;
    m_picture = QPixmap();
    m_placeholder = JRImagesRepository::sharedInstance().defaultLearnUtinImage(item ? item->imageUnit() : QString());
    const QString name = item ? item->className() : QString();
    setAccessibleName(name);
    setToolTip(name);
    const quint64 ticket = ++m_loadTicket;
    const QUrl url(item ? item->classImageUrl() : QString());
    if (item && url.isValid() && !url.isEmpty()) {
        QPointer<JRLearnMenuCell> self(this);
        jr::ImageLoader::shared()->loadImage(url, this, [self, ticket](const QImage &image, const QUrl &) {
            // A late picture never replaces the one of a newer class.
            if (!self || ticket != self->m_loadTicket || image.isNull())
                return;
            self->m_picture = QPixmap::fromImage(image);
            self->update();
        });
    }
    update();
}

qreal JRLearnMenuCell::classInfolableHight() const
{
    const QFontMetricsF fm(yaHei(12));
    const QString name = m_item ? m_item->className() : QString();
    return fm.boundingRect(QRectF(0, 0, qMax(1, width() - 8), 1000), Qt::TextWordWrap, name).height();
}

void JRLearnMenuCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF r = rect();
    // A pressed card grows a little, as a highlight.
    if (isDown()) {
        p.translate(r.center());
        p.scale(1.05, 1.05);
        p.translate(-r.center());
    }
    p.setClipRect(r);
    const QPixmap shown = !m_picture.isNull() ? m_picture : QPixmap::fromImage(m_placeholder);
    if (!shown.isNull()) {
        const QSizeF s = QSizeF(shown.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), shown, QRectF(shown.rect()));
    } else {
        p.fillRect(r, colorWithHexString(QStringLiteral("5b7fb8")));
    }
    const qreal h = qMin(classInfolableHight(), r.height() - 5);
    const QRectF band(0, r.height() - h - 5, r.width(), h + 5);
    p.fillRect(band, QColor(0, 0, 0, 102));
    p.setFont(yaHei(12));
    p.setPen(Qt::white);
    const QString name = m_item ? m_item->className() : QString();
    const QFontMetrics fm(yaHei(12));
    p.drawText(band.adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               h >= r.height() - 5 ? fm.elidedText(name, Qt::ElideRight, int(band.width() * 3)) : name);
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 2, Qt::DotLine));
        p.drawRect(r.adjusted(1, 1, -1, -1));
    }
}

// ---- header ---------------------------------------------------------------------

JRLearnOnlineHeaderView::JRLearnOnlineHeaderView(QWidget *parent) : QWidget(parent)
{
    m_icon = new QLabel(this);
    m_icon->setPixmap(jr::pixmapNamed(QStringLiteral("categoryHeader")).scaled(16, 16, Qt::KeepAspectRatio,
                                                                               Qt::SmoothTransformation));
    m_categoryLable = new QLabel(this);
    m_categoryLable->setFont(yaHei(16));
    m_categoryLable->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
    m_validLable = new QLabel(this);
    m_validLable->setFont(yaHei(13));
    m_validLable->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_validLable->setStyleSheet(QStringLiteral("color: #999999; background: transparent;"));
}

void JRLearnOnlineHeaderView::setPackage(const QString &name, const QString &validateDate)
{
    m_categoryLable->setProperty("fullText", name);
    m_categoryLable->setToolTip(name);
    m_categoryLable->setAccessibleName(name);
    m_validLable->setText(QString::fromUtf8("有效期:") + validateDate);
    m_validLable->setAccessibleName(m_validLable->text());
    setAccessibleName(name);
    setAccessibleDescription(m_validLable->text());
    resizeEvent(nullptr);
}

void JRLearnOnlineHeaderView::resizeEvent(QResizeEvent *)
{
    const int w = width(), h = height();
    m_icon->setGeometry(10, 12, 16, 16);
    // The date keeps its whole text; the name gives way and is cut in the middle.
    const int validWidth = qMax(120, QFontMetrics(m_validLable->font()).horizontalAdvance(m_validLable->text()) + 4);
    m_validLable->setGeometry(w - 10 - validWidth, 12, validWidth, h - 15);
    const int nameWidth = qMax(40, w - 34 - validWidth - 20);
    m_categoryLable->setGeometry(34, 10, nameWidth, h - 10);
    const QString full = m_categoryLable->property("fullText").toString();
    m_categoryLable->setText(QFontMetrics(m_categoryLable->font()).elidedText(full, Qt::ElideMiddle, nameWidth));
}

// ---- grid -----------------------------------------------------------------------

JRLearnClassViewController::JRLearnClassViewController(QWidget *parent) : jr::ViewController(parent)
{
    jr::NotificationCenter::defaultCenter().addObserver(this, jr::kUserChangeNotification,
                                                         [this](const jr::Notification &) { userChange(); });
}

QSizeF JRLearnClassViewController::cardSizeOfType(int sizeType, qreal gridWidth)
{
    const qreal scale = qMax<qreal>(1.0, (gridWidth - 2 * kInset) / 300.0);
    const qreal w = sizeType == 2 ? 145 : sizeType == 3 ? 96.5 : 300;
    return QSizeF(w * scale, kCardHeight);
}

void JRLearnClassViewController::viewDidLoad()
{
    jr::ViewController::viewDidLoad();
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_collectionView = new jr::RefreshableListView(this);
    m_collectionView->setUniformItemSizes(false);
    m_collectionView->setModel(&m_rows);
    m_collectionView->setSelectionMode(QAbstractItemView::NoSelection);
    m_collectionView->setFocusPolicy(Qt::NoFocus);
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows are built for the viewport's width: a scroll bar that came and went
    // would narrow it under cards already laid out.
    m_collectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_collectionView->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_collectionView->viewport()->setAutoFillBackground(false);
    m_collectionView->setAccessibleName(QString::fromUtf8("我的课程"));
    box->addWidget(m_collectionView);

    // Kept on the grid's viewport, hidden until a message shows.
    m_messageLable = new QLabel(kNoNetworkText, m_collectionView->viewport());
    m_messageLable->hide();
    m_messageLable->setStyleSheet(QStringLiteral("color: #383838; background: transparent;"));
    m_messageLable->setAccessibleName(kNoNetworkText);
    m_messageLable->adjustSize();

    QPointer<JRLearnClassViewController> weak(this);
    m_collectionView->addPullToRefreshWithActionHandler([weak] {
        if (!weak)
            return;
        weak->m_messageLable->hide();
        weak->loadDataSource();
    });
}

void JRLearnClassViewController::viewWillAppear(bool animated)
{
    jr::ViewController::viewWillAppear(animated);
    if (JRLearningManger::sharedInstance().learnningInfoCount() <= 0)
        m_collectionView->triggerPullToRefresh();
}

void JRLearnClassViewController::loadDataSource()
{
    if (!JRReachabilityManger::sharedInstance()->hasNetWork()) {
        m_collectionView->stopAnimating();
        showMessageLable(kNoNetworkText);
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        return;
    }
    QPointer<JRLearnClassViewController> self(this);
    JRLearningManger::sharedInstance().getLearningInfoWithItem(0, [self](const jr::course::Result &) {
        if (!self)
            return;
        self->m_collectionView->stopAnimating();
        self->reloadGrid();
        if (self->m_refreshCategoryBlock)
            self->m_refreshCategoryBlock();
        if (JRLearningManger::sharedInstance().learnningInfoCount() > 0) {
            self->m_messageLable->hide();
        } else {
            self->showMessageLable(kNoPackageText);
        }
    });
}

void JRLearnClassViewController::showMessageLable(const QString &text)
{
    m_messageLable->setText(text);
    m_messageLable->setAccessibleName(text);
    m_messageLable->adjustSize();
    QWidget *host = m_collectionView->viewport();
    m_messageLable->move((host->width() - m_messageLable->width()) / 2,
                         qMax(20, host->height() / 2 - 150 - m_messageLable->height() / 2));
    m_messageLable->show();
    m_messageLable->raise();
}

bool JRLearnClassViewController::isMessageShown() const
{
    return m_messageLable && !m_messageLable->isHidden();
}

void JRLearnClassViewController::resizeEvent(QResizeEvent *event)
{
    jr::ViewController::resizeEvent(event);
    if (m_collectionView && std::abs(m_collectionView->viewport()->width() - m_builtWidth) > 2
        && JRLearningManger::sharedInstance().learnningInfoCount() > 0)
        reloadGrid();
}

void JRLearnClassViewController::reloadGrid()
{
    JRLearningManger &manager = JRLearningManger::sharedInstance();
    m_rows.clear();
    m_cards.clear();
    m_headers.clear();
    m_sectionHeaderRow.clear();
    const int width = qMax(320, m_collectionView->viewport()->width());
    m_builtWidth = m_collectionView->viewport()->width();
    const auto &packages = manager.packages();

    auto addRow = [this](int height) {
        auto *item = new QStandardItem;
        item->setSizeHint(QSize(10, height));
        item->setFlags(Qt::ItemIsEnabled);
        m_rows.appendRow(item);
        return m_rows.indexFromItem(item);
    };

    for (int s = 0; s < packages.size(); ++s) {
        const JRLearningClassItemPtr &package = packages.at(s);
        const QModelIndex headerIndex = addRow(kHeaderHeight + kInset);
        m_sectionHeaderRow << headerIndex.row();
        auto *headerHost = new QWidget;
        auto *header = new JRLearnOnlineHeaderView(headerHost);
        header->setGeometry(0, kInset, width, kHeaderHeight);
        header->setPackage(package->ProductName(), package->ValidateDate());
        m_headers << header;
        m_collectionView->setIndexWidget(headerIndex, headerHost);

        // The cards of the package, line by line: one, two or three to a line.
        const auto &classes = package->learningClassCourses();
        const int n = int(classes.size());
        const int cardCount = qMax(1, n);
        int r = 0;
        while (r < cardCount) {
            const int type = manager.sizeTypeOfIndexPath(s, r);
            const int perLine = type == 3 ? 3 : type == 2 ? 2 : 1;
            const bool lastLine = r + perLine >= cardCount;
            const QModelIndex lineIndex = addRow(kCardHeight + (lastLine ? kInset : kLineSpacing));
            auto *line = new QWidget;
            qreal x = kInset;
            for (int k = 0; k < perLine && r < cardCount; ++k, ++r) {
                JRLearningClassCourseInfoItemPtr cls;
                if (n == 0) {
                    cls = std::make_shared<JRLearningClassCourseInfoItem>();
                    cls->setClassName(kNoClassText);
                    cls->setImageUnit(QStringLiteral("_1"));
                } else {
                    cls = classes.at(r);
                    // The data keep the rewritten address, so a course manager made later carries it.
                    cls->setClassImageUrl(JRLearningManger::pictureAddressForType(cls->classImageUrl(), type));
                    cls->setImageUnit(JRLearningManger::imageUnitOfType(type));
                }
                auto *card = new JRLearnMenuCell(line);
                const QSizeF size = cardSizeOfType(type, width);
                card->setGeometry(QRectF(QPointF(x, 0), size).toRect());
                x += size.width() + 5;
                card->updatCellWithCourseItem(cls);
                card->setAccessibleDescription(package->ProductName());
                const int section = s, row = r;
                QPointer<JRLearnClassViewController> self(this);
                connect(card, &QAbstractButton::clicked, this, [self, section, row] {
                    if (self)
                        self->didSelectItem(section, row);
                });
                m_cards.insert({s, r}, card);
            }
            m_collectionView->setIndexWidget(lineIndex, line);
        }
    }
}

JRLearnMenuCell *JRLearnClassViewController::cardAt(int section, int row) const
{
    return m_cards.value({section, row});
}

JRLearnOnlineHeaderView *JRLearnClassViewController::headerAt(int section) const
{
    return section >= 0 && section < m_headers.size() ? m_headers.at(section).data() : nullptr;
}

void JRLearnClassViewController::categoryCurrentRow(int row)
{
    if (row < 0 || row >= m_sectionHeaderRow.size())
        return;
    m_collectionView->scrollTo(m_rows.index(m_sectionHeaderRow.at(row), 0), QAbstractItemView::PositionAtTop);
}

void JRLearnClassViewController::userChange()
{
    JRLearningManger::sharedInstance().clearLearnningInfoData();
    if (m_collectionView)
        reloadGrid();
}

void JRLearnClassViewController::didSelectItem(int section, int row)
{
    JRHUDManager::sharedInstance()->progressHUDOnView(this, nullptr, 0, QString::fromUtf8("正在加载.."), QString());
    QPointer<JRLearnClassViewController> self(this);
    QTimer::singleShot(200, this, [self, section, row] {
        if (self)
            self->openCard(section, row);
    });
}

void JRLearnClassViewController::openCard(int section, int row)
{
    const auto &packages = JRLearningManger::sharedInstance().packages();
    if (section < 0 || section >= packages.size()) {
        JRHUDManager::sharedInstance()->progressHUDDismiss();
        return;
    }
    const JRLearningClassItemPtr package = packages.at(section);
    const auto &classes = package->learningClassCourses();
    if (classes.isEmpty()) {
        JRHUDManager::sharedInstance()->progressHUDDismiss();
        JRHUDManager::totastOnView(this, kNoClassText);
        return;
    }
    const JRLearningClassCourseInfoItemPtr cls = classes.at(qBound(0, row, int(classes.size()) - 1));
    auto manager = std::make_shared<JRCourseManger>();
    manager->setClassId(cls->classId());
    manager->setOrgCode(package->OrgCode());
    manager->setPackageId(package->ProductId());
    manager->setClassName(cls->className());
    manager->setClassImageUrl(cls->classImageUrl());
    setEnabled(false);
    QPointer<JRLearnClassViewController> self(this);
    manager->getCourseListsWithReturnBlock([self, manager](const jr::course::Result &result) {
        JRHUDManager::sharedInstance()->progressHUDDismiss();
        if (!self)
            return;
        self->setEnabled(true);
        if (!jr::course::isSuccess(result)) {
            JRHUDManager::totastOnView(self, jr::course::displayText(result, QString::fromUtf8("获取课件失败！")));
            return;
        }
        JRCourseItemPtr lesson;
        for (int i = 0; i < int(manager->numbersOfInfoCount()); ++i) {
            const JRCourseItemPtr candidate = manager->getConsultingItemWithIndex(i);
            if (candidate && candidate->isPlayable()) {
                lesson = candidate;
                break;
            }
        }
        if (!lesson) {
            JRHUDManager::sharedInstance()->showHUDOnViewErrorTitle(self, QString::fromUtf8("哎呀~该课件包所有课程都已过期"),
                                                                    [] {});
            return;
        }
        lesson->setIsStudy(QStringLiteral("2"));
        JRVideoOpenRequest request;
        request.type = JRVideoOpenRequest::Lesson;
        request.courseManager = manager;
        request.learnningOnlineCourseItem = lesson;
        request.videoLocalPath = jr::course::localLessonFile(lesson->CourseId());
        jr::course::openVideo(request);
    });
}
