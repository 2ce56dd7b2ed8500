// The program killed at any moment: a child process runs a fixed random
// sequence of real front-desk operations on a tepa.dll and is killed with
// SIGKILL, again and again. After every kill the file is opened through the
// program's own start-up path and must be intact, marked, consistent, and
// hold every operation the child saw commit.
//
// killedAtAnyMomentLosesNothingCommitted kills after a random delay, on the
// same file round after round. killedAtEachWriteAndSync starts every round
// from a fresh copy of one file with some history and kills the child on the
// spot at its N-th call that changes a file on disk (a write, sync,
// truncation or deletion of the database, its -wal or a journal), before
// that call is made; N runs through a sequence of about thirty operations,
// the idle checkpoints and the close, whose checkpoint empties the -wal.
// There the syncs are counted but not made: a kill loses nothing written.
//
//   test_crash --child DIR SEED        the child of the random kills
//   test_crash --child DIR SEED STOP   the child killed at its STOP-th disk
//                                      call; STOP 0 counts the calls into
//                                      DIR/diskcalls instead
//   CALDERIS_CRASH_SEED=S         another sequence (default 20240501)
//   CALDERIS_CRASH_ROUNDS=N       N random kills instead of 60
//   CALDERIS_CRASH_SECONDS=T      T seconds instead of 15 for the kills at
//                                 each disk call: at every call of a
//                                 checkpoint or the close whatever the time,
//                                 then at every other call when the time
//                                 allows, else at an even spread of them
//
// The child writes DIR/started.log before each operation (a kill does not
// lose what a process has written, only a power cut would) and appends to
// DIR/committed.log, synced, after each operation that succeeded. A committed
// line carries the row counts the child read right after the operation.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <optional>

#include "app/startup.h"
#include "billing/billdetail_ops.h"
#include "billing/merge_ops.h"
#include "billing/platechange_ops.h"
#include "billing/settlement_ops.h"
#include "cards/card_ops.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/settings.h"
#include "frontdesk/entry_ops.h"

namespace {

const QStringList kCards{"100001", "100002", "100003", "100004", "100005", "100006", "100007", "100008"};
constexpr qint64 kStartStock = 1000;
constexpr qint64 kStartCardYuan = 5000;

// Row counts that the operations of the child only ever raise.
constexpr int kCounters = 7;
const char *const kCounterSql[kCounters] = {
    "select count(*) from tbl_lib",
    "select count(*) from tbl_lib where libflag=1",
    "select count(*) from tbl_detail_back",
    "select count(*) from tbl_detail_hz",
    "select count(*) from tbl_output",
    "select count(*) from tbl_cardlib",
    "select coalesce(sum(mycount),0) from tbl_mycount",
};
const char *const kCounterName[kCounters] = {"visits", "closed visits", "line copies", "merged lines", "issues",
                                             "card payments", "guests"};
using Counts = std::array<qint64, kCounters>;

qint64 scalar(const QString &sql)
{
    Query q(sql);
    return q.first() ? q.at(0).toLongLong() : 0;
}

Counts readCounts()
{
    Counts c{};
    for (int i = 0; i < kCounters; ++i)
        c[i] = scalar(QLatin1String(kCounterSql[i]));
    return c;
}

// Lines in tbl_detail_back that are not (or no longer) in tbl_detail.
qint64 copyGap() { return scalar("select count(*) from tbl_detail_back") - scalar("select count(*) from tbl_detail"); }

void appendLine(const QString &path, const QByteArray &line, bool sync)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        qFatal("cannot open %s", qPrintable(path));
    const QByteArray data = line + '\n';
    if (::write(fd, data.constData(), size_t(data.size())) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    if (sync)
        ::fsync(fd);
    ::close(fd);
}

// ---------------------------------------------------------------------------
// A kill at a chosen disk call. Made the default VFS before the program's
// file shim registers, so that the shim works on top of it: the files SQLite
// opens are the operating system's own, with write, sync and truncation
// counted, and so are deletions. The call numbered g_killAt kills the
// process before it is made.

sqlite3_vfs *g_os = nullptr;
sqlite3_vfs g_killVfs;
qint64 g_diskCalls = 0;
qint64 g_killAt = 0;  // 0: only count
enum DiskCall { Write, Sync, Truncation, Deletion };
std::array<qint64, 4> g_callsOfKind{};

// The operating system's methods of a kind of file, and the same with the
// calls that change the file counted.
struct CountedMethods {
    const sqlite3_io_methods *os = nullptr;
    sqlite3_io_methods counted{};
};
std::array<CountedMethods, 4> g_methods;

void diskCall(DiskCall kind)
{
    ++g_callsOfKind[kind];
    if (++g_diskCalls == g_killAt)
        ::raise(SIGKILL);
}

const sqlite3_io_methods *osMethods(sqlite3_file *f)
{
    for (const CountedMethods &m : g_methods)
        if (f->pMethods == &m.counted)
            return m.os;
    qFatal("a file the kill switch did not open");
}

int kWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 offset)
{
    diskCall(Write);
    return osMethods(f)->xWrite(f, buf, n, offset);
}
int kTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    diskCall(Truncation);
    return osMethods(f)->xTruncate(f, size);
}
// A kill loses nothing a process has written, synced or not (only a power
// cut would), so a sync is counted as a point to be killed at and otherwise
// left out: the rounds run many times faster.
int kSync(sqlite3_file *, int)
{
    diskCall(Sync);
    return SQLITE_OK;
}

int kOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    const int rc = g_os->xOpen(g_os, name, f, flags, outFlags);
    if (rc != SQLITE_OK || !f->pMethods)
        return rc;
    for (CountedMethods &m : g_methods) {
        if (!m.os) {
            m.os = f->pMethods;
            m.counted = *f->pMethods;
            m.counted.xWrite = kWrite;
            m.counted.xTruncate = kTruncate;
            m.counted.xSync = kSync;
        }
        if (m.os == f->pMethods) {
            f->pMethods = &m.counted;
            return rc;
        }
    }
    qFatal("more kinds of files than the kill switch knows");
}

int kDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    diskCall(Deletion);
    return g_os->xDelete(g_os, name, syncDir);
}

void installKillSwitch(qint64 killAt)
{
    sqlite3_initialize();
    g_os = sqlite3_vfs_find(nullptr);
    g_killVfs = *g_os;
    g_killVfs.pNext = nullptr;
    g_killVfs.zName = "killswitch";
    g_killVfs.xOpen = kOpen;
    g_killVfs.xDelete = kDelete;
    g_killAt = killAt;
    sqlite3_vfs_register(&g_killVfs, 1);
}

// ---------------------------------------------------------------------------
// The child

struct OpenRow {
    qint64 id;
    QString plate;
    Section section;
};

QList<OpenRow> openVisits(std::optional<Section> only = std::nullopt)
{
    QList<OpenRow> out;
    Query q(QStringLiteral("select ID, cardno, sex from tbl_lib where libflag=0 order by ID"));
    while (q.next()) {
        const Section s = q.integer("sex") == 1 ? Section::Women : Section::Men;
        if (!only || *only == s)
            out.append({q.integer("ID"), q.text("cardno"), s});
    }
    return out;
}

