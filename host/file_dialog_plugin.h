#pragma once

#include <QObject>
#include <QStringList>

namespace corvane::host {

// The file-dialog channel's plug-in: the platform's own open panel for one existing file, and its
// save panel for a new one.
// The library reaches it by name:
//   QMetaObject::invokeMethod(PluginChannels::plugin(FileDialogPlugin::kName), "openFile",
//                             Q_RETURN_ARG(QString, path), Q_ARG(QStringList, {"png"}));
class FileDialogPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kName{"corvane/file-dialog"};

    explicit FileDialogPlugin(QObject *parent = nullptr);

    // Registers `plugin` under kName.
    static void registerWith(FileDialogPlugin *plugin);

    // One file, files only, limited to `extensions` ("png"); the chosen path, or empty when the
    // person cancels.
    Q_INVOKABLE QString openFile(const QStringList &extensions) const;
    // The save panel, suggesting `suggestedName`, limited to `extensions` ("csv"); a name typed
    // without it gets `defaultSuffix`, and the panel asks before replacing a file of that full
    // name. The chosen path, or empty when the person cancels.
    Q_INVOKABLE QString saveFile(const QString &suggestedName, const QStringList &extensions,
                                 const QString &defaultSuffix) const;
    // The dialog's name filter for `extensions`: "PNG image (*.png)", "CSV table (*.csv)".
    static QString filterFor(const QStringList &extensions);
};

} // namespace corvane::host
