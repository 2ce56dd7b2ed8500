/*
 * Benchmarks concurrent front-desk work on one house. runDesks works on a copy of the house, or on
 * the house itself. For each requested desk count it relaunches this executable once per desk,
 * waits for every desk's READY, writes "go" to all of them, then parses each desk's ACTION, DONE
 * and FAILED lines into DeskFigures. In the child, runDesk connects, lets a Desk read the items,
 * technicians, card and open plates, then repeats Desk::step until time is up. Each step is a
 * weighted random action drawn from a seeded mt19937_64, and the Desk tracks which of its own
 * plates are open in each section. Between runs the parent settles leftover bench visits and times
 * lone durable commits. After each run it queries the house for consistency and prints readable
 * lines and "BENCH" key=value lines.
 */
#include "bench/desks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "app/startup.h"
#include "billing/settlement_ops.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/query.h"
#include "data/settings.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/lookup_ops.h"

namespace bench {

namespace {

// ------------------------------------------------------------ shared parts

// What a desk does, in the order of the figures.
enum class Kind { CheckIn, Items, Report, Cash, Card };
// Every Kind, in declaration order; kindOf, the per-action BENCH lines and the median table
// iterate this array, so a new Kind belongs here and in kindName.
constexpr Kind kKinds[] = {Kind::CheckIn, Kind::Items, Kind::Report, Kind::Cash, Kind::Card};

// These spellings are written into ACTION lines by the desk and parsed back by kindOf in the
// parent, so both sides must keep them identical.
const char *kindName(Kind k)
{
    switch (k) {
    case Kind::CheckIn: return "check-in";
    case Kind::Items: return "items";
    case Kind::Report: return "report";
    case Kind::Cash: return "cash";
    case Kind::Card: return "card";
    }
    // Reached only for a value outside the enum; kindOf never matches "?".
    return "?";
}

// Linear reverse lookup of kindName; returns nullopt for any unknown text, which makes readDesk
// skip that line.
std::optional<Kind> kindOf(const QString &name)
{
    for (Kind k : kKinds)
        if (name == QLatin1String(kindName(k)))
            return k;
    return std::nullopt;
}

// The desk's plates in each section, as stored.
QStringList deskPlates(int number)
{
    // Example with kDeskPlates 25: desk 1 gets "101".."125", desk 2 gets "126".."150"; plates are
    // kept as text to compare with tbl_lib.cardno.
    QStringList plates;
    for (int i = 0; i < kDeskPlates; ++i)
        plates << QString::number(101 + kDeskPlates * (number - 1) + i);
    return plates;
}

// The cards the desks pay with: desk N takes the N-th valid one.
QStringList deskCards()
{
    QStringList cards;
    // Ordered by cardno so every process sees the same list and desk N always gets the same card;
    // stops at kMaxDesks, and with fewer valid cards the later desks get none.
    Query q(QStringLiteral("select cardno from tbl_card where cardstate=0 order by cardno"));
    while (q.next() && cards.size() < kMaxDesks)
        cards << q.text(QStringLiteral("cardno"));
    return cards;
}

// Runs a single-value query with named binds and returns its first column, or 0 when no row comes
// back.
qint64 count(const QString &sql, const QVariantMap &params = {})
{
    Query q(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    return q.first() ? q.at(0).toLongLong() : 0;
}

qint64 percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    // The max with 0.0 keeps p = 0 from producing a negative index, and the min below keeps
    // rounding from running past the end.
    const size_t i = size_t(std::max(0.0, std::ceil(p * double(v.size())) - 1));
    return v[std::min(i, v.size() - 1)];
}

// ------------------------------------------------------------------ a desk

enum class Outcome { Done, Refused, Error };

// A default Result is Done with no reason, so `return {}` in the desk means success.
struct Result {
    Outcome outcome = Outcome::Done;
    QString why;  // the reason of a refusal, the text of an error
};

// Short refusal texts for the report; codes not listed keep their number so distinct refusals
// still group apart in the reasons table.
QString entryRefusal(EntryResult r)
{
    switch (r) {
    case EntryResult::Done: return QString();
    case EntryResult::MissingItem: return QStringLiteral("missing item");
    case EntryResult::BadEntry: return QStringLiteral("bad entry");
    case EntryResult::BadReport: return QStringLiteral("bad report");
    case EntryResult::UnknownTechnician: return QStringLiteral("unknown technician");
    case EntryResult::IllegalReport: return QStringLiteral("illegal report");
    case EntryResult::PlateInUse: return QStringLiteral("plate in use");
    default: return QStringLiteral("entry refused (%1)").arg(int(r));
    }
}

// NothingToPay and NotOpen share one text, so the parent counts them as one reason.
QString cardRefusal(CardPayment r)
{
    switch (r) {
    case CardPayment::Done: return QString();
    case CardPayment::UnknownCard: return QStringLiteral("unknown card");
    case CardPayment::LostCard: return QStringLiteral("card lost or locked");
    case CardPayment::ShortBalance: return QStringLiteral("short balance");
    case CardPayment::NothingToPay:
    case CardPayment::NotOpen: return QStringLiteral("visit no longer open");
    default: return QStringLiteral("payment refused (%1)").arg(int(r));
    }
}

// One desk process's state: its plates, the items and technicians read once in prepare, its card,
// and m_open, the plates it believes open in each section. step updates m_open from its own
// successes; resync rereads it from the database.
class Desk {
public:
    // Example: seed 1 gives desk 3 the generator seed 1003, so desks differ from each other while
    // a rerun with the same seed repeats every desk's sequence.
    Desk(int number, quint64 seed)
        : m_number(number), m_rng(seed * 1000 + quint64(number)), m_plates(deskPlates(number))
    {
    }

