#include "ui/lineup/configuration_page.h"

#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_icon.h"
#include "controls/corvane_label.h"
#include "controls/corvane_switch.h"
#include "controls/corvane_text_field.h"
#include "overlays/corvane_dialog.h"
#include "state/keychain_channel.h"
#include "state/portal.h"
#include "theme/corvane_theme.h"
#include "ui/common/page_frame.h"
#include "ui/common/text_format.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>

#include <unordered_map>

namespace corvane::ui {

namespace {

constexpr int kNameWidth = 320;
constexpr int kLogoRadius = 8;
constexpr int kNumberWidth = 44;
constexpr int kRowHeight = 40;
constexpr double kPublishTint = 0.10;
const QLatin1StringView kFileDialog{"corvane/file-dialog"};
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

QString idOf(const care::Channel &channel)
{
    return QString::fromStdString(channel.id());
}

// The logo box reads as a picture, a channel row as a list item named by its channel.
QAccessibleInterface *configAccessible(const QString &key, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (key == QLatin1String("corvane::ui::LogoBox"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (key == QLatin1String("corvane::ui::ConfigChannelRow"))
        return new QAccessibleWidget(widget, QAccessible::ListItem);
    return nullptr;
}

void installConfigAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(configAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// ---- LogoBox

LogoBox::LogoBox(QWidget *parent)
    : QWidget(parent)
{
    installConfigAccessibility();
    setObjectName(QStringLiteral("cfg-logo"));
    setFixedSize(kWidth, kHeight);
    setAccessibleName(QStringLiteral("Logo"));
}

void LogoBox::setPreview(const std::optional<QByteArray> &png)
{
    if (png == _png)
        return;
    _png = png;
    _image = png ? QImage::fromData(*png) : QImage();
    update();
}

void LogoBox::setCaption(const QString &caption)
{
    if (caption == _caption)
        return;
    _caption = caption;
    setAccessibleDescription(caption);
    update();
}

void LogoBox::paintEvent(QPaintEvent *)
{
    const CorvanePalette &palette = CorvaneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(QPen(palette.separator, 1));
    painter.setBrush(palette.panelBackground);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kLogoRadius, kLogoRadius);
    if (_png) {
        if (_image.isNull())
            return; // bytes that do not decode draw nothing
        const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
        QSizeF size = QSizeF(_image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        const QRectF target(inner.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, _image);
        return;
    }
    painter.setPen(palette.secondaryLabel);
    painter.setFont(corvaneFont(CorvaneTextStyle::Caption));
    painter.drawText(rect(), Qt::AlignCenter, _caption);
}

// ---- ConfigChannelRow

ConfigChannelRow::ConfigChannelRow(api::Shared<care::Channel> channel, QWidget *parent)
    : QWidget(parent)
    , _number(new CorvaneLabel(QString(), CorvaneTextStyle::Body))
    , _name(new CorvaneLabel)
    , _lock(new CorvaneIcon(CorvaneSymbol::Lock, 12))
    , _required(
          new CorvaneLabel(QStringLiteral("Required by regulation"), CorvaneTextStyle::Caption))
    , _switch(new CorvaneSwitch)
{
    installConfigAccessibility();
    const QString id = idOf(*channel);
    setObjectName(QStringLiteral("cfg-row-") + id);
    setFixedHeight(kRowHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 1);
    layout->setSpacing(8);
    _number->setRole(CorvaneRole::SecondaryLabel);
    _number->setFixedWidth(kNumberWidth);
    _name->setElide(true);
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _lock->setRole(CorvaneRole::SecondaryLabel);
    _lock->setAccessibleName(QStringLiteral("Required by regulation"));
    _switch->setObjectName(QStringLiteral("cfg-switch-") + id);
    layout->addWidget(_number);
    layout->addWidget(_name, 1);
    layout->addWidget(_lock);
    layout->addWidget(_required);
    layout->addWidget(_switch);
    connect(_switch, &CorvaneSwitch::changed, this,
            [this](bool value) { emit toggled(idOf(*_channel), value); });
    setChannel(std::move(channel), true);
}

void ConfigChannelRow::setChannel(api::Shared<care::Channel> channel, bool locked)
{
    _channel = std::move(channel);
    const QString name = QString::fromStdString(_channel->name());
    _number->setText(QString::number(_channel->number()));
    _name->setText(name);
    const bool mustCarry = _channel->must_carry();
    _lock->setVisible(mustCarry);
    _required->setVisible(mustCarry);
    _switch->setValue(_channel->active());
    // Only turning a must-carry channel off is barred; one reported off can be turned back on.
    _switch->setEnabled(!locked && !(mustCarry && _channel->active()));
    _switch->setAccessibleName(name);
    setAccessibleName(QString::number(_channel->number()) + QStringLiteral(", ") + name
                      + (mustCarry ? QStringLiteral(", required by regulation") : QString()));
}

void ConfigChannelRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), CorvaneTheme::of(this).separator);
}

// ---- ConfigurationPage

ConfigurationPage::ConfigurationPage(state::Portal *portal, QWidget *parent)
    : QWidget(parent)
    , _portal(portal)
    , _stack(new QStackedWidget)
    , _status(new CorvaneEmpty(QStringLiteral("Loading…"), true))
    , _content(new QWidget)
    , _errorBanner(new CorvaneBanner(QString(), CorvaneTone::Danger))
    , _publishText(new CorvaneLabel(QString(), CorvaneTextStyle::Body))
    , _name(new CorvaneTextField)
    , _nameSave(new CorvaneButton(QStringLiteral("Save"), CorvaneButtonKind::Primary))
    , _logo(new LogoBox)
    , _logoSize(new CorvaneLabel(QString(), CorvaneTextStyle::Body))
    , _logoPick(
          new CorvaneButton(QStringLiteral("Choose a PNG file…"), CorvaneButtonKind::Secondary))
    , _logoLimit(new CorvaneLabel(QString(), CorvaneTextStyle::Caption))
    , _logoErrorBanner(new CorvaneBanner(QString(), CorvaneTone::Danger))
    , _channelsBox(new QVBoxLayout)
{
    setObjectName(QStringLiteral("configuration-page"));
    _page = new AppPage(QStringLiteral("Configuration"), _stack, true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);
    _status->setObjectName(QStringLiteral("cfg-status"));
    _stack->addWidget(_status);
    _stack->addWidget(_content);

    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _errorBanner->setObjectName(QStringLiteral("cfg-error"));
    column->addWidget(_errorBanner);

    _publishText->setWordWrap(true);
    _publish = new Panel(_publishText, QMargins(14, 12, 14, 12));
    _publish->setObjectName(QStringLiteral("cfg-publish"));
    column->addWidget(_publish);

    column->addWidget(new SectionTitle(QStringLiteral("Service name")));
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    _name->setObjectName(QStringLiteral("cfg-name"));
    _name->setFixedWidth(kNameWidth);
    _name->setAccessibleName(QStringLiteral("Service name"));
    _nameSave->setObjectName(QStringLiteral("cfg-name-save"));
    nameLine->addWidget(_name);
    nameLine->addWidget(_nameSave);
    nameLine->addStretch(1);
    column->addLayout(nameLine);
    column->addWidget(new CorvaneLabel(QStringLiteral("This is the name your subscribers see."),
                                       CorvaneTextStyle::Caption));

    column->addWidget(new SectionTitle(QStringLiteral("Logo")));
    auto *logoLine = new QHBoxLayout;
    logoLine->setSpacing(14);
    logoLine->addWidget(_logo);
    auto *logoSide = new QVBoxLayout;
    logoSide->setSpacing(8);
    _logoSize->setObjectName(QStringLiteral("cfg-logo-size"));
    _logoPick->setObjectName(QStringLiteral("cfg-logo-pick"));
    logoSide->addStretch(1);
    logoSide->addWidget(_logoSize);
    logoSide->addWidget(_logoPick, 0, Qt::AlignLeft);
    logoSide->addStretch(1);
    logoLine->addLayout(logoSide);
    logoLine->addStretch(1);
    column->addLayout(logoLine);
    column->addWidget(_logoLimit);
    _logoErrorBanner->setObjectName(QStringLiteral("cfg-logo-error"));
    column->addWidget(_logoErrorBanner);

    column->addWidget(new SectionTitle(QStringLiteral("Channels on this network")));
    column->addWidget(
        new CorvaneLabel(QStringLiteral(
                             "Turn a channel off and your subscribers no longer see it."),
                         CorvaneTextStyle::Secondary));
    _channelsBox->setContentsMargins(0, 4, 0, 0);
    _channelsBox->setSpacing(0);
    column->addLayout(_channelsBox);
    column->addStretch(1);

    // A keystroke changes only whether Save can be pressed.
    connect(_name, &CorvaneTextField::changed, this, [this] { updateSave(); });
    connect(_name, &CorvaneTextField::submitted, this, [this] {
        if (_nameSave->isEnabled() && !_busy)
            saveName();
    });
    connect(_nameSave, &QAbstractButton::clicked, this, [this] { saveName(); });
    connect(_logoPick, &QAbstractButton::clicked, this, [this] { pick(); });
    connect(CorvaneTheme::instance(), &CorvaneTheme::changed, this,
            &ConfigurationPage::updatePublish);
    if (_portal) {
        connect(_portal, &state::Portal::changed, this, &ConfigurationPage::rebuild);
        connect(_portal, &state::Portal::channelChanged, this, &ConfigurationPage::onChannelChanged);
    }
    rebuild();
}

bool ConfigurationPage::readOnly() const
{
    return !_portal || !_portal->canChange();
}

std::optional<QString> ConfigurationPage::logoProblem(const QByteArray &head, qint64 size,
                                                      qint64 limit)
{
    if (size < 8 || head.size() < 8 || !head.startsWith(kPngSignature))
        return QStringLiteral("This is not a PNG file.");
    if (size <= limit)
        return std::nullopt;
    return QStringLiteral("The file is ") + kb(size) + QStringLiteral(". The limit is ") + kb(limit)
           + QStringLiteral(".");
}

void ConfigurationPage::rebuild()
{
    if (!_portal)
        return;
    const auto &configuration = _portal->configuration();
    if (!configuration) {
        _stack->setCurrentWidget(_status);
        const auto &error = _portal->error();
        _status->setMessage(error.value_or(QStringLiteral("Loading…")));
        _status->setLoading(!error.has_value());
        _page->setSubtitle(QString());
        return;
    }
    _stack->setCurrentWidget(_content);
    const bool readOnly = this->readOnly();
    _page->setSubtitle(
        readOnly ? QStringLiteral("Your account can look but not change these settings.")
                 : QStringLiteral(
                     "How your service looks to your subscribers, and which channels it carries."));

    const QString serviceName = QString::fromStdString(configuration->service_name());
    if (_lastName != serviceName && !_busy) {
        _name->setText(serviceName);
        _lastName = serviceName;
    }
    const QString digest = QString::fromStdString(configuration->logo_sha256());
    if (digest != _logoDigest)
        loadLogo(digest);

    _errorBanner->setVisible(_error.has_value());
    _errorBanner->setText(_error.value_or(QString()));
    updatePublish();
    _name->setEnabled(!readOnly && !_busy);
    updateSave();
    updateLogo();
    _logoPick->setEnabled(!readOnly && !_busy);
    _logoLimit->setText(QStringLiteral("PNG, up to ") + kb(configuration->logo_limit_bytes())
                        + QStringLiteral("."));
    _logoErrorBanner->setVisible(_logoError.has_value());
    _logoErrorBanner->setText(_logoError.value_or(QString()));
    rebuildChannels(false);
}

void ConfigurationPage::updatePublish()
{
    if (!_portal || !_portal->configuration())
        return;
    const auto &configuration = *_portal->configuration();
    const bool waiting = _portal->waitingForPublish();
    const CorvanePalette &palette = CorvaneTheme::palette();
    _publish->setColor(withOpacity(waiting ? palette.warning : palette.success, kPublishTint));
    if (waiting) {
        _publishText->setText(QStringLiteral("Saved. Reaches your receivers at the next publish."));
        return;
    }
    QString text = QStringLiteral("Your receivers have your latest settings");
    const auto published = configuration.has_published_at() ? tsTime(configuration.published_at())
                                                            : std::optional<QDateTime>();
    if (published)
        text += QStringLiteral(" (published ") + whenText(*published) + QStringLiteral(")");
    _publishText->setText(text + QStringLiteral("."));
}

void ConfigurationPage::updateSave()
{
    const auto &configuration = _portal ? _portal->configuration() : nullptr;
    const QString trimmed = _name->text().trimmed();
    _nameSave->setBusy(_busy);
    _nameSave->setEnabled(configuration && !readOnly() && !trimmed.isEmpty()
                          && trimmed != QString::fromStdString(configuration->service_name()));
}

void ConfigurationPage::updateLogo()
{
    const auto &configuration = _portal->configuration();
    if (!configuration)
        return;
    const bool hasLogo = !configuration->logo_sha256().empty();
    _logo->setPreview(_preview);
    _logo->setCaption(hasLogo ? QStringLiteral("…") : QStringLiteral("Corvane's logo"));
    _logoSize->setText(hasLogo
                           ? QStringLiteral("Your logo: ") + kb(configuration->logo_bytes())
                                 + QStringLiteral(" of ") + kb(configuration->logo_limit_bytes())
                                 + QStringLiteral(" allowed")
                           : QStringLiteral("No logo yet. Subscribers see Corvane's."));
}

void ConfigurationPage::rebuildChannels(bool force)
{
    const bool locked = readOnly() || _busy;
    const auto &bundles = _portal->bundles();
    const auto &channels = _portal->channels();
    const bool regroup = std::exchange(_regroup, false);
    const bool sameLists = !regroup && bundles.isSharedWith(_bundles)
                           && channels.isSharedWith(_channels);
    if (!force && sameLists && locked == _rowsLocked)
        return;
    _rowsLocked = locked;
    if (sameLists && !force) {
        for (ConfigChannelRow *row : std::as_const(_rows))
            row->setChannel(row->channel(), locked);
        return;
    }
    _bundles = bundles;
    _channels = channels;

    // Group once per list: every channel of each bundle, by number.
    std::unordered_map<std::string, api::SharedList<care::Channel>> groups;
    for (const auto &bundle : bundles)
        groups.try_emplace(bundle->id());
    for (const auto &channel : channels) {
        const auto group = groups.find(channel->bundle_id());
        if (group != groups.end())
            group->second.append(channel);
    }
    QStringList bundleOrder;
    QSet<QString> seen;
    for (const auto &bundle : bundles) {
        const QString bundleId = QString::fromStdString(bundle->id());
        if (seen.contains(bundleId))
            continue;
        seen.insert(bundleId);
        bundleOrder.append(bundleId);
        auto &list = groups[bundle->id()];
        std::stable_sort(list.begin(), list.end(),
                         [](const auto &a, const auto &b) { return a->number() < b->number(); });
        QWidget *group = _groups.value(bundleId);
        if (!group) {
            group = new QWidget;
            auto *layout = new QVBoxLayout(group);
            layout->setContentsMargins(0, 12, 0, 0);
            layout->setSpacing(0);
            auto *heading = new CorvaneLabel(QString(), CorvaneTextStyle::BodySemibold);
            heading->setObjectName(QStringLiteral("cfg-bundle-") + bundleId);
            layout->addWidget(heading);
            _groups.insert(bundleId, group);
            _headings.insert(bundleId, heading);
        }
        _headings.value(bundleId)->setText(QString::fromStdString(bundle->name()));
        QStringList ids;
        ids.reserve(list.size());
        for (const auto &channel : std::as_const(list)) {
            const QString id = idOf(*channel);
            ids.append(id);
            ConfigChannelRow *row = _rows.value(id);
            if (!row) {
                row = new ConfigChannelRow(channel);
                connect(row, &ConfigChannelRow::toggled, this,
                        [this](const QString &channelId, bool active) {
                            toggle(channelId, active);
                        });
                _rows.insert(id, row);
                ++_rowBuilds;
            }
            row->setChannel(channel, locked);
        }
        if (_groupOrder.value(bundleId) != ids) {
            auto *layout = static_cast<QVBoxLayout *>(group->layout());
            for (int i = 0; i < ids.size(); ++i)
                layout->insertWidget(i + 1, _rows.value(ids[i])); // after the heading
            _groupOrder.insert(bundleId, ids);
        }
    }
    // Rows of channels that went, and groups of bundles that went.
    QSet<QString> shown;
    for (const QString &bundleId : std::as_const(bundleOrder))
        for (const QString &id : _groupOrder.value(bundleId))
            shown.insert(id);
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->hide();
        it.value()->deleteLater();
        it = _rows.erase(it);
    }
    for (auto it = _groups.begin(); it != _groups.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        _groupOrder.remove(it.key());
        _headings.remove(it.key());
        it.value()->hide();
        it.value()->deleteLater();
        it = _groups.erase(it);
    }
    if (bundleOrder != _bundleOrder) {
        _bundleOrder = bundleOrder;
        for (int i = 0; i < bundleOrder.size(); ++i)
            _channelsBox->insertWidget(i, _groups.value(bundleOrder[i]));
    }
}

void ConfigurationPage::onChannelChanged(const QString &channelId)
{
    if (!_portal)
        return;
    if (_regroup)
        return; // the rebuild that follows regroups anyway
    const auto channel = _portal->channelById(channelId);
    ConfigChannelRow *row = _rows.value(channelId);
    if (!channel || !row || channel->bundle_id() != row->channel()->bundle_id()
        || channel->number() != row->channel()->number()) {
        // The rebuild that follows regroups, even when another channel told in the same turn
        // takes the portal's list.
        _regroup = true;
        return;
    }
    // Only this record changed: take the portal's list as it is now, so the rebuild that follows
    // the event finds nothing else to do.
    _channels = _portal->channels();
    row->setChannel(channel, _rowsLocked);
}

QCoro::Task<> ConfigurationPage::loadLogo(QString digest)
{
    _logoDigest = digest;
    if (digest.isEmpty()) {
        _preview.reset();
        updateLogo();
        co_return;
    }
    QPointer<ConfigurationPage> self(this);
    QPointer<state::Portal> portal = _portal;
    try {
        const auto logo = co_await portal->api()->getLogo();
        if (!self || _logoDigest != digest)
            co_return; // the page went, or a newer logo is on its way
        if (logo->png().empty())
            _preview.reset();
        else
            _preview = QByteArray::fromStdString(logo->png());
        updateLogo();
    } catch (const std::exception &) {
        // The box keeps what it showed ("…" or the previous logo).
    }
}

QCoro::Task<> ConfigurationPage::pick()
{
    if (readOnly() || _busy)
        co_return;
    QObject *dialog = state::PluginChannels::plugin(QString(kFileDialog));
    if (!dialog) {
        _logoError = QStringLiteral("Choosing a file is not available in this window.");
        rebuild();
        co_return;
    }
    QString path;
    QMetaObject::invokeMethod(dialog, "openFile", Qt::DirectConnection, Q_RETURN_ARG(QString, path),
                              Q_ARG(QStringList, QStringList{QStringLiteral("png")}));
    if (path.isEmpty())
        co_return;
    co_await useLogoFile(path);
}

QCoro::Task<> ConfigurationPage::useLogoFile(QString path)
{
    const auto &configuration = _portal ? _portal->configuration() : nullptr;
    const qint64 limit = configuration ? configuration->logo_limit_bytes() : kDefaultLogoLimit;
    QFile file(path);
    QByteArray head;
    qint64 size = 0;
    std::optional<QString> problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("This file cannot be read: ") + file.errorString()
                  + QStringLiteral(".");
    } else {
        // Never more than one byte past the limit: a huge file is refused without reading it all.
        head = file.read(limit + 1);
        size = std::max<qint64>(file.size(), head.size());
        if (head.isEmpty() && size > 0)
            problem = QStringLiteral("This file cannot be read: ") + file.errorString()
                      + QStringLiteral(".");
        else
            problem = logoProblem(head, size, limit);
    }
    if (problem) {
        _logoError = problem;
        rebuild();
        co_return;
    }
    _logoError.reset();
    rebuild();
    co_await sendLogo(head);
}

