/*
 * Turns gRPC statuses and other exceptions into the one error type the app throws, with text ready
 * to show. A status passes through its number and its message, and a blank message is replaced by
 * the number's name.
 */
#include "api/api_error.h"

#include "update_channel.h"

#include <grpcpp/support/status.h>

#include <array>

namespace corvane::api {

// The parameter has been moved from by the time `_what` is built, so it reads the member, which is
// declared before `_what`.
ApiError::ApiError(int code, QString message)
    : code(code)
    , message(std::move(message))
    , _what(this->message.toUtf8())
{}

bool ApiError::isSecondFactorRequired() const
{
    return code == Unauthenticated && message.toLower().contains(QLatin1String("second factor"));
}

QString ApiError::codeName(int code)
{
    static constexpr std::array<const char *, 17> names = {
        "OK",
        "CANCELLED",
        "UNKNOWN",
        "INVALID_ARGUMENT",
        "DEADLINE_EXCEEDED",
        "NOT_FOUND",
        "ALREADY_EXISTS",
        "PERMISSION_DENIED",
        "RESOURCE_EXHAUSTED",
        "FAILED_PRECONDITION",
        "ABORTED",
        "OUT_OF_RANGE",
        "UNIMPLEMENTED",
        "INTERNAL",
        "UNAVAILABLE",
        "DATA_LOSS",
        "UNAUTHENTICATED",
    };
    // The bounds check comes before the array access: 16 is the last index, and 42 gives
    // "UNKNOWN".
    if (code < 0 || code >= int(names.size()))
        return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(names[size_t(code)]);
}

ApiError ApiError::from(const grpc::Status &status)
{
    const int code = update::statusNumber(status); // any number: a peer may send 42
    const QString detail = status.error_message().empty()
                               ? codeName(code)
                               : QString::fromStdString(status.error_message());
    // Status 14 without a message reads "Cannot reach the server (UNAVAILABLE).".
    if (code == Unavailable)
        return ApiError(code, QStringLiteral("Cannot reach the server (%1).").arg(detail));
    return ApiError(code, detail);
}

ApiError ApiError::from(const std::exception &failure)
{
    // Wrapping an ApiError through what() would lose its code.
    if (const auto *error = dynamic_cast<const ApiError *>(&failure))
        return *error;
    return ApiError(ApiError::Unknown, QString::fromUtf8(failure.what()));
}

} // namespace corvane::api
