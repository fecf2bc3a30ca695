#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// What the publisher vouches for with the release key: this version is this
// program, of this size and digest. The update server publishes it beside the
// program, signed, so that neither the version text nor the program can be
// swapped for another release's without the signature failing, and the size
// is known before the first byte of the program arrives.
//
// The published file is plain text with LF line ends:
//
//   Kelvarn release
//   version 2.2.0
//   size 31457280
//   sha256 <64 lowercase hex digits>
//   signature <128 lowercase hex digits>
//
// The signature (Ed25519) covers the first four lines exactly as written,
// their line ends included.
namespace kelvarn::launcher {

inline constexpr int kDigestBytes = 32;
inline constexpr char kReleaseHeading[] = "Kelvarn release";

struct ReleaseStatement {
    QString version;
    qint64 size = 0;
    QByteArray sha256; // kDigestBytes

    friend bool operator==(const ReleaseStatement&, const ReleaseStatement&) = default;
};

// The four signed lines of a statement.
QByteArray statementText(const ReleaseStatement& statement);

// A published file taken apart, its signature not yet checked.
struct SignedRelease {
    ReleaseStatement statement;
    QByteArray signedText; // what the signature covers
    QByteArray signature;  // raw bytes
};

// Nullopt unless the file is exactly the form above (a trailing line end after
// the signature may be missing); nothing in it is trusted until the signature
// is checked (verifyRelease).
std::optional<SignedRelease> parseRelease(QByteArrayView file);

// The published file for a statement and its signature.
QByteArray releaseFile(const ReleaseStatement& statement, const QByteArray& signature);

} // namespace kelvarn::launcher
