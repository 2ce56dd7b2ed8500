/*
 * Gives the program's time: the system clock without its milliseconds, or a moment that pin,
 * pinAdvancing and unpin set in shared state for tests.
 */
#include "data/clock.h"

namespace {
QDateTime g_pinned;
bool g_advancing = false;
}

namespace Clock {
QDateTime now()
{
    if (g_pinned.isValid()) {
        // The reading is taken before the step, so the first call after pinAdvancing returns START
        // itself.
        const QDateTime t = g_pinned;
        if (g_advancing)
            g_pinned = g_pinned.addSecs(1);
        return t;
    }
    QDateTime t = QDateTime::currentDateTime();
    // Milliseconds are dropped: 10:15:30.742 reads as 10:15:30.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}
QDate today() { return now().date(); }
void pin(const QDateTime &moment)
{
    g_pinned = moment;
    g_advancing = false;
}
void pinAdvancing(const QDateTime &start)
{
    g_pinned = start;
    g_advancing = true;
}
void unpin()
{
    g_pinned = QDateTime();
    g_advancing = false;
}
}  // namespace Clock
