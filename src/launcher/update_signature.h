#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Downloaded programs are run only when a detached Ed25519 signature over
// their exact bytes checks out against the release key. Keys travel as hex
// text; signatures are served as their raw 64 bytes.
namespace kelvarn::launcher {

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSecretKeyBytes = 64;
inline constexpr int kSignatureBytes = 64;

// Hex text of exactly `bytes` bytes (surrounding blanks allowed); nullopt for
// anything else.
std::optional<QByteArray> parseKeyHex(const QString& hex, int bytes);

// True only for a well-formed signature by the holder of `publicKey` over
// exactly `program`. A missing or damaged signature or key is false.
bool verifyUpdate(const QByteArray& program, const QByteArray& signature,
                  const QByteArray& publicKey);

// For whoever publishes updates.
struct KeyPair {
    QByteArray publicKey; // kPublicKeyBytes
    QByteArray secretKey; // kSecretKeyBytes
};
std::optional<KeyPair> makeKeyPair();
// The detached signature, or nullopt when the secret key is malformed.
std::optional<QByteArray> signUpdate(const QByteArray& program, const QByteArray& secretKey);

} // namespace kelvarn::launcher
