#include "launcher/version_check.h"

#include <QStringList>

namespace kelvarn::launcher {

namespace {
constexpr int kComparedParts = 3;

QString partAt(const QStringList& parts, int index) {
    return index < parts.size() ? parts.at(index) : QString();
}

bool isVersionCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

std::optional<QString> parseVersion(QByteArrayView text) {
    // Editors and `echo` end a file with a line end, and some servers pad a
    // reply; neither is part of the version.
    const QByteArrayView version = text.trimmed();
    if (version.isEmpty() || version.size() > kMaxVersionChars)
        return std::nullopt;
    bool partStarted = false;
    for (char c : version) {
        if (c == '.') {
            if (!partStarted)
                return std::nullopt;
            partStarted = false;
        } else if (isVersionCharacter(c)) {
            partStarted = true;
        } else {
            return std::nullopt;
        }
    }
    if (!partStarted)
        return std::nullopt;
    return QString::fromLatin1(version);
}

int comparePart(const QString& remote, const QString& installed) {
    // Binary order of the UTF-16 units; the texts come from 8-bit files, so
    // this is the order of the character codes.
    return QString::compare(remote, installed, Qt::CaseSensitive);
}

VersionDecision decideVersion(const QString& remote, const QString& installed) {
    if (remote.isEmpty() || remote == installed)
        return VersionDecision::StartProgram;

    const QStringList r = remote.split(QLatin1Char('.'));
    const QStringList l = installed.split(QLatin1Char('.'));
    for (int i = 0; i < kComparedParts; ++i) {
        const int order = comparePart(partAt(r, i), partAt(l, i));
        if (order > 0)
            return VersionDecision::OfferUpdate;
        if (order < 0)
            return VersionDecision::StartProgram;
    }
    return VersionDecision::StartProgram;
}

} // namespace kelvarn::launcher
