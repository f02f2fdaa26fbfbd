/*
 * Shows the portal's configuration and channel list, and hands edits of the name, logo and
 * channels to the controller. Data comes back by two paths: a controller change or a whole portal
 * change calls refresh, while a change of single channels is tried row by row in updateRow and
 * falls back to rebuildChannels. The lists and the lock of the last build are remembered, so an
 * update with nothing new leaves the rows alone. The file dialog and the confirmation can outlive
 * the page, so the code after them first checks that the page still exists.
 */
#include "ui/lineup/configuration_page.h"

#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_label.h"
#include "controls/corvane_text_field.h"
#include "overlays/corvane_dialog.h"
#include "state/configuration_controller.h"
#include "state/keychain_channel.h"
#include "state/portal.h"
#include "state/portal_follower.h"
#include "theme/corvane_theme.h"
#include "ui/common/page_frame.h"
#include "ui/common/text_format.h"

#include <QFile>
#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <unordered_map>

namespace corvane::ui {

namespace {

constexpr int kNameWidth = 320;
constexpr double kPublishTint = 0.10;
const QLatin1StringView kFileDialog{"corvane/file-dialog"};
// The eight bytes that open every PNG file; logoProblem compares the file's head with them.
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

} // namespace

ConfigurationPage::ConfigurationPage(state::Portal *portal, QWidget *parent)
    : SectionPage({QStringLiteral("Configuration"), QStringLiteral("configuration-page"), true,
                   QStringLiteral("cfg-status")},
                  parent)
    , _portal(portal)
    , _controller(new state::ConfigurationController(portal, this))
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
    , _groups(_channelsBox)
{
    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _errorBanner->setObjectName(QStringLiteral("cfg-error"));
    column->addWidget(_errorBanner);
    // _publish is null until buildPublish makes the panel, and updatePublish uses it unchecked, so
    // the sections are built before any signal is connected.
    buildPublish(column);
    buildName(column);
    buildLogo(column);
    buildChannels(column);
    column->addStretch(1);

    connect(_controller, &state::ConfigurationController::changed, this,
            &ConfigurationPage::refresh);
    // The publish panel is given a colour worked out from the palette, so it has to be worked out
    // again when the theme changes.
    connect(CorvaneTheme::instance(), &CorvaneTheme::changed, this,
            &ConfigurationPage::updatePublish);
    // Without a portal there is nothing to follow: readOnly() is then true and updateContent
    // returns early.
    if (_portal) {
        _follower = new state::PortalFollower(_portal,
                                              state::PortalFollower::Channels
                                                  | state::PortalFollower::Bundles
                                                  | state::PortalFollower::Configuration,
                                              this);
        connect(_follower, &state::PortalFollower::changed, this, &ConfigurationPage::follow);
    }
    refresh();
}

ConfigurationPage::~ConfigurationPage()
{
    // The controller is a child of the page, and Qt deletes children only in the QObject
    // destructor, after the page's own members are gone. It is disposed of here, while they still
    // exist.
    _controller->dispose();
}

void ConfigurationPage::buildPublish(QVBoxLayout *column)
{
    _publishText->setWordWrap(true);
    _publish = new Panel(_publishText, QMargins(14, 12, 14, 12));
    _publish->setObjectName(QStringLiteral("cfg-publish"));
    column->addWidget(_publish);
}

void ConfigurationPage::buildName(QVBoxLayout *column)
{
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

    // A keystroke changes only whether Save can be pressed.
    connect(_name, &CorvaneTextField::changed, this, [this] { updateSave(); });
    // Submitting from the field bypasses the button, so the button's conditions are checked here.
    // Busy is asked separately because updateSave does not make it part of the enabled state.
    connect(_name, &CorvaneTextField::submitted, this, [this] {
        if (_nameSave->isEnabled() && !busy())
            saveName();
    });
    connect(_nameSave, &QAbstractButton::clicked, this, [this] { saveName(); });
}

void ConfigurationPage::buildLogo(QVBoxLayout *column)
{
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
    connect(_logoPick, &QAbstractButton::clicked, this, [this] { pick(); });
}

void ConfigurationPage::buildChannels(QVBoxLayout *column)
{
    column->addWidget(new SectionTitle(QStringLiteral("Channels on this network")));
    column->addWidget(
        new CorvaneLabel(QStringLiteral(
                             "Turn a channel off and your subscribers no longer see it."),
                         CorvaneTextStyle::Secondary));
    _channelsBox->setContentsMargins(0, 4, 0, 0);
    _channelsBox->setSpacing(0);
    // _groups was built on this layout in the constructor; adding the layout to the column is what
    // places the bundle groups on the page.
    column->addLayout(_channelsBox);
}

bool ConfigurationPage::busy() const
{
    return _controller->busy();
}

bool ConfigurationPage::readOnly() const
{
    // _portal is a QPointer, so the page also becomes read-only once the portal has been
    // destroyed.
    return !_portal || !_portal->canChange();
}

ConfigChannelRow *ConfigurationPage::row(const QString &channelId) const
{
    for (ConfigBundleGroup *group : _groups.rows()) {
        if (ConfigChannelRow *found = group->rows().row(channelId))
            return found;
    }
    return nullptr;
}

std::optional<QString> ConfigurationPage::logoProblem(const QByteArray &head, qint64 size,
                                                      qint64 limit)
{
    // The signature is checked before the size, so a huge file of another kind is called "not a
    // PNG" rather than too large. The limit itself is allowed: with 512000, a file of 512000 bytes
    // passes and one of 512001 is refused.
    if (size < 8 || head.size() < 8 || !head.startsWith(kPngSignature))
        return QStringLiteral("This is not a PNG file.");
    if (size <= limit)
        return std::nullopt;
    return QStringLiteral("The file is ") + kb(size) + QStringLiteral(". The limit is ") + kb(limit)
           + QStringLiteral(".");
}

std::optional<SectionPage::Placeholder> ConfigurationPage::placeholderNow() const
{
    // Only a portal that has no configuration yet gets a placeholder: its error text if there is
    // one, otherwise "Loading…" with the flag set to true.
    if (!_portal || _portal->configuration())
        return std::nullopt;
    const auto &error = _portal->error();
    return Placeholder{error.value_or(QStringLiteral("Loading…")), !error.has_value()};
}

void ConfigurationPage::follow(const state::PortalChange &change)
{
    if (change.whole) {
        refresh();
        return;
    }
    if (!showsContent())
        return;
    // The first channel that cannot be updated in place ends the loop, since the rebuild covers
    // the rest. The rebuild must be forced: an earlier updateRow in this loop may already have
    // stored the portal's current list, and an unforced rebuild would then find the same lists and
    // return.
    for (const QString &channelId : change.channels) {
        if (!updateRow(channelId)) {
            rebuildChannels(true); // the channel moved to another bundle or number
            return;
        }
    }
}

void ConfigurationPage::updateContent()
{
    if (!_portal || !_portal->configuration())
        return;
    const care::Configuration &configuration = *_portal->configuration();
    const bool readOnly = this->readOnly();
    const bool busy = _controller->busy();
    setContentSubtitle(
        readOnly ? QStringLiteral("Your account can look but not change these settings.")
                 : QStringLiteral(
                     "How your service looks to your subscribers, and which channels it carries."));

    const QString serviceName = text(configuration.service_name());
    // The field is overwritten only when the portal's name differs from the one last put there, so
    // an update does not wipe out typing. With "North" stored and "Northe" half typed, another
    // update with "North" leaves the field alone. While busy, _lastName stays as it was too, so a
    // new name is still noticed by the first update afterwards.
    if (_lastName != serviceName && !busy) {
        _name->setText(serviceName);
        _lastName = serviceName;
    }
    const std::optional<QString> &error = _controller->error();
    _errorBanner->setVisible(error.has_value());
    _errorBanner->setText(error.value_or(QString()));
    updatePublish();
    _name->setEnabled(!readOnly && !busy);
    updateSave();
    updateLogo();
    _logoPick->setEnabled(!readOnly && !busy);
    _logoLimit->setText(QStringLiteral("PNG, up to ") + kb(configuration.logo_limit_bytes())
                        + QStringLiteral("."));
    _logoErrorBanner->setVisible(_logoError.has_value());
    _logoErrorBanner->setText(_logoError.value_or(QString()));
    // Unforced, so this returns at once when neither the lists nor the lock have changed.
    rebuildChannels(false);
}

void ConfigurationPage::updatePublish()
{
    // The theme signal calls this directly, without the checks in updateContent, so it makes its
    // own.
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
    // From here on this variable hides the text() helper within the function.
    QString text = QStringLiteral("Your receivers have your latest settings");
    const auto published = configuration.has_published_at() ? tsTime(configuration.published_at())
                                                            : std::optional<QDateTime>();
    // Without a publish time the sentence simply ends after "settings".
    if (published)
        text += QStringLiteral(" (published ") + whenText(*published) + QStringLiteral(")");
    _publishText->setText(text + QStringLiteral("."));
}

void ConfigurationPage::updateSave()
{
    // Save needs a loaded configuration, the right to change it, and a name that is not blank and
    // differs from the stored one. Spaces at the ends do not count: " North " against a stored
    // "North" keeps the button disabled.
    const auto &configuration = _portal ? _portal->configuration() : nullptr;
    const QString trimmed = _name->text().trimmed();
    _nameSave->setBusy(_controller->busy());
    _nameSave->setEnabled(configuration && !readOnly() && !trimmed.isEmpty()
                          && trimmed != text(configuration->service_name()));
}

void ConfigurationPage::updateLogo()
{
    // _portal is used unchecked here; updateContent has tested it before the call.
    const auto &configuration = _portal->configuration();
    if (!configuration)
        return;
    const bool hasLogo = !configuration->logo_sha256().empty();
    _logo->setPreview(_controller->logo());
    // The box draws its caption only while it has no picture bytes, so "…" stands in when the
    // configuration names a logo but the controller has no bytes for it.
    _logo->setCaption(hasLogo ? QStringLiteral("…") : QStringLiteral("Corvane's logo"));
    _logoSize->setText(hasLogo
                           ? QStringLiteral("Your logo: ") + kb(configuration->logo_bytes())
                                 + QStringLiteral(" of ") + kb(configuration->logo_limit_bytes())
                                 + QStringLiteral(" allowed")
                           : QStringLiteral("No logo yet. Subscribers see Corvane's."));
}

void ConfigurationPage::rebuildChannels(bool force)
{
    // There are three outcomes. Same lists and same lock: nothing to do. Same lists but another
    // lock: the rows stay and are only set again. Other lists, or a forced call: the channels are
    // grouped anew.
    const bool locked = readOnly() || _controller->busy();
    const auto &bundles = _portal->bundles();
    const auto &channels = _portal->channels();
    const bool sameLists = bundles.isSharedWith(_bundles) && channels.isSharedWith(_channels);
    if (!force && sameLists && locked == _rowsLocked)
        return;
    // updateRow and springBack reuse this value, so it is stored before any row is touched.
    _rowsLocked = locked;
    if (sameLists && !force) {
        for (ConfigBundleGroup *group : _groups.rows()) {
            for (ConfigChannelRow *row : group->rows().rows())
                row->setChannel(row->channel(), locked);
        }
        return;
    }
    _bundles = bundles;
    _channels = channels;

    // Group once per list: every channel of each bundle, by number.
    std::unordered_map<std::string, api::SharedList<care::Channel>> groups;
    // Each bundle gets an entry even if no channel belongs to it, so its heading still shows. A
    // repeated bundle id adds nothing.
    for (const auto &bundle : bundles)
        groups.try_emplace(bundle->id());
    // A channel whose bundle is not in the list gets no row.
    for (const auto &channel : channels) {
        const auto group = groups.find(channel->bundle_id());
        if (group != groups.end())
            group->second.append(channel);
    }
    // A bundle listed twice shows once, with its channels.
    QSet<QString> seen;
    for (const auto &bundle : bundles) {
        const QString bundleId = text(bundle->id());
        if (seen.contains(bundleId))
            continue;
        seen.insert(bundleId);
        ConfigBundleGroup *group = _groups.take(bundleId, [&bundleId] {
            return new ConfigBundleGroup(bundleId);
        });
        group->setName(text(bundle->name()));
        fillGroup(group, groups[bundle->id()], locked);
    }
    // finish() closes the pass, so it has to come after the last take().
    _groups.finish();
}

void ConfigurationPage::fillGroup(ConfigBundleGroup *group,
                                  const api::SharedList<care::Channel> &channels, bool locked)
{
    // A list of its own, because the parameter is const and sorting reorders it. The stable sort
    // keeps the portal's order among equal numbers: 7, 3, 7 becomes 3 and then the two 7s as they
    // came.
    api::SharedList<care::Channel> list = channels;
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return a->number() < b->number(); });
    for (const auto &channel : std::as_const(list)) {
        ConfigChannelRow *row = group->rows().take(text(channel->id()), [this, &channel] {
            auto *made = new ConfigChannelRow(channel);
            // Connected where the row is made and not after take(): a second connection on the
            // same row would call toggle twice for one press.
            connect(made, &ConfigChannelRow::toggled, this,
                    [this](const QString &channelId, bool active) { toggle(channelId, active); });
            ++_rowBuilds;
            return made;
        });
        // The constructor leaves a row locked; this call gives it the lock that really applies.
        row->setChannel(channel, locked);
    }
    group->rows().finish();
}

