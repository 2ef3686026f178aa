#pragma once

#include "net/WebServiceReply.h"

#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <functional>

// What the question-bank lists hand back when a load ends: an empty map on
// success, otherwise a map whose "error" holds the server's text (shown
// unchanged), "没有更多数据！", or a JRExamClientError (the web client's own failure,
// for which screens show their fixed text).
namespace jr::exam {

using Result = QVariantMap;
using Completion = std::function<void(const Result &)>;

inline const QString kErrorKey = QStringLiteral("error");
// Beside a client error: a newer load replaced this one; only stop the spinner.
inline const QString kIgnoredKey = QStringLiteral("ignored");
inline const QString kNoMoreDataText = QStringLiteral("没有更多数据！");

struct ClientError {
    jr::WebServiceError error;
};

inline bool isSuccess(const Result &r) { return !r.contains(kErrorKey); }
inline bool isIgnored(const Result &r) { return r.value(kIgnoredKey).toBool(); }
// The "error" when it is text; a null QString otherwise.
QString errorText(const Result &r);
// Why the load failed, in words for the user: the error text, else the client's own
// reason (no connection, the server's failure, ...); `fallback` when neither says.
QString failureReason(const Result &r, const QString &fallback);
Result failure(const QString &text);
Result clientFailure(const jr::WebServiceError &error);
Result ignored();

// Nothing when the reply counts as success ("Result" other than "0"); the failure to
// hand back otherwise: the client's error (as text when the app's network part is
// missing), or the server's "ErrorMsg" on "Result" "0".
std::optional<Result> failureOf(const jr::WebServiceResult &result);

} // namespace jr::exam

Q_DECLARE_METATYPE(jr::exam::ClientError)
