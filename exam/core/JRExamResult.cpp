/*
 * Builds and reads the maps a question-bank load ends with: text or a wrapped client error under
 * the error key marks failure, and failureOf turns a web reply into such a map, or into nothing on
 * success.
 */
#include "exam/core/JRExamResult.h"

namespace jr::exam {

QString errorText(const Result &r)
{
    const QVariant e = r.value(kErrorKey);
    return e.typeId() == QMetaType::QString ? e.toString() : QString();
}

QString failureReason(const Result &r, const QString &fallback)
{
    const QString text = errorText(r);
    if (!text.isEmpty())
        return text;
    const QVariant e = r.value(kErrorKey);
    // Text was handled above; only a wrapped client error is read here.
    if (e.metaType() == QMetaType::fromType<ClientError>()) {
        const QString reason = e.value<ClientError>().error.message;
        if (!reason.isEmpty())
            return reason;
    }
    return fallback;
}

Result failure(const QString &text) { return {{kErrorKey, text}}; }

Result clientFailure(const jr::WebServiceError &error)
{
    return {{kErrorKey, QVariant::fromValue(ClientError{error})}};
}

Result ignored()
{
    // Stays a failure for isSuccess; the flag tells screens to stop only their spinner.
    Result r = clientFailure(jr::WebServiceError::make(jr::WebServiceError::Transport, QStringLiteral("superseded")));
    r.insert(kIgnoredKey, true);
    return r;
}

std::optional<Result> failureOf(const jr::WebServiceResult &result)
{
    // Said as text like a refusal's message: no screen passes it off as the server's failure.
    if (!result.ok() && result.error().kind == jr::WebServiceError::NetworkModuleMissing)
        return failure(result.error().message);
    if (!result.ok())
        return clientFailure(result.error());
    if (result.reply().result() == QLatin1String("0")) {
        const QJsonValue msg = result.reply().value(QStringLiteral("ErrorMsg"));
        // A missing or non-string ErrorMsg gives empty text, so failureReason falls back to its
        // fallback.
        return failure(msg.isString() ? msg.toString() : QString(QStringLiteral("")));
    }
    return std::nullopt;
}

} // namespace jr::exam
