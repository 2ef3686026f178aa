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
    void mappedFilesAreLeftAlone_data();
    void mappedFilesAreLeftAlone();
};

void TestIdleMemory::mappedFilesAreLeftAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::newRow("a font read through a private map") << QStringLiteral("face.ttf") << false;
    QTest::newRow("a font map written to") << QStringLiteral("patched.otf") << true;
}

// The idle release gives back heap alone: a font file's pages stay mapped, read
// ones resident and written ones as written. Letting clean pages go freed nothing
// (the page cache keeps them), and advice on a range read earlier could zero
// whatever was mapped there since.
void TestIdleMemory::mappedFilesAreLeftAlone()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const QByteArray bytes = patterned();
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    void *map = ::mmap(nullptr, size_t(kFileBytes), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    ::close(fd);
    QVERIFY(map != MAP_FAILED);
    auto *data = static_cast<char *>(map);
    QByteArray expected = bytes;
    if (written) {
        const QByteArray mark("written here");
        memcpy(data + 8192, mark.constData(), size_t(mark.size()));
        expected.replace(8192, mark.size(), mark);
    }
    QCOMPARE(::mprotect(map, size_t(kFileBytes), PROT_READ), 0);
    quint64 sum = 0;
    for (qsizetype i = 0; i < kFileBytes; i += 4096)
        sum += uchar(data[i]);
    QVERIFY(sum > 0);
    QCOMPARE(residentKiB(map), qint64(kFileBytes / 1024));

    releaseIdleMemory();
    QCOMPARE(residentKiB(map), qint64(kFileBytes / 1024));
    QCOMPARE(QByteArray::fromRawData(data, kFileBytes), expected);
    ::munmap(map, size_t(kFileBytes));
}

QTEST_GUILESS_MAIN(TestIdleMemory)
#include "tst_idle_memory.moc"
