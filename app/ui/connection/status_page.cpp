/*
 * Shows the tenant's connection record as a page of widgets and opens the report sheet from it.
 * Static rules turn the record into a verdict, facts and time spans; the page copies those results
 * into widgets that are mostly built once, in the constructor. A change in the portal leads
 * through the follower to refresh(), for which this page supplies placeholderNow and
 * updateContent, while a clock that runs only when the page is visible calls showTimes for the
 * texts that age. Facts and their widgets are paired by position, so the order in the build
 * methods and in the rules must stay the same.
 */
#include "ui/connection/status_page.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_clickable.h"
#include "controls/corvane_dot.h"
#include "controls/corvane_empty.h"
#include "controls/corvane_label.h"
#include "controls/corvane_paint.h"
#include "overlays/corvane_route.h"
#include "overlays/corvane_sheet.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "state/portal_follower.h"
#include "state/timing.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"
#include "ui/common/flow_layout.h"
#include "ui/common/health_text.h"
#include "ui/common/page_frame.h"
#include "ui/connection/report_form.h"
#include "ui/common/text_format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

constexpr int kFactRadius = 10; // a Panel's
constexpr int kFactPadding = 12;
constexpr int kFactValuePoints = 18;
constexpr int kSummaryPoints = 19;
constexpr int kVerdictDot = 14;
constexpr int kVerdictPadding = 18;
constexpr int kAnnouncementPadding = 14;
// Opacities rather than colours: the tone is looked up in the current theme each time and then
// thinned to this share, so a tint has to be computed again when the appearance changes.
constexpr double kVerdictTint = 0.10;
constexpr double kMaintenanceTint = 0.12;
constexpr qint64 kDaySeconds = 24 * 60 * 60;
// The link facts whose texts and tones read relative to now.
const QStringList kTimedFacts = {QStringLiteral("fact-relay"), QStringLiteral("fact-cert")};

// Callers pass null for an unset field, because a protobuf getter would return a default timestamp
// there, which reads as 1970. Having no time comes back as an invalid QDateTime, so callers test
// isValid() and nothing else.
QDateTime timeOf(const google::protobuf::Timestamp *timestamp)
{
    const auto time = tsTime(timestamp);
    return time ? *time : QDateTime();
}

// QString::number ignores the locale and adds no group separators: 12000 reads "12000". The wide
// parameter takes the record's int counts without narrowing.
QString number(qint64 n)
{
    return QString::number(n);
}

} // namespace

// One figure: the label, the value in the tone's colour, the detail. It sits in a Panel, or in a
// CountButton when it has an action; the holder carries the key and the accessible name.
class FactContent : public QWidget {
public:
    // The labels start without a parent and become children of this widget when the layout takes
    // them. The class is outside the unnamed namespace because the header declares it and keeps
    // lists of it.
    explicit FactContent(QWidget *parent = nullptr)
        : QWidget(parent)
        , _label(new CorvaneLabel({}, CorvaneTextStyle::Caption))
        , _value(new CorvaneLabel({}, CorvaneTextStyle::Headline))
        , _detail(new CorvaneLabel({}, CorvaneTextStyle::Caption))
    {
        // Starts from the headline font so that family and weight stay the theme's; only the size
        // differs.
        QFont valueFont = CorvaneText::headline();
        valueFont.setPixelSize(kFactValuePoints); // the kit's sizes are points of the design
        _value->setFont(valueFont);
        _label->setElide(true);
        _value->setElide(true);
        _detail->setWordWrap(true); // "Renews soon. Corvane looks after it." takes two lines
        // Inside a button a label would take the button's text role; these keep their own.
        for (CorvaneLabel *label : {_label, _value, _detail})
            label->setForegroundRole(QPalette::WindowText);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(_label);
        column->addWidget(_value);
        column->addWidget(_detail);
        column->addStretch(1); // a taller neighbour in the run leaves room below, not between
    }

