/*
 * Writes and reads the card ledger, tbl_cardlog. record inserts one row stamped with the clock's
 * time and the station's name, storing an empty balance or a visit of 0 as NULL. rows and totals
 * build their condition with period and bind it with bindPeriod, so a list and its sums cover the
 * same rows.
 */
#include "cards/cardlog_ops.h"

#include "data/clock.h"
#include "data/format.h"
#include "data/query.h"
#include "data/settings.h"

namespace cardlog {

namespace {

// An empty optional becomes a null QVariant, so the column gets NULL rather than 0.
QVariant balanceValue(const std::optional<Money> &m) { return m ? QVariant::fromValue(*m) : QVariant(); }

std::optional<Money> balanceAt(const Query &q, const QString &field)
{
    if (q.isNull(field))
        return std::nullopt;
    return q.money(field);
}

// The rows of one card or of every card in the period: the statement's
// condition, bound to :p1 (the card), :p2 and :p3 (the bounds).
QString period(const QString &cardNo)
{
    // :p1 appears only when a card is given, which is why bindPeriod binds it only then; an empty
    // number selects every card.
    return cardNo.isEmpty() ? QStringLiteral(" where dotime between :p2 and :p3")
                            : QStringLiteral(" where cardno=:p1 and dotime between :p2 and :p3");
}

void bindPeriod(Query &q, const QString &cardNo, const QDate &from, const QDate &to)
{
    if (!cardNo.isEmpty())
        q.bind(QStringLiteral(":p1"), cardNo);
    // The bounds span whole days, from the first second of FROM's day to the last second of TO's
    // day, as texts in the stored time shape; a FROM after TO selects nothing.
    q.bind(QStringLiteral(":p2"), fmt::day(from) + QStringLiteral(" 00:00:00"))
        .bind(QStringLiteral(":p3"), fmt::day(to) + QStringLiteral(" 23:59:59"));
}

}  // namespace

void record(const QString &cardNo, const QString &kind, Money amount, std::optional<Money> before,
            std::optional<Money> after, qint64 visit)
{
    Query q(QStringLiteral("insert into tbl_cardlog(cardno,kind,amount,balance_before,balance_after,dotime,station,keyid)"
                           "values(:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8)"));
    // A visit of 0 is stored as a NULL keyid, so changes made outside a settlement carry no visit.
    q.bind(QStringLiteral(":p1"), cardNo)
        .bind(QStringLiteral(":p2"), kind)
        .bind(QStringLiteral(":p3"), amount)
        .bind(QStringLiteral(":p4"), balanceValue(before))
        .bind(QStringLiteral(":p5"), balanceValue(after))
        .bind(QStringLiteral(":p6"), fmt::stamp(Clock::now()))
        .bind(QStringLiteral(":p7"), station().StationName)
        .bind(QStringLiteral(":p8"), visit != 0 ? QVariant(visit) : QVariant())
        .exec();
}

QList<Entry> rows(const QString &cardNo, const QDate &from, const QDate &to)
{
    // ID breaks ties within one second, so of two rows written in the same second the later one
    // comes first.
    Query q(QStringLiteral("select ID,cardno,kind,amount,balance_before,balance_after,dotime,station,keyid "
                           "from tbl_cardlog") +
            period(cardNo) + QStringLiteral(" order by dotime desc, ID desc"));
    bindPeriod(q, cardNo, from, to);
    QList<Entry> out;
    while (q.next()) {
        Entry e;
        e.id = q.integer(QStringLiteral("ID"));
        e.time = q.text(QStringLiteral("dotime"));
        e.cardNo = q.text(QStringLiteral("cardno"));
        e.kind = q.text(QStringLiteral("kind"));
        e.amount = q.money(QStringLiteral("amount"));
        e.before = balanceAt(q, QStringLiteral("balance_before"));
        e.after = balanceAt(q, QStringLiteral("balance_after"));
        e.station = q.text(QStringLiteral("station"));
        e.visit = q.integer(QStringLiteral("keyid"));
        out.append(e);
    }
    return out;
}

Totals totals(const QString &cardNo, const QDate &from, const QDate &to)
{
    // Loss rows add 0 to every sum, and the increase counts a NULL before balance as 0: a top-up
    // of 500 over a balance of 120 adds 500 to topups and 380 to increase, while over a NULL
    // balance it adds 500 to both.
    Query q(QStringLiteral("select sum(case when kind=:k1 then amount else 0 end) as topups, "
                           "sum(case when kind=:k1 then balance_after-coalesce(balance_before, 0) else 0 end) as increase, "
                           "sum(case when kind=:k2 then amount else 0 end) as debits from tbl_cardlog") +
            period(cardNo));
    q.bind(QStringLiteral(":k1"), TopUp).bind(QStringLiteral(":k2"), Debit);
    bindPeriod(q, cardNo, from, to);
    Totals t;
    if (q.first()) {
        t.topUps = q.money(QStringLiteral("topups"));
        t.topUpIncrease = q.money(QStringLiteral("increase"));
        t.debits = q.money(QStringLiteral("debits"));
    }
    return t;
}

}  // namespace cardlog