// Runs STEPS steps of the sequence SEED (an operation, an idle checkpoint,
// or nothing when the drawn operation finds nothing to work on), with one
// more idle checkpoint at step CHECKPOINTAT, and closes the database. The
// number of disk calls made before the close goes to *CALLSBEFORECLOSE.
int runChild(const QString &dir, quint64 seed, int steps, int checkpointAt, qint64 *callsBeforeClose)
{
    QRandomGenerator rng(seed);
    const QString err = prepareAndConnectQuietly(dir);
    if (!err.isEmpty()) {
        fprintf(stderr, "child: start-up failed: %s\n", qPrintable(err));
        return 3;
    }
    const QString started = QDir(dir).filePath("started.log");
    const QString committed = QDir(dir).filePath("committed.log");
    // Under the kill switch: the disk calls made before each operation
    // started and around each idle checkpoint.
    const QString calls = QDir(dir).filePath("calls.log");
    auto section = [&] { return rng.bounded(2) ? Section::Women : Section::Men; };
    auto plate = [&] { return QString::number(rng.bounded(1, 41)); };
    auto pick = [&](const QList<OpenRow> &l) { return l.at(int(rng.bounded(qsizetype(l.size())))); };
    qint64 deletions = 0;

    for (int seq = 1; seq <= steps; ++seq) {
        const int r = int(rng.bounded(100));
        if (r < 5 || seq == checkpointAt) {  // the main window's idle checkpoint
            const qint64 from = g_diskCalls;
            db::checkpointIfWritten();
            if (g_os)
                appendLine(calls, QStringLiteral("checkpoint %1 %2").arg(from).arg(g_diskCalls).toUtf8(), false);
            continue;
        }
        QString kind;
        QString card;
        qint64 topUpYuan = 0;
        std::function<bool()> op;
        if (r < 25) {
            const Section s = section();
            const QString p = plate();
            kind = QStringLiteral("checkin %1 %2").arg(sexCode(s)).arg(p);
            op = [=] { return EnterItems(s, p) == EntryResult::Done; };
        } else if (r < 43) {
            const Section s = section();
            QString text = plate();
            static const QStringList codes{"1", "2", "5", "6"};
            for (int n = int(rng.bounded(1, 4)); n > 0; --n)
                text += u'.' + codes.at(int(rng.bounded(4)));
            kind = QStringLiteral("items %1 %2").arg(sexCode(s)).arg(text);
            op = [=] { return EnterItems(s, text) == EntryResult::Done; };
        } else if (r < 53) {
            const Section s = section();
            const QString text =
                QStringLiteral("%1.%2.%3").arg(plate()).arg(rng.bounded(1, 9) * 10).arg(rng.bounded(2) ? "8" : "9");
            kind = QStringLiteral("report %1 %2").arg(sexCode(s)).arg(text);
            op = [=] { return ReportService(s, text) == EntryResult::Done; };
        } else if (r < 61) {
            const QList<OpenRow> open = openVisits();
            if (open.isEmpty())
                continue;
            const OpenRow v = pick(open);
            kind = QStringLiteral("cash %1").arg(v.id);
            op = [=] {
                CloseVisit(VisitRef{v.section, v.plate, v.id});
                return true;
            };
        } else if (r < 69) {
            const QList<OpenRow> open = openVisits();
            if (open.isEmpty())
                continue;
            const OpenRow v = pick(open);
            card = kCards.at(int(rng.bounded(kCards.size())));
            // The debit is the plate's whole open bill, merged lines included.
            const Money bill = OpenBillAmount(v.section, v.plate).value_or(Money());
            kind = QStringLiteral("card %1 %2 %3").arg(card).arg(bill.fen()).arg(v.id);
            op = [=] { return PayByCard(VisitRef{v.section, v.plate, v.id}, card) == CardPayment::Done; };
        } else if (r < 75) {
            const Section a = section();
            const Section s = section();
            const QList<OpenRow> absorbing = openVisits(a);
            const QList<OpenRow> sources = openVisits(s);
            if (absorbing.isEmpty() || sources.isEmpty())
                continue;
            const OpenRow v = pick(absorbing);
            QString list = pick(sources).plate;
            if (rng.bounded(2))
                list += u'*' + pick(sources).plate;
            kind = QStringLiteral("merge %1 %2 %3 %4").arg(sexCode(a)).arg(v.plate).arg(sexCode(s)).arg(list);
            op = [=] { return MergeInto(a, s, v.plate, list) > 0; };
        } else if (r < 81) {
            const QList<OpenRow> open = openVisits();
            if (open.isEmpty())
                continue;
            const OpenRow v = pick(open);
            const QString to = QString::number(rng.bounded(0, 101));
            kind = QStringLiteral("platechange %1 %2").arg(v.id).arg(to);
            op = [=] { return ChangePlate(VisitRef{v.section, v.plate, v.id}, to) == PlateChange::Done; };
        } else if (r < 89) {
            QList<qint64> lines;
            Query q(QStringLiteral("select ID from tbl_detail where flag=0 order by ID"));
            while (q.next())
                lines << q.integer("ID");
            if (lines.isEmpty())
                continue;
            const qint64 line = lines.at(int(rng.bounded(lines.size())));
            kind = QStringLiteral("delete %1").arg(line);
            op = [=] { return DeleteVisitLine(line).result == Deletion::Done; };
        } else if (r < 97) {
            card = kCards.at(int(rng.bounded(kCards.size())));
            const std::optional<cards::Card> c = cards::find(card);
            topUpYuan = rng.bounded(1, 21) * 10;
            if (!c || !c->money || c->money->fen() % 100 != 0)
                continue;
            const qint64 to = c->money->fen() / 100 + topUpYuan;
            if (to > cards::MaxTopUpYuan)
                continue;
            kind = QStringLiteral("topup %1 %2").arg(card).arg(topUpYuan);
            op = [=] { return cards::topUp(card, Money::yuan(to), QString(), QString()) == cards::Outcome::Done; };
        } else {
            card = kCards.at(6 + int(rng.bounded(2)));  // the last two cards only
            kind = QStringLiteral("lost %1").arg(card);
            op = [=] { return cards::reportLost(card) == cards::Outcome::Done; };
        }

        appendLine(started, QStringLiteral("%1 %2").arg(seq).arg(kind).toUtf8(), false);
        if (g_os)
            appendLine(calls, QStringLiteral("%1 %2").arg(seq).arg(g_diskCalls).toUtf8(), false);
        bool done = false;
        try {
            done = op();
        } catch (const DbError &e) {
            fprintf(stderr, "child: operation %d (%s) failed: %s\n", seq, qPrintable(kind), qPrintable(e.text()));
            return 4;
        }
        if (!done)
            continue;
        if (kind.startsWith("delete"))
            ++deletions;
        const Counts c = readCounts();
        QStringList fields{QString::number(seq)};
        for (qint64 n : c)
            fields << QString::number(n);
        fields << QString::number(deletions) << kind;
        appendLine(committed, fields.join(u' ').toUtf8(), !g_os);
    }
    *callsBeforeClose = g_diskCalls;
    db::close();
    return 0;
}

