/*
 * Fakes both ends of an app update for tests: a signed manifest served over local HTTPS, and shell
 * scripts in place of the macOS tools that would unpack, check and open the result. The manifest
 * builders nest, with an app entry going into a payload whose serialized bytes are signed and
 * wrapped in an envelope. The server looks up each requested path in its routes, counts the hit,
 * then answers in full, slowly, partly or not at all. The scripts share one temporary folder with
 * the tests, where marker files switch failures on and log files record arguments. Fake bundles,
 * archives and scripts agree on simplified formats, so they must change together.
 */
#include "test_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/evp.h>

using nlohmann::json;

// Generates a fresh key pair for each object, so a signature made by one instance does not verify
// against the public key of another.
TestSigningKey::TestSigningKey()
    : _key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{}

TestSigningKey::~TestSigningKey()
{
    EVP_PKEY_free(static_cast<EVP_PKEY *>(_key));
}

QString TestSigningKey::publicKeyBase64() const
{
    // A raw Ed25519 public key is 32 bytes; len goes in as the buffer size and comes back as the
    // length written.
    unsigned char raw[32];
    size_t len = sizeof raw;
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY *>(_key), raw, &len);
    return QString::fromLatin1(QByteArray(reinterpret_cast<char *>(raw), qsizetype(len)).toBase64());
}

QByteArray TestSigningKey::sign(const QByteArray &message) const
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    size_t len = sizeof sig;
    // Ed25519 hashes internally, so the digest argument must stay null, and the whole message has
    // to go through the one-shot EVP_DigestSign rather than update calls.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY *>(_key));
    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char *>(message.constData()),
                   size_t(message.size()));
    EVP_MD_CTX_free(ctx);
    return QByteArray(reinterpret_cast<char *>(sig), qsizetype(len));
}

json ManifestParts::entry(qint64 build, const QByteArray &zip, const QString &zipUrl,
                          const QString &notes)
{
    // The patch number is the build less 10, so build 12 becomes version 1.0.2. Hash and size are
    // computed from the zip bytes passed in, so a test that wants a mismatch has to alter the
    // returned object.
    return json{{"name", "Corvane Network"},
                {"bundle_id", "com.corvane.corvane-network"},
                {"latest",
                 {{"version", QStringLiteral("1.0.%1").arg(build - 10).toStdString()},
                  {"build", build},
                  {"zip_url", zipUrl.toStdString()},
                  {"zip_sha256", sha256Hex(zip).toStdString()},
                  {"zip_size", zip.size()},
                  {"notes", notes.toStdString()}}}};
}

json ManifestParts::payload(qint64 seq, const json &apps)
{
    return json{{"schema", 1},
                {"seq", seq},
                {"published_at", "2026-01-01T00:00:00Z"},
                {"apps", apps}};
}

QByteArray ManifestParts::envelope(const QByteArray &payloadBytes, const TestSigningKey &key,
                                   const QString &keyId)
{
    // The signature covers the decoded payload bytes, not their base64 text. The bytes are taken
    // as they are, so a payload that isn't valid JSON can still be correctly signed.
    const json envelope{{"schema", 1},
                        {"key_id", keyId.toStdString()},
                        {"payload", payloadBytes.toBase64().toStdString()},
                        {"sig", key.sign(payloadBytes).toBase64().toStdString()}};
    return QByteArray::fromStdString(envelope.dump());
}

QByteArray ManifestParts::signedManifest(const json &payload, const TestSigningKey &key)
{
    // Serializes once, so the bytes signed and the bytes embedded are identical.
    return envelope(QByteArray::fromStdString(payload.dump()), key);
}

QSslConfiguration serverConfiguration(const corvane::testing::TestCertificates &certificates)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // The server's own certificate must come first, followed by the CA that issued it.
    config.setLocalCertificateChain(
        {QSslCertificate(certificates.cert()), QSslCertificate(certificates.caPem)});
    config.setPrivateKey(QSslKey(certificates.key(), QSsl::Ec));
    // Clients are not asked for a certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

