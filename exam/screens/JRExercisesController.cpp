/*
 * Builds the exercise menu and the screens it reaches. The menu's five buttons sit in two columns.
 * Three of them act: one pushes the sample paper list, and two pass a road to JRPaperHandOverHooks
 * through handOver; the other two have no action. The paper list shows ten fixed rows, and a tap
 * opens the archived topics of test_submit.txt as a result, or else an exercise without a paper.
 * The left drawer's category panel lists two required choices, and tapping either one pushes an
 * empty product screen. Every screen here shows the navigation bar while it appears and hides it
 * again on leaving.
 */
#include "exam/screens/JRExercisesController.h"

#include "exam/core/JRQuestionArchive.h"
#include "exam/screens/JRExamMenuCell.h"
#include "exam/screens/JRPaperHandOver.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/widgets/DrawerController.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/RefreshableListView.h"
#include "settings/screens/JRMoreController.h"
#include "ui/core/JRColor.h"
#include "ui/core/JRFileManage.h"
#include "ui/views/JRButtonStyles.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

namespace {
QFont yaHei(int px)
{
    QFont f(QStringLiteral("MicrosoftYaHei"));
    f.setPixelSize(px);
    return f;
}

void showBar(jr::ViewController *screen, bool shown)
{
    // The hidden flag is also passed as the second argument, so showing and hiding the bar always
    // pass opposite values for it.
    if (auto *nav = screen->navigationController())
        nav->setNavigationBarHidden(!shown, !shown);
}

void handOver(jr::ViewController *from, JRPaperHandOver::Road road, const QList<QuestionsPtr> &topics = {})
{
    // The hand-over carries the road, the source screen, the app's navigation controller and any
    // topics. The hooks decide what opens.
    JRPaperHandOver h;
    h.road = road;
    h.from = from;
    h.navigation = JRAppContext::navigationController();
    h.allTopics = topics;
    JRPaperHandOverHooks::open(h);
}
} // namespace

// ---- JRExercisesController --------------------------------------------------

JRExercisesController::JRExercisesController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QStringLiteral("我的习题"));
}

void JRExercisesController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    jr::navitem::setLeftItemWithEmpty(navigationItem());
    jr::navitem::setRightItemWithEmpty(navigationItem());
    auto make = [this](const QString &title, void (JRExercisesController::*action)()) {
        auto *b = new QPushButton(title, this);
        JRButtonStyle::userStyle(b);
        b->setAccessibleName(title);
        b->resize(100, 100);
        // Buttons made with a null action get no click connection, so "我的错题" and "我的收藏" do nothing
        // when pressed.
        if (action)
            connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    m_shijuan = make(QStringLiteral("模拟考试"), &JRExercisesController::JumpExaminationPaper);
    m_meiriyilian = make(QStringLiteral("每日一练习"), &JRExercisesController::JumpExamination_meiriyilian);
    m_suitabflianxi = make(QStringLiteral("随堂练习"), &JRExercisesController::JumpExamination_suiTang);
    m_wodecuoti = make(QStringLiteral("我的错题"), nullptr);
    m_wodeshoucang = make(QStringLiteral("我的收藏"), nullptr);
}

void JRExercisesController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    // A resize can arrive before viewDidLoad has made the buttons, and then nothing is placed.
    if (!m_shijuan)
        return;
    const int w = width();
    // The grid uses 100-square buttons 40 from either side, with rows 130 apart. For width 375,
    // the right column sits at x 235 and the rows at y 10, 140 and 270.
    m_shijuan->move(40, 10);
    m_meiriyilian->move(w - 140, 10);
    m_suitabflianxi->move(40, 140);
    m_wodecuoti->move(w - 140, 140);
    m_wodeshoucang->move(40, 270);
}

void JRExercisesController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    showBar(this, true);
    setupLeftItem();
    setupRightItem();
}

void JRExercisesController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    showBar(this, false);
}

void JRExercisesController::setupLeftItem()
{
    // Each call builds a new category panel for the left drawer, and viewWillAppear calls this on
    // every appearance.
    addLeftSidebarViewController(new JRExercisesCategory);
    jr::navitem::setLeftItemWithImage(navigationItem(), this, [this] { leftSideButtonClicked(); },
                                      QStringLiteral("zx_a"), QStringLiteral("选择练习"));
}

void JRExercisesController::setupRightItem()
{
    JRMoreController::installAsRightDrawer(this);
}

void JRExercisesController::JumpExaminationPaper()
{
    // The list goes on the app's outer stack rather than this tab's own stack.
    JRAppContext::pushOnOuterStack(new JRExamViewController, true);
}

void JRExercisesController::JumpExamination_meiriyilian()
{
    handOver(this, JRPaperHandOver::Road::DailyExercise);
}

