#include "state/instance_channel.h"

#include "state/app_link.h"
#include "state/timing.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_MACOS)
#include <unistd.h>
#endif

namespace corvane::state {

namespace {

const QString kSocketName = QStringLiteral("corvane-network.socket");
const QByteArray kOk = QByteArrayLiteral("ok\n");
const QByteArray kRefused = QByteArrayLiteral("refused\n");

// The socket file allows only this user; the peer's own user is checked as well, where the
// system tells it.
bool peerIsThisUser(const QLocalSocket *peer)
{
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
#elif defined(Q_OS_MACOS)
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(int(peer->socketDescriptor()), &uid, &gid) != 0)
        return false;
    return uid == getuid();
#else
    Q_UNUSED(peer);
    return true;
#endif
}

bool wellFormed(const QByteArray &line)
{
    if (line.isEmpty() || line == InstanceServer::kUnreadable)
        return true;
    // Links are printable ASCII; reading one as Latin-1 keeps every byte for the parser to judge.
    const bool printable = std::all_of(line.begin(), line.end(),
                                       [](char c) { return c > 0x20 && c < 0x7f; });
    return printable && AppLink::parse(QString::fromLatin1(line)).has_value();
}

} // namespace

const char *const InstanceServer::kUnreadable = "unreadable";

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent)
    , _server(new QLocalServer(this))
{
    // The socket file is made for this user alone (mode 0700).
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    _server->setMaxPendingConnections(4);
    connect(_server, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer()
{
    _server->close();
}

QString InstanceServer::defaultPath()
{
#if defined(Q_OS_MACOS)
    // $TMPDIR: a folder of this user's own.
    const QString folder = QDir::tempPath();
#else
    // $XDG_RUNTIME_DIR (Qt checks that it belongs to this user and is 0700).
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
    return QDir(folder).filePath(kSocketName);
}

bool InstanceServer::listen(const QString &path)
{
    // Asked first: with an access option Qt binds in a private folder and renames the socket into
    // place, which would take the name from a program that still answers there.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(int(kPeerTimeout.count() / 4)))
        return false;
    // Nobody answers: a file left by a program that ended without closing it, or none.
    QLocalServer::removeServer(path);
    return _server->listen(path);
}

QString InstanceServer::path() const
{
    return _server->fullServerName();
}

void InstanceServer::accept()
{
    while (QLocalSocket *peer = _server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        if (!peerIsThisUser(peer)) {
            qWarning("Refused a connection from another user to the program's socket");
            peer->abort();
            peer->deleteLater();
            continue;
        }
        // A peer that does not finish its line in time is let go.
        auto *timeout = new QTimer(peer);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, peer, [peer] {
            qWarning("Refused a message to the program's socket: it took too long");
            peer->abort();
            peer->deleteLater();
        });
        timeout->start(Timing::scaled(kPeerTimeout));
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { read(peer); });
        if (peer->bytesAvailable() > 0)
            read(peer);
    }
}

void InstanceServer::read(QLocalSocket *peer)
{
    if (peer->property("answered").toBool()) {
        peer->readAll(); // anything after the one line is dropped
        return;
    }
    // Never more than one message's worth is kept in memory.
    QByteArray buffer = peer->property("received").toByteArray();
    buffer += peer->read(kMaxMessage + 1 - buffer.size());
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0 && buffer.size() <= kMaxMessage) {
        peer->setProperty("received", buffer);
        return; // more is on its way
    }
    const QByteArray line = buffer.left(end);
    const bool ok = end >= 0 && end == buffer.size() - 1 && peer->bytesAvailable() == 0
                    && wellFormed(line);
    if (!ok)
        qWarning("Refused a message to the program's socket: not one well-formed link");
    answer(peer, ok);
    if (ok)
        emit activated(QString::fromLatin1(line));
}

void InstanceServer::answer(QLocalSocket *peer, bool ok)
{
    peer->setProperty("answered", true);
    if (auto *timeout = peer->findChild<QTimer *>())
        timeout->stop();
    peer->write(ok ? kOk : kRefused);
    peer->flush();
    peer->disconnectFromServer();
}

QByteArray handOffMessage(const QString &argument)
{
    if (argument.isEmpty())
        return {};
    if (AppLink::parse(argument))
        return argument.toLatin1();
    return QByteArray(InstanceServer::kUnreadable);
}

HandOff handOff(const QString &path, const QByteArray &message, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(timeout.count()))) {
        const auto error = socket.error();
        if (error == QLocalSocket::ServerNotFoundError
            || error == QLocalSocket::ConnectionRefusedError)
            return HandOff::NoneRunning;
        return HandOff::NoAnswer;
    }
    socket.write(message + '\n');
    socket.waitForBytesWritten(int(timeout.count()));
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < 16) {
        if (!socket.waitForReadyRead(int(timeout.count())))
            break;
        reply += socket.read(16 - reply.size());
    }
    if (reply == kOk)
        return HandOff::Taken;
    if (reply == kRefused)
        return HandOff::Refused;
    return HandOff::NoAnswer;
}

} // namespace corvane::state
