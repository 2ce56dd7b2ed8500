// Every write operation, once for each statement it runs, with that one
// statement made to fail: the operation says it failed, the file holds
// exactly what it held before, and the same operation run again on the same
// connection does exactly what it does on an untouched file.
//
// Two kinds of failure:
//  - interrupted: the engine stops the statement (as on an I/O error or a
//    lock it gave up on); an interrupted write ends the whole transaction;
//  - aborted: the statement's first row change is refused (as a constraint
//    or a full page would refuse it) and the transaction goes on, so the
//    operation itself must undo what it wrote before.
// Statements are counted as they start; ROLLBACK is never made to fail.
//
// On PostgreSQL (test_faults_pg) the server counts and fails the statements
// that change rows, through a statement trigger on every table and a
// sequence, which no rollback resets: interrupted ends the session in the
// middle of the statement (the server rolls the transaction back, the desk
// has to connect again), aborted fails the statement with an error. A
// statement that only reads is not counted there; its failure cannot leave
// anything behind.

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>

#include "data/clock.h"
#include "data/database.h"
#include "data/procedures.h"
#include "data/query.h"
#include "data/schema.h"
#include "tests/app/writeops.h"
#include "tests/support/testdb.h"

namespace {

using namespace writeops;

enum class Fault { Interrupt, Abort };

struct Injector {
    Fault fault = Fault::Interrupt;
    int target = 0;      // the statement to fail, counted from 1; 0 for none
    int started = 0;     // statements started so far
    bool armed = false;  // the target is running and has not failed yet
    bool fired = false;
    QByteArray sql;      // the statement that failed
};
Injector g_inj;

int onTrace(unsigned type, void *, void *stmt, void *text)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    const char *sql = static_cast<const char *>(text);
    if (std::strncmp(sql, "--", 2) == 0)  // a trigger's body, part of its statement
        return 0;
    if (sqlite3_strnicmp(sql, "ROLLBACK", 8) == 0)
        return 0;
    ++g_inj.started;
    g_inj.armed = g_inj.started == g_inj.target;
    if (g_inj.armed)
        g_inj.sql = sqlite3_sql(static_cast<sqlite3_stmt *>(stmt));
    return 0;
}

int onProgress(void *)
{
    if (g_inj.fault != Fault::Interrupt || !g_inj.armed)
        return 0;
    g_inj.armed = false;
    g_inj.fired = true;
    return 1;
}

void injectedFault(sqlite3_context *ctx, int, sqlite3_value **)
{
    const bool fail = g_inj.fault == Fault::Abort && g_inj.armed;
    if (fail) {
        g_inj.armed = false;
        g_inj.fired = true;
    }
    sqlite3_result_int(ctx, fail ? 1 : 0);
}

// Hooks the shared connection: counts statements, interrupts the target,
// and refuses the target's first row change through temporary triggers
// (they live in the connection, never in the file).
void hookConnection()
{
    sqlite3 *h = db::handle();
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, onTrace, nullptr);
    sqlite3_progress_handler(h, 1, onProgress, nullptr);
    QCOMPARE(sqlite3_create_function_v2(h, "injected_fault", 0, SQLITE_UTF8, nullptr, injectedFault, nullptr,
                                        nullptr, nullptr),
             SQLITE_OK);
    for (const QString &table : schema::tableNames())
        for (const char *change : {"insert", "update", "delete"})
            execSql(QStringLiteral("create temp trigger fault_%1_%2 before %2 on main.%1 when injected_fault() "
                                   "begin select raise(abort, 'injected fault'); end")
                        .arg(table, QLatin1String(change)));
}

// The same on the server, in the database itself: each statement that may
// change rows draws a number; the one that draws the session's target fails.
void installServerInjector()
{
    execSql(QStringLiteral("create sequence fault_count"));
    execSql(QStringLiteral(
        "create function fault_check() returns trigger language plpgsql as $$ begin "
        "if nextval('fault_count') = coalesce(nullif(current_setting('calderis.fault_target', true), ''), '0')::bigint "
        "then "
        "  if current_setting('calderis.fault_kind', true) = 'interrupt' then "
        "    perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(5); "
        "  end if; "
        "  raise exception 'injected fault'; "
        "end if; return null; end $$"));
    for (const QString &table : schema::tableNames())
        execSql(QStringLiteral("create trigger fault_%1 before insert or update or delete on %1 "
                               "for each statement execute function fault_check()")
                    .arg(table));
}

