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
    // gRPC's status numbers by name; `code` stays an int because a peer may send any number.
    enum Code : int {
        Ok = 0,
        Cancelled = 1,
        Unknown = 2,
        InvalidArgument = 3,
        DeadlineExceeded = 4,
        NotFound = 5,
        AlreadyExists = 6,
        PermissionDenied = 7,
        ResourceExhausted = 8,
        FailedPrecondition = 9,
        Aborted = 10,
        OutOfRange = 11,
        Unimplemented = 12,
        Internal = 13,
        Unavailable = 14,
        DataLoss = 15,
        Unauthenticated = 16,
    };

    ApiError(int code, QString message);

    int code = Unknown; // a failure that did not come from gRPC is Unknown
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
