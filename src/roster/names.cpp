/*
 * Keeps ':' and ',' out of roster names in three ways: a test, a replacement that keeps the length
 * for names from peers, and a removal for names typed here. The validator pairs the test with the
 * removal, so the name box refuses what isWireSafeName refuses and its fixup strips the same two
 * characters.
 */
#include "roster/names.h"

namespace kelvarn {

namespace {
constexpr QChar kFieldSeparator = u':';
constexpr QChar kSubFieldSeparator = u',';
} // namespace

bool isWireSafeName(const QString& name) {
    return !name.contains(kFieldSeparator) && !name.contains(kSubFieldSeparator);
}

QString sanitizePeerName(const QString& name) {
    QString out = name;
    out.replace(kFieldSeparator, u';');
    out.replace(kSubFieldSeparator, u'.');
    return out;
}

QString stripNameSeparators(const QString& name) {
    QString out = name;
    out.remove(kFieldSeparator);
    out.remove(kSubFieldSeparator);
    return out;
}

// A name with a separator is Invalid rather than Intermediate, so the edit that brought it in is
// refused outright. The cursor position is not used.
QValidator::State RosterNameValidator::validate(QString& input, int&) const {
    return isWireSafeName(input) ? Acceptable : Invalid;
}

void RosterNameValidator::fixup(QString& input) const {
    input = stripNameSeparators(input);
}

} // namespace kelvarn