// ---------------------------------------------------------------------------
// The parent

// Per section: the guests counted, and the visits opened by an item entry
// (a visit opened by a service report carries its technician and is not
// counted).
struct GuestTally {
    std::array<qint64, 2> guests{};
    std::array<qint64, 2> visits{};
};

GuestTally readGuestTally()
{
    GuestTally t;
    for (int sex = 0; sex < 2; ++sex) {
        t.guests[sex] =
            scalar(QStringLiteral("select coalesce(sum(mycount),0) from tbl_mycount where sex=%1").arg(sex));
        t.visits[sex] = scalar(QStringLiteral("select count(*) from tbl_lib where sex=%1 and jsno is null").arg(sex));
    }
    return t;
}

struct State {
    Counts counts{};
    qint64 gap = 0;
    GuestTally tally;
    QHash<QString, qint64> balance;  // fen
};

State readState()
{
    State s;
    s.counts = readCounts();
    s.gap = copyGap();
    s.tally = readGuestTally();
    for (const QString &c : kCards)
        s.balance[c] = cards::find(c)->money->fen();
    return s;
}

QByteArray headerOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

// A file whose header counts more pages than it holds: a checkpoint that
// grew the file was cut short, and the -wal beside it has the rest.
bool shorterThanItsHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray h = f.read(100);
    if (h.size() < 100 || h.mid(24, 4) != h.mid(92, 4))
        return false;
    const auto byte = [&](int i) { return qint64(uchar(h.at(i))); };
    const qint64 pageSize = byte(16) << 8 | byte(17);
    const qint64 pages = byte(28) << 24 | byte(29) << 16 | byte(30) << 8 | byte(31);
    return (pageSize == 1 ? 65536 : pageSize) * pages > f.size();
}

QList<QStringList> readLog(const QString &path)
{
    QList<QStringList> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.isEmpty())
            out << QString::fromUtf8(l).split(u' ');
    return out;
}

// PASTVISITS settled visits of an earlier day, each with two items, a
// service, their copies and a guest count, a bottle of water for every
// other one and a card payment for every third: the tables are spread over
// many pages, so that the rows of a short sequence start new ones here and
// there and a checkpoint grows the file.
void addHistory(int pastVisits)
{
    Transaction tx;
    execSql(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                           "insert into tbl_lib(cardno,sex,libflag,libmoney,libtime,gotime) "
                           "select 1+i%40, i%2, 1, 13+28*(i%3>0), "
                           "printf('2024-04-30 %02d:%02d:00',8+i/60%14,i%60), '2024-04-30 23:00:00' from n")
                .arg(pastVisits));
    for (const char *sql : {
             "insert into tbl_detail(keyid,cardno,jsno,dotail,domoney,dotime,flag) "
             "select ID,cardno,'','毛巾',5,libtime,1 from tbl_lib",
             "insert into tbl_detail(keyid,cardno,jsno,dotail,domoney,dotime,flag) "
             "select ID,cardno,'','茶',8,libtime,1 from tbl_lib",
             "insert into tbl_detail(keyid,cardno,jsno,dotail,domoney,dotime,flag) "
             "select ID,cardno,cast(8+ID%2 as text),'服务费',28,libtime,1 from tbl_lib where libmoney>13",
             "insert into tbl_detail_back(jsno,cardno,dotail,domoney,dotime,keyid) "
             "select jsno,cardno,dotail,domoney,dotime,keyid from tbl_detail",
             "insert into tbl_lib_js(KEYID,cardno,jsno,domoney,dotime,flagdata,flag) "
             "select keyid,cardno,jsno,domoney,dotime,'20240430',1 from tbl_detail where jsno<>''",
             "insert into tbl_output(ParamID,Outputs,OutputsTime) "
             "select (select ID from tbl_param where ParamNO='1'),1,libtime from tbl_lib where ID%2=0",
             "update tbl_param set inikc=inikc-(select count(*) from tbl_output o where o.ParamID=tbl_param.ID)",
             "insert into tbl_cardlib(cardno,card,dotail,domoney,dotime,jsno,flag) "
             "select cardno,'100001',dotail,domoney,dotime,jsno,1 from tbl_detail where keyid%3=0",
             "insert into tbl_mycount(mydate,sex,mycount) "
             "select '2024-04-30',sex,count(*) from tbl_lib group by sex",
         })
        execSql(QString::fromUtf8(sql));
    tx.commit();
}

