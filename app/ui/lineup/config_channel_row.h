// The channels of the Configuration page: one group per bundle, its name over its channels, and
// one row per channel with its switch.
#pragma once

#include "api/records.h"
#include "ui/common/keyed_rows.h"

#include <QWidget>

class CorvaneIcon;
class CorvaneLabel;
class CorvaneSwitch;

namespace corvane::ui {

// One channel with its switch; a 1 px rule under it.
class ConfigChannelRow : public QWidget {
    Q_OBJECT
public:
    explicit ConfigChannelRow(api::Shared<care::Channel> channel, QWidget *parent = nullptr);
    // Always puts the switch back to the record's state (a refused or cancelled turn springs back).
    void setChannel(api::Shared<care::Channel> channel, bool locked);
    const api::Shared<care::Channel> &channel() const { return _channel; }
    CorvaneSwitch *toggle() const { return _switch; }

signals:
    void toggled(const QString &channelId, bool active);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    api::Shared<care::Channel> _channel;
    CorvaneLabel *_number;
    CorvaneLabel *_name;
    CorvaneIcon *_lock;
    CorvaneLabel *_required;
    CorvaneSwitch *_switch;
};

// One bundle's channels: its name, then its rows by channel id.
class ConfigBundleGroup : public QWidget {
    Q_OBJECT
public:
    explicit ConfigBundleGroup(const QString &bundleId, QWidget *parent = nullptr);

    void setName(const QString &name);
    KeyedRows<ConfigChannelRow> &rows() { return _rows; }
    const KeyedRows<ConfigChannelRow> &rows() const { return _rows; }

private:
    CorvaneLabel *_heading;
    KeyedRows<ConfigChannelRow> _rows;
};

} // namespace corvane::ui
