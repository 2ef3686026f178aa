#include "platform/core/IdleMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace jr;

namespace {

constexpr qsizetype kFileBytes = 4 << 20;

QString rangesText(const QList<MappedRange> &ranges)
{
    QStringList out;
    for (const MappedRange &r : ranges)
        out << QStringLiteral("%1-%2").arg(r.start, 0, 16).arg(r.end, 0, 16);
    return out.join(u';');
}

// The resident kilobytes of the mapping that starts at `start`, as the kernel counts them.
qint64 residentKiB(const void *start)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = QByteArray::number(quintptr(start), 16) + '-';
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty())
            continue;
        if (!fields.at(0).endsWith(':')) {
            inside = fields.at(0).startsWith(head);
            continue;
        }
        if (inside && fields.at(0) == "Rss:")
            return fields.value(1).toLongLong();
    }
    return -1;
}

QByteArray patterned()
{
    QByteArray bytes(kFileBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131 + i / 4096) & 0xff);
    return bytes;
}

} // namespace

class TestIdleMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fontMappingsAreToldApart_data();
    void fontMappingsAreToldApart();
    void cleanFontPagesGoAndComeBackWhole();
    void aWrittenFontMappingIsKept();
};

void TestIdleMemory::fontMappingsAreToldApart_data()
{
    QTest::addColumn<QByteArray>("smaps");
    QTest::addColumn<QString>("ranges");

    const QByteArray clean = "Rss:                1024 kB\nAnonymous:             0 kB\nPrivate_Dirty:         0 kB\n";
    QTest::newRow("a clean font") << ("7f0000000000-7f0000400000 r--p 00000000 fe:00 12 /usr/share/fonts/a/NotoSansCJK-Regular.ttc\n" + clean)
                                  << "7f0000000000-7f0000400000";
    QTest::newRow("each font kind, any case")
        << ("1000-2000 r--p 0 fe:00 1 /f/a.ttf\n" + clean + "3000-4000 r--p 0 fe:00 2 /f/b.OTF\n" + clean
            + "5000-6000 r--p 0 fe:00 3 /f/c.otc\n" + clean + "7000-8000 r--p 0 fe:00 4 /f/d.TTC\n" + clean)
        << "1000-2000;3000-4000;5000-6000;7000-8000";
    QTest::newRow("a path with spaces") << ("1000-2000 r--p 0 fe:00 1 /home/u/My Fonts/a b.otf\n" + clean) << "1000-2000";
    QTest::newRow("written pages stay")
        << QByteArray("1000-2000 r--p 0 fe:00 1 /f/a.ttf\nPrivate_Dirty:         4 kB\nAnonymous:             4 kB\n")
        << "";
    // A file written lately is dirty in the page cache; its mapping holds nothing of its own.
    QTest::newRow("a file not yet on disk goes")
        << QByteArray("3000-4000 r--p 0 fe:00 2 /f/b.ttf\nPrivate_Dirty:         8 kB\nAnonymous:             0 kB\n")
        << "3000-4000";
    QTest::newRow("writable or executable mappings stay")
        << ("1000-2000 rw-p 0 fe:00 1 /f/a.ttf\n" + clean + "3000-4000 r-xp 0 fe:00 2 /f/b.ttf\n" + clean
            + "5000-6000 r--s 0 fe:00 3 /f/c.ttf\n" + clean)
        << "";
    QTest::newRow("other files and anonymous memory stay")
        << ("1000-2000 r--p 0 fe:00 1 /usr/lib/libQt6Gui.so.6\n" + clean + "3000-4000 r--p 0 00:00 0 \n" + clean
            + "5000-6000 r--p 0 fe:00 2 /f/a.ttf.part\n" + clean + "7000-8000 r--p 0 fe:00 3 ttf\n" + clean)
        << "";
    QTest::newRow("a deleted font stays") << ("1000-2000 r--p 0 fe:00 1 /f/a.ttf (deleted)\n" + clean) << "";
    QTest::newRow("damaged lines are passed over")
        << QByteArray("zz-2000 r--p 0 fe:00 1 /f/a.ttf\n2000-1000 r--p 0 fe:00 1 /f/b.ttf\n1000 r--p\n\n"
                      "3000-4000 r--p 0 fe:00 2 /f/c.ttf\nRss: 4 kB\n")
        << "3000-4000";
    QTest::newRow("nothing") << QByteArray() << "";
}

void TestIdleMemory::fontMappingsAreToldApart()
{
    QFETCH(QByteArray, smaps);
    QFETCH(QString, ranges);
    QCOMPARE(rangesText(fontFileMappings(smaps)), ranges);
}

// A font file read through a private map: its pages go from the process and come
// back from the file, byte for byte, on the next read.
void TestIdleMemory::cleanFontPagesGoAndComeBackWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("face.ttf"));
    const QByteArray bytes = patterned();
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    void *map = ::mmap(nullptr, size_t(kFileBytes), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    QVERIFY(map != MAP_FAILED);
    const auto *data = static_cast<const char *>(map);
    quint64 sum = 0;
    for (qsizetype i = 0; i < kFileBytes; i += 4096)
        sum += uchar(data[i]);
    QVERIFY(sum > 0);
    QCOMPARE(residentKiB(map), qint64(kFileBytes / 1024));

    QVERIFY(releaseFontFilePages() >= kFileBytes);
    QCOMPARE(residentKiB(map), qint64(0));
    QCOMPARE(QByteArray::fromRawData(data, kFileBytes), bytes);
    QCOMPARE(residentKiB(map), qint64(kFileBytes / 1024));
    ::munmap(map, size_t(kFileBytes));
}

// A private map of a font that was written to holds the only copy of what was
// written: it is never dropped.
void TestIdleMemory::aWrittenFontMappingIsKept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("patched.otf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(patterned()) == kFileBytes);
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    void *map = ::mmap(nullptr, size_t(kFileBytes), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    ::close(fd);
    QVERIFY(map != MAP_FAILED);
    auto *data = static_cast<char *>(map);
    const QByteArray mark("written here");
    memcpy(data + 8192, mark.constData(), size_t(mark.size()));
    QCOMPARE(::mprotect(map, size_t(kFileBytes), PROT_READ), 0);

    releaseFontFilePages();
    QCOMPARE(QByteArray(data + 8192, mark.size()), mark);
    ::munmap(map, size_t(kFileBytes));
}

QTEST_GUILESS_MAIN(TestIdleMemory)
#include "tst_idle_memory.moc"
