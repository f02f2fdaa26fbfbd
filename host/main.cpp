// Corvane Network: the program. Opens the one window, registers the native plug-ins the
// application library reaches over named channels, and hands over to the library.
#include "file_dialog_plugin.h"
#include "keychain_plugin.h"
#include "main_window.h"

#include "app_identity.h"
#include "app_main.h"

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
                      "Usage: %1 [options]\n"
                      "%2: the channel line-up, the mosaic, the connection, figures, news and "
                      "tickets of your network.\n"
                      "\n"
                      "Options:\n"
                      "  -h, --help       Show this help and exit.\n"
                      "  -v, --version    Show the version and exit.\n"
                      "  -platform NAME   Use the display platform NAME (xcb, wayland, "
                      "offscreen).\n")
                      .arg(QString::fromLocal8Bit(argv[0]), identity.displayName);
            std::fputs(text.toUtf8().constData(), stdout);
            return 0;
        }
    }
    return std::nullopt;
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

    corvane::host::MainWindow window;

    // The file dialogs first, then the keychain, each under its own channel name.
    corvane::host::FileDialogPlugin files;
    corvane::host::FileDialogPlugin::registerWith(&files);
    corvane::host::KeychainPlugin keychain;
    corvane::host::KeychainPlugin::registerWith(&keychain);

    return corvane::runApp(application, &window);
}
