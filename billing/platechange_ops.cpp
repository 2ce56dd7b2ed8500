#include "billing/platechange_ops.h"

#include "data/query.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/lookup_ops.h"

bool PlateInUse(Section section, const QString &plate) { return FindOpenVisit(section, plate).has_value(); }

PlateChange ChangePlate(const VisitRef &visit, const QString &newPlate)
{
    // The plates of this dialog end at 100, below those of the entry fields.
    const std::optional<QString> parsed = ParsePlate(newPlate);
    if (!parsed || parsed->toInt() > 100)
        return PlateChange::BadPlate;
    const QString &plate = *parsed;
    const qint64 visitId = visit.id;
    const QString &oldPlate = visit.plate;
    Transaction tx;
    // The visit is taken first: a desk settling or charging it meanwhile
    // waits, and one that got there first leaves it closed here.
    if (LockOpenVisits({visitId}).isEmpty())
        return PlateChange::NotMoved;
    if (PlateInUse(visit.section, plate))
        return PlateChange::InUse;
    Query lib(QStringLiteral("Update tbl_lib set cardno=:p1 where cardno=:p4 and id=:p2 and libflag=0 and sex=:p3"));
    lib.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), visitId)
        .bind(QStringLiteral(":p3"), visit.section).bind(QStringLiteral(":p4"), oldPlate);
    try {
        lib.exec();
    } catch (const DbError &e) {
        // Another desk opened the new plate after the look above.
        if (e.isUniqueViolation())
            return PlateChange::InUse;
        throw;
    }
    if (lib.rowsAffected() == 0)
        return PlateChange::NotMoved;
    Query js(QStringLiteral("Update tbl_lib_js set cardno=:p1 where cardno=:p3 and keyid=:p2 and flag=0"));
    js.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), visitId).bind(QStringLiteral(":p3"), oldPlate).exec();
    Query detail(QStringLiteral("Update tbl_detail set cardno=:p1 where cardno=:p3 and keyid=:p2 and flag=0"));
    detail.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), visitId).bind(QStringLiteral(":p3"), oldPlate)
        .exec();
    tx.commit();
    return PlateChange::Done;
}
