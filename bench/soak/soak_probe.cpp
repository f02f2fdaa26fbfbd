// The program's own start-up (host/main.cpp's window, plug-ins and runApp) signed in with the
// development identity against a development server on PORT, for bench/soak/run.sh:
//   soak_probe PORT CHANNEL[,CHANNEL...] TICKET[,TICKET...]
// Prints a line whenever what it shows of these records changed:
//   shown <rss_kb> <channel>=<health as its mosaic tile tells it> ... <ticket>=<state> ... stale=<0|1>
// The channels' health is read from their tiles' accessible descriptions (what a screen reader
// says), the tickets' states and the connection's staleness from the portal the pages show.
// Runs until killed.
#include "file_dialog_plugin.h"
#include "keychain_plugin.h"
#include "main_window.h"

#include "app_main.h"
#include "state/portal.h" // before the controller, whose inline portal() needs it whole
#include "state/session_controller.h"
#include "ui/root/network_app.h"

#include "common/process_memory.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

namespace care = corvane::care::v1;

class Driver : public QObject {
public:
    Driver(QWidget *window, int port, QStringList channels, QStringList tickets)
        : _window(window)
        , _port(port)
        , _channels(std::move(channels))
        , _tickets(std::move(tickets))
    {
        connect(&_tick, &QTimer::timeout, this, [this] { step(); });
        _tick.start(50);
    }

private:
    void step()
    {
        auto *root = _window->findChild<corvane::ui::NetworkApp *>();
        if (!root)
            return;
        if (!_signedIn) {
            QWidget *login = root->screen();
            if (!login || login->objectName() != QLatin1String("login-screen")
                || !login->isVisible())
                return;
            corvane::api::Endpoint endpoint = root->session()->endpoint();
            endpoint.port = _port;
            root->session()->setEndpoint(endpoint);
            auto *submit = login->findChild<QAbstractButton *>(QStringLiteral("login-submit"));
            if (!submit) {
                std::fprintf(stderr, "soak_probe: no sign-in button\n");
                std::_Exit(1);
            }
            submit->click();
            _signedIn = true;
            return;
        }
        corvane::state::Portal *portal = root->session()->portal();
        if (!portal || !portal->loaded())
            return;
        const QString now = shown(portal);
        if (now != _last) {
            _last = now;
            std::printf("shown %ld %s\n", corvane::bench::processMemoryKb("VmRSS"), qPrintable(now));
            std::fflush(stdout);
        }
    }

    QString shown(corvane::state::Portal *portal) const
    {
        QStringList parts;
        for (const QString &id : _channels) {
            QString told = QStringLiteral("absent");
            for (QWidget *tile : _window->findChildren<QWidget *>(QStringLiteral("tile-") + id)) {
                if (tile->isVisible())
                    told = tile->accessibleDescription().section(QStringLiteral(", "), 0, 0);
            }
            parts.append(id + QLatin1Char('=') + told.replace(QLatin1Char(' '), QLatin1Char('-')));
        }
        for (const QString &id : _tickets) {
            const auto ticket = portal->ticketById(id);
            parts.append(id + QLatin1Char('=')
                         + (ticket ? QString::fromStdString(care::TicketState_Name(ticket->state()))
                                   : QStringLiteral("absent")));
        }
        const auto &connection = portal->connection();
        parts.append(QStringLiteral("stale=")
                     + (connection && connection->stale() ? QLatin1Char('1') : QLatin1Char('0')));
        return parts.join(QLatin1Char(' '));
    }

    QWidget *_window;
    int _port;
    QStringList _channels;
    QStringList _tickets;
    QTimer _tick;
    bool _signedIn = false;
    QString _last;
};

} // namespace

int main(int argc, char **argv)
{
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    if (port <= 0 || argc < 4) {
        std::fprintf(stderr, "usage: soak_probe PORT CHANNEL[,CHANNEL...] TICKET[,TICKET...]\n");
        return 2;
    }
    const QStringList channels = QString::fromLatin1(argv[2]).split(QLatin1Char(','));
    const QStringList tickets = QString::fromLatin1(argv[3]).split(QLatin1Char(','));

    // As host/main.cpp does.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane Network"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvane.corvane-network"));
    corvane::host::MainWindow window;
    corvane::host::FileDialogPlugin files;
    corvane::host::FileDialogPlugin::registerWith(&files);
    corvane::host::KeychainPlugin keychain;
    corvane::host::KeychainPlugin::registerWith(&keychain);

    Driver driver(&window, port, channels, tickets);
    return corvane::runApp(application, &window);
}
