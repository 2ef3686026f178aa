/*
 * Keeps an article's texts packed in one byte buffer instead of one string per field. setTexts is
 * the only writer: it encodes every field, records each field's end offset, and sets two bit
 * masks, one for non-null fields and one for fields kept as raw UTF-16. text decodes one field
 * back out. The factories and the archive pair fill the field array from a reply or archive map,
 * differing only in where the share link comes from. setText and reSetupWithDict read all current
 * values and rebuild the whole buffer.
 */
#include "news/core/ConsultingItem.h"

#include "news/core/NewsText.h"

#include <algorithm>
#include <cstring>

using jr::news::decodeServerText;
using jr::news::textOf;

namespace {

// The reply's "ShareLink" is archived as "shareLink"; every other key is the same in both.
const QString kInfoIdKey = QStringLiteral("InfoId");
const QString kTitleKey = QStringLiteral("Title");
const QString kPubDateKey = QStringLiteral("PubDate");
const QString kPdfUrlKey = QStringLiteral("PdfUrl");
const QString kImageKey = QStringLiteral("Image");
const QString kHotImageKey = QStringLiteral("HotImage");
const QString kHitsKey = QStringLiteral("Hits");
const QString kDescriptionKey = QStringLiteral("Description");
const QString kContentKey = QStringLiteral("Content");
const QString kShareContentKey = QStringLiteral("ShareContent");
const QString kRemarkCountKey = QStringLiteral("RemarkCount");
const QString kShareLinkReply = QStringLiteral("ShareLink");
const QString kShareLinkArchive = QStringLiteral("shareLink");

QString field(const QVariantMap &dict, const QString &key)
{
    return textOf(dict.value(key));
}

} // namespace

// The texts a list reply gives every article (its share link comes under another key).
std::array<QString, ConsultingItem::kFieldCount> ConsultingItem::listFields(const QVariantMap &dict)
{
    // Fields not filled here, the share link and the share image URL among them, stay null and so
    // read as unset.
    std::array<QString, kFieldCount> values;
    values[kInfoId] = field(dict, kInfoIdKey);
    values[kTitle] = field(dict, kTitleKey);
    values[kPubDate] = field(dict, kPubDateKey);
    values[kPdfUrl] = field(dict, kPdfUrlKey);
    values[kImage] = field(dict, kImageKey);
    values[kHotImage] = field(dict, kHotImageKey);
    values[kHits] = field(dict, kHitsKey);
    values[kDescription] = field(dict, kDescriptionKey);
    values[kContent] = field(dict, kContentKey);
    values[kShareContent] = field(dict, kShareContentKey);
    values[kRemarkCount] = field(dict, kRemarkCountKey);
    return values;
}

std::shared_ptr<ConsultingItem> ConsultingItem::initWithDict(const QVariantMap &dict)
{
    auto item = std::make_shared<ConsultingItem>();
    std::array<QString, kFieldCount> values = listFields(dict);
    // A fresh item built from a reply has no share image URL.
    values[kShareLink] = field(dict, kShareLinkReply);
    item->setTexts(values);
    return item;
}

void ConsultingItem::reSetupWithDict(const QVariantMap &dict)
{
    std::array<QString, kFieldCount> values = listFields(dict);
    // A refreshed list record replaces the list texts but keeps the share image URL and share link
    // already held.
    values[kShareImageUrl] = text(kShareImageUrl);
    values[kShareLink] = text(kShareLink);
    setTexts(values);
}

QString ConsultingItem::text(Field f) const
{
    // A null field stored nothing and reads back as a null QString, which differs from a field
    // that is set but empty.
    if (!(m_set & (1u << f)))
        return QString();
    // Each field starts where the one before ended. If field 0 holds "7" and field 1 "ab", the
    // ends are 1 and 3, so field 1 is bytes 1 to 3.
    const quint32 begin = f == 0 ? 0 : m_ends[f - 1];
    const char *at = m_texts.constData() + begin;
    const qsizetype bytes = qsizetype(m_ends[f] - begin);
    if (m_wide & (1u << f)) {
        // A wide field holds two bytes per UTF-16 unit, and they are copied back unchanged.
        QString wide(bytes / 2, Qt::Uninitialized);
        std::memcpy(wide.data(), at, size_t(bytes));
        return wide;
    }
    return QString::fromUtf8(at, bytes);
}

void ConsultingItem::setTexts(const std::array<QString, kFieldCount> &values)
{
    QByteArray texts;
    quint16 set = 0;
    quint16 wide = 0;
    for (int f = 0; f < kFieldCount; ++f) {
        const QString &value = values[f];
        if (!value.isNull()) {
            set |= quint16(1u << f);
            // Text containing any surrogate is stored as its raw UTF-16 units, so it comes back
            // unit for unit instead of through a UTF-8 round trip.
            const bool surrogates = std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c.isSurrogate(); });
            if (surrogates) {
                wide |= quint16(1u << f);
                texts.append(reinterpret_cast<const char *>(value.constData()), value.size() * 2);
            } else {
                texts += value.toUtf8();
            }
        }
        // The end is recorded for every field, null ones too, so an unset field's end equals the
        // previous end and the offsets stay cumulative.
        m_ends[f] = quint32(texts.size());
    }
    // squeeze drops spare capacity, since the buffer is not appended to again.
    texts.squeeze();
    m_texts = std::move(texts);
    m_set = set;
    m_wide = wide;
}

void ConsultingItem::setText(Field f, const QString &value)
{
    std::array<QString, kFieldCount> values;
    // Changing one field rebuilds the whole buffer from all current values.
    for (int i = 0; i < kFieldCount; ++i)
        values[i] = i == f ? value : text(Field(i));
    setTexts(values);
}

// These getters return the stored text decoded with decodeServerText.
QString ConsultingItem::Image() const { return decodeServerText(text(kImage)); }
QString ConsultingItem::HotImage() const { return decodeServerText(text(kHotImage)); }
QString ConsultingItem::ShareContent() const { return decodeServerText(text(kShareContent)); }

QVariantMap ConsultingItem::archiveDict() const
{
    QVariantMap map;
    auto put = [&map, this](const QString &key, Field f) {
        const QString value = text(f);
        // Null fields are left out of the archive; empty ones are written.
        if (!value.isNull())
            map.insert(key, value);
    };
    put(kInfoIdKey, kInfoId);
    put(kTitleKey, kTitle);
    put(kPubDateKey, kPubDate);
    put(kImageKey, kImage);
    put(kHotImageKey, kHotImage);
    put(kPdfUrlKey, kPdfUrl);
    put(kHitsKey, kHits);
    put(kContentKey, kContent);
    put(kDescriptionKey, kDescription);
    put(kShareContentKey, kShareContent);
    put(kRemarkCountKey, kRemarkCount);
    // The share link goes under the archive's own key, and the share image URL is not archived.
    put(kShareLinkArchive, kShareLink);
    return map;
}

std::shared_ptr<ConsultingItem> ConsultingItem::fromArchiveDict(const QVariant &value)
{
    // Anything but a map gives no item.
    if (value.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap map = value.toMap();
    auto item = std::make_shared<ConsultingItem>();
    // The archive keeps a list reply's keys, the share link under a key of its own.
    std::array<QString, kFieldCount> values = listFields(map);
    values[kShareLink] = field(map, kShareLinkArchive);
    item->setTexts(values);
    return item;
}
