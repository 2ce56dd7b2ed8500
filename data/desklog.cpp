/*
 * Writes one desk log row through a single parameterised insert, stamped with the clock's time and
 * this station's name, on the shared connection inside whatever transaction the caller has open.
 */
#include "data/desklog.h"

#include "data/clock.h"
#include "data/format.h"
#include "data/query.h"
#include "data/settings.h"

namespace desklog {

void record(const QString &kind, Section section, const QString &plate, qint64 visit, Money amount)
{
    Query q(QStringLiteral("insert into tbl_desklog(dotime,station,kind,sex,cardno,keyid,domoney)"
                           "values(:p1,:p2,:p3,:p4,:p5,:p6,:p7)"));
    q.bind(QStringLiteral(":p1"), fmt::stamp(Clock::now()))
        .bind(QStringLiteral(":p2"), station().StationName)
        .bind(QStringLiteral(":p3"), kind)
        .bind(QStringLiteral(":p4"), section)
        .bind(QStringLiteral(":p5"), plate)
        .bind(QStringLiteral(":p6"), visit != 0 ? QVariant(visit) : QVariant())
        .bind(QStringLiteral(":p7"), amount)
        .exec();
}

}  // namespace desklog
