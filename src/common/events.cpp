/*
 * Runs whatever events are pending in Qt's queue, then returns.
 */
#include "common/events.h"

#include <QCoreApplication>

namespace kelvarn {

void letEventsRun() {
    QCoreApplication::processEvents();
}

} // namespace kelvarn
