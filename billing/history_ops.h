#pragma once
// Today's settled bills: the visits opened today and closed by settlement,
// and the lines of one of them.

#include <QList>
#include <QString>

#include "billing/settlement_ops.h"

struct SettledVisit {
    qint64 id = 0;
    QString plate;
    Money amount;  // libmoney
    QString opened;     // libtime, "yyyy-mm-dd hh:mm:ss"
    Section section = Section::Men;
};

// Visits opened today (00:00:00 up to this second) and settled, newest
// settlement first; visits merged into another one are left out, whether
// they had lines or not.
QList<SettledVisit> LoadSettledVisits();

// Whether the visit was merged into another visit's bill: closed without a
// closing time (only settlement sets one), or its lines copied into
// another bill.
bool IsMergedAway(qint64 visitId);

// The closed own lines of the visit charged today, newest first, then the
// lines merged into it today (found by the visit's own key, so they show
// even when none of its own lines fall in today's period), newest first.
QList<VisitLine> LoadSettledLines(const QString &plate, qint64 visitId);
