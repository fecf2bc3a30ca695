// sign-update: the publisher's side of verified updates.
//
//   sign-update keygen <secret-key-file>
//       Makes a new key pair, writes the secret key (hex) to a new file that
//       only its owner can read, and prints the public key (hex). The public
//       key is what KELVARN_UPDATE_PUBKEY holds; the secret key never goes
//       into the source tree or onto the update server.
//   sign-update sign <secret-key-file> <program-file>
//       Writes <program-file>.sig, the 64-byte detached signature that the
//       server publishes next to the program.
//   sign-update verify <public-key-hex> <program-file> [<signature-file>]
//       Checks a signature the way the launcher does before installing.

#include "launcher/update_signature.h"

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
               "  sign-update sign <secret-key-file> <program-file>\n"
               "  sign-update verify <public-key-hex> <program-file> [<signature-file>]\n",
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

int sign(const QString& secretPath, const QString& programPath) {
    const auto secretText = readAll(secretPath);
    if (!secretText)
        return fail(QStringLiteral("cannot read %1").arg(secretPath));
    const auto secret = parseKeyHex(QString::fromLatin1(*secretText), kSecretKeyBytes);
    if (!secret)
        return fail(QStringLiteral("%1 holds no secret key").arg(secretPath));
    const auto program = readAll(programPath);
    if (!program)
        return fail(QStringLiteral("cannot read %1").arg(programPath));
    const auto signature = signUpdate(*program, *secret);
    if (!signature)
        return fail(QStringLiteral("signing failed"));

    QSaveFile out(programPath + QStringLiteral(".sig"));
    if (!out.open(QIODevice::WriteOnly) || out.write(*signature) != signature->size() ||
        !out.commit())
        return fail(QStringLiteral("cannot write %1.sig").arg(programPath));
    std::printf("%s.sig\n", qPrintable(programPath));
    return 0;
}

int verify(const QString& publicHex, const QString& programPath, const QString& signaturePath) {
    const auto key = parseKeyHex(publicHex, kPublicKeyBytes);
    if (!key)
        return fail(
            QStringLiteral("the public key must be %1 hex digits").arg(kPublicKeyBytes * 2));
    const auto program = readAll(programPath);
    const auto signature = readAll(signaturePath);
    if (!program || !signature)
        return fail(QStringLiteral("cannot read the program or its signature"));
    if (!verifyUpdate(*program, *signature, *key)) {
        std::puts("signature does NOT match");
        return 1;
    }
    std::puts("signature matches");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == u"keygen" && args.size() == 2)
        return keygen(args.at(1));
    if (command == u"sign" && args.size() == 3)
        return sign(args.at(1), args.at(2));
    if (command == u"verify" && (args.size() == 3 || args.size() == 4))
        return verify(args.at(1), args.at(2),
                      args.size() == 4 ? args.at(3) : args.at(2) + QStringLiteral(".sig"));
    return usage();
}
