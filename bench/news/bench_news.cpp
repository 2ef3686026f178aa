// The news list at 10,000 rows: time per painted frame while scrolling, and the time
// from launching a process to its first painted list against a bare Qt window's
// start, both launched by this same run.
#include "bench/GuiBenchmarkMain.h"
#include "net/AFWebServiceClient.h"
#include "news/core/ConsultingItem.h"
#include "news/core/JRConsultingFileManger.h"
#include "news/screens/JRConsultingCell.h"
#include "news/screens/JRConsultingController.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/Window.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRUINavigationBar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kRows = 10000;

QString encode(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64()).replace('+', '_').replace('/', '*').replace('=', '%');
}

QString g_pictures; // a folder of thumbnails, read through file:// like any URL

QList<ConsultingItemPtr> articles(int count)
{
    static const QStringList titles{
        QStringLiteral("2026年证券从业资格考试报名时间公布"), QStringLiteral("基金从业《证券投资基金基础知识》高频考点：资产配置"),
        QStringLiteral("银行业专业人员职业资格备考经验：如何攻克风险管理"), QStringLiteral("期货投资分析知识点精讲"),
    };
    QList<ConsultingItemPtr> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<ConsultingItem>();
        item->setInfoId(QString::number(i + 1));
        item->setTitle(encode(titles.at(i % titles.size()) + QStringLiteral("（%1）").arg(i + 1)));
        item->setDescription(encode(QStringLiteral("考生应当重点掌握本章的核心概念，结合历年真题理解命题思路，"
                                                   "做到知识点与题型一一对应，考前再通读一遍教材要点。")));
        item->setPubDate(QStringLiteral("2025-12-%1 09:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        item->setHits(QString::number(100 + (i * 37) % 5000));
        if (!g_pictures.isEmpty())
            item->setImage(encode(QUrl::fromLocalFile(QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i % 16))).toString()));
        items << item;
    }
    return items;
}

void makePictures()
{
    static QTemporaryDir dir;
    g_pictures = dir.path();
    static const QRgb palette[] = {0x2660AC, 0x2E8B57, 0xC0504D, 0x8064A2, 0xF79646, 0x4BACC6, 0x9BBB59};
    for (int i = 0; i < 16; ++i) {
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(palette[i % 7]);
        image.save(QDir(g_pictures).filePath(QStringLiteral("%1.png").arg(i)));
    }
}

struct ListRig {
    JRConsultingListView view;
    JRConsultingListModel model;
    QWidget carousel;
    QImage frame;

    ListRig()
    {
        model.setHeaderHeight(JRConsultingController::kCarouselHeight);
        model.setItems(articles(kRows));
        view.setModel(&model);
        view.setItemDelegate(new JRConsultingCell(&view));
        carousel.setFixedHeight(JRConsultingController::kCarouselHeight);
        view.setHeaderWidget(&carousel);
        view.addPullToRefreshWithActionHandler([] {});
        view.addInfiniteScrollingWithActionHandler([] {});
        view.resize(375, 603);
        view.show();
        QCoreApplication::processEvents();
        frame = QImage(view.viewport()->size() * view.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(view.devicePixelRatio());
    }
    void paint()
    {
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    }
};

// Steady scrolling (a third of a row, or three screens, per frame), wrapping at the
// end; every frame is painted whole, pictures arriving as they load.
void BM_NewsListScrollFrame(benchmark::State &state)
{
    ListRig rig;
    QScrollBar *bar = rig.view.verticalScrollBar();
    const int step = int(state.range(0));
    int value = 0;
    for (auto _ : state) {
        value += step;
        if (value >= bar->maximum())
            value = 0;
        bar->setValue(value);
        QCoreApplication::processEvents(); // pictures that finished loading
        rig.paint();
        rig.view.stopAnimating();
        benchmark::DoNotOptimize(rig.frame.constBits());
    }
    state.counters["rows"] = kRows;
    state.counters["goal_ms"] = 16;
}
BENCHMARK(BM_NewsListScrollFrame)->Arg(27)->Arg(1800)->Unit(benchmark::kMillisecond);

// Filling the model with 10,000 articles (decoding their texts) and laying them out once.
void BM_NewsListFill(benchmark::State &state)
{
    const QList<ConsultingItemPtr> items = articles(kRows);
    for (auto _ : state) {
        JRConsultingListView view;
        JRConsultingListModel model;
        model.setHeaderHeight(JRConsultingController::kCarouselHeight);
        view.setModel(&model);
        view.setItemDelegate(new JRConsultingCell(&view));
        view.resize(375, 603);
        model.setItems(items);
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.verticalScrollBar()->maximum());
    }
}
BENCHMARK(BM_NewsListFill)->Unit(benchmark::kMillisecond);

// Launch of a child process of this program until its first paint: "bare" is an empty
// Qt window; "list" is the news tab in its window showing the archived articles
// (the server address leads nowhere, as when offline).
void BM_LaunchToFirstPaint(benchmark::State &state)
{
    const bool list = state.range(0) == 1;
    for (auto _ : state) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({list ? QStringLiteral("--child=list") : QStringLiteral("--child=bare")});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start();
        bool painted = false;
        while (!painted && child.waitForReadyRead(20000))
            painted = child.readAll().contains("painted");
        const double seconds = clock.nsecsElapsed() / 1e9;
        child.waitForFinished(10000);
        if (!painted) {
            state.SkipWithError("the child never painted");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel(list ? "news list (from the archive)" : "bare Qt window");
}
BENCHMARK(BM_LaunchToFirstPaint)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Says "painted" once the watched widget has finished its first paint, then quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

int runChild(const QString &mode, int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    if (mode == QLatin1String("bare")) {
        QWidget window;
        window.resize(375, 667);
        FirstPaint watch(&window);
        window.show();
        return app.exec();
    }
    AFWebServiceClient::sharedClient()->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:9")));
    jr::Window window;
    auto *tab = new JRConsultingController;
    auto *nav = new jr::NavigationController(tab, &JRUINavigationBar::create);
    window.setRootViewController(nav);
    window.resize(375, 667);
    tab->loadViewIfNeeded();
    FirstPaint watch(tab->tableView()->viewport());
    window.makeKeyAndVisible();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--child=")))
            return runChild(arg.mid(8), argc, argv);
    }
    // A profile of its own, inherited by the children: the archive they show is ours.
    QTemporaryDir profile;
    qputenv("HOME", profile.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (profile.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (profile.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (profile.path() + QStringLiteral("/data")).toLocal8Bit());
    return runGuiBenchmarks(argc, argv, [] {
        makePictures();
        JRConsultingFileManger::saveConsultingData(articles(10));
    });
}