void makeHouse(const QString &file, int pastVisits = 0)
{
    setStation(StationSettings());
    db::open(file, db::OpenMode::Create);
    schema::create();
    schema::addStarterRows();
    execSql(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc,pandiankc) values"
                           "('1','矿泉水',2,'',1,%1,%1),('2','可乐',3,'',1,%1,%1),"
                           "('5','毛巾',5,'',0,0,0),('6','茶',8,'',0,0,0)")
                .arg(kStartStock));
    execSql(QStringLiteral("insert into tbl_js(jsno,jsname,remark) values('8','李娜','123'),('9','王芳','123')"));
    for (const QString &c : kCards)
        execSql(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) "
                               "values('%1',%2,0,'会员','13900000000')")
                    .arg(c)
                    .arg(kStartCardYuan));
    if (pastVisits > 0)
        addHistory(pastVisits);
    db::close();
}

// Everything that must hold in the file after a kill; empty when it does.
QString checkAfterKill(const QString &dir, const State &before, int *committedOps)
{
    const QString file = QDir(dir).filePath("tepa.dll");
    if (headerOf(file) != filemark::marker())
        return "the file lost its marker (before opening)";
    const QString err = prepareAndConnectQuietly(dir);
    if (!err.isEmpty())
        return "start-up failed: " + err;
    struct Closer {
        ~Closer() { db::close(); }
    } closer;

    {
        Query q(QStringLiteral("PRAGMA integrity_check"));
        QStringList problems;
        while (q.next())
            problems << q.at(0).toString();
        if (problems != QStringList{"ok"})
            return "integrity_check: " + problems.join("; ");
    }

    // Each open visit's total is its own open lines plus what was merged into it.
    {
        Query q(QStringLiteral(
            "select ID, cardno, t, s from (select l.ID, l.cardno, cast(round(l.libmoney*100) as integer) t, "
            "coalesce((select sum(cast(round(d.domoney*100) as integer)) from tbl_detail d "
            "where d.keyid=l.ID and d.flag=0),0) + "
            "coalesce((select sum(cast(round(h.domoney*100) as integer)) from tbl_detail_hz h "
            "where h.hztail=l.ID),0) s from tbl_lib l where l.libflag=0) where t<>s"));
        if (q.first())
            return QStringLiteral("open visit %1 (plate %2): total %3 fen, lines %4 fen")
                .arg(q.integer("ID")).arg(q.text("cardno")).arg(q.integer("t")).arg(q.integer("s"));
    }

    // Every line has its copy. A plate change rewrites the plate of the lines
    // but not of their copies, and a line deletion removes the line alone,
    // so the plate is left out and the copies may be more. The time is left
    // out too: a line and its copy each read the clock, so when a second
    // turns between the two inserts their times differ by one.
    {
        const qint64 missing = scalar(
            "select count(*) from (select keyid, jsno, dotail, cast(round(domoney*100) as integer) m, "
            "count(*) n from tbl_detail group by 1,2,3,4) d where n > (select count(*) from tbl_detail_back b "
            "where b.keyid is d.keyid and b.jsno is d.jsno and b.dotail is d.dotail "
            "and cast(round(b.domoney*100) as integer) = d.m)");
        if (missing != 0)
            return QStringLiteral("%1 lines without their copy in tbl_detail_back").arg(missing);
    }

    // Stock of every tracked item: start plus receipts minus issues.
    {
        Query q(QStringLiteral(
            "select ParamNO, inikc, %1 + coalesce((select sum(Inputs) from tbl_input i where i.ParamID=p.ID),0) "
            "- coalesce((select sum(Outputs) from tbl_output o where o.ParamID=p.ID),0) e "
            "from tbl_param p where Ifkc>0 and inikc <> e")
                    .arg(kStartStock));
        if (q.first())
            return QStringLiteral("item %1: stock %2, receipts and issues say %3")
                .arg(q.text("ParamNO")).arg(q.integer("inikc")).arg(q.integer("e"));
    }

    // An item entry that opens a visit counts its guest in the same
    // transaction: one guest for every such visit, never one without the
    // other.
    {
        const GuestTally now = readGuestTally();
        for (int sex = 0; sex < 2; ++sex) {
            const qint64 guests = now.guests[sex] - before.tally.guests[sex];
            const qint64 visits = now.visits[sex] - before.tally.visits[sex];
            if (guests != visits)
                return QStringLiteral("section %1: %2 guests counted, %3 visits opened by an item entry")
                    .arg(sex).arg(guests).arg(visits);
        }
    }

    // What the child logged as committed is there; what it started last may
    // or may not be.
    const QList<QStringList> done = readLog(QDir(dir).filePath("committed.log"));
    const QList<QStringList> started = readLog(QDir(dir).filePath("started.log"));
    *committedOps += int(done.size());
    const QStringList last = done.isEmpty() ? QStringList() : done.last();
    const int lastDone = last.isEmpty() ? 0 : last.at(0).toInt();
    const QStringList lastStarted = started.isEmpty() ? QStringList() : started.last();
    const bool inFlight = !lastStarted.isEmpty() && lastStarted.at(0).toInt() > lastDone;
    const QString inFlightKind = inFlight ? lastStarted.value(1) : QString();

    const Counts now = readCounts();
    for (int i = 0; i < kCounters; ++i) {
        const qint64 logged = last.isEmpty() ? before.counts[i] : last.at(1 + i).toLongLong();
        if (now[i] < logged || (!inFlight && now[i] != logged))
            return QStringLiteral("%1: %2 in the file, %3 after the last committed operation %4")
                .arg(kCounterName[i]).arg(now[i]).arg(logged).arg(lastDone);
    }
    const qint64 deletions = last.isEmpty() ? 0 : last.at(1 + kCounters).toLongLong();
    const qint64 gap = copyGap() - before.gap;
    if (gap != deletions && !(inFlightKind == "delete" && gap == deletions + 1))
        return QStringLiteral("%1 lines gone from tbl_detail, %2 deletions committed").arg(gap).arg(deletions);

    // Card balances: start of the round minus the committed card payments
    // plus the committed top-ups (a top-up sets the balance; the child set it
    // X above the old one). A payment debits the whole open bill while its
    // records cover the visit's own lines only, so the debits come from the
    // log (the number of payment records is among the counts above).
    QHash<QString, qint64> change;
    for (const QStringList &l : done) {
        if (l.value(2 + kCounters) == "topup")
            change[l.value(3 + kCounters)] += l.value(4 + kCounters).toLongLong() * 100;
        if (l.value(2 + kCounters) == "card")
            change[l.value(3 + kCounters)] -= l.value(4 + kCounters).toLongLong();
    }
    for (const QString &c : kCards) {
        const qint64 expected = before.balance.value(c) + change.value(c);
        const qint64 balance = cards::find(c)->money->fen();
        qint64 pending = 0;
        if (inFlightKind == "topup" && lastStarted.value(2) == c)
            pending = lastStarted.value(3).toLongLong() * 100;
        if (inFlightKind == "card" && lastStarted.value(2) == c)
            pending = -lastStarted.value(3).toLongLong();
        if (balance != expected && balance != expected + pending)
            return QStringLiteral("card %1: balance %2 fen, committed payments and top-ups say %3")
                .arg(c).arg(balance).arg(expected);
        // A card payment cut short: debited if and only if the visit is closed.
        if (inFlightKind == "card" && lastStarted.value(2) == c && pending != 0) {
            const qint64 flag = scalar(QStringLiteral("select libflag from tbl_lib where ID=%1").arg(lastStarted.value(4)));
            if ((balance != expected) != (flag == 1))
                return QStringLiteral("card %1: debited %2, visit %3 closed %4")
                    .arg(c).arg(balance != expected).arg(lastStarted.value(4)).arg(flag == 1);
        }
    }
    return {};
}