// The server hands out no key twice, also none of a rolled-back insert,
// where SQLite takes its AUTOINCREMENT counter back with the transaction.
// Each table's next key goes back to one past its largest, so that a run
// after a failure is compared by what it stores, not by the keys it skipped.
void resetServerKeys()
{
    QStringList tables;
    Query q(QStringLiteral("select table_name from information_schema.columns "
                           "where table_schema=current_schema() and is_identity='YES'"));
    while (q.next())
        tables << q.text(QStringLiteral("table_name"));
    for (const QString &table : tables)
        execSql(QStringLiteral("select setval(pg_get_serial_sequence('%1', 'id'), coalesce(max(ID), 0) + 1, false) "
                               "from %1")
                    .arg(table));
}

// Statements counted on the server since the last arm().
int serverStatements()
{
    Query q(QStringLiteral("select last_value, is_called from fault_count"));
    q.first();
    return q.integer(QStringLiteral("is_called")) ? int(q.integer(QStringLiteral("last_value"))) : 0;
}

void arm(Fault fault, int target)
{
    g_inj = Injector();
    g_inj.fault = fault;
    g_inj.target = target;
    if (TestDb::onServer() && db::isOpen()) {
        execSql(QStringLiteral("select setval('fault_count', 1, false)"));
        execSql(QStringLiteral("select set_config('calderis.fault_target', '%1', false), "
                               "set_config('calderis.fault_kind', '%2', false)")
                    .arg(target)
                    .arg(fault == Fault::Interrupt ? QStringLiteral("interrupt") : QStringLiteral("abort")));
    }
}

// After an operation ran: what the server counted, and whether the target
// was reached. The server's own session may have ended with it.
void collect()
{
    if (!TestDb::onServer())
        return;
    const int target = g_inj.target;
    g_inj.started = serverStatements();
    g_inj.fired = target > 0 && g_inj.started >= target;
    g_inj.target = 0;
}

// Stock of every kept item plus what was issued of it: an entry changes both
// together or neither.
QStringList stockBalance()
{
    QStringList out;
    Query q(QStringLiteral("select ParamNO, inikc + (select count(*) from tbl_output o where o.ParamID=p.ID) s "
                           "from tbl_param p where Ifkc=1 order by ID"));
    while (q.next())
        out << q.text("ParamNO") + u'=' + q.text("s");
    return out;
}

QStringList without(const QStringList &rows, const QStringList &tables)
{
    QStringList out;
    for (const QString &r : rows)
        if (!std::any_of(tables.cbegin(), tables.cend(), [&](const QString &t) {
                return r.startsWith(t + u':') || r.startsWith(QStringLiteral("sqlite_sequence: ") + t + u'|');
            }))
            out << r;
    return out;
}

// The file as text. A visit's opening time is the database's own default,
// read from the wall clock rather than the program's pinned one, so it is
// masked (the house and the pinned clock are in 2024): two runs a second
// apart are the same run.
QStringList snapshot()
{
    static const QRegularExpression wallClock(QStringLiteral("(?!2024)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    QStringList rows = dump();
    for (QString &r : rows)
        r.replace(wallClock, QStringLiteral("(now)"));
    return rows;
}

// What an operation may leave when it fails part way, besides the untouched
// file: a merge of several plates keeps the plates merged before the one
// that failed, each of them whole.
const QHash<QString, Operation> &partialStates()
{
    static const QHash<QString, Operation> ops = {
        {"merge", [](const House &) {
             return done([] { return MergeInto(Section::Men, Section::Men, "12", "13") > 0; });
         }},
    };
    return ops;
}

// The rows only in A and the rows only in B, for a failure's message.
QString difference(const QStringList &a, const QStringList &b)
{
    QStringList out;
    for (const QString &r : a)
        if (!b.contains(r))
            out << QStringLiteral("\n  + ") + r;
    for (const QString &r : b)
        if (!a.contains(r))
            out << QStringLiteral("\n  - ") + r;
    return out.join(QString());
}

}  // namespace

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyStatementFailsInTurn_data();
    void everyStatementFailsInTurn();

private:
    void restore();

    // Connects again to the database after the server ended the session.
    void reconnect();

    TestDb *m_db = nullptr;
    QString m_template;
    House m_house;
};

void TestFaults::init()
{
    Clock::pin(QDateTime(QDate(2024, 5, 1), QTime(14, 0, 0)));
    m_db = new TestDb;
    m_house = makeHouse();
    if (TestDb::onServer()) {
        // The initialisation's backup goes into the test's folder.
        procedures::setBackupFolder(m_db->dir());
        installServerInjector();
        db::close();
        m_template = TestDb::copyServerDatabase(m_db->settings().Name);
        m_db->reopen();
        return;
    }
    db::close();
    m_template = m_db->file() + QStringLiteral(".house");
    QVERIFY(QFile::copy(m_db->file(), m_template));
    db::open(m_db->file());
}

