// calderis-bench, run as the real executable on three days of a small
// house: the data set it writes is sound and repeatable, and its run gets
// through every operation with the rows that data set calls for. No time
// is asserted anywhere.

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

namespace {

QString benchProgram()
{
#ifdef CALDERIS_BENCH
    return QStringLiteral(CALDERIS_BENCH);
#else
    // build/tools/calderis-admin -> build/bench/calderis-bench
    QDir d = QFileInfo(QStringLiteral(CALDERIS_ADMIN)).dir();
    d.cdUp();
    return d.filePath(QStringLiteral("bench/calderis-bench"));
#endif
}

struct Run {
    int code;
    QString out;
    QString err;
};

Run bench(const QStringList &args, int timeoutMs = 100000)
{
    QProcess p;
    p.start(benchProgram(), args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

qint64 number(const QString &sql, const QVariantMap &params = {})
{
    Query q(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    return q.first() ? q.at(0).toLongLong() : -1;
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// Figures of the data set that another generation with the same number
// must repeat exactly.
QStringList fingerprint()
{
    QStringList f;
    for (const char *sql : {"select count(*), total(libmoney), max(libtime) from tbl_lib",
                            "select count(*), total(domoney) from tbl_detail",
                            "select count(*), total(domoney) from tbl_detail_hz",
                            "select count(*), total(domoney) from tbl_lib_js",
                            "select count(*), total(domoney) from tbl_cardlib",
                            "select count(*), total(Outputs) from tbl_output",
                            "select count(*), total(Inputs) from tbl_input",
                            "select total(mycount) from tbl_mycount",
                            "select total(cardmoney) from tbl_card"}) {
        Query q(QString::fromLatin1(sql));
        q.first();
        for (int i = 0; i < 3; ++i)
            f << q.at(i).toString();
    }
    return f;
}

const QStringList kArgs = {QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--visits-per-day"),
                           QStringLiteral("40"), QStringLiteral("--variant"), QStringLiteral("7")};

}  // namespace

class TestBench : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { db::close(); }

    void generateWritesASoundHouse();
    void generateRepeatsItself();
    void generateRefusesAnExistingFile();
    void runTimesEveryOperation();
    void badArguments_data();
    void badArguments();

private:
    QTemporaryDir m_dir;
    QString m_set;  // the small house
};

void TestBench::initTestCase()
{
    QVERIFY(QFileInfo::exists(benchProgram()));
    m_set = m_dir.filePath(QStringLiteral("house"));
    const Run r = bench(QStringList{QStringLiteral("generate"), m_set} + kArgs);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QLatin1String("rows/s")));
}

void TestBench::generateWritesASoundHouse()
{
    const QString file = QDir(m_set).filePath(QStringLiteral("tepa.dll"));
    QCOMPARE(filemark::inspect(file), filemark::Header::Marked);
    QCOMPARE(db::openFile(file), QString());
    QCOMPARE(schema::problems(), QStringList());

    // Master data and the guests in the house at the end.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_card")), 5000);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_js")), 40);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_param where Ifkc=1")), 10);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where libflag=0 and sex=0")), 90);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where libflag=0 and sex=1")), 60);
    QCOMPARE(number(QStringLiteral("select count(*) from (select cardno, sex from tbl_lib where libflag=0 "
                                   "group by cardno, sex having count(*) > 1)")),
             0);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where libflag=0 and sex=0 and cardno='12'")), 1);

    // Three days of history: guest counts per day and section add up to the visits.
    QCOMPARE(number(QStringLiteral("select count(distinct mydate) from tbl_mycount")), 3);
    QCOMPARE(number(QStringLiteral("select sum(mycount) from tbl_mycount")),
             number(QStringLiteral("select count(*) from tbl_lib")));
    QVERIFY(number(QStringLiteral("select count(*) from tbl_input")) > 0);

    // Every line has its copy, and every visit opens with its admission.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_detail")),
             number(QStringLiteral("select count(*) from tbl_detail_back")));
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
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib_js j join tbl_lib l on l.ID=j.KEYID "
                                   "where j.flag<>l.libflag")),
             0);
    // Settled visits carry their closing time; merged and on-account ones do not.
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where libflag=1 and gotime is null and "
                                   "ID not in (select keyid from tbl_detail_hz)")),
             0);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_lib where (libflag<>1 or ID in (select keyid from "
                                   "tbl_detail_hz)) and gotime is not null")),
             0);
    // Merged visits were absorbed by a settled visit of the same day, line for line.
    QVERIFY(number(QStringLiteral("select count(distinct keyid) from tbl_detail_hz")) > 0);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_detail_hz h join tbl_lib a on a.ID=h.hztail "
                                   "where a.libflag<>1 or a.gotime is null or substr(a.libtime,1,10)<>substr(h.dotime,1,10)")),
             0);
    QCOMPARE(number(QStringLiteral("select count(*) from tbl_detail_hz")),
             number(QStringLiteral("select count(*) from tbl_detail where keyid in (select keyid from tbl_detail_hz)")));
    // Card payments: one per own line of a visit paid by a known card.
    QVERIFY(number(QStringLiteral("select count(*) from tbl_cardlib")) > 0);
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
    QVERIFY(number(QStringLiteral("select min(inikc) from tbl_param where Ifkc=1")) >= 0);
}

