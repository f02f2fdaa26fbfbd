#include "identity_sign_in.h"

#include "bearer_token.h"
#include "grpc_identity_transport.h"
#include "identity_channel.h"

#include <grpcpp/support/status_code_enum.h>

#include <array>
#include <optional>

namespace corvane::identity {

namespace {

constexpr int kDeadlineExceeded = int(grpc::StatusCode::DEADLINE_EXCEEDED);
constexpr int kUnavailable = int(grpc::StatusCode::UNAVAILABLE);
constexpr int kUnauthenticated = int(grpc::StatusCode::UNAUTHENTICATED);

IdentityResult fromFailedCall(const IdentityCallFailed &failed)
{
    if (failed.code == kUnavailable || failed.code == kDeadlineExceeded)
        return IdentityUnavailable{};
    IdentityRefused refused;
    refused.message = failed.message.empty() ? IdentitySignIn::codeName(failed.code)
                                             : QString::fromStdString(failed.message);
    refused.secondFactorRequired = failed.code == kUnauthenticated
                                   && refused.message.toLower().contains(
                                       QLatin1String("second factor"));
    return refused;
}

QCoro::Task<> signOut(std::shared_ptr<const GrpcIdentityTransport> transport, QString token)
{
    try {
        co_await transport->logout(std::move(token));
    } catch (...) {
        // Signing out is best effort: the token expires at the service on its own.
    }
}

} // namespace

IdentitySignIn IdentitySignIn::grpc(const QByteArray &caPem)
{
    return IdentitySignIn(std::make_shared<GrpcIdentityTransport>(createIdentityChannel(caPem)));
}

IdentitySignIn::IdentitySignIn(std::shared_ptr<const GrpcIdentityTransport> transport)
    : _transport(std::move(transport))
{}

QString IdentitySignIn::unusableTokenText()
{
    return QStringLiteral("The sign-in service answered with a session this app cannot use. "
                          "Try again later, or ask the person who looks after your account.");
}

QString IdentitySignIn::codeName(int code)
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
    if (code < 0 || code >= int(names.size()))
        return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(names[size_t(code)]);
}

QCoro::Task<IdentityResult> IdentitySignIn::login(QString username, QString password,
                                                  QString totp) const
{
    // Arguments of awaited calls are named locals throughout: temporaries inside a co_await
    // expression are not safe with every compiler we build with.
    const auto transport = _transport; // this object may be gone when the reply arrives
    v1::LoginRequest request;
    request.set_username(username.toStdString());
    request.set_password(password.toStdString());
    request.set_totp(totp.toStdString());

    std::optional<v1::LoginResponse> response;
    std::optional<IdentityResult> failure;
    try {
        response = co_await transport->login(std::move(request));
    } catch (const IdentityCallFailed &failed) {
        failure = fromFailedCall(failed);
    } catch (...) {
        failure = IdentityUnavailable{};
    }
    if (failure)
        co_return *failure;

    if (response->must_change_password() || response->needs_enrolment()) {
        // The token would open a session the account may not have yet: end it, never hand it out.
        QString token = QString::fromStdString(response->token());
        if (!token.isEmpty())
            co_await signOut(transport, std::move(token));
        co_return IdentityRestricted{};
    }
    QString token = QString::fromStdString(response->token());
    if (!isSendableToken(token)) {
        // No call could carry it (not even the sign-out): refuse it rather than fail later.
        IdentityRefused refused;
        refused.message = unusableTokenText();
        co_return refused;
    }
    co_return IdentityOk{std::move(token), std::chrono::seconds(response->idle_timeout_seconds())};
}

QCoro::Task<> IdentitySignIn::logout(QString token) const
{
    return signOut(_transport, std::move(token));
}

} // namespace corvane::identity
