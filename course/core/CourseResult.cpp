/*
 * Forwards the course managers' reply handling to the news module, adding decoding in decodedOf
 * and the client-versus-server test in isClientFailure.
 */
#include "course/core/CourseResult.h"

#include "news/core/NewsText.h"

namespace jr::course {

std::optional<Result> failureOf(const jr::WebServiceResult &result)
{
    return jr::news::failureOf(result, QStringLiteral(""));
}

QVariantMap replyMap(const jr::WebServiceResult &result) { return jr::news::replyMap(result); }

QString textOf(const QVariant &value) { return jr::news::textOf(value); }

QString decodedOf(const QVariant &value)
{
    const QString text = textOf(value);
    // A null text, which comes from a missing key, stays null instead of being decoded.
    return text.isNull() ? QString() : jr::news::decodeServerText(text);
}

quint32 countOf(const QVariant &value) { return jr::news::countOf(value); }

QVariantList dataList(const QVariantMap &reply) { return jr::news::dataList(reply); }

bool isClientFailure(const Result &r)
{
    // On success there is no entry, and a refusal holds text, so neither has the ClientError
    // metatype.
    return r.value(kErrorKey).metaType() == QMetaType::fromType<jr::news::ClientError>();
}

} // namespace jr::course
