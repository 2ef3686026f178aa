#include "download/core/JRDownloadModels.h"

#include "download/core/JRDownloadStores.h"
#include "platform/core/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString JRDownloadPaths::downloadsDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("Downloads"));
}

void JRDownloadPaths::ensureDownloadsDirectory()
{
    // The user's lessons and what they studied are theirs alone, an older folder too.
    const QString dir = downloadsDirectory();
    jr::PrivateFiles::makeDir(QFileInfo(dir).absolutePath());
    bool wentAside = false;
    jr::PrivateFiles::makeDir(dir, &wentAside);
    if (wentAside)
        jrTellDownloadFolderSetAside();
}

namespace {

QString safePiece(const QString &text, int maxChars)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c.category() == QChar::Other_Format || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            out += QLatin1Char('_');
        else
            out += c;
    }
    out.replace(QStringLiteral(".."), QStringLiteral("_"));
    // A leading dot would hide the file; trailing blanks confuse other tools.
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    out = out.trimmed();
    if (out.size() > maxChars) {
        int cut = maxChars;
        if (out.at(cut - 1).isHighSurrogate())
            --cut;
        out.truncate(cut);
    }
    return out;
}

} // namespace

QString JRDownloadPaths::fileNameForLesson(const QString &courseName, const QString &courseId, int variant)
{
    // The id after the last "_", written so that it never holds a "_", ".", "~" or "/"
    // of its own: two lessons never share a name, whatever their titles. 60 title
    // characters of up to 3 UTF-8 bytes stay far below the usual 255-byte limit.
    QByteArray id = courseId.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("._~"));
    if (id.size() > 90)
        id = "~h" + QCryptographicHash::hash(courseId.toUtf8(), QCryptographicHash::Sha1).toHex();
    QString name = safePiece(courseName, 60) + QLatin1Char('_') + QString::fromLatin1(id);
    if (variant > 1)
        name += QLatin1Char('~') + QString::number(variant);
    return name + QStringLiteral(".pcm");
}

QString JRDownloadPaths::fileNameFromStoredPath(const QString &stored)
{
    QString last = stored.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        last = QStringLiteral("_");
    return last;
}

JRDownloadCourseModel::JRDownloadCourseModel(JRCourseItemPtr courseItem)
    : m_courseItem(std::move(courseItem))
{
}

JRDownloadCourseModelPtr JRDownloadCourseModel::downloadDetailModelWithCourseItem(JRCourseItemPtr courseItem)
{
    return std::make_shared<JRDownloadCourseModel>(std::move(courseItem));
}

QString JRDownloadCourseModel::filePath() const
{
    return QDir(JRDownloadPaths::downloadsDirectory()).filePath(JRDownloadPaths::fileNameFromStoredPath(m_filePath));
}
