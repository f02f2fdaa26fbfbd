#pragma once

#include "state/keychain_channel.h"

#include <QObject>

namespace corvane::host {

// The keychain channel's plug-in: one generic-password item per key through the platform's
// secure storage (the macOS keychain; the Secret Service elsewhere). Never falls back to a
// plaintext file: where no secure storage exists, every operation fails.
class KeychainPlugin
    : public QObject
    , public state::KeychainPlugin {
    Q_OBJECT
public:
    explicit KeychainPlugin(QObject *parent = nullptr);

    // Registers `plugin` under the keychain channel's name.
    static void registerWith(KeychainPlugin *plugin);

    QCoro::Task<std::optional<QString>> read(state::KeychainItem item) override;
    QCoro::Task<> write(state::KeychainItem item, QString value) override;
    QCoro::Task<> remove(state::KeychainItem item) override;
};

} // namespace corvane::host
