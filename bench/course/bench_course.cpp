// An open-class category of 5,000 classes and a learning centre of 300 packages: time
// per painted frame of the class list and of the package grid while scrolling (goal:
// under 16 ms), pictures read through file:// like any address, each beside a plain
// QListView of the same rows (same texts and pictures, same row heights, same window)
// scrolled and painted the same way in the same loop.
#include "bench/GuiBenchmarkMain.h"
#include "course/core/JRLearningManger.h"
#include "course/screens/JRLearnClassViewController.h"
#include "course/screens/JROpenClassMenuController.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/core/JRStringCipher.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kClasses = 5000;
QString g_pictures;

void makePictures()
{
    static QTemporaryDir dir;
    g_pictures = dir.path();
    static const QRgb colours[] = {0x2660AC, 0x2E8B57, 0xC0504D, 0x8064A2, 0xF79646, 0x4BACC6, 0x9BBB59};
    for (int i = 0; i < 24; ++i) {
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(colours[i % 7]);
        image.save(QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i)));
    }
}

JROpenClassCourseItemPtr category()
{
    auto item = std::make_shared<JROpenClassCourseItem>();
    item->setSubjectId(QStringLiteral("1"));
    QVariantList records;
    records.reserve(kClasses);
    for (int i = 0; i < kClasses; ++i) {
        const QString name = QStringLiteral("银行从业：个人理财核心考点精讲（第%1讲）").arg(i + 1);
        records << QVariantMap{
            {"CourseId", QString::number(100000 + i)},
            {"CourseName", JRStringCipher::encodeText(name)},
            {"Description", JRStringCipher::encodeText(QStringLiteral("带你掌握核心考点"))},
            {"Image", QUrl::fromLocalFile(QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i % 24))).toString()},
            {"PublishDate", QStringLiteral("2026-%1-15").arg(1 + i % 12, 2, 10, QLatin1Char('0'))},
            {"Hours", QString::number(30 + 5 * (i % 6))},
            {"IsFree", i % 4 == 3 ? QStringLiteral("2") : QStringLiteral("1")},
        };
    }
    item->addOpenClassCoursesWithSubjectId(QStringLiteral("1"), records);
    return item;
}

// A plain list in a window of the phone's size, `top` points under the window's top as
// the tab holds its own list.
struct PhoneWindow {
    QWidget window;
    QListView *view = new QListView(&window);
    QStandardItemModel model;
    explicit PhoneWindow(int top)
    {
        auto *box = new QVBoxLayout(&window);
        box->setContentsMargins(0, top, 0, 0);
        box->addWidget(view);
        window.resize(375, 603);
    }
};

// The anchor: the same rows in a plain list with the stock delegate, as high as ours,
// with the same picture size and the same texts (name, date, length).
struct PlainList : PhoneWindow {
    PlainList() : PhoneWindow(6)
    {
        QList<QIcon> icons;
        for (int i = 0; i < 24; ++i)
            icons << QIcon(QPixmap::fromImage(QImage(QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i)))
                                                  .scaled(145, 95, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
        for (int i = 0; i < kClasses; ++i) {
            auto *row = new QStandardItem(icons.at(i % 24),
                                          QStringLiteral("银行从业：个人理财核心考点精讲（第%1讲）\n2026-%2-15 | %3 分钟")
                                              .arg(i + 1)
                                              .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                              .arg(30 + 5 * (i % 6)));
            row->setSizeHint(QSize(375, JROpenClassCell::kRowHeight));
            model.appendRow(row);
        }
        view->setIconSize(QSize(145, 95));
        view->setWordWrap(true);
        view->setUniformItemSizes(true);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setModel(&model);
        window.show();
    }
};

// One frame of a scrolled list as its window shows it: the list moved one step (wrapping
// at the end), repainted whole through the window's backing store, then what arrived
// meanwhile (pictures that finished loading). Both lists of a benchmark go through it, so
// each repaints the same area on every frame, see-through rows or not.
void scrollAndPaint(QAbstractScrollArea *list, int step, int &value)
{
    QScrollBar *bar = list->verticalScrollBar();
    value += step;
    if (value >= bar->maximum())
        value = 0;
    bar->setValue(value);
    list->viewport()->repaint();
    QCoreApplication::processEvents();
}

// Scrolls a list from top to bottom once, three screens a frame: what is prepared when a
// row is first shown (its picture fitted to it, its texts laid out) is then in place, as
// the anchor's pictures are, and the frames timed are those of steady scrolling.
void scrollThroughOnce(QAbstractScrollArea *list)
{
    int value = 0;
    for (int frame = 0; value != 0 || frame == 0; ++frame)
        scrollAndPaint(list, list->viewport()->height() * 3, value);
}

// Steady scrolling (a third of a row, or three screens, per frame), wrapping at the end.
void BM_OpenClassListScrollFrame(benchmark::State &state)
{
    JROpenClassMenuController screen;
    screen.resize(375, 603);
    screen.setCourseItem(category());
    screen.show();
    PlainList plain;
    QCoreApplication::processEvents();
    jr::RefreshableListView *list = screen.openClassList();
    scrollThroughOnce(list);
    list->stopAnimating();
    scrollThroughOnce(plain.view);
    const int step = int(state.range(0));
    int value = 0, plainValue = 0;
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.subject([&] {
            scrollAndPaint(list, step, value);
            list->stopAnimating();
        });
        clock.anchor([&] { scrollAndPaint(plain.view, step, plainValue); });
    }
    clock.report(state, "plain_list_ms", "ours_ms");
    state.counters["plain_list_ms"] = clock.anchorMicros() / 1e3;
    state.counters["ours_ms"] = clock.subjectMicros() / 1e3;
    state.counters["rows"] = screen.listModel()->rowCount();
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_OpenClassListScrollFrame)->Arg(35)->Arg(1800)->Unit(benchmark::kMillisecond);

