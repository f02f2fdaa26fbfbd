/*
 * Shows one channel in a sheet and keeps it in step with the portal. The constructor builds the
 * widgets once, apart from the report form, and rebuild() fills them from the record looked up by
 * channel id; later portal changes reach rebuild() through follow(). Two flags steer what is
 * visible: `_gone` swaps the content for one sentence, and `_reporting` swaps the report button
 * for the form. Changes of size go through refit(), which places the sheet on a later turn of the
 * event loop.
 */
#include "ui/mosaic/channel_sheet.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_button.h"
#include "controls/corvane_label.h"
#include "overlays/corvane_route.h"
#include "state/app_link.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/portal_follower.h"
#include "theme/metrics.h"
#include "ui/mosaic/channel_tile.h"
#include "ui/common/copy_link.h"
#include "ui/common/health_text.h"
#include "ui/common/page_frame.h"
#include "ui/connection/report_form.h"
#include "ui/mosaic/still_view.h"
#include "ui/common/text_format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

constexpr int kGap = 8;
constexpr int kCaptionGap = 6;
constexpr int kBadgeGap = 8;
constexpr int kBodyWidth = ChannelSheet::kWidth - 2 * kSheetPadX;

} // namespace

// The widgets made here without a parent get one when the build steps add them to the layouts, so
// a new one left out of a layout would have no owner.
ChannelSheet::ChannelSheet(state::Portal *portal, state::Navigation *navigation,
                           const QString &channelId, QWidget *parent)
    : CorvaneSheet(QString(), new QWidget, kWidth, parent)
    , _portal(portal)
    , _navigation(navigation)
    , _channelId(channelId)
    , _follower(new state::PortalFollower(portal,
                                          state::PortalFollower::Channels
                                              | state::PortalFollower::Bundles,
                                          this))
    , _goneView(new CorvaneLabel(QStringLiteral("This channel is no longer on your network.")))
    , _present(new QWidget)
    , _still(new StillView(portal, nullptr))
    , _health(new CorvaneBadge)
    , _since(new CorvaneLabel({}, CorvaneTextStyle::Secondary))
    , _reason(new CorvaneLabel)
    , _ticketLine(new QWidget)
    , _ticket(new CorvaneBadge({}, CorvaneTone::Accent))
    , _reportSection(new QWidget)
    , _alreadyOpen(
          new CorvaneLabel(QStringLiteral("A ticket is already open. A new report is added to it."),
                           CorvaneTextStyle::Secondary))
    , _report(new CorvaneButton(QStringLiteral("Report a problem"), CorvaneButtonKind::Secondary))
{
    setObjectName(QStringLiteral("channel-sheet"));
    auto *body = new QVBoxLayout(this->body());
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    _goneView->setObjectName(QStringLiteral("channel-gone"));
    static_cast<CorvaneLabel *>(_goneView)->setWordWrap(true);
    body->addWidget(_goneView);
    body->addWidget(_present);

    auto *column = new QVBoxLayout(_present);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildPicture(column);
    buildHealth(column);
    buildTicketLine(column);
    buildReport(column);

    auto *closeButton = new CorvaneButton(QStringLiteral("Close"), CorvaneButtonKind::Secondary);
    closeButton->setObjectName(QStringLiteral("channel-close"));
    // The callback yields an empty string when there is no link for the id, the same case in which
    // the button is disabled below.
    _copyLink = createCopyLinkButton(QStringLiteral("channel-copy-link"), [this] {
        const auto link = state::AppLink::channel(_channelId);
        return link ? link->toString() : QString();
    });
    _copyLink->setEnabled(state::AppLink::channel(_channelId).has_value());
    setActions({_copyLink, closeButton});
    connect(closeButton, &QAbstractButton::clicked, this, &ChannelSheet::close);
    connect(_follower, &state::PortalFollower::changed, this, &ChannelSheet::follow);
    // The route sizes the sheet once; when the content grows or shrinks, place it again.
    this->body()->installEventFilter(this);
    // Comes last because it uses `_picture` and `_copyLink`, which are unset until the steps above
    // have run.
    rebuild();
}