    // The house's items, technicians and the desk's card, and which of its
    // plates are open. Empty, or why the desk cannot work.
    QString prepare()
    {
        // The root parameter code is skipped, as are codes containing a dot or a space, since step
        // joins plate and item codes into dot-separated entry text.
        const QString root = station().RootParam;
        {
            QStringList stock, plain;
            Query q(QStringLiteral("select ParamNO, Ifkc from tbl_param order by ID"));
            while (q.next()) {
                const QString code = q.text(QStringLiteral("ParamNO"));
                if (code.compare(root, Qt::CaseInsensitive) == 0 || code.contains(u'.') || code.contains(u' '))
                    continue;
                (q.integer(QStringLiteral("Ifkc")) > 0 ? stock : plain) << code;
            }
            // Up to three stocked items (Ifkc > 0) and three plain ones, in tbl_param ID order.
            m_items = stock.mid(0, 3) + plain.mid(0, 3);
        }
        if (m_items.isEmpty())
            return QStringLiteral("the house has no items to charge");
        {
            // At most five technicians; with none, Report gets weight zero in step and is never
            // drawn.
            Query q(QStringLiteral("select jsno from tbl_js order by ID"));
            while (q.next() && m_technicians.size() < 5)
                m_technicians << q.text(QStringLiteral("jsno"));
        }
        // QStringList::value returns an empty text when there are fewer cards than the desk
        // number, which gives Card weight zero.
        m_card = deskCards().value(m_number - 1);
        // Plates left open in the database count as open from the start, so a check-in never picks
        // one of them.
        resync();
        return QString();
    }