QSslConfiguration clientConfiguration(const corvane::testing::TestCertificates &certificates)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration(); // system roots too
    config.addCaCertificate(QSslCertificate(certificates.caPem));
    return config;
}

HttpsStore::HttpsStore(const corvane::testing::TestCertificates &certificates, QObject *parent)
    : QObject(parent)
    , _server(std::make_unique<QSslServer>())
{
    _server->setSslConfiguration(serverConfiguration(certificates));
    _server->setHandshakeTimeout(5000);
    connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = _server->nextPendingConnection())
            serve(socket);
    });
    // Port 0 lets the system pick a free port, which url() then reads back, so parallel test runs
    // don't collide.
    _server->listen(QHostAddress::LocalHost, 0);
}

HttpsStore::~HttpsStore() = default;

QString HttpsStore::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(_server->serverPort()).arg(path);
}

void HttpsStore::serve(QTcpSocket *socket)
{
    // Ties the socket to the store, so a connection left stalled on purpose is still cleaned up at
    // the end.
    socket->setParent(this);
    // Shared because the handler outlives this call and a request may arrive in several pieces.
    auto buffer = std::make_shared<QByteArray>();
    const auto onData = [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (!buffer->contains("\r\n\r\n"))
            return;
        // For "GET /a HTTP/1.1" the split gives "/a" at index 1. A line without a space yields an
        // empty path.
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        buffer->clear();
        const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1])
                                                    : QString();
        // Counted before the route lookup, so stalled and unknown paths register as hits too.
        ++_hits[path];
        const Route route = _routes.value(path, Route{404, "not here"});
        if (route.mode == Mode::StallHead)
            return; // never answers; the socket dies with the store
        // Content-Length always states the full body size, which is how a client can tell that a
        // StallBody answer is incomplete.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status)
                          + " X\r\nContent-Type: application/octet-stream\r\n"
                            "Content-Length: "
                          + QByteArray::number(route.body.size()) + "\r\nConnection: close\r\n"
                          + (route.location.isEmpty() ? QByteArray()
                                                      : "Location: " + route.location + "\r\n")
                          + "\r\n";
        if (route.mode == Mode::Trickle) {
            socket->write(head);
            auto *pace = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(0);
            // Sends one byte per 50 ms tick and closes on the tick after the last, so a 100-byte
            // body takes about five seconds. The timer belongs to the socket and stops with it if
            // the client leaves early.
            connect(pace, &QTimer::timeout, socket, [socket, pace, sent, body = route.body] {
                if (*sent >= body.size()) {
                    pace->stop();
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(body.mid((*sent)++, 1));
            });
            pace->start(50);
            return;
        }
        if (route.mode == Mode::StallBody) {
            // Sends the head and half the body, rounded down (2 of 5 bytes), then leaves the
            // connection open.
            socket->write(head + route.body.left(route.body.size() / 2));
            return;
        }
        socket->write(head + route.body);
        // Closes only once the write buffer has drained; the close tells the client that the
        // answer is over.
        connect(socket, &QIODevice::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        });
    };
    connect(socket, &QIODevice::readyRead, this, onData);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // Data that arrived before the handler was connected may raise no further readyRead, so it is
    // handled here.
    if (socket->bytesAvailable())
        onData();
}

