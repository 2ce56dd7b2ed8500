#include "reports/consumption_ops.h"

#include "data/format.h"

std::unique_ptr<Query> ConsumptionLinesQuery(const QDateTime &start, const QDateTime &end)
{
    auto q = std::make_unique<Query>(QStringLiteral(
        "Select tbl_detail.*,tbl_js.jsname,tbl_lib.sex from  (tbl_detail  left join tbl_js  on "
        "tbl_detail.jsno=tbl_js.jsno)   inner join tbl_lib  on tbl_detail.keyid=tbl_lib.id  where "
        "tbl_detail.dotime between :p3 and :p4 order by tbl_lib.id,tbl_lib.sex ,tbl_detail.cardno,"
        "tbl_detail.keyid desc "));
    q->bind(QStringLiteral(":p3"), fmt::stamp(start)).bind(QStringLiteral(":p4"), fmt::stamp(end));
    return q;
}

ConsumptionLine ReadConsumptionLine(const Query &q)
{
    ConsumptionLine r;
    r.id = q.integer(QStringLiteral("ID"));
    r.plate = q.text(QStringLiteral("cardno"));
    r.amount = q.money(QStringLiteral("domoney"));
    r.item = q.text(QStringLiteral("dotail"));
    r.time = q.text(QStringLiteral("dotime"));
    r.onAccount = q.integer(QStringLiteral("flag")) == 8;
    r.name = q.text(QStringLiteral("jsname"));
    r.jsno = q.text(QStringLiteral("jsno"));
    r.keyid = q.integer(QStringLiteral("keyid"));
    r.section = sectionOfCode(q.integer(QStringLiteral("sex")));
    return r;
}

Money ConsumptionTurnover(const QDateTime &start, const QDateTime &end)
{
    Query q(QStringLiteral("Select sum(domoney) as summoney from tbl_detail where  dotime between :p2 and :p3 and flag<>8"));
    q.bind(QStringLiteral(":p2"), fmt::stamp(start)).bind(QStringLiteral(":p3"), fmt::stamp(end));
    return q.first() ? q.money(QStringLiteral("summoney")) : Money();
}

QString CustomerCount(Section section, const QDate &start, const QDate &end)
{
    Query q(QStringLiteral("Select sum(mycount) as mycount from tbl_mycount where sex=:p3 and mydate between :p1 and :p2"));
    q.bind(QStringLiteral(":p1"), fmt::day(start)).bind(QStringLiteral(":p2"), fmt::day(end))
        .bind(QStringLiteral(":p3"), section);
    return q.first() ? q.text(QStringLiteral("mycount")) : QString();
}

void DeleteVisit(qint64 lineId, qint64 keyid)
{
    Transaction tx;
    Query q1(QStringLiteral("Delete from tbl_detail where id=:p1"));
    q1.bind(QStringLiteral(":p1"), lineId).exec();
    Query q2(QStringLiteral("Delete from tbl_lib where id=:p1"));
    q2.bind(QStringLiteral(":p1"), keyid).exec();
    Query q3(QStringLiteral("Delete from tbl_detail where keyid=:p1"));
    q3.bind(QStringLiteral(":p1"), keyid).exec();
    Query q4(QStringLiteral("Delete from tbl_detail_back where keyid=:p1"));
    q4.bind(QStringLiteral(":p1"), keyid).exec();
    // Every technician's records of the visit: one left behind would still
    // be counted in that technician's pay.
    Query q5(QStringLiteral("Delete from tbl_lib_js where KEYID=:p1 "));
    q5.bind(QStringLiteral(":p1"), keyid).exec();
    Query q6(QStringLiteral("Delete from tbl_detail_hz where KEYID=:p1"));
    q6.bind(QStringLiteral(":p1"), keyid).exec();
    tx.commit();
}

std::optional<Money> BillTotal(qint64 keyid)
{
    Query q(QStringLiteral("Select sum(domoney) as billmoney from tbl_detail where keyid=:p1"));
    q.bind(QStringLiteral(":p1"), keyid);
    if (!q.first() || q.isNull(QStringLiteral("billmoney")))
        return std::nullopt;
    return q.money(QStringLiteral("billmoney"));
}