void JRExercisesController::JumpExamination_suiTang()
{
    handOver(this, JRPaperHandOver::Road::ExerciseWithoutPaper);
}

// ---- JRExamViewController -----------------------------------------------------

JRExamViewController::JRExamViewController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QStringLiteral("试卷"));
}

QString JRExamViewController::testSubmitPath()
{
    return QDir(JRFileManage::documentsDirectory()).filePath(QStringLiteral("test_submit.txt"));
}

QList<QuestionsPtr> JRExamViewController::archivedTopics()
{
    // An absent file gives no topics without any attempt to read.
    if (!QFileInfo::exists(testSubmitPath()))
        return {};
    return JRQuestionArchive::unarchiveTopics(jr::KeyedArchiver::unarchiveObjectWithFile(testSubmitPath()));
}

void JRExamViewController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    m_examTableView = new jr::RefreshableListView(this);
    m_examTableView->setObjectName(QStringLiteral("sampleExamTable"));
    m_examTableView->setAccessibleName(QStringLiteral("试卷列表"));
    m_examTableView->setFrameShape(QFrame::NoFrame);
    m_model = new JRExamListModel(this);
    QList<JRExamCellItemPtr> rows;
    // All kRows rows hold the same sample values until something replaces them.
    for (int i = 0; i < kRows; ++i) {
        // What a row shows before it is given a paper.
        auto item = std::make_shared<JRExamCellItem>();
        item->socre = QStringLiteral("80");
        item->PaperName = QStringLiteral("稳赚不赔钱的秘诀");
        item->PaperCrateDate = QStringLiteral("2014/7/9");
        item->TotalCount = QStringLiteral("800");
        item->color = JRExamCellItem::notAnsweredColor();
        rows.append(item);
    }
    m_model->setItems(rows);
    m_examTableView->setModel(m_model);
    m_examTableView->setItemDelegate(new JRExamMenuCell(m_examTableView));
    // The refresh and paging handlers finish synchronously, so the spinner stops right after each
    // one.
    m_examTableView->addPullToRefreshWithActionHandler([this] {
        refreshData();
        m_examTableView->stopAnimating();
    });
    m_examTableView->addInfiniteScrollingWithActionHandler([this] {
        infiniteScrolling();
        m_examTableView->stopAnimating();
    });
    connect(m_examTableView, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { didSelectRow(i.row()); });
    connect(m_examTableView, &QAbstractItemView::activated, this, [this](const QModelIndex &i) {
        // Activation can also follow a mouse press. Honouring it only with no button held lets
        // keyboard activation open a row without a click opening it twice.
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            didSelectRow(i.row());
    });
    loadData();
}

void JRExamViewController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    if (m_examTableView)
        m_examTableView->setGeometry(rect());
}

void JRExamViewController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    showBar(this, true);
    // This class has no setupLeftItem of its own, so the base class's version runs.
    JRBaseController::setupLeftItem();
    setupRightItem();
}

void JRExamViewController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    showBar(this, false);
}

void JRExamViewController::setupRightItem()
{
    JRMoreController::installAsRightDrawer(this);
}

void JRExamViewController::didSelectRow(int)
{
    // Clearing the selection keeps the tapped row from staying highlighted.
    m_examTableView->clearSelection();
    // The row index is ignored, so every row leads to the same screen.
    const QList<QuestionsPtr> topics = archivedTopics();
    // Every tap scores the archived topics afresh on the result screen.
    if (!topics.isEmpty())
        handOver(this, JRPaperHandOver::Road::ArchivedResult, topics);
    else
        handOver(this, JRPaperHandOver::Road::ExerciseWithoutPaper);
}

// ---- JRExercisesCategory ------------------------------------------------------

JRExercisesCategory::JRExercisesCategory(QWidget *parent) : jr::ViewController(parent)
{
    // The view is requested at construction, because cellAt and the other accessors return null
    // until viewDidLoad has built the widgets.
    loadViewIfNeeded();
}

