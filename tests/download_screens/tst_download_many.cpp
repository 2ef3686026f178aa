// 下载管理 and a box's lessons for a user with ten thousand downloaded lessons: every
// step (a page, a key, a deletion, a reload) makes and fills only the rows on screen,
// wherever the list stands, so row 10,000 costs what row 10 does.
#include "account/core/JRCenterInfo.h"
#include "download/core/JRDownloadStores.h"
#include "download/core/ZSShareDownloadOperation.h"
#include "download/screens/JRDownloadDetailCell.h"
#include "download/screens/JRDownloadDetailController.h"
#include "download/screens/JRDownloadListView.h"
#include "download/screens/JRDownloadManagerController.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "ui/widgets/JRAppContext.h"

#include "tests/download_screens/DownloadRecords.h"
#include "tests/support/PlantedDatabase.h"
#include "tests/support/TestIsolation.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QtTest>

namespace {

constexpr int kRows = 10000;
// A page of rows with a few on either side, and some kept for reuse: far below kRows.
constexpr int kMostWidgets = 40;

// The database as the app leaves it for a user with many lessons: its own tables, made
// by the app, filled in bulk. `boxes` boxes share the lessons evenly.
void plantLessons(int boxes)
{
    JRDownloadPaths::ensureDownloadsDirectory();
    addBox(QStringLiteral("seed"), 1);
    QVERIFY(JRDownloadCourseCacheTool::addDownloadDetailModel(record(QStringLiteral("seed"), QStringLiteral("seed"), 0)));
    QVERIFY(JRDownloadCourseBoxCacheTool::removeDownloadMangerModelWithClassId(QStringLiteral("seed")));
    QVERIFY(JRDownloadCourseCacheTool::removeDownloadWithCourseBoxId(QStringLiteral("seed")));
    jrCloseDownloadDatabase();
    const QString numbers =
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ").arg(kRows);
    const int perBox = kRows / boxes;
    jr::test::plantDatabase(
        jrDownloadDatabasePath(),
        {QStringLiteral("begin"),
         QStringLiteral("insert into t_course (courseId, courseName, videoId, filePath, downloadState, documentByte, "
                        "downloadedByte) ")
             + numbers + QStringLiteral("select 'L' || i, '第' || i || '讲 基金概述', 'v' || i, 'l' || i || '.pcm', 0, 0, 0 from n"),
         QStringLiteral("insert into t_courseIDAndCourseBoxID (courseId, courseBoxId, userId) ") + numbers
             + QStringLiteral("select 'L' || i, 'B' || ((i - 1) / %1 + 1), '1001' from n").arg(perBox),
         QStringLiteral("insert into t_courseBox (courseBoxId, iconURL, className, courseCount, courseSize, userId, "
                        "publishDate) ")
             + numbers
             + QStringLiteral("select 'B' || i, '', '班级' || i, %1, 0, '1001', '' from n where i <= %2").arg(perBox).arg(boxes),
         QStringLiteral("commit")});
}

// The row widgets the list holds, shown or kept for reuse.
template<typename Row>
int rowWidgets(JRDownloadListView *list)
{
    return int(list->findChildren<Row *>().size());
}

QString spokenName(QWidget *w)
{
    QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Counts the rows the list fills from now on.
struct FillCount {
    int calls = 0;
    QPointer<JRDownloadListView> list;
    std::function<QWidget *(int, QWidget *)> inner;
    explicit FillCount(JRDownloadListView *counted)
        : list(counted)
        , inner(counted->cellForRow)
    {
        counted->cellForRow = [this](int row, QWidget *reusable) {
            ++calls;
            return inner(row, reusable);
        };
    }
    ~FillCount()
    {
        if (list)
            list->cellForRow = inner;
    }
};

// The row with the keys lies wholly in the list's view.
bool focusShown(JRDownloadListView *list)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !list->isAncestorOf(focus))
        return false;
    const QRect at(focus->mapTo(list->viewport(), QPoint()), focus->size());
    return list->viewport()->rect().contains(at);
}

