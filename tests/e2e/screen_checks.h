#pragma once

// What the end-to-end tests read off a player's screen, and what they need of
// the machine before a host can start.

#include "participant.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>

namespace e2e {

// The drawing port is fixed in the program: a host cannot start next to
// anything else that holds it.
constexpr quint16 kDrawingPort = 49300;
// Another user may hold the fixed drawing port for a while: it lies in the
// range Linux gives outgoing connections as their own port, and such a
// connection, once closed, may linger for up to a minute (tcp_fin_timeout)
// before the port is free. The probe tries a little longer than that.
constexpr int kDrawingPortWaitMs = 75000;

// Empty once the drawing port could be listened on, else why not, with the
// kernel's sockets on it.
QString waitForDrawingPort();
// A control port that nothing listens on now, or 0.
quint16 freeControlPort();

// Status texts in their colours.
constexpr std::uint32_t kGreen = 0x0051F04D;     // "Host Ready", "Connected"
constexpr std::uint32_t kTeal = 0x00C0C000;      // "Please Wait...", "Reconnecting..."
constexpr std::uint32_t kRedOrange = 0x003140F0; // "Disconnected"

// The status label shows `colour` and neither of the other status colours.
bool statusShows(const QImage& screen, QRect label, std::uint32_t colour);

// Two screens showing the same thing are compared as pictures are: a pixel
// counts as different when a channel is more than kScreenLevels apart, and
// one pixel in kScreenNoiseShare of an area may differ before the two count
// as different pictures.
constexpr int kScreenLevels = 16;
constexpr int kScreenNoiseShare = 1000;

// How many pixels of two equal-sized pictures differ by more than kScreenLevels.
int differingPixels(const QImage& a, const QImage& b);
bool samePicture(const QImage& a, const QImage& b);

} // namespace e2e