QCoro::Task<> ConfigurationPage::toggle(QString channelId, bool active)
{
    QPointer<ConfigurationPage> self(this);
    const auto channel = _portal ? _portal->channelById(channelId) : nullptr;
    if (!channel)
        co_return;
    if (!active) {
        const QString name = QString::fromStdString(channel->name());
        QFuture<bool> confirmation
            = showCorvaneConfirm(this, QStringLiteral("Turn off"),
                                 QStringLiteral("Subscribers on your network will no longer see ")
                                     + name + QStringLiteral(". Your price does not change."),
                                 QStringLiteral("Turn off ") + name + QStringLiteral("?"));
        const bool confirmed = co_await confirmation;
        if (!self)
            co_return;
        if (!confirmed) {
            if (ConfigChannelRow *row = _rows.value(channelId)) // the switch springs back
                row->setChannel(row->channel(), _rowsLocked);
            co_return;
        }
    }
    co_await setActive(channelId, active);
}

void ConfigurationPage::begin()
{
    _busy = true;
    _error.reset();
    rebuild();
}

void ConfigurationPage::fail(const std::exception &failure)
{
    _error = errorText(failure);
}

void ConfigurationPage::finish()
{
    _busy = false;
    rebuild(); // unlocking puts every switch back to the portal's state: a refused one springs back
}

