// calderis-bench, run as the real executable on three days of a small
// house: the data set it writes is sound and repeatable (on the server the
// same as in the file), its run gets through every operation with the rows
// that data set calls for, and several desks at once leave the house
// consistent. The server run (test_bench_pg) works on a house generated on
// the test server. No time is asserted anywhere.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "data/database.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"
#include "tests/support/testdb.h"

namespace {

// Gives the path of the calderis-bench executable. A build that defines CALDERIS_BENCH supplies
// the path directly. Otherwise the path is derived from the admin tool's folder: cdUp moves from
// tools to the build folder, and bench/calderis-bench is added to that. The cdUp result is not
// checked, so a missing parent only shows up later, when initTestCase tests whether the file
// exists.
QString benchProgram()
{
#ifdef CALDERIS_BENCH
    // The macro is turned into a string literal as it stands, so it must expand to a quoted path.
    return QStringLiteral(CALDERIS_BENCH);
#else
    // build/tools/calderis-admin -> build/bench/calderis-bench
    QDir d = QFileInfo(QStringLiteral(CALDERIS_ADMIN)).dir();
    d.cdUp();
    return d.filePath(QStringLiteral("bench/calderis-bench"));
#endif
}

// The outcome of one bench process. code holds the exit code, or -1 when the process did not end
// normally. out and err hold the whole of standard output and standard error, decoded as UTF-8.
struct Run {
    int code;
    QString out;
    QString err;
};

// Runs the bench program with ARGS and waits up to timeoutMs, which defaults to 100 s. A run that
// does not finish is killed and then waited for. A killed process counts as an abnormal exit, so a
// hang surfaces as code -1 rather than as a separate timeout error.
Run bench(const QStringList &args, int timeoutMs = 100000)
{
    QProcess p;
    p.start(benchProgram(), args);
    // waitForFinished also returns false if the program cannot be started at all. That case takes
    // the same kill-and-wait path, and exitStatus then decides the code.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    // Both streams are read only after the process has ended, so each holds everything the run
    // wrote.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Runs SQL on the connection that is currently open, binding each entry of PARAMS by its
// placeholder name, such as ":p1". It returns the first column of the first row as a 64-bit
// integer, or -1 when there is no row. Aggregates like count(*) always give a row.
qint64 number(const QString &sql, const QVariantMap &params = {})
{
    Query q(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    // A NULL first column, such as max() over an empty table, converts to 0, not -1.
    return q.first() ? q.at(0).toLongLong() : -1;
}

// SHA-256 of a file's bytes. It is used to show that a data set file was left byte for byte as it
// was. A file that cannot be opened gives an empty array.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    // addData reads the open device to its end, so large files are hashed without being loaded
    // whole.
    h.addData(&f);
    return h.result();
}

// Figures of the data set that another generation with the same number
// must repeat exactly, on either engine (sums to the fen).
QStringList fingerprint()
{
    // Builds thirty strings, three per table, from the connection that is currently open. Two
    // fingerprints taken from different houses or engines can then be compared with a single
    // QCOMPARE.
    QStringList f;
    for (const char *sql : {"select count(*), coalesce(sum(libmoney), 0), max(libtime) from tbl_lib",
                            "select count(*), coalesce(sum(domoney), 0), max(dotime) from tbl_detail",
                            "select count(*), coalesce(sum(domoney), 0), max(keyid) from tbl_detail_hz",
                            "select count(*), coalesce(sum(domoney), 0), max(jsno) from tbl_lib_js",
                            "select count(*), coalesce(sum(domoney), 0), max(card) from tbl_cardlib",
                            "select count(*), coalesce(sum(Outputs), 0), max(OutputsTime) from tbl_output",
                            "select count(*), coalesce(sum(Inputs), 0), max(InputsTime) from tbl_input",
                            "select count(*), coalesce(sum(mycount), 0), max(mydate) from tbl_mycount",
                            "select count(*), coalesce(sum(cardmoney), 0), max(havename) from tbl_card",
                            "select count(*), coalesce(sum(inikc), 0), max(ParamName) from tbl_param"}) {
        // Each query is an aggregate without GROUP BY, so it yields exactly one row even on an
        // empty table. That is why the result of first() is not checked.
        Query q(QString::fromLatin1(sql));
        q.first();
        // Each sum goes through double and 'f' with two decimals, so 12.5 and 12.50 from different
        // column types both read "12.50". Counts and maxima are compared as the engine's text.
        f << q.at(0).toString() << QString::number(q.at(1).toDouble(), 'f', 2) << q.at(2).toString();
    }
    return f;
}

// The lines "BENCH NAME key=value ..." of a run, in order.
struct Figure {
    QString name;
    QMap<QString, QString> kv;
};
// Collects every whole line of OUT of the form "BENCH name key=value key=value ...". For example,
// "BENCH merge3 median_us=120 rows=3 engine=sqlite" gives name merge3 and three pairs. A line with
// a value holding characters other than word characters, '-' or '.', or a line that does not end
// right after its last pair, is skipped silently.
QList<Figure> figuresOf(const QString &out)
{
    QList<Figure> figures;
    // MultilineOption makes ^ and $ match at each line of the output, not only at its two ends.
    // The name must be followed by a space, so a line where "BENCH" is directly followed by
    // key=value, like the peak_rss_kb line, is not a Figure.
    static const QRegularExpression line(QStringLiteral("^BENCH (\\w+)((?: \\w+=[-\\w.]+)+)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        Figure f{m.captured(1), {}};
        // The captured pairs start with a space, and SkipEmptyParts drops the empty piece before
        // it. section(u'=', 1) keeps everything after the first '=', and a repeated key keeps its
        // last value.
        for (const QString &pair : m.captured(2).split(u' ', Qt::SkipEmptyParts))
            f.kv.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        figures << f;
    }
    return figures;
}

// The engine names the bench program prints in the engine= field of its figure lines. They are
// compared with each figure line.
QString engineName() { return TestDb::onServer() ? QStringLiteral("postgresql") : QStringLiteral("sqlite"); }

// A folder whose tepa.ini names the server database NAME of the test server.
void nameServerDatabase(const QString &dir, const QString &name)
{
    QDir().mkpath(dir);
    const DatabaseSettings s = *TestDb::server();
    QFile ini(QDir(dir).filePath(QStringLiteral("tepa.ini")));
    // A QVERIFY failure here returns from this helper only. The calling test carries on and fails
    // later, when the folder cannot be opened.
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The multi-argument arg() fills %3, %4 and %5 in one pass, after Host and Port have taken %1
    // and %2.
    ini.write(QStringLiteral("[Database]\nDriver=QPSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\nPassword=%5\n")
                  .arg(s.Host)
                  .arg(s.Port)
                  .arg(name, s.User, s.Password)
                  .toUtf8());
}

// Opens the house in DIR as the program's start-up would.
void openHouse(const QString &dir)
{
    // Reads DIR/tepa.ini and connects to the server it names. Without a server entry, it opens
    // DIR/tepa.dll and expects an empty error string. Tests call db::close before opening another
    // house, and cleanup closes whatever is still open.
    const DatabaseSettings s = DatabaseSettings::read(QDir(dir).filePath(QStringLiteral("tepa.ini")));
    if (s.isServer())
        db::connect(s);
    else
        QCOMPARE(db::openFile(QDir(dir).filePath(QStringLiteral("tepa.dll"))), QString());
}

// The arguments of every generation the tests compare: three days, 40 visits a day, variant 7.
// generateRepeatsItself overwrites the last element to change the variant, so the variant value
// must stay last.
const QStringList kArgs = {QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--visits-per-day"),
                           QStringLiteral("40"), QStringLiteral("--variant"), QStringLiteral("7")};

}  // namespace

// Each slot starts a real bench process. The data set built once in initTestCase is shared by most
// slots, so the slots that leave it untouched must indeed not change it. File-only and server-only
// slots skip themselves according to TestDb::onServer().
class TestBench : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs after every test function, so a house opened by one test, even one that failed midway,
    // is not left open for the next.
    void cleanup() { db::close(); }

    void generateWritesASoundHouse();
    void generateRepeatsItself();
    void generateRefusesAnExistingFile();
    void generateEndsOnTheLastDay();
    void generateOnTheServerWritesTheSameHouse();
    void generateRefusesAFilledServerDatabase();
    void runTimesEveryOperation();
    void desksWorkTogether();
    void desksRunsAreTheirOwn();
    void badArguments_data();
    void badArguments();

private:
    // Holds every house and copy the tests make. It is removed with the test object at the end.
    QTemporaryDir m_dir;
    QString m_set;         // the small house, a data set (tepa.dll)
    QString m_server;      // the server run: a folder whose tepa.ini names the same house on the server
    QString m_serverName;  // and its database
};

// Makes sure the program exists, then generates the shared file data set under m_dir/house. On the
// server it also generates a house, with the same kArgs, in a new database named by m_server. The
// two can then be compared figure by figure.
void TestBench::initTestCase()
{
    QVERIFY(QFileInfo::exists(benchProgram()));
    m_set = m_dir.filePath(QStringLiteral("house"));
    const Run r = bench(QStringList{QStringLiteral("generate"), m_set} + kArgs);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The generator's output must report a rows/s rate. Only its presence is checked, never its
    // value.
    QVERIFY(r.out.contains(QLatin1String("rows/s")));
    if (TestDb::onServer()) {
        m_serverName = TestDb::newServerDatabase();
        m_server = m_dir.filePath(QStringLiteral("server"));
        nameServerDatabase(m_server, m_serverName);
        const Run s = bench(QStringList{QStringLiteral("generate"), QStringLiteral("--database"), m_server} + kArgs);
        QVERIFY2(s.code == 0, qPrintable(s.out + s.err));
        // The output must name the server database that was filled, proving the ini in m_server
        // was read.
        QVERIFY(s.out.contains(QStringLiteral("generated database %1").arg(m_serverName)));
    }
}

// Checks the shared file data set against the rules it must keep, by direct queries on the file.
void TestBench::generateWritesASoundHouse()
{
    if (TestDb::onServer())
        QSKIP("the file's checks; the server's house is compared with the file's");
    // Every query below runs on SQLite only, because the test skips on the server. So it may use
    // total(), which gives 0.0 over no rows, and unnamed subqueries.
    const QString file = QDir(m_set).filePath(QStringLiteral("tepa.dll"));
    // The file must carry the program's header mark before it is opened as a database.
    QCOMPARE(filemark::inspect(file), filemark::Header::Marked);
    QCOMPARE(db::openFile(file), QString());
    // The schema check must report no problems on the freshly generated file.
    QCOMPARE(schema::problems(), QStringList());

    // Master data and the guests in the house at the end.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_card")), 5000);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_js")), 40);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_param where Ifkc=1")), 10);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where libflag=0 and sex=0")), 90);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where libflag=0 and sex=1")), 60);
    // No card number is open twice in the same section: the grouped subquery lists each duplicated
    // pair, and there must be none.
    QCOMPARE(number(QStringLiteral("select count(*) from (select cardno, sex from tbl_lib where libflag=0 "
                                   "group by cardno, sex having count(*) > 1)")),
             0);
    // Exactly one open visit for card 12 among the men. runTimesEveryOperation reads this visit's
    // ID for its tooltip figure.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where libflag=0 and sex=0 and cardno='12'")), 1);

    // Three days of history: guest counts per day and section add up to the visits.
    QCOMPARE(number(QStringLiteral("select count(distinct mydate) from tbl_mycount")), 3);
    // The per-day counts in tbl_mycount add up to every visit in tbl_lib, open and closed alike.
    QCOMPARE(number(QStringLiteral("select sum(mycount) from tbl_mycount")),
             number(QStringLiteral("select count(*) from tbl_lib")));
    QVERIFY(number(QStringLiteral("select count(*) from tbl_input")) > 0);

    // Every line has its copy, and every visit opens with its admission.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_detail")),
             number(QStringLiteral("select count(*) from tbl_detail_back")));
    // Each visit has a detail line with the fixed admission name, booked at the visit's own
    // libtime.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib l where not exists (select 1 from tbl_detail d "
                                   "where d.keyid=l.ID and d.dotail='浴资' and d.dotime=l.libtime)")),
             0);
    // A visit's total is what its own lines and the lines merged into it cost.
    QCOMPARE(number(QStringLiteral(
                 "select count(*) from tbl_lib l where abs(l.libmoney - (select total(domoney) from tbl_detail "
                 "where keyid=l.ID) - (select total(domoney) from tbl_detail_hz where hztail=l.ID)) > 0.001")),
             0);
    // Lines follow their visit's status: open 0, closed or merged 1, on account 8.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_detail d join tbl_lib l on l.ID=d.keyid "
                                   "where d.flag<>l.libflag")),
             0);
    // Technician records carry their visit's flag, just as the detail lines do.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib_js j join tbl_lib l on l.ID=j.KEYID "
                                   "where j.flag<>l.libflag")),
             0);
    // Settled visits carry their closing time; merged and on-account ones do not.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where libflag=1 and gotime is null and "
                                   "ID not in (select keyid from tbl_detail_hz)")),
             0);
    // Visits that are not settled, and visits merged into another, must have no closing time.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where (libflag<>1 or ID in (select keyid from "
                                   "tbl_detail_hz)) and gotime is not null")),
             0);
    // Merged visits were absorbed by a settled visit of the same day, line for line.
    QVERIFY(number(QStringLiteral("select count(distinct keyid) from tbl_detail_hz")) > 0);
    // Each merged line's target visit (hztail) is settled, closed, and begun on the same date as
    // the line. The date is the first ten characters of the timestamp text.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_detail_hz h join tbl_lib a on a.ID=h.hztail "
                                   "where a.libflag<>1 or a.gotime is null or substr(a.libtime,1,10)<>substr(h.dotime,1,10)")),
             0);
    // The merged copies match the merged visits' own lines in number. Only the counts are
    // compared, not the individual lines.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_detail_hz")),
             number(QStringLiteral("select count(*) from tbl_detail where keyid in (select keyid from tbl_detail_hz)")));
    // Card payments: one per own line of a visit paid by a known card.
    QVERIFY(number(QStringLiteral("select count(*) from tbl_cardlib")) > 0);
    // Card payments never name a card that is missing from tbl_card.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_cardlib c where not exists "
                                   "(select 1 from tbl_card k where k.cardno=c.card)")),
             0);
    // Technicians' services: a record and a line of the same amount.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib_js")),
             number(QStringLiteral("select count(*) from tbl_detail where jsno is not null")));
    // Every stock issue is a charged stock-kept item.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_output")),
             number(QStringLiteral("select count(*) from tbl_detail d join tbl_param p on p.ParamName=d.dotail "
                                   "where p.Ifkc=1")));
    // Stock never went negative: the smallest opening stock among the stock-kept items is at least
    // 0.
    QVERIFY(number(QStringLiteral("select min(inikc) from tbl_param where Ifkc=1")) >= 0);
}

