// What an update server says, through the launcher's readers: arbitrary pairs
// of version texts through its decision, and arbitrary bytes as a version
// reply and as a release statement. Nothing crashes, a version never offers
// itself, of two different versions at most one direction offers an update,
// two numbers order as numbers, and whatever is taken as a version or a
// statement reads back the same.
#include "launcher/release_statement.h"
#include "launcher/version_check.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kelvarn::launcher;

namespace {
void require(bool ok) {
    if (!ok)
        std::abort();
}

bool isDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void checkReaders(const QByteArray& input) {
    if (const auto version = parseVersion(input)) {
        require(!version->isEmpty() && version->size() <= kMaxVersionChars);
        require(parseVersion(version->toLatin1()) == version);
    }
    if (const auto release = parseRelease(input)) {
        require(release->statement.sha256.size() == kDigestBytes);
        require(release->statement.size >= 0);
        require(release->signedText == statementText(release->statement));
        require(input.startsWith(release->signedText));
        const auto again = parseRelease(releaseFile(release->statement, release->signature));
        require(again && again->statement == release->statement &&
                again->signature == release->signature);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The two texts are separated by the first newline, as two lines of a file.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    checkReaders(input);
    const qsizetype cut = input.indexOf('\n');
    const QByteArray a = cut < 0 ? input : input.left(cut);
    const QByteArray b = cut < 0 ? QByteArray() : input.mid(cut + 1);
    for (const auto& [remote, installed] :
         {std::pair{QString::fromLatin1(a), QString::fromLatin1(b)},
          std::pair{QString::fromUtf8(a), QString::fromUtf8(b)}}) {
        require(decideVersion(remote, remote) == VersionDecision::StartProgram);
        require(decideVersion(QString(), installed) == VersionDecision::StartProgram);
        const bool up = decideVersion(remote, installed) == VersionDecision::OfferUpdate;
        const bool down = decideVersion(installed, remote) == VersionDecision::OfferUpdate;
        require(!(up && down));
        const int order = comparePart(remote, installed);
        require((order > 0) == (comparePart(installed, remote) < 0));
        require((order == 0) == (remote == installed));
        // Runs of digits short enough to convert order as the numbers do.
        bool remoteIsNumber = false;
        bool installedIsNumber = false;
        const qulonglong r = remote.toULongLong(&remoteIsNumber);
        const qulonglong l = installed.toULongLong(&installedIsNumber);
        if (remoteIsNumber && installedIsNumber && r != l && isDigits(remote) &&
            isDigits(installed))
            require((order > 0) == (r > l));
    }
    return 0;
}
