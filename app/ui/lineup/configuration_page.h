// The Configuration section: whether the latest settings have reached the receivers, the service
// name, the logo (a PNG chosen with the platform's file dialog) and which channels the network
// carries. Every change goes through the configuration controller.
#pragma once

#include "api/records.h"
#include "ui/common/keyed_rows.h"
#include "ui/common/section_page.h"
#include "ui/lineup/config_channel_row.h"
#include "ui/lineup/logo_box.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class CorvaneBanner;
class CorvaneButton;
class CorvaneLabel;
class CorvaneTextField;
class QVBoxLayout;

namespace corvane::state {
class ConfigurationController;
class Portal;
class PortalFollower;
struct PortalChange;
} // namespace corvane::state

namespace corvane::ui {

class Panel;

class ConfigurationPage : public SectionPage {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultLogoLimit = 512000;

    explicit ConfigurationPage(state::Portal *portal, QWidget *parent = nullptr);
    ~ConfigurationPage() override;

    state::ConfigurationController *controller() const { return _controller; }
    bool busy() const;
    ConfigChannelRow *row(const QString &channelId) const; // the first of a repeated id
    int rowBuilds() const { return _rowBuilds; }

    // Why a logo file is refused, or none. `head` is the file's start (at least its first
    // 8 bytes when it has them), `size` the whole file's size.
    static std::optional<QString> logoProblem(const QByteArray &head, qint64 size, qint64 limit);
    static std::optional<QString> logoProblem(const QByteArray &bytes, qint64 limit)
    {
        return logoProblem(bytes, bytes.size(), limit);
    }

    // Picks a logo with the host's file dialog, checks it and sends it.
    QCoro::Task<> pick();
    // Reads a chosen file (at most limit + 1 bytes), checks it and sends it.
    QCoro::Task<> useLogoFile(QString path);

protected:
    std::optional<Placeholder> placeholderNow() const override;
    void updateContent() override;

private:
    void buildPublish(QVBoxLayout *column);
    void buildName(QVBoxLayout *column);
    void buildLogo(QVBoxLayout *column);
    void buildChannels(QVBoxLayout *column);
    void follow(const state::PortalChange &change);
    void rebuildChannels(bool force);
    void fillGroup(ConfigBundleGroup *group, const api::SharedList<care::Channel> &channels,
                   bool locked);
    bool updateRow(const QString &channelId);
    void springBack(const QString &channelId);
    void updatePublish();
    void updateSave();
    void updateLogo();
    bool readOnly() const;
    void saveName();
    QCoro::Task<> toggle(QString channelId, bool active);

    QPointer<state::Portal> _portal;
    state::ConfigurationController *_controller = nullptr;
    state::PortalFollower *_follower = nullptr;

    // View state.
    std::optional<QString> _lastName;
    std::optional<QString> _logoError;

    CorvaneBanner *_errorBanner;
    Panel *_publish = nullptr;
    CorvaneLabel *_publishText;
    CorvaneTextField *_name;
    CorvaneButton *_nameSave;
    LogoBox *_logo;
    CorvaneLabel *_logoSize;
    CorvaneButton *_logoPick;
    CorvaneLabel *_logoLimit;
    CorvaneBanner *_logoErrorBanner;
    QVBoxLayout *_channelsBox;
    KeyedRows<ConfigBundleGroup> _groups; // by bundle id, in the portal's order
    int _rowBuilds = 0;

    // What the last build read: the same objects again mean nothing changed.
    api::SharedList<care::Bundle> _bundles;
    api::SharedList<care::Channel> _channels;
    bool _rowsLocked = true;
};

} // namespace corvane::ui
