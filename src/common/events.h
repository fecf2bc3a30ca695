#pragma once

namespace kelvarn {

// Lets pending events run. Senders call it after each packet so the window
// stays alive during long announcements; every handler must therefore find the
// state as another handler left it half way.
void letEventsRun();

} // namespace kelvarn
