#pragma once

#include "update_errors.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace corvane::update {

// The newest build of this application ("latest").
struct Release {
    QString version;
    qint64 build = 0;
    QString zipUrl;
    QString zipSha256; // 64 lower-case hexadecimal digits
    qint64 zipSize = 0;
    QString notes;

    static Release fromJson(const nlohmann::json &object);
    bool operator==(const Release &) const = default;
};

// The oldest build that may still be used ("minimum").
struct MinimumBuild {
    qint64 build = 0;
    QString reason;

    static MinimumBuild fromJson(const nlohmann::json &object);
};

// A build that must no longer be used (an element of "withdrawn").
struct Withdrawn {
    qint64 build = 0;
    QString reason;

    static Withdrawn fromJson(const nlohmann::json &object);
};

// This application's member of the manifest's "apps".
struct AppEntry {
    QString bundleId;
    Release latest;
    std::optional<MinimumBuild> minimum;
    QList<Withdrawn> withdrawn;

    static AppEntry fromJson(const nlohmann::json &object);
};

// A verified manifest. Entries are read only when asked for, so a malformed entry of another
// application never fails this one.
struct Manifest {
    qint64 seq = 0;
    nlohmann::json apps;

    // Entry of the running application, or none when the manifest has no entry for it.
    std::optional<AppEntry> appEntry() const;
};

enum class UpdateNeed { None, Optional, Mandatory };

struct UpdateDecision {
    UpdateNeed need = UpdateNeed::None;
    QString reason;                 // empty unless mandatory
    std::optional<Release> release; // what an update would install
};

// Pure: the decision from the manifest entry and the services' hints. B is the running build.
UpdateDecision decide(const std::optional<AppEntry> &entry, std::optional<qint64> serverMinimum,
                      const std::optional<QString> &serverRefusal);

// Checks the signed envelope and reads the payload.
class ManifestVerifier {
public:
    static const QString kPlaceholderKey;

    // Key id -> Ed25519 public key in base64. The default table holds "apps-1" from the build.
    ManifestVerifier()
        : ManifestVerifier(defaultTrustedKeys())
    {}
    explicit ManifestVerifier(QMap<QString, QString> trustedKeys);
    static QMap<QString, QString> defaultTrustedKeys();

    // Throws ManifestException with the message of the first step that fails.
    Manifest verifyNow(const QString &body) const;
    QCoro::Task<Manifest> verify(QString body) const;

private:
    QMap<QString, QString> _trustedKeys;
};

// Standard base64 with padding and nothing else; none for anything else.
std::optional<QByteArray> strictBase64Decode(const QByteArray &text);

} // namespace corvane::update
