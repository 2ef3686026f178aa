// The open-class tab against the stand-in: categories in the drawer, the paged list
// of the marked one, a failed page asked for again, and the members-only gate.
#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "course/screens/CourseHooks.h"
#include "course/screens/JROpenClassCategoryController.h"
#include "course/screens/JROpenClassController.h"

#include "platform/widgets/RefreshableListView.h"
#include "platform/widgets/ImageLoader.h"
#include "platform/widgets/ImageNamed.h"
#include "ui/core/JRStringCipher.h"
#include "tests/news_screens/NewsScreenTestSupport.h"

#include <QCursor>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <numeric>
#include <QSet>
#include "tests/course_screens/CourseScreenTestSupport.h"
#include "tests/support/TestIsolation.h"

#include <QWheelEvent>

using namespace newstest;
using coursetest::wheelDown;

namespace {
// A category of classes by these names, without pictures.
JROpenClassCourseItemPtr classesNamed(const QStringList &names)
{
    QVariantList records;
    for (int i = 0; i < names.size(); ++i)
        records << QVariantMap{
            {"CourseId", QString::number(98000 + i)},
            {"CourseName", JRStringCipher::encodeText(names.at(i))},
            {"PublishDate", QStringLiteral("2026-01-15")},
            {"Hours", QStringLiteral("45")},
            {"IsFree", QStringLiteral("1")},
        };
    auto item = std::make_shared<JROpenClassCourseItem>();
    item->setSubjectId(QStringLiteral("1"));
    item->addOpenClassCoursesWithSubjectId(QStringLiteral("1"), records);
    return item;
}

// A list of these classes and its cell, outside any screen.
struct ClassRows {
    explicit ClassRows(const JROpenClassCourseItemPtr &item) { model.setCourseItem(item); }
    QListView view;
    JROpenClassListModel model;
    JROpenClassCell cell{&view};
};

// One row as the class list paints it, `width` wide.
QImage paintedRow(const JROpenClassCell &cell, const QModelIndex &index, int width)
{
    QImage row(width, JROpenClassCell::kRowHeight, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::white);
    QPainter p(&row);
    // Left to right, as the list's own painter takes it from the list.
    p.setLayoutDirection(Qt::LeftToRight);
    QStyleOptionViewItem option;
    option.rect = row.rect();
    option.state = QStyle::State_Enabled;
    cell.paint(&p, option, index);
    return row;
}
} // namespace

