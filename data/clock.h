#pragma once
#include <QDate>
#include <QDateTime>

// The one clock of the program. Tests pin it to a moment so that "today",
// midnight and period bounds are theirs to choose.
namespace Clock {
QDateTime now();
QDate today();
void pin(const QDateTime &moment);  // now() returns MOMENT from here on
// now() returns START, then one second later at every call: a clock that
// moves between any two readings, for tests of what one operation stamps.
void pinAdvancing(const QDateTime &start);
void unpin();
}  // namespace Clock
