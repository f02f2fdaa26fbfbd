/*
 * Turns the text of a signed update manifest into a choice for the running build: carry on, offer
 * an update or insist on one. ManifestVerifier checks the envelope and its Ed25519 signature, and
 * only then parses the signed bytes into a Manifest. Manifest::appEntry picks this application's
 * member out of it and reads it with the fromJson functions, which throw ManifestException when a
 * required field is absent or of the wrong type. decide then weighs that entry and the server's
 * hints against the build number from AppIdentity.
 */
#include "manifest.h"

#include "app_identity.h"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <memory>

#ifndef CORVANE_UPDATE_KEY_APPS_1
#define CORVANE_UPDATE_KEY_APPS_1 "REPLACE_WITH_APPS_1_ED25519_PUBLIC_KEY_BASE64"
#endif

namespace corvane::update {
namespace {

using nlohmann::json;

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// The pointer refers into object, so it is valid only while object lives unchanged. A JSON null
// that is present gives a non-null pointer, so callers test the type as well.
const json *member(const json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An integer as the JSON reader yields it: 10 is one, 10.0 and 1e1 are not. Unsigned values
// beyond the signed range are no build or sequence number either.
std::optional<qint64> integerOf(const json *value)
{
    if (!value)
        return std::nullopt;
    // Tested first because is_number_integer is true for unsigned values too, and the parser
    // stores non-negative literals as unsigned. 9223372036854775807 passes; one more gives none
    // instead of wrapping to a negative number.
    if (value->is_number_unsigned()) {
        const auto v = value->get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    return std::nullopt;
}

ManifestException missing(const char *key)
{
    return ManifestException(
        QStringLiteral("The manifest is missing \"%1\".").arg(QLatin1String(key)));
}

// A wrong type or an out-of-range value is reported as missing too. Zero and negative numbers
// pass, so a caller that needs a bound sets it, as Release::fromJson does for zip_size.
qint64 _int(const json &object, const char *key)
{
    if (const auto v = integerOf(member(object, key)))
        return *v;
    throw missing(key);
}

QString _str(const json &object, const char *key)
{
    const json *value = member(object, key);
    if (value && value->is_string() && !value->get_ref<const std::string &>().empty())
        return q(value->get_ref<const std::string &>());
    throw missing(key);
}

// Absent, null and any other type all read as an empty string, whereas _str throws for these and
// for an empty string.
QString _optStr(const json &object, const char *key)
{
    const json *value = member(object, key);
    if (value && value->is_string())
        return q(value->get_ref<const std::string &>());
    return {};
}

// "must equal 1": any JSON number with that value.
bool isOne(const json *value)
{
    if (!value || !value->is_number())
        return false;
    if (value->is_number_float())
        return value->get<double>() == 1.0;
    return integerOf(value) == 1;
}

bool ed25519Verify(const QByteArray &key, const QByteArray &signature, const QByteArray &message)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>
        pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char *>(key.constData()),
                                         size_t(key.size())),
             &EVP_PKEY_free);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument has to be null.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Only 1 means a valid signature. Errors can be negative, so a test for non-zero would accept
    // failures.
    return EVP_DigestVerify(ctx.get(),
                            reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size()))
           == 1;
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// Works on groups of four characters, each giving three bytes, less one for each '=' that ends the
// text. Empty text gives an empty array, not none; for key and signature the length checks in
// verifyNow turn that away.
std::optional<QByteArray> strictBase64Decode(const QByteArray &text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    for (qsizetype i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        // Only the last group may be padded. An '=' anywhere else, as in "A===" or "TQ=A", is left
        // to base64Value, which returns -1 for it.
        if (last)
            padding = (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=');
        int v[4] = {0, 0, 0, 0};
        for (int j = 0; j < 4 - padding; ++j) {
            v[j] = base64Value(text[i + j]);
            if (v[j] < 0)
                return std::nullopt;
        }
        // For "TQ==" the values 19 and 16 give 0x4D0000, so the one byte is 0x4D. "TR==" gives
        // 0x4D1000, whose low 16 bits are not zero, and is refused.
        const quint32 triple = (quint32(v[0]) << 18) | (quint32(v[1]) << 12) | (quint32(v[2]) << 6)
                               | quint32(v[3]);
        // Bits below the last character that no byte uses must be zero: one text per value.
        if ((padding == 1 && (triple & 0xFF)) || (padding == 2 && (triple & 0xFFFF)))
            return std::nullopt;
        out.append(char(triple >> 16));
        if (padding < 2)
            out.append(char((triple >> 8) & 0xFF));
        if (padding < 1)
            out.append(char(triple & 0xFF));
    }
    return out;
}

Release Release::fromJson(const json &object)
{
    Release r;
    // Lowered before the check, so upper-case digits are accepted and the stored hash has one
    // spelling.
    r.zipSha256 = _str(object, "zip_sha256").toLower();
    bool hex = r.zipSha256.size() == 64;
    for (const QChar c : std::as_const(r.zipSha256))
        hex = hex && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
    if (!hex)
        throw ManifestException(QStringLiteral("The release has no valid sha256."));
    r.zipSize = _int(object, "zip_size");
    if (r.zipSize < 1)
        throw ManifestException(QStringLiteral("The release has no valid size."));
    r.version = _str(object, "version");
    r.build = _int(object, "build");
    r.zipUrl = _str(object, "zip_url");
    r.notes = _optStr(object, "notes");
    _optStr(object, "published_at");
    _optStr(object, "published_by");
    return r;
}

// Only build is required, and without it the whole app entry fails, since AppEntry::fromJson lets
// the exception through. For an empty reason decide supplies its own wording.
MinimumBuild MinimumBuild::fromJson(const json &object)
{
    MinimumBuild m;
    m.build = _int(object, "build");
    _optStr(object, "set_by");
    _optStr(object, "approved_by");
    m.reason = _optStr(object, "reason");
    _optStr(object, "at");
    return m;
}

Withdrawn Withdrawn::fromJson(const json &object)
{
    Withdrawn w;
    w.build = _int(object, "build");
    _optStr(object, "by");
    _optStr(object, "approved_by");
    w.reason = _optStr(object, "reason");
    _optStr(object, "at");
    return w;
}

// Needs bundle_id and latest. A minimum that is no object, or a withdrawn that is no array, reads
// as absent. An object that is there has to be readable: one withdrawn element without a build
// fails the whole entry.
AppEntry AppEntry::fromJson(const json &object)
{
    const json *latest = member(object, "latest");
    if (!latest || !latest->is_object())
        throw ManifestException(QStringLiteral("The app has no latest release."));
    AppEntry e;
    _optStr(object, "name");
    e.bundleId = _str(object, "bundle_id");
    e.latest = Release::fromJson(*latest);
    if (const json *minimum = member(object, "minimum"); minimum && minimum->is_object())
        e.minimum = MinimumBuild::fromJson(*minimum);
    if (const json *withdrawn = member(object, "withdrawn"); withdrawn && withdrawn->is_array()) {
        for (const json &element : *withdrawn) {
            if (element.is_object())
                e.withdrawn.append(Withdrawn::fromJson(element));
        }
    }
    return e;
}

// Absent and null both mean no entry, which leaves decide with the server's hints alone. The entry
// is parsed anew on each call, so a malformed one throws here and not in verifyNow.
std::optional<AppEntry> Manifest::appEntry() const
{
    const std::string id = AppIdentity::current().appId.toStdString();
    const json *value = member(apps, id.c_str());
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_object())
        throw ManifestException(
            QStringLiteral("The entry for %1 is not readable.").arg(AppIdentity::current().appId));
    return AppEntry::fromJson(*value);
}

// The first reason found wins, in the order manifest minimum, withdrawal, server minimum, server
// refusal, and any of them makes the update mandatory. With build 10 running, latest 12 and
// minimum 11 give Mandatory with release 12; if 12 is also withdrawn, the need stays Mandatory but
// release is empty. Callers must not take Mandatory to mean that there is something to install.
UpdateDecision decide(const std::optional<AppEntry> &entry, std::optional<qint64> serverMinimum,
                      const std::optional<QString> &serverRefusal)
{
    const qint64 b = AppIdentity::current().build;
    UpdateDecision d;
    // A release the same manifest withdraws is never offered, not even to leave a blocked build.
    const auto withdrawn = [&](qint64 build) {
        // Dereferences entry without a test, so the condition below has to check entry before it
        // calls this.
        return std::any_of(entry->withdrawn.cbegin(), entry->withdrawn.cend(),
                           [build](const Withdrawn &w) { return w.build == build; });
    };
    if (entry && entry->latest.build > b && !withdrawn(entry->latest.build))
        d.release = entry->latest;

    std::optional<QString> reason;
    if (entry && entry->minimum && entry->minimum->build > b) {
        reason = !entry->minimum->reason.isEmpty()
                     ? entry->minimum->reason
                     : QStringLiteral("This version is no longer supported (build %1, minimum %2).")
                           .arg(b)
                           .arg(entry->minimum->build);
    }
    if (!reason && entry) {
        for (const Withdrawn &w : entry->withdrawn) {
            if (w.build == b) {
                reason = !w.reason.isEmpty()
                             ? w.reason
                             : QStringLiteral("This version (build %1) has been withdrawn.").arg(b);
                break;
            }
        }
    }
    if (!reason && serverMinimum && *serverMinimum > b)
        reason = QStringLiteral("The server requires build %1 or newer (this is build %2).")
                     .arg(*serverMinimum)
                     .arg(b);
    // Presence alone counts: an empty refusal still blocks this build and only changes the
    // message.
    if (!reason && serverRefusal)
        reason = !serverRefusal->isEmpty() ? *serverRefusal
                                           : QStringLiteral("The server refused this version.");

    if (reason) {
        d.need = UpdateNeed::Mandatory;
        d.reason = *reason;
    } else {
        d.need = d.release ? UpdateNeed::Optional : UpdateNeed::None;
    }
    return d;
}

// Must stay the same text as the fallback definition of CORVANE_UPDATE_KEY_APPS_1. verifyNow
// compares the trusted key with it before decoding; if the two differed, the user would see the
// base64 error instead.
const QString ManifestVerifier::kPlaceholderKey = QStringLiteral(
    "REPLACE_WITH_APPS_1_ED25519_PUBLIC_KEY_BASE64");

ManifestVerifier::ManifestVerifier(QMap<QString, QString> trustedKeys)
    : _trustedKeys(std::move(trustedKeys))
{}

QMap<QString, QString> ManifestVerifier::defaultTrustedKeys()
{
    // The key is a build setting (CORVANE_UPDATE_KEY_APPS_1); the placeholder refuses everything.
    return {{QStringLiteral("apps-1"), QStringLiteral(CORVANE_UPDATE_KEY_APPS_1)}};
}

// The order matters: the payload is not parsed until its signature has been checked. The signature
// covers the decoded payload bytes exactly as they came, so they must reach ed25519Verify without
// being parsed and written out again.
Manifest ManifestVerifier::verifyNow(const QString &body) const
{
    const json envelope = json::parse(body.toStdString(), nullptr, false);
    if (envelope.is_discarded())
        throw ManifestException(QStringLiteral("The update manifest is not valid JSON."));
    if (!envelope.is_object())
        throw ManifestException(QStringLiteral("The update manifest is not an object."));
    if (!isOne(member(envelope, "schema")))
        throw ManifestException(QStringLiteral("The update manifest has an unknown schema."));
    const json *keyId = member(envelope, "key_id");
    const json *payloadText = member(envelope, "payload");
    const json *sigText = member(envelope, "sig");
    if (!keyId || !keyId->is_string() || !payloadText || !payloadText->is_string() || !sigText
        || !sigText->is_string())
        throw ManifestException(QStringLiteral("The update manifest is incomplete."));

    const QString id = q(keyId->get_ref<const std::string &>());
    const auto trusted = _trustedKeys.constFind(id);
    if (trusted == _trustedKeys.constEnd())
        throw ManifestException(
            QStringLiteral("The update manifest is signed with an unknown key (%1).").arg(id));
    if (*trusted == kPlaceholderKey)
        throw ManifestException(QStringLiteral(
            "The update signing key is not configured in this build; updates are refused."));

    // Each decode runs only if the one before it worked, and the three share one message.
    // Characters of the key outside Latin-1 turn into '?', which the decoder refuses.
    const auto key = strictBase64Decode(trusted->toLatin1());
    const auto sig = key ? strictBase64Decode(
                         QByteArray::fromStdString(sigText->get_ref<const std::string &>()))
                         : std::nullopt;
    const auto payload = sig ? strictBase64Decode(
                             QByteArray::fromStdString(payloadText->get_ref<const std::string &>()))
                             : std::nullopt;
    if (!key || !sig || !payload)
        throw ManifestException(QStringLiteral("The update manifest is not valid base64."));
    if (key->size() != 32)
        throw ManifestException(QStringLiteral("The trusted key %1 is not 32 bytes.").arg(id));
    if (sig->size() != 64)
        throw ManifestException(QStringLiteral("The update signature has the wrong length."));
    if (!ed25519Verify(*key, *sig, *payload))
        throw ManifestException(
            QStringLiteral("The update manifest signature is wrong; it was not trusted."));

    // The JSON reader checks UTF-8 as it goes: invalid bytes are a parse error.
    const json inner = json::parse(payload->constBegin(), payload->constEnd(), nullptr, false);
    if (inner.is_discarded())
        throw ManifestException(QStringLiteral("The update payload is not valid JSON."));
    if (!inner.is_object())
        throw ManifestException(QStringLiteral("The update payload is not an object."));
    if (!isOne(member(inner, "schema")))
        throw ManifestException(QStringLiteral("The update payload has an unknown schema."));
    // Here 10.0 counts as missing, unlike schema, where 1.0 is accepted. The number is only read,
    // not compared with an earlier one.
    const auto seq = integerOf(member(inner, "seq"));
    const json *apps = member(inner, "apps");
    if (!seq || !apps || !apps->is_object())
        throw ManifestException(QStringLiteral("The update payload is incomplete."));
    _optStr(inner, "published_at");
    // apps points into inner, which ends with this call, so the Manifest takes a copy.
    return Manifest{*seq, *apps};
}

// A ManifestException is kept in the task and comes out where the task is awaited, not at the
// call.
QCoro::Task<Manifest> ManifestVerifier::verify(QString body) const
{
    // Small enough to check on the caller's path; awaited so callers need not care.
    co_return verifyNow(body);
}

} // namespace corvane::update
