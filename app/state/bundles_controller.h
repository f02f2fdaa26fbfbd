// The state behind the Bundles page: one editor per bundle that holds the order the person is
// building and deals the bundle's numbers out again in that order, and one controller that keeps
// the editors in step with the portal, saves or resets a bundle and loads the channel scores.
#pragma once

#include "api/care_api.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace corvane::state {

class Portal;

// One bundle's working order. A reorder never invents numbers: the numbers the channels had when
// the editor was built are fixed, ascending slots, and the n-th channel of the order gets the n-th
// slot. An editor is replaced, never reloaded in place.
class BundleEditor {
public:
    explicit BundleEditor(api::Shared<care::Bundle> bundle);

    const api::Shared<care::Bundle> &bundle() const { return _bundle; }
    QString bundleId() const { return QString::fromStdString(_bundle->id()); }
    int rangeStart() const { return _bundle->range_start(); }
    int rangeEnd() const { return _bundle->range_end(); }
    qint64 version() const { return _bundle->version(); }
    bool customised() const { return _bundle->customised(); }

    const QStringList &order() const { return _order; }
    const QStringList &initialOrder() const { return _initial; }
    const QList<int> &numberSlots() const { return _slots; }
    // Channel id and the number it gets, in the working order.
    api::ChannelNumbers numbers() const;
    // The number of one channel in the working order; none for a channel of another bundle.
    std::optional<int> numberOf(const QString &channelId) const;
    bool dirty() const;
    // The first broken rule (range before duplicate, lowest number first), or none.
    const std::optional<QString> &problem() const { return _problem; }
    // The channel record as the bundle carries it; null for an id of no channel of this bundle.
    const care::Channel *channel(const QString &channelId) const;
    // Raised by every change of the working order, so views can tell a changed editor.
    int revision() const { return _revision; }
    // Different for every editor ever built (addresses of replaced editors may be reused).
    quint64 serial() const { return _serial; }

    // Puts `channelId` right before (or after) `targetId`; unknown ids or the same id change nothing.
    void move(const QString &channelId, const QString &targetId, bool after);
    void undo();

private:
    std::optional<QString> findProblem() const;

    api::Shared<care::Bundle> _bundle;
    QHash<QString, const care::Channel *> _channels;
    QStringList _initial;
    QStringList _order;
    QList<int> _slots;
    std::optional<QString> _problem; // the slots never change, nor does this
    int _revision = 0;
    quint64 _serial;
};

// One per Bundles page. Listens to the portal and keeps one editor per bundle; an editor with
// unsaved changes is never replaced by an update.
class BundlesController : public QObject {
    Q_OBJECT
public:
    static inline const QString kSaved = QStringLiteral("Saved.");
    static inline const QString kSavedWaiting = QStringLiteral(
        "Saved. Reaches your receivers at the next publish.");
    static inline const QString kValuesUnavailable = QStringLiteral(
        "Channel scores are not available right now.");

    explicit BundlesController(Portal *portal, QObject *parent = nullptr);
    ~BundlesController() override;

    Portal *portal() const { return _portal; }
    bool readOnly() const;
    const BundleEditor *editor(const QString &bundleId) const;
    bool busy(const QString &bundleId) const { return _busy.contains(bundleId); }
    std::optional<QString> message(const QString &bundleId) const;
    std::optional<QString> error(const QString &bundleId) const;

    api::Shared<care::ChannelValue> valueOf(const QString &channelId) const
    {
        return _values.value(channelId);
    }
    const std::optional<QString> &valuesNote() const { return _valuesNote; }
    bool valuesSample() const { return _valuesSample; }
    bool valuesLoaded() const { return _valuesLoaded; }

    QCoro::Task<> loadValues();
    // Each does nothing for a read-only account or while the bundle has a write in flight.
    void move(const QString &bundleId, const QString &channelId, const QString &targetId,
              bool after);
    void undo(const QString &bundleId);
    QCoro::Task<bool> save(QString bundleId);
    QCoro::Task<bool> reset(QString bundleId);
    void dispose();
    bool disposed() const { return _disposed; }

signals:
    void changed();

private:
    enum class Write { Save, Reset };
    static bool alive(const QPointer<BundlesController> &self) { return self && !self->_disposed; }
    void sync(bool force);
    void notify();
    QCoro::Task<bool> write(QString bundleId, Write kind);
    QCoro::Task<> refetchBundle(QString bundleId);

    QPointer<Portal> _portal;
    std::map<QString, std::unique_ptr<BundleEditor>> _editors;
    api::SharedList<care::Bundle> _syncedBundles; // the portal's list the editors last followed
    QHash<QString, QString> _messages;
    QHash<QString, QString> _errors;
    QSet<QString> _busy;
    QHash<QString, api::Shared<care::ChannelValue>> _values;
    std::optional<QString> _valuesNote;
    bool _valuesSample = false;
    bool _valuesLoaded = false;
    bool _valuesStarted = false;
    bool _disposed = false;
};

} // namespace corvane::state