    // Runs again on the same labels at every refresh, so it must set everything a previous fact
    // may have left behind. `holder` is the Panel or CountButton around this content, which
    // callers find through parentWidget().
    void setFact(const StatusFact &fact, QWidget *holder)
    {
        _label->setText(fact.label);
        _value->setText(fact.value);
        // The text goes in before heightForWidth is asked below, since that measures the current
        // text. The width is 200 - 2 * 12 = 176 pixels, which holds only while the holder keeps
        // the fixed width and the side margins of kFactMargins.
        _detail->setText(fact.detail);
        // The fact's width is fixed: its detail's height is known, so no layout has to ask.
        _detail->setMinimumHeight(
            _detail->heightForWidth(StatusPage::kFactWidth - 2 * kFactPadding));
        // The neutral case sets a colour too: when a count falls from 2 to 0 its tone goes from
        // warning to neutral, and the reused label would otherwise keep the warning colour.
        if (fact.tone == CorvaneTone::Neutral)
            _value->setRole(CorvaneRole::Label);
        else
            _value->setTone(fact.tone);
        holder->setAccessibleName(fact.label + QStringLiteral(": ") + fact.value);
        holder->setAccessibleDescription(fact.detail);
        // A Panel fails this cast and is skipped. A CountButton holds the text without drawing it,
        // as its paintEvent paints only the box, the hover or press fill and the focus ring.
        if (auto *button = qobject_cast<QAbstractButton *>(holder))
            button->setText(fact.value);
    }

private:
    CorvaneLabel *_label;
    CorvaneLabel *_value;
    CorvaneLabel *_detail;
};

namespace {

// Shared by the panels and the count buttons so that figures in both line up. The left and right
// values are what setFact subtracts to get its text width; top and bottom are 10.
const QMargins kFactMargins(kFactPadding, kFactPadding - 2, kFactPadding, kFactPadding - 2);

// A channel count: a fact that leads to the mosaic, on the kit's clickable base (hover, press,
// Space, Return and Enter, the focus ring for keyboard focus). It paints the panel look.
class CountButton : public CorvaneClickable {
public:
    // Adding the content to the layout makes this button its parent, which updateContent relies on
    // when it passes parentWidget() to setFact as the holder.
    explicit CountButton(FactContent *content, QWidget *parent = nullptr)
        : CorvaneClickable(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(kFactMargins);
        layout->addWidget(content);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CorvanePalette &p = CorvaneTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one-pixel pen is centred on its path, so the box moves in by half a pixel: at a width
        // of 200 it runs from 0.5 to 199.5 and the line fills whole pixels instead of being
        // blurred or cut at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(p.separator, 1));
        painter.setBrush(p.panelBackground);
        painter.drawRoundedRect(box, kFactRadius, kFactRadius);
        // Press is tested before hover for the fill because a button under the mouse is usually
        // both. The fill is a second layer over the panel colour, without a pen so that no second
        // outline is drawn.
        if (isDown() || isHovered()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(isDown() ? p.pressedFill : p.hoverFill);
            painter.drawRoundedRect(box, kFactRadius, kFactRadius);
        }
        // Drawn last so that no fill covers it, and around the full rectangle rather than the
        // inset box.
        if (showsFocusRing())
            paintFocusRing(painter, QRectF(rect()), kFactRadius);
    }
};

} // namespace

// One announcement: a maintenance badge, the title and when, then the text.
class AnnouncementView : public Panel {
public:
    // The base gets an empty widget as its child, and the rows are laid out on that child, so the
    // padding comes from the Panel's margins and the layout's own are zero.
    explicit AnnouncementView(QWidget *parent = nullptr)
        : Panel(new QWidget,
                QMargins(kAnnouncementPadding, kAnnouncementPadding - 2, kAnnouncementPadding,
                         kAnnouncementPadding),
                parent)
        , _badge(new CorvaneBadge(QStringLiteral("Maintenance"), CorvaneTone::Warning))
        , _title(new CorvaneLabel({}, CorvaneTextStyle::BodySemibold))
        , _span(new CorvaneLabel({}, CorvaneTextStyle::Caption))
        , _text(new CorvaneLabel({}, CorvaneTextStyle::Body))
    {
        auto *column = new QVBoxLayout(child());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(_badge, 0, Qt::AlignVCenter);
        _title->setElide(true);
        // The title has the only stretch in the line and may elide, so a long title gives way
        // before the badge or the time does.
        line->addWidget(_title, 1, Qt::AlignVCenter);
        line->addWidget(_span, 0, Qt::AlignVCenter);
        column->addLayout(line);
        _text->setWordWrap(true);
        _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(_text);
    }

