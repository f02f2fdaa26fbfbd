#pragma once

#include "mac_tools.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include "fakes/test_certificates.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>

class QSslServer;
class QTcpSocket;

// An Ed25519 key made for one test run; signs manifests like the maker's key.
class TestSigningKey {
public:
    TestSigningKey();
    ~TestSigningKey();
    QString publicKeyBase64() const;
    QByteArray sign(const QByteArray &message) const;

private:
    void *_key; // EVP_PKEY
};

// The pieces of a manifest, signed at test time.
struct ManifestParts {
    static nlohmann::json entry(qint64 build, const QByteArray &zip, const QString &zipUrl,
                                const QString &notes = QStringLiteral("Faster start."));
    static nlohmann::json payload(qint64 seq, const nlohmann::json &apps);
    static QByteArray envelope(const QByteArray &payloadBytes, const TestSigningKey &key,
                               const QString &keyId = QStringLiteral("apps-1"));
    static QByteArray signedManifest(const nlohmann::json &payload, const TestSigningKey &key);
};

// The test run's certificate authority (fakes/test_certificates.h) as Qt's TLS settings.
QSslConfiguration serverConfiguration(const corvane::testing::TestCertificates &certificates);
QSslConfiguration clientConfiguration(const corvane::testing::TestCertificates &certificates);

// A small HTTPS store on 127.0.0.1: answers GET by path, counts requests, and can stall.
class HttpsStore : public QObject {
    Q_OBJECT
public:
    // Trickle: the head at once, then one byte of the body every 50 ms.
    enum class Mode { Normal, StallHead, StallBody, Trickle };
    struct Route {
        int status = 200;
        QByteArray body;
        Mode mode = Mode::Normal;
        QByteArray location; // sent as "Location" when not empty
    };

    explicit HttpsStore(const corvane::testing::TestCertificates &certificates,
                        QObject *parent = nullptr);
    ~HttpsStore() override;
    void setRoute(const QString &path, Route route) { _routes[path] = std::move(route); }
    void clear()
    {
        _routes.clear();
        _hits.clear();
    }
    int hits(const QString &path) const { return _hits.value(path); }
    QString url(const QString &path) const;

private:
    void serve(QTcpSocket *socket);

    std::unique_ptr<QSslServer> _server;
    QHash<QString, Route> _routes;
    QHash<QString, int> _hits;
};

// Stand-ins for the macOS tools, as shell scripts in one folder. Files in that folder steer
// them: "ditto.fail" or "codesign.fail" make that tool fail with the file's text on stderr.
class StandInTools {
public:
    StandInTools();
    const QString &dir() const { return _dir; }
    corvane::update::MacTools tools() const;
    QString recordingShell() const { return _dir + QStringLiteral("/record-sh"); }
    void failWith(const QString &tool, const QByteArray &stderrText) const;
    void clearFailures() const;
    QStringList openCalls() const;
    QString noSleepPath() const { return _dir + QStringLiteral("/nosleep"); }

private:
    QTemporaryDir _temp;
    QString _dir;
};

// A bundle folder with the Info.plist form the stand-in plutil reads (KEY=VALUE lines).
void makeBundle(const QString &path, const QString &bundleId, const QString &version);
// A tar archive (the stand-in ditto unpacks tar) holding the given folder's contents.
QByteArray makeArchive(const QString &contentsDir);
QString sha256Hex(const QByteArray &data);
