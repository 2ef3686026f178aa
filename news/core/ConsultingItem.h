#pragma once

#include <QString>
#include <QVariantMap>

#include <array>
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

    QString InfoId() const { return text(kInfoId); }
    QString Title() const { return text(kTitle); }
    QString PubDate() const { return text(kPubDate); }
    QString Image() const;       // decoded
    QString HotImage() const;    // decoded
    QString PdfUrl() const { return text(kPdfUrl); }
    QString Hits() const { return text(kHits); }
    QString Content() const { return text(kContent); }
    QString Description() const { return text(kDescription); }
    QString RemarkCount() const { return text(kRemarkCount); }
    QString ShareContent() const; // decoded
    QString shareImageUrl() const { return text(kShareImageUrl); }
    QString shareLink() const { return text(kShareLink); }
    qint32 timesOfReadCache() const { return m_timesOfReadCache; }

    void setInfoId(const QString &v) { setText(kInfoId, v); }
    void setTitle(const QString &v) { setText(kTitle, v); }
    void setPubDate(const QString &v) { setText(kPubDate, v); }
    void setImage(const QString &v) { setText(kImage, v); }
    void setHotImage(const QString &v) { setText(kHotImage, v); }
    void setPdfUrl(const QString &v) { setText(kPdfUrl, v); }
    void setHits(const QString &v) { setText(kHits, v); }
    void setContent(const QString &v) { setText(kContent, v); }
    void setDescription(const QString &v) { setText(kDescription, v); }
    void setRemarkCount(const QString &v) { setText(kRemarkCount, v); }
    void setShareContent(const QString &v) { setText(kShareContent, v); }
    void setShareImageUrl(const QString &v) { setText(kShareImageUrl, v); }
    void setShareLink(const QString &v) { setText(kShareLink, v); }
    void setTimesOfReadCache(qint32 v) { m_timesOfReadCache = v; }

private:
    enum Field : quint8 {
        kInfoId, kTitle, kPubDate, kImage, kHotImage, kPdfUrl, kHits, kContent, kDescription, kRemarkCount,
        kShareContent, kShareImageUrl, kShareLink, kFieldCount
    };
    QString text(Field field) const;
    void setText(Field field, const QString &value);
    void setTexts(const std::array<QString, kFieldCount> &values);
    static std::array<QString, kFieldCount> listFields(const QVariantMap &dict);

    // The texts one after another in one block, as UTF-8: a list holds thousands of
    // records, and a text of its own for each field cost more than the texts. A text
    // that UTF-8 would not give back as it was (a lone surrogate) is kept as UTF-16.
    QByteArray m_texts;
    std::array<quint32, kFieldCount> m_ends{};
    quint16 m_set = 0;  // a bit per field that is set (a null QString is "not set")
    quint16 m_wide = 0; // a bit per field kept as UTF-16
    qint32 m_timesOfReadCache = 0;
};

using ConsultingItemPtr = std::shared_ptr<ConsultingItem>;
