/*
 * Shows the platform's open and save panels and hands back the chosen path, or an empty string
 * when nothing was chosen. Both calls block until the panel closes, attach it to the window that
 * is active at that moment and take their name filter from filterFor. registerWith puts the
 * plug-in under kName, where callers look it up.
 */
#include "file_dialog_plugin.h"

#include "state/keychain_channel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace corvane::host {

FileDialogPlugin::FileDialogPlugin(QObject *parent)
    : QObject(parent)
{}

void FileDialogPlugin::registerWith(FileDialogPlugin *plugin)
{
    state::PluginChannels::registerPlugin(QString(kName), plugin);
}

QString FileDialogPlugin::filterFor(const QStringList &extensions)
{
    // The panel matches the patterns inside the brackets: {"PNG", "jpg"} becomes "Images (*.png
    // *.jpg)".
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension.toLower());
    // Only a lone csv, in any letter case, is called a table; a lone "jpg" gives "JPG image
    // (*.jpg)".
    const bool table = extensions.size() == 1
                       && extensions.first().compare(QStringLiteral("csv"), Qt::CaseInsensitive)
                              == 0;
    const QString kind = table ? QStringLiteral("CSV table")
                         : extensions.size() == 1
                             ? extensions.first().toUpper() + QStringLiteral(" image")
                             : QStringLiteral("Images");
    return kind + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QString FileDialogPlugin::openFile(const QStringList &extensions) const
{
    // The platform's native panel (on macOS limited to the types of the filter).
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                        filterFor(extensions));
}

QString FileDialogPlugin::saveFile(const QString &suggestedName, const QStringList &extensions,
                                   const QString &defaultSuffix) const
{
    // Folder and name go in as one path, so the panel opens in the documents folder with the name
    // filled in.
    const QString start = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                              .filePath(suggestedName);
    QFileDialog dialog(QApplication::activeWindow(), QString(), start, filterFor(extensions));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile also accepts a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is added before the panel checks for an existing file, so it asks about the
    // name that will be written.
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace corvane::host
