/*
 * Sends configuration changes through the portal one at a time and keeps the logo picture in step
 * with it. The setters pack their argument into a Change, write guards and awaits it, and send
 * picks the portal call. Separately, each portal change runs followLogo, which starts fetchLogo
 * only for a different digest. Both coroutines check after their co_await that the controller is
 * still there before touching its members.
 */
#include "state/configuration_controller.h"

#include "api/api_error.h"
#include "state/portal.h"

namespace corvane::state {

using api::ApiError;

ConfigurationController::ConfigurationController(Portal *portal, QObject *parent)
    : QObject(parent)
    , _portal(portal)
{
    if (_portal) {
        connect(_portal, &Portal::changed, this, &ConfigurationController::followLogo);
        followLogo();
    }
}

ConfigurationController::~ConfigurationController()
{
    dispose();
}

void ConfigurationController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    if (_portal)
        disconnect(_portal, nullptr, this, nullptr);
}

void ConfigurationController::notify()
{
    if (!_disposed)
        emit changed();
}

bool ConfigurationController::readOnly() const
{
    // A portal that is gone counts as read-only, which also keeps write from calling through a
    // null pointer.
    return !_portal || !_portal->canChange();
}

QCoro::Task<> ConfigurationController::setServiceName(QString name)
{
    return write({Change::Name, std::move(name), {}, false});
}

QCoro::Task<> ConfigurationController::setLogo(QByteArray png)
{
    return write({Change::Logo, {}, std::move(png), false});
}

QCoro::Task<> ConfigurationController::setChannelActive(QString channelId, bool active)
{
    return write({Change::Active, std::move(channelId), {}, active});
}

QCoro::Task<> ConfigurationController::send(Portal *portal, const Change &change)
{
    switch (change.kind) {
    case Change::Name:
        return portal->setServiceName(change.text);
    case Change::Logo:
        return portal->setLogo(change.png);
    case Change::Active:
        break;
    }
    return portal->setChannelActive(change.text, change.active);
}

// The change is taken by value so that it lives in the coroutine's frame: the picture is still
// needed after the co_await. _busy is set before that point, so a second write started meanwhile
// returns at once.
QCoro::Task<> ConfigurationController::write(Change change)
{
    if (_busy || _disposed || readOnly())
        co_return;
    QPointer<ConfigurationController> self(this);
    QPointer<Portal> portal = _portal;
    _busy = true;
    _error.reset();
    notify();
    try {
        QCoro::Task<> call = send(portal, change);
        co_await call;
        if (!alive(self))
            co_return;
        // Shown only once the service took it: a refused file never becomes the picture.
        if (change.kind == Change::Logo)
            _logo = change.png;
    } catch (const std::exception &failure) {
        if (!alive(self))
            co_return;
        _error = ApiError::from(failure).message;
    }
    _busy = false;
    notify(); // a view puts every switch back to the portal's state: a refused one springs back
}

void ConfigurationController::followLogo()
{
    if (_disposed || !_portal)
        return;
    const api::Shared<care::Configuration> &configuration = _portal->configuration();
    if (!configuration || configuration == _followed)
        return;
    _followed = configuration;
    const QString digest = QString::fromStdString(configuration->logo_sha256());
    if (digest == _logoDigest)
        return;
    // Remembered before the fetch starts, so portal notifications that arrive while it runs do not
    // start another for the same logo.
    _logoDigest = digest;
    fetchLogo(digest);
}

QCoro::Task<> ConfigurationController::fetchLogo(QString digest)
{
    // Raised even when the logo is only cleared, so that a fetch still in flight loses its claim.
    // If fetch 1 is waiting and the digest becomes empty, the generation turns 2, the picture is
    // cleared, and the late answer of fetch 1 is dropped.
    const int generation = ++_generation;
    if (digest.isEmpty()) {
        _logo.reset();
        notify();
        co_return;
    }
    QPointer<ConfigurationController> self(this);
    QPointer<Portal> portal = _portal;
    try {
        const api::Shared<care::Logo> logo = co_await portal->api()->getLogo();
        if (!alive(self) || generation != _generation)
            co_return; // gone, or a newer logo is on its way
        if (logo->png().empty())
            _logo.reset();
        else
            _logo = QByteArray::fromStdString(logo->png());
        notify();
    } catch (const std::exception &) {
        // The picture stays what it was (none, or the previous logo).
    }
}

} // namespace corvane::state
