#pragma once

#include "api/endpoint.h"

#include <QByteArray>

#include <grpcpp/channel.h>

#include <memory>

namespace corvane::api {

// The operator's certificate authority shipped with the app (assets/corvane-ca.crt). Throws
// ApiError when the asset is missing or empty: no channel may fall back to the system's roots.
// The asset is compiled into App, so reading it never waits.
QByteArray loadPilotCa();

// A new channel to the care service; plaintext only for a loopback endpoint, otherwise TLS with
// `caPem` as the only trusted roots and the endpoint's server name as the expected name.
std::shared_ptr<grpc::Channel> createCareChannel(const Endpoint &endpoint, const QByteArray &caPem);

} // namespace corvane::api
