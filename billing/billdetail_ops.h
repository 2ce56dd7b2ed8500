#pragma once
// Removing an own line from an open visit's bill.

#include <QtGlobal>

#include "data/money.h"

enum class Deletion {
    Done,
    NoSuchLine,  // no open line has that number
    BelowZero,   // the visit's total would fall below zero
};

// What a line deletion came to: the line's amount and the visit's total
// before it (both zero when there is no such line).
struct LineDeletion {
    Deletion result = Deletion::NoSuchLine;
    Money amount;
    Money total;
};

// Deletes the open line LINEID: lowers its visit's total by the line's
// amount and, for a technician's line, removes the one open service record
// of the same visit with the same technician and amount, and writes the
// deletion trail's row 明细 with the line's values; one transaction.
// A deletion that would take the visit's total below zero is refused. Any
// result but Done has changed nothing.
LineDeletion DeleteVisitLine(qint64 lineId);
