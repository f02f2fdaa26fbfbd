#pragma once

#include <QByteArray>
#include <QString>

#include <grpcpp/channel.h>

#include <memory>

namespace corvane::identity {

// Where the identity service of this build is; settings of the build, port fixed at 9500.
QString identityHost();
int identityPort();
QString identityServerName();

// A new channel to the identity service: TLS trusting only `caPem`, checking the identity
// server's name. Nothing is connected until the first call.
std::shared_ptr<grpc::Channel> createIdentityChannel(const QByteArray &caPem);

} // namespace corvane::identity