// Updates one row in place, or returns false when the row cannot stay where it is. A channel going
// from number 5 to 12 may need another position in its group, which only a regroup gives it.
bool ConfigurationPage::updateRow(const QString &channelId)
{
    const auto channel = _portal ? _portal->channelById(channelId) : nullptr;
    if (!channel)
        return false;
    // Looked up in the group of the channel's bundle now: one that moved is not found there.
    ConfigBundleGroup *group = _groups.row(text(channel->bundle_id()));
    const QList<ConfigChannelRow *> rows = group ? group->rows().rowsOf(channelId)
                                                 : QList<ConfigChannelRow *>();
    if (rows.size() != 1 || rows.first()->channel()->number() != channel->number())
        return false; // gone, moved, renumbered, or listed more than once: regroup
    // Only this record changed: take the portal's list as it is now, so that the next rebuild
    // finds nothing else to do.
    _channels = _portal->channels();
    // The lock is the one from the last build; rebuildChannels is where a new lock is worked out.
    rows.first()->setChannel(channel, _rowsLocked);
    return true;
}

void ConfigurationPage::springBack(const QString &channelId)
{
    // After a cancelled confirmation the switch still shows what was pressed. Setting each row to
    // the record it already holds puts the switch back, and rowsOf covers an id that is listed
    // more than once.
    for (ConfigBundleGroup *group : _groups.rows()) {
        for (ConfigChannelRow *row : group->rows().rowsOf(channelId))
            row->setChannel(row->channel(), _rowsLocked);
    }
}

