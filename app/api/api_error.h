#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace grpc {
class Status;
}

namespace corvane::api {

// The one failure of the care client, the session and the sign-in screen. `message` is always
// a sentence that can be shown to the user as it is.
class ApiError : public std::exception {
public:
    ApiError(int code, QString message);

    int code = 2; // gRPC status number; 2 for a failure that did not come from gRPC
    QString message;

    // Status 16 whose message mentions a second factor, in any letter case.
    bool isSecondFactorRequired() const;

    static ApiError from(const grpc::Status &status);
    static ApiError from(const std::exception &failure); // an ApiError comes back unchanged

    // "OK" ... "UNAUTHENTICATED" for 0..16, "UNKNOWN" for anything else.
    static QString codeName(int code);

    const char *what() const noexcept override { return _what.constData(); }

private:
    QByteArray _what;
};

} // namespace corvane::api
