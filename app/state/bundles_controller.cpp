#include "state/bundles_controller.h"

#include "api/api_error.h"
#include "state/portal.h"

#include <QSet>

#include <algorithm>
#include <unordered_map>

namespace corvane::state {

using api::ApiError;

namespace {

QString idOf(const care::Channel &channel)
{
    return QString::fromStdString(channel.id());
}

// Same version, same numbering flag, and every channel of the editor still has its number.
bool sameAs(const BundleEditor &editor, const api::Shared<care::Bundle> &bundle)
{
    if (editor.bundle() == bundle)
        return true;
    if (editor.version() != bundle->version() || editor.customised() != bundle->customised())
        return false;
    std::unordered_map<std::string, int> numbers;
    numbers.reserve(size_t(bundle->channels_size()));
    for (const care::Channel &channel : bundle->channels())
        numbers.emplace(channel.id(), channel.number());
    for (const QString &id : editor.order()) {
        const auto it = numbers.find(id.toStdString());
        if (it == numbers.end() || it->second != editor.channel(id)->number())
            return false;
    }
    return true;
}

} // namespace

// ---- BundleEditor

BundleEditor::BundleEditor(api::Shared<care::Bundle> bundle)
    : _bundle(std::move(bundle))
{
    static quint64 built = 0; // one event loop: no locking needed
    _serial = ++built;
    QList<const care::Channel *> byNumber;
    byNumber.reserve(_bundle->channels_size());
    for (const care::Channel &channel : _bundle->channels())
        byNumber.append(&channel);
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [](const care::Channel *a, const care::Channel *b) {
                         return a->number() < b->number();
                     });
    _initial.reserve(byNumber.size());
    _slots.reserve(byNumber.size());
    _channels.reserve(byNumber.size());
    for (const care::Channel *channel : std::as_const(byNumber)) {
        const QString id = idOf(*channel);
        _initial.append(id);
        _slots.append(channel->number());
        _channels.insert(id, channel);
    }
    _order = _initial;
    _problem = findProblem();
}

api::ChannelNumbers BundleEditor::numbers() const
{
    api::ChannelNumbers numbers;
    numbers.reserve(size_t(_order.size()));
    for (qsizetype i = 0; i < _order.size(); ++i)
        numbers.emplace_back(_order[i], _slots[i]);
    return numbers;
}

std::optional<int> BundleEditor::numberOf(const QString &channelId) const
{
    const qsizetype index = _order.indexOf(channelId);
    if (index < 0)
        return std::nullopt;
    return _slots[index];
}

bool BundleEditor::dirty() const
{
    return _order != _initial;
}

std::optional<QString> BundleEditor::findProblem() const
{
    QSet<int> seen;
    seen.reserve(_slots.size());
    for (const int n : _slots) {
        if (n < rangeStart() || n > rangeEnd())
            return QStringLiteral("Number %1 is outside this bundle (%2 to %3).")
                .arg(n)
                .arg(rangeStart())
                .arg(rangeEnd());
        if (seen.contains(n))
            return QStringLiteral("Number %1 is used twice.").arg(n);
        seen.insert(n);
    }
    return std::nullopt;
}

const care::Channel *BundleEditor::channel(const QString &channelId) const
{
    return _channels.value(channelId, nullptr);
}

void BundleEditor::move(const QString &channelId, const QString &targetId, bool after)
{
    if (channelId == targetId)
        return;
    // A straight scan: comparing a few hundred short ids is cheaper than hashing them.
    const qsizetype start = _order.indexOf(channelId);
    if (start < 0 || !_order.contains(targetId))
        return;
    _order.removeAt(start);
    qsizetype target = _order.indexOf(targetId);
    if (after)
        ++target;
    _order.insert(target, channelId);
    ++_revision;
}

void BundleEditor::undo()
{
    _order = _initial;
    ++_revision;
}

// ---- BundlesController

BundlesController::BundlesController(Portal *portal, QObject *parent)
    : QObject(parent)
    , _portal(portal)
{
    if (_portal) {
        connect(_portal, &Portal::changed, this, [this] { sync(false); });
        sync(true);
    }
}

BundlesController::~BundlesController()
{
    dispose();
}

void BundlesController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    if (_portal)
        disconnect(_portal, nullptr, this, nullptr);
}

void BundlesController::notify()
{
    if (!_disposed)
        emit changed();
}

bool BundlesController::readOnly() const
{
    return !_portal || !_portal->canChange();
}

const BundleEditor *BundlesController::editor(const QString &bundleId) const
{
    const auto it = _editors.find(bundleId);
    return it == _editors.end() ? nullptr : it->second.get();
}

