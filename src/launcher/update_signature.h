#pragma once

#include "launcher/release_statement.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

struct crypto_hash_sha256_state;

// Ed25519 signatures with the release key. Keys travel as hex text. A
// downloaded program is installed only when a release statement signed with
// the key names the version offered and the program's exact size and digest.
namespace kelvarn::launcher {

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSecretKeyBytes = 64;
inline constexpr int kSignatureBytes = 64;

// Hex text of exactly `bytes` bytes (surrounding blanks allowed); nullopt for
// anything else.
std::optional<QByteArray> parseKeyHex(const QString& hex, int bytes);

// The statement of a published release file, only when the file is well
// formed and its signature is by the holder of `publicKey`; a missing or
// damaged file, signature or key is nullopt.
std::optional<ReleaseStatement> verifyRelease(QByteArrayView file, const QByteArray& publicKey);

// The SHA-256 digest of a program, fed piece by piece as it arrives, so that
// no copy of the whole program is ever held.
class ProgramDigest {
  public:
    ProgramDigest();
    ~ProgramDigest();
    void add(QByteArrayView bytes);
    // The digest of everything added (kDigestBytes); the object is spent.
    QByteArray finish();

  private:
    std::unique_ptr<crypto_hash_sha256_state> m_state;
};

// A detached signature over exactly `program`: the form that older launchers
// check, published as "Kelvarn.exe.sig". True only for a well-formed
// signature by the holder of `publicKey`.
bool verifyUpdate(const QByteArray& program, const QByteArray& signature,
                  const QByteArray& publicKey);

// For whoever publishes updates.
struct KeyPair {
    QByteArray publicKey; // kPublicKeyBytes
    QByteArray secretKey; // kSecretKeyBytes
};
std::optional<KeyPair> makeKeyPair();
// The detached signature over `message`, or nullopt when the secret key is
// malformed.
std::optional<QByteArray> signUpdate(const QByteArray& message, const QByteArray& secretKey);
// The published release file of a statement, or nullopt when the secret key
// is malformed.
std::optional<QByteArray> signRelease(const ReleaseStatement& statement,
                                      const QByteArray& secretKey);

} // namespace kelvarn::launcher