void TestBench::generateRepeatsItself()
{
    const QString again = m_dir.filePath(QStringLiteral("again"));
    const Run r = bench(QStringList{QStringLiteral("generate"), again} + kArgs);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(db::openFile(QDir(m_set).filePath(QStringLiteral("tepa.dll"))), QString());
    const QStringList first = fingerprint();
    QCOMPARE(db::openFile(QDir(again).filePath(QStringLiteral("tepa.dll"))), QString());
    QCOMPARE(fingerprint(), first);
    db::close();

    // Another number, another history.
    const QString other = m_dir.filePath(QStringLiteral("other"));
    QStringList args = kArgs;
    args.last() = QStringLiteral("8");
    QCOMPARE(bench(QStringList{QStringLiteral("generate"), other} + args).code, 0);
    QCOMPARE(db::openFile(QDir(other).filePath(QStringLiteral("tepa.dll"))), QString());
    QVERIFY(fingerprint() != first);
}

void TestBench::generateRefusesAnExistingFile()
{
    const QString file = QDir(m_set).filePath(QStringLiteral("tepa.dll"));
    const QByteArray before = digest(file);
    const Run r = bench(QStringList{QStringLiteral("generate"), m_set} + kArgs);
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QLatin1String("exists already")));
    QCOMPARE(digest(file), before);
}

void TestBench::runTimesEveryOperation()
{
    const QString file = QDir(m_set).filePath(QStringLiteral("tepa.dll"));
    const QByteArray before = digest(file);
    const Run r = bench({QStringLiteral("run"), m_set, QStringLiteral("--reps"), QStringLiteral("2"),
                         QStringLiteral("--naive-reps"), QStringLiteral("1")},
                        110000);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // The data set itself is left as it was, and the copies are gone.
    QCOMPARE(digest(file), before);
    QVERIFY(!QFileInfo::exists(QDir(m_set).filePath(QStringLiteral("bench-run"))));

    // One line per figure.
    QMap<QString, QMap<QString, QString>> figures;
    static const QRegularExpression line(QStringLiteral("^BENCH (\\w+)((?: \\w+=-?\\d+)+)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(r.out); it.hasNext();) {
        const auto m = it.next();
        QMap<QString, QString> kv;
        for (const QString &pair : m.captured(2).split(u' ', Qt::SkipEmptyParts))
            kv.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        figures.insert(m.captured(1), kv);
    }
    QVERIFY2(!r.out.contains(QLatin1String("not_built")), qPrintable(r.out));
    QVERIFY(figures.value(QStringLiteral("startup_big")).value(QStringLiteral("median_us")).toLongLong() > 0);
    QVERIFY(figures.value(QStringLiteral("startup_empty")).value(QStringLiteral("median_us")).toLongLong() > 0);
    static const QRegularExpression rss(QStringLiteral("^BENCH peak_rss_kb=(\\d+)$"), QRegularExpression::MultilineOption);
    QVERIFY2(rss.match(r.out).hasMatch() && rss.match(r.out).captured(1).toLongLong() > 0, qPrintable(r.out));
    QVERIFY(r.out.contains(QLatin1String("lists men=90 women=60")));

    // What each operation must give on this data set, by its own query.
    static const QRegularExpression nowLine(QStringLiteral("house now (\\d{4}-\\d\\d-\\d\\d) "));
    const QDate today = QDate::fromString(nowLine.match(r.out).captured(1), Qt::ISODate);
    QVERIFY(today.isValid());
    const QString now = r.out.mid(r.out.indexOf(QLatin1String("house now ")) + 10, 19);
    const QString start = today.addDays(-30).toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    const QString end = today.toString(Qt::ISODate) + QStringLiteral(" 23:59:59");
    QCOMPARE(db::openFile(file), QString());
    const QVariantMap period{{QStringLiteral(":p1"), start}, {QStringLiteral(":p2"), end}};
    const qint64 id12 = number(QStringLiteral("select ID from tbl_lib where cardno='12' and sex=0 and libflag=0"));
    const qint64 monthLines = number(QStringLiteral("select count(*) from tbl_detail d join tbl_lib l on l.ID=d.keyid "
                                                    "where d.dotime between :p1 and :p2"),
                                     period);
    const qint64 settledToday =
        number(QStringLiteral("select count(*) from tbl_lib where libtime between :p1 and :p2 and libflag=1 and "
                              "ID not in (select keyid from tbl_detail_hz)"),
               {{QStringLiteral(":p1"), today.toString(Qt::ISODate) + QStringLiteral(" 00:00:00")},
                {QStringLiteral(":p2"), now}});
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
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        const bool onDemand = it.key() != QLatin1String("history_today");
        expected.insert(it.key() + QStringLiteral("_first"), onDemand ? qMin<qint64>(256, it.value()) : it.value());
        expected.insert(it.key() + QStringLiteral("_all"), it.value());
    }
    // Naive, all cards with their payments would scan the payment table once
    // for every card; that line has no naive figure.
    const QSet<QString> noNaive{QStringLiteral("cards_expanded_all")};
    QVERIFY(lists.value(QStringLiteral("history_today")) > 0);
    QVERIFY(lists.value(QStringLiteral("stockout_month")) > 0);
    QVERIFY(lists.value(QStringLiteral("consumption_month")) > 256);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QMap<QString, QString> f = figures.value(it.key());
        QVERIFY2(!f.isEmpty(), qPrintable(it.key() + QStringLiteral(" did not run")));
        QVERIFY2(f.value(QStringLiteral("median_us")).toLongLong() >= 0, qPrintable(it.key()));
        QVERIFY2(f.value(QStringLiteral("empty_us")).toLongLong() >= 0, qPrintable(it.key()));
        QCOMPARE(f.value(QStringLiteral("rows")).toLongLong(), it.value());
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
}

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

QTEST_MAIN(TestBench)
#include "test_bench.moc"
