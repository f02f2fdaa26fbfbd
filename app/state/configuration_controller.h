// The writes behind the Configuration page: the service name, the logo and the channel switches,
// one at a time, each through the portal with the configuration's version; and the logo itself,
// fetched whenever the configuration names another one.
#pragma once

#include "api/records.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace corvane::state {

class Portal;

class ConfigurationController : public QObject {
    Q_OBJECT
public:
    explicit ConfigurationController(Portal *portal, QObject *parent = nullptr);
    ~ConfigurationController() override;

    bool readOnly() const;
    // A write is under way; every other write is refused meanwhile.
    bool busy() const { return _busy; }
    // Why the last write failed; cleared when the next one starts.
    const std::optional<QString> &error() const { return _error; }
    // The logo's picture: fetched for the configuration's digest, or the one just sent once the
    // service took it. None without a logo, and until the first fetch answers.
    const std::optional<QByteArray> &logo() const { return _logo; }

    // Each does nothing for a read-only account or while another write is under way.
    QCoro::Task<> setServiceName(QString name);
    QCoro::Task<> setLogo(QByteArray png);
    QCoro::Task<> setChannelActive(QString channelId, bool active);
    void dispose();

signals:
    void changed();

private:
    // One write: the service name, the logo or one channel's switch.
    struct Change {
        enum Kind { Name, Logo, Active };
        Kind kind = Name;
        QString text; // the name, or the channel's id
        QByteArray png;
        bool active = false;
    };
    static bool alive(const QPointer<ConfigurationController> &self)
    {
        return self && !self->_disposed;
    }
    static QCoro::Task<> send(Portal *portal, const Change &change);
    QCoro::Task<> write(Change change);
    void followLogo();
    QCoro::Task<> fetchLogo(QString digest);
    void notify();

    QPointer<Portal> _portal;
    bool _busy = false;
    std::optional<QString> _error;
    std::optional<QByteArray> _logo;
    api::Shared<care::Configuration> _followed; // the configuration whose logo was last asked for
    QString _logoDigest;
    int _generation = 0; // of the logo fetch: only the newest one's answer is taken
    bool _disposed = false;
};

} // namespace corvane::state