// The same arguments must give an identical fingerprint in a second folder, and variant 8 must
// give a different one. Only the file generator is exercised.
void TestBench::generateRepeatsItself()
{
    if (TestDb::onServer())
        QSKIP("the file's generator");
    const QString again = m_dir.filePath(QStringLiteral("again"));
    const Run r = bench(QStringList{QStringLiteral("generate"), again} + kArgs);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(db::openFile(QDir(m_set).filePath(QStringLiteral("tepa.dll"))), QString());
    const QStringList first = fingerprint();
    QCOMPARE(db::openFile(QDir(again).filePath(QStringLiteral("tepa.dll"))), QString());
    QCOMPARE(fingerprint(), first);
    // Closed before the next generation, so the house left open is the one opened next.
    db::close();

    // Another number, another history.
    const QString other = m_dir.filePath(QStringLiteral("other"));
    QStringList args = kArgs;
    // Replaces the value of --variant, which kArgs keeps last: 7 becomes 8.
    args.last() = QStringLiteral("8");
    QCOMPARE(bench(QStringList{QStringLiteral("generate"), other} + args).code, 0);
    QCOMPARE(db::openFile(QDir(other).filePath(QStringLiteral("tepa.dll"))), QString());
    QVERIFY(fingerprint() != first);
}

