#include "fakes/fake_keychain.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace corvane::testing {

namespace {

QCoro::Task<> nextTurn(QPointer<FakeKeychain> keychain)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await timer;
    while (keychain && keychain->holding) {
        FakeKeychain *held = keychain.data();
        co_await qCoro(held, &FakeKeychain::answered);
    }
}

} // namespace

FakeKeychain::FakeKeychain(QObject *parent)
    : QObject(parent)
{}

FakeKeychain::~FakeKeychain()
{
    if (state::PluginChannels::plugin(QString(state::KeychainChannel::kName)) == this)
        state::KeychainChannel::registerPlugin(nullptr);
}

void FakeKeychain::install()
{
    state::KeychainChannel::registerPlugin(this);
}

QCoro::Task<std::optional<QString>> FakeKeychain::read(state::KeychainItem item)
{
    QPointer<FakeKeychain> self(this);
    co_await nextTurn(self);
    if (!self)
        throw state::KeychainError("keychain gone");
    ++reads;
    lastItem = item;
    if (failing)
        throw state::KeychainError("keychain locked");
    co_return value(item.account, item.key);
}

QCoro::Task<> FakeKeychain::write(state::KeychainItem item, QString value)
{
    QPointer<FakeKeychain> self(this);
    co_await nextTurn(self);
    if (!self)
        throw state::KeychainError("keychain gone");
    ++writes;
    lastItem = item;
    if (failing)
        throw state::KeychainError("keychain locked");
    setValue(item.account, item.key, value);
}

QCoro::Task<> FakeKeychain::remove(state::KeychainItem item)
{
    QPointer<FakeKeychain> self(this);
    co_await nextTurn(self);
    if (!self)
        throw state::KeychainError("keychain gone");
    ++removes;
    lastItem = item;
    if (failing)
        throw state::KeychainError("keychain locked");
    _items.remove({item.account, item.key});
}

void FakeKeychain::answerHeld()
{
    holding = false;
    emit answered();
}

std::optional<QString> FakeKeychain::value(const QString &account, const QString &key) const
{
    const auto found = _items.constFind({account, key});
    if (found == _items.cend())
        return std::nullopt;
    return *found;
}

void FakeKeychain::setValue(const QString &account, const QString &key, const QString &value)
{
    _items.insert({account, key}, value);
}

} // namespace corvane::testing
