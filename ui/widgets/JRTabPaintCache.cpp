/*
 * Keeps the tab buttons' drawn images in memory under byte-string keys and mirrors them into one
 * file in the user's cache folder. All of it lives in one static Store, which is read from the
 * file the first time find, keep, forget or flush needs it. keep evicts the oldest entries past
 * the limit and arms a one-second single-shot timer; when it fires, or when the application quits
 * with it pending, flush rewrites the whole file. The file begins with a magic number, a version
 * and the environment string, and any mismatch or malformed entry means nothing from it is used. A
 * font database change empties the store and removes the file.
 */
#include "ui/widgets/JRTabPaintCache.h"

#include "platform/core/PrivateFiles.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QStandardPaths>
#include <QTimer>

namespace jr::tabpaint {
namespace {

constexpr quint32 kMagic = 0x4a525450; // "JRTP"
constexpr quint32 kVersion = 1;
// Five tabs, each selected or not, and room for a resize or two.
constexpr int kMostEntries = 24;
// Bounds both width and height, checked when reading the file and when keeping.
constexpr int kLargestSide = 2048;
constexpr int kSaveDelayMs = 1000;
// Every entry at a 2560-wide screen's tab (512 x 100 at twice the density) and then some.
constexpr qint64 kLargestFile = 24 * 1024 * 1024;

// entries and order hold the same keys. read makes the file be read at most once per path, and
// setFilePath clears it.
struct Store {
    QString path;
    bool read = false;
    QHash<QByteArray, QImage> entries;
    QList<QByteArray> order; // oldest first
    QTimer *saveTimer = nullptr;
};

Store &store()
{
    static Store s;
    return s;
}

QString defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("tab-buttons"));
}

void readFile(Store &s)
{
    // Marked read first, so a missing or rejected file is not tried again.
    s.read = true;
    // Only a regular file of this user's, of a size its entries can have: a planted or
    // huge one is never read (it is drawn afresh and written over at the next keep).
    QByteArray whole;
    if (PrivateFiles::readOwn(filePath(), kLargestFile, &whole) != PrivateFiles::ReadStatus::Ok)
        return;
    QDataStream in(whole);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0, count = 0;
    QByteArray written;
    in >> magic >> version >> written >> count;
    // Another Qt, platform or build drew these: none can be trusted.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || written != environment()
        || count > quint32(kMostEntries))
        return;
    for (quint32 i = 0; i < count; ++i) {
        QByteArray key, pixels;
        qint32 width = 0, height = 0;
        double dpr = 0;
        in >> key >> width >> height >> dpr >> pixels;
        // One bad entry throws away every entry read so far. The pixel data must be exactly width
        // x height x 4 bytes, for example 819,200 for 1024 x 200.
        if (in.status() != QDataStream::Ok || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide
            || !(dpr > 0 && dpr <= 16) || pixels.size() != qsizetype(width) * height * 4) {
            s.entries.clear();
            s.order.clear();
            return;
        }
        QImage image(width, height, QImage::Format_RGB32);
        // Rows are copied one scan line at a time, the same row-by-row layout flush writes.
        for (int y = 0; y < height; ++y)
            memcpy(image.scanLine(y), pixels.constData() + qsizetype(y) * width * 4, size_t(width) * 4);
        image.setDevicePixelRatio(dpr);
        s.entries.insert(key, image);
        s.order.append(key);
    }
}

Store &loaded()
{
    Store &s = store();
    if (!s.read) {
        readFile(s);
        // Without a QGuiApplication no font watch is made. The static connection is made once per
        // process, even when setFilePath makes the file be read again.
        if (qGuiApp) {
            // Fonts added or taken away while running: what was drawn with the old ones goes.
            static const auto watch = QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] {
                Store &st = store();
                st.entries.clear();
                st.order.clear();
                // With entries empty, flush removes the file.
                flush();
            });
            Q_UNUSED(watch);
        }
    }
    return s;
}

