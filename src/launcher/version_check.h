#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kelvarn::launcher {

// Versions are dotted text such as "2.1.1". Only the first three parts count,
// and each part is compared as text, character code by character code, never
// as a number: "10" sorts before "9" and "2" before "2a". A part that a short
// version lacks compares as empty text, so it sorts before any written part.

// The longest text taken for a version; anything longer is not one.
inline constexpr int kMaxVersionChars = 64;

// A version as published or recorded: the text without surrounding blanks and
// line ends, made of parts of ASCII letters and digits separated by "." (no
// empty part), at most kMaxVersionChars long. Anything else (an error page, a
// binary, an empty reply) is nullopt: it is no version at all, not one that
// sorts somewhere.
std::optional<QString> parseVersion(QByteArrayView text);

// Negative, zero or positive as the remote part sorts before, equal to or
// after the installed one.
int comparePart(const QString& remote, const QString& installed);

enum class VersionDecision {
    StartProgram, // nothing newer on the server, or no answer
    OfferUpdate,  // the server's version sorts after the installed one
};

// The whole decision of the check: an empty remote version (no answer) or one
// exactly equal to the installed one starts the program; otherwise the first
// three parts decide in order.
VersionDecision decideVersion(const QString& remote, const QString& installed);

} // namespace kelvarn::launcher
