/*
 * Reads open visits, the tbl_lib rows with libflag 0, by plate and section, by key, or for a whole
 * section, and turns each row into an OpenVisit through one helper. The locking forms add
 * dialect::forUpdate() to the same select and must run inside the caller's transaction. The plain
 * forms back the total, key and VisitRef helpers, which fall back to 0 when nothing is open.
 */
#include "frontdesk/lookup_ops.h"

#include <algorithm>

#include "data/dialect.h"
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
    // first() keeps only the first matching row; any further open rows for the plate are ignored.
    if (!q.first())
        return std::nullopt;
    return openVisitOf(q);
}

std::optional<OpenVisit> LockOpenVisit(Section section, const QString &plate)
{
    Query q(QStringLiteral("Select * from tbl_lib where cardno=:p1 and sex=:p2 and libflag=0") + dialect::forUpdate());
    q.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), section);
    if (!q.first())
        return std::nullopt;
    return openVisitOf(q);
}

QList<qint64> LockOpenVisits(QList<qint64> ids)
{
    // Sorting and removing duplicates lock each key once, in ascending order: {7, 3, 7} is locked
    // as 3, then 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QList<qint64> taken;
    for (const qint64 id : ids) {
        Query q(QStringLiteral("Select ID from tbl_lib where id=:p1 and libflag=0") + dialect::forUpdate());
        q.bind(QStringLiteral(":p1"), id);
        // Keys that are missing or already closed are left out, so the caller can compare the
        // result with what it asked for.
        if (q.first())
            taken << id;
    }
    return taken;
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
    // Only the first row's password counts; an empty tbl_qx gives the built-in default.
    return q.first() ? q.text(QStringLiteral("password")) : QStringLiteral("531864");
}