void ChannelSheet::buildPicture(QVBoxLayout *column)
{
    // The box makes the still its child, stretches it over its own area and draws the frame on
    // top.
    _picture = new TileFrameBox(_still);
    _picture->setObjectName(QStringLiteral("channel-picture"));
    _picture->setBackdrop(&CorvanePalette::windowBackground);
    // A 16:9 area in whole pixels; multiplying before dividing matters, as 9 / 16 alone is 0.
    _picture->setFixedSize(kBodyWidth, kBodyWidth * 9 / 16);
    column->addWidget(_picture);
    column->addSpacing(kCaptionGap);
    auto *caption = new CorvaneLabel(QStringLiteral(
                                         "A still picture, updated about every 30 seconds."),
                                     CorvaneTextStyle::Caption);
    column->addWidget(caption);
    column->addSpacing(kGap + 4);
}

void ChannelSheet::buildHealth(QVBoxLayout *column)
{
    auto *healthLine = new QHBoxLayout;
    healthLine->setContentsMargins(0, 0, 0, 0);
    healthLine->setSpacing(kBadgeGap);
    _health->setObjectName(QStringLiteral("channel-health"));
    _since->setObjectName(QStringLiteral("channel-since"));
    healthLine->addWidget(_health, 0, Qt::AlignVCenter);
    healthLine->addWidget(_since, 0, Qt::AlignVCenter);
    healthLine->addStretch(1);
    column->addLayout(healthLine);

    _reason->setObjectName(QStringLiteral("channel-reason"));
    _reason->setWordWrap(true);
    // The gap belongs to the label, not to the column, so it disappears together with an empty
    // reason.
    _reason->setContentsMargins(0, kGap, 0, 0);
    column->addWidget(_reason);
}

void ChannelSheet::buildTicketLine(QVBoxLayout *column)
{
    auto *ticketLine = new QHBoxLayout(_ticketLine);
    ticketLine->setContentsMargins(0, kGap, 0, 0);
    ticketLine->setSpacing(kBadgeGap);
    _ticket->setObjectName(QStringLiteral("channel-ticket"));
    auto *followButton = new CorvaneButton(QStringLiteral("Follow it in Tickets"),
                                           CorvaneButtonKind::Secondary);
    followButton->setObjectName(QStringLiteral("channel-open-ticket"));
    followButton->setCompact(true);
    ticketLine->addWidget(_ticket, 0, Qt::AlignVCenter);
    ticketLine->addWidget(followButton, 0, Qt::AlignVCenter);
    ticketLine->addStretch(1);
    column->addWidget(_ticketLine);
    connect(followButton, &QAbstractButton::clicked, this, &ChannelSheet::followTicket);
}

void ChannelSheet::buildReport(QVBoxLayout *column)
{
    // startReport() casts this layout back to QVBoxLayout and appends the form to it, so its type
    // has to stay.
    auto *report = new QVBoxLayout(_reportSection);
    report->setContentsMargins(0, 0, 0, 0);
    report->setSpacing(kGap);
    report->addWidget(new SectionTitle(QStringLiteral("Something wrong with this channel?")));
    _alreadyOpen->setObjectName(QStringLiteral("channel-already-open"));
    _alreadyOpen->setWordWrap(true);
    report->addWidget(_alreadyOpen);
    _report->setObjectName(QStringLiteral("channel-report"));
    report->addWidget(_report, 0, Qt::AlignLeft);
    column->addWidget(_reportSection);
    connect(_report, &QAbstractButton::clicked, this, &ChannelSheet::startReport);
}

void ChannelSheet::follow(const state::PortalChange &change)
{
    // Records are replaced, never edited: only another record of this channel, or the lists as a
    // whole (the bundle names among them), can change what the sheet shows.
    if (change.whole || change.channels.contains(_channelId))
        rebuild();
}