QCoro::Task<> ConfigurationPage::saveName()
{
    if (_busy || !_portal)
        co_return;
    QPointer<ConfigurationPage> self(this);
    QPointer<state::Portal> portal = _portal;
    const QString name = _name->text().trimmed();
    begin();
    try {
        co_await portal->setServiceName(name);
    } catch (const std::exception &failure) {
        if (self)
            fail(failure);
    }
    if (self)
        finish();
}

QCoro::Task<> ConfigurationPage::sendLogo(QByteArray png)
{
    if (_busy || !_portal)
        co_return;
    QPointer<ConfigurationPage> self(this);
    QPointer<state::Portal> portal = _portal;
    begin();
    try {
        co_await portal->setLogo(png);
        // Shown only once the service took it; a refused file never becomes the preview.
        if (self) {
            _preview = png;
            updateLogo();
        }
    } catch (const std::exception &failure) {
        if (self)
            fail(failure);
    }
    if (self)
        finish();
}

QCoro::Task<> ConfigurationPage::setActive(QString channelId, bool active)
{
    if (_busy || !_portal)
        co_return;
    QPointer<ConfigurationPage> self(this);
    QPointer<state::Portal> portal = _portal;
    begin();
    try {
        co_await portal->setChannelActive(channelId, active);
    } catch (const std::exception &failure) {
        if (self)
            fail(failure);
    }
    if (self)
        finish();
}

} // namespace corvane::ui