QCoro::Task<> ConfigurationPage::pick()
{
    if (readOnly() || busy())
        co_return;
    QObject *dialog = state::PluginChannels::plugin(QString(kFileDialog));
    if (!dialog) {
        // The message is kept in _logoError, from which updateContent fills the banner under the
        // logo.
        _logoError = QStringLiteral("Choosing a file is not available in this window.");
        refresh();
        co_return;
    }
    // The dialog runs its own event loop: the page may be gone when it returns.
    QPointer<ConfigurationPage> self(this);
    QString path;
    // The connection must be direct: Qt cannot hand back a return value from a queued call. If the
    // path is still empty afterwards, nothing was chosen and the page stays as it is.
    QMetaObject::invokeMethod(dialog, "openFile", Qt::DirectConnection, Q_RETURN_ARG(QString, path),
                              Q_ARG(QStringList, QStringList{QStringLiteral("png")}));
    if (!self || path.isEmpty())
        co_return;
    co_await useLogoFile(path);
}

QCoro::Task<> ConfigurationPage::useLogoFile(QString path)
{
    const auto &configuration = _portal ? _portal->configuration() : nullptr;
    // Until a configuration is there, the built-in limit of 512000 bytes applies.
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
        // The message needs the real size, not the part that was read: with a limit of 512000, a
        // file of 3000000 bytes gives a head of 512001 but a size of 3000000. The larger value is
        // taken because the device may report less than it delivered. For a size within the limit,
        // the read asked for more than the file holds, so head can be sent as the whole logo.
        size = std::max<qint64>(file.size(), head.size());
        // No bytes from a file that reports some means the read failed. A truly empty file goes on
        // to logoProblem and is refused as not a PNG.
        if (head.isEmpty() && size > 0)
            problem = QStringLiteral("This file cannot be read: ") + file.errorString()
                      + QStringLiteral(".");
        else
            problem = logoProblem(head, size, limit);
    }
    // Also assigned when there is no problem, so that an earlier message disappears before the new
    // logo is sent.
    _logoError = problem;
    refresh();
    if (problem)
        co_return;
    // Nothing of the page is used after this wait, so no check for its existence has to follow.
    QCoro::Task<> sending = _controller->setLogo(head);
    co_await sending;
}

