// The host's save dialog ("corvane/file-dialog"), answering every save with one path. Like the
// real one it may run an event loop of its own while it is open: `whileOpen` runs in it.
#pragma once

#include "state/keychain_channel.h"

#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace corvane::testing {

class SaveDialog : public QObject {
    Q_OBJECT
public:
    explicit SaveDialog(QString path)
        : _path(std::move(path))
    {
        state::PluginChannels::registerPlugin(QStringLiteral("corvane/file-dialog"), this);
    }
    ~SaveDialog() override
    {
        state::PluginChannels::registerPlugin(QStringLiteral("corvane/file-dialog"), nullptr);
    }
    Q_INVOKABLE QString saveFile(const QString &suggestedName, const QStringList &extensions,
                                 const QString &defaultSuffix)
    {
        asked << suggestedName;
        askedTypes << extensions;
        askedSuffixes << defaultSuffix;
        if (whileOpen) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [this, &loop] {
                whileOpen();
                loop.quit();
            });
            loop.exec();
        }
        return _path;
    }
    QStringList asked;
    QList<QStringList> askedTypes;
    QStringList askedSuffixes;
    std::function<void()> whileOpen;

private:
    QString _path;
};

} // namespace corvane::testing