    // One action of the sequence; what it was goes to *KIND.
    Result step(Kind *kind)
    {
        // First draw chooses the section: six chances in ten Men, otherwise Women.
        const Section section = m_rng() % 10 < 6 ? Section::Men : Section::Women;
        QSet<QString> &open = m_open[sexCode(section)];
        const int free = int(m_plates.size()) - int(open.size());
        // With no open plate in the section only a check-in is possible, so the weight table is
        // skipped.
        if (open.isEmpty()) {
            *kind = Kind::CheckIn;
        } else {
            // Weighted draw. Example with every kind available: the sum is 100; r = 60 passes
            // CheckIn (25) and Items (30), leaving 5 < 15, so Report. Items and Cash always weigh
            // in, so the sum is at least 50 and the modulo never divides by zero.
            struct Weight {
                Kind kind;
                int weight;
            } weights[] = {{Kind::CheckIn, free > 0 ? 25 : 0},
                           {Kind::Items, 30},
                           {Kind::Report, m_technicians.isEmpty() ? 0 : 15},
                           {Kind::Cash, 20},
                           {Kind::Card, m_card.isEmpty() ? 0 : 10}};
            int sum = 0;
            for (const Weight &w : weights)
                sum += w.weight;
            int r = int(m_rng() % quint64(sum));
            for (const Weight &w : weights) {
                if (r < w.weight) {
                    *kind = w.kind;
                    break;
                }
                r -= w.weight;
            }
        }
        switch (*kind) {
        // candidates is never empty: either the section has no open plate, or CheckIn had nonzero
        // weight only because free > 0.
        case Kind::CheckIn: {
            QStringList candidates;
            for (const QString &p : m_plates)
                if (!open.contains(p))
                    candidates << p;
            const QString plate = candidates.at(int(m_rng() % quint64(candidates.size())));
            // An entry of the bare plate opens a visit; passing opens = true records the plate in
            // m_open only if the entry succeeds.
            return entry(section, plate, EnterItems(section, plate), true);
        }
        case Kind::Items: {
            const QString plate = pick(open);
            QString text = plate;
            // One or two items, giving text such as plate "103" followed by ".code" once or twice.
            const int n = 1 + int(m_rng() % 2);
            for (int i = 0; i < n; ++i)
                text += u'.' + m_items.at(int(m_rng() % quint64(m_items.size())));
            return entry(section, plate, EnterItems(section, text), false);
        }
        case Kind::Report: {
            // Report text is "plate.amount.technician", with the amount from this fixed list.
            static const int amounts[] = {20, 30, 50, 60, 80, 120};
            const QString plate = pick(open);
            const QString text = QStringLiteral("%1.%2.%3")
                                     .arg(plate)
                                     .arg(amounts[m_rng() % std::size(amounts)])
                                     .arg(m_technicians.at(int(m_rng() % quint64(m_technicians.size()))));
            return entry(section, plate, ReportService(section, text), false);
        }
        case Kind::Cash: {
            // The settlement window's lookups, then 结  账.
            const QString plate = pick(open);
            OpenVisitTotal(plate, section);
            const qint64 id = OpenVisitId(section, plate);
            // Zero means the plate has no open visit any more; the refusal makes runDesk call
            // resync, which drops the plate from m_open.
            if (id == 0)
                return refused(QStringLiteral("visit no longer open"));
            LoadVisitLines(plate, id);
            if (!CloseVisit({section, plate, id}))
                return refused(QStringLiteral("visit no longer open"));
            // Only a successful settlement frees the plate for a later check-in.
            open.remove(plate);
            return {};
        }
        case Kind::Card: {
            // The window's lookups as the card number is typed, then 结  账.
            const QString plate = pick(open);
            // The checks run in the window's order, and the first failing one ends the action as a
            // refusal before any payment is attempted.
            if (CardState(m_card) == 1)
                return refused(QStringLiteral("card lost or locked"));
            if (!CardBalance(m_card))
                return refused(QStringLiteral("unknown card"));
            if (!OpenBillAmount(section, plate))
                return refused(QStringLiteral("visit no longer open"));
            const qint64 id = OpenVisitId(section, plate);
            const CardPayment paid = PayByCard({section, plate, id}, m_card);
            if (paid != CardPayment::Done)
                return refused(cardRefusal(paid));
            open.remove(plate);
            return {};
        }
        }
        // Only reached by a Kind outside the switch; every case above returns.
        return {};
    }

    // Which of the desk's plates are open, read again after anything
    // unexpected.
    void resync()
    {
        for (Section s : AllSections) {
            QSet<QString> &open = m_open[sexCode(s)];
            open.clear();
            Query q(QStringLiteral("select cardno from tbl_lib where libflag=0 and sex=:p1"));
            q.bind(QStringLiteral(":p1"), s);
            const QSet<QString> mine(m_plates.cbegin(), m_plates.cend());
            while (q.next()) {
                const QString p = q.text(QStringLiteral("cardno"));
                if (mine.contains(p))
                    open.insert(p);
            }
        }
    }

private:
    // Sorted before drawing because QSet iteration order is not fixed across processes, so the
    // same seed yields the same plate. OPEN must not be empty, or the modulo divides by zero.
    QString pick(const QSet<QString> &open)
    {
        QStringList plates(open.cbegin(), open.cend());
        std::sort(plates.begin(), plates.end());
        return plates.at(int(m_rng() % quint64(plates.size())));
    }

    // Turns an entry outcome into a Result; only an entry that opens a visit adds its plate to the
    // section's set.
    Result entry(Section section, const QString &plate, EntryResult r, bool opens)
    {
        if (r != EntryResult::Done)
            return refused(entryRefusal(r));
        if (opens)
            m_open[sexCode(section)].insert(plate);
        return {};
    }

    static Result refused(const QString &why) { return {Outcome::Refused, why}; }

