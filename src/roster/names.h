#pragma once

#include <QString>
#include <QValidator>

namespace kelvarn {

// Roster names travel unescaped inside packets whose fields are split at ':'
// and ','. A name holding either would shift every later field at every
// receiver, so no name that enters the roster may contain them.

// True when the name can travel as one field.
bool isWireSafeName(const QString& name);

// For a name that arrived from a peer: ':' becomes ';' and ',' becomes '.',
// so the name stays readable and its length stays the same.
QString sanitizePeerName(const QString& name);

// For a name typed here (a bot's name): the separators are dropped.
QString stripNameSeparators(const QString& name);

// For the user-name box: refuses ':' and ',' as they are typed or pasted.
class RosterNameValidator final : public QValidator {
    Q_OBJECT
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace kelvarn
