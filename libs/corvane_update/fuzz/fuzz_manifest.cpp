// The manifest path with hostile bytes: the envelope as fetched, then the same bytes as a payload
// signed by a key the verifier trusts (so the payload steps and appEntry run), then decide.
#include "app_identity.h"
#include "manifest.h"

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>

using namespace corvane::update;

namespace {

struct Signer {
    EVP_PKEY *key = nullptr;
    QString publicKey;
    Signer()
    {
        unsigned char seed[32] = {7};
        key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed);
        unsigned char raw[32];
        size_t len = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &len);
        publicKey = QString::fromLatin1(QByteArray(reinterpret_cast<char *>(raw), 32).toBase64());
    }
    QByteArray sign(const QByteArray &message) const
    {
        unsigned char sig[64];
        size_t len = sizeof sig;
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char *>(message.constData()),
                       size_t(message.size()));
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<char *>(sig), 64);
    }
};

void readAndDecide(const ManifestVerifier &verifier, const QString &body)
{
    try {
        const Manifest manifest = verifier.verifyNow(body);
        const auto entry = manifest.appEntry();
        const UpdateDecision decision = decide(entry, manifest.seq % 20, std::nullopt);
        if (decision.need == UpdateNeed::Mandatory && decision.reason.isEmpty())
            __builtin_trap(); // a block always says why
        if (decision.release && decision.release->build <= AppIdentity::current().build)
            __builtin_trap(); // an older or equal build is never offered
    } catch (const ManifestException &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Signer signer;
    static const ManifestVerifier verifier({{QStringLiteral("apps-1"), signer.publicKey}});
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    readAndDecide(verifier, QString::fromUtf8(bytes));

    const QByteArray envelope = "{\"schema\":1,\"key_id\":\"apps-1\",\"payload\":\""
                                + bytes.toBase64() + "\",\"sig\":\"" + signer.sign(bytes).toBase64()
                                + "\"}";
    readAndDecide(verifier, QString::fromLatin1(envelope));
    return 0;
}
