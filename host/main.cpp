// Corvane Network: the program. Opens the one window, registers the native plug-ins the
// application library reaches over named channels, and hands over to the library.
#include "file_dialog_plugin.h"
#include "keychain_plugin.h"
#include "main_window.h"

#include "app_main.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane Network"));
    QApplication::setQuitOnLastWindowClosed(true); // closing the window ends the program

    corvane::host::MainWindow window;

    // The file dialogs first, then the keychain, each under its own channel name.
    corvane::host::FileDialogPlugin files;
    corvane::host::FileDialogPlugin::registerWith(&files);
    corvane::host::KeychainPlugin keychain;
    corvane::host::KeychainPlugin::registerWith(&keychain);

    return corvane::runApp(application, &window);
}
