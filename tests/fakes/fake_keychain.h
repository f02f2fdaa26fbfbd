#pragma once

#include "state/keychain_channel.h"

#include <QMap>
#include <QObject>
#include <QPair>

#include <optional>

namespace corvane::testing {

// The keychain in memory: this machine has no macOS keychain. Each operation completes on a later
// turn of the event loop, as the real storage does, and records how the item was asked for.
class FakeKeychain
    : public QObject
    , public state::KeychainPlugin {
    Q_OBJECT
public:
    explicit FakeKeychain(QObject *parent = nullptr);
    ~FakeKeychain() override;

    // Registers this object under the keychain channel's name; unregisters when it goes.
    void install();

    QCoro::Task<std::optional<QString>> read(state::KeychainItem item) override;
    QCoro::Task<> write(state::KeychainItem item, QString value) override;
    QCoro::Task<> remove(state::KeychainItem item) override;

    // Direct access for tests (no event-loop turn).
    std::optional<QString> value(const QString &account, const QString &key) const;
    void setValue(const QString &account, const QString &key, const QString &value);

    bool failing = false; // every operation throws KeychainError while set
    // While set, every operation waits, as a locked keychain whose prompt cannot show;
    // answerHeld() lets those waiting go on.
    bool holding = false;
    void answerHeld();
    int reads = 0;
    int writes = 0;
    int removes = 0;
    std::optional<state::KeychainItem> lastItem;

signals:
    void answered();

private:
    QMap<QPair<QString, QString>, QString> _items;
};

} // namespace corvane::testing
