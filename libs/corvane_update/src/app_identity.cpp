#include "app_identity.h"

namespace corvane::update {

QString AppIdentity::label() const
{
    return QStringLiteral("Version %1 %2 (%3)").arg(version, stage).arg(build);
}

QString AppIdentity::callTag() const
{
    return QStringLiteral("%1/%2+%3").arg(appId, version).arg(build);
}

QString AppIdentity::userAgent() const
{
    // The product ships for macOS only; the agent names that platform on every build.
    return QStringLiteral("%1 %2 macOS").arg(displayName, version);
}

const AppIdentity &AppIdentity::current()
{
    static const AppIdentity identity{
        QStringLiteral("corvane-network"),
        QStringLiteral("Corvane Network"),
        QStringLiteral("com.corvane.corvane-network"),
        QStringLiteral(CORVANE_VERSION), // the project's version and build number, from the build
        CORVANE_BUILD_NUMBER,
        QStringLiteral("Beta"),
    };
    return identity;
}

} // namespace corvane::update
