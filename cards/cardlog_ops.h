#pragma once
// The card ledger, tbl_cardlog: one row for every change of a card, written
// in the transaction of the change itself, and what the ledger window reads
// of it. Every function runs its statements on the shared connection and
// throws DbError when the database refuses one.

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "data/money.h"

namespace cardlog {

// The kinds of change, as stored in `kind`.
inline const QString TopUp = QStringLiteral("充值");  // amount: the amount typed, which replaced the balance
inline const QString Debit = QStringLiteral("消费");  // amount: the settlement's debit; keyid: the visit
inline const QString Loss = QStringLiteral("挂失");   // amount 0, the balance as it stood

// One row of the ledger. A balance that was NULL reads as nothing.
struct Entry {
    qint64 id = 0;
    QString time;  // "yyyy-mm-dd hh:mm:ss"
    QString cardNo;
    QString kind;
    Money amount;
    std::optional<Money> before;
    std::optional<Money> after;
    QString station;
    qint64 visit = 0;  // keyid; 0 when the change belongs to no visit
};

// Writes one row at the clock's time with this station's StationName. Call
// it inside the transaction of the change it records, so that the row
// lands exactly when the change does.
void record(const QString &cardNo, const QString &kind, Money amount, std::optional<Money> before,
            std::optional<Money> after, qint64 visit = 0);

// The rows of card CARDNO (every card when it is empty) written from FROM's
// day 00:00:00 to TO's day 23:59:59, newest first.
QList<Entry> rows(const QString &cardNo, const QDate &from, const QDate &to);

// The sums of the same rows.
struct Totals {
    Money topUps;         // the amounts typed at the top-ups
    Money topUpIncrease;  // what the top-ups added to the balances: after - before (a NULL before as 0)
    Money debits;         // the settlements' debits
};
Totals totals(const QString &cardNo, const QDate &from, const QDate &to);

}  // namespace cardlog
