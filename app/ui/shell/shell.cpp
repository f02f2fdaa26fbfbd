/*
 * Builds the main window's frame of sidebar, banners and current page, and keeps it in step with
 * the session. Changes of the session, the navigation or the portal run rebuild, which rereads the
 * texts and ends in showPage; a page is replaced only when the section differs. A click in the
 * sidebar just tells the navigation, whose change then comes back through rebuild. The watcher's
 * status and pause take a separate path that touches only the status line and the banners.
 */
#include "ui/shell/shell.h"

#include "state/portal.h"
#include "state/session_controller.h"
#include "state/watch_controller.h"
#include "ui/mosaic/mosaic_page.h"
#include "ui/mosaic/mosaic_wall.h"
#include "ui/shell/sections.h"

#include "controls/corvane_badge.h"
#include "controls/corvane_banner.h"
#include "controls/corvane_button.h"
#include "controls/corvane_label.h"
#include "controls/corvane_separator.h"
#include "layout/corvane_sidebar.h"
#include "layout/corvane_split_view.h"
#include "theme/corvane_text.h"
#include "theme/corvane_theme.h"

#include <QVBoxLayout>

namespace corvane::ui {

using state::Section;
using state::WatchStatus;

namespace {

// Shared by the header and the footer, so their texts line up.
constexpr int kSideMarginX = 16;

// Made empty, as rebuild fills in the text. Long names are elided rather than widening the
// sidebar.
CorvaneLabel *footerLine(const QString &key, CorvaneTextStyle style, QWidget *parent)
{
    auto *label = new CorvaneLabel({}, style, parent);
    label->setObjectName(key);
    label->setElide(true);
    return label;
}

} // namespace

// ---- Shell

QList<Section> Shell::sections()
{
    QList<Section> out;
    for (const SectionEntry &entry : sectionTable())
        out.append(entry.section);
    return out;
}

QString Shell::sectionLabel(Section section)
{
    return sectionEntry(section).label;
}

// The session must not be null, since its portal is read at once. That portal is kept so rebuild
// can later tell whether the session still has the same one.
Shell::Shell(state::SessionController *session, state::Navigation *navigation, QWidget *parent)
    : QWidget(parent)
    , _session(session)
    , _navigation(navigation)
    , _portal(session->portal())
{
    setObjectName(QStringLiteral("shell"));

    // Sidebar: tenant above the sections, the session's status and sign-out below.
    _sidebar = new CorvaneSidebar;
    _sidebar->setHeader(buildSidebarHeader());
    _sidebar->setFooter(buildSidebarFooter());
    _split = new CorvaneSplitView(_sidebar, buildContentColumn(), kSidebarWidth, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_split);

    // All widgets have to exist by now, because the connections and the three calls below use
    // them. Signals only report later changes, so the present state is read once by hand.
    connectSignals(session, navigation);
    rebuild();
    showLiveStatus();
    showPaused();
}

QWidget *Shell::buildSidebarHeader()
{
    auto *header = new QWidget;
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(kSideMarginX, 18, kSideMarginX, 10);
    _headerTenant = new ClampedLabel(CorvaneText::headline(), 2, header);
    _headerTenant->setObjectName(QStringLiteral("header-tenant"));
    headerLayout->addWidget(_headerTenant);
    return header;
}

QWidget *Shell::buildSidebarFooter()
{
    auto *footer = new QWidget;
    auto *footerLayout = new QVBoxLayout(footer);
    // No margins here, so the separator runs across the full width; the details below bring their
    // own.
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(0);
    footerLayout->addWidget(new CorvaneSeparator(footer));
    auto *details = new QVBoxLayout;
    details->setContentsMargins(kSideMarginX, 10, kSideMarginX, 12);
    details->setSpacing(3);
    _liveStatus = new LiveStatus(footer);
    details->addWidget(_liveStatus);
    details->addSpacing(4);
    _footerTenant = footerLine(QStringLiteral("footer-tenant"), CorvaneTextStyle::BodySemibold,
                               footer);
    details->addWidget(_footerTenant);
    _footerService = footerLine(QStringLiteral("footer-service"), CorvaneTextStyle::Caption, footer);
    details->addWidget(_footerService);
    _footerPerson = footerLine(QStringLiteral("footer-person"), CorvaneTextStyle::Caption, footer);
    details->addWidget(_footerPerson);
    _sampleBadge = new CorvaneBadge(QStringLiteral("SAMPLE DATA"), CorvaneTone::Warning, footer);
    _sampleBadge->setObjectName(QStringLiteral("sample-badge"));
    details->addSpacing(4);
    details->addWidget(_sampleBadge, 0, Qt::AlignLeft);
    details->addSpacing(6);
    _signOut = new CorvaneButton(QStringLiteral("Sign out"), CorvaneButtonKind::Secondary, footer);
    _signOut->setObjectName(QStringLiteral("sign-out"));
    _signOut->setCompact(true);
    details->addWidget(_signOut, 0, Qt::AlignLeft);
    footerLayout->addLayout(details);
    return footer;
}

// The banners above the page.
QWidget *Shell::buildContentColumn()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("shell-content"));
    _content = new QVBoxLayout(content);
    _content->setContentsMargins(0, 0, 0, 0);
    _content->setSpacing(0);
    // The two banners share a container with its own top margin, which is hidden when neither
    // shows, or an empty strip would remain above the page.
    _banners = new QWidget(content);
    auto *banners = new QVBoxLayout(_banners);
    banners->setContentsMargins(24, 12, 24, 0);
    banners->setSpacing(6);
    _sampleBanner = new CorvaneBanner(QStringLiteral(
                                          "SAMPLE DEMO: this is not a real network. Every figure, "
                                          "news item and comparison is invented."),
                                      CorvaneTone::Warning, _banners);
    _sampleBanner->setObjectName(QStringLiteral("sample-banner"));
    _pausedBanner = new CorvaneBanner(
        QStringLiteral("Live updates are paused. Reconnecting; what you see may be out of date."),
        CorvaneTone::Warning, _banners);
    _pausedBanner->setObjectName(QStringLiteral("live-paused"));
    banners->addWidget(_sampleBanner);
    banners->addWidget(_pausedBanner);
    _content->addWidget(_banners);
    return content;
}

