#include "billing/platechange_ops.h"

#include "data/query.h"

bool PlateInUse(const QString &plate, const QString &sex)
{
    Query q(QStringLiteral("Select * from tbl_lib where cardno=:p1 and sex=:p2 and libflag=0"));
    q.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), sex);
    return q.first();
}

bool ChangePlate(const QString &visitId, const QString &oldPlate, const QString &sex, int newPlate)
{
    const QString plate = QString::number(newPlate);
    Transaction tx;
    if (PlateInUse(plate, sex))
        return false;
    Query lib(QStringLiteral("Update tbl_lib set cardno=:p1 where cardno=:p4 and id=:p2 and libflag=0 and sex=:p3"));
    lib.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), visitId)
        .bind(QStringLiteral(":p3"), sex).bind(QStringLiteral(":p4"), oldPlate)
        .exec();
    Query js(QStringLiteral("Update tbl_lib_js set cardno=:p1 where cardno=:p3 and keyid=:p2 and flag=0"));
    js.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), visitId).bind(QStringLiteral(":p3"), oldPlate).exec();
    Query detail(QStringLiteral("Update tbl_detail set cardno=:p1 where cardno=:p3 and keyid=:p2 and flag=0"));
    detail.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), visitId).bind(QStringLiteral(":p3"), oldPlate)
        .exec();
    tx.commit();
    return true;
}
