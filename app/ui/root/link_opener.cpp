/*
 * Carries a link from its raw text to the place it names in the window. open() brings the window
 * to the front, parses the text and parks the result in _waiting, and openWaiting() releases it
 * once a loaded portal is there. That check runs when a link arrives, when follow() changes the
 * portal and on each change of the followed portal. openAppLink() then does the navigation, and a
 * sentence it returns is shown by tell().
 */
#include "ui/root/link_opener.h"

#include "state/instance_channel.h"
#include "state/navigation.h"
#include "state/portal.h"
#include "ui/mosaic/channel_sheet.h"

#include "overlays/corvane_dialog.h"

#include <QFileOpenEvent>
#include <QWidget>

namespace corvane::ui {

namespace {

// The channel a link names: its id, else its number (a person may write channel/103).
api::Shared<care::Channel> linkedChannel(const state::Portal &portal, const QString &id)
{
    // The id wins over the number: for "103", a channel whose id is "103" is taken before one
    // numbered 103.
    if (api::Shared<care::Channel> channel = portal.channelById(id))
        return channel;
    bool isNumber = false;
    const int number = id.toInt(&isNumber);
    if (!isNumber)
        return nullptr;
    for (const api::Shared<care::Channel> &channel : portal.channels()) {
        // A channel without an id is passed over, because the sheet is opened by id. With a shared
        // number the first in the portal's order is taken.
        if (channel->number() == number && !channel->id().empty())
            return channel;
    }
    return nullptr;
}

} // namespace

QString openAppLink(QWidget *context, state::Portal *portal, state::Navigation *navigation,
                    const state::AppLink &link)
{
    // An empty text also means success to the caller, so a missing window or portal ends quietly,
    // without a dialog.
    if (!context || !portal || !navigation)
        return {};
    switch (link.kind) {
    case state::AppLink::Kind::Section:
        navigation->go(link.section, link.health);
        return {};
    case state::AppLink::Kind::Channel: {
        const api::Shared<care::Channel> channel = linkedChannel(*portal, link.id);
        if (!channel) {
            return QStringLiteral("There is no channel “%1” on your network. It may have been "
                                  "removed, or the link may be for another network.")
                .arg(link.id);
        }
        // The section changes first, then the sheet opens over it. The sheet gets the channel's
        // own id, as link.id may be just its number.
        navigation->go(state::Section::Mosaic);
        showChannelSheet(context, portal, navigation, QString::fromStdString(channel->id()));
        return {};
    }
    case state::AppLink::Kind::Ticket:
        // Checked before navigating, so a refused link leaves the person in the section they were
        // in.
        if (!portal->ticketById(link.id)) {
            return QStringLiteral("There is no ticket “%1” on your network. It may have been "
                                  "removed, or the link may be for another network.")
                .arg(link.id);
        }
        navigation->go(state::Section::Tickets, std::nullopt, link.id);
        return {};
    }
    return {};
}

LinkOpener::LinkOpener(QWidget *context, state::Navigation *navigation, QObject *parent)
    : QObject(parent)
    , _context(context)
    , _navigation(navigation)
{}

QWidget *LinkOpener::window() const
{
    return _context ? _context->window() : nullptr;
}

void LinkOpener::follow(state::Portal *portal)
{
    if (portal == _portal)
        return;
    // Without this the former portal's changes would go on calling openWaiting().
    if (_portal)
        disconnect(_portal, nullptr, this, nullptr);
    _portal = portal;
    if (portal)
        connect(portal, &state::Portal::changed, this, &LinkOpener::openWaiting);
    // The new portal may be loaded already, in which case no change need follow to release the
    // waiting link.
    openWaiting();
}

void LinkOpener::open(const QString &text)
{
    // Done before the text is looked at, so an empty or unreadable one still raises the window.
    toFront();
    if (text.isEmpty())
        return;
    const std::optional<state::AppLink> link = text
                                                       == QLatin1String(
                                                           state::InstanceServer::kUnreadable)
                                                   ? std::nullopt
                                                   : state::AppLink::parse(text);
    if (!link) {
        tell(state::unreadableLinkText());
        return;
    }
    open(*link);
}

void LinkOpener::open(const state::AppLink &link)
{
    toFront();
    _waiting = link; // a later link replaces one still waiting
    openWaiting();
}

void LinkOpener::openWaiting()
{
    // Before sign-in and while the first load runs, the link waits: whether its channel or
    // ticket exists is only known from a loaded portal.
    if (!_waiting || !_portal || !_portal->loaded() || _portal->disposed())
        return;
    // Cleared before opening, since navigation or a dialog can lead back here through the portal's
    // changed signal, and the link must not open twice.
    const state::AppLink link = *std::exchange(_waiting, std::nullopt);
    const QString refusal = openAppLink(_context, _portal, _navigation, link);
    if (!refusal.isEmpty())
        tell(refusal);
}

bool LinkOpener::eventFilter(QObject *watched, QEvent *event)
{
    // Works only for objects this filter is installed on. A URL of the app's scheme is consumed by
    // returning true; other schemes and events pass on as usual.
    if (event->type() == QEvent::FileOpen) {
        const QUrl url = static_cast<QFileOpenEvent *>(event)->url();
        if (url.scheme().compare(state::AppLink::scheme(), Qt::CaseInsensitive) == 0) {
            open(url.toString(QUrl::FullyEncoded));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void LinkOpener::toFront()
{
    QWidget *window = this->window();
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void LinkOpener::tell(const QString &sentence)
{
    // The dialog needs a live context, but refused is emitted either way.
    if (_context) {
        showCorvaneDialog<int>(_context, QStringLiteral("Can’t open this link"), sentence,
                               {{QStringLiteral("OK"), 0}});
    }
    emit refused(sentence);
}

} // namespace corvane::ui
