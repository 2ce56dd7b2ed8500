/*
 * Times the program's own front-desk operations and report views on copies of a house, and prints
 * them as a table and as BENCH lines. run copies the house, makes an optional naive copy and a
 * generated copy with no history, and times start-up and, if asked, the peak memory of a child
 * process. runPhases then builds a Suite per database and runs each of its Ops on every Phase in
 * turn. enter makes that phase's database the shared connection and pins the clock. The SQLite
 * hooks and timeOp share g_commits, g_naive, g_profiling and g_costs; Untimed turns naive mode off
 * for the bench's own preparations and checks.
 */
#include "bench/harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QListWidget>
#include <QMap>
#include <QSet>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/startup.h"
#include "bench/generator.h"
#include "bench/listwindows.h"
#include "billing/billdetail_ops.h"
#include "billing/merge_ops.h"
#include "billing/platechange_ops.h"
#include "billing/settlement_ops.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/format.h"
#include "data/query.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/frmmain.h"
#include "frontdesk/listaction_ops.h"
#include "frontdesk/lookup_ops.h"
#include "reports/export_ops.h"

// The process environment, walked by peakRss to build the child's environment for posix_spawn.
extern char **environ;

namespace bench {

namespace {

// ------------------------------------------------- the open house

QString g_entered;  // the folder of the phase whose database is open

// Forgetting the folder as well forces the next enter to reconnect, even to the same database.
void closeHouse()
{
    db::close();
    g_entered.clear();
}

// ------------------------------------------------- commits and naive mode

// Every commit of the connection, counted by SQLite itself.
qint64 g_commits = 0;
// SQLite calls this before each commit; returning 0 lets the commit go ahead, since a non-zero
// return would turn it into a rollback. timeOp reads the difference around one repetition.
int countCommit(void *) { return ++g_commits, 0; }

// Naive mode: the program's BEGIN, COMMIT, ROLLBACK, SAVEPOINT and RELEASE
// are compiled as statements that do nothing, so every statement runs in a
// transaction of its own, as if nobody had grouped them.
bool g_naive = false;
// Authorizer consulted while statements are compiled; any other action, and every action while
// g_naive is false, is allowed.
int authorise(void *, int action, const char *, const char *, const char *, const char *)
{
    if (g_naive && (action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT))
        return SQLITE_IGNORE;
    return SQLITE_OK;
}

// --profile: time spent in each statement while an operation is timed.
struct StatementCost {
    // Nanoseconds summed over all runs of one statement text.
    qint64 ns = 0;
    // How many times that text ran while profiling was on.
    int runs = 0;
};
bool g_profiling = false;
// Keyed by SQL text, so runs of one statement with different bindings add up; cleared at the start
// of each timeOp.
QHash<QString, StatementCost> g_costs;
// SQLITE_TRACE_PROFILE callback: STMT is the finished statement and NS points to its run time in
// nanoseconds as sqlite3_int64. Statements are recorded only while timeOp has g_profiling set, so
// preparations and checks stay out.
int profileStatement(unsigned, void *, void *stmt, void *ns)
{
    if (g_profiling) {
        // sqlite3_sql gives the text as prepared, with parameter names rather than values, so one
        // entry covers all bindings.
        StatementCost &c = g_costs[QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt)))];
        c.ns += *static_cast<sqlite3_int64 *>(ns);
        ++c.runs;
    }
    return 0;
}

// SQLite only: the server's commits are not counted, and it has no naive
// mode or statement profile.
void watchConnection()
{
    // A null handle means no SQLite connection, and then none of the three hooks is installed, so
    // g_commits never moves.
    sqlite3 *h = db::handle();
    if (!h)
        return;
    // Hooks belong to a connection, so enter installs them again after each reconnect.
    sqlite3_commit_hook(h, countCommit, nullptr);
    sqlite3_set_authorizer(h, authorise, nullptr);
    sqlite3_trace_v2(h, SQLITE_TRACE_PROFILE, profileStatement, nullptr);
}

// The bench's own preparations and checks run with the program's
// transactions, also in naive mode.
class Untimed {
public:
    // Saves g_naive and restores it in the destructor, also when a DbError unwinds, so nested
    // Untimed scopes leave the outer setting intact.
    Untimed() : m_was(g_naive) { g_naive = false; }
    ~Untimed() { g_naive = m_was; }

private:
    bool m_was;
};

// ------------------------------------------------------------ the figures

enum class Mode { Ours, Naive, Empty };

// Timings of one operation on one phase; ns stays empty when the operation was skipped, and median
// and p95 then give -1, which ms prints as "-".
struct Figures {
    QList<qint64> ns;   // one per repetition
    int commits = 0;    // most commits of one repetition
    qint64 rows = -1;   // rows the operation gave in its first repetition
    QString error;
    // Sorts a copy; with an even count it averages the two middle values, e.g. 1, 2, 3 and 10 ns
    // give (2 + 3) / 2 = 2 in integer division.
    qint64 median() const
    {
        if (ns.isEmpty())
            return -1;
        QList<qint64> s = ns;
        std::sort(s.begin(), s.end());
        const qsizetype n = s.size();
        return n % 2 ? s.at(n / 2) : (s.at(n / 2 - 1) + s.at(n / 2)) / 2;
    }
    qint64 p95() const
    {
        if (ns.isEmpty())
            return -1;
        QList<qint64> s = ns;
        std::sort(s.begin(), s.end());
        // Nearest rank: index ceil(0.95 n) - 1, so 20 values give index 18 (the 19th smallest),
        // three values give index 2 (the largest) and one value gives index 0.
        const qsizetype i = std::max<qsizetype>(0, qsizetype(std::ceil(0.95 * double(s.size()))) - 1);
        return s.at(i);
    }
};

struct Op {
    // Key of Phase::result, the name --only matches and the name on the BENCH lines.
    QString name;
    // Text of the table's first column.
    QString label;
    // Decides whether the operation is listed under front desk or under views and reports.
    bool frontDesk = false;
    std::function<void(int)> prepare;  // untimed, before each repetition (its number)
    std::function<qint64()> timed;     // the timed work; the rows it gave
    std::function<qint64()> check;     // untimed, after the first repetition: the rows it made
    std::function<void()> tidy;        // untimed, after each repetition
    QString missing;                   // not built yet: what is missing
    bool firstScreen = false;          // timed until a list first painted, when one did
    bool naive = true;                 // also timed on the naive copy
};

