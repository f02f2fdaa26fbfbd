#pragma once

#include <QString>

namespace corvane::update {

// The running build, fixed when it is built. Update decisions compare `build` only.
struct AppIdentity {
    QString appId;
    QString displayName;
    QString bundleId;
    QString version;
    int build = 0;
    QString stage;

    // "Version 1.0.0 Beta (10)": first entry of the update menu and part of the update texts.
    QString label() const;
    // "corvane-network/1.0.0+10": the tag that every call carries while an updater is installed.
    QString callTag() const;
    // "Corvane Network 1.0.0 macOS": the user agent of both gRPC channels, first among the
    // product tokens; the last word names the platform the app runs on ("Linux" there).
    QString userAgent() const;
    // "macOS", "Linux", ...: the platform this build runs on.
    static QString platformWord();

    static const AppIdentity &current();
};

} // namespace corvane::update
