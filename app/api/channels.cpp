#include "api/channels.h"

#include "api/api_error.h"

#include "update_channel.h"

#include <QFile>

#include <grpcpp/security/credentials.h>

namespace corvane::api {

using corvane::update::UpdateChannel;

QByteArray readPilotCa()
{
    QFile file(QStringLiteral(":/assets/corvane-ca.crt"));
    if (!file.open(QIODevice::ReadOnly))
        throw ApiError(2, QStringLiteral("The certificate authority of this app is missing."));
    QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        throw ApiError(2, QStringLiteral("The certificate authority of this app is empty."));
    return bytes;
}

QCoro::Task<QByteArray> loadPilotCa()
{
    co_return readPilotCa();
}

std::shared_ptr<grpc::Channel> createTlsChannel(const QString &host, int port, const QString &serverName,
                                                const QByteArray &caPem)
{
    // gRPC reads empty roots as "use the system's": never let that happen.
    if (caPem.trimmed().isEmpty())
        throw ApiError(2, QStringLiteral("The certificate authority of this app is empty."));
    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = caPem.toStdString();
    grpc::ChannelArguments arguments = UpdateChannel::standardArguments();
    arguments.SetSslTargetNameOverride(serverName.toStdString());
    return UpdateChannel::create(host.toStdString(), port, grpc::SslCredentials(tls), arguments);
}

std::shared_ptr<grpc::Channel> createCareChannel(const Endpoint &endpoint, const QByteArray &caPem)
{
    if (endpoint.isLoopback())
        return UpdateChannel::create(endpoint.host.toStdString(), endpoint.port, grpc::InsecureChannelCredentials());
    return createTlsChannel(endpoint.host, endpoint.port, endpoint.serverName, caPem);
}

} // namespace corvane::api
