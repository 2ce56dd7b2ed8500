/*
 * Serves the consumption window: it narrows a period to a range of visit keys, reads the period's
 * detail lines part by part in visit order, and gives totals, guest counts and whole-visit
 * deletion. ConsumptionVisitRange picks the key range from a few index probes. ConsumptionReader
 * queues the Range statement on construction; addStrays then asks FindConsumptionStrays for lines
 * outside the range and queues Below and Above statements, restarting the list when lines lie
 * below it. next() gathers each visit's lines into m_visit, keeps the first line of the following
 * visit in m_next, and sorts the visit by plate before handing its lines out.
 */
#include "reports/consumption_ops.h"

#include "data/format.h"
#include "data/procedures.h"

#include <algorithm>

namespace {

// The columns of the line list, in the order ReadConsumptionLine reads them.
const QString kLinesSelect = QStringLiteral(
    "Select tbl_detail.ID,tbl_detail.cardno,tbl_detail.domoney,tbl_detail.dotail,tbl_detail.dotime,"
    "tbl_detail.flag,tbl_js.jsname,tbl_detail.jsno,tbl_detail.keyid,tbl_lib.sex from  (tbl_detail  left join "
    "tbl_js  on tbl_detail.jsno=tbl_js.jsno)   inner join tbl_lib  on tbl_detail.keyid=tbl_lib.id  where ");
const QString kLinesOrder = QStringLiteral(" order by tbl_detail.keyid,tbl_detail.cardno,tbl_detail.ID");
const QString kRangeOrder = QStringLiteral(" order by tbl_detail.keyid,tbl_detail.ID");
// These positions must match kLinesSelect's column order; ReadConsumptionLine reads by position,
// so a column inserted anywhere but the end shifts every read after it.
enum LineColumn { LId, LPlate, LAmount, LItem, LTime, LFlag, LName, LJsno, LKeyid, LSex };

// The first visit opened at FROM or later; 0 when there is none. (In the
// statements below, a "+" before a column keeps the planner off that
// column's index where the other index is the one to walk.)
qint64 firstOpenedFrom(const QString &from)
{
    // Ordering by libtime and then ID gives one answer when several visits share a timestamp.
    Query q(QStringLiteral("Select ID from tbl_lib where libtime>=:p1 order by libtime,ID limit 1"));
    q.bind(QStringLiteral(":p1"), from);
    return q.first() ? q.integer(QStringLiteral("ID")) : 0;
}

}  // namespace

QStringList ConsumptionCaptions()
{
    return {QStringLiteral("编号"),     QStringLiteral("号码牌"),   QStringLiteral("金额"),
            QStringLiteral("项目"),     QStringLiteral("时间"),     QStringLiteral("是否挂账"),
            QStringLiteral("技师姓名"), QStringLiteral("技师编号"), QStringLiteral("流水账号")};
}

VisitKeys ConsumptionVisitRange(const QDateTime &start, const QDateTime &end)
{
    const QString from = fmt::stamp(start);
    const QString to = fmt::stamp(end);
    VisitKeys keys;
    // The last visit opened at or before END bounds the range; with none, keys keeps first=1,
    // last=0 and isEmpty() is true.
    Query last(QStringLiteral("Select ID from tbl_lib where libtime<=:p1 order by libtime desc,ID desc limit 1"));
    last.bind(QStringLiteral(":p1"), to);
    if (!last.first())
        return keys;
    keys.last = last.integer(QStringLiteral("ID"));
    const qint64 opened = firstOpenedFrom(from);
    // With no visit opened from START up to last, first becomes last+1, an empty range; e.g.
    // last=120 gives first=121.
    keys.first = opened > 0 && opened <= keys.last ? opened : keys.last + 1;

    // Guests who came the day before and had something in the period.
    const qint64 dayBefore = firstOpenedFrom(fmt::stamp(start.addDays(-1)));
    if (dayBefore > 0 && dayBefore < keys.first) {
        Query q(QStringLiteral("Select min(keyid) as first from tbl_detail where keyid>=:p1 and keyid<:p2 and "
                               "+dotime between :p3 and :p4"));
        q.bind(QStringLiteral(":p1"), dayBefore).bind(QStringLiteral(":p2"), keys.first)
            .bind(QStringLiteral(":p3"), from).bind(QStringLiteral(":p4"), to);
        if (q.first() && !q.isNull(QStringLiteral("first")))
            keys.first = q.integer(QStringLiteral("first"));
    }

    // Visits still open that were opened before the period began and had
    // something in it, however long ago they were opened.
    Query open(QStringLiteral("Select ID from tbl_lib where libflag=0 and sex in (0,1) and libtime<:p1"));
    open.bind(QStringLiteral(":p1"), from);
    // The probe is prepared once and rebound for each open visit; only ids below the current first
    // are probed, so first ends at the lowest open visit charged in the period.
    Query charged(QStringLiteral("Select ID from tbl_detail where keyid=:p1 and +dotime between :p3 and :p4 limit 1"));
    charged.bind(QStringLiteral(":p3"), from).bind(QStringLiteral(":p4"), to);
    while (open.next()) {
        const qint64 id = open.integer(QStringLiteral("ID"));
        if (id < keys.first && charged.bind(QStringLiteral(":p1"), id).exec().next())
            keys.first = id;
    }
    return keys;
}

