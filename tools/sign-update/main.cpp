// sign-update: the publisher's side of verified updates.
//
//   sign-update keygen <secret-key-file>
//       Makes a new key pair, writes the secret key (hex) to a new file that
//       only its owner can read, and prints the public key (hex). The public
//       key is what KELVARN_UPDATE_PUBKEY holds; the secret key never goes
//       into the source tree or onto the update server.
//   sign-update sign <secret-key-file> <program-file> <version>
//       Writes <program-file>.release, the signed statement that this file is
//       that version (with its size and SHA-256 digest), which the launcher
//       checks before installing; and <program-file>.sig, the bare 64-byte
//       signature of the program that older launchers check. The server
//       publishes both beside the program, and the version as "v.txt".
//   sign-update verify <public-key-hex> <program-file> [<release-file>]
//       Checks a release statement and the program the way the launcher does
//       before installing, and prints the version it names.

#include "launcher/release_statement.h"
#include "launcher/update_signature.h"
#include "launcher/version_check.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

using namespace kelvarn::launcher;

namespace {

int usage() {
    std::fputs("usage:\n"
               "  sign-update keygen <secret-key-file>\n"
               "  sign-update sign <secret-key-file> <program-file> <version>\n"
               "  sign-update verify <public-key-hex> <program-file> [<release-file>]\n",
               stderr);
    return 2;
}

int fail(const QString& what) {
    std::fprintf(stderr, "sign-update: %s\n", qPrintable(what));
    return 1;
}

std::optional<QByteArray> readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The size and digest of a file, read piece by piece.
std::optional<ReleaseStatement> describe(const QString& path, const QString& version) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ProgramDigest digest;
    ReleaseStatement statement;
    statement.version = version;
    for (;;) {
        const QByteArray piece = file.read(1 << 20);
        if (piece.isEmpty())
            break;
        digest.add(piece);
        statement.size += piece.size();
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    statement.sha256 = digest.finish();
    return statement;
}

bool writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

int keygen(const QString& secretPath) {
    const auto pair = makeKeyPair();
    if (!pair)
        return fail(QStringLiteral("the signature library could not start"));
    QFile file(secretPath);
    // Created new and private from the first byte on; an existing key is
    // never overwritten by accident.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot create %1 (it must not exist yet)").arg(secretPath));
    const QByteArray text = pair->secretKey.toHex() + '\n';
    if (file.write(text) != text.size() || !file.flush()) {
        file.close();
        file.remove();
        return fail(QStringLiteral("cannot write %1").arg(secretPath));
    }
    std::printf("%s\n", pair->publicKey.toHex().constData());
    return 0;
}

int sign(const QString& secretPath, const QString& programPath, const QString& versionText) {
    // The version exactly as the launcher will read it from "v.txt".
    const auto version = parseVersion(versionText.toLatin1());
    if (!version || *version != versionText)
        return fail(QStringLiteral("\"%1\" is no version: parts of letters and digits "
                                   "separated by \".\", at most %2 characters")
                        .arg(versionText)
                        .arg(kMaxVersionChars));
    const auto secretText = readAll(secretPath);
    if (!secretText)
        return fail(QStringLiteral("cannot read %1").arg(secretPath));
    const auto secret = parseKeyHex(QString::fromLatin1(*secretText), kSecretKeyBytes);
    if (!secret)
        return fail(QStringLiteral("%1 holds no secret key").arg(secretPath));
    const auto statement = describe(programPath, *version);
    const auto program = readAll(programPath);
    if (!statement || !program)
        return fail(QStringLiteral("cannot read %1").arg(programPath));
    const auto release = signRelease(*statement, *secret);
    const auto signature = signUpdate(*program, *secret);
    if (!release || !signature)
        return fail(QStringLiteral("signing failed"));

    const QString releasePath = programPath + QStringLiteral(".release");
    const QString signaturePath = programPath + QStringLiteral(".sig");
    if (!writeWhole(releasePath, *release))
        return fail(QStringLiteral("cannot write %1").arg(releasePath));
    if (!writeWhole(signaturePath, *signature))
        return fail(QStringLiteral("cannot write %1").arg(signaturePath));
    std::printf("%s\n%s\n", qPrintable(releasePath), qPrintable(signaturePath));
    return 0;
}

int verify(const QString& publicHex, const QString& programPath, const QString& releasePath) {
    const auto key = parseKeyHex(publicHex, kPublicKeyBytes);
    if (!key)
        return fail(
            QStringLiteral("the public key must be %1 hex digits").arg(kPublicKeyBytes * 2));
    const auto release = readAll(releasePath);
    if (!release)
        return fail(QStringLiteral("cannot read %1").arg(releasePath));
    const auto statement = verifyRelease(*release, *key);
    if (!statement) {
        std::puts("release statement does NOT match the key (or is damaged)");
        return 1;
    }
    const auto program = describe(programPath, statement->version);
    if (!program)
        return fail(QStringLiteral("cannot read %1").arg(programPath));
    if (*program != *statement) {
        std::printf("the program is NOT the one the statement names (version %s, %lld bytes)\n",
                    qPrintable(statement->version), static_cast<long long>(statement->size));
        return 1;
    }
    std::printf("release %s matches\n", qPrintable(statement->version));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == u"keygen" && args.size() == 2)
        return keygen(args.at(1));
    if (command == u"sign" && args.size() == 4)
        return sign(args.at(1), args.at(2), args.at(3));
    if (command == u"verify" && (args.size() == 3 || args.size() == 4))
        return verify(args.at(1), args.at(2),
                      args.size() == 4 ? args.at(3) : args.at(2) + QStringLiteral(".release"));
    return usage();
}
