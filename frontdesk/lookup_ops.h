#pragma once
// The open visits of a section: the one lookup of a plate's open visit, the
// two forms the windows use, and the visits the occupancy lists show.
#include <QList>
#include <QString>
#include <optional>

#include "data/money.h"
#include "data/section.h"

// An open visit as the occupancy lists show it.
struct OpenVisit {
    qint64 id = 0;
    QString plate;  // cardno as stored
    Money total;    // libmoney
};

// The open visit of PLATE in the section, if there is one.
std::optional<OpenVisit> FindOpenVisit(Section section, const QString &plate);

// Inside an operation's transaction: the open visit of PLATE in the
// section, taken for the transaction, so that no other desk can settle,
// merge, move or charge it until this one ends. Every operation that
// changes a visit or its lines takes the visit this way first.
std::optional<OpenVisit> LockOpenVisit(Section section, const QString &plate);
// The same for the visits with keys IDS that are still open, taken in the
// order of their keys (two desks taking the same two visits cannot wait
// for each other); returns the keys taken.
QList<qint64> LockOpenVisits(QList<qint64> ids);

// The open visit's running total; 0 when the plate has no open visit in
// that section (so no view shows a made-up amount).
Money OpenVisitTotal(const QString &plate, Section section);
// The open visit's key; 0 when the plate has no open visit in that section.
qint64 OpenVisitId(Section section, const QString &plate);
// The plate's open visit in the section as the dialogs take it; its key is
// 0 when there is none.
VisitRef OpenVisitRef(Section section, const QString &plate);

// The open visits of a section, in the order they were opened.
QList<OpenVisit> OpenVisits(Section section);

// The query password that guards the system initialisation: the first row
// of tbl_qx, or "531864" when the table is empty.
QString ReadQueryPassword();
