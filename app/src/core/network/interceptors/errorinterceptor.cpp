/*
 * Attaches to each failure the AppException that callers are shown, without resolving it, so the
 * failure continues to the next hook and guarded later throws that cause. map prefers the
 * service's JSON envelope with an "error" object holding message, code and fields; without one, it
 * picks a message by failure kind.
 */
#include "core/network/interceptors/errorinterceptor.h"

namespace tallora {

namespace {

const QString generalMessage = QStringLiteral("Something went wrong. Please try again.");
const QString unreachableMessage = QStringLiteral(
    "Could not reach the server. Check your connection.");

std::optional<QString> textOf(const nlohmann::ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

AppException ErrorInterceptor::map(const HttpFailure &failure)
{
    // An empty body goes straight to the choice by kind.
    if (failure.response() && !failure.response()->raw.isEmpty()) {
        // Parsed again in an order-keeping form: the first field message is the one shown.
        const QByteArray &raw = failure.response()->raw;
        // With exceptions off, invalid JSON gives a discarded value that fails is_object, so a
        // non-JSON body falls through to the choice by kind.
        const auto body = nlohmann::ordered_json::parse(raw.cbegin(), raw.cend(), nullptr, false);
        const auto error = body.is_object() ? body.find("error") : body.end();
        if (body.is_object() && error != body.end() && error->is_object()) {
            const auto message = textOf(*error, "message");
            const auto code = textOf(*error, "code");
            // A missing message gives the general text, and a missing code gives an exception
            // without a code.
            QString shown = message.value_or(generalMessage);
            const auto fields = error->find("fields");
            // With code "VALIDATION_ERROR" and fields {"email":"Email is required","name":"Too
            // short"}, the message shown is "Email is required"; a non-string value, such as an
            // array, is shown as its JSON text.
            if (code == QLatin1String("VALIDATION_ERROR") && fields != error->end()
                && fields->is_object() && !fields->empty()) {
                const auto &first = fields->begin().value();
                shown = first.is_string() ? QString::fromStdString(first.get<std::string>())
                                          : QString::fromStdString(first.dump());
            }
            return AppException(shown, code);
        }
    }
    // BadStatus without a usable envelope, and Other, both fall to the general message.
    switch (failure.kind()) {
    case HttpFailure::Kind::ConnectionError:
    case HttpFailure::Kind::ConnectTimeout:
        return AppException(unreachableMessage);
    default:
        return AppException(generalMessage);
    }
}

QCoro::Task<Interceptor::ErrorResult> ErrorInterceptor::onError(HttpFailure failure)
{
    // Always passes the failure on, never a response.
    failure.setCause(map(failure));
    co_return ErrorResult(std::move(failure));
}

} // namespace tallora