void Shell::connectSignals(state::SessionController *session, state::Navigation *navigation)
{
    // The sidebar knows sections only by their names, the same ones rebuild gives its items. An id
    // that matches no section does nothing.
    connect(_sidebar, &CorvaneSidebar::activated, this, [this](const QString &id) {
        for (const SectionEntry &entry : sectionTable())
            if (_navigation && state::Navigation::sectionName(entry.section) == id)
                _navigation->go(entry.section);
    });
    connect(_signOut, &CorvaneButton::clicked, this, [this] {
        if (_session)
            _session->signOut();
    });
    connect(session, &state::SessionController::changed, this, &Shell::rebuild);
    connect(navigation, &state::Navigation::changed, this, &Shell::rebuild);
    // With no portal there is nothing to follow, and rebuild hides the whole view.
    if (!_portal)
        return;
    // The shell re-reads everything it shows (the tenant, the open tickets' count), once per
    // notification.
    connect(_portal, &state::Portal::changed, this, &Shell::rebuild);
    // The live status and the paused banner follow the watcher on their own, so the page
    // below is never rebuilt for them.
    state::WatchController *watcher = _portal->watcher();
    connect(watcher, &state::WatchController::statusChanged, this, &Shell::showLiveStatus);
    // The pause also goes to the status line, because its wording depends on both values.
    connect(watcher, &state::WatchController::pausedChanged, this, &Shell::showLiveStatus);
    connect(watcher, &state::WatchController::pausedChanged, this, &Shell::showPaused);
}

