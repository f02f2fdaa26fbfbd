#pragma once

#include <QString>

namespace corvane::api {

// Where a service is and which name its TLS certificate must carry.
struct Endpoint {
    QString host;
    int port = 0;
    QString serverName; // checked in place of the host name

    // Only these exact strings count; no name is resolved.
    bool isLoopback() const;
    QString toString() const { return host + u':' + QString::number(port); }
    bool operator==(const Endpoint &) const = default;
};

// The care service of this build. Dev mode is a loopback care endpoint: plaintext care channel,
// no identity service, development sign-in only, no saved session restored.
const Endpoint &careEndpoint();
inline bool isDevMode()
{
    return careEndpoint().isLoopback();
}

} // namespace corvane::api
