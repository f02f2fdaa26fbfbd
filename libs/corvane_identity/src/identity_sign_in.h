#pragma once

#include "identity_results.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace corvane::identity {

class GrpcIdentityTransport;

// Signs a person in to the identity service and signs session tokens out again. Every outcome of
// `login` is one of the four results; nothing of it ever throws. Cheap to copy: copies share the
// one transport, and a call in flight keeps it alive on its own.
class IdentitySignIn {
public:
    // The app's client: the identity channel of this build over `caPem`.
    static IdentitySignIn grpc(const QByteArray &caPem);

    explicit IdentitySignIn(std::shared_ptr<const GrpcIdentityTransport> transport);

    // `username` and `totp` come trimmed, `password` as typed; an empty code is sent empty.
    QCoro::Task<IdentityResult> login(QString username, QString password, QString totp) const;
    // Never fails: a token the service no longer knows, or no service at all, is fine.
    QCoro::Task<> logout(QString token) const;

    // The refusal of a token that holds anything but printable ASCII (no call could carry it).
    static QString unusableTokenText();

    // "OK" ... "UNAUTHENTICATED" for 0..16, "UNKNOWN" for anything else.
    static QString codeName(int code);

private:
    std::shared_ptr<const GrpcIdentityTransport> _transport;
};

} // namespace corvane::identity