void Shell::rebuild()
{
    // Also true when the session has moved on to another portal: this shell belongs to the one it
    // was made with and must not show a mix of the two.
    if (!_session || !_portal || _session->portal() != _portal) {
        _split->setVisible(false); // the session ended; the root replaces this screen
        return;
    }
    const care::Overview &overview = _portal->overview();
    const QString tenant = QString::fromStdString(overview.tenant_name());

    QList<CorvaneSidebarItem> items;
    const int openTickets = _portal->openTicketCount();
    for (const SectionEntry &entry : sectionTable()) {
        CorvaneSidebarItem item{state::Navigation::sectionName(entry.section),
                                entry.label,
                                entry.symbol,
                                {}};
        // Three open tickets give the badge "3"; with none it stays empty instead of showing "0".
        if (entry.section == Section::Tickets && openTickets >= 1)
            item.badge = QString::number(openTickets);
        items.append(item);
    }
    // The same fallback as in showPage, so the marked entry and the page agree.
    const Section section = _navigation ? _navigation->section() : Section::Mosaic;
    _sidebar->setSelectedId(state::Navigation::sectionName(section));
    _sidebar->setItems(items);

    _headerTenant->setText(tenant);
    _footerTenant->setText(tenant);
    const QString service = _portal->serviceName();
    _footerService->setText(service);
    _footerService->setVisible(!service.isEmpty());
    _footerPerson->setText(QString::fromStdString(overview.person()));
    _sampleBadge->setVisible(overview.sample_data());
    _sampleBanner->setVisible(overview.sample_data());
    // isHidden reads the banner's own flag. isVisible would also be false while the container is
    // hidden, and the container could then never be shown again.
    _banners->setVisible(!_sampleBanner->isHidden() || !_pausedBanner->isHidden());

    showPage();
}

void Shell::showPaused()
{
    // Touches only the banners, so a dropped connection leaves the page and its state alone.
    _pausedBanner->setVisible(_portal && _portal->watcher()->paused());
    _banners->setVisible(!_sampleBanner->isHidden() || !_pausedBanner->isHidden());
}

void Shell::showLiveStatus()
{
    if (!_portal)
        return;
    const state::WatchController *watcher = _portal->watcher();
    const WatchStatus status = watcher->status();
    const bool paused = watcher->paused();
    // The order decides: a status of Live while paused reads "Reconnecting", Stopped reads
    // "Offline" whether paused or not, and what is left, neither live, stopped nor paused, reads
    // "Connecting".
    if (status == WatchStatus::Live && !paused)
        _liveStatus->setStatus(QStringLiteral("Live"), CorvaneTone::Success);
    else if (status == WatchStatus::Stopped)
        _liveStatus->setStatus(QStringLiteral("Offline"), CorvaneTone::Warning);
    else if (paused)
        _liveStatus->setStatus(QStringLiteral("Reconnecting"), CorvaneTone::Warning);
    else
        _liveStatus->setStatus(QStringLiteral("Connecting"), CorvaneTone::Warning);
}

MosaicWall *Shell::wall() const
{
    return _wall;
}

void Shell::toggleWall()
{
    // With a wall up, the call only asks it to leave; a new one is made only when there is none.
    if (_wall) {
        _wall->leave();
        return;
    }
    if (!_portal)
        return;
    // The mosaic's bundle, health and search when it shows; every channel otherwise.
    MosaicSelection selection;
    // The cast gives null for any other page, and the selection then keeps its defaults.
    if (const auto *mosaic = qobject_cast<const MosaicPage *>(_page.data()))
        selection = mosaic->selection();
    _wall = new MosaicWall(_portal, std::move(selection), this); // goes with the session
    _wall->enter(window());
}

void Shell::showPage()
{
    // Reached on every rebuild, so the usual case has to be the early return; otherwise each
    // notification would throw away what the user has typed or scrolled to.
    const Section section = _navigation ? _navigation->section() : Section::Mosaic;
    if (_page && section == _pageSection)
        return; // the page follows the portal itself; only another section replaces it
    if (_page) {
        _content->removeWidget(_page);
        // Hidden at once, because deleteLater leaves the old page a child of the column until the
        // event loop runs. It is not deleted directly, since the change of section may have
        // started in a handler of that very page.
        _page->hide();
        _page->deleteLater();
    }
    _pageSection = section;
    _page = sectionEntry(section).makePage(_portal, _navigation);
    // The stretch gives the page all the height the banners leave.
    _content->addWidget(_page, 1);
}

} // namespace corvane::ui