void saveSoon()
{
    Store &s = store();
    // With no application object no timer can run, so the file is written at once.
    if (!QCoreApplication::instance()) {
        flush();
        return;
    }
    if (!s.saveTimer) {
        // The timer is created once, parented to the application object.
        s.saveTimer = new QTimer(QCoreApplication::instance());
        s.saveTimer->setSingleShot(true);
        QObject::connect(s.saveTimer, &QTimer::timeout, [] { flush(); });
        // A quit before the timer still leaves the file for the next start.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, s.saveTimer, [] {
            if (store().saveTimer->isActive()) {
                store().saveTimer->stop();
                flush();
            }
        });
    }
    // Restarting pushes the write to one second after the latest keep or forget.
    s.saveTimer->start(kSaveDelayMs);
}

} // namespace

QByteArray environment()
{
    // Built once per process from the Qt version, the platform name, and the executable's size and
    // modification time. A rebuilt executable changes the file header and every button's key.
    static const QByteArray made = []() -> QByteArray {
        const QFileInfo app(QCoreApplication::applicationFilePath());
        return QByteArray(qVersion()) + '|' + QGuiApplication::platformName().toUtf8() + '|'
               + QByteArray::number(app.size()) + '|'
               + QByteArray::number(app.lastModified().toMSecsSinceEpoch());
    }();
    return made;
}

QString filePath()
{
    Store &s = store();
    if (s.path.isEmpty())
        s.path = defaultPath();
    return s.path;
}

void setFilePath(const QString &path)
{
    Store &s = store();
    s.path = path;
    // The next access reads the file at the new path.
    s.read = false;
    s.entries.clear();
    s.order.clear();
}

QImage find(const QByteArray &key)
{
    return loaded().entries.value(key);
}

bool keep(const QByteArray &key, const QImage &image)
{
    if (key.isEmpty() || image.isNull() || image.width() > kLargestSide || image.height() > kLargestSide)
        return false;
    // Every pixel is checked, and any alpha below 255 rejects the whole image.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    Store &s = loaded();
    // A new key evicts from the front of order until there is room; at 24 entries the oldest goes
    // before the new key is appended. A key already present is replaced but keeps its place in
    // order.
    if (!s.entries.contains(key)) {
        while (s.order.size() >= kMostEntries)
            s.entries.remove(s.order.takeFirst());
        s.order.append(key);
    }
    // Stored as RGB32 with the source's device pixel ratio, the form readFile rebuilds.
    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    opaque.setDevicePixelRatio(image.devicePixelRatio());
    s.entries.insert(key, opaque);
    saveSoon();
    return true;
}

void forget(const QByteArray &key)
{
    Store &s = loaded();
    if (s.entries.remove(key)) {
        s.order.removeAll(key);
        saveSoon();
    }
}

void flush()
{
    Store &s = loaded();
    // A pending timed write is cancelled, since this call writes now.
    if (s.saveTimer)
        s.saveTimer->stop();
    const QString path = filePath();
    if (s.entries.isEmpty()) {
        PrivateFiles::removeFile(path);
        return;
    }
    PrivateFiles::makeDir(QFileInfo(path).absolutePath());
    QByteArray whole;
    QDataStream out(&whole, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // The count comes from order, and entries follow in order, oldest first, in the field order
    // readFile expects.
    out << kMagic << kVersion << environment() << quint32(s.order.size());
    for (const QByteArray &key : std::as_const(s.order)) {
        const QImage &image = s.entries[key];
        QByteArray pixels;
        pixels.reserve(qsizetype(image.width()) * image.height() * 4);
        for (int y = 0; y < image.height(); ++y)
            pixels.append(reinterpret_cast<const char *>(image.constScanLine(y)), qsizetype(image.width()) * 4);
        out << key << qint32(image.width()) << qint32(image.height()) << double(image.devicePixelRatio()) << pixels;
    }
    // The file is written only when the stream reported no error.
    if (out.status() == QDataStream::Ok)
        PrivateFiles::writeRegular(path, whole);
}

} // namespace jr::tabpaint