std::optional<QString> BundlesController::message(const QString &bundleId) const
{
    const auto it = _messages.constFind(bundleId);
    return it == _messages.cend() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> BundlesController::error(const QString &bundleId) const
{
    const auto it = _errors.constFind(bundleId);
    return it == _errors.cend() ? std::nullopt : std::optional<QString>(*it);
}

void BundlesController::sync(bool force)
{
    if (_disposed || !_portal)
        return;
    const api::SharedList<care::Bundle> &bundles = _portal->bundles();
    // The portal replaces its bundle list on every change of a bundle: the same list object means
    // the same bundles, and every editor already follows it (most notifications are live events
    // about channels, tickets or the connection).
    if (!force && bundles.isSharedWith(_syncedBundles) && bundles.size() == _syncedBundles.size())
        return;
    _syncedBundles = bundles;
    std::map<QString, std::unique_ptr<BundleEditor>> kept;
    for (const auto &bundle : bundles) {
        const QString id = QString::fromStdString(bundle->id());
        if (kept.count(id))
            continue; // a bundle listed twice keeps its first editor
        auto it = _editors.find(id);
        if (it != _editors.end() && (it->second->dirty() || sameAs(*it->second, bundle)))
            kept.emplace(id, std::move(it->second));
        else
            kept.emplace(id, std::make_unique<BundleEditor>(bundle));
    }
    _editors = std::move(kept);
    notify();
}

QCoro::Task<> BundlesController::loadValues()
{
    if (_valuesStarted || _disposed || !_portal)
        co_return;
    _valuesStarted = true;
    QPointer<BundlesController> self(this);
    try {
        auto report = co_await _portal->api()->getChannelValue();
        if (!alive(self))
            co_return;
        _values.clear();
        _values.reserve(report->channels_size());
        for (const care::ChannelValue &value : report->channels())
            _values.insert(QString::fromStdString(value.channel_id()),
                           api::Shared<care::ChannelValue>(report, &value));
        if (report->channels().empty() && !report->note().empty())
            _valuesNote = QString::fromStdString(report->note());
        else
            _valuesNote.reset();
        _valuesSample = report->sample();
    } catch (const std::exception &) {
        if (!alive(self))
            co_return;
        _values.clear();
        _valuesNote = kValuesUnavailable;
    }
    _valuesLoaded = true;
    notify();
}

void BundlesController::move(const QString &bundleId, const QString &channelId,
                             const QString &targetId, bool after)
{
    if (readOnly() || _disposed || busy(bundleId))
        return;
    const auto it = _editors.find(bundleId);
    if (it != _editors.end())
        it->second->move(channelId, targetId, after);
    _messages.remove(bundleId);
    _errors.remove(bundleId);
    notify();
}

void BundlesController::undo(const QString &bundleId)
{
    if (_disposed || busy(bundleId))
        return;
    const auto it = _editors.find(bundleId);
    if (it != _editors.end())
        it->second->undo();
    _errors.remove(bundleId);
    // A clean editor follows the portal at once, so after a refused save Undo shows the bundle as
    // the service has it now.
    sync(true);
}

QCoro::Task<bool> BundlesController::save(QString bundleId)
{
    const BundleEditor *current = editor(bundleId);
    if (!current || readOnly() || _disposed || busy(bundleId) || !current->dirty())
        co_return false;
    if (current->problem()) {
        _errors.insert(bundleId, *current->problem());
        notify();
        co_return false;
    }
    co_return co_await write(bundleId, Write::Save);
}

QCoro::Task<bool> BundlesController::reset(QString bundleId)
{
    if (!editor(bundleId) || readOnly() || _disposed || busy(bundleId))
        co_return false;
    co_return co_await write(bundleId, Write::Reset);
}

QCoro::Task<bool> BundlesController::write(QString bundleId, Write kind)
{
    QPointer<BundlesController> self(this);
    QPointer<Portal> portal = _portal;
    const BundleEditor *current = editor(bundleId);
    if (!portal || !current)
        co_return false;
    const qint64 version = current->version();
    api::ChannelNumbers numbers;
    if (kind == Write::Save)
        numbers = current->numbers();
    _busy.insert(bundleId);
    _errors.remove(bundleId);
    _messages.remove(bundleId);
    notify();

    bool conflict = false;
    try {
        api::Shared<care::Bundle> stored;
        if (kind == Write::Save)
            stored = co_await portal->saveNumbers(bundleId, numbers, version);
        else
            stored = co_await portal->resetNumbers(bundleId, version);
        // The portal has taken the stored bundle; a page that went meanwhile hears nothing.
        if (!alive(self))
            co_return true;
        // The portal may hold a newer version than the reply (it never takes an older one).
        if (portal) {
            const std::string id = bundleId.toStdString();
            for (const auto &held : portal->bundles()) {
                if (held->id() == id && held->version() > stored->version())
                    stored = held;
            }
        }
        _editors[bundleId] = std::make_unique<BundleEditor>(stored);
        _messages.insert(bundleId, portal && portal->waitingForPublish() ? kSavedWaiting : kSaved);
        _busy.remove(bundleId);
        notify();
        co_return true;
    } catch (const std::exception &failure) {
        if (!alive(self))
            co_return false;
        const ApiError error = ApiError::from(failure);
        _errors.insert(bundleId, error.message);
        conflict = error.code == ApiError::Aborted;
    }
    _busy.remove(bundleId);
    notify();
    // No live event carries bundles: after another client changed this one, fetch it again so that
    // Undo and the next save start from the service's version. The person's order and the error stay.
    if (conflict)
        co_await refetchBundle(bundleId);
    co_return false;
}

QCoro::Task<> BundlesController::refetchBundle(QString bundleId)
{
    QPointer<Portal> portal = _portal;
    if (!portal || portal->disposed())
        co_return;
    try {
        const api::SharedList<care::Bundle> bundles = co_await portal->api()->listBundles();
        if (!portal || portal->disposed())
            co_return;
        const std::string id = bundleId.toStdString();
        for (const auto &bundle : bundles) {
            if (bundle->id() == id) {
                // The portal never takes it over a newer version (a save that landed first);
                // when it does, it notifies and a dirty editor stays.
                portal->applyBundle(bundle);
                break;
            }
        }
    } catch (const std::exception &) {
        // The refusal is already shown; the next reconnection brings the bundle back in step.
    }
}

} // namespace corvane::state