    // Views are kept by announcement id and filled again, so each optional part is switched both
    // on and off here: a maintenance flag that is withdrawn also removes the badge and the tint.
    void setAnnouncement(const care::Announcement &announcement)
    {
        const bool maintenance = announcement.maintenance();
        _badge->setVisible(maintenance);
        setColor(
            maintenance ? std::optional<QColor>(
                withOpacity(CorvaneTheme::of(this).tone(CorvaneTone::Warning), kMaintenanceTint))
                        : std::nullopt);
        _title->setText(QString::fromStdString(announcement.title()));
        setSpan(announcement, QDateTime::currentDateTime());
        _text->setText(QString::fromStdString(announcement.text()));
        // Hidden when empty, so that the column does not keep a blank row and its spacing under
        // the title.
        _text->setVisible(!announcement.text().empty());
        setAccessibleName(_title->text());
    }

    // Separate from setAnnouncement so that the clock can reword the time without touching title,
    // text or tint. The label hides when there is no start and hence no span.
    void setSpan(const care::Announcement &announcement, const QDateTime &now)
    {
        const QString span = StatusPage::announcementSpan(announcement, now);
        _span->setText(span);
        _span->setVisible(!span.isEmpty());
    }

private:
    CorvaneBadge *_badge;
    CorvaneLabel *_title;
    CorvaneLabel *_span;
    CorvaneLabel *_text;
};

// ---- the rules

care::Health StatusPage::verdict(const care::Connection &connection)
{
    // Only a good health is withdrawn by staleness. A stale record that says degraded or off air
    // keeps that verdict, so a known problem does not disappear because updates have paused.
    if (connection.stale() && connection.health() == care::HEALTH_OK)
        return care::HEALTH_UNKNOWN;
    return connection.health();
}

// The result depends only on the record and `now`, so refresh and the clock can share it. The
// order must match the keys in buildLinkFacts, because updateContent pairs facts and widgets by
// index.
QList<StatusFact> StatusPage::linkFacts(const care::Connection &connection, const QDateTime &now)
{
    QList<StatusFact> facts;
    const bool relayUp = connection.relay_up();
    const QDateTime lastSeen = timeOf(
        connection.has_relay_last_seen() ? &connection.relay_last_seen() : nullptr);
    facts.append({QStringLiteral("Relay"), relayUp ? QStringLiteral("Up") : QStringLiteral("Down"),
                  lastSeen.isValid() ? QStringLiteral("Last seen ") + agoText(lastSeen, now)
                                     : QStringLiteral("Never seen"),
                  relayUp ? CorvaneTone::Success : CorvaneTone::Danger,
                  QStringLiteral("fact-relay")});

    // All known receivers must be up for the success tone: 4 of 4 is success, 3 of 4 a warning.
    // The test for known > 0 keeps 0 of 0, where the counts are equal too, from looking like
    // success.
    const int known = connection.receivers_known();
    const int up = connection.receivers_up();
    facts.append({QStringLiteral("Receivers"), number(up) + QStringLiteral(" of ") + number(known),
                  QStringLiteral("working"),
                  known > 0 && up == known ? CorvaneTone::Success : CorvaneTone::Warning,
                  QStringLiteral("fact-receivers")});

    facts.append({QStringLiteral("Players connected"), number(connection.players_connected()),
                  QStringLiteral("watching or ready"), CorvaneTone::Neutral,
                  QStringLiteral("fact-players")});

    StatusFact certificate{QStringLiteral("Certificate"), QStringLiteral("Not known"),
                           QStringLiteral("Valid"), CorvaneTone::Neutral,
                           QStringLiteral("fact-cert")};
    const QDateTime expiry = timeOf(
        connection.has_certificate_expires_at() ? &connection.certificate_expires_at() : nullptr);
    if (expiry.isValid()) {
        // Negative once the expiry has passed. The sign is tested before any division because
        // integer division rounds towards zero: one second past expiry would give 0 days and read
        // as renewing soon. Expiry at this very second already counts as expired.
        const qint64 seconds = now.secsTo(expiry);
        if (seconds <= 0) {
            // An expired certificate is not "valid until" a past date, nor merely renewing soon.
            certificate.value = QStringLiteral("Expired");
            certificate.detail = QStringLiteral("On ") + dateText(expiry)
                                 + QStringLiteral(". Corvane looks after it.");
            certificate.tone = CorvaneTone::Danger;
        } else {
            // With a limit of 30 days, 2592000 seconds left divide to exactly 30 and still count
            // as valid; one second less divides to 29 and turns to the warning.
            certificate.value = QStringLiteral("Until ") + dateText(expiry);
            // Whole days, counted down towards zero.
            const bool soon = seconds / kDaySeconds < kCertificateWarningDays;
            certificate.detail = soon ? QStringLiteral("Renews soon. Corvane looks after it.")
                                      : QStringLiteral("Valid");
            certificate.tone = soon ? CorvaneTone::Warning : CorvaneTone::Success;
        }
    }
    facts.append(certificate);
    return facts;
}