// The file of DIR as the program finds it at its next start, after the
// child ended there: empty when everything holds, otherwise what is wrong
// and where the child was.
QString checkRound(const QString &dir, const State &before, int *committedOps)
{
    const QList<QStringList> started = readLog(QDir(dir).filePath("started.log"));
    const QString killPoint = started.isEmpty()
                                  ? QStringLiteral("before the first operation")
                                  : QStringLiteral("during or after operation ") + started.last().join(u' ');
    QString problem = checkAfterKill(dir, before, committedOps);
    if (problem.isEmpty() && headerOf(QDir(dir).filePath("tepa.dll")) != filemark::marker())
        problem = QStringLiteral("the file lost its marker (after closing)");
    return problem.isEmpty() ? QString() : killPoint + ": " + problem;
}

quint64 crashSeed()
{
    return qEnvironmentVariableIsSet("CALDERIS_CRASH_SEED") ? qEnvironmentVariable("CALDERIS_CRASH_SEED").toULongLong()
                                                            : 20240501;
}

// The sequence of the kills at each disk call: about thirty operations, an
// idle checkpoint in the middle, and the close.
constexpr int kShortSteps = 36;
constexpr int kShortCheckpointAt = kShortSteps / 2;
constexpr int kPastVisits = 300;

}  // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void killedAtAnyMomentLosesNothingCommitted();
    void killedAtEachWriteAndSync();
};