// Generating into the folder of the shared data set must fail with exit code 1 and an "exists
// already" message. The file's SHA-256 must be unchanged, so nothing was written to it.
void TestBench::generateRefusesAnExistingFile()
{
    if (TestDb::onServer())
        QSKIP("the file's generator");
    const QString file = QDir(m_set).filePath(QStringLiteral("tepa.dll"));
    const QByteArray before = digest(file);
    const Run r = bench(QStringList{QStringLiteral("generate"), m_set} + kArgs);
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QLatin1String("exists already")));
    QCOMPARE(digest(file), before);
}

// Two days ending on the given last day: the first visit falls on the day before it, and the last
// on the day itself, before 20:00. The timestamps are compared as text, which orders them by time
// because they are zero-padded "yyyy-MM-dd hh:mm:ss".
void TestBench::generateEndsOnTheLastDay()
{
    if (TestDb::onServer())
        QSKIP("the file's generator");
    const QString dir = m_dir.filePath(QStringLiteral("lastday"));
    const Run r = bench({QStringLiteral("generate"), dir, QStringLiteral("--days"), QStringLiteral("2"),
                         QStringLiteral("--visits-per-day"), QStringLiteral("20"), QStringLiteral("--last-day"),
                         QStringLiteral("2025-03-01")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(db::openFile(QDir(dir).filePath(QStringLiteral("tepa.dll"))), QString());
    Query q(QStringLiteral("select min(libtime), max(libtime) from tbl_lib"));
    QVERIFY(q.first());
    QVERIFY2(q.at(0).toString().startsWith(QLatin1String("2025-02-28 ")), qPrintable(q.at(0).toString()));
    QVERIFY2(q.at(1).toString().startsWith(QLatin1String("2025-03-01 ")), qPrintable(q.at(1).toString()));
    QVERIFY(q.at(1).toString() < QLatin1String("2025-03-01 20:00:00"));
}

// Compares the server house with the file house through their fingerprints. It then checks that
// the server's own keys tie lines to visits and stock issues to items, because on the server the
// IDs are the server's and not copies of the file's.
void TestBench::generateOnTheServerWritesTheSameHouse()
{
    if (!TestDb::onServer())
        QSKIP("the server run's");
    // The same number writes the same history on either engine.
    QCOMPARE(db::openFile(QDir(m_set).filePath(QStringLiteral("tepa.dll"))), QString());
    const QStringList file = fingerprint();
    db::close();
    openHouse(m_server);
    QCOMPARE(fingerprint(), file);
    QCOMPARE(schema::problems(), QStringList());
    // Its keys are the server's own: a visit's lines name it.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_detail d where not exists "
                                   "(select 1 from tbl_lib l where l.ID=d.keyid)")),
             0);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_output o where not exists "
                                   "(select 1 from tbl_param p where p.ID=o.ParamID)")),
             0);
}

