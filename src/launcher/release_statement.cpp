/*
 * Writes and reads the published release file. statementText lays out the four signed lines, each
 * with its line end, and releaseFile adds the signature line. parseRelease checks each field's
 * form strictly, then rebuilds the signed text from the parsed values and requires the file to
 * begin with it, so the bytes later verified are the ones the values came from.
 */
#include "launcher/release_statement.h"

#include "launcher/version_check.h"

#include <QList>

namespace kelvarn::launcher {

namespace {
constexpr int kSignatureHexDigits = 128;
// More digits than any size below the download limit needs, and few enough
// that the number cannot overflow.
constexpr int kMaxSizeDigits = 12;

// Uppercase digits are refused because toHex writes lowercase, and the rebuilt signed text must
// equal the file byte for byte.
bool isLowerHex(QByteArrayView text, qsizetype digits) {
    if (text.size() != digits)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// "name value" with exactly one blank; the value, or nullopt.
std::optional<QByteArrayView> field(QByteArrayView line, QByteArrayView name) {
    // A second blank stays in the value, so "size  5" yields " 5", which size then refuses.
    if (line.size() <= name.size() + 1 || !line.startsWith(name) || line.at(name.size()) != ' ')
        return std::nullopt;
    return line.sliced(name.size() + 1);
}

std::optional<qint64> size(QByteArrayView text) {
    // A leading zero is refused, except for "0" itself, so QByteArray::number writes the same
    // digits back: "007" would come back as "7" and no longer match the file.
    if (text.isEmpty() || text.size() > kMaxSizeDigits || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    qint64 n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}
} // namespace

QByteArray statementText(const ReleaseStatement& statement) {
    return QByteArray(kReleaseHeading) + "\nversion " + statement.version.toLatin1() + "\nsize " +
           QByteArray::number(statement.size) + "\nsha256 " + statement.sha256.toHex() + '\n';
}

QByteArray releaseFile(const ReleaseStatement& statement, const QByteArray& signature) {
    return statementText(statement) + "signature " + signature.toHex() + '\n';
}

std::optional<SignedRelease> parseRelease(QByteArrayView file) {
    // Drops one final line end, so a file with or without it splits alike; a second one leaves an
    // empty sixth line, and the file is refused.
    if (file.endsWith('\n'))
        file.chop(1);
    const QList<QByteArrayView> lines = [&] {
        QList<QByteArrayView> out;
        qsizetype from = 0;
        // Splitting stops after six lines, and anything past that lands in one last piece; any
        // count other than five is refused.
        for (qsizetype i = 0; i < file.size() && out.size() < 6; ++i) {
            if (file.at(i) == '\n') {
                out.append(file.sliced(from, i - from));
                from = i + 1;
            }
        }
        out.append(file.sliced(from));
        return out;
    }();
    if (lines.size() != 5 || lines[0] != QByteArrayView(kReleaseHeading))
        return std::nullopt;

    const auto version = field(lines[1], "version");
    const auto sizeText = field(lines[2], "size");
    const auto digest = field(lines[3], "sha256");
    const auto signature = field(lines[4], "signature");
    if (!version || !sizeText || !digest || !signature)
        return std::nullopt;
    // The version as written, without blanks around it: the signed text is
    // rebuilt from the parsed values below and must come out the same.
    const auto parsedVersion = parseVersion(*version);
    const auto parsedSize = size(*sizeText);
    if (!parsedVersion || parsedVersion->size() != version->size() || !parsedSize ||
        !isLowerHex(*digest, 2 * kDigestBytes) || !isLowerHex(*signature, kSignatureHexDigits))
        return std::nullopt;

    SignedRelease release;
    release.statement.version = *parsedVersion;
    release.statement.size = *parsedSize;
    release.statement.sha256 = QByteArray::fromHex(digest->toByteArray());
    release.signedText = statementText(release.statement);
    if (!file.startsWith(release.signedText))
        return std::nullopt;
    release.signature = QByteArray::fromHex(signature->toByteArray());
    return release;
}

} // namespace kelvarn::launcher
