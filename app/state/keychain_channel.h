#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace corvane::state {

// Native plug-ins are registered by the host under a channel name and found by the library under
// the same name. The registry holds no ownership: a plug-in that is gone is simply not there.
class PluginChannels {
public:
    static void registerPlugin(const QString &name, QObject *plugin); // null unregisters
    static QObject *plugin(const QString &name);
};

// How one generic-password item is kept.
struct KeychainItem {
    QString account; // the item's service label
    QString key;
    QString accessibility = QStringLiteral(
        "unlocked");             // readable only while the session is unlocked
    bool synchronizable = false; // never shared through the user's cloud keychain
    bool useSecureEnclave = false;
    bool useDataProtectionKeychain = false; // the classic login keychain

    bool operator==(const KeychainItem &) const = default;
};

// The storage reported a failure. Never carries the stored value.
class KeychainError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the host's keychain plug-in does: one generic-password item per key. Every operation
// throws KeychainError when the storage fails.
class KeychainPlugin {
public:
    virtual ~KeychainPlugin() = default;

    virtual QCoro::Task<std::optional<QString>> read(KeychainItem item) = 0; // none: no such item
    virtual QCoro::Task<> write(KeychainItem item, QString value) = 0;
    virtual QCoro::Task<> remove(KeychainItem item) = 0; // a missing item is fine
};

// The library's side of the keychain channel: finds the plug-in the host registered under
// kName at each call. Without one, every operation throws KeychainError.
class KeychainChannel {
public:
    static constexpr QLatin1StringView kName{"corvane/keychain"};

    // `plugin` must implement KeychainPlugin.
    static void registerPlugin(QObject *plugin);

    static QCoro::Task<std::optional<QString>> read(KeychainItem item);
    static QCoro::Task<> write(KeychainItem item, QString value);
    static QCoro::Task<> remove(KeychainItem item);
};

} // namespace corvane::state
