// The Configuration section: whether the latest settings have reached the receivers, the service
// name, the logo (a PNG chosen with the platform's file dialog) and which channels the network
// carries. Every change goes through the portal with the configuration's version.
#pragma once

#include "api/records.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class CorvaneBanner;
class CorvaneButton;
class CorvaneEmpty;
class CorvaneIcon;
class CorvaneLabel;
class CorvaneSwitch;
class CorvaneTextField;
class QStackedWidget;
class QVBoxLayout;

namespace corvane::state {
class Portal;
}

namespace corvane::ui {

class AppPage;
class Panel;

// The logo box: the preview scaled to fit without cropping, or a caption.
class LogoBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 68;

    explicit LogoBox(QWidget *parent = nullptr);
    // Bytes that do not decode draw nothing.
    void setPreview(const std::optional<QByteArray> &png);
    void setCaption(const QString &caption);
    const std::optional<QByteArray> &preview() const { return _png; }
    QString caption() const { return _caption; }
    bool hasPicture() const { return !_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QByteArray> _png;
    QImage _image;
    QString _caption;
};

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

class ConfigurationPage : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultLogoLimit = 512000;

    explicit ConfigurationPage(state::Portal *portal, QWidget *parent = nullptr);

    AppPage *page() const { return _page; }
    bool busy() const { return _busy; }
    ConfigChannelRow *row(const QString &channelId) const { return _rows.value(channelId); }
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

private:
    void rebuild();
    void rebuildChannels(bool force);
    void updatePublish();
    void updateSave();
    void updateLogo();
    void onChannelChanged(const QString &channelId);
    bool readOnly() const;
    QCoro::Task<> loadLogo(QString digest);
    QCoro::Task<> toggle(QString channelId, bool active);
    QCoro::Task<> saveName();
    QCoro::Task<> sendLogo(QByteArray png);
    QCoro::Task<> setActive(QString channelId, bool active);
    void begin();
    void fail(const std::exception &failure);
    void finish();

    QPointer<state::Portal> _portal;

    // Page state.
    std::optional<QString> _lastName;
    std::optional<QString> _error;
    std::optional<QString> _logoError;
    bool _busy = false;
    std::optional<QByteArray> _preview;
    QString _logoDigest;

    AppPage *_page;
    QStackedWidget *_stack;
    CorvaneEmpty *_status;
    QWidget *_content;
    CorvaneBanner *_errorBanner;
    Panel *_publish;
    CorvaneLabel *_publishText;
    CorvaneTextField *_name;
    CorvaneButton *_nameSave;
    LogoBox *_logo;
    CorvaneLabel *_logoSize;
    CorvaneButton *_logoPick;
    CorvaneLabel *_logoLimit;
    CorvaneBanner *_logoErrorBanner;
    QVBoxLayout *_channelsBox;
    QHash<QString, QWidget *> _groups;        // by bundle id: heading and rows
    QHash<QString, CorvaneLabel *> _headings; // by bundle id
    QHash<QString, ConfigChannelRow *> _rows; // by channel id
    QHash<QString, QStringList> _groupOrder;  // by bundle id: channel ids as shown
    QStringList _bundleOrder;
    int _rowBuilds = 0;

    // What the last build read: the same objects again mean nothing changed.
    api::SharedList<care::Bundle> _bundles;
    api::SharedList<care::Channel> _channels;
    bool _regroup = false; // a channel told by the portal moved to another bundle or number
    bool _rowsLocked = true;
};

} // namespace corvane::ui
