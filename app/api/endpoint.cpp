/*
 * Decides whether a host is loopback and holds the care endpoint that was fixed when the app was
 * built.
 */
#include "api/endpoint.h"

#include <array>

namespace corvane::api {

bool Endpoint::isLoopback() const
{
    static constexpr std::array<QLatin1StringView, 4> loopback = {QLatin1StringView("localhost"),
                                                                  QLatin1StringView("127.0.0.1"),
                                                                  QLatin1StringView("::1"),
                                                                  QLatin1StringView("[::1]")};
    for (const auto &name : loopback) {
        if (host == name)
            return true;
    }
    return false;
}

const Endpoint &careEndpoint()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const Endpoint endpoint{QStringLiteral(CORVANE_CARE_HOST), CORVANE_CARE_PORT,
                                   QStringLiteral(CORVANE_CARE_SERVER_NAME)};
    return endpoint;
}

} // namespace corvane::api
