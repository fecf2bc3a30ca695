#pragma once

// What the user reads of the session: the status line's words and colours,
// and each failure in its exact words, with the boxes to highlight or give
// the focus to.

#include "session/session.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace kelvarn {

// "", "Host Ready", "Please Wait...", "Connected", "Disconnected", "Reconnecting...".
QString statusText(ConnectionState state);
// The status label's colour for the state, 0x00BBGGRR.
std::uint32_t statusColour(ConnectionState state);
// What the host's status line adds while its story is full.
QString storyFullNote();
// The status line: the state's words, and at a host whose story is full the
// note that says so on a second line.
QString statusCaption(ConnectionState state, bool storyFull);

// The boxes of the user-name, host and join panels.
enum class FormBox { UserName, HostPort, JoinAddress, JoinPort };

struct FailureWords {
    QString title;
    QString text;
    bool critical = false;      // shown with the critical icon
    bool unknownPacket = false; // one such box at a time is enough
    QList<FormBox> flagged;
    std::optional<FormBox> focus;
};
FailureWords wordsFor(const SessionFailure& failure);

} // namespace kelvarn