namespace {
// The execute bit is needed because the scripts are started by path, like the real tools.
void writeScript(const QString &path, const QByteArray &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\n" + text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

// _dir is read from _temp, so _temp has to be initialized first.
StandInTools::StandInTools()
    : _dir(_temp.path())
{
    const QByteArray d = QFile::encodeName(_dir);
    // The quotes keep a folder path containing spaces as one word in the scripts.
    const QByteArray q = "'" + d + "'";
    // With -x it unpacks archive $3 into folder $4 using tar; otherwise it copies $1 to $2. Each
    // has its own marker, so unpacking can succeed while the later copy fails.
    writeScript(_dir + QStringLiteral("/ditto"), "if [ \"$1\" = -x ]; then\n"
                                                 "  if [ -f "
                                                     + q + "/ditto.fail ]; then cat " + q
                                                     + "/ditto.fail >&2; exit 1; fi\n"
                                                       "  exec tar -xf \"$3\" -C \"$4\"\n"
                                                       "fi\n"
                                                       "if [ -f "
                                                     + q
                                                     + "/ditto-copy.fail ]; then exit 1; fi\n"
                                                       "exec cp -R \"$1\" \"$2\"\n");
    writeScript(_dir + QStringLiteral("/xattr"), "exit 0\n");
    writeScript(_dir + QStringLiteral("/codesign"),
                "if [ -f " + q + "/codesign.fail ]; then cat " + q
                    + "/codesign.fail >&2; exit 1; fi\nexit 0\n");
    // plutil -extract KEY raw -o - FILE, over KEY=VALUE lines
    writeScript(_dir + QStringLiteral("/plutil"),
                "line=$(grep \"^$2=\" \"$6\") || exit 1\nprintf '%s\\n' \"${line#*=}\"\n");
    // Appends, so arguments from successive calls pile up, while record-sh below overwrites and
    // keeps only its latest call.
    writeScript(_dir + QStringLiteral("/open"), "printf '%s\\n' \"$@\" >> " + q + "/open.calls\n");
    writeScript(_dir + QStringLiteral("/record-sh"), "printf '%s\\n' \"$@\" > " + q + "/sh.args\n");
    QDir().mkpath(_dir + QStringLiteral("/nosleep"));
    // With this folder first in PATH, a script's sleep returns at once.
    writeScript(_dir + QStringLiteral("/nosleep/sleep"), "exit 0\n");
}

corvane::update::MacTools StandInTools::tools() const
{
    corvane::update::MacTools t;
    t.ditto = _dir + QStringLiteral("/ditto");
    t.xattr = _dir + QStringLiteral("/xattr");
    t.codesign = _dir + QStringLiteral("/codesign");
    t.plutil = _dir + QStringLiteral("/plutil");
    t.open = _dir + QStringLiteral("/open");
    return t; // chmod and sh are the real ones
}

// The marker stays in force until clearFailures(). Only scripts that look for one react: "ditto",
// "ditto-copy" and "codesign". The copy case fails without printing the text.
void StandInTools::failWith(const QString &tool, const QByteArray &stderrText) const
{
    QFile f(_dir + QStringLiteral("/") + tool + QStringLiteral(".fail"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(stderrText);
}

void StandInTools::clearFailures() const
{
    // The logs go as well, so openCalls() starts again from empty.
    for (const char *name :
         {"ditto.fail", "ditto-copy.fail", "codesign.fail", "open.calls", "sh.args"})
        QFile::remove(_dir + QStringLiteral("/") + QLatin1String(name));
}

// Gives one entry per argument, not per call: a call with two arguments adds two entries. No log
// yet means an empty list.
QStringList StandInTools::openCalls() const
{
    QFile f(_dir + QStringLiteral("/open.calls"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void makeBundle(const QString &path, const QString &bundleId, const QString &version)
{
    QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
    QFile f(path + QStringLiteral("/Contents/Info.plist"));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Plain KEY=VALUE lines, not a real property list, because the plutil script finds a value by
    // searching for "KEY=" at the start of a line.
    f.write(QStringLiteral("CFBundleIdentifier=%1\nCFBundleVersion=%2\n")
                .arg(bundleId, version)
                .toUtf8());
}

QByteArray makeArchive(const QString &contentsDir)
{
    QProcess tar;
    // Archiving "." from inside the folder keeps its own name out of the entries, so unpacking
    // puts the contents directly in the target. The result is a tar, as the ditto script expects,
    // even where callers call it a zip.
    tar.start(QStringLiteral("tar"), {QStringLiteral("-cf"), QStringLiteral("-"),
                                      QStringLiteral("-C"), contentsDir, QStringLiteral(".")});
    tar.waitForFinished(30000);
    return tar.readAllStandardOutput();
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}