// The order must match the keys in buildChannelFacts. Problems take their colour from the first
// channel on and are neutral at zero, while the working count keeps the success tone at any
// number.
QList<StatusFact> StatusPage::channelFacts(const care::Connection &connection)
{
    const int degraded = connection.channels_degraded();
    const int offAir = connection.channels_off_air();
    const QString channels = QStringLiteral("channels");
    return {
        {QStringLiteral("Working"), number(connection.channels_ok()), channels,
         CorvaneTone::Success, QStringLiteral("count-ok")},
        {QStringLiteral("Having problems"), number(degraded), channels,
         degraded >= 1 ? CorvaneTone::Warning : CorvaneTone::Neutral,
         QStringLiteral("count-degraded")},
        {QStringLiteral("Off air"), number(offAir), channels,
         offAir >= 1 ? CorvaneTone::Danger : CorvaneTone::Neutral, QStringLiteral("count-off")},
    };
}

QString StatusPage::announcementSpan(const care::Announcement &announcement, const QDateTime &now)
{
    const QDateTime starts = timeOf(announcement.has_starts_at() ? &announcement.starts_at()
                                                                 : nullptr);
    // The start decides alone: an announcement with an end but no start shows no time at all.
    if (!starts.isValid())
        return {};
    const QDateTime ends = timeOf(announcement.has_ends_at() ? &announcement.ends_at() : nullptr);
    if (!ends.isValid())
        return whenText(starts, now);
    // Both ends are worded against the same `now`, so the two halves cannot be relative to
    // different days.
    return whenText(starts, now) + QStringLiteral(" to ") + whenText(ends, now);
}

// ---- the page

