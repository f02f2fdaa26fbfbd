#include "file_dialog_plugin.h"

#include "state/keychain_channel.h"

#include <QApplication>
#include <QFileDialog>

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
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension.toLower());
    const QString kind = extensions.size() == 1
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

} // namespace corvane::host
