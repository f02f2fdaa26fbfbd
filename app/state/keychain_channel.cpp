#include "state/keychain_channel.h"

namespace corvane::state {

namespace {

QHash<QString, QPointer<QObject>> &registry()
{
    static QHash<QString, QPointer<QObject>> plugins; // used from the GUI thread only
    return plugins;
}

// The plug-in object stays alive across the caller's suspension: QPointer is checked again by
// whoever holds it, and the plug-in's own tasks keep what they need in their frames.
KeychainPlugin *keychainPlugin()
{
    auto *plugin = dynamic_cast<KeychainPlugin *>(
        PluginChannels::plugin(QString(KeychainChannel::kName)));
    if (!plugin)
        throw KeychainError("no keychain plug-in is registered");
    return plugin;
}

} // namespace

void PluginChannels::registerPlugin(const QString &name, QObject *plugin)
{
    if (plugin)
        registry().insert(name, plugin);
    else
        registry().remove(name);
}

QObject *PluginChannels::plugin(const QString &name)
{
    return registry().value(name).data();
}

void KeychainChannel::registerPlugin(QObject *plugin)
{
    PluginChannels::registerPlugin(QString(kName), plugin);
}

QCoro::Task<std::optional<QString>> KeychainChannel::read(KeychainItem item)
{
    co_return co_await keychainPlugin()->read(std::move(item));
}

QCoro::Task<> KeychainChannel::write(KeychainItem item, QString value)
{
    co_await keychainPlugin()->write(std::move(item), std::move(value));
}

QCoro::Task<> KeychainChannel::remove(KeychainItem item)
{
    co_await keychainPlugin()->remove(std::move(item));
}

} // namespace corvane::state