    int m_number;
    std::mt19937_64 m_rng;
    QStringList m_plates;
    QStringList m_items, m_technicians;
    QString m_card;
    // One set per section, indexed by sexCode of the section.
    QSet<QString> m_open[2];
};

// One line per action: "ACTION kind done|refused|error NS [why]".
void report(QTextStream &out, Kind kind, const Result &r, qint64 ns)
{
    // Indexed by Outcome's value, so this order must match the enum: Done, Refused, Error.
    static const char *const names[] = {"done", "refused", "error"};
    out << "ACTION " << kindName(kind) << ' ' << names[int(r.outcome)] << ' ' << ns;
    if (!r.why.isEmpty())
        out << ' ' << r.why.simplified();
    out << '\n';
}

// ------------------------------------------------------------- the parent

struct Sample {
    Kind kind;
    Outcome outcome;
    qint64 ns;
    QString why;
};

// One desk's results as parsed from its output; actions and latencies count Done and Refused
// samples but not errors.
struct DeskFigures {
    int number = 0;
    std::vector<Sample> samples;
    // Stays 0 when no DONE line arrived, which runDesks treats as a failed desk.
    qint64 ns = 0;  // from "go" to the end of its last action
    QString failure;
    qint64 actions() const
    {
        return std::count_if(samples.cbegin(), samples.cend(),
                             [](const Sample &s) { return s.outcome != Outcome::Error; });
    }
    qint64 of(Outcome o) const
    {
        return std::count_if(samples.cbegin(), samples.cend(), [o](const Sample &s) { return s.outcome == o; });
    }
    std::vector<qint64> latencies() const
    {
        std::vector<qint64> v;
        for (const Sample &s : samples)
            if (s.outcome != Outcome::Error)
                v.push_back(s.ns);
        return v;
    }
};

// Parses one desk's output line by line. ACTION lines with an unknown kind or fewer than four
// fields are skipped; any outcome other than done or refused counts as Error. The reason is fields
// 4 onward rejoined with single spaces, and a non-numeric time reads as 0. Other lines are
// ignored.
void readDesk(const QByteArray &text, DeskFigures *f)
{
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("ACTION "))) {
            const QStringList parts = line.split(u' ');
            const std::optional<Kind> kind = kindOf(parts.value(1));
            if (!kind || parts.size() < 4)
                continue;
            const QString o = parts.at(2);
            const Outcome outcome = o == QLatin1String("done") ? Outcome::Done
                                  : o == QLatin1String("refused") ? Outcome::Refused
                                                                  : Outcome::Error;
            f->samples.push_back({*kind, outcome, parts.at(3).toLongLong(), parts.mid(4).join(u' ')});
        } else if (line.startsWith(QLatin1String("DONE "))) {
            f->ns = line.mid(5).toLongLong();
        } else if (line.startsWith(QLatin1String("FAILED "))) {
            f->failure = line.mid(7);
        }
    }
}

QString ms(qint64 ns)
{
    if (ns < 0)
        return QStringLiteral("-");
    return QString::number(ns / 1e6, 'f', ns < 10'000'000 ? 2 : 1) + QStringLiteral(" ms");
}
// Rounds to the nearest microsecond: 1,499 ns gives 1, 1,500 ns gives 2; -1 stays -1.
qint64 us(qint64 ns) { return ns < 0 ? -1 : (ns + 500) / 1000; }

// The bench's leftover guests on plates 101..200 are settled as the desk
// would (so a run starts with every desk's plates free), and the desks'
// cards get a balance that lasts.
void prepareHouse()
{
    // Collected in full before any is closed, so the scan of tbl_lib is finished before CloseVisit
    // changes it.
    QList<VisitRef> left;
    {
        Query q(QStringLiteral("select ID, cardno, sex from tbl_lib where libflag=0"));
        while (q.next()) {
            const int plate = q.text(QStringLiteral("cardno")).toInt();
            const auto s = sectionOfCode(q.integer(QStringLiteral("sex")));
            // With kMaxDesks 4 and kDeskPlates 25 this covers plates 101..200; a non-numeric
            // cardno reads as 0 and a sex code that is no section gives no value, so both are left
            // alone.
            if (s && plate > 100 && plate <= 100 + kMaxDesks * kDeskPlates)
                left << VisitRef{*s, q.text(QStringLiteral("cardno")), q.integer(QStringLiteral("ID"))};
        }
    }
    for (const VisitRef &v : left)
        CloseVisit(v);
    // All card updates go into one transaction, committed together.
    Transaction tx;
    for (const QString &card : deskCards()) {
        Query q(QStringLiteral("update tbl_card set cardmoney=:p1 where cardno=:p2"));
        // The balance is set, not added, so every run starts each desk's card from the same
        // amount.
        q.bind(QStringLiteral(":p1"), Money::yuan(1000000)).bind(QStringLiteral(":p2"), card).exec();
    }
    tx.commit();
}