void TestCrash::killedAtAnyMomentLosesNothingCommitted()
{
    const quint64 seed = crashSeed();
    const int rounds = qEnvironmentVariableIsSet("CALDERIS_CRASH_ROUNDS")
                           ? qEnvironmentVariableIntValue("CALDERIS_CRASH_ROUNDS")
                           : 60;
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = tmp.path();
    makeHouse(QDir(dir).filePath("tepa.dll"));
    QRandomGenerator rng(seed);
    int kills = 0, committed = 0;
    QElapsedTimer clock;
    clock.start();

    for (int round = 1; round <= rounds; ++round) {
        QVERIFY(prepareAndConnectQuietly(dir).isEmpty());
        const State before = readState();
        db::close();
        QFile::remove(QDir(dir).filePath("committed.log"));
        QFile::remove(QDir(dir).filePath("started.log"));

        const int delay = int(rng.bounded(3, 400));
        const quint64 childSeed = rng.generate64();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", dir, QString::number(childSeed)});
        QVERIFY(child.waitForStarted());
        const QString where = QStringLiteral("seed %1, round %2, kill after %3 ms").arg(seed).arg(round).arg(delay);
        if (child.waitForFinished(delay)) {
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     qPrintable(where + QStringLiteral(": the child stopped by itself with %1").arg(child.exitCode())));
        } else {
            child.kill();  // SIGKILL
            QVERIFY(child.waitForFinished(10000));
            ++kills;
        }
        const QString problem = checkRound(dir, before, &committed);
        QVERIFY2(problem.isEmpty(), qPrintable(where + ", " + problem));
    }
    qInfo("%d rounds, %d kills, %d operations committed, %lld ms", rounds, kills, committed,
          qint64(clock.elapsed()));
    QVERIFY(committed > 0);
}

