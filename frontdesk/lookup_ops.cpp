#include "frontdesk/lookup_ops.h"

#include "data/query.h"

double OpenVisitTotal(const QString &plate, int sex)
{
    Query q(sex == 0 ? QStringLiteral("Select * from tbl_lib where cardno=:p1 and sex=0  and libflag=0")
                     : QStringLiteral("Select * from tbl_lib where cardno=:p1 and sex=1 and libflag=0"));
    q.bind(QStringLiteral(":p1"), plate);
    return q.first() ? q.number(QStringLiteral("libmoney")) : 0.0;
}

qint64 OpenVisitId(int sex, const QString &plate)
{
    Query q(QStringLiteral("Select * from tbl_lib where cardno=:p1 and libflag=0 and sex=:p2"));
    q.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), sex);
    return q.first() ? q.integer(QStringLiteral("ID")) : 0;
}

QString ReadQueryPassword()
{
    Query q(QStringLiteral("Select * from tbl_qx"));
    return q.first() ? q.text(QStringLiteral("password")) : QStringLiteral("531864");
}
