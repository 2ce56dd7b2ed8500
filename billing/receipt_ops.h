#pragma once
// What a guest's printed receipt says: the settled visit, its own and merged
// lines, the total and how it was paid, as lines of text.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/money.h"
#include "data/section.h"

struct ReceiptLine {
    QString item;
    QString technician;  // empty when none
    Money amount;
    bool merged = false;  // merged in from another plate
};

struct Receipt {
    qint64 visit = 0;
    Section section = Section::Men;
    QString plate;
    QList<ReceiptLine> lines;
    Money total;
    QString card;                       // empty: paid in cash
    std::optional<Money> balanceAfter;  // the card's balance right after the payment, when known
    QDateTime settled;
};

// The receipt of settled VISIT (closed by a settlement, with its closing
// time); nothing for an open, merged-away or unknown visit. The card is the
// one its payment records name; the balance after the payment is not kept,
// so it is left empty here.
std::optional<Receipt> ReceiptOfVisit(qint64 visit);

// "****0001": all but the last four characters masked.
QString maskedCardNo(const QString &card);

// The receipt as printed, line by line; HOUSE on top when not empty.
QStringList receiptText(const Receipt &r, const QString &house);
