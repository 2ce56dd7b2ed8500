/*
 * Reads one tbl_lib row by key into a VisitState. A missing row leaves exists false and every
 * field at its default. A sex code that sectionOfCode cannot map falls back to Men.
 */
#include "reports/visit_ops.h"

#include "data/query.h"

VisitState VisitOf(qint64 visitId)
{
    Query q(QStringLiteral("Select * from tbl_lib where id=:p1"));
    q.bind(QStringLiteral(":p1"), visitId);
    VisitState v;
    if (!q.first())
        return v;
    v.exists = true;
    v.libflag = int(q.integer(QStringLiteral("libflag")));
    v.plate = q.text(QStringLiteral("cardno"));
    v.section = sectionOfCode(q.integer(QStringLiteral("sex"))).value_or(Section::Men);
    v.money = q.money(QStringLiteral("libmoney"));
    return v;
}
