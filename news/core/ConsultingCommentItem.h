#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

// One comment, stored as the reply carried it: Remark and UserName stay in the
// server's encoded form (decode with jr::news::decodeServerText where shown).
class ConsultingCommentItem {
public:
    ConsultingCommentItem() = default;

    // A record of an article-comment list.
    static std::shared_ptr<ConsultingCommentItem> initWithDict(const QVariantMap &dict);
    // A record of a class-comment list: "Comment" is the remark, "CreateUserName" the author.
    static std::shared_ptr<ConsultingCommentItem> initWithLearnningOnlineDict(const QVariantMap &dict);

    QString RemarkId() const { return m_RemarkId; }
    QString Remark() const { return m_Remark; }
    QString CreateDate() const { return m_CreateDate; }
    QString UserName() const { return m_UserName; }
    QString HeadImg() const { return m_HeadImg; }

    void setRemarkId(const QString &v) { m_RemarkId = v; }
    void setRemark(const QString &v) { m_Remark = v; }
    void setCreateDate(const QString &v) { m_CreateDate = v; }
    void setUserName(const QString &v) { m_UserName = v; }
    void setHeadImg(const QString &v) { m_HeadImg = v; }

private:
    QString m_RemarkId;
    QString m_Remark;
    QString m_CreateDate;
    QString m_UserName;
    QString m_HeadImg;
};

using ConsultingCommentItemPtr = std::shared_ptr<ConsultingCommentItem>;
