/*
 * Wraps libsodium for the release key: detached Ed25519 signing and checking, key generation, hex
 * key parsing and a streaming SHA-256. Each call that signs or verifies first asks sodiumReady,
 * which runs sodium_init once per process. verifyRelease chains parseRelease and verifyUpdate over
 * the rebuilt signed text, and signRelease signs that same text, so a file it writes passes
 * verifyRelease with the matching public key.
 */
#include "launcher/update_signature.h"

#include <sodium.h>

namespace kelvarn::launcher {

namespace {
// These tie the header's sizes to libsodium's, so a mismatch fails the build instead of over- or
// under-reading a buffer.
static_assert(kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(kSecretKeyBytes == crypto_sign_SECRETKEYBYTES);
static_assert(kSignatureBytes == crypto_sign_BYTES);
static_assert(kDigestBytes == crypto_hash_sha256_BYTES);

bool sodiumReady() {
    // sodium_init is safe to call repeatedly; 1 means it was already done.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const unsigned char* bytes(QByteArrayView a) {
    return reinterpret_cast<const unsigned char*>(a.data());
}
} // namespace

std::optional<QByteArray> parseKeyHex(const QString& hex, int size) {
    const QByteArray text = hex.trimmed().toLatin1();
    // Exactly two digits per byte; unlike the release file, uppercase digits are accepted here.
    if (text.size() != size * 2)
        return std::nullopt;
    for (char c : text) {
        const bool digit =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit)
            return std::nullopt;
    }
    return QByteArray::fromHex(text);
}

bool verifyUpdate(const QByteArray& program, const QByteArray& signature,
                  const QByteArray& publicKey) {
    // Sizes are checked first because libsodium reads fixed-length buffers through the raw
    // pointers.
    if (!sodiumReady() || signature.size() != kSignatureBytes ||
        publicKey.size() != kPublicKeyBytes)
        return false;
    return crypto_sign_verify_detached(bytes(signature), bytes(program),
                                       static_cast<unsigned long long>(program.size()),
                                       bytes(publicKey)) == 0;
}

std::optional<ReleaseStatement> verifyRelease(QByteArrayView file, const QByteArray& publicKey) {
    const auto release = parseRelease(file);
    if (!release || !verifyUpdate(release->signedText, release->signature, publicKey))
        return std::nullopt;
    return release->statement;
}

// The state lives on the heap so that the header needs only a forward declaration; the destructor
// is defaulted here, where the type is complete.
ProgramDigest::ProgramDigest() : m_state(std::make_unique<crypto_hash_sha256_state>()) {
    sodiumReady();
    crypto_hash_sha256_init(m_state.get());
}

ProgramDigest::~ProgramDigest() = default;

void ProgramDigest::add(QByteArrayView piece) {
    crypto_hash_sha256_update(m_state.get(), bytes(piece),
                              static_cast<unsigned long long>(piece.size()));
}

QByteArray ProgramDigest::finish() {
    QByteArray digest(kDigestBytes, '\0');
    crypto_hash_sha256_final(m_state.get(), reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

std::optional<KeyPair> makeKeyPair() {
    if (!sodiumReady())
        return std::nullopt;
    KeyPair pair;
    pair.publicKey.resize(kPublicKeyBytes);
    pair.secretKey.resize(kSecretKeyBytes);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char*>(pair.secretKey.data()));
    return pair;
}

std::optional<QByteArray> signUpdate(const QByteArray& message, const QByteArray& secretKey) {
    if (!sodiumReady() || secretKey.size() != kSecretKeyBytes)
        return std::nullopt;
    QByteArray signature(kSignatureBytes, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         bytes(message), static_cast<unsigned long long>(message.size()),
                         bytes(secretKey));
    return signature;
}

std::optional<QByteArray> signRelease(const ReleaseStatement& statement,
                                      const QByteArray& secretKey) {
    const auto signature = signUpdate(statementText(statement), secretKey);
    if (!signature)
        return std::nullopt;
    return releaseFile(statement, *signature);
}

} // namespace kelvarn::launcher
