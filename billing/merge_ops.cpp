#include "billing/merge_ops.h"

#include "data/desklog.h"
#include "data/query.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/lookup_ops.h"

namespace {

// Merges the open visit of ENTRY in section S into the open visit of P in
// section A. Returns whether a visit was merged.
bool mergeOne(Section a, Section s, const QString &p, const QString &entry)
{
    Transaction tx;
    const std::optional<OpenVisit> found = FindOpenVisit(s, entry);
    if (!found)
        return false;
    const qint64 sourceId = found->id;
    const qint64 absorbingId = OpenVisitId(a, p);
    if (absorbingId == 0 || absorbingId == sourceId)
        return false;
    // Both visits are taken before anything is read from them for the
    // merge: no other desk can settle, charge or move either meanwhile.
    if (LockOpenVisits({sourceId, absorbingId}).size() != 2)
        return false;
    // Both as they are now that they are taken: still on their plates (a
    // desk may have moved either meanwhile), the source with its total.
    const std::optional<OpenVisit> source = FindOpenVisit(s, entry);
    if (!source || source->id != sourceId || OpenVisitId(a, p) != absorbingId)
        return false;
    const Money amount = source->total;

    Query add(QStringLiteral("Update tbl_lib set libmoney=round(libmoney+:p1, 2) where cardno=:p2 and sex=:p3 and libflag=0"));
    add.bind(QStringLiteral(":p1"), amount).bind(QStringLiteral(":p2"), p).bind(QStringLiteral(":p3"), a).exec();

    Query close(QStringLiteral("Update tbl_lib set libflag=1 where cardno=:p1 and sex=:p2 and libflag=0"));
    close.bind(QStringLiteral(":p1"), entry).bind(QStringLiteral(":p2"), s).exec();
    Query js(QStringLiteral("Update tbl_lib_js set flag=1 where KEYID=:p1"));
    js.bind(QStringLiteral(":p1"), sourceId).exec();
    Query detail(QStringLiteral("Update tbl_detail set flag=1 where KEYID=:p1"));
    detail.bind(QStringLiteral(":p1"), sourceId).exec();

    // What the source had absorbed moves on with its total.
    Query onward(QStringLiteral("Update tbl_detail_hz set hztail=:p1 where hztail=:p2"));
    onward.bind(QStringLiteral(":p1"), absorbingId).bind(QStringLiteral(":p2"), sourceId).exec();

    Query lines(QStringLiteral("Select * from tbl_detail where keyid=:p1 order by ID"));
    lines.bind(QStringLiteral(":p1"), sourceId);
    while (lines.next()) {
        Query copy(QStringLiteral("insert into tbl_detail_hz(keyid,cardno,jsno,dotail,domoney,dotime,flag,hztail)"
                                  "values(:p1,:p2,:p3,:p4,:p5,:p6,:p7,:p8)"));
        copy.bind(QStringLiteral(":p1"), lines.value(QStringLiteral("keyid")))
            .bind(QStringLiteral(":p2"), lines.value(QStringLiteral("cardno")))
            .bind(QStringLiteral(":p3"), lines.value(QStringLiteral("jsno")))
            .bind(QStringLiteral(":p4"), lines.value(QStringLiteral("dotail")))
            .bind(QStringLiteral(":p5"), lines.money(QStringLiteral("domoney")))
            .bind(QStringLiteral(":p6"), lines.value(QStringLiteral("dotime")))
            .bind(QStringLiteral(":p7"), lines.value(QStringLiteral("flag")))
            .bind(QStringLiteral(":p8"), absorbingId)
            .exec();
    }
    desklog::record(desklog::Merge, s, entry, sourceId, amount);
    tx.commit();
    return true;
}

}  // namespace

QStringList SplitPlateList(const QString &list)
{
    // By hand rather than by a regular expression: a text with a lone
    // surrogate (half of a pasted character) does not match one at all and
    // would stay one entry.
    QStringList entries;
    QString entry;
    for (const QChar c : list) {
        if (c == u'*' || c.isSpace() || c.unicode() < 0x20) {
            if (!entry.isEmpty())
                entries << entry;
            entry.clear();
        } else {
            entry += c;
        }
    }
    if (!entry.isEmpty())
        entries << entry;
    return entries;
}

namespace {

int mergeList(Section absorbing, Section source, const QString &absorbingPlate, const QString &list)
{
    int merged = 0;
    // One durable commit for the whole list; each visit merges under a
    // savepoint of its own inside it.
    Transaction all;
    try {
        // Every visit of the merge is taken at the start, in the order of
        // their keys: two desks merging overlapping plates at once then
        // wait for each other in turn instead of each holding what the
        // other needs.
        QList<qint64> visits{OpenVisitId(absorbing, absorbingPlate)};
        for (const QString &entry : SplitPlateList(list))
            if (const std::optional<QString> plate = ParsePlate(entry))
                visits << OpenVisitId(source, *plate);
        visits.removeAll(0);
        LockOpenVisits(visits);
        for (const QString &entry : SplitPlateList(list)) {
            // "02" is plate 2, as in the entry fields.
            const std::optional<QString> plate = ParsePlate(entry);
            if (plate && mergeOne(absorbing, source, absorbingPlate, *plate))
                ++merged;
        }
    } catch (const DbError &e) {
        // The merges before the failing one stay; a list that ran into
        // another desk's merge is undone whole and tried again.
        if (!e.isDeadlock())
            all.commit();
        throw;
    }
    all.commit();
    return merged;
}

}  // namespace

int MergeInto(Section absorbing, Section source, const QString &absorbingPlate, const QString &list)
{
    // Two desks merging overlapping plates at once can still each hold a
    // visit the other needs, when a plate was settled and opened again
    // between the look and the taking; the server then ends one of the two
    // lists, which starts again from the beginning.
    for (int attempt = 1;; ++attempt) {
        try {
            return mergeList(absorbing, source, absorbingPlate, list);
        } catch (const DbError &e) {
            if (!e.isDeadlock() || attempt == 3 || Transaction::depth() > 0)
                throw;
        }
    }
}
