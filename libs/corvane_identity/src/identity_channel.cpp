#include "identity_channel.h"

#include "update_channel.h"

namespace corvane::identity {

QString identityHost()
{
    return QStringLiteral(CORVANE_IDENTITY_HOST);
}

int identityPort()
{
    return CORVANE_IDENTITY_PORT;
}

QString identityServerName()
{
    return QStringLiteral(CORVANE_IDENTITY_SERVER_NAME);
}

std::shared_ptr<grpc::Channel> createIdentityChannel(const QByteArray &caPem)
{
    // createSecure refuses empty roots, so this channel can never fall back to the system's.
    return update::UpdateChannel::createSecure(identityHost().toStdString(), identityPort(),
                                               identityServerName().toStdString(),
                                               caPem.toStdString());
}

} // namespace corvane::identity
