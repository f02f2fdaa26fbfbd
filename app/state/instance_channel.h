// One program per person. The first launch listens on a local socket in the person's runtime
// folder; a later launch hands it what it was asked to open and ends, and the running window
// comes to the front instead.
//
// The exchange is one line each way. The later launch sends an empty line (just come to the
// front), a link (AppLink), or "unreadable" (it was given a link it could not read; the running
// window says so). The first answers "ok" or "refused". Anything else, a longer message, a second
// line or a peer too slow to finish is refused and changes nothing.
#pragma once

#include "state/app_link.h"

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace corvane::state {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxMessage = AppLink::kMaxLength + 1; // one link and "\n"
    static constexpr std::chrono::milliseconds kPeerTimeout{2000};
    static const char *const kUnreadable;

    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;

    // Listens at `path`, a socket only this user may open. A socket left by a program that ended
    // without closing it is replaced; false when another program answers there (or the folder
    // cannot hold a socket). Two programs started at the same instant may both listen; the later
    // one then holds the name.
    bool listen(const QString &path);
    QString path() const;

    // The socket's place: the runtime folder ($XDG_RUNTIME_DIR on Linux, the per-user temporary
    // folder on macOS).
    static QString defaultPath();

signals:
    // A later launch asked the window to come to the front and, unless `link` is empty, to open
    // it ("unreadable" for a link it could not read).
    void activated(const QString &link);

private:
    void accept();
    void read(QLocalSocket *peer);
    static void answer(QLocalSocket *peer, bool ok);

    QLocalServer *_server;
};

enum class HandOff {
    Taken,       // a running program took it; this launch ends
    NoneRunning, // nobody listens: this launch is the first
    Refused,     // the running program refused the message
    NoAnswer,    // something listens but did not answer in time
};

// What a later launch sends for its command-line argument: "" for none, the link when it reads
// as one, else InstanceServer::kUnreadable.
QByteArray handOffMessage(const QString &argument);
// Connects to `path` and hands over `message` (handOffMessage); waits at most `timeout` for each
// step. Blocking: it runs before the window exists.
HandOff handOff(const QString &path, const QByteArray &message,
                std::chrono::milliseconds timeout = InstanceServer::kPeerTimeout);

} // namespace corvane::state