ConsumptionStrays FindConsumptionStrays(const QDateTime &start, const QDateTime &end, const VisitKeys &keys)
{
    Query q(QStringLiteral("Select min(keyid) as below,max(keyid) as above from tbl_detail where dotime between :p3 "
                           "and :p4 and (+keyid<:p1 or +keyid>:p2) and exists (select 1 from tbl_lib where "
                           "tbl_lib.id=tbl_detail.keyid)"));
    q.bind(QStringLiteral(":p1"), keys.first).bind(QStringLiteral(":p2"), keys.last)
        .bind(QStringLiteral(":p3"), fmt::stamp(start)).bind(QStringLiteral(":p4"), fmt::stamp(end));
    ConsumptionStrays s;
    // min(keyid) is NULL only when no line of the period lies outside the range; both flags then
    // stay false.
    if (!q.first() || q.isNull(QStringLiteral("below")))
        return s;
    // Only keys outside the range are returned, so min and max show the sides: for keys 100..120
    // with strays at 95 and 130, both below and above become true.
    s.below = q.integer(QStringLiteral("below")) < keys.first;
    s.above = q.integer(QStringLiteral("above")) > keys.last;
    return s;
}

std::unique_ptr<RowStatement> ConsumptionLinesQuery(const QDateTime &start, const QDateTime &end,
                                                    const VisitKeys &keys, ConsumptionPart part)
{
    QString where;
    // Below binds only :p1, Above only :p2, Range both, matching the binds after the switch; the
    // "+" makes Range walk the keyid index and the other two walk dotime.
    switch (part) {
    case ConsumptionPart::Below:
        where = QStringLiteral("+tbl_detail.keyid<:p1 and tbl_detail.dotime between :p3 and :p4");
        break;
    case ConsumptionPart::Range:
        where = QStringLiteral("tbl_detail.keyid between :p1 and :p2 and +tbl_detail.dotime between :p3 and :p4");
        break;
    case ConsumptionPart::Above:
        where = QStringLiteral("+tbl_detail.keyid>:p2 and tbl_detail.dotime between :p3 and :p4");
        break;
    }
    auto q = std::make_unique<RowStatement>(kLinesSelect + where +
                                            (part == ConsumptionPart::Range ? kRangeOrder : kLinesOrder));
    if (part != ConsumptionPart::Above)
        q->bind(":p1", keys.first);
    if (part != ConsumptionPart::Below)
        q->bind(":p2", keys.last);
    q->bind(":p3", fmt::stamp(start)).bind(":p4", fmt::stamp(end));
    return q;
}

ConsumptionLine ReadConsumptionLine(const RowStatement &q, TextCache &texts)
{
    // Repeated texts are shared through TextCache from their UTF-8 bytes; a NULL column gives a
    // null QString, which SortVisitByPlate treats as "no plate".
    auto text = [&](int column) { return q.isNull(column) ? QString() : texts.text(q.utf8(column)); };
    ConsumptionLine r;
    r.id = q.integer(LId);
    r.plate = text(LPlate);
    r.amount = Money::fromStored(q.real(LAmount));
    r.item = text(LItem);
    r.time = q.text(LTime);
    // Flag 8 marks a line on account, the flag that ConsumptionTurnover and the chart leave out.
    r.onAccount = q.integer(LFlag) == 8;
    r.name = text(LName);
    r.jsno = text(LJsno);
    r.keyid = q.integer(LKeyid);
    r.section = sectionOfCode(q.integer(LSex));
    return r;
}

