#pragma once
// Printing a guest's receipt on the station's receipt printer, or as one PDF
// file per receipt in a folder ("ReceiptPrinter=pdf:FOLDER" in tepa.ini).

#include <QString>

#include "billing/receipt_ops.h"
#include "data/settings.h"

namespace receipts {

// Prints R as S says; returns an empty text, or why it was not printed.
// Into a folder the file appears whole or not at all.
QString print(const Receipt &r, const StationSettings &s);

// After a settlement of VISIT, when the station prints receipts: prints its
// receipt (with CARD's balance after the payment when it was paid by card).
// A receipt that cannot be printed is told in a warning; the settlement
// stays as it is.
void printAfterSettlement(qint64 visit, const QString &card = QString());

// Prints the receipt of settled VISIT again; a warning when it cannot.
void reprint(qint64 visit);

}  // namespace receipts
