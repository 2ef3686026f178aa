#pragma once

// The news tab's first screen in plain Qt widgets: the anchor that does the work of
// the screen it is set beside. A blue bar with the title, the banner picture under
// its caption, the articles' rows in a stock QListView (a picture, then the title,
// the summary, the read count and the date, 82 high) and, for the whole app's
// screen, a bar of five tabs with icons and titles. Its pictures are read from
// files: the app's own, which it reads from its resources.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace plainscreen {

struct Row {
    QString title;
    QString summary;
    QString hits;
    QString date;
};

struct Pictures {
    QString thumbnail; // every row's, as the app's rows show their stand-in at first
    QString banner;
    QStringList tabs;  // none: no tab bar
};

// The pictures the app's first screen draws (the rows' and the banner's stand-ins,
// the tab icons), from the folder of the app's sources.
inline Pictures appPictures(const QString &folder, bool tabs)
{
    Pictures p{folder + QStringLiteral("/consulting_a@2x.png"), folder + QStringLiteral("/consutingFocusDefaultImage.jpg"), {}};
    if (tabs) {
        for (const char *name : {"zx_ina", "gkk_a", "learnClass_a", "发现_a", "exercises_a"})
            p.tabs << folder + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral("@2x.png");
    }
    return p;
}

constexpr int kRowHeight = 82;
constexpr int kBannerHeight = 210;
const QSize kThumbnail(79, 59);

// Colours and size set as the app sets its own (a palette, no style sheet).
inline void paint(QLabel *label, const QColor &background, int pixelSize)
{
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
}

// Articles of the kind the stand-in serves, for a start that has no rows of its own.
inline QList<Row> sampleRows()
{
    static const char *const rows[][2] = {
        {"权威解读：信用风险缓释对基金从业资格考生的影响", "法律法规部分条文较多，建议结合思维导图进行系统梳理。"},
        {"初级会计专业技术资格模拟题精选——会计基础专项", "从近三年的考试情况来看，案例分析题的分值有所提高，计算类题目明显增多。"},
        {"2026年中级经济师成绩查询入口开通", "对于计算题，考生应熟练掌握公式的适用条件，避免机械套用。"},
        {"2026年银行业专业人员职业资格考试报名通知", "复习时应注意区分易混淆的概念，例如核心一级资本与其他一级资本的构成。"},
        {"证券从业资格考试大纲解读：私募基金部分", "对于计算题，考生应熟练掌握公式的适用条件，避免机械套用。"},
    };
    QList<Row> out;
    for (const auto &row : rows)
        out << Row{QString::fromUtf8(row[0]), QString::fromUtf8(row[1]), QStringLiteral("1626"),
                   QStringLiteral("2025-12-10 09:00:00")};
    return out;
}

// One row of the stock list: picture, then title, summary and "hits  date" as lines
// of one wrapped text.
inline QStandardItem *rowItem(const Row &row, const QIcon &picture)
{
    auto *item = new QStandardItem(picture, row.title + QLatin1Char('\n') + row.summary + QLatin1Char('\n') + row.hits
                                                + QStringLiteral("    ") + row.date);
    item->setSizeHint(QSize(0, kRowHeight));
    item->setEditable(false);
    return item;
}

// A list of the rows under a header row of the banner's height (the app's list
// carries its banner as the first row), set up as the app's list scrolls. Row i
// shows pictures[i % n] (none without pictures).
inline void fillList(QListView *list, QStandardItemModel *model, const QList<Row> &rows,
                     const QList<QIcon> &pictures)
{
    auto *header = new QStandardItem;
    header->setSizeHint(QSize(0, kBannerHeight));
    header->setEditable(false);
    model->appendRow(header);
    for (int i = 0; i < rows.size(); ++i)
        model->appendRow(rowItem(rows.at(i), pictures.isEmpty() ? QIcon() : pictures.at(i % pictures.size())));
    list->setIconSize(kThumbnail);
    list->setWordWrap(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setModel(model);
}

struct Screen {
    QWidget *window = nullptr;
    QListView *list = nullptr;
};

// The screen in a window of 375 x 667 (not yet shown); the list is the widget whose
// first paint with rows ends a launch.
inline Screen make(const QList<Row> &rows, const Pictures &pictures)
{
    Screen s;
    s.window = new QWidget;
    s.window->resize(375, 667);
    auto *column = new QVBoxLayout(s.window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QLabel(QString::fromUtf8("资讯"));
    bar->setAlignment(Qt::AlignCenter);
    bar->setFixedHeight(44);
    paint(bar, QColor(0x26, 0x60, 0xac), 20);
    column->addWidget(bar);

    s.list = new QListView;
    auto *model = new QStandardItemModel(s.list);
    const QIcon picture(QPixmap::fromImage(QImage(pictures.thumbnail).scaled(kThumbnail, Qt::KeepAspectRatioByExpanding)));
    fillList(s.list, model, rows, {picture});
    column->addWidget(s.list, 1);

    // The banner over the list's header row, with its caption along the bottom.
    auto *banner = new QLabel(s.list->viewport());
    banner->setGeometry(0, 0, 375, kBannerHeight);
    banner->setPixmap(QPixmap::fromImage(
        QImage(pictures.banner).scaled(QSize(375, kBannerHeight), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
    auto *caption = new QLabel(rows.isEmpty() ? QString() : rows.first().title, banner);
    caption->setGeometry(0, kBannerHeight - 30, 375, 30);
    paint(caption, QColor(0, 0, 0, 128), 16);

    if (!pictures.tabs.isEmpty()) {
        static const char *const titles[] = {"资讯", "公开课", "在线学习", "发现", "我的习题"};
        auto *tabs = new QWidget;
        tabs->setFixedHeight(45);
        auto *row = new QHBoxLayout(tabs);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (int i = 0; i < pictures.tabs.size() && i < 5; ++i) {
            auto *tab = new QToolButton;
            tab->setText(QString::fromUtf8(titles[i]));
            tab->setIcon(QIcon(pictures.tabs.at(i)));
            tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            row->addWidget(tab);
        }
        column->addWidget(tabs);
    }
    return s;
}

} // namespace plainscreen