ConsumptionReader::ConsumptionReader(const QDateTime &start, const QDateTime &end)
    : m_start(start), m_end(end), m_keys(ConsumptionVisitRange(start, end))
{
    // Only the Range part is queued here; lines outside the range appear only after addStrays().
    m_parts.push(ConsumptionLinesQuery(start, end, m_keys));
}

bool ConsumptionReader::addStrays()
{
    const ConsumptionStrays strays = FindConsumptionStrays(m_start, m_end, m_keys);
    // Lines below the range must come before every other line, so anything already read or
    // buffered is dropped, and the parts are queued again as Below then Range.
    if (strays.below) {
        m_parts.clear();
        m_visit.clear();
        m_next.reset();
        m_parts.push(ConsumptionLinesQuery(m_start, m_end, m_keys, ConsumptionPart::Below));
        m_parts.push(ConsumptionLinesQuery(m_start, m_end, m_keys, ConsumptionPart::Range));
    }
    // Above is queued after the other parts, so its lines come last.
    if (strays.above)
        m_parts.push(ConsumptionLinesQuery(m_start, m_end, m_keys, ConsumptionPart::Above));
    return strays.below;
}

bool ConsumptionReader::nextOfPart(ConsumptionLine *out)
{
    const RowStatement *q = m_parts.next();
    // A null from the queue means every queued statement is used up.
    if (!q)
        return false;
    *out = ReadConsumptionLine(*q, m_texts);
    return true;
}

bool ConsumptionReader::next(ConsumptionLine *out)
{
    // A new visit is gathered only when the previous one is used up; its first line is the one
    // held in m_next if an earlier read overshot, otherwise the next line from the parts.
    if (m_visit.isEmpty()) {
        ConsumptionLine r;
        if (m_next) {
            m_visit.append(std::move(*m_next));
            m_next.reset();
        } else if (nextOfPart(&r)) {
            m_visit.append(r);
        } else {
            return false;
        }
        while (nextOfPart(&r)) {
            // Reading stops at the first line of another visit, which is kept for the next call;
            // e.g. for keyids 7, 7, 9, m_visit gets both 7s and m_next holds the 9.
            if (r.keyid != m_visit.first().keyid) {
                m_next = r;
                break;
            }
            m_visit.append(r);
        }
        SortVisitByPlate(m_visit);
    }
    *out = m_visit.takeFirst();
    m_lastKey = out->keyid;
    return true;
}

double ConsumptionReader::done() const
{
    // For keys 100..199: a last visit of 150 gives (150-100)/(199-100+1) = 0.5; 199 or more gives
    // 1; below 100, as for a stray visit, gives 0.
    if (m_keys.isEmpty() || m_lastKey < m_keys.first)
        return 0;
    if (m_lastKey >= m_keys.last)
        return 1;
    return double(m_lastKey - m_keys.first) / double(m_keys.last - m_keys.first + 1);
}

void SortVisitByPlate(QList<ConsumptionLine> &lines)
{
    // When every line has the same plate, all null included, the read order by line key is kept
    // unchanged.
    const bool onePlate = std::all_of(lines.cbegin(), lines.cend(), [&](const ConsumptionLine &l) {
        return l.plate == lines.first().plate && l.plate.isNull() == lines.first().plate.isNull();
    });
    if (onePlate)
        return;
    // stable_sort keeps key order among lines with equal plates; null plates sort first, the
    // others by their UTF-8 bytes.
    std::stable_sort(lines.begin(), lines.end(), [](const ConsumptionLine &a, const ConsumptionLine &b) {
        if (a.plate.isNull() || b.plate.isNull())
            return a.plate.isNull() && !b.plate.isNull();
        return a.plate.toUtf8() < b.plate.toUtf8();
    });
}