void TestFaults::cleanup()
{
    arm(Fault::Interrupt, 0);
    delete m_db;
    m_db = nullptr;
    if (TestDb::onServer() && !m_template.isEmpty())
        TestDb::serverExec(QStringLiteral("drop database if exists %1 with (force)").arg(m_template));
    Clock::unpin();
}

// The untouched house, on a fresh connection with the hooks in place.
void TestFaults::restore()
{
    if (TestDb::onServer()) {
        db::close();
        TestDb::serverExec(QStringLiteral("drop database %1 with (force)").arg(m_db->settings().Name));
        TestDb::serverExec(QStringLiteral("create database %1 template %2").arg(m_db->settings().Name, m_template));
        m_db->reopen();
        return;
    }
    db::close();
    QFile::remove(m_db->file());
    QVERIFY(QFile::copy(m_template, m_db->file()));
    db::open(m_db->file());
    hookConnection();
}

void TestFaults::reconnect()
{
    if (!TestDb::onServer())
        return;
    db::close();
    m_db->reopen();
}

void TestFaults::everyStatementFailsInTurn_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Fault>("fault");
    QStringList names = operations().keys();
    names.sort();
    for (const QString &name : names) {
        QTest::newRow(qPrintable(name + QStringLiteral(", interrupted"))) << name << Fault::Interrupt;
        QTest::newRow(qPrintable(name + QStringLiteral(", aborted"))) << name << Fault::Abort;
    }
}

void TestFaults::everyStatementFailsInTurn()
{
    QFETCH(QString, operation);
    QFETCH(Fault, fault);
    const Operation op = operations().value(operation);

    // The operation on an untouched house: what it runs and what it leaves.
    restore();
    const QStringList untouched = snapshot();
    const QStringList stockUntouched = stockBalance();
    arm(fault, 0);
    QVERIFY(op(m_house));
    collect();
    const int statements = g_inj.started;
    const QStringList done = snapshot();
    QVERIFY(done != untouched);

    QList<QStringList> acceptable{untouched};
    if (partialStates().contains(operation)) {
        restore();
        arm(fault, 0);
        QVERIFY(partialStates().value(operation)(m_house));
        collect();
        acceptable << snapshot();
    }

    int injected = 0;
    for (int i = 1; i <= statements; ++i) {
        restore();
        arm(fault, i);
        const bool reportedDone = op(m_house);
        QVERIFY2(Transaction::depth() == 0 && !Transaction::lost(),
                 qPrintable(QStringLiteral("statement %1: a transaction was left open").arg(i)));
        if (TestDb::onServer() && fault == Fault::Interrupt)
            reconnect();
        collect();
        const bool fired = g_inj.fired;
        const QString where = QStringLiteral("statement %1 of %2 failed (%3)").arg(i).arg(statements).arg(
            QString::fromUtf8(g_inj.sql));
        arm(fault, 0);
        const QStringList after = snapshot();

        if (!fired) {
            // The statement changed no row, so there was nothing to refuse.
            QVERIFY2(reportedDone && after == done, qPrintable(where + QStringLiteral(": nothing failed")));
            continue;
        }
        ++injected;
        if (reportedDone) {
            // Only the stock keeping of an entry may fail without failing the
            // sale; then the sale is whole and the stock stays with its issues.
            QVERIFY2(operation.startsWith(QStringLiteral("entry")),
                     qPrintable(where + QStringLiteral(": the operation said it was done")));
            const QStringList stock{QStringLiteral("tbl_output"), QStringLiteral("tbl_param")};
            QVERIFY2(without(after, stock) == without(done, stock),
                     qPrintable(where + QStringLiteral(": the sale is not whole") +
                                difference(without(after, stock), without(done, stock))));
            QVERIFY2(stockBalance() == stockUntouched,
                     qPrintable(where + QStringLiteral(": the stock left its issues: ") + stockBalance().join(u' ')));
            continue;
        }
        QVERIFY2(acceptable.contains(after),
                 qPrintable(where + QStringLiteral(": the file holds part of it") + difference(after, untouched)));

        // The next operation on the same connection works as on an untouched file.
        if (TestDb::onServer())
            resetServerKeys();
        QVERIFY2(op(m_house), qPrintable(where + QStringLiteral(": the operation failed again")));
        const QStringList again = snapshot();
        QVERIFY2(again == done,
                 qPrintable(where + QStringLiteral(": run again, it did something else") + difference(again, done)));
    }
    QVERIFY(injected > 0);
    qInfo("%s: %d statements, %d failures injected", qPrintable(operation), statements, injected);
}

QTEST_GUILESS_MAIN(TestFaults)
#include "test_faults.moc"