void ConfigurationPage::saveName()
{
    // Trimmed in the same way as in updateSave, so the name sent is the one that was compared.
    _controller->setServiceName(_name->text().trimmed());
}

// The id is taken by value because the coroutine uses it after the confirmation, when the string
// behind the signal's reference may be gone.
QCoro::Task<> ConfigurationPage::toggle(QString channelId, bool active)
{
    QPointer<ConfigurationPage> self(this);
    const auto channel = _portal ? _portal->channelById(channelId) : nullptr;
    if (!channel)
        co_return;
    // Only turning a channel off asks first; turning one on goes straight to the controller.
    if (!active) {
        const QString name = text(channel->name());
        QFuture<bool> confirmation
            = showCorvaneConfirm(this, QStringLiteral("Turn off"),
                                 QStringLiteral("Subscribers on your network will no longer see ")
                                     + name + QStringLiteral(". Your price does not change."),
                                 QStringLiteral("Turn off ") + name + QStringLiteral("?"));
        const bool confirmed = co_await confirmation;
        // The page may have been closed while the question was open. springBack and _controller
        // both belong to it, so this check comes before either is used.
        if (!self)
            co_return;
        if (!confirmed) {
            springBack(channelId);
            co_return;
        }
    }
    QCoro::Task<> turning = _controller->setChannelActive(channelId, active);
    co_await turning;
}

} // namespace corvane::ui
