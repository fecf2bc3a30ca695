#include "launcher/version_check.h"

#include <QStringList>

namespace kelvarn::launcher {

namespace {
constexpr int kComparedParts = 3;

QString partAt(const QStringList& parts, int index) {
    return index < parts.size() ? parts.at(index) : QString();
}

// Only ASCII digits are numbers; the letters of other scripts that Unicode
// calls digits are characters like any other.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

qsizetype digitsFrom(const QString& text, qsizetype from) {
    qsizetype end = from;
    while (end < text.size() && isDigit(text.at(end)))
        ++end;
    return end - from;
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
    // Walk both texts together. Where both stand at a digit, the runs of
    // digits are compared as numbers; anything else character by character.
    // Numbers are compared as written, never converted, so no length of
    // digits can overflow: without leading zeros, the longer run is the
    // greater number, and runs of one length order as their text does.
    const qsizetype rSize = remote.size();
    const qsizetype lSize = installed.size();
    qsizetype r = 0;
    qsizetype l = 0;
    while (r < rSize && l < lSize) {
        if (!isDigit(remote.at(r)) || !isDigit(installed.at(l))) {
            if (remote.at(r) != installed.at(l))
                return remote.at(r) < installed.at(l) ? -1 : 1;
            ++r;
            ++l;
            continue;
        }
        while (r < rSize && remote.at(r) == u'0')
            ++r;
        while (l < lSize && installed.at(l) == u'0')
            ++l;
        const qsizetype rDigits = digitsFrom(remote, r);
        const qsizetype lDigits = digitsFrom(installed, l);
        if (rDigits != lDigits)
            return rDigits < lDigits ? -1 : 1;
        const int order =
            QStringView(remote)
                .sliced(r, rDigits)
                .compare(QStringView(installed).sliced(l, lDigits), Qt::CaseSensitive);
        if (order != 0)
            return order < 0 ? -1 : 1;
        r += rDigits;
        l += lDigits;
    }
    if (r < rSize || l < lSize)
        return r < rSize ? 1 : -1;
    // The same numbers and characters, written with other leading zeros:
    // still two versions, and the text puts them in a fixed order.
    const int order = QString::compare(remote, installed, Qt::CaseSensitive);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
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
