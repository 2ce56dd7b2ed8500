#include "frontdesk/lookup_ops.h"

#include "data/query.h"

Money OpenVisitTotal(const QString &plate, int sex)
{
    Query q(sex == 0 ? QStringLiteral("Select * from tbl_lib where cardno=:p1 and sex=0  and libflag=0")
                     : QStringLiteral("Select * from tbl_lib where cardno=:p1 and sex=1 and libflag=0"));
    q.bind(QStringLiteral(":p1"), plate);
    return q.first() ? q.money(QStringLiteral("libmoney")) : Money();
}

qint64 OpenVisitId(int sex, const QString &plate)
{
    Query q(QStringLiteral("Select * from tbl_lib where cardno=:p1 and libflag=0 and sex=:p2"));
    q.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), sex);
    return q.first() ? q.integer(QStringLiteral("ID")) : 0;
}

QList<OpenVisit> OpenVisits(int sex)
{
    Query q(QStringLiteral("Select * from tbl_lib where sex=:p1 and libflag=0 order by libtime"));
    q.bind(QStringLiteral(":p1"), sex);
    QList<OpenVisit> out;
    while (q.next())
        out.append({q.integer(QStringLiteral("ID")), q.text(QStringLiteral("CardNo")), q.money(QStringLiteral("libmoney"))});
    return out;
}

QString ReadQueryPassword()
{
    Query q(QStringLiteral("Select * from tbl_qx"));
    return q.first() ? q.text(QStringLiteral("password")) : QStringLiteral("531864");
}
