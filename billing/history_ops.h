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

// Visits opened today (00:00:00 up to this second) and closed, newest
// settlement first; visits merged into another one are left out.
QList<SettledVisit> LoadSettledVisits();

// Whether the visit's lines were merged into another visit's bill.
bool IsMergedAway(qint64 visitId);

// The closed own lines of the visit charged today, newest first, then the
// lines merged into it today (found by the visit's own key, so they show
// even when none of its own lines fall in today's period), newest first.
QList<VisitLine> LoadSettledLines(const QString &plate, qint64 visitId);
