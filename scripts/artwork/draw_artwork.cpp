// Draws the app's own placeholder and background pictures into resources/images.
// Build and run by hand when a picture changes:
//   g++ -std=c++20 -fPIC draw_artwork.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_artwork
//   QT_QPA_PLATFORM=offscreen /tmp/draw_artwork resources/images
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

QString g_dir;

void save(const QImage &image, const QString &name, const char *format = "PNG", int quality = -1)
{
    if (!image.save(g_dir + QLatin1Char('/') + name, format, quality))
        qFatal("cannot write %s", qPrintable(name));
}

// The light blue ground of the app's placeholders, darker towards the lower right.
void paintGround(QPainter &p, const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0xe6, 0xed, 0xf7));
    g.setColorAt(1, QColor(0xc9, 0xd7, 0xec));
    p.fillRect(r, g);
}

// An open book: the class card's placeholder motif, centred in r, `size` high.
void paintBook(QPainter &p, const QPointF &centre, qreal size)
{
    const QColor ink(0xa7, 0xb9, 0xd6);
    p.save();
    p.translate(centre);
    p.scale(size / 100.0, size / 100.0);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath left;
    left.moveTo(0, -26);
    left.cubicTo(-18, -38, -40, -38, -58, -30);
    left.lineTo(-58, 34);
    left.cubicTo(-40, 26, -18, 26, 0, 38);
    QPainterPath right;
    right.moveTo(0, -26);
    right.cubicTo(18, -38, 40, -38, 58, -30);
    right.lineTo(58, 34);
    right.cubicTo(40, 26, 18, 26, 0, 38);
    p.drawPath(left);
    p.drawPath(right);
    p.drawLine(QPointF(0, -26), QPointF(0, 38));
    pen.setWidthF(5);
    p.setPen(pen);
    for (int i = 0; i < 3; ++i) {
        const qreal y = -14 + i * 14;
        p.drawLine(QPointF(-46, y), QPointF(-14, y + 2));
        p.drawLine(QPointF(14, y + 2), QPointF(46, y));
    }
    p.restore();
}

// A play mark in a pale disc: the class picture's placeholder motif.
void paintPlay(QPainter &p, const QPointF &centre, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawEllipse(centre, radius, radius);
    QPainterPath tri;
    tri.moveTo(centre + QPointF(-radius * 0.32, -radius * 0.45));
    tri.lineTo(centre + QPointF(radius * 0.5, 0));
    tri.lineTo(centre + QPointF(-radius * 0.32, radius * 0.45));
    tri.closeSubpath();
    p.setBrush(QColor(0xa7, 0xb9, 0xd6));
    p.drawPath(tri);
    p.restore();
}

QImage canvas(int w, int h, bool alpha = true)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(alpha ? Qt::transparent : Qt::white);
    return image;
}

// Content_1/2/3.jpg: the card placeholders of one, two and three cards across.
void drawContent(const QString &name, int w, int h)
{
    QImage image = canvas(w, h, false);
    QPainter p(&image);
    paintGround(p, image.rect());
    paintBook(p, QPointF(w / 2.0, h / 2.0 - h * 0.04), h * 0.46);
    p.end();
    save(image, name, "JPG", 92);
}

void drawPicBj()
{
    QImage image = canvas(290, 190, false);
    QPainter p(&image);
    paintGround(p, image.rect());
    paintPlay(p, QPointF(145, 95), 34);
    p.end();
    save(image, QStringLiteral("pic-bj@2x.png"));
}

// The members-only badge: a gold tag with "VIP".
void drawVip()
{
    QImage image = canvas(50, 27);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 27);
    g.setColorAt(0, QColor(0xf7, 0xcf, 0x5b));
    g.setColorAt(1, QColor(0xd9, 0x98, 0x1b));
    QPainterPath tag;
    tag.addRoundedRect(QRectF(1, 1, 48, 25), 6, 6);
    p.fillPath(tag, g);
    p.setPen(QPen(QColor(0xb9, 0x7d, 0x0c), 1.5));
    p.drawPath(tag);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(17);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(f);
    p.setPen(QColor(0x8a, 0x55, 0x00, 120));
    p.drawText(QRectF(1, 2, 48, 25), Qt::AlignCenter, QStringLiteral("VIP"));
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 1, 48, 25), Qt::AlignCenter, QStringLiteral("VIP"));
    p.end();
    save(image, QStringLiteral("VIP_second@2x.png"));
}

// The white card each open class sits on: a soft edge and a shadow under it.
void drawWhiteBj()
{
    QImage image = canvas(606, 196);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shadow;
    shadow.addRoundedRect(QRectF(1, 3, 604, 192), 6, 6);
    p.fillPath(shadow, QColor(0x8a, 0x9b, 0xb5, 60));
    QPainterPath card;
    card.addRoundedRect(QRectF(1, 1, 604, 190), 6, 6);
    p.fillPath(card, Qt::white);
    p.setPen(QPen(QColor(0xdf, 0xe5, 0xee), 2));
    p.drawPath(card);
    p.end();
    save(image, QStringLiteral("white-bj@2x.png"));
}

// The ground of the open-class list: pale blue-grey, lighter at the top, with a
// faint ruled pattern as on exercise paper.
void drawListBj()
{
    QImage image = canvas(640, 1136, false);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 1136);
    g.setColorAt(0, QColor(0xf6, 0xf8, 0xfc));
    g.setColorAt(1, QColor(0xe4, 0xea, 0xf3));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(0xd6, 0xdf, 0xec, 90), 2));
    for (int y = 40; y < 1136; y += 40)
        p.drawLine(0, y, 640, y);
    p.end();
    save(image, QStringLiteral("list-bj@2x.png"));
}

// The left drawer's ground: the app's night blue with a glow where the title sits
// and thin diagonal light strokes.
void drawLeftListBj()
{
    QImage image = canvas(640, 1136, false);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 1136);
    g.setColorAt(0, QColor(0x0c, 0x27, 0x46));
    g.setColorAt(0.45, QColor(0x04, 0x17, 0x2d));
    g.setColorAt(1, QColor(0x02, 0x12, 0x23));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(260, 60), 360);
    glow.setColorAt(0, QColor(0x26, 0x60, 0xac, 90));
    glow.setColorAt(1, QColor(0x26, 0x60, 0xac, 0));
    p.fillRect(image.rect(), glow);
    p.setPen(QPen(QColor(255, 255, 255, 10), 3));
    for (int x = -1136; x < 640; x += 90)
        p.drawLine(QPointF(x, 1136), QPointF(x + 1136, 0));
    p.end();
    save(image, QStringLiteral("left-list-bj@2x.png"));
}

// The band under a class card's name: from clear to dark, stretched to the band.
void drawLable()
{
    QImage image = canvas(8, 64);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, QColor(0, 0, 0, 60));
    g.setColorAt(1, QColor(0, 0, 0, 185));
    p.fillRect(image.rect(), g);
    p.end();
    save(image, QStringLiteral("lable@2x.png"));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: draw_artwork <resources/images>");
    g_dir = QString::fromLocal8Bit(argv[1]);
    drawContent(QStringLiteral("Content_1.jpg"), 600, 200);
    drawContent(QStringLiteral("Content_2.jpg"), 290, 200);
    drawContent(QStringLiteral("Content_3.jpg"), 193, 200);
    drawPicBj();
    drawVip();
    drawWhiteBj();
    drawListBj();
    drawLeftListBj();
    drawLable();
    return 0;
}
