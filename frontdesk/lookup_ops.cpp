#include "frontdesk/lookup_ops.h"

#include "data/query.h"

namespace {

OpenVisit openVisitOf(const Query &q)
{
    return {q.integer(QStringLiteral("ID")), q.text(QStringLiteral("CardNo")), q.money(QStringLiteral("libmoney"))};
}

}  // namespace

std::optional<OpenVisit> FindOpenVisit(Section section, const QString &plate)
{
    Query q(QStringLiteral("Select * from tbl_lib where cardno=:p1 and sex=:p2 and libflag=0"));
    q.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), section);
    if (!q.first())
        return std::nullopt;
    return openVisitOf(q);
}

Money OpenVisitTotal(const QString &plate, Section section)
{
    const auto v = FindOpenVisit(section, plate);
    return v ? v->total : Money();
}

qint64 OpenVisitId(Section section, const QString &plate)
{
    const auto v = FindOpenVisit(section, plate);
    return v ? v->id : 0;
}

VisitRef OpenVisitRef(Section section, const QString &plate) { return {section, plate, OpenVisitId(section, plate)}; }

QList<OpenVisit> OpenVisits(Section section)
{
    Query q(QStringLiteral("Select * from tbl_lib where sex=:p1 and libflag=0 order by libtime, ID"));
    q.bind(QStringLiteral(":p1"), section);
    QList<OpenVisit> out;
    while (q.next())
        out.append(openVisitOf(q));
    return out;
}

QString ReadQueryPassword()
{
    Query q(QStringLiteral("Select * from tbl_qx"));
    return q.first() ? q.text(QStringLiteral("password")) : QStringLiteral("531864");
}