void ChannelSheet::rebuild()
{
    // The shared pointer keeps the record alive while `c` refers to it. A portal that has been
    // destroyed counts as a gone channel.
    const api::Shared<care::Channel> channel = _portal ? _portal->channelById(_channelId) : nullptr;
    const bool wasGone = _gone;
    _gone = !channel;
    _goneView->setVisible(_gone);
    _present->setVisible(!_gone);
    _copyLink->setVisible(!_gone);
    if (_gone) {
        setTitle(QStringLiteral("Channel"));
        setSubtitle({});
        setSheetWidth(kGoneWidth);
        // Only the step from present to gone asks for a new placement here. `_gone` starts false,
        // so a channel missing at opening counts as that step too.
        if (!wasGone)
            refit();
        return;
    }
    setSheetWidth(kWidth);
    const care::Channel &c = *channel;
    setTitle(QString::number(c.number()) + QStringLiteral("  ") + QString::fromStdString(c.name()));
    QString bundleName;
    // With no matching bundle the name stays empty and clears an earlier subtitle.
    for (const auto &bundle : _portal->bundles()) {
        if (bundle->id() == c.bundle_id()) {
            bundleName = QString::fromStdString(bundle->name());
            break;
        }
    }
    setSubtitle(bundleName);

    _still->setChannel(channel);
    _picture->setFrame(tileFrameFor(c));

    // For a channel switched off, the badge says so and the time, reason, ticket and report parts
    // are all hidden.
    const bool active = c.active();
    if (active) {
        _health->setText(healthWord(c.health()));
        _health->setTone(healthTone(c.health()));
    } else {
        _health->setText(QStringLiteral("Off on your network"));
        _health->setTone(CorvaneTone::Neutral);
    }
    // Empty when the record has no start time or tsTime() gives none; the label is then hidden, so
    // its old text does not matter.
    const std::optional<QDateTime> since = c.has_since() ? tsTime(c.since()) : std::nullopt;
    _since->setVisible(active && since.has_value());
    if (since)
        _since->setText(QStringLiteral("since ") + whenText(*since));

    _reason->setVisible(active && !c.reason().empty());
    _reason->setText(QString::fromStdString(c.reason()));

    const QString ticketId = QString::fromStdString(c.open_ticket_id());
    _ticketLine->setVisible(active && !ticketId.isEmpty());
    _ticket->setText(ticketId + QStringLiteral(", Corvane is on it"));

    _reportSection->setVisible(active);
    _alreadyOpen->setVisible(!ticketId.isEmpty() && !_reporting);
    _report->setVisible(!_reporting);
    // Nothing resets `_reporting`, so the form survives updates, and even a spell as gone, and is
    // only handed the newer record.
    if (_form) {
        _form->setChannel(channel);
        _form->setVisible(_reporting);
    }
    if (wasGone)
        refit();
}

void ChannelSheet::startReport()
{
    // A second call would add a second form to the section.
    if (_reporting)
        return;
    _reporting = true;
    const api::Shared<care::Channel> channel = _portal ? _portal->channelById(_channelId) : nullptr;
    // Should the form call back after the sheet has been destroyed, the guarded pointer is null
    // and nothing happens.
    QPointer<ChannelSheet> self(this);
    _form = new ReportForm(_portal, _navigation, care::TICKET_TOPIC_CHANNEL, channel, [self] {
        if (self)
            self->close();
    });
    static_cast<QVBoxLayout *>(_reportSection->layout())->addWidget(_form);
    rebuild();
    refit();
}

void ChannelSheet::close()
{
    if (CorvaneRoute *route = CorvaneRoute::of(this))
        route->pop();
}

void ChannelSheet::followTicket()
{
    // Looked up afresh at the click, since the ticket may have gone after the row was last filled.
    const api::Shared<care::Channel> channel = _portal ? _portal->channelById(_channelId) : nullptr;
    if (!channel || channel->open_ticket_id().empty())
        return;
    const QString ticketId = QString::fromStdString(channel->open_ticket_id());
    // Both values are copied out first: closing may destroy the sheet, so no member is touched
    // after close().
    const QPointer<state::Navigation> navigation = _navigation;
    close();
    if (navigation)
        navigation->go(state::Section::Tickets, std::nullopt, ticketId);
}

void ChannelSheet::refit()
{
    // Layouts settle on the next turn of the loop; place the sheet then.
    if (_refitPending)
        return;
    // Further requests before the queued call runs are folded into one placement.
    _refitPending = true;
    // With `this` as context, Qt drops the call if the sheet is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a change raised while placing queues another round and
            // is not lost.
            _refitPending = false;
            updateGeometry();
            // A sheet whose route is already popped is left where it is.
            if (CorvaneRoute *route = CorvaneRoute::of(this); route && !route->isPopped())
                route->setPanelPosition(std::nullopt);
        },
        Qt::QueuedConnection);
}

bool ChannelSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Qt posts LayoutRequest when the body's layout has been invalidated, for example by a part
    // shown or hidden.
    if (watched == body() && event->type() == QEvent::LayoutRequest)
        refit();
    return CorvaneSheet::eventFilter(watched, event);
}

QFuture<std::optional<QVariant>> showChannelSheet(QWidget *context, state::Portal *portal,
                                                  state::Navigation *navigation,
                                                  const QString &channelId)
{
    // The builder holds plain pointers until it runs, so portal and navigation must live that
    // long; the sheet itself then watches them through QPointer.
    return showCorvaneSheet(context, [portal, navigation, channelId](CorvaneRoute *) {
        return new ChannelSheet(portal, navigation, channelId);
    });
}

} // namespace corvane::ui