// ------------------------------------------------- the operations, timed

QString stampOf(const QDateTime &t) { return fmt::stamp(t); }

// Binds each map entry by its key (":p1" and so on) and returns the first column of the first row
// as an integer; no row, or a NULL such as max() over no rows, gives 0.
qint64 scalar(const QString &sql, const QVariantMap &params = {})
{
    Query q(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    return q.first() ? q.at(0).toLongLong() : 0;
}

// Builds the catalogue of one phase and holds the main window and list windows the operations run
// in, so it must be created while that phase's database is entered.
class Suite {
public:
    // DIR: the phase's folder, where the exports are written.
    Suite(const QDateTime &now, const QString &dir)
        : m_now(now), m_exportFile(QDir(dir).filePath(QStringLiteral("export.csv")))
    {
        // Reports cover thirty days back from the house's date at midnight up to the end of its
        // current day.
        m_start = QDateTime(now.date().addDays(-30), QTime(0, 0, 0));
        m_end = QDateTime(now.date(), QTime(23, 59, 59));
        // The main window is shown and events processed before anything is timed, so its first
        // layout and paint do not fall into a timing; Timer1 is stopped so it fires nothing during
        // the runs.
        m_main = std::make_unique<TFrmMain>();
        m_main->Timer1->stop();
        m_main->resize(1280, 800);
        m_main->show();
        QCoreApplication::processEvents();
        // The list windows open their statements with the program's transactions, even on the
        // naive copy.
        Untimed u;
        m_windows = std::make_unique<ListWindows>(now, m_start, m_end);
        // Plates 1..100 may be open in the data set; the bench's own guests
        // use 101..200, and the plate change moves them to a free plate of
        // 1..100.
        for (int sex = 0; sex < 2; ++sex) {
            // Collects the open plates (libflag 0) of section SEX, then takes the highest free one
            // counting down from 100; e.g. women open on 100 and 99 give m_freeLow[1] = 98. It
            // stays 0 when all hundred are taken.
            QSet<int> taken;
            Query q(QStringLiteral("select cardno from tbl_lib where sex=:p1 and libflag=0"));
            q.bind(QStringLiteral(":p1"), sex);
            while (q.next())
                taken.insert(q.text(QStringLiteral("cardno")).toInt());
            for (int p = 100; p >= 1 && m_freeLow[sex] == 0; --p)
                if (!taken.contains(p))
                    m_freeLow[sex] = p;
        }
        // The open men's visit on plate 12, used by the tooltip; 0 when plate 12 is not open.
        m_id12 = OpenVisitId(Section::Men, QStringLiteral("12"));
    }

    QList<Op> ops();
    // The list windows let go of the statements they read from, so that the
    // connection they were read on can close.
    void release() { m_windows->release(); }

private:
    // A guest of the bench in section SEX on a plate of 101..200 with an
    // admission, two items and a technician's service; returns the visit.
    qint64 seat(int sex, int *plateOut)
    {
        // Untimed, so the seating is one grouped transaction even on the naive copy.
        Untimed u;
        // Plates cycle 101..200 per section: counter 0 gives 101, 99 gives 200 and 100 gives 101
        // again, so a plate returns only after 100 seatings in that section, each repetition's
        // tidy having sent the earlier guest home.
        const int plate = 101 + (m_nextPlate[sex]++ % 100);
        *plateOut = plate;
        const QString p = QString::number(plate);
        const QString at = stampOf(m_now);
        // The visit, its lines and the service record are committed together.
        Transaction tx;
        Query lib(QStringLiteral("insert into tbl_lib(cardno,libmoney,libflag,sex,libtime) values(:p1,:p2,0,:p3,:p4)"));
        lib.bind(QStringLiteral(":p1"), p).bind(QStringLiteral(":p2"), 93.0).bind(QStringLiteral(":p3"), sex)
            .bind(QStringLiteral(":p4"), at).exec();
        // Reads back the ID of the row just inserted, inside the same transaction, to use as the
        // keyid of every line.
        const qint64 id = OpenVisitId(sex == 0 ? Section::Men : Section::Women, p);
        // Four lines whose money adds up to the visit's libmoney: 5 + 8 + 20 + 60 = 93. Each goes
        // into both detail tables; only the last has a technician ("8") and so also gets a
        // tbl_lib_js record.
        const struct {
            const char *jsno;
            const char *text;
            double money;
        } lines[] = {{nullptr, "浴资", 5}, {nullptr, "红牛", 8}, {nullptr, "搓澡", 20}, {"8", "服务费", 60}};
        for (const auto &l : lines) {
            // Lines without a technician bind a null QString as jsno.
            const QString jsno = l.jsno ? QString::fromLatin1(l.jsno) : QString();
            for (const char *table : {"tbl_detail", "tbl_detail_back"}) {
                Query d(QStringLiteral("insert into %1(jsno,cardno,dotail,domoney,dotime,keyid) "
                                       "values(:p1,:p2,:p3,:p4,:p5,:p6)").arg(QLatin1String(table)));
                d.bind(QStringLiteral(":p1"), jsno).bind(QStringLiteral(":p2"), p)
                    .bind(QStringLiteral(":p3"), QString::fromUtf8(l.text)).bind(QStringLiteral(":p4"), l.money)
                    .bind(QStringLiteral(":p5"), at).bind(QStringLiteral(":p6"), id).exec();
            }
            if (l.jsno) {
                Query js(QStringLiteral("insert into tbl_lib_js(jsno,cardno,domoney,dotime,flagdata,KEYID) "
                                        "values(:p1,:p2,:p3,:p4,:p5,:p6)"));
                js.bind(QStringLiteral(":p1"), jsno).bind(QStringLiteral(":p2"), p).bind(QStringLiteral(":p3"), l.money)
                    .bind(QStringLiteral(":p4"), at).bind(QStringLiteral(":p5"), m_now.toString(QStringLiteral("yyyyMMdd")))
                    .bind(QStringLiteral(":p6"), id).exec();
            }
        }
        tx.commit();
        return id;
    }

    // Sends the bench's guests home (whatever state the operation left).
    void leave(const QList<qint64> &ids)
    {
        // Only rows still open are closed, so a visit that settlement or a merge already closed
        // keeps its own gotime; an ID of 0 from a failed lookup updates nothing.
        Untimed u;
        Transaction tx;
        for (qint64 id : ids) {
            Query q(QStringLiteral("update tbl_lib set libflag=1,gotime=:p1 where ID=:p2 and libflag=0"));
            q.bind(QStringLiteral(":p1"), stampOf(m_now)).bind(QStringLiteral(":p2"), id).exec();
        }
        tx.commit();
    }

    // 1 is what leave writes when a visit closes and 0 what seat writes for an open one; a missing
    // row also reads as 0.
    int libflag(qint64 id)
    {
        Untimed u;
        return int(scalar(QStringLiteral("select libflag from tbl_lib where ID=:p1"), {{QStringLiteral(":p1"), id}}));
    }

    QDateTime m_now, m_start, m_end;
    QString m_exportFile;
    std::unique_ptr<TFrmMain> m_main;
    std::unique_ptr<ListWindows> m_windows;
    // Per-section counters driving seat's plate cycle; index 0 men, 1 women.
    int m_nextPlate[2] = {0, 0};
    // Per-section free plate of 1..100 found by the constructor; 0 when none.
    int m_freeLow[2] = {0, 0};
    qint64 m_id12 = 0;
    // State of the repetition in progress.
    int m_plate = 0, m_plates[4] = {0, 0, 0, 0};
    qint64 m_visit = 0, m_visits[4] = {0, 0, 0, 0}, m_line = 0, m_before = 0;
};

// The card the card settlement pays with; its balance is reset before each repetition.
const QString kCard = QStringLiteral("100002");

QList<Op> Suite::ops()
{
    QList<Op> ops;
    const QString p12 = QStringLiteral("12");

    // ---- occupancy lists, filled from scratch as after every entry
    for (int sex = 0; sex < 2; ++sex) {
        // prepare empties the list, so every repetition fills it from nothing; the rows figure is
        // the item count afterwards.
        QListWidget *list = sex == 0 ? m_main->LVman : m_main->LVwomen;
        Op op;
        op.name = sex == 0 ? QStringLiteral("list_men") : QStringLiteral("list_women");
        op.label = sex == 0 ? QStringLiteral("men's list reload (LVman)") : QStringLiteral("women's list reload (LVwomen)");
        op.frontDesk = true;
        op.prepare = [list](int) { list->clear(); };
        op.timed = [this, list, sex] {
            if (sex == 0)
                m_main->LoadMenList();
            else
                m_main->LoadWomenList();
            return qint64(list->count());
        };
        op.tidy = [] { QCoreApplication::processEvents(); };  // painted before the next one
        ops << op;
    }

    // ---- lookups and the tooltip of an icon (men's plate 12)
    {
        Op op;
        op.name = QStringLiteral("open_visit_total");
        op.label = QStringLiteral("OpenVisitTotal");
        op.frontDesk = true;
        // Rows is 1 when plate 12 has a positive open total, else 0.
        op.timed = [p12] { return qint64(OpenVisitTotal(p12, Section::Men) > Money() ? 1 : 0); };
        ops << op;
        // The same Op is reused: it is copied into the list by <<, and fields not set again, such
        // as frontDesk, carry over to the next two.
        op.name = QStringLiteral("open_visit_id");
        op.label = QStringLiteral("OpenVisitId");
        op.timed = [p12] { return qint64(OpenVisitId(Section::Men, p12) != 0 ? 1 : 0); };
        ops << op;
        op.name = QStringLiteral("tooltip");
        op.label = QStringLiteral("tooltip of an icon");
        op.timed = [this, p12] {
            // The rows figure is how often the marker 【金 额】 appears in the displayed tooltip.
            const QString t = DisplayTooltip(VisitTooltip(Section::Men, p12, m_id12));
            return qint64(t.count(QStringLiteral("【金 额】")));
        };
        ops << op;
    }

    // ---- the list windows: the first screen (the rows a maximised window
    // shows, up to the moment they are painted) and every row
    struct ListOp {
        const char *name;
        const char *label;
        std::function<qint64(bool)> run;  // all rows?
        bool naiveAll;                    // every row also on the naive copy
    };
    const ListOp lists[] = {
        {"history_today", "settled bills of today", [this](bool all) { return m_windows->history(all); }, true},
        {"tech_month", "technician, a month (list, pay, 31 days)",
         [this](bool all) { return m_windows->technician(all); }, true},
        {"consumption_month", "consumption, a month", [this](bool all) { return m_windows->consumption(all); }, true},
        {"stockout_month", "stock-out report, a month", [this](bool all) { return m_windows->stockOut(all); }, true},
        {"cards", "all cards", [this](bool all) { return m_windows->cards(false, all); }, true},
        // Naive, every card's payments are a scan of the whole payment
        // table: 5,000 of them take six minutes and more.
        {"cards_expanded", "all cards with their payments", [this](bool all) { return m_windows->cards(true, all); },
         false},
    };
    // Each list gives two operations, e.g. "cards" gives cards_first and cards_all; the first
    // screen is always also timed on the naive copy, every row only when naiveAll is set.
    for (const ListOp &l : lists) {
        for (bool all : {false, true}) {
            Op op;
            op.name = QLatin1String(l.name) + (all ? QStringLiteral("_all") : QStringLiteral("_first"));
            op.label = QLatin1String(l.label) + (all ? QStringLiteral(", every row") : QStringLiteral(", first screen"));
            op.firstScreen = !all;
            op.naive = !all || l.naiveAll;
            // The function is copied into the lambda because the lists array is local and goes out
            // of scope when ops returns.
            const auto run = l.run;
            op.timed = [run, all] { return run(all); };
            // Releasing after each repetition frees the statements so that the next phase's
            // connection can close.
            op.tidy = [this] { m_windows->release(); };
            ops << op;
        }
    }

    // ---- the consumption month as the window's 导出 writes it
    {
        Op op;
        op.name = QStringLiteral("export_consumption_month");
        op.label = QStringLiteral("consumption, a month, exported (CSV)");
        // Runs the window's export path into the phase folder; rows is -1 whenever the result is
        // not Written.
        op.timed = [this] {
            exports::Request r;
            r.report = exports::Report::Consumption;
            r.start = m_start;
            r.end = m_end;
            const exports::Result done = exports::write(r, m_exportFile);
            return done.status == exports::Result::Written ? done.rows : qint64(-1);
        };
        // Removed after each repetition so every write starts with no file there.
        op.tidy = [this] { QFile::remove(m_exportFile); };
        ops << op;
    }

    // ---- what one durable commit costs on this disk, for reference
    {
        Op op;
        op.name = QStringLiteral("commit_floor");
        op.label = QStringLiteral("one durable commit alone (reference)");
        op.frontDesk = true;
        op.timed = [] {
            // A commit with no other work, the reference the other commit counts are read against.
            durableCommit();
            return qint64(1);
        };
        ops << op;
    }

    // ---- entries
    {
        Op op;
        op.name = QStringLiteral("entry_plate");
        op.label = QStringLiteral("entry of a plate alone (check-in)");
        op.frontDesk = true;
        // A fresh plate of 101..200 for each repetition, so each entry opens a new visit.
        op.prepare = [this](int) { m_plate = 101 + (m_nextPlate[0]++ % 100); };
        op.timed = [this] {
            return qint64(EnterItems(Section::Men, QString::number(m_plate)) == EntryResult::Done ? 1 : 0);
        };
        // Counts the lines the entry gave the new visit; 0 when no visit was opened.
        op.check = [this] {
            const qint64 id = OpenVisitId(Section::Men, QString::number(m_plate));
            return id ? scalar(QStringLiteral("select count(*) from tbl_detail where keyid=:p1"),
                               {{QStringLiteral(":p1"), id}})
                      : 0;
        };
        op.tidy = [this] { leave({OpenVisitId(Section::Men, QString::number(m_plate))}); };
        ops << op;
    }
    {
        Op op;
        op.name = QStringLiteral("entry_items");
        op.label = QStringLiteral("entry of 12.3.3");
        op.frontDesk = true;
        // The line count is taken only before the first repetition, because check runs only after
        // it: the difference is the lines one entry added. Later repetitions keep adding lines to
        // the same visit.
        op.prepare = [this](int rep) {
            if (rep == 0)
                m_before = scalar(QStringLiteral("select count(*) from tbl_detail where keyid=:p1"),
                                  {{QStringLiteral(":p1"), m_id12}});
        };
        op.timed = [] { return qint64(EnterItems(Section::Men, QStringLiteral("12.3.3")) == EntryResult::Done ? 1 : 0); };
        op.check = [this] {
            return scalar(QStringLiteral("select count(*) from tbl_detail where keyid=:p1"),
                          {{QStringLiteral(":p1"), m_id12}}) - m_before;
        };
        ops << op;
    }
    {
        Op op;
        op.name = QStringLiteral("entry_report");
        op.label = QStringLiteral("报账 of 12.60.8");
        op.frontDesk = true;
        op.prepare = [this](int rep) {
            if (rep == 0)
                m_before = scalar(QStringLiteral("select count(*) from tbl_lib_js where KEYID=:p1"),
                                  {{QStringLiteral(":p1"), m_id12}});
        };
        // The same pattern as entry_items, counting service records (tbl_lib_js) instead of lines.
        op.timed = [] { return qint64(ReportService(Section::Men, QStringLiteral("12.60.8")) == EntryResult::Done ? 1 : 0); };
        op.check = [this] {
            return scalar(QStringLiteral("select count(*) from tbl_lib_js where KEYID=:p1"),
                          {{QStringLiteral(":p1"), m_id12}}) - m_before;
        };
        ops << op;
    }

    // ---- settlement: the settle trigger's lookups, the dialog's lines and
    // the settling itself
    for (bool byCard : {false, true}) {
        Op op;
        op.name = byCard ? QStringLiteral("settle_card") : QStringLiteral("settle_cash");
        op.label = byCard ? QStringLiteral("settlement by card") : QStringLiteral("settlement in cash");
        op.frontDesk = true;
        // Seats a woman with the four standard lines; for the card case the card's balance is set
        // to 100000 untimed, so a lack of money never ends the run.
        op.prepare = [this, byCard](int) {
            m_visit = seat(1, &m_plate);
            if (byCard) {
                Untimed u;
                Query top(QStringLiteral("update tbl_card set cardmoney=100000 where cardno=:p1"));
                top.bind(QStringLiteral(":p1"), kCard).exec();
            }
        };
        // Replays the lookups the settle trigger and the dialog make before settling, so they
        // count in the time.
        op.timed = [this, byCard] {
            const QString plate = QString::number(m_plate);
            OpenVisitTotal(plate, Section::Women);
            const QString id = QString::number(OpenVisitId(Section::Women, plate));
            LoadVisitLines(plate, id.toLongLong());
            if (!byCard) {
                return qint64(CloseVisit({Section::Women, plate, id.toLongLong()}) ? 1 : 0);
            }
            // typing the card number, then 结  账
            if (CardState(kCard) == 1 || !CardBalance(kCard))
                return qint64(0);
            // Also gives 0 when there is no open bill amount or it is not positive.
            const auto amount = OpenBillAmount(Section::Women, plate);
            if (!amount || CardState(kCard) == 1 || *amount <= Money())
                return qint64(0);
            return qint64(PayByCard({Section::Women, plate, id.toLongLong()}, kCard) == CardPayment::Done ? 1 : 0);
        };
        // Succeeds when the woman's visit is closed.
        op.check = [this] { return qint64(libflag(m_visit) == 1 ? 1 : 0); };
        op.tidy = [this] { leave({m_visit}); };
        ops << op;
    }

    // ---- merge of three plates into a fourth (men's section)
    {
        Op op;
        op.name = QStringLiteral("merge3");
        op.label = QStringLiteral("merge of three plates");
        op.frontDesk = true;
        // Four men seated; the first plate absorbs the other three.
        op.prepare = [this](int) {
            for (int i = 0; i < 4; ++i)
                m_visits[i] = seat(0, &m_plates[i]);
        };
        op.timed = [this] {
            const QString absorbing = QString::number(m_plates[0]);
            // The first call stands for the dialog's fill and the second decides whether to go on.
            OpenVisitId(Section::Men, absorbing);  // the dialog's fill
            if (OpenVisitId(Section::Men, absorbing) == 0)
                return qint64(0);
            // The absorbed plates are joined by '*', e.g. "102*103*104".
            return qint64(MergeInto(Section::Men, Section::Men, absorbing,
                                    QStringLiteral("%1*%2*%3").arg(m_plates[1]).arg(m_plates[2]).arg(m_plates[3])));
        };
        // 3 when all three absorbed visits were closed by the merge.
        op.check = [this] {
            int closed = 0;
            for (int i = 1; i < 4; ++i)
                closed += libflag(m_visits[i]) == 1 ? 1 : 0;
            return qint64(closed);
        };
        op.tidy = [this] { leave({m_visits[0], m_visits[1], m_visits[2], m_visits[3]}); };
        ops << op;
    }

    // ---- plate change to a free plate of 1..100 (women's section)
    {
        Op op;
        op.name = QStringLiteral("plate_change");
        op.label = QStringLiteral("plate change");
        op.frontDesk = true;
        op.prepare = [this](int) { m_visit = seat(1, &m_plate); };
        op.timed = [this] {
            // Moves the seated woman to the free plate found by the constructor.
            return qint64(ChangePlate({Section::Women, QString::number(m_plate), m_visit},
                                      QString::number(m_freeLow[1])) == PlateChange::Done
                              ? 1
                              : 0);
        };
        // Succeeds when the visit is now found on the new plate.
        op.check = [this] {
            return qint64(OpenVisitId(Section::Women, QString::number(m_freeLow[1])) == m_visit ? 1 : 0);
        };
        op.tidy = [this] { leave({m_visit}); };
        // With no free plate the operation is marked missing; runPhases skips it and the table
        // prints the reason.
        if (m_freeLow[1] == 0)
            op.missing = QStringLiteral("no free plate in the women's section");
        ops << op;
    }

    // ---- bill detail: deleting the technician's line, then the window's
    // reload of the lines and the total
    {
        Op op;
        op.name = QStringLiteral("bill_delete");
        op.label = QStringLiteral("bill-detail line deletion");
        op.frontDesk = true;
        // seat inserts the technician's line last, so the highest line ID of the new visit is that
        // line.
        op.prepare = [this](int) {
            m_visit = seat(0, &m_plate);
            Untimed u;
            m_line = scalar(QStringLiteral("select max(ID) from tbl_detail where keyid=:p1"),
                            {{QStringLiteral(":p1"), m_visit}});
        };
        op.timed = [this] {
            // Gives 0 and skips the reload when the deletion did not go through.
            if (DeleteVisitLine(m_line).result != Deletion::Done)
                return qint64(0);
            const QString plate = QString::number(m_plate);
            LoadVisitLines(plate, m_visit);
            OpenVisitTotal(plate, Section::Men);
            return qint64(1);
        };
        // Succeeds only when the line is gone and the visit has no service record left, i.e.
        // deleting the technician's line must also remove its tbl_lib_js row.
        op.check = [this] {
            return qint64(scalar(QStringLiteral("select count(*) from tbl_detail where ID=:p1"),
                                 {{QStringLiteral(":p1"), m_line}}) == 0 &&
                                  scalar(QStringLiteral("select count(*) from tbl_lib_js where KEYID=:p1"),
                                         {{QStringLiteral(":p1"), m_visit}}) == 0
                              ? 1
                              : 0);
        };
        op.tidy = [this] { leave({m_visit}); };
        ops << op;
    }
    return ops;
}

void dropIndexes();

// One of the three databases an operation runs on, with its own guests
// and its own repetitions.
struct Phase {
    // Ours, Naive or Empty; only Naive turns on the ignoring authorizer and has its indexes
    // dropped.
    Mode mode;
    QString name;       // for the profile
    QString dir;
    QDateTime now;
    int reps = 1;
    int minReps = 1;    // repetitions done even when BUDGET is spent
    // Once the timed nanoseconds of an operation pass this, timeOp stops after minReps
    // repetitions.
    double budget = 0;  // seconds per operation
    std::unique_ptr<Suite> suite;
    QList<Op> ops;
    // Figures by operation name; operations not run on this phase are absent.
    QMap<QString, Figures> result;
};

// Makes the phase's database the shared connection, as the program opens it.
// Every phase's list windows must have let go of their statements first.
QString enter(const Phase &p)
{
    // Folders are compared as absolute paths, so two spellings of one folder do not cause a
    // reconnect.
    const QString dir = QFileInfo(p.dir).absoluteFilePath();
    g_naive = false;
    // Reconnects only when another folder is open, keeping the connection and its hooks otherwise.
    if (!(db::isOpen() && g_entered == dir)) {
        closeHouse();
        g_entered.clear();
        const QString e = prepareAndConnectQuietly(p.dir);
        if (!e.isEmpty())
            return e;
        g_entered = dir;
        watchConnection();
    }
    // The program's clock reads the phase's "now", which makes times and day-bound lists match its
    // data.
    Clock::pin(p.now);
    // Naive mode is switched on only after connecting, so the connection's own set-up keeps its
    // transactions.
    g_naive = p.mode == Mode::Naive;
    return QString();
}

void printProfile(const Phase &p, const Op &op, const Figures &f, QTextStream &out)
{
    qint64 total = 0;
    for (qint64 ns : f.ns)
        total += ns;
    QList<QPair<qint64, QString>> costly;
    for (auto it = g_costs.cbegin(); it != g_costs.cend(); ++it)
        costly.append({it->ns, it.key()});
    std::sort(costly.begin(), costly.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    out << QStringLiteral("  %1 (%2): %3 ms per repetition; statements by time from first step to finish:")
               .arg(op.name, p.name)
               .arg(total / 1e6 / f.ns.size(), 0, 'f', 3)
        << Qt::endl;
    for (qsizetype i = 0; i < costly.size() && i < 6; ++i) {
        const StatementCost c = g_costs.value(costly.at(i).second);
        out << QStringLiteral("      %1 ms  %2 x  %3")
                   .arg(c.ns / 1e6 / f.ns.size(), 8, 'f', 3)
                   .arg(double(c.runs) / f.ns.size(), 5, 'f', 1)
                   .arg(costly.at(i).second.simplified().left(110))
            << Qt::endl;
    }
}

// Runs OP on the phase's database up to its repetitions; an operation that
// has used up the phase's budget stops after its least repetitions.
Figures timeOp(const Phase &p, const Op &op, const RunOptions &o, QTextStream &out)
{
    // Each operation starts with an empty statement profile.
    Figures f;
    g_costs.clear();
    try {
        qint64 spent = 0;
        // Repetitions go on while under p.reps, and beyond minReps only while the budget lasts:
        // with 10 reps, a minimum of 3 and 20 s, repetitions of 8 s stop after three (24 s), while
        // repetitions of 1 s run all ten.
        for (int r = 0; r < p.reps && (r < p.minReps || spent < qint64(p.budget * 1e9)); ++r) {
            if (op.prepare) {
                Untimed u;
                op.prepare(r);
            }
            // Commits are counted only from here to the end of the timed work, leaving out
            // prepare's.
            const qint64 c0 = g_commits;
            g_profiling = o.profile;
            QElapsedTimer t;
            // The timer is handed over before it starts, so a list painted during the work can
            // record its first-screen time against it.
            beginRepetition(&t);
            t.start();
            const qint64 rows = op.timed();
            const qint64 whole = t.nsecsElapsed();
            // A first-screen operation reports the first-screen time when one was recorded, else
            // the whole time.
            const qint64 ns = op.firstScreen && firstScreenNs() >= 0 ? firstScreenNs() : whole;
            endRepetition();
            g_profiling = false;
            f.commits = std::max(f.commits, int(g_commits - c0));
            f.ns << ns;
            // The budget is spent by the reported time, so first-screen operations spend only
            // their first-screen times.
            spent += ns;
            if (r == 0) {
                Untimed u;
                // The check's figure, when there is one, replaces what the timed work returned.
                f.rows = op.check ? op.check() : rows;
            }
            if (op.tidy) {
                Untimed u;
                op.tidy();
            }
        }
    } catch (const DbError &e) {
        g_profiling = false;
        f.error = e.text();
        out << "  " << op.name << " (" << p.name << "): " << e.text() << Qt::endl;
    }
    if (o.profile && !f.ns.isEmpty())
        printProfile(p, op, f, out);
    // The server's commits are not counted, so the table prints "-".
    if (dialect::onServer())
        f.commits = -1;  // not counted there
    return f;
}

// Every operation on every phase, one operation at a time on all of them,
// so that what the disk and the machine do meanwhile weighs alike on each.
QString runPhases(QList<Phase *> phases, const RunOptions &o, QTextStream &out)
{
    // A window's statement keeps its connection from closing: the windows of
    // every phase let go of theirs before another phase's file is entered.
    auto releaseAll = [&] {
        Untimed u;
        for (Phase *q : phases)
            if (q->suite)
                q->suite->release();
    };
    // A first pass sets each phase up on its own database: the naive copy loses its indexes and
    // each Suite is built against the data it will run on.
    for (Phase *p : phases) {
        releaseAll();
        const QString e = enter(*p);
        if (!e.isEmpty())
            return e;
        if (p->mode == Mode::Naive) {
            Untimed u;
            dropIndexes();
        }
        p->suite = std::make_unique<Suite>(p->now, p->dir);
        p->ops = p->suite->ops();
    }
    // Operations are matched across phases by position, as each Suite's ops builds them in one
    // order; the first phase's missing mark decides whether one is skipped.
    const QList<Op> &catalogue = phases.first()->ops;
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const Op &first = catalogue.at(i);
        if ((!o.only.isEmpty() && !o.only.contains(first.name)) || !first.missing.isEmpty())
            continue;
        // All phases run one operation before the next starts; its name is printed as progress
        // when it is done on all of them.
        for (Phase *p : phases) {
            if (p->mode == Mode::Naive && !first.naive)
                continue;
            releaseAll();
            const QString e = enter(*p);
            if (!e.isEmpty())
                return e;
            p->result.insert(first.name, timeOp(*p, p->ops.at(i), o, out));
        }
        out << "  " << first.name << Qt::endl;
    }
    // The suites, with their windows, go before the connection closes, and the clock is unpinned.
    releaseAll();
    for (Phase *p : phases)
        p->suite.reset();
    g_naive = false;
    Clock::unpin();
    closeHouse();
    return QString();
}

// ----------------------------------------------------------------- files

// Start-up as the program does it on each of DIRS in turn, REPS times;
// the first round only warms the file cache. Leaves no connection open.
QList<Figures> timeStartups(const QStringList &dirs, int reps)
{
    // reps + 1 rounds with the folders taken in turn; round 0 is dropped, so reps 5 gives five
    // figures per folder. The first error ends the loop with the figures so far.
    QList<Figures> f(dirs.size());
    for (int r = 0; r < reps + 1; ++r) {
        for (qsizetype i = 0; i < dirs.size(); ++i) {
            closeHouse();
            QElapsedTimer t;
            t.start();
            const QString e = prepareAndConnectQuietly(dirs.at(i));
            const qint64 ns = t.nsecsElapsed();
            if (!e.isEmpty()) {
                f[i].error = e;
                return f;
            }
            if (r > 0)
                f[i].ns << ns;
        }
    }
    closeHouse();
    return f;
}

// Drops every index the schema made, keeping the tables' own constraints.
void dropIndexes()
{
    // Names are collected first, and the reading query closed, before any index is dropped.
    QStringList names;
    {
        // Indexes that SQLite makes for UNIQUE and PRIMARY KEY constraints have no SQL text, so
        // this selects only the schema's own CREATE INDEX ones.
        Query q(QStringLiteral("select name from sqlite_master where type='index' and sql is not null"));
        while (q.next())
            names << q.text(QStringLiteral("name"));
    }
    for (const QString &n : names)
        execSql(QStringLiteral("drop index ") + n);
}

// Peak resident memory (KB) of `calderis-bench window DIR`, from the kernel's
// account of the finished child. The child's report goes to *REPORT.
qint64 peakRss(const RunOptions &o, const QString &dir, QString *report)
{
    // The child gets this process's environment with QT_QPA_PLATFORM replaced by the requested
    // platform, or removed when none is given.
    QList<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray v(*e);
        if (!v.startsWith("QT_QPA_PLATFORM="))
            env << v;
    }
    if (!o.windowPlatform.isEmpty())
        env << "QT_QPA_PLATFORM=" + o.windowPlatform;
    // envp points into the QByteArrays of env, which live until the spawn is done.
    std::vector<char *> envp;
    for (QByteArray &v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    QByteArray prog = o.program.toLocal8Bit(), cmd("window"), where = dir.toLocal8Bit();
    // Runs PROGRAM with the arguments "window" and DIR.
    char *argv[] = {prog.data(), cmd.data(), where.data(), nullptr};

    // The child's standard output goes into the pipe; the parent closes its write end so that read
    // sees end of file when the child exits.
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_t pid = 0;
    // posix_spawn takes the program as a path and does not search PATH.
    const int rc = posix_spawn(&pid, prog.constData(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    QByteArray got;
    char buf[4096];
    // The output is read to the end before waiting, so a child that fills the pipe is not left
    // blocked.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    // wait4 fills the child's resource usage; a child that did not exit normally with 0 gives -1,
    // keeping its output as the report.
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *report = QString::fromLocal8Bit(got).trimmed();
        return -1;
    }
    *report = QString::fromLocal8Bit(got).trimmed();
    return ru.ru_maxrss;
}

// ----------------------------------------------------------------- output

QString ms(qint64 ns)
{
    // Negative times, used for "not measured", print as "-".
    if (ns < 0)
        return QStringLiteral("-");
    // Below 10 ms three decimals (2.3456 ms becomes "2.346 ms"), below 1000 ms one, above that
    // none.
    const double m = ns / 1e6;
    return m < 10 ? QString::number(m, 'f', 3) + QStringLiteral(" ms")
         : m < 1000 ? QString::number(m, 'f', 1) + QStringLiteral(" ms")
                    : QString::number(m, 'f', 0) + QStringLiteral(" ms");
}

QString ratio(qint64 a, qint64 b)
{
    // "-" when the numerator is unmeasured or the denominator not positive; 25 over 10 gives
    // "2.5x", 250 over 10 gives "25x".
    if (a < 0 || b <= 0)
        return QStringLiteral("-");
    const double r = double(a) / double(b);
    return (r < 10 ? QString::number(r, 'f', 1) : QString::number(r, 'f', 0)) + u'x';
}

// Rounds to the nearest microsecond, e.g. 1499 ns to 1 and 1500 ns to 2; -1 stays -1.
qint64 us(qint64 ns) { return ns < 0 ? -1 : (ns + 500) / 1000; }

// TEXT padded to WIDTH terminal columns (Chinese characters take two).
QString pad(const QString &text, int width)
{
    // Characters from U+2E80 up count as two columns; at least one space is always added, even
    // when the text is wider than WIDTH.
    int cols = 0;
    for (QChar c : text)
        cols += c.unicode() >= 0x2E80 ? 2 : 1;
    return text + QString(std::max(1, width - cols), u' ');
}

}  // namespace

QString run(const House &house, const RunOptions &o, QTextStream &out)
{
    // Anything left in the work folder from an earlier run is removed first.
    const QString work = QDir(house.dir).filePath(QStringLiteral("bench-run"));
    QDir(work).removeRecursively();
    RunOptions opt = o;
    // The naive mode and the statement profile hook into SQLite itself.
    if (house.onServer() && (opt.naive || opt.profile)) {
        out << "naive copy and statement profile: SQLite only, left out on the server" << Qt::endl;
        opt.naive = false;
        opt.profile = false;
    }

    // The copies (and their server databases) go when the run ends, however it ends.
    House oursHouse, naiveHouse, emptyHouse;
    // The destructor runs on every return from run: it closes the connection and removes only the
    // copies that were made (a non-empty dir), then the work folder.
    struct Tidy {
        QList<House *> made;
        QString work;
        ~Tidy()
        {
            closeHouse();
            for (House *h : made)
                if (!h->dir.isEmpty())
                    removeCopy(*h);
            QDir(work).removeRecursively();
        }
    } tidy{{&oursHouse, &naiveHouse, &emptyHouse}, work};

    QElapsedTimer whole;
    whole.start();
    QString e = copyHouse(house, QDir(work).filePath(QStringLiteral("ours")), QStringLiteral("bench"), &oursHouse);
    if (!e.isEmpty())
        return e;
    const QString ours = oursHouse.dir;
    out << "data set " << house.describe();
    // Whole megabytes, by integer division.
    if (!house.onServer())
        out << ", " << QFileInfo(house.file()).size() / (1024 * 1024) << " MB";
    out << Qt::endl;

    // ---- the other two databases: a naive copy, and the same house
    // without history (master data and the guests in the house only)
    if (opt.naive) {
        e = copyHouse(house, QDir(work).filePath(QStringLiteral("naive")), QStringLiteral("bench_naive"), &naiveHouse);
        if (!e.isEmpty())
            return e;
    }
    const QString naive = naiveHouse.dir;
    // The copy is opened once to name its engine, refresh its statistics with analyze before any
    // timing, and read its "now" and its sizes.
    e = prepareAndConnectQuietly(ours);
    if (!e.isEmpty())
        return e;
    const QString engine = engineName();
    out << "engine " << engineDescription() << Qt::endl;
    analyze();
    const QDateTime now = houseNow();
    const qint64 visits = scalar(QStringLiteral("select count(*) from tbl_lib"));
    // The highest line ID, which is why the line count is printed as "about".
    const qint64 lines = scalar(QStringLiteral("select max(ID) from tbl_detail"));
    closeHouse();
    out << "house now " << fmt::stamp(now) << ", " << visits << " visits, about " << lines << " lines" << Qt::endl;
    e = emptyHouseBeside(house, QDir(work).filePath(QStringLiteral("empty")), QStringLiteral("bench_empty"),
                         &emptyHouse);
    if (!e.isEmpty())
        return e;
    const QString empty = emptyHouse.dir;
    // Zero days of history with the end at 20:00 of the same day: the generator writes the master
    // data and the guests in the house, and its progress lines go into a string nobody reads.
    GenerateOptions eo;
    eo.days = 0;
    eo.end = QDateTime(now.date(), QTime(20, 0));
    QString quiet;
    QTextStream sink(&quiet);
    e = generate(emptyHouse, eo, sink);
    if (!e.isEmpty())
        return e;
    e = prepareAndConnectQuietly(empty);
    if (!e.isEmpty())
        return e;
    // The generated house has its own "now", read from the file just written.
    const QDateTime emptyNow = houseNow();
    closeHouse();

    // ---- start-up and the memory figure
    const QList<Figures> starts = timeStartups({ours, empty}, opt.reps);
    const Figures startBig = starts.at(0), startEmpty = starts.at(1);
    for (const Figures &f : starts)
        if (!f.error.isEmpty())
            return f.error;
    qint64 rss = -1;
    // The memory figure comes from a separate child process running the main window on the copy.
    if (opt.memory) {
        QString report;
        rss = peakRss(opt, ours, &report);
        out << "main window on the data set: "
            << (rss < 0 ? QStringLiteral("did not run (%1)").arg(report.isEmpty() ? QStringLiteral("no report") : report)
                        : report)
            << Qt::endl;
    }

    // ---- every operation
    Phase big{Mode::Ours, QStringLiteral("ours"), ours, now, opt.reps, 3, 20, {}, {}, {}};
    Phase slow{Mode::Naive, QStringLiteral("naive"), naive, now, opt.naiveReps, 1, 30, {}, {}, {}};
    Phase bare{Mode::Empty, QStringLiteral("no history"), empty, emptyNow, opt.reps, 3, 20, {}, {}, {}};
    out << "timing every operation: " << opt.reps << " repetitions";
    if (opt.naive)
        out << ", naive (no transactions, no secondary indexes) " << opt.naiveReps;
    out << ", and on the house without history ..." << Qt::endl;
    // The phases run in this order for every operation: ours, then naive, then no history.
    QList<Phase *> phases{&big};
    if (opt.naive)
        phases << &slow;
    phases << &bare;
    e = runPhases(phases, opt, out);
    if (!e.isEmpty())
        return e;
    // From here only the names, labels, frontDesk and missing marks of the catalogue are read.
    const QList<Op> catalogue = big.ops;

    // ---- the table
    out << Qt::endl << "on " << engine << Qt::endl;
    const int labelWidth = 44;
    const QString head = pad(QStringLiteral("operation"), labelWidth) +
                         QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                             .arg(QStringLiteral("median"), 10)
                             .arg(QStringLiteral("p95"), 10)
                             .arg(QStringLiteral("commits"), 7)
                             .arg(QStringLiteral("naive"), 10)
                             .arg(QStringLiteral("naive/ours"), 10)
                             .arg(QStringLiteral("no history"), 10)
                             .arg(QStringLiteral("ours/none"), 9)
                             .arg(QStringLiteral("rows"), 8)
                             .arg(QStringLiteral("reps"), 6);
    out << head << Qt::endl << QString(head.size(), u'-') << Qt::endl;
    // reps prints "ours/naive" such as "10/2" when naive ran; naive/ours divides the naive median
    // by ours, ours/none ours by the house without history.
    auto row = [&](const QString &label, const Figures &f, const Figures *n, const Figures *z, const QString &rows) {
        const QString reps = n && !n->ns.isEmpty() ? QStringLiteral("%1/%2").arg(f.ns.size()).arg(n->ns.size())
                                                   : QString::number(f.ns.size());
        out << pad(label, labelWidth)
            << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                   .arg(ms(f.median()), 10)
                   .arg(ms(f.p95()), 10)
                   .arg(f.commits < 0 ? QStringLiteral("-") : QString::number(f.commits), 7)
                   .arg(n ? ms(n->median()) : QStringLiteral("-"), 10)
                   .arg(n ? ratio(n->median(), f.median()) : QStringLiteral("-"), 10)
                   .arg(z ? ms(z->median()) : QStringLiteral("-"), 10)
                   .arg(z ? ratio(f.median(), z->median()) : QStringLiteral("-"), 9)
                   .arg(rows, 8)
                   .arg(reps, 6)
            << Qt::endl;
    };
    // Two sections; the start-up row heads views and reports, compared with the start-up of the
    // house without history.
    for (bool frontDesk : {true, false}) {
        out << (frontDesk ? "front desk" : "views and reports") << Qt::endl;
        if (!frontDesk)
            row(house.onServer() ? QStringLiteral("  start-up (prepare and connect)")
                                 : QStringLiteral("  start-up (prepare and open the file)"),
                startBig, nullptr, &startEmpty, QStringLiteral("-"));
        for (const Op &op : catalogue) {
            if (op.frontDesk != frontDesk || (!opt.only.isEmpty() && !opt.only.contains(op.name)))
                continue;
            if (!op.missing.isEmpty()) {
                out << pad(QStringLiteral("  ") + op.label, labelWidth) << "not built yet: " << op.missing << Qt::endl;
                continue;
            }
            // value() gives an empty Figures for an operation a phase did not run, so its columns
            // print "-".
            const Figures f = big.result.value(op.name), n = slow.result.value(op.name),
                          z = bare.result.value(op.name);
            row(QStringLiteral("  ") + op.label, f, opt.naive ? &n : nullptr, &z, QString::number(f.rows));
        }
    }
    // The peak comes in kilobytes and prints as megabytes with one decimal.
    out << pad(QStringLiteral("peak memory, main window with its lists"), labelWidth)
        << (rss < 0 ? QStringLiteral("-") : QStringLiteral("%1 MB").arg(rss / 1024.0, 0, 'f', 1)) << Qt::endl;
    out << "times are medians and 95th percentiles of REPS repetitions (ours/naive); naive: every statement"
           " its own transaction, no secondary indexes; no history: the same house on its first day";
    if (house.onServer())
        out << "; commits are counted on SQLite only";
    out << Qt::endl << Qt::endl;

    // ---- one line per figure, each naming its engine
    const QString tag = QStringLiteral(" engine=") + engine;
    out << "BENCH startup_big median_us=" << us(startBig.median()) << " p95_us=" << us(startBig.p95()) << tag
        << Qt::endl;
    out << "BENCH startup_empty median_us=" << us(startEmpty.median()) << " p95_us=" << us(startEmpty.p95()) << tag
        << Qt::endl;
    for (const Op &op : catalogue) {
        if (!opt.only.isEmpty() && !opt.only.contains(op.name))
            continue;
        if (!op.missing.isEmpty()) {
            out << "BENCH " << op.name << " not_built" << tag << Qt::endl;
            continue;
        }
        const Figures f = big.result.value(op.name), n = slow.result.value(op.name),
                      z = bare.result.value(op.name);
        // Unmeasured figures print as -1 here, e.g. naive_us when no naive copy was timed.
        out << "BENCH " << op.name << " median_us=" << us(f.median()) << " p95_us=" << us(f.p95())
            << " commits=" << f.commits << " naive_us=" << us(n.median()) << " empty_us=" << us(z.median())
            << " rows=" << f.rows << " naive_rows=" << n.rows << " empty_rows=" << z.rows << tag << Qt::endl;
    }
    out << "BENCH peak_rss_kb=" << rss << tag << Qt::endl;
    out << "whole run " << QString::number(whole.nsecsElapsed() / 1e9, 'f', 0) << " s" << Qt::endl;
    // A failed operation turns the run into an error only after all its figures are printed.
    for (const Phase *p : {&big, &slow, &bare})
        for (const Figures &f : p->result)
            if (!f.error.isEmpty())
                return QStringLiteral("an operation failed (see above)");
    return QString();
}

}  // namespace bench
