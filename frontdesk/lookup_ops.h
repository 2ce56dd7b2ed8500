#pragma once
// The two lookups of a plate's open visit in a section (0 men, 1 women).
#include <QList>
#include <QString>

#include "data/money.h"

// The open visit's running total; 0 when the plate has no open visit in
// that section (so no view shows a made-up amount).
Money OpenVisitTotal(const QString &plate, int sex);
// The open visit's key; 0 when the plate has no open visit in that section.
qint64 OpenVisitId(int sex, const QString &plate);

// An open visit as the occupancy lists show it.
struct OpenVisit {
    qint64 id = 0;
    QString plate;  // cardno as stored
    Money total;    // libmoney
};
// The open visits of a section, in the order they were opened.
QList<OpenVisit> OpenVisits(int sex);

// The query password that guards the system initialisation: the first row
// of tbl_qx, or "531864" when the table is empty.
QString ReadQueryPassword();
