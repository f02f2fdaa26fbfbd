/*
 * Shows notices on the desktop through one of three interchangeable services and turns a click on
 * one into an opened link. createDesktopNoticeService() tests the session bus first, then the
 * tray, and falls back to a service that drops what it is given. DesktopNotices ties the chosen
 * service to a portal: follow() builds a Notifier for it, and the service's clicked signal comes
 * back to open(), which hands the notice's link to the LinkOpener. The links and the service are
 * held as guarded pointers, so either may be destroyed first.
 */
#include "ui/root/desktop_notices.h"

#include "state/portal.h"
#include "ui/root/link_opener.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

namespace corvane::ui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The same key is offered by show() and compared in onAction(), so both must use this constant.
const QString kDefaultAction = QStringLiteral("default");

// The freedesktop notification service. Each notice carries a default action, which servers
// invoke when the notice is clicked; bodies are escaped, since servers may read markup there.
class FreedesktopNotices : public state::NoticeService {
    Q_OBJECT
public:
    explicit FreedesktopNotices(QObject *parent)
        : state::NoticeService(parent)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // QtDBus matches these signals to slots by signature text, so the parameter types in
        // SLOT() must stay equal to those of onAction() and onClosed().
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(onAction(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(onClosed(uint, uint)));
    }

    static bool available()
    {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface())
            return false;
        // A service that is not running yet still counts when the bus can start it on the first
        // call.
        return bus.interface()->isServiceRegistered(kService).value()
               || bus.interface()->activatableServiceNames().value().contains(kService);
    }

    void show(const state::Notice &notice) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                           QStringLiteral("Notify"));
        // The desktop entry's name without ".desktop", so the server shows the app's name and icon.
        const QVariantMap hints{
            {QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName()}};
        // The order and exact types matter, since the D-Bus signature is built from them: uint(0)
        // replaces no earlier notice, the empty string names no icon, and int(-1) leaves the
        // display time to the server.
        call << QCoreApplication::applicationName() << uint(0) << QString() << notice.title
             << notice.body.toHtmlEscaped() << QStringList{kDefaultAction, QStringLiteral("Open")}
             << hints << int(-1);
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call),
                                                    this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, notice](QDBusPendingCallWatcher *finished) {
                    // The server picks the id, so a notice can be matched to a click only once
                    // this reply is in. A failed call records nothing.
                    const QDBusPendingReply<uint> reply = *finished;
                    if (!reply.isError())
                        _shown.insert(reply.value(), notice);
                    finished->deleteLater();
                });
    }

private slots:
    void onAction(uint id, const QString &action)
    {
        if (!_shown.contains(id))
            return;
        // Taken out before the signal goes out, so a further action or the closing signal for the
        // same id finds nothing and one notice is reported clicked at most once.
        const state::Notice notice = _shown.take(id);
        if (action == kDefaultAction)
            emit clicked(notice);
    }
    void onClosed(uint id, uint) { _shown.remove(id); }

private:
    QHash<uint, state::Notice> _shown;
};

// The system tray's messages: the icon shows while there is something to click.
class TrayNotices : public state::NoticeService {
    Q_OBJECT
public:
    explicit TrayNotices(QObject *parent)
        : state::NoticeService(parent)
        , _tray(new QSystemTrayIcon(this))
    {
        const QIcon icon = QApplication::windowIcon();
        _tray->setIcon(icon.isNull()
                           ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)
                           : icon);
        _tray->setToolTip(QCoreApplication::applicationName());
        connect(_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            // Hidden first, so the icon is already gone while the receivers of clicked run.
            _tray->hide();
            emit clicked(_last);
        });
    }

    static bool available()
    {
        return QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages();
    }

    void show(const state::Notice &notice) override
    {
        // messageClicked carries no id, so only the latest notice is kept for the click to report.
        _last = notice;
        // The icon has to be visible before a message can be shown from it.
        _tray->show();
        _tray->showMessage(notice.title, notice.body, QSystemTrayIcon::Warning);
    }

private:
    QSystemTrayIcon *_tray;
    state::Notice _last;
};

// No service on this desktop: notices go nowhere, quietly.
class NoNotices : public state::NoticeService {
public:
    using state::NoticeService::NoticeService;
    void show(const state::Notice &) override {}
};

} // namespace

state::NoticeService *createDesktopNoticeService(QObject *parent)
{
    if (FreedesktopNotices::available())
        return new FreedesktopNotices(parent);
    if (TrayNotices::available())
        return new TrayNotices(parent);
    return new NoNotices(parent);
}

DesktopNotices::DesktopNotices(LinkOpener *links, state::NoticeService *service, QObject *parent)
    : QObject(parent)
    , _links(links)
    , _service(service)
{
    if (service)
        connect(service, &state::NoticeService::clicked, this, &DesktopNotices::open);
}

void DesktopNotices::follow(state::Portal *portal)
{
    // Following the same portal again keeps its running Notifier; one that has gone is built anew.
    if (portal == _portal && (_notifier || !portal))
        return;
    // The old Notifier goes before the new one is made, so two never feed the service at once.
    delete _notifier;
    _portal = portal;
    if (portal) {
        _notifier = new state::Notifier(
            portal, _service,
            [links = _links] {
                // Evaluated at each call, not when the Notifier is made; with the opener or its
                // window gone the answer is false.
                QWidget *window = links ? links->window() : nullptr;
                return window && window->isActiveWindow();
            },
            this);
    }
}

void DesktopNotices::open(const state::Notice &notice)
{
    if (_links)
        _links->open(notice.link());
}

} // namespace corvane::ui

#include "desktop_notices.moc"
