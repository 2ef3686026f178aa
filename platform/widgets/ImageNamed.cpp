#include "platform/widgets/ImageNamed.h"

#include "platform/widgets/ImageDecode.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>

namespace jr {

namespace {

QImage load(const QString &name)
{
    QString base = name;
    if (base.startsWith(QLatin1String(":/")))
        base = base.mid(2);
    if (base.startsWith(QLatin1String("images/")))
        base = base.mid(7);
    QString stem = base;
    if (stem.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        stem.chop(4);
    const QString root = QStringLiteral(":/images/");
    const bool dense = qApp && qApp->devicePixelRatio() > 1.0;
    const QString exact = root + base;
    const QString plain = root + stem + QStringLiteral(".png");
    const QString doubled = root + stem + QStringLiteral("@2x.png");

    QStringList order{exact, plain, doubled};
    if (dense)
        order = {doubled, exact, plain};
    for (const QString &path : std::as_const(order)) {
        if (!QFile::exists(path))
            continue;
        QImage image = readImageFile(path);
        if (image.isNull())
            continue;
        if (path == doubled)
            image.setDevicePixelRatio(2.0);
        return image;
    }
    return {};
}

int g_lookups = 0;

} // namespace

QImage imageNamed(const QString &name)
{
    if (name.isEmpty())
        return {};
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    ++g_lookups;
    const QImage image = load(name);
    cache.insert(name, image);
    return image;
}

void preloadImagesNamed(const QStringList &names)
{
    for (const QString &name : names)
        imageNamed(name);
}

int imageLookups()
{
    return g_lookups;
}

QPixmap pixmapNamed(const QString &name)
{
    const QImage image = imageNamed(name);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace jr