Money ConsumptionTurnover(const QDateTime &start, const QDateTime &end)
{
    Query q(QStringLiteral("Select sum(domoney) as summoney from tbl_detail where  dotime between :p2 and :p3 and flag<>8"));
    q.bind(QStringLiteral(":p2"), fmt::stamp(start)).bind(QStringLiteral(":p3"), fmt::stamp(end));
    return q.first() ? q.money(QStringLiteral("summoney")) : Money();
}

QString CustomerCount(Section section, const QDate &start, const QDate &end)
{
    Query q(QStringLiteral("Select sum(mycount) as mycount from tbl_mycount where sex=:p3 and mydate between :p1 and :p2"));
    q.bind(QStringLiteral(":p1"), fmt::day(start)).bind(QStringLiteral(":p2"), fmt::day(end))
        .bind(QStringLiteral(":p3"), section);
    // The sum of no rows is NULL: nothing was counted (on PostgreSQL a NULL
    // number would read as "0").
    if (!q.first() || q.isNull(QStringLiteral("mycount")))
        return QString();
    // The count is returned as the database's text, not converted to a number.
    return q.text(QStringLiteral("mycount"));
}

void DeleteVisit(qint64 lineId, qint64 keyid)
{
    Transaction tx;
    {
        // The trail keeps what goes: the visit's plate, its lines and their sum.
        procedures::TrailRow trail{procedures::TrailVisit, QString(), keyid, QString(), Money(), QString()};
        Query visit(QStringLiteral("Select cardno from tbl_lib where id=:p1"));
        visit.bind(QStringLiteral(":p1"), keyid);
        const bool haveVisit = visit.first();
        if (haveVisit)
            trail.plate = visit.text(QStringLiteral("cardno"));
        // The count also matches the chosen line when it carries another keyid; its plate is used
        // only when the visit row is already gone.
        Query lines(QStringLiteral("Select count(*) as n, sum(domoney) as total, max(cardno) as plate from tbl_detail "
                                   "where keyid=:p1 or id=:p2"));
        lines.bind(QStringLiteral(":p1"), keyid).bind(QStringLiteral(":p2"), lineId);
        lines.first();
        const qint64 count = lines.integer(QStringLiteral("n"));
        if (!haveVisit)
            trail.plate = lines.text(QStringLiteral("plate"));
        trail.item = QStringLiteral("整单明细 %1 条").arg(count);
        trail.amount = lines.money(QStringLiteral("total"));
        // The trail is written only when there is a visit or at least one line to record.
        if (haveVisit || count > 0)
            procedures::writeTrail(trail);
    }
    // The chosen line is deleted by its id, since it need not carry this keyid; the visit's other
    // lines go by keyid.
    Query q1(QStringLiteral("Delete from tbl_detail where id=:p1"));
    q1.bind(QStringLiteral(":p1"), lineId).exec();
    Query q2(QStringLiteral("Delete from tbl_lib where id=:p1"));
    q2.bind(QStringLiteral(":p1"), keyid).exec();
    Query q3(QStringLiteral("Delete from tbl_detail where keyid=:p1"));
    q3.bind(QStringLiteral(":p1"), keyid).exec();
    Query q4(QStringLiteral("Delete from tbl_detail_back where keyid=:p1"));
    q4.bind(QStringLiteral(":p1"), keyid).exec();
    // Every technician's records of the visit: one left behind would still
    // be counted in that technician's pay.
    Query q5(QStringLiteral("Delete from tbl_lib_js where KEYID=:p1 "));
    q5.bind(QStringLiteral(":p1"), keyid).exec();
    Query q6(QStringLiteral("Delete from tbl_detail_hz where KEYID=:p1"));
    q6.bind(QStringLiteral(":p1"), keyid).exec();
    // Nothing is committed until all six deletes and the trail row have run.
    tx.commit();
}

std::optional<Money> BillTotal(qint64 keyid)
{
    Query q(QStringLiteral("Select sum(domoney) as billmoney from tbl_detail where keyid=:p1"));
    q.bind(QStringLiteral(":p1"), keyid);
    // A NULL sum means the visit has no lines left, which is reported as nothing rather than as a
    // total of 0.
    if (!q.first() || q.isNull(QStringLiteral("billmoney")))
        return std::nullopt;
    return q.money(QStringLiteral("billmoney"));
}
