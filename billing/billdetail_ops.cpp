/*
 * Deletes one open bill line in a single transaction. It reads the line, takes its visit's lock,
 * reads the line again, lowers the visit's total with a guard against going below zero, removes
 * the matching technician's service record if there is one, then deletes the line and writes the
 * trail before the commit. Every early return leaves before tx.commit(), so only the Done path
 * commits. The result stays NoSuchLine when either read finds no open line.
 */
#include "billing/billdetail_ops.h"

#include "data/procedures.h"
#include "data/query.h"
#include "frontdesk/lookup_ops.h"

LineDeletion DeleteVisitLine(qint64 lineId)
{
    LineDeletion out;
    Transaction tx;
    qint64 visitId = 0;
    QString technician;
    procedures::TrailRow trail;
    // Each call overwrites out.amount, visitId, technician and trail, so after the second read
    // everything below works from the values as they stood under the lock.
    const auto readLine = [&] {
        Query line(QStringLiteral("Select *  from tbl_detail where id=:p and flag=0"));
        line.bind(QStringLiteral(":p"), lineId);
        if (!line.first())
            return false;
        out.amount = line.money(QStringLiteral("domoney"));
        visitId = line.integer(QStringLiteral("KEYID"));
        technician = line.text(QStringLiteral("jsno"));
        trail = {procedures::TrailLine, line.text(QStringLiteral("cardno")), visitId,
                 line.text(QStringLiteral("dotail")), out.amount, technician};
        return true;
    };
    if (!readLine())
        return out;
    // The line's visit is taken first, then the line read again: a desk
    // that settled the visit meanwhile has closed the line with it.
    LockOpenVisits({visitId});
    if (!readLine())
        return out;
    bool open = false;
    {
        // When the visit is no longer open, open stays false and the update below changes no row,
        // which is not counted as BelowZero; only an open visit whose row is left unchanged is
        // refused.
        Query visit(QStringLiteral("Select libmoney from tbl_lib where id=:p1 and libflag=0"));
        visit.bind(QStringLiteral(":p1"), visitId);
        open = visit.first();
        if (open)
            out.total = visit.money(QStringLiteral("libmoney"));
    }
    // A bill's total never goes below zero through a deletion.
    Query lower(QStringLiteral("Update tbl_lib set libmoney=round(libmoney-:p1, 2) where id=:p2 and libflag=0 "
                               "and round(libmoney-:p1, 2) >= 0"));
    lower.bind(QStringLiteral(":p1"), out.amount).bind(QStringLiteral(":p2"), visitId).exec();
    if (open && lower.rowsAffected() == 0) {
        out.result = Deletion::BelowZero;
        return out;
    }
    if (!technician.isEmpty()) {
        // The service record that was written with this line: same visit,
        // same technician, same amount, still open.
        qint64 recId = 0;
        {
            // Amounts are matched within half a cent rather than exactly; with several matches,
            // order by ID makes the lowest ID the one deleted.
            Query rec(QStringLiteral("Select ID from tbl_lib_js where KEYID=:p1 and jsno=:p2 and flag=0 "
                                     "and abs(domoney-:p3)<0.005 order by ID"));
            rec.bind(QStringLiteral(":p1"), visitId).bind(QStringLiteral(":p2"), technician)
                .bind(QStringLiteral(":p3"), out.amount);
            if (rec.first())
                recId = rec.integer(QStringLiteral("ID"));
        }
        if (recId != 0) {
            Query del(QStringLiteral("delete from tbl_lib_js where ID=:p1"));
            del.bind(QStringLiteral(":p1"), recId).exec();
        }
    }
    Query del(QStringLiteral("delete from tbl_detail where id=:p"));
    del.bind(QStringLiteral(":p"), lineId).exec();
    procedures::writeTrail(trail);
    tx.commit();
    out.result = Deletion::Done;
    return out;
}
