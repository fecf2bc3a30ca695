#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kelvarn::launcher {

// Versions are dotted text such as "2.1.1". Only the first three parts count,
// compared in order. Within a part, a run of digits is a number, of any length
// and with leading zeros ignored, so 2.10.0 comes after 2.9.0 and 10.0 after
// 9.9.9; other characters compare by their code, digits before letters. So
// "9" comes before "9a", and "9a" before "10". A part that a short
// version lacks sorts before any written part: 2.1 before 2.1.0. Two texts
// that differ only in leading zeros are ordered as text, "01" before "1", so
// that only identical texts are equal.

// The longest text taken for a version; anything longer is not one.
inline constexpr int kMaxVersionChars = 64;

// A version as published or recorded: the text without surrounding blanks and
// line ends, made of parts of ASCII letters and digits separated by "." (no
// empty part), at most kMaxVersionChars long. Anything else (an error page, a
// binary, an empty reply) is nullopt: it is no version at all, not one that
// sorts somewhere.
std::optional<QString> parseVersion(QByteArrayView text);

// Negative, zero or positive as the remote part sorts before, equal to or
// after the installed one; zero only for identical texts. Any two texts are
// ordered, so a caller need not have checked them first.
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