StatusPage::StatusPage(state::Portal *portal, state::Navigation *navigation, QWidget *parent)
    : SectionPage({QStringLiteral("Connection"), QStringLiteral("status-page"), true,
                   QStringLiteral("status-loading")},
                  parent)
    , _portal(portal)
    , _navigation(navigation)
    , _follower(new state::PortalFollower(portal, state::PortalFollower::Connection, this))
    , _clock(new QTimer(this))
    , _report(new CorvaneButton(QStringLiteral("Report a problem with my connection"),
                                CorvaneButtonKind::Secondary))
    , _staleBanner(
          new CorvaneBanner(QStringLiteral("Live updates are paused, so these figures may be old."),
                            CorvaneTone::Warning))
    , _verdictDot(new CorvaneDot(kVerdictDot))
    , _summary(new CorvaneLabel({}, CorvaneTextStyle::Title))
    , _noAnnouncements(new CorvaneLabel(QStringLiteral("Nothing from Corvane right now."),
                                        CorvaneTextStyle::Secondary))
    , _announcementsLayout(new QVBoxLayout)
    , _announcements(_announcementsLayout)
{
    _report->setObjectName(QStringLiteral("status-report"));
    setContentActions({_report});

    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _staleBanner->setObjectName(QStringLiteral("status-stale"));
    column->addWidget(_staleBanner);
    column->addSpacing(12);
    // The calls run in the order the blocks appear from top to bottom. They also create _verdict
    // and fill the two fact lists, which the initialiser list leaves unset or empty.
    buildVerdict(column);
    buildLinkFacts(column);
    buildChannelFacts(column);
    buildAnnouncements(column);
    column->addStretch(1);

    connect(_report, &QAbstractButton::clicked, this, &StatusPage::openReport);
    connect(_follower, &state::PortalFollower::changed, this, &StatusPage::refresh);
    // Only configured here; showEvent starts the clock and hideEvent stops it.
    _clock->setInterval(state::Timing::scaled(kTimesEvery));
    connect(_clock, &QTimer::timeout, this, &StatusPage::showTimes);
    // Comes last because updateContent writes to _verdict and to the fact widgets, which exist
    // only after the build calls above.
    refresh();
}

// _verdict is made here and not in the initialiser list because its Panel wraps a row that has to
// be put together from the dot and the summary first.
void StatusPage::buildVerdict(QVBoxLayout *column)
{
    auto *verdict = new QWidget;
    auto *verdictRow = new QHBoxLayout(verdict);
    verdictRow->setContentsMargins(0, 0, 0, 0);
    verdictRow->setSpacing(12);
    verdictRow->addWidget(_verdictDot, 0, Qt::AlignVCenter);
    QFont summaryFont = CorvaneText::title();
    summaryFont.setPixelSize(kSummaryPoints);
    _summary->setFont(summaryFont);
    _summary->setWordWrap(true);
    _summary->setObjectName(QStringLiteral("status-summary"));
    // The summary takes all the width beside the dot, so a long one wraps within the panel.
    verdictRow->addWidget(_summary, 1, Qt::AlignVCenter);
    _verdict = new Panel(verdict, QMargins(kVerdictPadding, kVerdictPadding, kVerdictPadding,
                                           kVerdictPadding));
    _verdict->setObjectName(QStringLiteral("status-verdict"));
    column->addWidget(_verdict);
}

void StatusPage::buildLinkFacts(QVBoxLayout *column)
{
    column->addWidget(new SectionTitle(QStringLiteral("Your link")));
    auto *link = new QWidget;
    auto *linkFlow = new FlowLayout(kFactGap, kFactGap, link);
    // Details can take one or two lines; a uniform height keeps the panels of one run level.
    linkFlow->setUniformRunHeight(true);
    // The keys only name the panels. What ties a widget to its fact is the position: index 0 is
    // the relay and index 3 the certificate, as in linkFacts.
    for (const char *key : {"fact-relay", "fact-receivers", "fact-players", "fact-cert"}) {
        auto *content = new FactContent;
        auto *panel = new Panel(content, kFactMargins);
        panel->setObjectName(QLatin1String(key));
        panel->setFixedWidth(kFactWidth);
        linkFlow->addWidget(panel);
        // Keeps the content rather than the panel, because setFact is a method of the content and
        // the panel can be reached as its parent.
        _linkFacts.append(content);
    }
    column->addWidget(link);
}

void StatusPage::buildChannelFacts(QVBoxLayout *column)
{
    column->addWidget(new SectionTitle(QStringLiteral("Channels")));
    auto *counts = new QWidget;
    auto *countsFlow = new FlowLayout(kFactGap, kFactGap, counts);
    countsFlow->setUniformRunHeight(true);
    // Pairs each button with the health it filters the mosaic by. The order follows channelFacts;
    // swapping entries here alone would put a count on a button that leads to the wrong channels.
    const QList<std::pair<const char *, care::Health>> healths = {{"count-ok", care::HEALTH_OK},
                                                                  {"count-degraded",
                                                                   care::HEALTH_DEGRADED},
                                                                  {"count-off",
                                                                   care::HEALTH_OFF_AIR}};
    for (const auto &[key, health] : healths) {
        auto *content = new FactContent;
        auto *count = new CountButton(content);
        count->setObjectName(QLatin1String(key));
        count->setFixedWidth(kFactWidth);
        // A plain copy for the lambda, as a structured binding cannot be captured in C++17.
        const care::Health filter = health;
        // With the page as context, the connection ends with the page. _navigation is a QPointer,
        // so if it was absent or has been destroyed, a click does nothing.
        connect(count, &QAbstractButton::clicked, this, [this, filter] {
            if (_navigation)
                _navigation->go(state::Section::Mosaic, filter);
        });
        countsFlow->addWidget(count);
        _channelFacts.append(content);
    }
    column->addWidget(counts);
}

