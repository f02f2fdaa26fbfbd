// Corvane Network: the program. Opens the one window, registers the native plug-ins the
// application library reaches over named channels, and hands over to the library.
#include "file_dialog_plugin.h"
#include "keychain_plugin.h"
#include "main_window.h"

#include "app_identity.h"
#include "app_main.h"
#include "state/instance_channel.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// --help and --version answer on standard output and end the program before the toolkit starts,
// so they work without a display. Every other argument is left to Qt (-platform and the like).
std::optional<int> answerInformationOptions(int argc, char **argv)
{
    const auto &identity = corvane::update::AppIdentity::current();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            const QString line = QStringLiteral("%1 %2 %3 (%4)\n")
                                     .arg(identity.displayName, identity.version, identity.stage)
                                     .arg(identity.build);
            std::fputs(line.toUtf8().constData(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            const QString text
                = QStringLiteral(
                      "Usage: %1 [options] [link]\n"
                      "%2: the channel line-up, the mosaic, the connection, figures, news and "
                      "tickets of your network.\n"
                      "\n"
                      "Options:\n"
                      "  -h, --help       Show this help and exit.\n"
                      "  -v, --version    Show the version and exit.\n"
                      "  -platform NAME   Use the display platform NAME (xcb, wayland, "
                      "offscreen).\n"
                      "\n"
                      "A link opens a ticket, a channel or a section, for example\n"
                      "corvane-network://ticket/T-1002, corvane-network://channel/103 or\n"
                      "corvane-network://section/news. When the program is running already, "
                      "its window\ncomes to the front and opens the link.\n")
                      .arg(QString::fromLocal8Bit(argv[0]), identity.displayName);
            std::fputs(text.toUtf8().constData(), stdout);
            return 0;
        }
    }
    return std::nullopt;
}

// The link on the command line: the first argument that is not an option. The toolkit has taken
// its own options out by now.
QString linkArgument(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(QLatin1Char('-')))
            return arguments[i];
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> exitCode = answerInformationOptions(argc, argv))
        return *exitCode;

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane Network"));
    QApplication::setApplicationVersion(corvane::update::AppIdentity::current().version);
    // Matches the installed desktop entry, so the desktop shows its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvane.corvane-network"));
    QApplication::setQuitOnLastWindowClosed(true); // closing the window ends the program

    // A program running already for this user takes the link and comes to the front; this one
    // ends before it shows anything.
    corvane::Launch launch;
    launch.link = linkArgument(QApplication::arguments());
    const QString socket = corvane::state::InstanceServer::defaultPath();
    switch (corvane::state::handOff(socket, corvane::state::handOffMessage(launch.link))) {
    case corvane::state::HandOff::Taken:
        return 0;
    case corvane::state::HandOff::Refused:
        std::fputs("Corvane Network is running already and refused the link.\n", stderr);
        return 1;
    case corvane::state::HandOff::NoAnswer:
        std::fputs("Corvane Network is running already but does not answer. Close it, or end it "
                   "if it does not respond, and start it again.\n",
                   stderr);
        return 1;
    case corvane::state::HandOff::NoneRunning:
        break;
    }
    corvane::state::InstanceServer instances;
    if (instances.listen(socket))
        launch.instances = &instances;
    else
        qWarning("Later starts cannot hand their links to this one: cannot listen at %s",
                 qUtf8Printable(socket));

    corvane::host::MainWindow window;

    // The file dialogs first, then the keychain, each under its own channel name.
    corvane::host::FileDialogPlugin files;
    corvane::host::FileDialogPlugin::registerWith(&files);
    corvane::host::KeychainPlugin keychain;
    corvane::host::KeychainPlugin::registerWith(&keychain);

    return corvane::runApp(application, &window, launch);
}
