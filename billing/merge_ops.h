#pragma once
// Merging other plates' bills into one open visit (合帐).

#include <QString>
#include <QStringList>

#include "data/section.h"

// The entries of a plate list such as "2*5*18" or "2 5": "*", blanks and
// control characters separate them; empty entries are dropped.
QStringList SplitPlateList(const QString &list);

// Merges every plate of LIST, taken in section SOURCE, into the open visit
// of ABSORBINGPLATE in section ABSORBING. An entry is read as a plate of the
// entry fields (ParsePlate: "02" is plate 2); entries that are no plate,
// that have no open visit in SOURCE, or that name the absorbing visit
// itself are skipped. A source visit hands over its total, its lines
// (copied into tbl_detail_hz) and the lines it had absorbed itself, and is
// closed without a closing time, which marks it as merged away even when
// it had no lines. The list is one transaction (one
// durable commit) and each source visit merges under its own savepoint in
// it, so a DbError leaves the merges before it in place and no trace of the
// failing one. A list the server ended because another desk's merge held
// what it needed (a deadlock) is undone whole and run again, up to three
// times. Returns how many visits were merged; nothing
// is merged when the absorbing visit is not open.
int MergeInto(Section absorbing, Section source, const QString &absorbingPlate, const QString &list);