// A second generation into the same, already filled, server database must fail with code 1 and a
// message. The database's fingerprint must be the same afterwards.
void TestBench::generateRefusesAFilledServerDatabase()
{
    if (!TestDb::onServer())
        QSKIP("the server run's");
    openHouse(m_server);
    const QStringList before = fingerprint();
    db::close();
    const Run r = bench(QStringList{QStringLiteral("generate"), QStringLiteral("--database"), m_server} + kArgs);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QLatin1String("holds tables of Calderis already")), qPrintable(r.err));
    openHouse(m_server);
    QCOMPARE(fingerprint(), before);
}

// Runs the timing mode on the shared house. It proves the run left the house unchanged, then
// checks that every figure line has the row count that a direct query on the house gives. On the
// file, two timed repetitions and one naive repetition are run. On the server no naive repetition
// is asked for, and the timeout is raised to 110 s.
void TestBench::runTimesEveryOperation()
{
    const bool server = TestDb::onServer();
    const QString file = QDir(m_set).filePath(QStringLiteral("tepa.dll"));
    // Taken before the run, to prove afterwards that the file was not written. On the server, the
    // fingerprint plays the same role.
    const QByteArray before = digest(file);
    QStringList before2;
    if (server) {
        openHouse(m_server);
        before2 = fingerprint();
        db::close();
    }
    const QStringList args = server ? QStringList{QStringLiteral("run"), QStringLiteral("--database"), m_server,
                                                  QStringLiteral("--reps"), QStringLiteral("2")}
                                    : QStringList{QStringLiteral("run"), m_set, QStringLiteral("--reps"),
                                                  QStringLiteral("2"), QStringLiteral("--naive-reps"),
                                                  QStringLiteral("1")};
    const Run r = bench(args, 110000);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // The data set itself is left as it was, and the copies are gone.
    if (server) {
        QVERIFY2(r.out.contains(QLatin1String("engine postgresql: PostgreSQL")), qPrintable(r.out));
        // The run works on a copy: no bench-run folder may remain, and on the server no database
        // named after the house with "_bench" added.
        QVERIFY(!QFileInfo::exists(QDir(m_server).filePath(QStringLiteral("bench-run"))));
        QVERIFY(!TestDb::serverValues(QStringLiteral("select datname from pg_database")).join(u' ').contains(
            m_serverName + QStringLiteral("_bench")));
        openHouse(m_server);
        QCOMPARE(fingerprint(), before2);
        db::close();
    } else {
        QVERIFY2(r.out.contains(QLatin1String("engine sqlite: SQLite")), qPrintable(r.out));
        QCOMPARE(digest(file), before);
        QVERIFY(!QFileInfo::exists(QDir(m_set).filePath(QStringLiteral("bench-run"))));
    }

    // One line per figure, each naming its engine.
    QMap<QString, QMap<QString, QString>> figures;
    for (const Figure &f : figuresOf(r.out)) {
        QCOMPARE(f.kv.value(QStringLiteral("engine")), engineName());
        // Each figure name may appear only once, so a repeated operation would be caught here.
        QVERIFY2(!figures.contains(f.name), qPrintable(f.name));
        figures.insert(f.name, f.kv);
    }
    // Any operation the program reports as not_built fails the test.
    QVERIFY2(!r.out.contains(QLatin1String("not_built")), qPrintable(r.out));
    QVERIFY(figures.value(QStringLiteral("startup_big")).value(QStringLiteral("median_us")).toLongLong() > 0);
    QVERIFY(figures.value(QStringLiteral("startup_empty")).value(QStringLiteral("median_us")).toLongLong() > 0);
    // The peak memory line is read with its own pattern, because figuresOf does not take a line
    // whose name runs straight into '='.
    static const QRegularExpression rss(QStringLiteral("^BENCH peak_rss_kb=(\\d+) engine=\\w+$"),
                                        QRegularExpression::MultilineOption);
    QVERIFY2(rss.match(r.out).hasMatch() && rss.match(r.out).captured(1).toLongLong() > 0, qPrintable(r.out));
    // The men's and women's list counts printed by the run equal the open guests counted in
    // generateWritesASoundHouse.
    QVERIFY(r.out.contains(QLatin1String("lists men=90 women=60")));

    // What each operation must give on this data set, by its own query.
    static const QRegularExpression nowLine(QStringLiteral("house now (\\d{4}-\\d\\d-\\d\\d) "));
    const QDate today = QDate::fromString(nowLine.match(r.out).captured(1), Qt::ISODate);
    QVERIFY(today.isValid());
    // indexOf gives the start of "house now ", +10 skips those ten characters, and the 19
    // characters taken are the date, a space and hh:mm:ss.
    const QString now = r.out.mid(r.out.indexOf(QLatin1String("house now ")) + 10, 19);
    // The month period runs from midnight 30 days before today to 23:59:59 today. Both ends are
    // text, matching the stored timestamps.
    const QString start = today.addDays(-30).toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    const QString end = today.toString(Qt::ISODate) + QStringLiteral(" 23:59:59");
    // The house must be opened after the run, since the run's own connection is a separate
    // process.
    openHouse(server ? m_server : m_set);
    const QVariantMap period{{QStringLiteral(":p1"), start}, {QStringLiteral(":p2"), end}};
    const qint64 id12 = number(QStringLiteral("select ID from tbl_lib where cardno='12' and sex=0 and libflag=0"));
    const qint64 monthLines = number(QStringLiteral("select count(*) from tbl_detail d join tbl_lib l on l.ID=d.keyid "
                                                    "where d.dotime between :p1 and :p2"),
                                     period);
    // Settled and not merged, with libtime between today's midnight and the house's current
    // moment, not the end of the day.
    const qint64 settledToday =
        number(QStringLiteral("select count(*) from tbl_lib where libtime between :p1 and :p2 and libflag=1 and "
                              "ID not in (select keyid from tbl_detail_hz)"),
               {{QStringLiteral(":p1"), today.toString(Qt::ISODate) + QStringLiteral(" 00:00:00")},
                {QStringLiteral(":p2"), now}});
    // The cards list and its expanded form both use this filter. The expanded form adds one row
    // per payment of a listed card.
    const qint64 listedCards = number(QStringLiteral("select count(*) from tbl_card where havemobile<>'00000000000'"));
    // The list windows: a line for the first screen (what a maximised window
    // shows at first, the first chunk of a list read on demand) and one for
    // all the rows.
    const QMap<QString, qint64> lists{
        {QStringLiteral("history_today"), settledToday},
        {QStringLiteral("tech_month"),
         number(QStringLiteral("select count(*) from tbl_lib_js where jsno='8' and dotime between :p1 and :p2"), period)},
        {QStringLiteral("consumption_month"), monthLines},
        {QStringLiteral("stockout_month"),
         number(QStringLiteral("select count(*) from tbl_output o join tbl_param p on p.ID=o.ParamID "
                               "where p.ParamNO='3' and o.OutputsTime between :p1 and :p2"),
                period)},
        {QStringLiteral("cards"), listedCards},
        {QStringLiteral("cards_expanded"),
         listedCards + number(QStringLiteral("select count(*) from tbl_cardlib where card in "
                                             "(select cardno from tbl_card where havemobile<>'00000000000')"))},
    };
    // Single-row operations expect fixed counts. The tooltip counts card 12's open lines plus the
    // lines merged into its visit.
    QMap<QString, qint64> expected{
        {QStringLiteral("list_men"), 90},
        {QStringLiteral("list_women"), 60},
        {QStringLiteral("open_visit_total"), 1},
        {QStringLiteral("open_visit_id"), 1},
        {QStringLiteral("tooltip"),
         number(QStringLiteral("select count(*) from tbl_detail where keyid=:p1 and flag=0"), {{QStringLiteral(":p1"), id12}}) +
             number(QStringLiteral("select count(*) from tbl_detail_hz where hztail=:p1"), {{QStringLiteral(":p1"), id12}})},
        {QStringLiteral("commit_floor"), 1},
        {QStringLiteral("entry_plate"), 1},
        {QStringLiteral("entry_items"), 2},
        {QStringLiteral("entry_report"), 1},
        {QStringLiteral("settle_cash"), 1},
        {QStringLiteral("settle_card"), 1},
        {QStringLiteral("merge3"), 3},
        {QStringLiteral("plate_change"), 1},
        {QStringLiteral("bill_delete"), 1},
        {QStringLiteral("export_consumption_month"), monthLines},
    };
    // Every list gives two figures. The on-demand lists show at most 256 rows on the first screen:
    // 300 consumption lines give _first 256 and _all 300. history_today loads all its rows at
    // once, so its _first equals _all.
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        const bool onDemand = it.key() != QLatin1String("history_today");
        expected.insert(it.key() + QStringLiteral("_first"), onDemand ? qMin<qint64>(256, it.value()) : it.value());
        expected.insert(it.key() + QStringLiteral("_all"), it.value());
    }
    // Naive, all cards with their payments would scan the payment table once
    // for every card; that line has no naive figure.
    const QSet<QString> noNaive{QStringLiteral("cards_expanded_all")};
    // These lists must not be empty. The consumption list must exceed 256 rows, so the cap on the
    // first screen is really exercised.
    QVERIFY(lists.value(QStringLiteral("history_today")) > 0);
    QVERIFY(lists.value(QStringLiteral("stockout_month")) > 0);
    QVERIFY(lists.value(QStringLiteral("consumption_month")) > 256);
    // Each expected figure must have run, with non-negative times and exactly the expected rows.
    // On the server, naive_us and commits must both read -1. On the file, every figure except
    // cards_expanded_all must also give the same rows from the naive copy.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QMap<QString, QString> f = figures.value(it.key());
        QVERIFY2(!f.isEmpty(), qPrintable(it.key() + QStringLiteral(" did not run")));
        // A missing key reads as an empty string, which converts to 0 and so passes. It is the
        // rows comparison that catches a figure line with missing fields.
        QVERIFY2(f.value(QStringLiteral("median_us")).toLongLong() >= 0, qPrintable(it.key()));
        QVERIFY2(f.value(QStringLiteral("empty_us")).toLongLong() >= 0, qPrintable(it.key()));
        QCOMPARE(f.value(QStringLiteral("rows")).toLongLong(), it.value());
        if (server) {
            // No naive copy and no commit count there.
            QCOMPARE(f.value(QStringLiteral("naive_us")), QStringLiteral("-1"));
            QCOMPARE(f.value(QStringLiteral("commits")), QStringLiteral("-1"));
            continue;
        }
        if (noNaive.contains(it.key())) {
            QCOMPARE(f.value(QStringLiteral("naive_us")), QStringLiteral("-1"));
            continue;
        }
        QVERIFY2(f.value(QStringLiteral("naive_us")).toLongLong() >= 0, qPrintable(it.key()));
        // The naive copy holds the same data, so it gives the same rows.
        QCOMPARE(f.value(QStringLiteral("naive_rows")).toLongLong(), it.value());
    }
    // Nothing timed that the list above does not know of.
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        QVERIFY2(expected.contains(it.key()) || it.key().startsWith(QLatin1String("startup_")) ||
                     it.key() == QLatin1String("peak_rss_kb"),
                 qPrintable(it.key()));
}

