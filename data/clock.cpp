#include "data/clock.h"

namespace {
QDateTime g_pinned;
}

namespace Clock {
QDateTime now()
{
    if (g_pinned.isValid())
        return g_pinned;
    QDateTime t = QDateTime::currentDateTime();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}
QDate today() { return now().date(); }
void pin(const QDateTime &moment) { g_pinned = moment; }
void unpin() { g_pinned = QDateTime(); }
}  // namespace Clock
