/*
 * Provides the queries and calculations behind the technician statistics. These are the record
 * list statement and its row reader, the turnover without on-account records, the pay rounded to
 * the fen, deletion through a stored procedure, and the turnover day by day. The record list is
 * read by column position, so the select list and RecordColumn must change together.
 */
#include "reports/techstats_ops.h"

#include "data/format.h"
#include "data/procedures.h"

namespace {
// Positions in the select list of TechRecordsQuery, which ReadTechRecord reads by index.
enum RecordColumn { RId, RPlate, RAmount, RTime, RFlag, RName, RJsno, RKeyid };
}  // namespace

QStringList TechRecordCaptions()
{
    return {QStringLiteral("编号"),     QStringLiteral("号码牌"),   QStringLiteral("金额"),
            QStringLiteral("时间"),     QStringLiteral("是否挂账"), QStringLiteral("技师姓名"),
            QStringLiteral("技师编号"), QStringLiteral("keyid")};
}

// The columns of tbl_lib_js the list shows, in the order of RecordColumn;
// by plate, a plate's records by time and key (SQLite's sort keeps the
// order of the time index it reads, PostgreSQL has to be told).
std::unique_ptr<RowStatement> TechRecordsQuery(const QString &jsno, const QDateTime &start, const QDateTime &end)
{
    auto q = std::make_unique<RowStatement>(QStringLiteral(
        "Select tbl_lib_js.ID,tbl_lib_js.cardno,tbl_lib_js.domoney,tbl_lib_js.dotime,tbl_lib_js.flag,tbl_js.jsname,"
        "tbl_lib_js.jsno,tbl_lib_js.KEYID  from (tbl_lib_js inner join tbl_js  on tbl_lib_js.jsno=tbl_js.jsno)  "
        "where tbl_lib_js.jsno=:p1  and tbl_lib_js.dotime between :p3 and :p4 order by tbl_lib_js.cardno,tbl_lib_js.dotime,tbl_lib_js.ID "));
    // The names match the statement, which has no :p2.
    q->bind(":p1", jsno).bind(":p3", fmt::stamp(start)).bind(":p4", fmt::stamp(end));
    return q;
}

TechRecord ReadTechRecord(const RowStatement &q)
{
    TechRecord r;
    r.id = q.text(RId);
    r.plate = q.text(RPlate);
    r.amount = Money::fromStored(q.real(RAmount));
    r.time = q.text(RTime);
    // Flag 8 marks a record on account. Any other value, including a null one, reads as not on
    // account.
    r.onAccount = q.integer(RFlag) == 8;
    r.name = q.text(RName);
    r.jsno = q.text(RJsno);
    r.keyid = q.text(RKeyid);
    return r;
}

Money TechnicianTurnover(const QString &jsno, const QDateTime &start, const QDateTime &end)
{
    Query q(QStringLiteral("Select sum(tbl_lib_js.domoney) as summoney from  (tbl_lib_js inner join tbl_js  on "
                           "tbl_lib_js.jsno=tbl_js.jsno)  where tbl_lib_js.jsno=:p1 and tbl_lib_js.dotime between "
                           ":p2 and :p3 and tbl_lib_js.flag<>8"));
    q.bind(QStringLiteral(":p1"), jsno)
        .bind(QStringLiteral(":p2"), fmt::stamp(start))
        .bind(QStringLiteral(":p3"), fmt::stamp(end));
    return q.first() ? q.money(QStringLiteral("summoney")) : Money();
}

Money TechnicianPay(Money turnover, int percentage)
{
    // For example, 12345 fen at 30 percent gives 370350 hundredths of a fen, then 370400 after
    // adding 50, then 3704 fen after dividing by 100.
    const qint64 hundredths = turnover.fen() * percentage;
    // Integer division truncates toward zero. Adding 50 with the sign of the value therefore
    // rounds a half fen away from zero, as with -50 hundredths, which becomes -1 fen.
    const qint64 half = hundredths < 0 ? -50 : 50;
    return Money::fromFen((hundredths + half) / 100);
}

void DeleteTechRecord(qint64 id, qint64 keyid)
{
    procedures::call(QStringLiteral("sp_qrtepa_deletelibJS;1"),
                     {{QStringLiteral("@id"), id}, {QStringLiteral("@keyid"), keyid}});
}

QList<DayTotal> TechnicianDays(const QString &jsno, const QDateTime &start, const QDateTime &end)
{
    QList<DayTotal> out;
    const QDate first = start.date();
    // Only the dates count. A start of 1 May 10:00 and an end of 3 May 09:00 give a daysTo of 2
    // and three days. An end before the start makes days zero or less, and the loop never runs.
    const qint64 days = first.daysTo(end.date()) + 1;
    for (qint64 i = 0; i < days; ++i) {
        const QDate day = first.addDays(i);
        // Each day runs its own query over the whole day, from 00:00:00 to 23:59:59, and ignores
        // the times of START and END. There is no flag filter, so records on account are counted.
        Query q(QStringLiteral("Select sum(tbl_lib_js.domoney) as summoney  from  tbl_lib_js  inner join tbl_js   on "
                               "tbl_lib_js.jsno=tbl_js.jsno where tbl_lib_js.jsno=:p1  and tbl_lib_js.dotime between "
                               ":p3 and :p4  "));
        q.bind(QStringLiteral(":p1"), jsno)
            .bind(QStringLiteral(":p3"), fmt::day(day) + QStringLiteral(" 00:00:00"))
            .bind(QStringLiteral(":p4"), fmt::day(day) + QStringLiteral(" 23:59:59"));
        if (!q.first())
            continue;
        DayTotal d;
        d.day = day;
        // A day without records gives a NULL sum, which marks the entry empty instead of dropping
        // it.
        d.empty = q.isNull(QStringLiteral("summoney"));
        d.amount = q.money(QStringLiteral("summoney"));  // 0 when empty
        out.append(d);
    }
    return out;
}