// Two desks work for one second in place on a private copy of the house. The test checks the run's
// own figures for agreement with each other, then reads the copy again to check that the desks
// left it consistent.
void TestBench::desksWorkTogether()
{
    // The desks work in place on a house of the test's own: a copy of the
    // file, or a copy of the server database, named by a tepa.ini.
    const QString dir = m_dir.filePath(QStringLiteral("desks"));
    // The desks run in place, so they need a folder of their own. The shared house must not be
    // changed.
    QVERIFY(QDir().mkpath(dir));
    if (TestDb::onServer()) {
        nameServerDatabase(dir, TestDb::copyServerDatabase(m_serverName));
    } else {
        QVERIFY(QFile::copy(QDir(m_set).filePath(QStringLiteral("tepa.dll")),
                            QDir(dir).filePath(QStringLiteral("tepa.dll"))));
        QFile ini(QDir(dir).filePath(QStringLiteral("tepa.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The file copy gets an ini naming the SQLite driver, with a [Station] ServiceName entry
        // for the desks.
        ini.write("[Station]\nServiceName=服务费\n[Database]\nDriver=QSQLITE\n");
    }
    openHouse(dir);
    // Rows the desks add have IDs above these maxima. coalesce gives 0 when there is no payment
    // yet, so every later payment counts.
    const qint64 visitsBefore = number(QStringLiteral("select max(ID) from tbl_lib"));
    const qint64 paymentsBefore = number(QStringLiteral("select coalesce(max(ID), 0) from tbl_cardlib"));
    QStringList cards;  // desk N pays with the N-th valid card
    {
        Query q(QStringLiteral("select cardno from tbl_card where cardstate=0 order by cardno"));
        // At most the first two valid cards by card number, one per desk.
        while (q.next() && cards.size() < 2)
            cards << q.text(QStringLiteral("cardno"));
    }
    // Closed before the run, so the desks' processes are the only ones working on the house.
    db::close();

    // --in-place makes the desks work on the given house instead of a copy. The timeout is 90 s,
    // for a one-second run.
    const Run r = bench({QStringLiteral("desks"), QStringLiteral("--database"), dir, QStringLiteral("--in-place"),
                         QStringLiteral("--desks"), QStringLiteral("2"), QStringLiteral("--seconds"),
                         QStringLiteral("1")},
                        90000);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));

    // The run's figures, each naming its engine: the desks together, each
    // desk, each action and the house afterwards.
    QList<Figure> run, desks, actions, checks;
    // Every line must name the engine and the desk count. A figure name other than these four
    // fails the test at once.
    for (const Figure &f : figuresOf(r.out)) {
        QCOMPARE(f.kv.value(QStringLiteral("engine")), engineName());
        QCOMPARE(f.kv.value(QStringLiteral("desks")), QStringLiteral("2"));
        if (f.name == QLatin1String("desks"))
            run << f;
        else if (f.name == QLatin1String("desk"))
            desks << f;
        else if (f.name == QLatin1String("desks_action"))
            actions << f;
        else if (f.name == QLatin1String("desks_check"))
            checks << f;
        else
            QFAIL(qPrintable(f.name));
    }
    QCOMPARE(run.size(), 1);
    QCOMPARE(desks.size(), 2);
    QCOMPARE(actions.size(), 5);
    QCOMPARE(checks.size(), 1);
    const QMap<QString, QString> total = run.first().kv;
    // Reads a key as an integer, giving 0 when the key is missing.
    auto at = [](const QMap<QString, QString> &kv, const char *key) {
        return kv.value(QLatin1String(key)).toLongLong();
    };
    QVERIFY(at(total, "actions") > 0);
    QCOMPARE(at(total, "errors"), 0);
    // Each desk on plates of its own: nothing refused.
    QCOMPARE(at(total, "refused"), 0);
    QVERIFY(total.value(QStringLiteral("actions_per_s")).toDouble() > 0);
    // The run and each desk must have lasted at least the requested second. commit_us must be
    // positive.
    QVERIFY(at(total, "ms") >= 1000);
    QVERIFY(at(total, "commit_us") > 0);
    qint64 sum = 0;
    for (int k = 0; k < 2; ++k) {
        const QMap<QString, QString> d = desks.at(k).kv;
        // Desks are numbered from 1, in the order their lines appear.
        QCOMPARE(at(d, "desk"), k + 1);
        QVERIFY2(at(d, "actions") > 0, qPrintable(r.out));
        QCOMPARE(at(d, "errors"), 0);
        // Each desk worked the whole second: none waited on the others' report.
        QVERIFY2(at(d, "ms") >= 1000, qPrintable(r.out));
        QVERIFY(at(d, "p50_us") > 0);
        // Percentiles must be ordered: p50 ≤ p95 ≤ max.
        QVERIFY(at(d, "p50_us") <= at(d, "p95_us"));
        QVERIFY(at(d, "p95_us") <= at(d, "max_us"));
        sum += at(d, "actions");
    }
    // The desks' actions add up to the run's total.
    QCOMPARE(sum, at(total, "actions"));
    QMap<QString, qint64> byAction;
    for (const Figure &f : actions)
        byAction.insert(f.kv.value(QStringLiteral("action")), at(f.kv, "count"));
    // QMap keeps its keys sorted, so the five actions are compared in alphabetical order, not in
    // the order the run printed them.
    QCOMPARE(byAction.keys(), (QStringList{QStringLiteral("card"), QStringLiteral("cash"), QStringLiteral("check-in"),
                                           QStringLiteral("items"), QStringLiteral("report")}));
    sum = 0;
    for (qint64 n : byAction)
        sum += n;
    QCOMPARE(sum, at(total, "actions"));
    QVERIFY(byAction.value(QStringLiteral("check-in")) > 0);
    const QMap<QString, QString> check = checks.first().kv;
    for (const char *key : {"total_mismatch", "flag_mismatch", "copy_mismatch", "double_open"})
        QCOMPARE(at(check, key), 0);
    // The program's own check must find nothing wrong, and must have seen as many new visits as
    // there were check-ins.
    QCOMPARE(at(check, "visits"), byAction.value(QStringLiteral("check-in")));

    // The house, read again: every open visit's total is what its own lines
    // and the lines merged into it cost, no plate is open twice, and the
    // desks' visits have their lines in step and copied.
    openHouse(dir);
    // Uses coalesce(sum()) instead of SQLite's total(), so the same query runs on both engines.
    // The subquery at the next check is named "x" for the same reason.
    QCOMPARE(number(QStringLiteral(
                 "select count(*) from tbl_lib l where l.libflag=0 and abs(l.libmoney"
                 " - coalesce((select sum(d.domoney) from tbl_detail d where d.keyid=l.ID), 0)"
                 " - coalesce((select sum(h.domoney) from tbl_detail_hz h where h.hztail=l.ID), 0)) > 0.001")),
             0);
    QCOMPARE(number(QStringLiteral("select count(*) from (select cardno, sex from tbl_lib where libflag=0 "
                                   "group by cardno, sex having count(*) > 1) x")),
             0);
    const QVariantMap run0{{QStringLiteral(":p1"), visitsBefore}};
    // Each check-in made exactly one new visit.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where ID>:p1"), run0),
             byAction.value(QStringLiteral("check-in")));
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_detail d join tbl_lib l on l.ID=d.keyid "
                                   "where l.ID>:p1 and d.flag<>l.libflag"),
                    run0),
             0);
    // Every new line has its copy in tbl_detail_back.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_detail where keyid>:p1"), run0),
             number(QStringLiteral("select count(*) from tbl_detail_back where keyid>:p1"), run0));
    // Settled visits are closed with their time; the rest are still open.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where ID>:p1 and libflag=1 and gotime is null"),
                    run0),
             0);
    // New visits are only open (0) or settled (1), never in any other state.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where ID>:p1 and libflag not in (0, 1)"), run0), 0);
    // Each desk stayed on its own plates (101..125 and 126..150), in both sections.
    for (int k = 0; k < 2; ++k) {
        // The plate range of desk k runs from 101 + 25k to 125 + 25k: desk 1 gets 101..125, desk 2
        // gets 126..150.
        const QVariantMap range{{QStringLiteral(":p1"), visitsBefore},
                                {QStringLiteral(":p2"), 101 + 25 * k},
                                {QStringLiteral(":p3"), 125 + 25 * k}};
        QVERIFY2(number(QStringLiteral("select count(*) from tbl_lib where ID>:p1 and cast(cardno as integer) "
                                       "between :p2 and :p3"),
                        range) > 0,
                 qPrintable(QStringLiteral("desk %1").arg(k + 1)));
    }
    // No new visit lies outside the plates of the two desks.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where ID>:p1 and not (cast(cardno as integer) "
                                   "between 101 and 150)"),
                    run0),
             0);
    // A desk's card was debited by exactly what its payments recorded.
    for (const QString &card : cards) {
        // Adds the card's current balance to the domoney of the payments added after
        // paymentsBefore. Older payments in the generated history are left out of the sum.
        Query q(QStringLiteral("select (select cardmoney from tbl_card where cardno=:p1) + "
                               "coalesce((select sum(domoney) from tbl_cardlib where card=:p1 and ID>:p2), 0)"));
        q.bind(QStringLiteral(":p1"), card).bind(QStringLiteral(":p2"), paymentsBefore);
        QVERIFY(q.first());
        QCOMPARE(q.at(0).toDouble(), 1000000.0);
    }
    // The run made card payments, unless no card action happened at all.
    QVERIFY(number(QStringLiteral("select count(*) from tbl_cardlib where ID>:p1"),
                   {{QStringLiteral(":p1"), paymentsBefore}}) > 0 ||
            byAction.value(QStringLiteral("card")) == 0);
    db::close();
}

