#pragma once

#include "net/WebServiceReply.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// What every news manager hands back when a server operation ends: an empty map
// on success, otherwise a map whose "error" entry holds the reason -- either a text
// to show unchanged, or a jr::news::ClientError (the web-service client's own
// failure; not text, so callers show their fixed message).
namespace jr::news {

using Result = QVariantMap;
using Completion = std::function<void(const Result &result)>;

inline const QString kErrorKey = QStringLiteral("error");
// Set (beside a non-text "error") when a request was not applied because a newer one
// replaced it, or because the same kind of request was already on its way. The
// caller should only stop its spinner: no message, no page advance.
inline const QString kIgnoredKey = QStringLiteral("ignored");
// Set (beside the text "error") when the app's network part is missing: nothing was
// sent, and the text says so rather than any server's answer.
inline const QString kNetworkPartMissingKey = QStringLiteral("networkPartMissing");
// Set (beside the text "error") when the server answered with a "Result" that is
// neither success nor refusal: a change may have been made all the same.
inline const QString kOutcomeUnknownKey = QStringLiteral("outcomeUnknown");

inline const QString kNoMoreDataText = QStringLiteral("没有更多数据！");
// Fixed texts for server refusals that carry no message of their own.
inline const QString kArticleListFailedText = QStringLiteral("获取资讯列表失败！");
inline const QString kArticleFailedText = QStringLiteral("获取资讯详情失败！");
inline const QString kReadCountFailedText = QStringLiteral("更新阅读数失败！");
inline const QString kCommentListFailedText = QStringLiteral("获取资讯评论列表失败！");
inline const QString kCommentPostFailedText = QStringLiteral("发表评论失败！");
inline const QString kCommentEmptyText = QStringLiteral("请输入评论");
inline const QString kCommentBusyText = QStringLiteral("评论正在发表，请稍候");

// The client's failure: no connection, HTTP status, a body that is no reply, a
// request that could not be formed.
struct ClientError {
    jr::WebServiceError error;
    bool ignored = false;
};

inline bool isSuccess(const Result &r) { return !r.contains(kErrorKey); }
inline bool isIgnored(const Result &r) { return r.value(kIgnoredKey).toBool(); }
inline bool isNetworkPartMissing(const Result &r) { return r.value(kNetworkPartMissingKey).toBool(); }
// The request went out and no definite answer came: a change may have been made.
bool isOutcomeUnknown(const Result &r);
// What became of a change, by the one rule of jr::changeOutcome.
jr::ChangeOutcome changeOutcomeOf(const Result &r);
// The "error" entry when it is text; empty otherwise.
QString errorText(const Result &r);
// What a screen shows: the error text, or `fallback` when the error is not text
// (unless the client's error speaks for itself, as a proxy asking for credentials).
QString displayText(const Result &r, const QString &fallback);
// Why the call failed, in words for the user: the error text, else the client's own
// reason (no connection, the server's failure, ...); `fallback` when neither says.
QString failureReason(const Result &r, const QString &fallback);

Result failure(const QString &text);
Result clientFailure(const jr::WebServiceError &error);
Result ignored();

// Nothing when the call succeeded: a reply whose "Result" is "1". Otherwise the
// failure to hand back: the client's error (as text when the app's network part is
// missing); the server's "ErrorMsg" when "Result" is "0" and a message came with
// it; `fixedText` for every other reply (marked of unknown outcome when its "Result"
// is neither "1" nor "0").
std::optional<Result> failureOf(const jr::WebServiceResult &result, const QString &fixedText);

// The reply as plain maps and lists (JSON numbers become numbers, null invalid).
QVariantMap replyMap(const jr::WebServiceResult &result);
// "Data" of a reply as a list; empty when it is missing or not a list.
QVariantList dataList(const QVariantMap &reply);
// "Data" of a paged-list reply: empty when missing, nothing when it is not a list
// or its first element is not an object (a damaged reply, not an empty page).
std::optional<QVariantList> pagedData(const QVariantMap &reply);
// The first record of "Data", when there is one and it is an object.
std::optional<QVariantMap> firstDataRecord(const QVariantMap &reply);
// A count that may come as text or as a number; 0 for anything else.
quint32 countOf(const QVariant &value);

} // namespace jr::news

Q_DECLARE_METATYPE(jr::news::ClientError)
