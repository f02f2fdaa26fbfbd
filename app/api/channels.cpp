/*
 * Loads the certificate authority compiled into the app and opens channels to an endpoint,
 * choosing plaintext or TLS from the endpoint's host alone.
 */
#include "api/channels.h"

#include "api/api_error.h"

#include "update_channel.h"

#include <QFile>

namespace corvane::api {

using corvane::update::UpdateChannel;

QByteArray loadPilotCa()
{
    QFile file(QStringLiteral(":/assets/corvane-ca.crt"));
    if (!file.open(QIODevice::ReadOnly))
        throw ApiError(ApiError::Unknown,
                       QStringLiteral("The certificate authority of this app is missing."));
    QByteArray bytes = file.readAll();
    // A file of nothing but whitespace counts as empty; otherwise the bytes are returned
    // untrimmed.
    if (bytes.trimmed().isEmpty())
        throw ApiError(ApiError::Unknown,
                       QStringLiteral("The certificate authority of this app is empty."));
    return bytes;
}

std::shared_ptr<grpc::Channel> createCareChannel(const Endpoint &endpoint, const QByteArray &caPem)
{
    if (endpoint.isLoopback())
        return UpdateChannel::createPlaintext(endpoint.host.toStdString(), endpoint.port);
    // Checked here too, since `caPem` may come from somewhere other than loadPilotCa(). A loopback
    // endpoint has returned by now and needs no certificate.
    if (caPem.trimmed().isEmpty())
        throw ApiError(ApiError::Unknown,
                       QStringLiteral("The certificate authority of this app is empty."));
    return UpdateChannel::createSecure(endpoint.host.toStdString(), endpoint.port,
                                       endpoint.serverName.toStdString(), caPem.toStdString());
}

} // namespace corvane::api