// Runs "--desks 1,1" on the shared house: two consecutive one-desk runs, each working on a copy.
// Each "desks" line starts a new entry, and the desks_action counts that follow it are added to
// that entry. Totals of 12 and 15 must therefore match per-action sums of 12 and 15.
void TestBench::desksRunsAreTheirOwn()
{
    // Two runs of one desk on a copy of the house: each run's figures are
    // its own, however often a number of desks comes back.
    const QStringList args = TestDb::onServer()
                                 ? QStringList{QStringLiteral("desks"), QStringLiteral("--database"), m_server}
                                 : QStringList{QStringLiteral("desks"), m_set};
    const Run r = bench(args + QStringList{QStringLiteral("--desks"), QStringLiteral("1,1"), QStringLiteral("--seconds"),
                                           QStringLiteral("0.5")},
                        90000);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QList<qint64> actions, byAction;
    for (const Figure &f : figuresOf(r.out)) {
        if (f.name == QLatin1String("desks")) {
            actions << f.kv.value(QStringLiteral("actions")).toLongLong();
            byAction << 0;
        } else if (f.name == QLatin1String("desks_action")) {
            // An action line before any desks line fails here instead of indexing an empty list.
            QVERIFY(!byAction.isEmpty());
            byAction.last() += f.kv.value(QStringLiteral("count")).toLongLong();
        }
    }
    // One "desks" line per requested run, each with at least one action.
    QCOMPARE(actions.size(), 2);
    QVERIFY(actions.at(0) > 0 && actions.at(1) > 0);
    QCOMPARE(byAction, actions);
    // The copy is gone, the house untouched.
    QVERIFY(!QFileInfo::exists(QDir(TestDb::onServer() ? m_server : m_set).filePath(QStringLiteral("bench-desks"))));
}

