/*
 * Supplies the app's font and round pixmaps. installedFamilies narrows a family list to the
 * installed ones through a mutex-guarded process-wide cache. The installed names are read once,
 * each requested list's answer is stored, and a fontDatabaseChanged connection made on first use
 * empties all of it. appFont runs its preferred list through that filter.
 */
#include "ui/widgets/JRDrawing.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <mutex>

namespace jr {

namespace {

struct InstalledFamilies {
    QMutex mutex;
    bool known = false;
    QSet<QString> installed; // case-folded, as Qt matches them
    // Keyed by the whole requested list in its order, so the same families in another order are
    // stored separately.
    QHash<QStringList, QStringList> answers;
};

InstalledFamilies &installedFamilyCache()
{
    static InstalledFamilies cache;
    return cache;
}

QString familyKey(const QString &family)
{
    // Qt names a family that several foundries make "Family [Foundry]".
    const qsizetype foundry = family.indexOf(QLatin1String(" ["));
    // "Family [Foundry]" and "family" give the same key, so a foundry-qualified database name
    // matches a plain requested one.
    return (foundry < 0 ? family : family.left(foundry)).trimmed().toCaseFolded();
}

} // namespace

QStringList installedFamilies(const QStringList &families)
{
    if (!qGuiApp || families.isEmpty())
        return families;
    static std::once_flag watch;
    std::call_once(watch, [] {
        // Fonts added or removed while running: ask again.
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] {
            InstalledFamilies &cache = installedFamilyCache();
            const QMutexLocker lock(&cache.mutex);
            cache.known = false;
            cache.installed.clear();
            cache.answers.clear();
        });
    });
    InstalledFamilies &cache = installedFamilyCache();
    const QMutexLocker lock(&cache.mutex);
    if (const auto it = cache.answers.constFind(families); it != cache.answers.constEnd())
        return it.value();
    if (!cache.known) {
        for (const QString &family : QFontDatabase::families())
            cache.installed.insert(familyKey(family));
        cache.known = true;
    }
    QStringList kept;
    for (const QString &family : families) {
        if (cache.installed.contains(familyKey(family)))
            kept << family;
    }
    // Because of this fallback, a non-empty request never gets an empty answer.
    if (kept.isEmpty())
        kept = families;
    cache.answers.insert(families, kept);
    return kept;
}

QFont appFont(int pixelSize, bool bold)
{
    static const QStringList preferred{QStringLiteral("MicrosoftYaHei"), QStringLiteral("Microsoft YaHei"),
                                       QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")};
    QFont f;
    f.setFamilies(installedFamilies(preferred));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QPixmap roundImage(const QImage &image, qreal side, qreal dpr, qreal ringWidth, const QColor &ringColor,
                   const QColor &emptyFill)
{
    // Side 40 at dpr 2.0 gives 80 pixels, and the device pixel ratio set at the end draws them
    // back at 40 points.
    const int px = int(side * dpr);
    QPixmap out(px, px);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, px, px));
    p.setClipPath(clip);
    if (!image.isNull()) {
        // Expanding, then centring, crops the longer side evenly: a 200x100 image becomes 160x80
        // and is drawn at x = -40.
        const QImage scaled = image.scaled(px, px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPointF((px - scaled.width()) / 2.0, (px - scaled.height()) / 2.0), scaled);
    } else if (emptyFill.alpha() > 0) {
        p.fillRect(0, 0, px, px, emptyFill);
    }
    if (ringWidth > 0) {
        const qreal w = ringWidth * dpr;
        p.setClipping(false);
        p.setPen(QPen(ringColor, w));
        // With clipping off, the ellipse is inset by half the pen width so the whole stroke stays
        // within the pixmap.
        p.drawEllipse(QRectF(w / 2, w / 2, px - w, px - w));
    }
    p.end();
    out.setDevicePixelRatio(dpr);
    return out;
}

} // namespace jr
