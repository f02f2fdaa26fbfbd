#pragma once

#include "corvane/identity/v1/identity.pb.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <grpcpp/channel.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace corvane::identity {

// A call to the identity service ended with a gRPC status other than OK.
class IdentityCallFailed : public std::exception {
public:
    IdentityCallFailed(int code, std::string message)
        : code(code)
        , message(std::move(message))
    {}
    const char *what() const noexcept override
    {
        return "identity call failed";
    } // no reply text: it may echo input

    int code;
    std::string message;
};

// Makes the identity service's calls. Keeps nothing but the channel: every call gets a fresh
// stub. Calls resume the awaiting coroutine on the thread that started them.
class GrpcIdentityTransport {
public:
    static constexpr std::chrono::milliseconds kDeadline{20000};

    // `deadline` is for tests; the app always uses kDeadline.
    explicit GrpcIdentityTransport(std::shared_ptr<grpc::Channel> channel,
                                   std::chrono::milliseconds deadline = kDeadline);

    // Both throw IdentityCallFailed for a failed status, std::exception for anything else.
    QCoro::Task<v1::LoginResponse> login(v1::LoginRequest request) const;
    QCoro::Task<> logout(QString token) const;

    std::chrono::milliseconds deadline() const { return _deadline; }

private:
    std::shared_ptr<grpc::Channel> _channel;
    std::chrono::milliseconds _deadline;
};

} // namespace corvane::identity