constexpr int kPackages = 300;

QString pictureAddress(int i)
{
    return QUrl::fromLocalFile(QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i % 24))).toString();
}

// Packages of 0 to 6 classes each, as the centre's demo account has them.
QList<JRLearningClassItemPtr> packages()
{
    QList<JRLearningClassItemPtr> out;
    int picture = 0;
    for (int p = 0; p < kPackages; ++p) {
        auto package = std::make_shared<JRLearningClassItem>();
        package->setProductId(QString::number(9000 + p));
        package->setProductName(QStringLiteral("2026年银行从业资格全科通关班（第%1期）").arg(p + 1));
        package->setValidateDate(QStringLiteral("2027-06-30"));
        QVariantList classes;
        for (int c = 0; c < p % 7; ++c)
            classes << QVariantMap{{"ClassId", QString::number(p * 10 + c)},
                                   {"ClassName", JRStringCipher::encodeText(QStringLiteral("个人理财核心考点精讲（%1）").arg(c + 1))},
                                   {"Image", pictureAddress(picture++)}};
        package->addlearningClassCoursesWithProductName(package->ProductName(), classes);
        out << package;
    }
    return out;
}

// The anchor of the grid: a plain list of its lines, each as high as the grid's, a
// package's name and date on its header line, a card line showing its classes' pictures
// at their card sizes side by side with their names under them.
struct PlainLines : PhoneWindow {
    explicit PlainLines(JRLearnClassViewController &grid) : PhoneWindow(0)
    {
        QHash<QString, QImage> pictures;
        const auto &all = JRLearningManger::sharedInstance().packages();
        for (int s = 0; s < all.size(); ++s) {
            const JRLearnOnlineHeaderView *header = grid.headerAt(s);
            auto *title = new QStandardItem(all.at(s)->ProductName() + QStringLiteral("  有效期:") + all.at(s)->ValidateDate());
            title->setSizeHint(QSize(grid.collectionView()->viewport()->width(), header ? header->height() + 10 : 40));
            model.appendRow(title);
            QList<JRLearnMenuCell *> line;
            auto flush = [&] {
                if (line.isEmpty())
                    return;
                const int height = line.first()->parentWidget()->height();
                QPixmap strip(line.first()->parentWidget()->width(), line.first()->height());
                strip.fill(view->palette().color(QPalette::Base));
                QPainter p(&strip);
                QStringList names;
                for (JRLearnMenuCell *card : std::as_const(line)) {
                    const QString address = card->item()->classImageUrl();
                    if (!pictures.contains(address))
                        pictures.insert(address, QImage(QUrl(address).toLocalFile()));
                    p.drawImage(card->geometry(), pictures.value(address));
                    names << card->item()->className();
                }
                p.end();
                auto *row = new QStandardItem(QIcon(strip), names.join(QStringLiteral("  ")));
                row->setSizeHint(QSize(strip.width(), height + view->fontMetrics().height()));
                model.appendRow(row);
                line.clear();
            };
            for (int r = 0; JRLearnMenuCell *card = grid.cardAt(s, r); ++r) {
                if (!line.isEmpty() && card->parentWidget() != line.first()->parentWidget())
                    flush();
                line << card;
            }
            flush();
        }
        view->setViewMode(QListView::IconMode);
        view->setFlow(QListView::TopToBottom);
        view->setWrapping(false);
        view->setMovement(QListView::Static);
        view->setIconSize(QSize(grid.collectionView()->viewport()->width(), 100));
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setModel(&model);
        window.show();
    }
};

// The grid of the online-study tab, seeded with the packages, scrolled like the list.
void BM_PackageGridScrollFrame(benchmark::State &state)
{
    JRLearningManger::sharedInstance().si1()->setDataSourceArray(packages());
    JRLearnClassViewController grid;
    grid.resize(375, 603);
    grid.show();
    QCoreApplication::processEvents();
    if (!grid.cardAt(1, 0)) {
        jrbench::fail(state, "the grid built no card");
        return;
    }
    PlainLines plain(grid);
    QCoreApplication::processEvents();
    scrollThroughOnce(grid.collectionView());
    scrollThroughOnce(plain.view);
    const int step = int(state.range(0));
    int value = 0, plainValue = 0;
    jrbench::PairedClock clock;
    for (auto _ : state) {
        clock.subject([&] { scrollAndPaint(grid.collectionView(), step, value); });
        clock.anchor([&] { scrollAndPaint(plain.view, step, plainValue); });
    }
    clock.report(state, "plain_list_ms", "ours_ms");
    state.counters["plain_list_ms"] = clock.anchorMicros() / 1e3;
    state.counters["ours_ms"] = clock.subjectMicros() / 1e3;
    state.counters["rows"] = grid.collectionView()->model()->rowCount();
    state.counters["goal_ms"] = 16;
    JRLearningManger::sharedInstance().clearLearnningInfoData();
}
BENCHMARK(BM_PackageGridScrollFrame)->Arg(35)->Arg(1800)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir profile;
    qputenv("HOME", profile.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (profile.path() + QStringLiteral("/cache")).toLocal8Bit());
    return runGuiBenchmarks(argc, argv, makePictures);
}