void StatusPage::buildAnnouncements(QVBoxLayout *column)
{
    column->addWidget(new SectionTitle(QStringLiteral("Announcements")));
    _noAnnouncements->setObjectName(QStringLiteral("status-no-announcements"));
    column->addWidget(_noAnnouncements);
    // _announcements was constructed on this same layout, which is why the header must declare the
    // layout before it: members are initialised in the order of declaration.
    _announcementsLayout->setContentsMargins(0, 0, 0, 0);
    _announcementsLayout->setSpacing(10);
    column->addLayout(_announcementsLayout);
}

// The backgrounds of the verdict and of maintenance announcements are colour values computed in
// updateContent and setAnnouncement; they do not follow a new palette by themselves.
void StatusPage::changeEvent(QEvent *event)
{
    SectionPage::changeEvent(event);
    // The tints are colours of the appearance: take them again when it changes.
    if (event->type() == QEvent::PaletteChange && showsContent())
        refresh();
}

void StatusPage::showEvent(QShowEvent *event)
{
    SectionPage::showEvent(event);
    // Called before the clock starts, since the first timeout comes only after a full interval and
    // old texts would stand until then.
    showTimes(); // time went on while the page was hidden
    _clock->start();
}

// Without the clock a hidden page does no periodic work; the next showEvent catches up on the
// times.
void StatusPage::hideEvent(QHideEvent *event)
{
    SectionPage::hideEvent(event);
    _clock->stop();
}

// A record takes precedence over an error: once there is a connection, the page keeps showing it
// even if the portal also reports one. A destroyed portal gives no placeholder either, which is
// why updateContent checks for it again.
std::optional<SectionPage::Placeholder> StatusPage::placeholderNow() const
{
    if (!_portal || _portal->connection())
        return std::nullopt;
    const auto &error = _portal->error();
    // The flag is true only while there is no error, so the loading text goes with true and an
    // error message with false.
    return Placeholder{error.value_or(QStringLiteral("Loading…")), !error.has_value()};
}

// Needs a connection record whenever the portal exists, since it dereferences connection() without
// a check. That holds because placeholderNow returns a placeholder in the case where the record is
// absent.
void StatusPage::updateContent()
{
    if (!_portal)
        return;
    setContentSubtitle(QStringLiteral("Your link to Corvane."));
    const care::Connection &c = *_portal->connection();
    _staleBanner->setVisible(c.stale());
    // Dot, tint, accessible name and fallback text all use this verdict rather than the record's
    // raw health, so a stale record cannot show a good colour in one place and an unknown state in
    // another.
    const care::Health health = verdict(c);
    const CorvaneTone tone = healthTone(health);
    _verdict->setColor(withOpacity(CorvaneTheme::of(this).tone(tone), kVerdictTint));
    _verdictDot->setTone(tone);
    // A record without a summary falls back to the word for the verdict, so the panel is not left
    // with a dot and no text.
    _summary->setText(c.summary().empty() ? healthWord(health)
                                          : QString::fromStdString(c.summary()));
    _verdict->setAccessibleName(healthWord(health));

    const QList<StatusFact> link = linkFacts(c);
    // The loop is bounded by both lists, so a mismatch in their lengths leaves a fact or a widget
    // out instead of reading past the end.
    for (int i = 0; i < link.size() && i < _linkFacts.size(); ++i)
        _linkFacts[i]->setFact(link[i], _linkFacts[i]->parentWidget());
    const QList<StatusFact> channels = channelFacts(c);
    for (int i = 0; i < channels.size() && i < _channelFacts.size(); ++i)
        _channelFacts[i]->setFact(channels[i], _channelFacts[i]->parentWidget());

    rebuildAnnouncements(c);
}