// The row scrolled to the top of the list's view, as the scroll bar takes it there.
QWidget *scrolledTo(JRDownloadListView *list, int row)
{
    list->verticalScrollBar()->setValue(row * list->rowHeight);
    return list->rowAt(row);
}

void wheel(QWidget *viewport, int notches)
{
    const QPoint at = viewport->rect().center();
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class TestDownloadMany : public QObject {
    Q_OBJECT

    std::unique_ptr<jr::NavigationController> m_nav;

private Q_SLOTS:
    void init()
    {
        JRCenterInfo::sharedInstance().setUserId(QStringLiteral("1001"));
        ZSShareDownloadOperation::removeAllDownloadTask();
        jrCloseDownloadDatabase();
        QDir(JRDownloadPaths::downloadsDirectory()).removeRecursively();
        m_nav = std::make_unique<jr::NavigationController>(new jr::ViewController);
        m_nav->resize(375, 667);
        m_nav->show();
        JRAppContext::setNavigationController(m_nav.get());
        QVERIFY(QTest::qWaitForWindowExposed(m_nav.get()));
        QApplication::setActiveWindow(m_nav.get());
    }

    void cleanup()
    {
        for (auto *alert : jr::AlertView::visibleAlerts())
            alert->clickButtonAtIndex(0);
        JRAppContext::setNavigationController(nullptr);
        m_nav.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // One box of ten thousand lessons: to its end by the keys and the wheel, and
    // lessons deleted there, each step filling a page of rows at most.
    void aBoxOfTenThousandLessons()
    {
        plantLessons(1);
        auto *detail = new JRDownloadDetailController;
        detail->setDownloadManagerModel(JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(QStringLiteral("B1")));
        m_nav->pushViewController(detail, false);
        QTRY_VERIFY(detail->isVisible());
        JRDownloadListView *list = detail->tableView();
        QCOMPARE(list->rowCount(), kRows);
        QVERIFY2(rowWidgets<JRDownloadDetailCell>(list) <= kMostWidgets,
                 qPrintable(QString::number(rowWidgets<JRDownloadDetailCell>(list))));
        FillCount fills(list);

        detail->cellAt(0)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(spokenName(QApplication::focusWidget()), QStringLiteral("第1讲 基金概述"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(spokenName(QApplication::focusWidget()), QStringLiteral("第2讲 基金概述"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(spokenName(QApplication::focusWidget()), QStringLiteral("第10000讲 基金概述"));
        QVERIFY(focusShown(list));
        QVERIFY2(fills.calls <= kMostWidgets, qPrintable(QString::number(fills.calls)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        QVERIFY(spokenName(QApplication::focusWidget()).startsWith(QStringLiteral("第99")));
        QVERIFY(focusShown(list));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QCOMPARE(spokenName(QApplication::focusWidget()), QStringLiteral("第10000讲 基金概述"));
        // Back by the keys from the last row: the one before it, made as it is reached.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(spokenName(QApplication::focusWidget()), QStringLiteral("第9999讲 基金概述"));

        // The wheel far up and back down to the end.
        const int end = list->verticalScrollBar()->value();
        QVERIFY(end > 0);
        wheel(list->viewport(), 40);
        QVERIFY(list->verticalScrollBar()->value() < end);
        wheel(list->viewport(), -40);
        QCOMPARE(list->verticalScrollBar()->value(), end);
        QTRY_VERIFY(rowWidgets<JRDownloadDetailCell>(list) <= kMostWidgets);

        // The last lesson deleted by its keys: the one before it takes the keys, and
        // the box counts one lesson less.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        fills.calls = 0;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        QCOMPARE(jr::AlertView::visibleAlerts().first()->message(), QStringLiteral("您是否确定删除“第10000讲 基金概述”？"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), QStringLiteral("删除"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(list->rowCount(), kRows - 1);
        QTRY_COMPARE(spokenName(QApplication::focusWidget()), QStringLiteral("第9999讲 基金概述"));
        QVERIFY(focusShown(list));
        QVERIFY2(fills.calls <= kMostWidgets, qPrintable(QString::number(fills.calls)));
        QCOMPARE(JRDownloadCourseBoxCacheTool::downloadManagerModelWithClassId(QStringLiteral("B1"))->courseCount, kRows - 1);
        QVERIFY(!JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("L10000")));

        // A row in the middle goes: the rows below move up by one.
        detail->deleteRow(4999);
        QCOMPARE(list->rowCount(), kRows - 2);
        QCOMPARE(spokenName(scrolledTo(list, 4999)), QStringLiteral("第5001讲 基金概述"));
        QCOMPARE(spokenName(scrolledTo(list, 4998)), QStringLiteral("第4999讲 基金概述"));
        scrolledTo(list, 5000)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(spokenName(QApplication::focusWidget()), QStringLiteral("第9999讲 基金概述"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(spokenName(QApplication::focusWidget()), QStringLiteral("第1讲 基金概述"));
        QCOMPARE(list->verticalScrollBar()->value(), 0);
        QTRY_VERIFY(rowWidgets<JRDownloadDetailCell>(list) <= kMostWidgets);
    }

    // 下载管理 with ten thousand boxes: to the last by the keys, opened with Return,
    // back, and all of it cleared.
    void aManagerOfTenThousandBoxes()
    {
        plantLessons(kRows);
        auto *manager = new JRDownloadManagerController;
        m_nav->pushViewController(manager, false);
        QTRY_VERIFY(manager->isVisible());
        JRDownloadListView *list = manager->tableView();
        QCOMPARE(list->rowCount(), kRows);
        QVERIFY2(rowWidgets<JRDownloadManagerCell>(list) <= kMostWidgets,
                 qPrintable(QString::number(rowWidgets<JRDownloadManagerCell>(list))));
        FillCount fills(list);

        manager->cellAt(0)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(spokenName(QApplication::focusWidget()), QStringLiteral("班级1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(spokenName(QApplication::focusWidget()), QStringLiteral("班级10000"));
        QVERIFY(focusShown(list));
        QCOMPARE(manager->cellAt(kRows - 1)->courseCountText(), QStringLiteral("1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        auto *detail = qobject_cast<JRDownloadDetailController *>(m_nav->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->title(), QStringLiteral("班级10000"));
        QCOMPARE(detail->tableView()->rowCount(), 1);
        m_nav->popViewControllerAnimated(false);
        // Back on the list, read again: still only its page of rows is filled.
        QTRY_VERIFY(manager->isVisible());
        QVERIFY2(fills.calls <= 2 * kMostWidgets, qPrintable(QString::number(fills.calls)));
        QTRY_VERIFY(rowWidgets<JRDownloadManagerCell>(list) <= kMostWidgets);

        QTest::mouseClick(manager->cleanButton(), Qt::LeftButton);
        QTRY_COMPARE(jr::AlertView::visibleAlerts().size(), 1);
        QCOMPARE(jr::AlertView::visibleAlerts().first()->message(), QStringLiteral("是否清空所有已下载的视频？"));
        jr::AlertView::visibleAlerts().first()->clickButtonAtIndex(1);
        QTRY_COMPARE(list->rowCount(), 0);
        QVERIFY(manager->emptyView()->isVisible());
        QCOMPARE(manager->emptyView()->text(), QStringLiteral("暂无下载的视频"));
        QVERIFY(JRDownloadCourseBoxCacheTool::getAllDownloadManagerModels().isEmpty());
        QVERIFY(!JRDownloadCourseCacheTool::downloadDetailModelWithCourseId(QStringLiteral("L1")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(rowWidgets<JRDownloadManagerCell>(list) <= kMostWidgets);
    }
};

JR_TEST_GUI_MAIN(TestDownloadMany)
#include "tst_download_many.moc"