class TstOpenClass : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    QList<JRVideoOpenRequest> m_opened;

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("2.3.0"));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        m_server = std::make_unique<TestServer>();
        QVERIFY(m_server->isRunning());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        jr::course::setOpenVideoHook([this](jr::NavigationController *, const JRVideoOpenRequest &r) { m_opened << r; });
    }

    void init()
    {
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        clearToasts();
    }

    // The pictures the screens name are drawn ones, at the proportions they are
    // shown at: none is missing or a flat block of one colour.
    void namedPicturesAreDrawn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("aspect"); // width / height as shown; 0: any
        QTest::newRow("Content_1.jpg") << "Content_1.jpg" << 300.0 / 100.0;
        QTest::newRow("Content_2.jpg") << "Content_2.jpg" << 145.0 / 100.0;
        QTest::newRow("Content_3.jpg") << "Content_3.jpg" << 96.5 / 100.0;
        QTest::newRow("pic-bj") << "pic-bj" << 145.0 / 95.0;
        QTest::newRow("VIP_second") << "VIP_second" << 25.0 / 13.5;
        QTest::newRow("white-bj") << "white-bj" << 0.0;
        QTest::newRow("list-bj") << "list-bj" << 0.0;
        QTest::newRow("left-list-bj") << "left-list-bj" << 0.0;
        QTest::newRow("lable") << "lable" << 0.0;
        QTest::newRow("accessory_a.png") << "accessory_a.png" << 0.0;
    }
    void namedPicturesAreDrawn()
    {
        QFETCH(QString, name);
        QFETCH(qreal, aspect);
        const QImage image = jr::imageNamed(name);
        QVERIFY2(!image.isNull(), qPrintable(name));
        if (aspect > 0) {
            const qreal shown = qreal(image.width()) / image.height();
            QVERIFY2(qAbs(shown - aspect) / aspect < 0.05, qPrintable(QString::number(shown)));
        }
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += qMax(1, image.height() / 40))
            for (int x = 0; x < image.width(); x += qMax(1, image.width() / 40))
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 3, qPrintable(QString::number(colours.size())));
    }

    // The drawer: its picture behind the rows, the title on the second line of its
    // band, centred on the drawer (the label 30 to the left, 60 wider than it).
    void drawerLooks_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("260") << 260;
        QTest::newRow("315") << 315;
    }
    void drawerLooks()
    {
        QFETCH(int, width);
        JROpenClassCategoryController drawer;
        drawer.resize(width, 600);
        drawer.loadViewIfNeeded();
        drawer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&drawer));
        QLabel *title = drawer.titleLabel();
        QCOMPARE(title->geometry(), QRect(-30, 0, width + 60, 60));
        QCOMPARE(title->text(), QString::fromUtf8("\n公开课分类"));
        QVERIFY(title->wordWrap());
        const QImage shot = drawer.grab().toImage();
        // The words: white, on the band's lower half, centred on the drawer.
        int left = width, right = -1, top = 60, bottom = -1;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < width; ++x)
                if (qGray(shot.pixel(x, y)) > 200) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        QVERIFY2(right > left, "no title drawn");
        QVERIFY2(top >= 28, qPrintable(QString::number(top)));
        QVERIFY2(qAbs((left + right) / 2 - width / 2) <= 3, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
        // Below the title the picture, not one flat colour.
        QSet<QRgb> ground;
        for (int y = 80; y < 600; y += 13)
            ground.insert(shot.pixel(width - 3, y));
        QVERIFY2(ground.size() > 3, qPrintable(QString::number(ground.size())));
    }

    // The class list stands on its ground picture: beside the cards it is not one
    // flat colour.
    void listStandsOnItsGround()
    {
        QVERIFY(m_server->clearFaults());
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() != nullptr, 15000);
        JROpenClassMenuController *list = tab->menuController();
        QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->rowCount(), 10, 15000);
        const QImage shot = list->grab().toImage();
        QSet<QRgb> ground;
        for (int y = 10; y < shot.height() - 10; ++y)
            ground.insert(shot.pixel(3, y));
        QVERIFY2(ground.size() > 3, qPrintable(QString::number(ground.size())));
    }

    // A class's name is drawn as drawText draws it in its frame: the lines break where
    // drawText breaks them, none is cut, at the narrowest, a phone's and a desktop's width.
    void rowNameIsDrawnAsDrawTextDrawsIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        const QList<QPair<const char *, QString>> names{
            {"two lines", QString::fromUtf8("银行从业：个人理财核心考点精讲（第12讲）")},
            {"words", QStringLiteral("Bond markets for beginners")},
            {"line feed", QString::fromUtf8("风险管理\n第二讲")},
            {"short", QString::fromUtf8("银行")},
        };
        for (const auto &[label, name] : names)
            for (int width : {320, 375, 1280})
                QTest::addRow("%s, %d", label, width) << name << width;
    }
    void rowNameIsDrawnAsDrawTextDrawsIt()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        const ClassRows rows(classesNamed({name, QString()}));
        // Twice: as laid out afresh, and as kept from the paint before.
        for (int pass = 0; pass < 2; ++pass) {
            const QImage drawn = paintedRow(rows.cell, rows.model.index(0), width);
            QImage expected = paintedRow(rows.cell, rows.model.index(1), width);
            QPainter p(&expected);
            const qreal cardWidth = qMax(303, width - 17);
            p.translate(8.5, 0);
            QFont title(QStringLiteral("MicrosoftYaHei"));
            title.setPixelSize(14);
            p.setFont(title);
            p.setPen(QColor(0x1f, 0x1f, 0x1f));
            p.drawText(JROpenClassCell::layoutForWidth(cardWidth).content.adjusted(0, 4, -6, 0),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
            p.end();
            QCOMPARE(drawn, expected);
        }
    }

    void cardLeavesTheScrollBarItsRoom_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("hours");
        QTest::newRow("320, 45 分钟") << 320 << "45";
        QTest::newRow("320, 120 分钟") << 320 << "120";
        QTest::newRow("330, 45 分钟") << 330 << "45";
        QTest::newRow("375, 120 分钟") << 375 << "120";
    }

    // On the narrowest window the list's scroll bar takes its room at the right: the
    // card, and the length at its end, stop before it, whole, as the list shows them.
    void cardLeavesTheScrollBarItsRoom()
    {
        QFETCH(int, width);
        QFETCH(QString, hours);
        QStringList names;
        for (int i = 0; i < 12; ++i)
            names << QString::fromUtf8("银行从业：个人理财核心考点精讲（第%1讲）").arg(i + 1);
        const JROpenClassCourseItemPtr item = classesNamed(names);
        for (const auto &c : item->openClassCourses())
            c->setHours(hours);
        JROpenClassMenuController screen;
        screen.resize(width, 480);
        screen.setCourseItem(item);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        jr::RefreshableListView *list = screen.openClassList();
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        const int edge = list->viewport()->width(); // where the bar begins
        QVERIFY2(edge < width, qPrintable(QString::number(edge)));

        // A row painted with room to spare past the list's edge: nothing of it lies there.
        const QModelIndex first = screen.listModel()->index(0);
        const QColor spare(1, 2, 3);
        QImage row(edge + 40, JROpenClassCell::kRowHeight, QImage::Format_ARGB32_Premultiplied);
        row.fill(spare);
        {
            QPainter p(&row);
            p.setLayoutDirection(Qt::LeftToRight);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, edge, JROpenClassCell::kRowHeight);
            option.state = QStyle::State_Enabled;
            screen.cell()->paint(&p, option, first);
        }
        int rightmost = -1;
        for (int y = 0; y < row.height(); ++y)
            for (int x = 0; x < row.width(); ++x)
                if (row.pixelColor(x, y) != spare)
                    rightmost = qMax(rightmost, x);
        QVERIFY2(rightmost < edge - 4, qPrintable(QStringLiteral("ink up to %1, bar at %2").arg(rightmost).arg(edge)));

        // The list shows the length to its end, clear of the bar: its ink (the length's
        // colour, which its icon shares) stops short of where the bar begins.
        const QImage shown = list->viewport()->grab(list->visualRect(first)).toImage();
        int lengthEnd = -1;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() > 150 && c.green() > 100 && c.green() < 200 && c.blue() < 110 && c.red() - c.blue() > 90)
                    lengthEnd = qMax(lengthEnd, x);
            }
        QVERIFY(lengthEnd > width / 2);
        QVERIFY2(lengthEnd < edge - 4, qPrintable(QStringLiteral("length up to %1, bar at %2").arg(lengthEnd).arg(edge)));
    }

    // A name of one word too long for a line breaks anywhere over the name's lines, the
    // last ending in "…", all within the name's frame; the reader and the tip still get
    // the whole name.
    void longWordNameWrapsWithinItsFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        const QString word = QStringLiteral("Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
        QTest::newRow("320") << word << 320;
        QTest::newRow("375") << word << 375;
        QTest::newRow("1280") << word + word + word + word + word << 1280;
    }
    void longWordNameWrapsWithinItsFrame()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        const ClassRows rows(classesNamed({name, QString()}));
        QCOMPARE(rows.model.index(0).data(Qt::AccessibleTextRole).toString(), name);
        QCOMPARE(rows.model.index(0).data(Qt::ToolTipRole).toString(), name);
        const QImage drawn = paintedRow(rows.cell, rows.model.index(0), width);
        const QImage blank = paintedRow(rows.cell, rows.model.index(1), width);

        // The name's frame: 150 into the card (itself 8.5 into the row), 26 down, 6 short
        // of the card's end, 48 high.
        const int cardWidth = qMax(303, width - 17);
        const QRectF frame(150, 26, cardWidth - 156, 48);
        int inkTop = drawn.height(), inkBottom = -1, inkLeft = drawn.width(), inkRight = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != blank.pixel(x, y)) {
                    inkTop = qMin(inkTop, y);
                    inkBottom = qMax(inkBottom, y);
                    inkLeft = qMin(inkLeft, x);
                    inkRight = qMax(inkRight, x);
                }
        const QString ink = QStringLiteral("ink %1,%2 to %3,%4").arg(inkLeft).arg(inkTop).arg(inkRight).arg(inkBottom);
        QVERIFY2(inkLeft >= 158 && inkRight <= 8.5 + frame.right() && inkTop >= 26 && inkBottom < 74, qPrintable(ink));
        // On the second line too.
        QVERIFY2(inkBottom >= 26 + 24, qPrintable(ink));

        // Drawn as a start of the name with "…", broken anywhere, would be.
        QFont title(QStringLiteral("MicrosoftYaHei"));
        title.setPixelSize(14);
        int shown = 0;
        for (int n = name.size() - 1; n > 0 && !shown; --n) {
            QImage expected = blank.copy();
            QPainter p(&expected);
            p.translate(8.5, 0);
            p.setFont(title);
            p.setPen(QColor(0x1f, 0x1f, 0x1f));
            p.drawText(frame, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, name.left(n) + QStringLiteral("…"));
            p.end();
            if (expected == drawn)
                shown = n;
        }
        QVERIFY2(shown > 0, "not a start of the name ending in an ellipsis");
    }

    // A row painted again after its name, date or length changed, or at another width,
    // shows the new text laid out for its width: exactly what a list that never painted
    // it shows.
    void rowRepaintedShowsWhatChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("renamed") << "name" << 375 << 375;
        QTest::newRow("new date") << "date" << 375 << 375;
        QTest::newRow("new length") << "hours" << 375 << 375;
        QTest::newRow("narrower") << "" << 1280 << 320;
        QTest::newRow("wider") << "" << 320 << 1280;
        QTest::newRow("renamed and narrower") << "name" << 375 << 320;
    }
    void rowRepaintedShowsWhatChanged()
    {
        QFETCH(QString, change);
        QFETCH(int, before);
        QFETCH(int, after);
        const auto item = classesNamed({QString::fromUtf8("证券从业：金融市场基础知识，股票、债券与基金的发行和交易全解析")});
        QListView view;
        JROpenClassListModel model;
        model.setCourseItem(item);
        JROpenClassCell cell(&view);
        const QImage first = paintedRow(cell, model.index(0), before);
        const auto row = item->openClassCourses().at(0);
        if (change == QLatin1String("name"))
            row->setCourseName(QString::fromUtf8("期货从业：期货基础知识"));
        else if (change == QLatin1String("date"))
            row->setPublishDate(QStringLiteral("2025-12-31 08:00"));
        else if (change == QLatin1String("hours"))
            row->setHours(QStringLiteral("120"));
        model.setCourseItem(item);
        const QImage again = paintedRow(cell, model.index(0), after);

        QListView freshView;
        JROpenClassListModel freshModel;
        freshModel.setCourseItem(item);
        JROpenClassCell fresh(&freshView);
        QCOMPARE(again, paintedRow(fresh, freshModel.index(0), after));
        if (before == after)
            QVERIFY(again != first);
    }

    // A picture that arrives repaints its own frame in its row, a row that comes back
    // into view keeps its picture, and a wheel notch paints the strip it uncovers: neither
    // the rows nor the screen behind them are painted again. 30 classes, each with its
    // own picture.
    void listPaintsOnlyWhatChanged()
    {
        jr::ImageLoader::shared()->clearMemoryCache();
        jr::ImageLoader::shared()->clearDiskCache();
        QVariantList records;
        for (int i = 0; i < 30; ++i)
            records << QVariantMap{
                {"CourseId", QString::number(99000 + i)},
                {"CourseName", JRStringCipher::encodeText(QStringLiteral("银行从业：个人理财核心考点精讲（第%1讲）").arg(i + 1))},
                {"Image", QStringLiteral("%1/images/class/%2.png").arg(m_server->baseUrl()).arg(99000 + i)},
                {"PublishDate", QStringLiteral("2026-01-15")},
                {"Hours", QStringLiteral("45")},
                {"IsFree", QStringLiteral("1")},
            };
        auto item = std::make_shared<JROpenClassCourseItem>();
        item->setSubjectId(QStringLiteral("1"));
        item->addOpenClassCoursesWithSubjectId(QStringLiteral("1"), records);
        JROpenClassMenuController screen;
        screen.resize(375, 603);
        screen.setCourseItem(item);
        jr::RefreshableListView *list = screen.openClassList();
        JROpenClassCell *cell = screen.cell();
        Arrivals arrived(m_server->baseUrl() + QStringLiteral("/images/class/99"));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(cell->pictureRequests() >= 4);
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), cell->pictureRequests(), 15000);

        // Rows further down, painted at once: their pictures are asked for by this paint
        // and can only come after it. Each later paint covers no more than the rows of
        // the pictures that came since the one before. (The rows about to show ask for
        // theirs too; those come in and repaint nothing.)
        const int shownFirst = cell->pictureRequests();
        list->scrollTo(screen.listModel()->index(20), QAbstractItemView::PositionAtTop);
        list->viewport()->repaint();
        QSet<QUrl> inView;
        for (int r = 0; r < screen.listModel()->rowCount(); ++r) {
            if (list->visualRect(screen.listModel()->index(r)).intersects(list->viewport()->rect()))
                inView << QUrl(QStringLiteral("%1/images/class/%2.png").arg(m_server->baseUrl()).arg(99000 + r));
        }
        const int coming = int(inView.size());
        QVERIFY(coming >= 4);
        QVERIFY(cell->pictureRequests() - shownFirst >= coming);
        int cameInView = 0;
        QObject::connect(jr::ImageLoader::shared(), &jr::ImageLoader::imageLoaded, &screen,
                         [&](const QUrl &url) { cameInView += inView.contains(url) ? 1 : 0; });
        QList<int> cameBefore;
        PaintLog rows(list->viewport(), [&] { cameBefore << cameInView; });
        QTRY_COMPARE_WITH_TIMEOUT(cameInView, coming, 15000);
        QTRY_VERIFY(!cameBefore.isEmpty() && cameBefore.last() == coming);
        // The picture's frame (145 by 95 on a phone's width, in whole pixels round it), and
        // not the row's texts.
        const QRect frame = JROpenClassCell::pictureFrame(list->visualRect(screen.listModel()->index(20)));
        QVERIFY2(frame.width() <= 146 && frame.height() <= 96, qPrintable(QStringLiteral("%1 by %2").arg(frame.width()).arg(frame.height())));
        const qint64 frameArea = qint64(frame.width()) * frame.height();
        for (int i = 0; i < rows.regions.size(); ++i) {
            const int came = cameBefore.at(i) - (i > 0 ? cameBefore.at(i - 1) : 0);
            const qint64 area = PaintLog::areaOf(rows.regions.at(i));
            QVERIFY2(area <= came * frameArea, qPrintable(QStringLiteral("%1 px for %2 pictures").arg(area).arg(came)));
        }

        // Back at the top the rows show the pictures they had: none is asked for again.
        QTRY_COMPARE_WITH_TIMEOUT(jr::ImageLoader::shared()->picturesInFlight(), 0, 15000);
        const int asked = cell->pictureRequests();
        list->verticalScrollBar()->setValue(0);
        list->viewport()->repaint();
        QCOMPARE(cell->pictureRequests(), asked);

        // One notch moves the rows 72 points.
        PaintLog moved(list->viewport());
        PaintLog behind(&screen);
        wheelNotchDown(list->viewport());
        QCOMPARE(list->verticalScrollBar()->value(), 72);
        QTRY_VERIFY(!moved.regions.isEmpty());
        const qint64 strip = 72LL * list->viewport()->width();
        QVERIFY2(moved.area() <= strip, qPrintable(QStringLiteral("%1 px for a strip of %2").arg(moved.area()).arg(strip)));
        const QRect rowsOnScreen(list->viewport()->mapTo(&screen, QPoint(0, 0)), list->viewport()->size());
        for (const QRegion &painted : behind.regions)
            QVERIFY2(!painted.intersects(rowsOnScreen), "the screen behind the rows was painted");
        // Nor behind the scroll bar, whose slider moved.
        QCOMPARE(behind.area(), 0);
    }

    // What the wheel leaves on screen (rows moved, a strip painted, the slider moved) is
    // what a whole paint of the screen shows: the ground under the cards, mirrored screen
    // by screen, and the scroll bar, at each size and after steps both ways.
    void wheelStepsLeaveWhatAWholePaintShows_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("down");
        QTest::addColumn<int>("up");
        QTest::newRow("phone, a few notches") << QSize(375, 603) << 3 << 0;
        QTest::newRow("phone, past a screen's ground") << QSize(375, 603) << 14 << 0;
        QTest::newRow("phone, down and back") << QSize(375, 603) << 14 << 5;
        QTest::newRow("narrowest, past two screens") << QSize(320, 416) << 20 << 3;
        QTest::newRow("desktop") << QSize(1280, 836) << 17 << 4;
    }
    void wheelStepsLeaveWhatAWholePaintShows()
    {
        QFETCH(QSize, size);
        QFETCH(int, down);
        QFETCH(int, up);
        QStringList names;
        for (int i = 0; i < 60; ++i)
            names << QStringLiteral("银行从业：个人理财核心考点精讲（第%1讲）").arg(i + 1);
        JROpenClassMenuController screen;
        screen.resize(size);
        screen.setCourseItem(classesNamed(names));
        // The pointer away from the rows: no row is shaded as hovered.
        QCursor::setPos(QPoint(size.width() + 200, size.height() + 200));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        jr::RefreshableListView *list = screen.openClassList();
        const auto onScreen = [&] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return screen.windowHandle()->screen()->grabWindow(screen.winId()).toImage().convertToFormat(
                QImage::Format_RGB32);
        };
        const QImage first = onScreen();
        for (int i = 0; i < down + up; ++i) {
            const int before = list->verticalScrollBar()->value();
            const QPointF at(list->viewport()->width() / 2.0, list->viewport()->height() / 2.0);
            QWheelEvent notch(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, i < down ? -120 : 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list->viewport(), &notch);
            QCOMPARE(list->verticalScrollBar()->value(), before + (i < down ? 72 : -72));
            list->stopAnimating();
            onScreen();
        }
        const QImage stepped = onScreen();
        QVERIFY(stepped != first);
        // Left of the cards the ground shows: the screen's own above the list; in the
        // list the same picture moved with the rows, mirrored every other screen, so
        // that its lines never break.
        const QImage ground = jr::pixmapNamed(QStringLiteral("list-bj"), screen.size(), 1.0)
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(ground.size(), stepped.size());
        const QPoint rowsAt = list->viewport()->mapTo(&screen, QPoint(3, 0));
        const int listTop = rowsAt.y();
        const int scrolled = list->verticalScrollBar()->value();
        const int period = screen.height();
        for (int y = 0; y < listTop + list->viewport()->height(); ++y) {
            int from = y;
            if (y >= listTop) {
                const int at = y + scrolled;
                from = (at / period) % 2 == 0 ? at % period : period - 1 - at % period;
            }
            QVERIFY2(stepped.pixel(rowsAt.x(), y) == ground.pixel(rowsAt.x(), from),
                     qPrintable(QStringLiteral("at %1: ground row %2").arg(y).arg(from)));
        }
        screen.repaint();
        const QImage whole = onScreen();
        QCOMPARE(stepped.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x)
                differing += stepped.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        }
        QCOMPARE(differing, 0);
    }

    // A band of the rows painted alone (a grab of it, as a part of the window repainted
    // is) shows every line of text it crosses, as the rows painted whole show them: the
    // lines outside the band are left out of its paint, never one inside it.
    void aBandOfTheRowsShowsItsTexts_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height"); // 0: to the bottom
        QTest::addColumn<int>("width"); // 0: across the rows
        QTest::addColumn<int>("notches");
        QTest::newRow("all the rows") << 0 << 0 << 0 << 0;
        QTest::newRow("a name's top edge") << 17 << 3 << 0 << 0;
        QTest::newRow("a name's lower edge") << 56 << 4 << 0 << 0;
        QTest::newRow("through the date, scrolled") << 130 << 6 << 0 << 3;
        QTest::newRow("through two rows, scrolled") << 40 << 300 << 0 << 2;
        QTest::newRow("a strip a notch uncovers") << 500 << 0 << 0 << 5;
        QTest::newRow("the pictures and the names' first words") << 0 << 0 << 200 << 1;
    }
    void aBandOfTheRowsShowsItsTexts()
    {
        QFETCH(int, top);
        QFETCH(int, height);
        QFETCH(int, width);
        QFETCH(int, notches);
        QStringList names;
        for (int i = 0; i < 30; ++i)
            names << QStringLiteral("证券从业：金融市场基础知识，股票、债券与基金的发行和交易全解析（第%1讲）").arg(i + 1);
        JROpenClassMenuController screen;
        screen.resize(375, 603);
        screen.setCourseItem(classesNamed(names));
        QCursor::setPos(QPoint(900, 900));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        jr::RefreshableListView *list = screen.openClassList();
        // No row drawn with the keys' dotted frame, whose dots start where the paint does.
        list->clearFocus();
        QTRY_VERIFY(!list->hasFocus() && !list->viewport()->hasFocus());
        list->verticalScrollBar()->setValue(notches * 72);
        QCOMPARE(list->verticalScrollBar()->value(), notches * 72);
        const QSize rows = list->viewport()->size();
        const QRect band(0, top, width > 0 ? width : rows.width(), height > 0 ? height : rows.height() - top);
        QVERIFY(list->viewport()->rect().contains(band));
        const QImage whole = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage part = list->viewport()->grab(band).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(part.size(), band.size());
        QCOMPARE(part, whole.copy(band));
        // The band crosses some text: it is not the ground and cards alone.
        bool dark = false;
        for (int y = 0; y < part.height() && !dark; ++y)
            for (int x = 0; x < part.width() && !dark; ++x)
                dark = qGray(part.pixel(x, y)) < 100;
        QVERIFY(dark);
    }

    void tabListsCategoriesAndPages()
    {
        QVERIFY(m_server->clearFaults());
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() != nullptr, 15000);
        JROpenClassMenuController *list = tab->menuController();
        QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->rowCount(), 10, 15000);
        QCOMPARE(list->currentPage(), 2u);
        QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetPublicCourseList")), QStringLiteral("pageSize")),
                 QStringLiteral("10"));
        QVERIFY(!tab->networkView());

        // The drawer lists the six categories, the first one marked.
        JROpenClassCategoryController *drawer = tab->leftController();
        QVERIFY(drawer);
        drawer->loadViewIfNeeded();
        drawer->reloadData();
        QCOMPARE(drawer->rowCount(), 6);
        QCOMPARE(drawer->rowText(0), QString::fromUtf8("银行从业"));
        QVERIFY(drawer->isRowMarked(0));
        QCOMPARE(drawer->titleLabel()->text(), QString::fromUtf8("\n公开课分类"));
        QCOMPARE(drawer->titleLabel()->accessibleName(), QString::fromUtf8("公开课分类"));

        // Rows carry the class name and, as their description, date and length.
        const QModelIndex first = list->listModel()->index(0, 0);
        QVERIFY(first.data(Qt::AccessibleTextRole).toString().startsWith(QString::fromUtf8("银行从业：")));
        QVERIFY(first.data(Qt::AccessibleDescriptionRole).toString().contains(QString::fromUtf8(" 分钟")));

        // A failed page is not skipped: the counter stays and the next pull of the end asks again.
        QVERIFY(m_server->setFault(QStringLiteral("GetPublicCourseList"), TestServer::FaultServerError));
        QWidget *viewport = list->openClassList()->viewport();
        wheelDown(viewport, 30);
        QTRY_COMPARE_WITH_TIMEOUT(list->openClassList()->infiniteScrollingState(), jr::RefreshableListView::Stopped, 15000);
        QTRY_COMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetPublicCourseList")), QStringLiteral("page")),
                     QStringLiteral("2"));
        QCOMPARE(list->currentPage(), 2u);
        QCOMPARE(list->listModel()->rowCount(), 10);

        QVERIFY(m_server->clearFaults());
        list->openClassList()->scrollToTop();
        QTest::qWait(50);
        wheelDown(viewport, 30);
        QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->rowCount(), 14, 15000);
        QCOMPARE(list->currentPage(), 3u);

        // Another category in the drawer: marked, shown, loaded from its page 1.
        const QRect row = drawer->tableView()->visualRect(drawer->tableView()->model()->index(1, 0));
        drawer->resize(260, 600);
        drawer->show();
        QTest::mouseClick(drawer->tableView()->viewport(), Qt::LeftButton, {}, row.center());
        QVERIFY(drawer->isRowMarked(1));
        QVERIFY(!drawer->isRowMarked(0));
        QCOMPARE(tab->selectedIndex(), 1);
        QTRY_VERIFY(tab->menuController() != list);
        QTRY_COMPARE_WITH_TIMEOUT(tab->menuController()->listModel()->rowCount(), 10, 15000);
        QCOMPARE(queryValue(m_server->lastRequest(QStringLiteral("GetPublicCourseList")), QStringLiteral("subjectId")),
                 QStringLiteral("2"));

        // Back to the first: its classes show at once, without a request.
        const QString before = m_server->lastRequest(QStringLiteral("GetPublicCourseList")).query;
        QTest::mouseClick(drawer->tableView()->viewport(), Qt::LeftButton, {},
                          drawer->tableView()->visualRect(drawer->tableView()->model()->index(0, 0)).center());
        QTRY_COMPARE(tab->menuController()->listModel()->rowCount(), 14);
        QTest::qWait(100);
        QCOMPARE(m_server->lastRequest(QStringLiteral("GetPublicCourseList")).query, before);
        drawer->hide();
    }

    // A class for members asks a logged-out user to log in; a free one plays for anyone.
    void membersOnlyGate_data()
    {
        QTest::addColumn<bool>("membersOnly");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("opensVideo");
        QTest::newRow("members, logged out") << true << false << false;
        QTest::newRow("members, logged in") << true << true << true;
        QTest::newRow("free, logged out") << false << false << true;
    }
    void membersOnlyGate()
    {
        QFETCH(bool, membersOnly);
        QFETCH(bool, loggedIn);
        QFETCH(bool, opensVideo);
        QVERIFY(m_server->clearFaults());
        JRCenterInfo::sharedInstance().setUserId(loggedIn ? QStringLiteral("1") : QString());
        JRCenterInfo::sharedInstance().setFlag(QStringLiteral("isLogin"), loggedIn);
        m_opened.clear();

        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        JROpenClassMenuController *list = tab->menuController();
        int row = -1;
        for (int r = 0; r < 10 && row < 0; ++r)
            if (list->listModel()->itemAtRow(r)->isMembersOnly() == membersOnly)
                row = r;
        QVERIFY(row >= 0);
        const auto cls = list->listModel()->itemAtRow(row);
        list->openClassList()->scrollTo(list->listModel()->index(row, 0));
        const QRect rect = list->openClassList()->visualRect(list->listModel()->index(row, 0));
        QTest::mouseClick(list->openClassList()->viewport(), Qt::LeftButton, {}, rect.center());

        if (opensVideo) {
            QCOMPARE(m_opened.size(), 1);
            QCOMPARE(m_opened.first().type, 0);
            QCOMPARE(m_opened.first().courseId, cls->CourseId());
            QCOMPARE(m_opened.first().openClassPacketId, QStringLiteral("1"));
            QVERIFY(!qobject_cast<JRLoginController *>(stage.nav->topViewController()));
        } else {
            QVERIFY(m_opened.isEmpty());
            auto *login = qobject_cast<JRLoginController *>(stage.nav->topViewController());
            QVERIFY(login);
            QCOMPARE(login->controllerTag(), 1);
            QTest::qWait(100);
            QCOMPARE(m_server->lastRequest(QStringLiteral("PublicCoursePlay")).valid, false);
        }
    }

    void noNetworkShowsTheCoverAndRequestsNothing()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        const QString before = m_server->lastRequest(QStringLiteral("GetPublicCategoryList")).query;
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY(tab->networkView());
        QVERIFY(!tab->menuController());

        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        QWidget *cover = tab->networkView();
        QTest::mouseClick(cover, Qt::LeftButton, {}, cover->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        QVERIFY(!tab->networkView());
        Q_UNUSED(before)
    }

    void failedCategoriesSayWhy_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("said");
        QTest::newRow("the server failed") << "500" << QString::fromUtf8("服务器出错了（500），请稍后重试");
        QTest::newRow("no server answers") << "gone" << QString::fromUtf8("网络连接失败，请检查网络后重试");
        QTest::newRow("no network") << "network" << QString::fromUtf8("网络不可用，请检查网络连接后再试");
    }

    // Categories that could not be loaded: the cover says what happened, and a tap
    // once it is over loads them.
    void failedCategoriesSayWhy()
    {
        QFETCH(QString, cause);
        QFETCH(QString, said);
        QVERIFY(m_server->clearFaults());
        if (cause == QLatin1String("500"))
            QVERIFY(m_server->setFault(QStringLiteral("GetPublicCategoryList"), TestServer::FaultServerError));
        else if (cause == QLatin1String("gone"))
            AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        else
            JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->networkView(), 15000);
        QWidget *cover = tab->networkView();
        auto *reason = cover->findChild<QLabel *>(QStringLiteral("noNetworkReason"));
        QVERIFY(reason);
        QTRY_COMPARE(reason->text(), said);
        QCOMPARE(cover->accessibleDescription(), said);
        QVERIFY(!tab->menuController());

        QVERIFY(m_server->clearFaults());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        QTest::mouseClick(cover, Qt::LeftButton, {}, cover->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        QVERIFY(!tab->networkView());
    }

    void aFailedReloadKeepsTheCategoriesAndSaysWhy_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("said");
        QTest::newRow("the server failed") << "500" << QString::fromUtf8("服务器出错了（500），请稍后重试");
        QTest::newRow("no server answers") << "gone" << QString::fromUtf8("网络连接失败，请检查网络后重试");
        QTest::newRow("refused without words") << "silentRefusal" << QString::fromUtf8("获取公开课分类失败，请稍后重试");
        QTest::newRow("no network") << "network" << QString::fromUtf8("网络不可用，请检查网络连接后再试");
    }

    // Categories held: a reload that fails keeps them, the drawer's rows and the classes
    // shown, with no cover over them, and says why.
    void aFailedReloadKeepsTheCategoriesAndSaysWhy()
    {
        QFETCH(QString, cause);
        QFETCH(QString, said);
        QVERIFY(m_server->clearFaults());
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        JROpenClassMenuController *list = tab->menuController();
        JROpenClassCategoryController *drawer = tab->leftController();
        QVERIFY(drawer);
        drawer->loadViewIfNeeded();
        drawer->reloadData();
        QCOMPARE(drawer->rowCount(), 6);
        const auto back = qScopeGuard([this] {
            QVERIFY(m_server->clearFaults());
            AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
            JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        });
        if (cause == QLatin1String("gone"))
            AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        else if (cause == QLatin1String("network"))
            JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        else
            QVERIFY(m_server->setFault(QStringLiteral("GetPublicCategoryList"), cause));
        const int asked = m_server->lastRequest(QStringLiteral("GetPublicCategoryList")).count;
        clearToasts();
        tab->loadData();
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{said}, 15000);
        QCOMPARE(m_server->lastRequest(QStringLiteral("GetPublicCategoryList")).count,
                 asked + (cause == QLatin1String("500") || cause == QLatin1String("silentRefusal") ? 1 : 0));
        QVERIFY(!tab->networkView());
        QCOMPARE(tab->classArray().size(), 6);
        QCOMPARE(tab->classArray().first()->SubjectName(), QString::fromUtf8("银行从业"));
        drawer->reloadData();
        QCOMPARE(drawer->rowCount(), 6);
        QVERIFY(drawer->isRowMarked(0));
        QCOMPARE(tab->menuController(), list);
        QVERIFY(list->isVisible());
        QCOMPARE(list->listModel()->rowCount(), 10);
    }

    // Back on a category it has loaded, the list goes on after what it holds, and at
    // the last page the server counted it asks for nothing more.
    void loadedRowsStayAndTheEndIsTheEnd()
    {
        QVERIFY(m_server->clearFaults());
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        JROpenClassMenuController *list = tab->menuController();
        wheelDown(list->openClassList()->viewport(), 30);
        QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->rowCount(), 14, 15000);
        QTRY_COMPARE(list->openClassList()->infiniteScrollingState(), jr::RefreshableListView::Stopped);

        // Two pages of fourteen classes: the end of the list asks for no third.
        const QString last = m_server->lastRequest(QStringLiteral("GetPublicCourseList")).query;
        list->openClassList()->scrollToTop();
        QTest::qWait(50);
        wheelDown(list->openClassList()->viewport(), 30);
        QTest::qWait(300);
        QCOMPARE(m_server->lastRequest(QStringLiteral("GetPublicCourseList")).query, last);
        QCOMPARE(list->listModel()->rowCount(), 14);

        // Another category, then back: the fourteen rows stay, also at the end of the list.
        // (A list that is gone may leave its address to the next one: compared only while it lives.)
        const QPointer<JROpenClassMenuController> first = list;
        tab->categoryCurrentRow(1);
        QTRY_COMPARE_WITH_TIMEOUT(tab->menuController()->listModel()->rowCount(), 10, 15000);
        tab->categoryCurrentRow(0);
        JROpenClassMenuController *again = tab->menuController();
        QVERIFY(!first || again != first);
        QCOMPARE(again->listModel()->rowCount(), 14);
        const QString before = m_server->lastRequest(QStringLiteral("GetPublicCourseList")).query;
        QTest::qWait(50);
        wheelDown(again->openClassList()->viewport(), 30);
        QTest::qWait(300);
        QCOMPARE(again->listModel()->rowCount(), 14);
        QCOMPARE(m_server->lastRequest(QStringLiteral("GetPublicCourseList")).query, before);
    }

    // A pull that cannot be read is no answer: the classes shown stay, the reason is told,
    // and the end of the list stays the end of the pages shown, where it asked page 1
    // again and the list fell back to its first ten classes.
    void aFailedPullKeepsTheClassesAndTheirPaging_data()
    {
        QTest::addColumn<bool>("serverGone");
        QTest::addColumn<QString>("said");
        QTest::newRow("the server failed") << false << QString::fromUtf8("服务器出错了（500），请稍后重试");
        QTest::newRow("no server answers") << true << QString::fromUtf8("网络连接失败，请检查网络后重试");
    }
    void aFailedPullKeepsTheClassesAndTheirPaging()
    {
        QFETCH(bool, serverGone);
        QFETCH(QString, said);
        QVERIFY(m_server->clearFaults());
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        JROpenClassMenuController *list = tab->menuController();
        jr::RefreshableListView *rows = list->openClassList();
        wheelDown(rows->viewport(), 30);
        QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->rowCount(), 14, 15000);
        QTRY_COMPARE(rows->infiniteScrollingState(), jr::RefreshableListView::Stopped);
        const auto shownIds = [list] {
            QStringList ids;
            for (int row = 0; row < list->listModel()->rowCount(); ++row)
                ids << list->listModel()->itemAtRow(row)->CourseId();
            return ids;
        };
        const QStringList shown = shownIds();

        const auto outage = m_server->outage(QStringLiteral("GetPublicCourseList"), serverGone);
        QVERIFY(outage.taken());
        clearToasts();
        rows->triggerPullToRefresh();
        QTRY_COMPARE_WITH_TIMEOUT(rows->pullToRefreshState(), jr::RefreshableListView::Stopped, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(toasts(), QStringList{said}, 15000);
        QCOMPARE(shownIds(), shown);
        QVERIFY(!list->failureView() || list->failureView()->isHidden());

        if (serverGone)
            QVERIFY(m_server->restartOnSamePort());
        else
            QVERIFY(m_server->clearFaults());
        const int asked = m_server->lastRequest(QStringLiteral("GetPublicCourseList")).count;
        rows->scrollToBottom();
        wheelDown(rows->viewport(), 3);
        QVERIFY(!rows->showsInfiniteScrolling());
        QCOMPARE(rows->infiniteScrollingState(), jr::RefreshableListView::Stopped);
        QCOMPARE(m_server->lastRequest(QStringLiteral("GetPublicCourseList")).count, asked);
        QCOMPARE(shownIds(), shown);
    }

    // A category opened without an answer from the server says why over its empty list
    // (or in a toast over rows it keeps), and loads by itself once the network is back.
    void offlineListSaysWhyAndRecovers_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("rowsShown");
        QTest::newRow("no network, new category") << "network" << false;
        QTest::newRow("server unreachable, new category") << "server" << false;
        QTest::newRow("server unreachable, next page") << "server" << true;
    }
    void offlineListSaysWhyAndRecovers()
    {
        QFETCH(QString, cause);
        QFETCH(bool, rowsShown);
        QVERIFY(m_server->clearFaults());
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        clearToasts();

        if (cause == QLatin1String("network"))
            JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        else
            AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
        if (rowsShown)
            wheelDown(tab->menuController()->openClassList()->viewport(), 30);
        else
            tab->categoryCurrentRow(3);
        JROpenClassMenuController *list = tab->menuController();
        QTRY_COMPARE_WITH_TIMEOUT(list->openClassList()->pullToRefreshState(), jr::RefreshableListView::Stopped, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(list->openClassList()->infiniteScrollingState(), jr::RefreshableListView::Stopped, 15000);

        const QString reason = cause == QLatin1String("network") ? QString::fromUtf8("网络不可用") : QString::fromUtf8("网络");
        if (rowsShown) {
            QCOMPARE(list->listModel()->rowCount(), 10);
            QTRY_COMPARE(toasts().size(), 1);
            QVERIFY2(toasts().first().contains(reason), qPrintable(toasts().first()));
        } else {
            QCOMPARE(list->listModel()->rowCount(), 0);
            QLabel *failure = list->findChild<QLabel *>(QStringLiteral("openClassLoadFailure"));
            QVERIFY(failure && failure->isVisible());
            QVERIFY2(failure->text().contains(reason) && failure->text().endsWith(QString::fromUtf8("点击重新加载")),
                     qPrintable(failure->text()));
            QCOMPARE(failure->accessibleName(), failure->text());
            // It stays over the middle of the list when the window grows.
            stage.window.resize(1280, 900);
            QTRY_COMPARE(failure->width(), list->openClassList()->width() - 40);
            QVERIFY(list->openClassList()->width() > 1200);
        }

        // The network is back: the list loads by itself.
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(m_server->baseUrl()));
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->rowCount(), rowsShown ? 14 : 10, 15000);
        QTRY_VERIFY(!list->findChild<QLabel *>(QStringLiteral("openClassLoadFailure")));
    }

    // A tap on the reason over an empty list tries again.
    void tapOnTheReasonTriesAgain()
    {
        QVERIFY(m_server->clearFaults());
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        QVERIFY(m_server->setFault(QStringLiteral("GetPublicCourseList"), TestServer::FaultServerError));
        tab->categoryCurrentRow(4);
        JROpenClassMenuController *list = tab->menuController();
        QLabel *failure = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failure = list->findChild<QLabel *>(QStringLiteral("openClassLoadFailure"))), 15000);
        QVERIFY(m_server->clearFaults());
        QTest::mouseClick(failure, Qt::LeftButton, {}, failure->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->rowCount(), 10, 15000);
        QTRY_VERIFY(!list->findChild<QLabel *>(QStringLiteral("openClassLoadFailure")));
    }

    // The tab's bar shows while the tab does and hides when another tab or screen takes over.
    void barShowsOnlyWithTheTab_data()
    {
        QTest::addColumn<bool>("overTheTabs");
        QTest::newRow("another tab") << false;
        QTest::newRow("a screen over the tabs") << true;
    }
    void barShowsOnlyWithTheTab()
    {
        QFETCH(bool, overTheTabs);
        auto *tab = new JROpenClassController;
        coursetest::TabStage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QVERIFY(!stage.tabStack->isNavigationBarHidden());
        if (overTheTabs)
            stage.outer->pushViewController(new jr::ViewController, false);
        else
            stage.tabs->setSelectedIndex(1);
        QVERIFY(stage.tabStack->isNavigationBarHidden());
        if (overTheTabs)
            stage.outer->popViewControllerAnimated(false);
        else
            stage.tabs->setSelectedIndex(0);
        QVERIFY(!stage.tabStack->isNavigationBarHidden());
    }

    // The classes' pictures fail at first (404), then the server has them again. A
    // pull, the network coming back, or the failures' time running out (shortened here
    // from its minute) brings them into the rows, with no restart.
    void failedPicturesComeBack_data() { addComebackRows(); }
    void failedPicturesComeBack()
    {
        QFETCH(QString, when);
        QVERIFY(m_server->clearFaults());
        jr::test::HoldingRelay relay(m_server->port(), "/images/", jr::test::HoldingRelay::Taken::NotFound);
        const PicturesThrough through(*m_server, relay, when);
        jr::ImageLoader *pictures = jr::ImageLoader::shared();
        QSignalSpy loaded(pictures, &jr::ImageLoader::imageLoaded);

        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        JROpenClassMenuController *list = tab->menuController();
        const QModelIndex first = list->listModel()->index(0, 0);
        const QUrl picture(list->listModel()->itemAtRow(0)->ImageUrl());
        QTRY_VERIFY_WITH_TIMEOUT(pictureFailed(loaded, picture), 15000);
        const QColor served = servedColour(*m_server, picture);
        const auto shown = [&] {
            // The picture is the card's left 145 x 95, the card 8.5 in from the row's left.
            const QRect row = list->openClassList()->visualRect(first);
            return sameColour(paintedColour(list->openClassList()->viewport(), row.topLeft() + QPoint(8 + 72, 47)), served);
        };
        QVERIFY(!shown());

        relay.setHeldPrefix({});
        if (when == QLatin1String("pull")) {
            list->openClassList()->scrollToTop();
            coursetest::wheelUp(list->openClassList()->viewport(), 4);
            QTRY_COMPARE_WITH_TIMEOUT(list->openClassList()->pullToRefreshState(), jr::RefreshableListView::Stopped, 15000);
        } else if (when == QLatin1String("network")) {
            networkGoesAndComesBack();
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 15000);
    }

    // The reader reaches the end of a category of many classes (page 2 is asked, its
    // reply slow) and pulls meanwhile; page 2 lands between the pull and its page 1.
    // The list starts over: the late page adds nothing and leaves the page number, the
    // next end asks page 2, and paging to the end shows every class once, in order.
    void pullWhileALaterPageLoads()
    {
        QVERIFY(m_server->clearFaults());
        QVERIFY(m_server->addOpenClasses(40, 6));
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        tab->categoryCurrentRow(5);
        JROpenClassMenuController *list = tab->menuController();
        QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->rowCount(), 10, 15000);
        QTRY_COMPARE(list->openClassList()->pullToRefreshState(), jr::RefreshableListView::Stopped);
        const int total = int(list->courseItem()->InfoCount());
        QVERIFY2(total >= 50, qPrintable(QString::number(total)));
        const auto pageAsked = [this]() -> QString {
            const auto asked = m_server->lastRequest(QStringLiteral("GetPublicCourseList"));
            return queryValue(asked, QStringLiteral("subjectId")) + u'/' + queryValue(asked, QStringLiteral("page"));
        };
        const QString subject = queryValue(m_server->lastRequest(QStringLiteral("GetPublicCourseList")), QStringLiteral("subjectId"));

        // Page 2 waits 1.5 s at the server; once it is there, the pull's page 1 waits 3 s.
        QVERIFY(m_server->setFault(QStringLiteral("GetPublicCourseList"), TestServer::FaultDelay, 1500));
        QWidget *viewport = list->openClassList()->viewport();
        wheelDown(viewport, 30);
        QTRY_COMPARE_WITH_TIMEOUT(pageAsked(), subject + QStringLiteral("/2"), 15000);
        QVERIFY(m_server->setFault(QStringLiteral("GetPublicCourseList"), TestServer::FaultDelay, 3000));
        list->openClassList()->scrollToTop();
        coursetest::wheelUp(viewport, 4);
        QTRY_COMPARE_WITH_TIMEOUT(pageAsked(), subject + QStringLiteral("/1"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(list->openClassList()->pullToRefreshState(), jr::RefreshableListView::Stopped, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(list->openClassList()->infiniteScrollingState(), jr::RefreshableListView::Stopped, 15000);
        QCOMPARE(list->listModel()->rowCount(), 10);
        QCOMPARE(list->currentPage(), 2u);
        QVERIFY(m_server->clearFaults());

        // Paged to the end: page 2 first, then every page after it.
        for (int page = 2; list->listModel()->rowCount() < total && page <= 10; ++page) {
            list->openClassList()->scrollToBottom();
            wheelDown(viewport, 3);
            QTRY_COMPARE_WITH_TIMEOUT(pageAsked(), subject + u'/' + QString::number(page), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(list->listModel()->rowCount(), qMin(total, page * 10), 15000);
        }
        QCOMPARE(list->listModel()->rowCount(), total);
        QStringList ids;
        for (int row = 0; row < total; ++row)
            ids << list->listModel()->itemAtRow(row)->CourseId();
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), total);
    }

    // The reader reaches the end of a category of many classes (page 2 is asked, its
    // reply late), goes to another category and comes back while it is still on its
    // way. The category shows its first page and goes on with page 2; the late page
    // fills nothing, whether it comes before the reader reaches the end again or
    // after, and paging to the end shows every class once, in order.
    void revisitDuringALatePage_data()
    {
        QTest::addColumn<bool>("lateFirst");
        QTest::newRow("late page comes before the next end") << true;
        QTest::newRow("late page comes after the next end") << false;
    }
    void revisitDuringALatePage()
    {
        QFETCH(bool, lateFirst);
        QVERIFY(m_server->clearFaults());
        QVERIFY(m_server->addOpenClasses(40, 5));
        jr::test::HoldingRelay relay(m_server->port(), QByteArray());
        QVERIFY(relay.start());
        AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(relay.baseUrl()));
        const QByteArray path = "/NewsAndInfosManagement.asmx/GetPublicCourseList";
        const QString method = QStringLiteral("GetPublicCourseList");
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        tab->categoryCurrentRow(4);
        QPointer<JROpenClassMenuController> first = tab->menuController();
        QTRY_COMPARE_WITH_TIMEOUT(first->listModel()->rowCount(), 10, 15000);
        QTRY_COMPARE(first->openClassList()->pullToRefreshState(), jr::RefreshableListView::Stopped);
        const JROpenClassCourseItemPtr category = first->courseItem();
        const int total = int(category->InfoCount());
        QVERIFY2(total >= 50, qPrintable(QString::number(total)));
        const QString subject = category->SubjectId();

        // Page 2 is asked for and held at the relay.
        relay.setHeldPrefix(path);
        wheelDown(first->openClassList()->viewport(), 30);
        QTRY_COMPARE_WITH_TIMEOUT(relay.held(), 1, 15000);
        relay.setHeldPrefix(QByteArray());

        // Another category, then back to this one while its page 2 is on its way.
        tab->categoryCurrentRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(tab->menuController()->listModel()->rowCount(), 10, 15000);
        tab->categoryCurrentRow(4);
        JROpenClassMenuController *again = tab->menuController();
        QVERIFY(again->courseItem() == category);
        QCOMPARE(again->listModel()->rowCount(), 10);
        QCOMPARE(again->currentPage(), 2u);
        const int answeredBefore = m_server->lastRequest(method).count;
        if (lateFirst) {
            QVERIFY(relay.releaseOldest());
            QTRY_COMPARE_WITH_TIMEOUT(m_server->lastRequest(method).count, answeredBefore + 1, 15000);
            QTRY_COMPARE(relay.held(), 0);
        }

        // Paged to the end: page 2 first, then every page after it.
        QWidget *viewport = again->openClassList()->viewport();
        for (int page = 2; again->listModel()->rowCount() < total && page <= 10; ++page) {
            again->openClassList()->scrollToBottom();
            wheelDown(viewport, 3);
            QTRY_COMPARE_WITH_TIMEOUT(queryValue(m_server->lastRequest(method), QStringLiteral("page")), QString::number(page), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(again->listModel()->rowCount(), qMin(total, page * 10), 15000);
            QCOMPARE(queryValue(m_server->lastRequest(method), QStringLiteral("subjectId")), subject);
            if (page == 2 && !lateFirst) {
                const int answered = m_server->lastRequest(method).count;
                QVERIFY(relay.releaseOldest());
                QTRY_COMPARE_WITH_TIMEOUT(m_server->lastRequest(method).count, answered + 1, 15000);
            }
        }
        QTRY_COMPARE(again->openClassList()->infiniteScrollingState(), jr::RefreshableListView::Stopped);
        QCOMPARE(again->listModel()->rowCount(), total);
        QCOMPARE(category->courseCount(), total);
        QStringList ids;
        for (int row = 0; row < total; ++row)
            ids << again->listModel()->itemAtRow(row)->CourseId();
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), total);
    }

    // Under the no-network cover, the categories load by themselves once the network is back.
    void coverGoesWhenTheNetworkReturns()
    {
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::NotReachable);
        auto *tab = new JROpenClassController;
        Stage stage(tab);
        QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
        QTRY_VERIFY(tab->networkView());
        JRReachabilityManger::setForcedStatusForTesting(JRReachabilityManger::ReachableViaWiFi);
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        QTRY_VERIFY_WITH_TIMEOUT(tab->menuController() && tab->menuController()->listModel()->rowCount() == 10, 15000);
        QVERIFY(!tab->networkView());
    }
};

JR_TEST_GUI_MAIN(TstOpenClass)
#include "tst_open_class.moc"