void TestCrash::killedAtEachWriteAndSync()
{
    const quint64 seed = crashSeed();
    const qint64 budgetMs = 1000 * (qEnvironmentVariableIsSet("CALDERIS_CRASH_SECONDS")
                                        ? qEnvironmentVariableIntValue("CALDERIS_CRASH_SECONDS")
                                        : 15);
    QElapsedTimer clock;
    clock.start();
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Every round starts from a copy of the same file, so that the N-th
    // disk call of the child is the same point of the sequence each time.
    const QString master = tmp.filePath("master");
    const QString dir = tmp.filePath("round");
    QVERIFY(QDir().mkpath(master));
    makeHouse(QDir(master).filePath("tepa.dll"), kPastVisits);
    QVERIFY(prepareAndConnectQuietly(master).isEmpty());
    const State before = readState();
    db::close();

    // Starts the child on a fresh copy, to be killed at its STOP-th call.
    auto runRound = [&](qint64 stop, QProcess &child) {
        QDir(dir).removeRecursively();
        if (!QDir().mkpath(dir) || !QFile::copy(QDir(master).filePath("tepa.dll"), QDir(dir).filePath("tepa.dll")))
            return false;
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", dir, QString::number(seed), QString::number(stop)});
        return child.waitForStarted() && child.waitForFinished(120000);
    };

    // The whole sequence once, counting.
    qint64 calls = 0, closing = 0;
    QString kinds;
    int sequenceOps = 0;
    QList<std::pair<qint64, int>> opStarts;  // disk calls made before the operation started, its number
    QList<std::pair<qint64, qint64>> checkpoints;  // the first and the last disk call of an idle checkpoint
    {
        QProcess child;
        QVERIFY(runRound(0, child));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("seed %1: the counting run ended with %2").arg(seed).arg(child.exitCode())));
        const QList<QStringList> total = readLog(QDir(dir).filePath("diskcalls"));
        QCOMPARE(total.size(), 1);
        calls = total.first().value(0).toLongLong();
        closing = calls - total.first().value(1).toLongLong();
        kinds = QStringLiteral("%1 writes, %2 syncs, %3 truncations, %4 deletions")
                    .arg(total.first().value(2), total.first().value(3), total.first().value(4),
                         total.first().value(5));
        QVERIFY(closing > 0 && closing < calls);
        for (const QStringList &l : readLog(QDir(dir).filePath("calls.log"))) {
            if (l.first() != "checkpoint")
                opStarts.append({l.value(1).toLongLong(), l.first().toInt()});
            else if (l.value(2).toLongLong() > l.value(1).toLongLong())
                checkpoints.append({l.value(1).toLongLong() + 1, l.value(2).toLongLong()});
        }
        QVERIFY2(!checkpoints.isEmpty(), "no idle checkpoint wrote anything");
        const QString problem = checkRound(dir, before, &sequenceOps);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("seed %1, the whole sequence, ").arg(seed) + problem));
    }

    // Kills the child before its disk call N and checks what it left.
    QSet<qint64> inCheckpoint;
    for (const auto &[first, last] : std::as_const(checkpoints))
        for (qint64 n = first; n <= last; ++n)
            inCheckpoint << n;
    int kills = 0, committed = 0, shortFiles = 0;
    auto killRound = [&](qint64 n) {
        const QString phase = n > calls - closing ? QStringLiteral(" (at the close)")
                              : inCheckpoint.contains(n) ? QStringLiteral(" (idle checkpoint)")
                                                         : QString();
        const QString where =
            QStringLiteral("seed %1, killed before disk call %2 of %3%4").arg(seed).arg(n).arg(calls).arg(phase);
        QProcess child;
        QVERIFY2(runRound(n, child), qPrintable(where + ": the child did not run"));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit && child.exitCode() == SIGKILL,
                 qPrintable(where + QStringLiteral(": the child ended by itself with %1").arg(child.exitCode())));
        ++kills;
        // The same point of the sequence as in the counting run.
        int expected = 0;
        for (const auto &[made, seq] : std::as_const(opStarts))
            if (made < n)
                expected = seq;
        const QList<QStringList> started = readLog(QDir(dir).filePath("started.log"));
        const int last = started.isEmpty() ? 0 : started.last().first().toInt();
        QVERIFY2(last == expected,
                 qPrintable(where + QStringLiteral(": killed in operation %1, the counting run was in %2 there")
                                        .arg(last).arg(expected)));
        if (shorterThanItsHeader(QDir(dir).filePath("tepa.dll")))
            ++shortFiles;
        const QString problem = checkRound(dir, before, &committed);
        QVERIFY2(problem.isEmpty(), qPrintable(where + ", " + problem));
    };

    // Every call of the checkpoints and the close, whatever the time.
    QList<qint64> mandatory(inCheckpoint.cbegin(), inCheckpoint.cend());
    std::sort(mandatory.begin(), mandatory.end());
    for (qint64 n = calls - closing + 1; n <= calls; ++n)
        mandatory << n;
    const qint64 mandatoryFrom = clock.elapsed();
    for (const qint64 n : std::as_const(mandatory)) {
        killRound(n);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(shortFiles > 0, qPrintable(QStringLiteral("seed %1: no checkpoint of the sequence grew the file, so no "
                                                       "kill left it shorter than its header says")
                                            .arg(seed)));

    // The others: all of them when the time allows, otherwise every
    // stride-th from a drawn offset, in a drawn order so that a run cut
    // short by the time still spreads over the sequence. Those rounds run
    // part of the sequence only, about three quarters of the time of a
    // round killed in a checkpoint on average.
    const qint64 roundMs = std::max<qint64>(1, (clock.elapsed() - mandatoryFrom) / qMax(1, int(mandatory.size())));
    const qint64 others = calls - closing - qint64(inCheckpoint.size());
    const qint64 affordable = std::max<qint64>(1, (budgetMs - clock.elapsed()) * 4 / (3 * roundMs));
    const qint64 stride = affordable >= others ? 1 : (others + affordable - 1) / affordable;
    QRandomGenerator rng(seed);
    const qint64 offset = qint64(rng.bounded(quint64(stride)));
    QList<qint64> spread;
    qint64 index = 0;
    for (qint64 n = 1; n <= calls - closing; ++n)
        if (!inCheckpoint.contains(n) && index++ % stride == offset)
            spread << n;
    std::shuffle(spread.begin(), spread.end(), rng);
    for (const qint64 n : std::as_const(spread)) {
        if (clock.elapsed() > budgetMs)
            break;
        killRound(n);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("%lld disk calls (%s) for %d committed operations, %d of them in %d idle checkpoints and %lld at the "
          "close; %d kills: at every checkpoint call, and at %d of %lld others (stride %lld); %d left the "
          "file shorter than its header says; %d operations found committed; %lld ms",
          calls, qPrintable(kinds), sequenceOps, int(inCheckpoint.size()), int(checkpoints.size()), closing, kills,
          kills - int(mandatory.size()), others, stride, shortFiles, committed, qint64(clock.elapsed()));
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        qint64 unused = 0;
        return runChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toULongLong(), 5000, 0, &unused);
    }
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        installKillSwitch(QByteArray(argv[4]).toLongLong());
        QCoreApplication app(argc, argv);
        const QString dir = QString::fromLocal8Bit(argv[2]);
        qint64 beforeClose = 0;
        const int rc = runChild(dir, QByteArray(argv[3]).toULongLong(), kShortSteps, kShortCheckpointAt, &beforeClose);
        if (rc == 0 && g_killAt == 0) {
            QByteArrayList numbers{QByteArray::number(g_diskCalls), QByteArray::number(beforeClose)};
            for (qint64 n : g_callsOfKind)
                numbers << QByteArray::number(n);
            appendLine(QDir(dir).filePath("diskcalls"), numbers.join(' '), true);
        }
        return rc;
    }
    QCoreApplication app(argc, argv);
    TestCrash t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_crash.moc"
