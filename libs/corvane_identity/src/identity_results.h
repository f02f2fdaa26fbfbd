#pragma once

#include <QString>

#include <chrono>
#include <variant>

namespace corvane::identity {

// Signed in. The token is a secret: it is never logged or shown.
struct IdentityOk {
    QString token;
    std::chrono::seconds idleTimeout{0};
};

// The service refused the attempt; `message` is its text, or the status name when it sent none.
struct IdentityRefused {
    QString message;
    bool secondFactorRequired = false;
};

// Right credentials, but the account must change its password or enrol a second factor first.
struct IdentityRestricted {};

// No answer in time or at all, or a failure outside gRPC.
struct IdentityUnavailable {};

using IdentityResult
    = std::variant<IdentityOk, IdentityRefused, IdentityRestricted, IdentityUnavailable>;

} // namespace corvane::identity
