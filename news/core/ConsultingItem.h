#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

// One news article as the server sent it. Records are shared: the article lists,
// the article page and the share sheet hold the same object, and the body fetch
// fills it in place.
//
// Text fields keep the server's form. Image, HotImage and ShareContent decode on
// every read; Title, Description and Content stay encoded and are decoded where
// they are shown (jr::news::decodeServerText). A null QString stands for "not set".
class ConsultingItem {
public:
    ConsultingItem() = default;

    // A record from one article of a list or carousel reply; missing keys stay unset.
    static std::shared_ptr<ConsultingItem> initWithDict(const QVariantMap &dict);
    // Refills this record from a push-article reply. Every field but shareLink is
    // replaced (missing keys clear it); shareLink and the local read count are kept.
    void reSetupWithDict(const QVariantMap &dict);

    // Archive form: the twelve archived fields under their archive keys, stored
    // (still encoded) values; unset fields are left out.
    QVariantMap archiveDict() const;
    // Nothing when the value is not a map.
    static std::shared_ptr<ConsultingItem> fromArchiveDict(const QVariant &value);

    QString InfoId() const { return m_InfoId; }
    QString Title() const { return m_Title; }
    QString PubDate() const { return m_PubDate; }
    QString Image() const;       // decoded
    QString HotImage() const;    // decoded
    QString PdfUrl() const { return m_PdfUrl; }
    QString Hits() const { return m_Hits; }
    QString Content() const { return m_Content; }
    QString Description() const { return m_Description; }
    QString RemarkCount() const { return m_RemarkCount; }
    QString ShareContent() const; // decoded
    QString shareImageUrl() const { return m_shareImageUrl; }
    QString shareLink() const { return m_shareLink; }
    qint32 timesOfReadCache() const { return m_timesOfReadCache; }

    void setInfoId(const QString &v) { m_InfoId = v; }
    void setTitle(const QString &v) { m_Title = v; }
    void setPubDate(const QString &v) { m_PubDate = v; }
    void setImage(const QString &v) { m_Image = v; }
    void setHotImage(const QString &v) { m_HotImage = v; }
    void setPdfUrl(const QString &v) { m_PdfUrl = v; }
    void setHits(const QString &v) { m_Hits = v; }
    void setContent(const QString &v) { m_Content = v; }
    void setDescription(const QString &v) { m_Description = v; }
    void setRemarkCount(const QString &v) { m_RemarkCount = v; }
    void setShareContent(const QString &v) { m_ShareContent = v; }
    void setShareImageUrl(const QString &v) { m_shareImageUrl = v; }
    void setShareLink(const QString &v) { m_shareLink = v; }
    void setTimesOfReadCache(qint32 v) { m_timesOfReadCache = v; }

private:
    QString m_InfoId;
    QString m_Title;
    QString m_PubDate;
    QString m_Image;
    QString m_HotImage;
    QString m_PdfUrl;
    QString m_Hits;
    QString m_Content;
    QString m_Description;
    QString m_RemarkCount;
    QString m_ShareContent;
    QString m_shareImageUrl;
    QString m_shareLink;
    qint32 m_timesOfReadCache = 0;
};

using ConsultingItemPtr = std::shared_ptr<ConsultingItem>;
