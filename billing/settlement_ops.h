#pragma once
// Settling an open visit, in cash or against a membership card, and the
// line list shared by the settlement dialog and the bill detail.

#include <QList>
#include <QString>
#include <optional>

#include "data/money.h"
#include "data/section.h"

// One row of a bill's line list: an own open line of the visit, or a line
// merged into it from another plate (then `id` is a tbl_detail_hz number).
struct VisitLine {
    qint64 id = 0;
    QString plate;
    QString item;
    Money amount;
    QString technician;  // jsname, empty when none
    QString time;        // "yyyy-mm-dd hh:mm:ss"
    bool merged = false;
};

// The visit's open own lines, then the lines merged into it. Merged lines
// are found by the visit's own key, so a visit whose own lines were all
// deleted still shows what it was charged for; key 0 has no merged lines.
QList<VisitLine> LoadVisitLines(const QString &plate, qint64 visitId);

// Closes the open visit of the plate in its section with the current time,
// and the lines and service records of the visit; one transaction. Returns
// false, having changed nothing, when the plate's open visit is not VISIT
// any more (another desk settled, merged or moved it).
bool CloseVisit(const VisitRef &visit);

// What the cashier is told when the visit to settle is no longer the
// plate's open visit: nothing was settled, no money taken.
QString VisitNotOpenText(const VisitRef &visit);

// cardstate of CARD: 1 reported lost or locked, 0 valid or unknown.
int CardState(const QString &card);

// Balance of CARD; nothing when the card does not exist.
std::optional<Money> CardBalance(const QString &card);

// Sum of the open visits of PLATE in the section (merged amounts included);
// nothing when the plate has no open visit there.
std::optional<Money> OpenBillAmount(Section section, const QString &plate);


// One payment record per own open line of the visit.
void RecordCardPayment(const VisitRef &visit, const QString &card);

// What a card payment came to. Anything but Done has changed nothing.
enum class CardPayment {
    Done,          // the card was debited, the payment recorded, the visit closed
    UnknownCard,   // no card has that number (or it is not CardNoLength digits)
    LostCard,      // the card is reported lost or locked
    ShortBalance,  // the balance does not cover the bill
    NothingToPay,  // the plate has no open bill in the section, or its total is not above zero
    NotOpen,       // the plate's open visit is another one now (another desk settled this one)
};

// Pays the open bill of the visit's plate in its section (OpenBillAmount)
// with CARD: the card is debited only when it exists, is valid and its
// balance covers a bill above zero, checked by the debit itself; then the
// payment is recorded, the visit closed and the card's ledger row 消费
// written (the visit, the debit, the balance before and after), all in one
// transaction. Throws DbError; then nothing has changed.
CardPayment PayByCard(const VisitRef &visit, const QString &card);
