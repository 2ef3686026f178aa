/*
 * Builds comment items from reply records of two list kinds, which name the same data under
 * different keys. Each value goes through textOf and is kept undecoded.
 */
#include "news/core/ConsultingCommentItem.h"

#include "news/core/NewsText.h"

using jr::news::textOf;

std::shared_ptr<ConsultingCommentItem> ConsultingCommentItem::initWithDict(const QVariantMap &dict)
{
    auto item = std::make_shared<ConsultingCommentItem>();
    // RemarkId, CreateDate and HeadImg use the same keys in both record kinds.
    item->m_RemarkId = textOf(dict.value(QStringLiteral("RemarkId")));
    item->m_Remark = textOf(dict.value(QStringLiteral("Remark")));
    item->m_CreateDate = textOf(dict.value(QStringLiteral("CreateDate")));
    item->m_UserName = textOf(dict.value(QStringLiteral("UserName")));
    item->m_HeadImg = textOf(dict.value(QStringLiteral("HeadImg")));
    return item;
}

std::shared_ptr<ConsultingCommentItem> ConsultingCommentItem::initWithLearnningOnlineDict(const QVariantMap &dict)
{
    auto item = std::make_shared<ConsultingCommentItem>();
    item->m_RemarkId = textOf(dict.value(QStringLiteral("RemarkId")));
    // Here the remark comes from "Comment" and the author from "CreateUserName".
    item->m_Remark = textOf(dict.value(QStringLiteral("Comment")));
    item->m_CreateDate = textOf(dict.value(QStringLiteral("CreateDate")));
    item->m_UserName = textOf(dict.value(QStringLiteral("CreateUserName")));
    item->m_HeadImg = textOf(dict.value(QStringLiteral("HeadImg")));
    return item;
}