struct Check {
    qint64 open = 0, totals = 0, flags = 0, copies = 0, doubled = 0, visits = 0;
    // open and visits are reported counts only; soundness depends on the four mismatch counts.
    bool sound() const { return totals == 0 && flags == 0 && copies == 0 && doubled == 0; }
};

// What the run left: every open visit's total is what its own lines and the
// lines merged into it cost; the run's visits' lines follow their status and
// have their copies; no plate is open twice in a section.
Check checkHouse(qint64 before)
{
    Check c;
    const QVariantMap b{{QStringLiteral(":p1"), before}};
    c.open = count(QStringLiteral("select count(*) from tbl_lib where libflag=0"));
    // Open visits whose libmoney differs by more than 0.001 from their own detail lines plus the
    // tbl_detail_hz lines whose hztail points at them; coalesce makes a visit without lines count
    // as 0.
    c.totals = count(QStringLiteral(
        "select count(*) from tbl_lib l where l.libflag=0 and abs(l.libmoney"
        " - coalesce((select sum(d.domoney) from tbl_detail d where d.keyid=l.ID), 0)"
        " - coalesce((select sum(h.domoney) from tbl_detail_hz h where h.hztail=l.ID), 0)) > 0.001"));
    // Only visits with ID above BEFORE, the largest ID before the run, so earlier data does not
    // affect the check.
    c.flags = count(QStringLiteral("select count(*) from tbl_detail d join tbl_lib l on l.ID=d.keyid "
                                   "where l.ID>:p1 and d.flag<>l.libflag"),
                    b);
    // Difference between the run visits' line counts in tbl_detail and tbl_detail_back, taken as
    // an absolute value.
    c.copies = std::abs(count(QStringLiteral("select count(*) from tbl_detail where keyid>:p1"), b) -
                        count(QStringLiteral("select count(*) from tbl_detail_back where keyid>:p1"), b));
    // The number of (plate, section) pairs that have more than one open visit.
    c.doubled = count(QStringLiteral("select count(*) from (select cardno, sex from tbl_lib where libflag=0 "
                                     "group by cardno, sex having count(*) > 1) x"));
    c.visits = count(QStringLiteral("select count(*) from tbl_lib where ID>:p1"), b);
    return c;
}

}  // namespace

int runDesk(const QString &dir, int number, double seconds, quint64 seed, QTextStream &out)
{
    const QString e = prepareAndConnectQuietly(dir);
    if (!e.isEmpty()) {
        out << "FAILED " << e.simplified() << Qt::endl;
        return 1;
    }
    Desk desk(number, seed);
    try {
        const QString why = desk.prepare();
        if (!why.isEmpty()) {
            out << "FAILED " << why << Qt::endl;
            return 1;
        }
    } catch (const DbError &e) {
        out << "FAILED " << e.text().simplified() << Qt::endl;
        return 1;
    }
    // Sent only after prepare has read everything; the parent waits for READY from every desk
    // before any gets "go".
    out << "READY" << Qt::endl;
    QFile in;
    // Anything but a first line "go", including end of input when the parent is gone, ends the
    // desk with status 1 before any work.
    if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().trimmed() != "go") {
        db::close();
        return 1;
    }
    // Checkpoints apply only to the file database, not to a server.
    const bool file = !dialect::onServer();
    // The actions are told when the desk is done: a desk that wrote while
    // working would stall on its pipe whenever the parent reads another's.
    QString told;
    QTextStream log(&told);
    QElapsedTimer clock, sinceCheckpoint;
    clock.start();
    sinceCheckpoint.start();
    qint64 end = 0;
    // Time is checked only between actions, so the last one may run past SECONDS; END records when
    // it finished.
    while (clock.nsecsElapsed() < qint64(seconds * 1e9)) {
        // The program copies the -wal into the file on its idle tick.
        if (file && sinceCheckpoint.elapsed() >= 3000) {
            db::checkpointIfWritten();
            sinceCheckpoint.restart();
        }
        // step sets the kind before its first database call, so an error is reported under the
        // kind that failed.
        Kind kind = Kind::CheckIn;
        Result r;
        const qint64 t0 = clock.nsecsElapsed();
        try {
            r = desk.step(&kind);
        } catch (const DbError &e) {
            r = {Outcome::Error, e.text()};
        }
        end = clock.nsecsElapsed();
        report(log, kind, r, end - t0);
        // A failed resync is swallowed; the next refusal or error triggers another one.
        if (r.outcome != Outcome::Done) {
            try {
                desk.resync();
            } catch (const DbError &) {
            }
        }
    }
    db::close();
    log.flush();
    // All ACTION lines, then DONE with the nanoseconds from the start to the end of the last
    // action.
    out << told << "DONE " << end << Qt::endl;
    return 0;
}

