#pragma once

#include "news/core/NewsResult.h"

// The managers of courses end like the news managers: an empty map on success,
// else an "error" entry holding a text to show unchanged ("没有更多数据！", the
// server's message) or the client's own failure (not text: callers show a fixed text).
namespace jr::course {

using Result = jr::news::Result;
using Completion = jr::news::Completion;
using jr::news::clientFailure;
using jr::news::displayText;
using jr::news::errorText;
using jr::news::failure;
using jr::news::failureReason;
using jr::news::ignored;
using jr::news::isIgnored;
using jr::news::isNetworkPartMissing;
using jr::news::changeOutcomeOf;
using jr::news::isOutcomeUnknown;
using jr::news::isSuccess;
using jr::news::kErrorKey;
using jr::news::kNoMoreDataText;

// The server's "ErrorMsg" of a refusal, or an empty text when it sent none.
std::optional<Result> failureOf(const jr::WebServiceResult &result);
// The reply as plain maps and lists.
QVariantMap replyMap(const jr::WebServiceResult &result);
// A reply value as the text a record keeps (numbers in decimal, others no value).
QString textOf(const QVariant &value);
// Server text decoded; no value for a missing key.
QString decodedOf(const QVariant &value);
// A count sent as text or number; 0 otherwise.
quint32 countOf(const QVariant &value);
// "Data" of a reply as a list (empty when missing or not a list).
QVariantList dataList(const QVariantMap &reply);

// True when the exchange itself failed (no connection, time-out, damaged reply),
// as opposed to a refusal by the server.
bool isClientFailure(const Result &r);

} // namespace jr::course
