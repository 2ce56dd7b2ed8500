#pragma once
// Removing an own line from an open visit's bill.

#include <QtGlobal>

// Deletes the open line LINEID: lowers its visit's total by the line's
// amount and, for a technician's line, removes the one open service record
// of the same visit with the same technician and amount; one transaction.
// Returns false, changing nothing, when no open line has that number.
bool DeleteVisitLine(qint64 lineId);
