#include "billing/history_ops.h"

#include "data/clock.h"
#include "data/format.h"
#include "data/query.h"

namespace {

VisitLine lineOf(const Query &q, bool merged)
{
    VisitLine l;
    l.id = q.integer(QStringLiteral("ID"));
    l.plate = q.text(QStringLiteral("cardno"));
    l.item = q.text(QStringLiteral("dotail"));
    l.amount = q.money(QStringLiteral("domoney"));
    l.technician = q.text(QStringLiteral("jsname"));
    l.time = q.text(QStringLiteral("dotime"));
    l.merged = merged;
    return l;
}

}  // namespace

bool IsMergedAway(qint64 visitId)
{
    {
        // Settlement gives a closed visit its closing time, a merge does not.
        Query q(QStringLiteral("Select ID from tbl_lib where ID=:p1 and libflag=1 and gotime is null"));
        q.bind(QStringLiteral(":p1"), visitId);
        if (q.first())
            return true;
    }
    Query q(QStringLiteral("Select * from tbl_detail_hz where keyid=:p1"));
    q.bind(QStringLiteral(":p1"), visitId);
    return q.first();
}

QStringList SettledVisitCaptions()
{
    return {QStringLiteral("编号"), QStringLiteral("号 牌"), QStringLiteral("消费金额"), QStringLiteral("消费时间"),
            QStringLiteral("部 室")};
}

QDateTime SettledTodayStart() { return QDateTime(Clock::today(), QTime(0, 0, 0)); }

QList<SettledVisit> LoadSettledVisits() { return LoadSettledVisits(SettledTodayStart(), Clock::now()); }

QList<SettledVisit> LoadSettledVisits(const QDateTime &start, const QDateTime &end)
{
    // Bills settled in the same second keep the order they were opened in,
    // lines of one moment the order they were written in, on either engine.
    // Only settlement sets gotime: a visit closed by a merge has none, and
    // one whose lines went to another bill is left out as well.
    Query q(QStringLiteral("Select * from tbl_lib where libtime between :p1 and :p2 and libflag=1 "
                           "and gotime is not null "
                           "and not exists (select 1 from tbl_detail_hz h where h.keyid=tbl_lib.ID) "
                           "order by gotime desc, libtime, ID"));
    q.bind(QStringLiteral(":p1"), start).bind(QStringLiteral(":p2"), end);
    QList<SettledVisit> out;
    while (q.next()) {
        SettledVisit v;
        v.id = q.integer(QStringLiteral("ID"));
        v.plate = q.text(QStringLiteral("Cardno"));
        v.amount = q.money(QStringLiteral("libmoney"));
        v.opened = q.text(QStringLiteral("libtime"));
        v.section = sectionOfCode(q.integer(QStringLiteral("sex"))).value_or(Section::Men);
        out.append(v);
    }
    return out;
}

QList<VisitLine> LoadSettledLines(const QString &plate, qint64 visitId)
{
    const QDateTime now = Clock::now();
    const QString from = fmt::day(now.date()) + QStringLiteral(" 00:00:00");
    const QString to = fmt::stamp(now);

    QList<VisitLine> out;
    Query own(QStringLiteral("Select a.*,b.jsname as jsname from tbl_detail a left join tbl_js b on a.jsno=b.jsno "
                             "where a.cardno=:p1 and a.keyid=:p2 and a.flag=1 and a.dotime between :p3 and :p4 "
                             "order by a.dotime desc, a.ID"));
    own.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), visitId)
        .bind(QStringLiteral(":p3"), from).bind(QStringLiteral(":p4"), to);
    while (own.next())
        out.append(lineOf(own, false));

    // Merged lines hang on the absorbing visit's key, whatever its own lines are.
    Query merged(QStringLiteral("Select a.*,b.jsname as jsname from tbl_detail_hz a left join tbl_js b on a.jsno=b.jsno "
                                "where a.hztail=:p1 and a.dotime between :p2 and :p3 order by a.dotime desc, a.ID"));
    merged.bind(QStringLiteral(":p1"), visitId).bind(QStringLiteral(":p2"), from).bind(QStringLiteral(":p3"), to);
    while (merged.next())
        out.append(lineOf(merged, true));
    return out;
}
