#include "news/core/ConsultingItem.h"

#include "news/core/NewsText.h"

using jr::news::decodeServerText;
using jr::news::textOf;

namespace {

// The reply's "ShareLink" is archived as "shareLink"; every other key is the same in both.
const QString kInfoId = QStringLiteral("InfoId");
const QString kTitle = QStringLiteral("Title");
const QString kPubDate = QStringLiteral("PubDate");
const QString kPdfUrl = QStringLiteral("PdfUrl");
const QString kImage = QStringLiteral("Image");
const QString kHotImage = QStringLiteral("HotImage");
const QString kHits = QStringLiteral("Hits");
const QString kDescription = QStringLiteral("Description");
const QString kContent = QStringLiteral("Content");
const QString kShareContent = QStringLiteral("ShareContent");
const QString kRemarkCount = QStringLiteral("RemarkCount");
const QString kShareLinkReply = QStringLiteral("ShareLink");
const QString kShareLinkArchive = QStringLiteral("shareLink");

QString field(const QVariantMap &dict, const QString &key)
{
    return textOf(dict.value(key));
}

} // namespace

std::shared_ptr<ConsultingItem> ConsultingItem::initWithDict(const QVariantMap &dict)
{
    auto item = std::make_shared<ConsultingItem>();
    item->reSetupWithDict(dict);
    item->m_shareLink = field(dict, kShareLinkReply);
    return item;
}

void ConsultingItem::reSetupWithDict(const QVariantMap &dict)
{
    m_InfoId = field(dict, kInfoId);
    m_Title = field(dict, kTitle);
    m_PubDate = field(dict, kPubDate);
    m_PdfUrl = field(dict, kPdfUrl);
    m_Image = field(dict, kImage);
    m_HotImage = field(dict, kHotImage);
    m_Hits = field(dict, kHits);
    m_Description = field(dict, kDescription);
    m_Content = field(dict, kContent);
    m_ShareContent = field(dict, kShareContent);
    m_RemarkCount = field(dict, kRemarkCount);
}

QString ConsultingItem::Image() const { return decodeServerText(m_Image); }
QString ConsultingItem::HotImage() const { return decodeServerText(m_HotImage); }
QString ConsultingItem::ShareContent() const { return decodeServerText(m_ShareContent); }

QVariantMap ConsultingItem::archiveDict() const
{
    QVariantMap map;
    auto put = [&map](const QString &key, const QString &value) {
        if (!value.isNull())
            map.insert(key, value);
    };
    put(kInfoId, m_InfoId);
    put(kTitle, m_Title);
    put(kPubDate, m_PubDate);
    put(kImage, m_Image);
    put(kHotImage, m_HotImage);
    put(kPdfUrl, m_PdfUrl);
    put(kHits, m_Hits);
    put(kContent, m_Content);
    put(kDescription, m_Description);
    put(kShareContent, m_ShareContent);
    put(kRemarkCount, m_RemarkCount);
    put(kShareLinkArchive, m_shareLink);
    return map;
}

std::shared_ptr<ConsultingItem> ConsultingItem::fromArchiveDict(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap map = value.toMap();
    auto item = std::make_shared<ConsultingItem>();
    item->m_InfoId = field(map, kInfoId);
    item->m_Title = field(map, kTitle);
    item->m_PubDate = field(map, kPubDate);
    item->m_Image = field(map, kImage);
    item->m_HotImage = field(map, kHotImage);
    item->m_PdfUrl = field(map, kPdfUrl);
    item->m_Hits = field(map, kHits);
    item->m_Content = field(map, kContent);
    item->m_Description = field(map, kDescription);
    item->m_ShareContent = field(map, kShareContent);
    item->m_RemarkCount = field(map, kRemarkCount);
    item->m_shareLink = field(map, kShareLinkArchive);
    return item;
}
