#include "app_identity.h"

#include <QSysInfo>

// Both come from the build settings, which also write them into the bundle's property list.
#ifndef CORVANE_BUILD_NUMBER
#error "CORVANE_BUILD_NUMBER is a build setting (cmake/CorvaneSettings.cmake)"
#endif
#ifndef CORVANE_VERSION
#error "CORVANE_VERSION is a build setting (the project's version)"
#endif

namespace corvane::update {

QString AppIdentity::label() const
{
    return QStringLiteral("Version %1 %2 (%3)").arg(version, stage).arg(build);
}

QString AppIdentity::callTag() const
{
    return QStringLiteral("%1/%2+%3").arg(appId, version).arg(build);
}

QString AppIdentity::platformWord()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#else
    return QSysInfo::kernelType();
#endif
}

QString AppIdentity::userAgent() const
{
    return QStringLiteral("%1 %2 %3").arg(displayName, version, platformWord());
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
