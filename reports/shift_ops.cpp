#include "reports/shift_ops.h"

#include <limits>

#include "cards/cardlog_ops.h"
#include "data/clock.h"
#include "data/desklog.h"
#include "data/dialect.h"
#include "data/format.h"
#include "data/procedures.h"
#include "data/query.h"

namespace shift {

namespace {

const QString S = QStringLiteral(":s");
const QString From = QStringLiteral(":p1");
const QString To = QStringLiteral(":p2");

// The largest key a 64-bit column holds: "up to the newest row".
constexpr qint64 kNewest = std::numeric_limits<qint64>::max();

// The figures tbl_shift keeps, each in the column of its name.
template <class T>
struct Stored {
    const char *column;
    T Figures::*member;
};
const Stored<int> kCounts[] = {
    {"menin", &Figures::menIn},         {"womenin", &Figures::womenIn},     {"cashcount", &Figures::cashCount},
    {"cardcount", &Figures::cardCount}, {"accountcount", &Figures::accountCount},
    {"mergecount", &Figures::mergeCount}, {"deletecount", &Figures::deleteCount},
    {"topupcount", &Figures::topUpCount}, {"opencount", &Figures::openCount}};
const Stored<Money> kSums[] = {
    {"cashsum", &Figures::cashSum},       {"cardsum", &Figures::cardSum},     {"accountsum", &Figures::accountSum},
    {"mergesum", &Figures::mergeSum},     {"deletesum", &Figures::deleteSum}, {"topupsum", &Figures::topUpSum},
    {"topupincrease", &Figures::topUpIncrease}, {"cashexpected", &Figures::cashExpected},
    {"opensum", &Figures::openSum}};
// The last row of each log the shift holds.
const Stored<qint64> kMarks[] = {
    {"desklogid", &Figures::deskLogId}, {"cardlogid", &Figures::cardLogId}, {"deletelogid", &Figures::deleteLogId}};

// The last handover of STATION before the handover BEFORE (any when 0).
std::optional<Figures> previous(const QString &station, qint64 before = 0)
{
    Query q(before == 0 ? QStringLiteral("select * from tbl_shift where station=:s order by ID desc limit 1")
                        : QStringLiteral("select * from tbl_shift where station=:s and ID<:p1 order by ID desc limit 1"));
    q.bind(S, station);
    if (before != 0)
        q.bind(From, before);
    if (!q.first())
        return std::nullopt;
    Figures f;
    f.id = q.integer(QStringLiteral("ID"));
    f.end = q.text(QStringLiteral("endtime"));
    for (const Stored<qint64> &m : kMarks)
        f.*m.member = q.integer(QLatin1String(m.column));
    return f;
}

// The deletions of STATION after key AFTER up to key UPTO, oldest first.
QList<Deletion> deletions(const QString &station, qint64 after, qint64 upTo, qint64 *last = nullptr,
                          QString *first = nullptr)
{
    Query q(QStringLiteral("select * from tbl_deletelog where station=:s and ID>:p1 and ID<=:p2 order by ID"));
    q.bind(S, station).bind(From, after).bind(To, upTo);
    QList<Deletion> out;
    while (q.next()) {
        Deletion d;
        d.time = q.text(QStringLiteral("dotime"));
        d.what = q.text(QStringLiteral("what"));
        if (!q.isNull(QStringLiteral("sex")))
            d.section = sectionOfCode(q.integer(QStringLiteral("sex")));
        d.plate = q.text(QStringLiteral("cardno"));
        d.item = q.text(QStringLiteral("dotail"));
        d.amount = q.money(QStringLiteral("domoney"));
        d.technician = q.text(QStringLiteral("jsno"));
        out.append(d);
        if (last)
            *last = q.integer(QStringLiteral("ID"));
        if (first && (first->isEmpty() || d.time < *first))
            *first = d.time;
    }
    return out;
}

void earliest(QString *first, const QString &time)
{
    if (!time.isEmpty() && (first->isEmpty() || time < *first))
        *first = time;
}

}  // namespace

Figures current(const QString &station)
{
    Figures f;
    f.station = station;
    const std::optional<Figures> prev = previous(station);
    if (prev) {
        f.deskLogId = prev->deskLogId;
        f.cardLogId = prev->cardLogId;
        f.deleteLogId = prev->deleteLogId;
    }
    QString first;  // the earliest row of a station's first shift

    // Sums are added up here, a fen at a time, so that both engines give
    // the same figures whatever they store amounts as.
    Query desk(QStringLiteral("select ID,dotime,kind,sex,domoney from tbl_desklog where station=:s and ID>:p1 order by ID"));
    desk.bind(S, station).bind(From, f.deskLogId);
    while (desk.next()) {
        const QString kind = desk.text(QStringLiteral("kind"));
        const Money amount = desk.money(QStringLiteral("domoney"));
        if (kind == desklog::CheckIn) {
            (desk.integer(QStringLiteral("sex")) == sexCode(Section::Men) ? f.menIn : f.womenIn) += 1;
        } else if (kind == desklog::Cash) {
            ++f.cashCount;
            f.cashSum += amount;
        } else if (kind == desklog::Card) {
            ++f.cardCount;
            f.cardSum += amount;
        } else if (kind == desklog::OnAccount) {
            ++f.accountCount;
            f.accountSum += amount;
        } else if (kind == desklog::Merge) {
            ++f.mergeCount;
            f.mergeSum += amount;
        }
        f.deskLogId = desk.integer(QStringLiteral("ID"));
        earliest(&first, desk.text(QStringLiteral("dotime")));
    }

    Query card(QStringLiteral("select ID,dotime,kind,amount,balance_before,balance_after from tbl_cardlog "
                              "where station=:s and ID>:p1 order by ID"));
    card.bind(S, station).bind(From, f.cardLogId);
    while (card.next()) {
        if (card.text(QStringLiteral("kind")) == cardlog::TopUp) {
            ++f.topUpCount;
            f.topUpSum += card.money(QStringLiteral("amount"));
            // A card with no balance before counts from nothing.
            f.topUpIncrease += card.money(QStringLiteral("balance_after")) - card.money(QStringLiteral("balance_before"));
        }
        f.cardLogId = card.integer(QStringLiteral("ID"));
        earliest(&first, card.text(QStringLiteral("dotime")));
    }

    f.deletions = deletions(station, f.deleteLogId, kNewest, &f.deleteLogId, &first);
    for (const Deletion &d : f.deletions) {
        // The initialisation empties the house's history, not this shift's
        // money: it is listed, not added up.
        if (d.what == procedures::TrailInitialisation)
            continue;
        ++f.deleteCount;
        f.deleteSum += d.amount;
    }

    f.cashExpected = f.cashSum + f.topUpSum;

    Query open(QStringLiteral("select libmoney from tbl_lib where libflag=0"));
    while (open.next()) {
        ++f.openCount;
        f.openSum += open.money(QStringLiteral("libmoney"));
    }

    // A station's first shift starts with the first thing it recorded.
    f.start = prev ? prev->end : !first.isEmpty() ? first : fmt::stamp(Clock::now());
    return f;
}

Figures handOver(const QString &station)
{
    Transaction tx;
    if (dialect::onServer()) {
        // One handover of a station at a time; and the logs stand still
        // while it reads them, so that a row another transaction is about
        // to commit is not passed over by the keys: it waits for the
        // handover and gets a key after the shift's last one. The order is
        // the settlements' own (desks' log, then card ledger).
        execSql(QStringLiteral("LOCK TABLE tbl_shift IN SHARE ROW EXCLUSIVE MODE"));
        execSql(QStringLiteral("LOCK TABLE tbl_desklog, tbl_cardlog, tbl_deletelog IN SHARE MODE"));
    }
    Figures f = current(station);
    f.end = fmt::stamp(Clock::now());
    if (f.start > f.end)
        f.start = f.end;
    Query ins(QStringLiteral(
        "insert into tbl_shift(station,starttime,endtime,menin,womenin,cashcount,cashsum,cardcount,cardsum,"
        "accountcount,accountsum,mergecount,mergesum,deletecount,deletesum,topupcount,topupsum,topupincrease,"
        "cashexpected,opencount,opensum,desklogid,cardlogid,deletelogid)"
        "values(:s,:starttime,:endtime,:menin,:womenin,:cashcount,:cashsum,:cardcount,:cardsum,"
        ":accountcount,:accountsum,:mergecount,:mergesum,:deletecount,:deletesum,:topupcount,:topupsum,"
        ":topupincrease,:cashexpected,:opencount,:opensum,:desklogid,:cardlogid,:deletelogid)"));
    ins.bind(S, station).bind(QStringLiteral(":starttime"), f.start).bind(QStringLiteral(":endtime"), f.end);
    const auto placeholder = [](const char *column) { return u':' + QLatin1String(column); };
    for (const Stored<int> &c : kCounts)
        ins.bind(placeholder(c.column), f.*c.member);
    for (const Stored<Money> &m : kSums)
        ins.bind(placeholder(m.column), f.*m.member);
    for (const Stored<qint64> &m : kMarks)
        ins.bind(placeholder(m.column), f.*m.member);
    ins.exec();
    // Its key, while no other handover of the station can come between.
    const std::optional<Figures> made = previous(station);
    f.id = made ? made->id : 0;
    tx.commit();
    return f;
}

std::optional<Figures> recorded(qint64 id)
{
    Query q(QStringLiteral("select * from tbl_shift where ID=:p1"));
    q.bind(From, id);
    if (!q.first())
        return std::nullopt;
    Figures f;
    f.id = id;
    f.station = q.text(QStringLiteral("station"));
    f.start = q.text(QStringLiteral("starttime"));
    f.end = q.text(QStringLiteral("endtime"));
    for (const Stored<int> &c : kCounts)
        f.*c.member = int(q.integer(QLatin1String(c.column)));
    for (const Stored<Money> &m : kSums)
        f.*m.member = q.money(QLatin1String(m.column));
    for (const Stored<qint64> &m : kMarks)
        f.*m.member = q.integer(QLatin1String(m.column));
    // The trail's rows are never changed, so the list is the one shown at
    // the handover.
    const std::optional<Figures> before = previous(f.station, id);
    f.deletions = deletions(f.station, before ? before->deleteLogId : 0, f.deleteLogId);
    return f;
}

QList<Handover> handovers(int limit)
{
    Query q(QStringLiteral("select ID,station,starttime,endtime,cashexpected from tbl_shift order by ID desc limit :p1"));
    q.bind(From, limit);
    QList<Handover> out;
    while (q.next()) {
        out.append({q.integer(QStringLiteral("ID")), q.text(QStringLiteral("station")),
                    q.text(QStringLiteral("starttime")), q.text(QStringLiteral("endtime")),
                    q.money(QStringLiteral("cashexpected"))});
    }
    return out;
}

}  // namespace shift