// Exit code 2 marks a usage error, 1 a house that cannot be used, and 0 help or version. The
// relative names "x" and "y" resolve inside the test's working directory.
void TestBench::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::newRow("nothing") << QStringList() << 2;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("fly"), QStringLiteral("x")} << 2;
    QTest::newRow("generate without a directory") << QStringList{QStringLiteral("generate")} << 2;
    QTest::newRow("years not a number") << QStringList{QStringLiteral("generate"), QStringLiteral("x"),
                                                       QStringLiteral("--years"), QStringLiteral("three")}
                                        << 2;
    QTest::newRow("option without value") << QStringList{QStringLiteral("generate"), QStringLiteral("x"),
                                                         QStringLiteral("--variant")}
                                          << 2;
    QTest::newRow("no repetitions") << QStringList{QStringLiteral("run"), QStringLiteral("x"),
                                                   QStringLiteral("--reps"), QStringLiteral("0")}
                                    << 2;
    QTest::newRow("run without a data set") << QStringList{QStringLiteral("run"), QStringLiteral("/nonexistent")} << 1;
    QTest::newRow("generate --help") << QStringList{QStringLiteral("generate"), QStringLiteral("--help")} << 0;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("generate"), QStringLiteral("x"),
                                                   QStringLiteral("--yeers"), QStringLiteral("3")}
                                    << 2;
    QTest::newRow("option of the other command") << QStringList{QStringLiteral("generate"), QStringLiteral("x"),
                                                                QStringLiteral("--reps"), QStringLiteral("3")}
                                                 << 2;
    QTest::newRow("two directories") << QStringList{QStringLiteral("generate"), QStringLiteral("x"),
                                                    QStringLiteral("y")}
                                     << 2;
    QTest::newRow("not a day") << QStringList{QStringLiteral("generate"), QStringLiteral("x"),
                                              QStringLiteral("--last-day"), QStringLiteral("2025-02-30")}
                               << 2;
    QTest::newRow("a directory and --database") << QStringList{QStringLiteral("run"), QStringLiteral("x"),
                                                               QStringLiteral("--database"), QStringLiteral("y")}
                                                << 2;
    QTest::newRow("--database without a directory") << QStringList{QStringLiteral("desks"),
                                                                   QStringLiteral("--database")}
                                                    << 2;
    QTest::newRow("five desks") << QStringList{QStringLiteral("desks"), QStringLiteral("x"), QStringLiteral("--desks"),
                                               QStringLiteral("1,5")}
                                << 2;
    QTest::newRow("no desks") << QStringList{QStringLiteral("desks"), QStringLiteral("x"), QStringLiteral("--desks"),
                                             QStringLiteral("")}
                              << 2;
    QTest::newRow("no seconds") << QStringList{QStringLiteral("desks"), QStringLiteral("x"),
                                               QStringLiteral("--seconds"), QStringLiteral("0")}
                                << 2;
    QTest::newRow("a desk without its house") << QStringList{QStringLiteral("desks"), QStringLiteral("x"),
                                                             QStringLiteral("--desk"), QStringLiteral("1")}
                                              << 2;
    QTest::newRow("desks option for run") << QStringList{QStringLiteral("run"), QStringLiteral("x"),
                                                         QStringLiteral("--desks"), QStringLiteral("2")}
                                          << 2;
    QTest::newRow("desks without a house") << QStringList{QStringLiteral("desks"), QStringLiteral("/nonexistent"),
                                                          QStringLiteral("--seconds"), QStringLiteral("1")}
                                           << 1;
    QTest::newRow("run --database without a house") << QStringList{QStringLiteral("run"), QStringLiteral("--database"),
                                                                   QStringLiteral("/nonexistent")}
                                                    << 1;
}

// Runs each case in an empty temporary working directory, with a 30 s limit. It checks the exit
// code, that help and version print something, and that the directory is still empty afterwards.
// So a refused "generate x" created no folder named x.
void TestBench::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QTemporaryDir cwd;
    QProcess p;
    p.setWorkingDirectory(cwd.path());
    p.start(benchProgram(), args);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), code);
    if (code == 0)
        QVERIFY(!p.readAllStandardOutput().isEmpty());
    // A refused command, help and version write nothing.
    QCOMPARE(QDir(cwd.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// Creates the application object that the QProcess runs need and executes every private slot in
// declaration order. initTestCase runs first, and cleanup runs after each test.
QTEST_MAIN(TestBench)
#include "test_bench.moc"