void StatusPage::rebuildAnnouncements(const care::Connection &connection)
{
    for (const care::Announcement &announcement : connection.announcements()) {
        const QString id = QString::fromStdString(announcement.id());
        // The maker borrows `id` by reference, so it has to run within this call and must not be
        // kept for later.
        AnnouncementView *view = _announcements.take(id, [&id] {
            auto *made = new AnnouncementView;
            made->setObjectName(QStringLiteral("announcement-") + id);
            return made;
        });
        view->setAnnouncement(announcement);
    }
    // Called once, after take() has been called for every announcement in the record. showTimes
    // later pairs rows() with the announcements by index, so the rows need to keep the record's
    // order.
    _announcements.finish();
    _noAnnouncements->setVisible(connection.announcements().empty());
}

// Rewrites the ageing texts without a new record: a certificate that runs out while the page is
// open turns to "Expired" at the next tick.
void StatusPage::showTimes()
{
    // A tick or a show event can arrive before the first record, or while a placeholder covers the
    // content; there is nothing to update then.
    if (!_portal || !_portal->connection() || !showsContent())
        return;
    const care::Connection &c = *_portal->connection();
    // Read once, so all facts and spans of this pass agree on the moment.
    const QDateTime now = QDateTime::currentDateTime();
    // All four facts are computed, but only the keys in kTimedFacts are written. Receivers and
    // players change only with the record, and updateContent handles that.
    const QList<StatusFact> link = linkFacts(c, now);
    for (int i = 0; i < link.size() && i < _linkFacts.size(); ++i) {
        if (kTimedFacts.contains(link[i].key))
            _linkFacts[i]->setFact(link[i], _linkFacts[i]->parentWidget());
    }
    const auto &announcements = c.announcements();
    const QList<AnnouncementView *> views = _announcements.rows();
    for (int i = 0; i < announcements.size() && i < views.size(); ++i)
        views[i]->setSpan(announcements[i], now);
}

// The sheet's future is dropped, since nothing on this page depends on how the sheet ends.
void StatusPage::openReport()
{
    if (_portal)
        showConnectionReport(this, _portal, _navigation);
}

QFuture<std::optional<QVariant>> showConnectionReport(QWidget *context, state::Portal *portal,
                                                      state::Navigation *navigation)
{
    return showCorvaneSheet(context, [portal, navigation](CorvaneRoute *route) {
        // The route can be gone before a callback runs, so the callbacks hold a guarded pointer
        // instead of the raw one.
        const QPointer<CorvaneRoute> guard(route);
        // Shared by the Close button and the form. The isPopped test makes a second call harmless,
        // for instance when the route has been popped but not yet destroyed.
        const auto close = [guard] {
            if (guard && !guard->isPopped())
                guard->pop();
        };
        // "Open Tickets" closes the sheet before the form moves the window to Tickets.
        auto *form = new ReportForm(portal, navigation, care::TICKET_TOPIC_CONNECTION, nullptr,
                                    close);
        auto *sheet = new CorvaneSheet(QStringLiteral("Report a problem with my connection"), form,
                                       480);
        sheet->setObjectName(QStringLiteral("status-report-sheet"));
        sheet->setSubtitle(QStringLiteral("Corvane looks at it and writes back in Tickets."));
        auto *closeButton = new CorvaneButton(QStringLiteral("Close"), CorvaneButtonKind::Secondary);
        closeButton->setObjectName(QStringLiteral("status-report-close"));
        QObject::connect(closeButton, &QAbstractButton::clicked, closeButton, close);
        sheet->setActions({closeButton});
        // The cast makes the lambda's deduced return type QWidget * instead of CorvaneSheet *.
        return static_cast<QWidget *>(sheet);
    });
}

} // namespace corvane::ui