void JRExercisesCategory::viewDidLoad()
{
    jr::ViewController::viewDidLoad();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorWithHexString(QStringLiteral("021223")));
    setPalette(pal);

    m_header = new QLabel(QStringLiteral("选择你的练习\n"), this);
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setWordWrap(true);
    m_header->setFont(yaHei(20));
    m_header->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_header->setAccessibleName(QStringLiteral("选择你的练习"));

    m_categoryTableView = new QListWidget(this);
    m_categoryTableView->setFrameShape(QFrame::NoFrame);
    m_categoryTableView->setStyleSheet(QStringLiteral("QListWidget{background: transparent;}"));
    m_categoryTableView->setAccessibleName(QStringLiteral("练习类别"));
    // Both rows get a cell widget whose labels ignore the mouse, so a tap reaches the list row
    // under it.
    for (const QString &title : {QStringLiteral("选择专业"), QStringLiteral("选择学科")}) {
        auto *item = new QListWidgetItem(m_categoryTableView);
        item->setSizeHint(QSize(0, 45));
        item->setData(Qt::AccessibleTextRole, title);
        item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("必填"));
        auto *cell = new JRExercisesCategoryCell;
        cell->classLable()->setText(title);
        cell->contentLable()->setText(QStringLiteral("＊必填　"));
        m_categoryTableView->setItemWidget(item, cell);
    }
    connect(m_categoryTableView, &QListWidget::itemClicked, this, [](QListWidgetItem *) {
        // Either row pushes a new, empty product screen, whichever category it names.
        JRAppContext::pushOnOuterStack(new JRProduct_ExercisesController, true);
    });
    connect(m_categoryTableView, &QListWidget::itemActivated, this, [](QListWidgetItem *) {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            JRAppContext::pushOnOuterStack(new JRProduct_ExercisesController, true);
    });

    m_start = new QPushButton(QStringLiteral("开始练习"), this);
    JRButtonStyle::infoStyle(m_start);
    m_start->setAccessibleName(QStringLiteral("开始练习"));
    connect(m_start, &QPushButton::clicked, this, &JRExercisesCategory::startToPractice);
}

JRExercisesCategoryCell *JRExercisesCategory::cellAt(int row) const
{
    QListWidgetItem *item = m_categoryTableView ? m_categoryTableView->item(row) : nullptr;
    // This gives null for a row outside 0–1 or before the list exists.
    return item ? qobject_cast<JRExercisesCategoryCell *>(m_categoryTableView->itemWidget(item)) : nullptr;
}

JRExercisesCategoryCell::JRExercisesCategoryCell(QWidget *parent) : QWidget(parent)
{
    setObjectName(kReuseIdentifier);
    setAttribute(Qt::WA_TransparentForMouseEvents); // the list's row takes the taps
    m_classLable = new QLabel(this);
    m_classLable->setFont(yaHei(18));
    m_classLable->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_contentLable = new QLabel(this);
    m_contentLable->setFont(yaHei(16));
    m_contentLable->setStyleSheet(QStringLiteral("color: #a9a9a9; background: transparent;"));
    m_accessory = new QLabel(this);
    m_accessory->setPixmap(jr::pixmapNamed(QStringLiteral("accessory_a.png")));
    m_accessory->setScaledContents(true);
    m_accessory->setStyleSheet(QStringLiteral("background: transparent;"));
}

void JRExercisesCategoryCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int h = height();
    // The title spans x 15–95 and the mark x 105–255. For a 45-high row, the 8×14 arrow's top
    // lands at (45 − 14) / 2 = 15.
    m_classLable->setGeometry(15, 0, 80, h);
    m_contentLable->setGeometry(m_classLable->x() + m_classLable->width() + 10, 0, 150, h);
    // The accessory sits where a table row keeps it: 15 from the right end, centred.
    m_accessory->setGeometry(width() - 15 - 8, (h - 14) / 2, 8, 14);
}

void JRExercisesCategoryCell::paintEvent(QPaintEvent *)
{
    // The row's bottom line, 0.5 high, 5 in from either end.
    QPainter p(this);
    p.fillRect(QRectF(5, height() - 0.5, width() - 10, 0.5), colorWithHexString(QStringLiteral("384753")));
}

void JRExercisesCategory::resizeEvent(QResizeEvent *event)
{
    jr::ViewController::resizeEvent(event);
    // Worked for height 600: the header takes 0–100, the list 100–500, and the button y = min(500,
    // 550) = 500. At height 250, tableHeight is the minimum of 200, so the list is 100 high and
    // the button sits at 200.
    const int tableHeight = std::max(200, height() - 100);
    m_header->setGeometry(0, 0, width(), 100);
    m_categoryTableView->setGeometry(0, 100, width(), std::max(0, tableHeight - 100));
    // The button is at most 230 wide, with 15 kept on either side.
    m_start->setGeometry(15, std::min(tableHeight, height() - 50), std::min(230, width() - 30), 45);
}

void JRExercisesCategory::startToPractice()
{
    // The panel is open when its button can be pressed: toggling closes it.
    if (auto *drawer = JRBaseController::drawerController())
        drawer->toggleDrawerSide(jr::DrawerController::SideLeft, true);
}

// ---- JRProduct_ExercisesController ---------------------------------------------

void JRProduct_ExercisesController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    // The product screen shows the bar while visible and hides it again on leaving, like the other
    // screens here.
    showBar(this, true);
}

void JRProduct_ExercisesController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    showBar(this, false);
}
