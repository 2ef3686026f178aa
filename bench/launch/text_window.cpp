// The first screen's text and nothing else: the navigation title, the carousel's
// caption, five news rows (title, two lines of summary, views and date) and the
// five tab titles, in the faces and sizes the app draws them with, on one plain
// widget. Beside the bare window it says what the Chinese text alone costs a
// start (font set-up, shaping, glyphs), which no work of the app's can take away.
// Speaks the bare window's probe protocol ("launch-moments", "list-painted").
#include "bench/PlainFirstScreen.h"
#include "bench/launch/AnchorProbe.h"

#include "ui/widgets/JRDrawing.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

// The tab titles' default face ("Helvetica-Bold" 12), as the tab button asks for it.
// Written out rather than taken from the tab button: its object brings the picture
// decoders and the platform library into this window's start, which would flatter
// the anchor.
QFont tabTitleFont()
{
    static const QStringList preferred{QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"),
                                       QStringLiteral("Noto Sans CJK SC")};
    QFont f;
    f.setFamilies(jr::installedFamilies(preferred));
    f.setBold(true);
    f.setPixelSize(12);
    return f;
}

class FirstScreenText : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const int w = width();
        p.setFont(jr::appFont(20));
        p.drawText(QRect(0, 0, w, 44), Qt::AlignCenter, QString::fromUtf8("资讯"));
        p.setFont(jr::appFont(16));
        p.drawText(QRect(10, 224, w - 80, 30), Qt::AlignVCenter,
                   p.fontMetrics().elidedText(QString::fromUtf8("权威解读：信用风险缓释对基金从业资格考生的影响"),
                                              Qt::ElideRight, w - 80));
        const QFont title = jr::appFont(15);
        const QFont small = jr::appFont(12);
        int y = 258;
        for (const plainscreen::Row &row : plainscreen::sampleRows()) {
            p.setFont(title);
            p.drawText(QRect(96, y, w - 117, 20), 0, p.fontMetrics().elidedText(row.title, Qt::ElideRight, w - 117));
            p.setFont(small);
            p.drawText(QRect(96, y + 20, w - 117, 40), Qt::TextWordWrap, row.summary);
            p.drawText(QRect(110, y + 58, w - 131, 16), 0, row.hits);
            p.drawText(QRect(96, y + 58, w - 117, 16), Qt::AlignRight, row.date);
            y += 82;
        }
        p.setFont(tabTitleFont());
        const QStringList tabs{QString::fromUtf8("资讯"), QString::fromUtf8("公开课"), QString::fromUtf8("在线学习"),
                               QString::fromUtf8("发现"), QString::fromUtf8("我的习题")};
        const int tabW = w / int(tabs.size());
        for (int i = 0; i < tabs.size(); ++i)
            p.drawText(QRect(i * tabW, height() - 22, tabW, 20), Qt::AlignHCenter,
                       p.fontMetrics().elidedText(tabs.at(i), Qt::ElideMiddle, tabW));
    }
};

} // namespace

int main(int argc, char **argv)
{
    anchor::g_main = anchor::monotonicMs();
    QApplication app(argc, argv);
    anchor::g_application = anchor::monotonicMs();
    // Like the app's first screen, no text here is in the default font.
    FirstScreenText window;
    window.resize(375, 667);
    anchor::FirstPaint watch;
    window.installEventFilter(&watch);
    window.show();
    return app.exec();
}