QString runDesks(const House &house, const DesksOptions &o, QTextStream &out)
{
    // Each desk count must lie within 1..kMaxDesks, since plates and cards are laid out for at
    // most that many desks.
    for (int n : o.desks)
        if (n < 1 || n > kMaxDesks)
            return QStringLiteral("from 1 to %1 desks, not %2").arg(kMaxDesks).arg(n);
    House work = house;
    const QString copyDir = QDir(house.dir).filePath(QStringLiteral("bench-desks"));
    // Its destructor runs on every return below, closing the connection and removing the copy;
    // copy is set only once copyHouse has succeeded, so a house used in place is never removed.
    struct Tidy {
        const House *copy = nullptr;
        ~Tidy()
        {
            db::close();
            if (copy)
                removeCopy(*copy);
        }
    } tidy;
    if (!o.inPlace) {
        const QString e = copyHouse(house, copyDir, QStringLiteral("bench_desks"), &work);
        if (!e.isEmpty())
            return e;
        tidy.copy = &work;
    }
    QString e = prepareAndConnectQuietly(work.dir);
    if (!e.isEmpty())
        return e;
    const QString engine = engineName();
    try {
        // Statistics are refreshed only on the copy, never on a house used in place.
        if (!o.inPlace)
            analyze();
        out << "house " << house.describe() << (o.inPlace ? QString() : QStringLiteral(" (a copy)")) << ", "
            << count(QStringLiteral("select count(*) from tbl_lib")) << " visits" << Qt::endl;
        out << "engine " << engineDescription() << Qt::endl;
    } catch (const DbError &x) {
        return x.text();
    }
    const int cores = QThread::idealThreadCount();
    out << "machine: " << cores << " CPU cores; each desk is a process with its own connection"
        << (house.onServer() ? QString()
                             : QStringLiteral(", sharing the file through SQLite's WAL and its busy timeout"))
        << Qt::endl;
    // The parent holds no connection while the desks run.
    db::close();

    struct Row {
        int desks;
        double perSecond;
        qint64 actions, refused, errors;
        QList<QPair<qint64, qint64>> latency;  // p50, p95 per desk
        bool sound;
    };
    QList<Row> rows;
    std::vector<std::map<Kind, std::vector<qint64>>> byKind;  // run -> kind -> latencies
    const QString tag = QStringLiteral(" engine=") + engine;

    for (int n : o.desks) {
        qint64 before = 0;
        // What one durable commit alone costs on the disk right now: the
        // disk of a shared machine is not always as fast.
        std::vector<qint64> alone;
        // Each run reconnects, settles leftovers, records the largest visit ID as BEFORE so the
        // checks see only this run's visits, and times 20 lone durable commits.
        e = prepareAndConnectQuietly(work.dir);
        if (!e.isEmpty())
            return e;
        try {
            prepareHouse();
            before = count(QStringLiteral("select coalesce(max(ID), 0) from tbl_lib"));
            for (int i = 0; i < 20; ++i) {
                QElapsedTimer t;
                t.start();
                durableCommit();
                alone.push_back(t.nsecsElapsed());
            }
        } catch (const DbError &x) {
            return x.text();
        }
        db::close();

        // Every desk connects and reads what it needs before any of them
        // writes; then all start at once.
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int k = 1; k <= n; ++k) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::SeparateChannels);
            p->start(o.program, {QStringLiteral("desks"), QStringLiteral("--desk"), QString::number(k),
                                 QStringLiteral("--database"), work.dir, QStringLiteral("--seconds"),
                                 QString::number(o.seconds), QStringLiteral("--seed"), QString::number(o.seed)});
            procs.push_back(std::move(p));
        }
        QList<DeskFigures> figures(n);
        auto stopAll = [&] {
            for (auto &p : procs) {
                p->kill();
                p->waitForFinished(5000);
            }
        };
        // Waits for each desk in turn, up to 120 s per read, until READY, FAILED, process exit or
        // timeout. On failure every desk is killed and the message gives the desk's FAILED text or
        // else its standard error.
        for (int k = 0; k < n; ++k) {
            figures[k].number = k + 1;
            QProcess &p = *procs[size_t(k)];
            QByteArray got;
            while (!got.contains("READY") && !got.contains("FAILED") && p.state() != QProcess::NotRunning &&
                   p.waitForReadyRead(120000))
                got += p.readAllStandardOutput();
            if (!got.contains("READY")) {
                stopAll();
                readDesk(got + p.readAllStandardOutput(), &figures[k]);
                return QStringLiteral("desk %1 did not start: %2")
                    .arg(k + 1)
                    .arg(figures[k].failure.isEmpty() ? QString::fromLocal8Bit(p.readAllStandardError()).trimmed()
                                                      : figures[k].failure);
            }
        }
        // "go" goes out only after every desk is READY, so all start together with their data
        // already read.
        for (auto &p : procs)
            p->write("go\n");
        for (auto &p : procs)
            p->waitForBytesWritten(10000);
        for (int k = 0; k < n; ++k) {
            QProcess &p = *procs[size_t(k)];
            // Each wait allows the run's length plus 120 s, counted from that wait.
            if (!p.waitForFinished(int(o.seconds * 1000) + 120000)) {
                stopAll();
                return QStringLiteral("desk %1 did not finish").arg(k + 1);
            }
            readDesk(p.readAllStandardOutput(), &figures[k]);
            // A desk without a DONE line has ns 0 and is a failure even with exit code 0.
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || figures[k].ns <= 0)
                return QStringLiteral("desk %1 ended with status %2: %3")
                    .arg(k + 1)
                    .arg(p.exitCode())
                    .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        }

        // ---- the run's figures
        Row row{n, 0, 0, 0, 0, {}, true};
        std::map<Kind, std::vector<qint64>> &kinds = byKind.emplace_back();
        qint64 longest = 0;
        std::vector<qint64> all;
        for (const DeskFigures &f : figures) {
            row.actions += f.actions();
            row.refused += f.of(Outcome::Refused);
            row.errors += f.of(Outcome::Error);
            longest = std::max(longest, f.ns);
            const std::vector<qint64> l = f.latencies();
            all.insert(all.end(), l.cbegin(), l.cend());
            row.latency << qMakePair(percentile(l, 0.5), percentile(l, 0.95));
            for (const Sample &s : f.samples)
                if (s.outcome != Outcome::Error)
                    kinds[s.kind].push_back(s.ns);
        }
        // Desks run at once, so the rate uses the longest desk's time: 3000 actions with the
        // longest desk at 20 s gives 150.0 actions/s.
        row.perSecond = longest > 0 ? double(row.actions) / (double(longest) / 1e9) : 0;

        out << Qt::endl
            << n << (n == 1 ? " desk" : " desks") << ", " << QString::number(longest / 1e9, 'f', 1) << " s: "
            << row.actions << " actions (" << row.refused << " refused), " << row.errors << " errors, "
            << QString::number(row.perSecond, 'f', 1) << " actions/s (a durable commit alone before the run: "
            << ms(percentile(alone, 0.5)) << ")" << Qt::endl;
        for (const DeskFigures &f : figures) {
            const std::vector<qint64> l = f.latencies();
            out << "  desk " << f.number << ": " << f.actions() << " actions, "
                << QString::number(double(f.actions()) / (double(f.ns) / 1e9), 'f', 1) << "/s, p50 "
                << ms(percentile(l, 0.5)) << ", p95 " << ms(percentile(l, 0.95)) << ", max " << ms(percentile(l, 1.0))
                << Qt::endl;
            // QMap keeps keys sorted, so reasons print grouped by outcome, then kind, then text.
            QMap<QString, int> reasons;
            for (const Sample &s : f.samples)
                if (s.outcome != Outcome::Done)
                    ++reasons[(s.outcome == Outcome::Error ? QStringLiteral("error: ") : QStringLiteral("refused: ")) +
                              QLatin1String(kindName(s.kind)) + QStringLiteral(", ") + s.why];
            for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
                out << "    " << it.value() << " x " << it.key() << Qt::endl;
        }

        // ---- the house afterwards
        e = prepareAndConnectQuietly(work.dir);
        if (!e.isEmpty())
            return e;
        Check c;
        try {
            c = checkHouse(before);
        } catch (const DbError &x) {
            return x.text();
        }
        db::close();
        row.sound = c.sound();
        out << "  house afterwards: " << c.visits << " visits made, " << c.open << " open; "
            << (c.sound() ? QStringLiteral("consistent")
                          : QStringLiteral("NOT consistent: %1 open totals differ from their lines, %2 lines out of "
                                           "step with their visit, %3 lines without their copy, %4 plates open twice")
                                .arg(c.totals)
                                .arg(c.flags)
                                .arg(c.copies)
                                .arg(c.doubled))
            << Qt::endl;

        // Machine-readable summary; ms rounds to the nearest millisecond and the microsecond
        // figures are -1 when there were no samples.
        out << "BENCH desks desks=" << n << " actions=" << row.actions << " refused=" << row.refused
            << " errors=" << row.errors << " ms=" << (longest + 500000) / 1000000
            << " actions_per_s=" << QString::number(row.perSecond, 'f', 1) << " p50_us=" << us(percentile(all, 0.5))
            << " p95_us=" << us(percentile(all, 0.95)) << " commit_us=" << us(percentile(alone, 0.5)) << tag
            << Qt::endl;
        for (const DeskFigures &f : figures) {
            const std::vector<qint64> l = f.latencies();
            out << "BENCH desk desks=" << n << " desk=" << f.number << " actions=" << f.actions()
                << " refused=" << f.of(Outcome::Refused) << " errors=" << f.of(Outcome::Error)
                << " ms=" << (f.ns + 500000) / 1000000
                << " p50_us=" << us(percentile(l, 0.5)) << " p95_us=" << us(percentile(l, 0.95))
                << " max_us=" << us(percentile(l, 1.0)) << tag << Qt::endl;
        }
        for (Kind k : kKinds) {
            // operator[] inserts an empty list for a kind never done, which prints count=0 with -1
            // percentiles.
            const std::vector<qint64> &l = kinds[k];
            out << "BENCH desks_action desks=" << n << " action=" << kindName(k) << " count=" << l.size()
                << " p50_us=" << us(percentile(l, 0.5)) << " p95_us=" << us(percentile(l, 0.95)) << tag << Qt::endl;
        }
        out << "BENCH desks_check desks=" << n << " visits=" << c.visits << " open=" << c.open
            << " total_mismatch=" << c.totals << " flag_mismatch=" << c.flags << " copy_mismatch=" << c.copies
            << " double_open=" << c.doubled << tag << Qt::endl;
        rows << row;
    }

    // ---- side by side
    out << Qt::endl
        << "engine      desks  actions/s   p50 per desk (ms)         p95 per desk (ms)         refused errors"
        << Qt::endl;
    for (const Row &r : rows) {
        QStringList p50, p95;
        for (const auto &l : r.latency) {
            p50 << QString::number(l.first / 1e6, 'f', 1);
            p95 << QString::number(l.second / 1e6, 'f', 1);
        }
        // Negative field widths left-align the engine and per-desk columns; positive ones
        // right-align the numbers.
        out << QStringLiteral("%1 %2 %3   %4 %5 %6 %7")
                   .arg(engine, -10)
                   .arg(r.desks, 6)
                   .arg(QString::number(r.perSecond, 'f', 1), 10)
                   .arg(p50.join(QStringLiteral(" / ")), -25)
                   .arg(p95.join(QStringLiteral(" / ")), -25)
                   .arg(r.refused, 7)
                   .arg(r.errors, 6)
            << Qt::endl;
    }
    out << "median of each action (ms), by desks:" << Qt::endl;
    for (Kind k : kKinds) {
        out << QStringLiteral("  %1").arg(QLatin1String(kindName(k)), -10);
        for (qsizetype i = 0; i < rows.size(); ++i)
            out << QStringLiteral("  %1: %2").arg(rows.at(i).desks).arg(ms(percentile(byKind[size_t(i)][k], 0.5)), 9);
        out << Qt::endl;
    }
    if (cores < 4)
        out << "(" << cores << " cores: the desks, the engine and the disk share them; more desks than cores "
            << "cannot add up to as many times one desk's rate)" << Qt::endl;

    // The full report is printed first; then an error is returned if any run had errors or failed
    // a consistency check.
    for (const Row &r : rows)
        if (r.errors > 0 || !r.sound)
            return QStringLiteral("a run had errors or left the house inconsistent (see above)");
    return QString();
}

}  // namespace bench
