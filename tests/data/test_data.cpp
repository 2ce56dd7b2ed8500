// The data module: the query helper, transactions, the schema's rules and
// the named procedures, on real database files.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "data/clock.h"
#include "data/database.h"
#include "data/format.h"
#include "data/filemark.h"
#include "data/procedures.h"
#include "data/query.h"
#include "data/schema.h"
#include "reports/statementmodel.h"
#include "data/transfer.h"
#include "tests/support/testdb.h"

class TestData : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        Clock::unpin();
        procedures::setBackupFolder(QString());
        // The initialisation's backup runs the program named by this variable. Two tests point it
        // at a script, and a failed check returns from those tests before they reach their own
        // qunsetenv.
        qunsetenv("CALDERIS_PG_DUMP");
    }

    void placeholders_data();
    void placeholders();
    void bindsAndReadsRegardlessOfCase();
    void textsStoreAsTheyAre_data();
    void textsStoreAsTheyAre();
    void moneyStoresToTheFen();
    void timesReadAsTheirStoredText();
    void missingParameterAndBadStatementThrow();
    void strictColumnsRefuseWrongValues_data();
    void strictColumnsRefuseWrongValues();
    void defaultsOfInsert();
    void defaultTimeIsTheSecondTheVisitOpened();
    void textKeyMatchesIntegerKey();
    void periodFindsLinesWrittenEitherWay();
    void sumOverNoRowsIsNull();
    void oneCountRowPerDayAndSection();
    void onePlateOpenOncePerSection();
    void olderFileIsUpgradedOnce();
    void olderFileWithAPlateOpenTwiceKeepsItsIndex();
    void versionTwoFileGetsTheTrailsOnce();
    void versionThreeFileGetsTheShiftTablesOnce();
    void serverDatabaseIsUpgraded();
    void serverUpgradeWaitsForAnotherDesksUpgrade();
    void emptyDatabaseMissesEveryTable();
    void olderHouseIsCopiedWithEmptyTrails();
    void transactionRollsBackOnFailure();
    void savepointSwallowsOnlyItsOwnFailure();
    void failedStatementEndsTheOperation();
    void lostConnectionEndsTheOperation();
    void schemaCheck();
    void longListsReadInChunks();
    void initialisationBacksUpAndEmptiesMovements();
    void initialisationWithoutItsBackupEmptiesNothing_data();
    void initialisationWithoutItsBackupEmptiesNothing();
    void initialisationLocksOutOtherDesksWhileBackingUp();
    void deleteServiceRecord();
    void deleteServiceRecordOfClosedVisitKeepsTotal();
    void unknownProcedureThrows();

private:
    // The flag value goes into libflag. The tests treat 0 as an open visit and 1 as a settled one,
    // and the unique open-plate index covers only the open ones.
    static qint64 openVisit(const QString &plate, int sex, double total, int flag = 0);
};

qint64 TestData::openVisit(const QString &plate, int sex, double total, int flag)
{
    // libtime is left out of the column list so the table's default stamps it. defaultsOfInsert
    // and defaultTimeIsTheSecondTheVisitOpened rely on that.
    Query q(QStringLiteral("insert into tbl_lib(cardno,libmoney,libflag,sex)values(:p1,:p2,:p3,:p4)"));
    q.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), total)
        .bind(QStringLiteral(":p3"), flag).bind(QStringLiteral(":p4"), sex).exec();
    // The returned id is what other tests bind as keyid or KEYID to tie detail and service lines
    // to this visit.
    return q.lastInsertId();
}

// The rows show how Query::positional rewrites a statement. Each :name becomes ? in order of
// appearance, and its name is listed in lower case without the colon. The :: of a cast and a colon
// inside a quoted literal are left as they are.
void TestData::placeholders_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("numbered") << "select * from t where a=:p1 and b=:p2" << "select * from t where a=? and b=?"
                              << QStringList{"p1", "p2"};
    // ":P3" is listed as "p3". A bare ":p" counts as its own name, distinct from ":p1".
    QTest::newRow("bare and capital") << "update t set a=:p,b=:P3 where c=:p1" << "update t set a=?,b=? where c=?"
                                      << QStringList{"p", "p3", "p1"};
    // A placeholder glued to "values(" with no space before it is still found.
    QTest::newRow("glued to values(") << "insert into t(a,b)values(:p1,:P3)" << "insert into t(a,b)values(?,?)"
                                      << QStringList{"p1", "p3"};
    QTest::newRow("colon in a literal") << "select '12:30:00' as t, :p1 as x" << "select '12:30:00' as t, ? as x"
                                        << QStringList{"p1"};
    QTest::newRow("cast") << "select dotime::date, :p1 from t" << "select dotime::date, ? from t"
                          << QStringList{"p1"};
}

void TestData::placeholders()
{
    QFETCH(QString, sql);
    QFETCH(QString, sent);
    QFETCH(QStringList, names);
    QStringList got;
    // positional returns the rewritten text and fills got through the pointer; both must match the
    // row.
    QCOMPARE(Query::positional(sql, &got), sent);
    QCOMPARE(got, names);
}

// Binding keys match placeholders whatever their case and with or without the leading colon: ":P4"
// binds :p4, ":p3" binds :P3, and "p6" binds :p6. Column names are read regardless of case as
// well.
void TestData::bindsAndReadsRegardlessOfCase()
{
    TestDb t;
    Query ins(QStringLiteral("insert into tbl_detail(jsno,cardno,dotail,domoney,dotime,keyid)values(:p1,:p2,:P3,:p4,:p5,:p6)"));
    // jsno is bound to a null QString, and domoney is bound to the text "3" although it is a money
    // column.
    ins.bind(QStringLiteral(":p1"), QString()).bind(QStringLiteral(":p2"), QStringLiteral("12"))
        .bind(QStringLiteral(":p3"), QStringLiteral("可乐")).bind(QStringLiteral(":P4"), QStringLiteral("3"))
        .bind(QStringLiteral(":p5"), QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)))
        .bind(QStringLiteral("p6"), 7)
        .exec();
    Query q(QStringLiteral("Select * from TBL_DETAIL where KEYID=:p"));
    q.bind(QStringLiteral(":P"), QStringLiteral("7"));
    QVERIFY(q.first());
    QCOMPARE(q.text(QStringLiteral("DOTAIL")), QStringLiteral("可乐"));
    // The text "3" comes back as the number 3.0, so the column converted what was bound.
    QCOMPARE(q.number(QStringLiteral("DoMoney")), 3.0);
    // A bound QDateTime is stored and read in the "yyyy-MM-dd hh:mm:ss" form.
    QCOMPARE(q.text(QStringLiteral("dotime")), QStringLiteral("2024-01-31 23:59:59"));
    // flag was never written, so this reads its column default.
    QCOMPARE(q.integer(QStringLiteral("flag")), 0);
    // Only the one row has keyid 7, so the cursor has nothing after it.
    QVERIFY(!q.next());
}

// Each row holds a text that could upset quoting, placeholder rewriting or an engine's escapes. A
// null storedOnServer means the server keeps the text exactly as given.
void TestData::textsStoreAsTheyAre_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("storedOnServer");  // when it differs
    QTest::newRow("quote") << "it's" << QString();
    QTest::newRow("two quotes") << "''" << QString();
    QTest::newRow("backslash") << "back\\slash\\" << QString();
    QTest::newRow("question mark") << "a?b" << QString();
    QTest::newRow("placeholder") << ":p1" << QString();
    QTest::newRow("dollar placeholder") << "$1" << QString();
    QTest::newRow("dollar quote") << "$$x$$" << QString();
    QTest::newRow("statement") << "'); drop table tbl_qx; --" << QString();
    QTest::newRow("Chinese") << "可乐 雪碧" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("line breaks") << "a\nb\r\nc\t" << QString();
    // The server's texts hold no NUL: the text ends there, as in an entry field.
    QTest::newRow("NUL") << QStringLiteral("王%1五").arg(QChar(u'\0')) << "王";
}

// A text goes in and comes back as it was, whatever it holds; the table
// is still there after it.
void TestData::textsStoreAsTheyAre()
{
    QFETCH(QString, text);
    QFETCH(QString, storedOnServer);
    TestDb t;
    const qint64 id = openVisit(text, 0, 5);
    // On the server the NUL row is expected to come back cut short; every other row must come back
    // unchanged.
    const QString stored = TestDb::onServer() && !storedOnServer.isNull() ? storedOnServer : text;
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardno from tbl_lib where id=:p1"), {{":p1", id}}).toString(), stored);
    // The lookup binds the full original text. On the server it finds the row only if the bound
    // NUL text is handled the same way as when it was stored.
    QCOMPARE(TestDb::scalar(QStringLiteral("select id from tbl_lib where cardno=:p1"), {{":p1", text}}).toLongLong(), id);
    // The test database holds one tbl_qx row. The "statement" row would drop that table if its
    // text were spliced into the SQL rather than bound.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_qx")), 1);
}

void TestData::moneyStoresToTheFen()
{
    TestDb t;
    // The amounts cover a negative value, zero, a single fen and 99'999'999'99 fen, to show
    // nothing is lost to floating point at either end.
    const QList<Money> amounts = {Money::fromFen(10), Money::fromFen(1), Money::fromFen(-300),
                                  Money::fromFen(99'999'999'99), Money::fromFen(0)};
    for (const Money m : amounts) {
        Query ins(QStringLiteral("insert into tbl_card(cardno,cardmoney) values(:p1,:p2)"));
        // cardno is the fen count as text. It gives each amount its own row to look up.
        ins.bind(QStringLiteral(":p1"), QString::number(m.fen())).bind(QStringLiteral(":p2"), m).exec();
        Query q(QStringLiteral("select cardmoney from tbl_card where cardno=:p1"));
        q.bind(QStringLiteral(":p1"), QString::number(m.fen()));
        QVERIFY(q.first());
        QCOMPARE(q.money(QStringLiteral("cardmoney")), m);
    }
    // Ten additions of 0.1 in the statement stay on the fen.
    const qint64 id = openVisit(QStringLiteral("12"), 0, 0);
    for (int i = 0; i < 10; ++i) {
        // The statement rounds to two places after each step. Ten plain additions of 0.1 in binary
        // doubles give 0.9999999999999999 rather than 1.
        Query up(QStringLiteral("Update tbl_lib set libmoney=round(libmoney+:p1, 2) where id=:p2"));
        up.bind(QStringLiteral(":p1"), Money::fromFen(10)).bind(QStringLiteral(":p2"), id).exec();
    }
    Query q(QStringLiteral("select libmoney, libmoney - 1 as rest from tbl_lib where id=:p1"));
    q.bind(QStringLiteral(":p1"), id);
    QVERIFY(q.first());
    // Ten steps of 10 fen give 100 fen, which must equal Money::yuan(1).
    QCOMPARE(q.money(QStringLiteral("libmoney")), Money::yuan(1));
    // libmoney - 1 is worked out by the engine and must read as Money(), with no stray fraction of
    // a fen.
    QCOMPARE(q.money(QStringLiteral("rest")), Money());
}

void TestData::timesReadAsTheirStoredText()
{
    TestDb t;
    const QDateTime midnight(QDate(2024, 2, 29), QTime(0, 0, 0));
    // At midnight the stored text must keep its " 00:00:00" part rather than drop the time.
    TestDb::exec(QStringLiteral("insert into tbl_detail(cardno,domoney,dotime,keyid) values('1',1,:p1,1)"), {{":p1", midnight}});
    TestDb::exec(QStringLiteral("insert into tbl_mycount(mycount,mydate,sex) values(1,:p1,:p2)"),
                 {{":p1", QDate(2024, 2, 29)}, {":p2", QVariant::fromValue(Section::Women)}});
    QCOMPARE(TestDb::scalar(QStringLiteral("select dotime from tbl_detail")).toString(),
             QStringLiteral("2024-02-29 00:00:00"));
    Query q(QStringLiteral("select * from tbl_mycount where sex=:p1"));
    q.bind(QStringLiteral(":p1"), Section::Women);
    QVERIFY(q.first());
    QCOMPARE(q.text(QStringLiteral("mydate")), QStringLiteral("2024-02-29"));
    // value() on a date column gives the stored text, not a QDate, on either engine.
    QCOMPARE(q.value(QStringLiteral("mydate")), QVariant(QStringLiteral("2024-02-29")));
    // tbl_lib has no rows yet, so the scalar of an empty result is null.
    QVERIFY(TestDb::scalar(QStringLiteral("select gotime from tbl_lib")).isNull());
    // A NULL time reads as NULL, not as an empty text.
    openVisit(QStringLiteral("3"), 0, 5);
    Query g(QStringLiteral("select gotime from tbl_lib"));
    QVERIFY(g.first());
    QVERIFY(g.isNull(QStringLiteral("gotime")));
}

void TestData::missingParameterAndBadStatementThrow()
{
    TestDb t;
    Query q(QStringLiteral("select * from tbl_lib where cardno=:p1"));
    // :p1 is never bound. exec throws instead of running the statement with a missing value.
    QVERIFY_THROWS_EXCEPTION(DbError, q.exec());
    // SQLite refuses it when it is prepared, PostgreSQL when it runs.
    QVERIFY_THROWS_EXCEPTION(DbError, Query(QStringLiteral("select * from no_such_table")).exec());
    try {
        // execSql reports through DbError as Query does. The message carries the engine's text,
        // which names the table.
        execSql(QStringLiteral("insert into no_such_table values(1)"));
        QFAIL("no error");
    } catch (const DbError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("no_such_table")), qPrintable(e.text()));
    }
}

// SQLite's text columns of times take the one stored form only;
// PostgreSQL's timestamp and date columns take any form of a time and hold
// the time itself, which orders and compares the same whatever was typed.
void TestData::strictColumnsRefuseWrongValues_data()
{
    // ok is the file's expected outcome and okOnServer is the server's. For example, the file
    // refuses a stamp written with a T, while the server stores the time it stands for.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("okOnServer");
    QTest::newRow("money as digits") << "insert into tbl_lib(cardno,libmoney) values('1','30')" << true << true;
    QTest::newRow("money as letters") << "insert into tbl_lib(cardno,libmoney) values('1','3a')" << false << false;
    QTest::newRow("section as text digit") << "insert into tbl_lib(cardno,sex) values('1','1')" << true << true;
    QTest::newRow("section as letters") << "insert into tbl_lib(cardno,sex) values('1','m')" << false << false;
    QTest::newRow("stamp") << "insert into tbl_detail(dotime) values('2024-01-31 08:00:00')" << true << true;
    QTest::newRow("stamp with T") << "insert into tbl_detail(dotime) values('2024-01-31T08:00:00')" << false << true;
    QTest::newRow("stamp without time") << "insert into tbl_output(OutputsTime) values('2024-01-31')" << false
                                        << true;
    QTest::newRow("stamp of no time") << "insert into tbl_output(OutputsTime) values('soon')" << false
                                      << false;
    QTest::newRow("day") << "insert into tbl_mycount(mydate,sex,mycount) values('2024-01-31',0,1)" << true << true;
    QTest::newRow("day with time") << "insert into tbl_mycount(mydate,sex,mycount) values('2024-01-31 00:00:00',0,1)"
                                   << false << true;
    // The file accepts a day that does not exist in the calendar; the server refuses it.
    QTest::newRow("day of no day") << "insert into tbl_mycount(mydate,sex,mycount) values('2024-02-30',0,1)" << true
                                   << false;
}

void TestData::strictColumnsRefuseWrongValues()
{
    QFETCH(QString, sql);
    QFETCH(bool, ok);
    QFETCH(bool, okOnServer);
    // On the server the second column decides the expected outcome.
    if (TestDb::onServer())
        ok = okOnServer;
    TestDb t;
    bool threw = false;
    try {
        execSql(sql);
    } catch (const DbError &) {
        threw = true;
    }
    // Success means execSql threw no DbError, and it must match the expectation for this engine.
    QCOMPARE(!threw, ok);
}

void TestData::defaultsOfInsert()
{
    TestDb t;
    // The window reaches two seconds either side of the insert. It allows for the default's
    // whole-second stamp and for the gap between this clock and the database's.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const qint64 id = openVisit(QStringLiteral("12"), 0, 5);
    const QString libtime = TestDb::scalar(QStringLiteral("select libtime from tbl_lib where id=:p1"), {{":p1", id}}).toString();
    // The default must produce this exact text form; any other form fails isValid below.
    const QDateTime stored = QDateTime::fromString(libtime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY2(stored.isValid(), qPrintable(libtime));
    QVERIFY(stored >= before && stored <= QDateTime::currentDateTime().addSecs(2));

    // These rows name only the keys, so flag, inikc and pandiankc show their column defaults, each
    // expected to be 0.
    execSql(QStringLiteral("insert into tbl_detail(cardno,keyid) values('12',1)"));
    execSql(QStringLiteral("insert into tbl_lib_js(cardno,KEYID) values('12',1)"));
    execSql(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Ifkc) values('3','可乐',3,1)"));
    QCOMPARE(TestDb::scalar(QStringLiteral("select flag from tbl_detail")).toInt(), 0);
    QCOMPARE(TestDb::scalar(QStringLiteral("select flag from tbl_lib_js")).toInt(), 0);
    QCOMPARE(TestDb::scalar(QStringLiteral("select inikc from tbl_param where ParamNO='3'")).toInt(), 0);
    QCOMPARE(TestDb::scalar(QStringLiteral("select pandiankc from tbl_param where ParamNO='3'")).toInt(), 0);
}

// A visit opened late in a second is stamped with that second, not the
// next one: the settled-bill list looks for visits up to the clock's now.
void TestData::defaultTimeIsTheSecondTheVisitOpened()
{
    TestDb t;
    for (int i = 0; i < 3; ++i) {
        // Waits until at least 700 ms into a second, so the insert lands near the end of that
        // second, where a stamp rounded up would fall outside the window.
        while (QTime::currentTime().msec() < 700)
            QTest::qSleep(10);
        // fmt::stamp gives the same fixed-width text as the stored libtime, so comparing the
        // strings orders them as times.
        const QString before = fmt::stamp(QDateTime::currentDateTime());
        const qint64 id = openVisit(QString::number(i), 0, 5);
        const QString after = fmt::stamp(QDateTime::currentDateTime());
        const QString libtime =
            TestDb::scalar(QStringLiteral("select libtime from tbl_lib where id=:p1"), {{":p1", id}}).toString();
        // The stamp must lie between the seconds read just before and just after the insert. With
        // three rounds a rounding case is likely to be hit.
        QVERIFY2(libtime >= before && libtime <= after, qPrintable(before + " " + libtime + " " + after));
    }
}

void TestData::textKeyMatchesIntegerKey()
{
    TestDb t;
    // Visit i+1 gets the total 1+i. In a fresh table the row with id 5 holds 5 and the row with
    // cardno "3" has id 3.
    for (int i = 0; i < 5; ++i)
        openVisit(QString::number(i + 1), 0, 1 + i);
    // The id is bound as the text "5" and still matches the integer key.
    QCOMPARE(TestDb::scalar(QStringLiteral("select libmoney from tbl_lib where id=:p1"), {{":p1", "5"}}).toDouble(), 5.0);
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardno from tbl_lib where id=:p1 and sex=:p2"),
                            {{":p1", "3"}, {":p2", "0"}}).toString(),
             QStringLiteral("3"));
    // A plate bound as a number still finds the plate stored as text.
    QCOMPARE(TestDb::scalar(QStringLiteral("select id from tbl_lib where cardno=:p1"), {{":p1", 4}}).toInt(), 4);
}

void TestData::periodFindsLinesWrittenEitherWay()
{
    TestDb t;
    const QDate day(2024, 1, 31);
    const QList<QVariant> written = {
        QStringLiteral("2024-01-31 00:00:00"), QDateTime(day, QTime(0, 0, 0)),
        QDateTime(day, QTime(12, 30, 15)), QStringLiteral("2024-01-31 23:59:59"),
        QDateTime(day, QTime(23, 59, 59))};
    // Five lines of 1 fall inside the day, bound either as text or as QDateTime, including both
    // its first and its last second.
    for (const QVariant &w : written)
        TestDb::exec(QStringLiteral("insert into tbl_detail(cardno,domoney,dotime,keyid) values('1',1,:p1,1)"), {{":p1", w}});
    // Neighbours just outside the day.
    TestDb::exec(QStringLiteral("insert into tbl_detail(cardno,domoney,dotime,keyid) values('1',100,:p1,1)"),
                 {{":p1", QDateTime(day.addDays(-1), QTime(23, 59, 59))}});
    // The two lines of 100 lie one second before and one second after the day. If they were
    // counted, the sum would jump by 100.
    TestDb::exec(QStringLiteral("insert into tbl_detail(cardno,domoney,dotime,keyid) values('1',100,:p1,1)"),
                 {{":p1", QDateTime(day.addDays(1), QTime(0, 0, 0))}});

    // between includes both ends. flag<>8 keeps every line here, because flag defaults to 0.
    const QString sum = QStringLiteral("Select sum(domoney) as summoney from tbl_detail where  dotime between :p2 and :p3 and flag<>8");
    // Bound as text or as QDateTime, the bounds must select the same five lines and sum to 5.
    QCOMPARE(TestDb::scalar(sum, {{":p2", "2024-01-31 00:00:00"}, {":p3", "2024-01-31 23:59:59"}}).toDouble(), 5.0);
    QCOMPARE(TestDb::scalar(sum, {{":p2", QDateTime(day, QTime(0, 0))}, {":p3", QDateTime(day, QTime(23, 59, 59))}})
                 .toDouble(),
             5.0);
}

void TestData::sumOverNoRowsIsNull()
{
    TestDb t;
    const QVariant v = TestDb::scalar(QStringLiteral("Select sum(domoney) as billmoney from tbl_detail where keyid=:p1"),
                                      {{":p1", 42}});
    QVERIFY(v.isNull());
    // Read as text it is empty on either engine, a number or not.
    for (const char *sql : {"Select sum(mycount) as n from tbl_mycount", "Select sum(domoney) as n from tbl_detail",
                            "Select max(dotail) as n from tbl_detail"}) {
        Query q(QString::fromLatin1(sql));
        QVERIFY(q.first());
        QCOMPARE(q.text(QStringLiteral("n")), QString());
        QCOMPARE(q.integer(QStringLiteral("n")), 0);
    }
}

void TestData::oneCountRowPerDayAndSection()
{
    TestDb t;
    // The same day in the other section is allowed; only a repeated pair of day and section is
    // refused.
    execSql(QStringLiteral("insert into tbl_mycount(mycount,mydate,sex) values(1,'2024-01-31',0)"));
    execSql(QStringLiteral("insert into tbl_mycount(mycount,mydate,sex) values(1,'2024-01-31',1)"));
    // The repeat throws and leaves the first two rows as they were.
    QVERIFY_THROWS_EXCEPTION(DbError, execSql(QStringLiteral("insert into tbl_mycount(mycount,mydate,sex) values(1,'2024-01-31',0)")));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_mycount")), 2);
}

void TestData::onePlateOpenOncePerSection()
{
    TestDb t;
    openVisit(QStringLiteral("12"), 0, 5);
    openVisit(QStringLiteral("12"), 1, 5);     // the other section
    // A settled visit of the same plate and section is not held by the open-visit index.
    openVisit(QStringLiteral("12"), 0, 5, 1);  // a settled visit of the plate
    try {
        openVisit(QStringLiteral("12"), 0, 5);
        QFAIL("a second open visit of plate 12 was stored");
    } catch (const DbError &e) {
        // isUniqueViolation must recognise the refusal on both engines; only the server's SQLSTATE
        // is checked as well.
        QVERIFY2(e.isUniqueViolation(), qPrintable(e.text()));
        if (TestDb::onServer())
            QCOMPARE(e.state(), QStringLiteral("23505"));  // unique_violation
    }
    // The refused insert left no row behind.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 3);
    // This settles both section-0 rows of plate 12, the open one and the one already settled.
    execSql(QStringLiteral("update tbl_lib set libflag=1 where cardno='12' and sex=0"));
    // With no open section-0 visit left, a new one is accepted. The open rows are then this one
    // and the section-1 visit, which makes 2.
    openVisit(QStringLiteral("12"), 0, 5);  // settled, the plate is free again
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib"), QStringLiteral("libflag=0")), 2);
    // After these inserts and updates the schema check still finds the open-plate index as it
    // expects.
    QCOMPARE(schema::problems(), QStringList());
}

namespace {

// Turns the open test file into one of schema version 1: the open visits'
// index as it was then, not unique.
// A file of version 3: no desks' log, no handovers.
void makeVersionThree()
{
    // Drops what version 4 added: the desks' log, the handovers and the station indexes on the
    // card ledger and the deletion trail.
    execSql(QStringLiteral("drop table tbl_desklog"));
    execSql(QStringLiteral("drop table tbl_shift"));
    execSql(QStringLiteral("drop index ix_cardlog_station"));
    execSql(QStringLiteral("drop index ix_deletelog_station"));
    execSql(QStringLiteral("PRAGMA user_version=3"));
}

// A file of version 2: no card ledger, no deletion trail either.
void makeVersionTwo()
{
    // Builds on the version 3 file, so the version 4 tables and indexes are already gone before
    // the older ones are dropped.
    makeVersionThree();
    // Dropping the table also drops its remaining indexes. That is why kWithoutVersionThree lists
    // ix_cardlog_card and ix_cardlog_time.
    execSql(QStringLiteral("drop table tbl_cardlog"));
    execSql(QStringLiteral("drop table tbl_deletelog"));
    execSql(QStringLiteral("PRAGMA user_version=2"));
}

void makeVersionOne()
{
    makeVersionTwo();
    // The unique index is rebuilt as a plain partial index over the open visits, so a plate can
    // again be open twice in one section.
    execSql(QStringLiteral("drop index ix_lib_open_plate"));
    execSql(QStringLiteral("CREATE INDEX ix_lib_open_plate ON tbl_lib(cardno, sex) WHERE libflag=0"));
    // The detail time index is dropped too; the upgrade recreates it.
    execSql(QStringLiteral("drop index ix_detail_time"));
    execSql(QStringLiteral("PRAGMA user_version=1"));
}

// What the check says of a file that lacks the tables of versions 3 and 4.
const QStringList kWithoutVersionThree{"missing table tbl_cardlog", "missing table tbl_deletelog",
                                       "missing table tbl_desklog", "missing table tbl_shift",
                                       "missing index ix_cardlog_card", "missing index ix_cardlog_time",
                                       "missing index ix_deletelog_time", "missing index ix_desklog_station",
                                       "missing index ix_cardlog_station", "missing index ix_deletelog_station",
                                       "missing index ix_shift_station"};
// And of a file that lacks those of version 4.
const QStringList kWithoutVersionFour{"missing table tbl_desklog", "missing table tbl_shift",
                                      "missing index ix_desklog_station", "missing index ix_cardlog_station",
                                      "missing index ix_deletelog_station", "missing index ix_shift_station"};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An upgraded file opened again: not a byte of it changes.
void reopenLeavesTheFileAsItIs(const TestDb &t)
{
    // The connection is closed first so the bytes read are those on disk, not ones the open
    // connection still holds.
    db::close();
    const QByteArray before = fileBytes(t.file());
    // Reopening runs the start-up upgrade. The next line checks that it found nothing to do.
    t.reopen();
    QVERIFY(!schema::upgrade());
    // Closed again before the second read, so that any write made during the reopen would show in
    // the comparison.
    db::close();
    QCOMPARE(fileBytes(t.file()), before);
    // The test ends with a connection open, as TestDb expects when it goes out of scope.
    t.reopen();
}

}  // namespace

void TestData::olderFileIsUpgradedOnce()
{
    if (TestDb::onServer())
        QSKIP("a file's upgrade");
    TestDb t;
    QCOMPARE(schema::version(), 4);
    // A visit stored before the downgrade shows that the data comes through the upgrade.
    openVisit(QStringLiteral("12"), 0, 5);
    makeVersionOne();
    // tableProblems leaves out tables that only a later version adds, so a downgraded file passes
    // the start-up's table check, while problems lists everything missing.
    QCOMPARE(schema::tableProblems(), QStringList());
    QCOMPARE(schema::problems(),
             (QStringList{"missing table tbl_cardlog", "missing table tbl_deletelog", "missing table tbl_desklog",
                          "missing table tbl_shift", "index ix_lib_open_plate is not unique",
                          "missing index ix_detail_time", "missing index ix_cardlog_card",
                          "missing index ix_cardlog_time", "missing index ix_deletelog_time",
                          "missing index ix_desklog_station", "missing index ix_cardlog_station",
                          "missing index ix_deletelog_station", "missing index ix_shift_station"}));
    // The start-up brings it up to date: the open visits' index unique, a
    // missing index made, the new tables, the data as it was.
    t.reopen();
    QCOMPARE(schema::version(), 4);
    QCOMPARE(schema::problems(), QStringList());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib"), QStringLiteral("cardno='12' and libflag=0")), 1);
    // The index rebuilt as unique now refuses a second open visit of the plate.
    QVERIFY_THROWS_EXCEPTION(DbError, openVisit(QStringLiteral("12"), 0, 5));
    // Opened again, it is left exactly as it is.
    reopenLeavesTheFileAsItIs(t);
}

void TestData::olderFileWithAPlateOpenTwiceKeepsItsIndex()
{
    if (TestDb::onServer())
        QSKIP("a file's upgrade");
    TestDb t;
    // The downgrade comes first, so the plain index lets the plate be opened twice in section 0.
    makeVersionOne();
    openVisit(QStringLiteral("12"), 0, 5);
    openVisit(QStringLiteral("12"), 0, 7);
    // The file opens as it is, with the card ledger and the deletion trail
    // that every desk writes; its check names what stops the upgrade.
    t.reopen();
    // The upgrade cannot make the index unique while two open visits share a plate and section, so
    // the version stays 1.
    QCOMPARE(schema::version(), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib"), QStringLiteral("cardno='12' and libflag=0")), 2);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_cardlog")), 0);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_deletelog")), 0);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_desklog")), 0);
    // Only the index and the detail time index are reported, because the other tables and indexes
    // were made at the reopen.
    QCOMPARE(schema::problems(), (QStringList{"index ix_lib_open_plate is not unique", "missing index ix_detail_time"}));
    // Once one of the two is settled, the next start upgrades it.
    execSql(QStringLiteral("update tbl_lib set libflag=1 where libmoney=7"));
    t.reopen();
    QCOMPARE(schema::version(), 4);
    QCOMPARE(schema::problems(), QStringList());
}

// A file of version 2 gets the card ledger and the deletion trail at its
// next start, once: opened again, not a byte of it changes.
void TestData::versionTwoFileGetsTheTrailsOnce()
{
    if (TestDb::onServer())
        QSKIP("a file's upgrade");
    TestDb t;
    // These rows go in before the downgrade; the counts after the upgrade show they survive.
    openVisit(QStringLiteral("12"), 0, 5);
    execSql(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate) values('100001',30,0)"));
    makeVersionTwo();
    // Still the program's file, which the start-up accepts.
    QCOMPARE(schema::tableProblems(), QStringList());
    QCOMPARE(schema::problems(), kWithoutVersionThree);
    t.reopen();
    QCOMPARE(schema::version(), 4);
    QCOMPARE(schema::problems(), QStringList());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_cardlog")), 0);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_deletelog")), 0);
    reopenLeavesTheFileAsItIs(t);
}

// A file of version 3 gets the desks' log and the handovers at its next
// start, keeps its card ledger and trail rows, and is not touched again.
void TestData::versionThreeFileGetsTheShiftTablesOnce()
{
    if (TestDb::onServer())
        QSKIP("a file's upgrade");
    TestDb t;
    openVisit(QStringLiteral("12"), 0, 5);
    // One row each in the card ledger and the deletion trail, written before the downgrade, must
    // still be there after the upgrade to version 4.
    execSql(QStringLiteral("insert into tbl_cardlog(cardno,kind,amount,balance_after,dotime,station) "
                           "values('100001','充值',50,50,'2026-05-06 10:00:00','前台')"));
    execSql(QStringLiteral("insert into tbl_deletelog(what,domoney,dotime,station) "
                           "values('明细',3,'2026-05-06 11:00:00','前台')"));
    makeVersionThree();
    QCOMPARE(schema::tableProblems(), QStringList());
    QCOMPARE(schema::problems(), kWithoutVersionFour);
    t.reopen();
    QCOMPARE(schema::version(), 4);
    QCOMPARE(schema::problems(), QStringList());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_cardlog")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_deletelog")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_desklog")), 0);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_shift")), 0);
    reopenLeavesTheFileAsItIs(t);
}

// A server database keeps its version in calderis_schema; one without it
// (and without the tables of version 3) is of version 2 and is brought up
// to date when a desk connects.
void TestData::serverDatabaseIsUpgraded()
{
    if (!TestDb::onServer())
        QSKIP("a server database's upgrade");
    TestDb t;
    QCOMPARE(schema::version(), 4);
    // The version table holds one row.
    QCOMPARE(TestDb::scalar(QStringLiteral("select count(*) from calderis_schema")).toInt(), 1);
    // The version table is not one of the program's listed tables, yet problems reports it when it
    // is missing.
    QVERIFY(!schema::tableNames().contains(QStringLiteral("calderis_schema")));
    openVisit(QStringLiteral("12"), 0, 5);
    for (const char *table : {"tbl_cardlog", "tbl_deletelog", "tbl_desklog", "tbl_shift", "calderis_schema"})
        execSql(QStringLiteral("drop table ") + QLatin1String(table));
    // With the version table gone, the database reads as version 2.
    QCOMPARE(schema::version(), 2);
    QCOMPARE(schema::tableProblems(), QStringList());
    QCOMPARE(schema::problems(), kWithoutVersionThree + QStringList{"missing table calderis_schema"});

    t.reopen();
    QCOMPARE(schema::version(), 4);
    QCOMPARE(schema::problems(), QStringList());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_cardlog")), 0);
    // The next desk finds it done.
    t.reopen();
    QVERIFY(!schema::upgrade());
    QCOMPARE(TestDb::scalar(QStringLiteral("select count(*) from calderis_schema")).toInt(), 1);
}

// Desks that start at the same moment upgrade one after the other: this
// one waits while another desk holds the upgrade.
void TestData::serverUpgradeWaitsForAnotherDesksUpgrade()
{
    if (!TestDb::onServer())
        QSKIP("a server database's upgrade");
    TestDb t;
    // Puts the database back to version 2, so the upgrade below has work to do.
    for (const char *table : {"tbl_cardlog", "tbl_deletelog", "tbl_desklog", "tbl_shift", "calderis_schema"})
        execSql(QStringLiteral("drop table ") + QLatin1String(table));
    // holding is set once the other connection has the lock. released is set just before that
    // connection lets go of it.
    std::atomic<bool> holding{false}, released{false};
    QString error;
    std::thread other([&] {
        {
            // The other desk uses its own named connection, separate from the one schema::upgrade
            // uses.
            QSqlDatabase c = t.otherDesk(QStringLiteral("upgrading"));
            QSqlQuery q(c);
            // Takes the session advisory lock under the same hashed key. Because the upgrade waits
            // below, the upgrade must use that key too.
            if (!q.exec(QStringLiteral("select pg_advisory_lock(hashtext('calderis schema'))")))
                error = q.lastError().text();
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // released is set before the unlock. If upgrade returned while the lock was still
            // held, waited would read false.
            released = true;
            if (!q.exec(QStringLiteral("select pg_advisory_unlock(hashtext('calderis schema'))")))
                error = q.lastError().text();
            // The query is finished and the connection closed inside the inner block, so no handle
            // to "upgrading" remains when Qt removes it by name.
            q.finish();
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("upgrading"));
    });
    // Spins until the lock is held, so the upgrade begins while the other desk has it.
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool upgraded = schema::upgrade();
    // Read at once after upgrade returns, so it shows whether the lock had been given up by then.
    const bool waited = released;
    // The thread writes error, so it is joined before error is read.
    other.join();
    QCOMPARE(error, QString());
    QVERIFY(waited);
    QVERIFY(upgraded);
    QCOMPARE(schema::version(), 4);
    QCOMPARE(schema::problems(), QStringList());
}

// A database without any of the program's tables is no older house: every
// table is missing, the new ones too.
void TestData::emptyDatabaseMissesEveryTable()
{
    TestDb t;
    // Drops each table that schema::tableNames lists, leaving a database with none of the
    // program's tables.
    for (const QString &table : schema::tableNames())
        execSql(QStringLiteral("drop table ") + table);
    QStringList all;
    for (const QString &table : schema::tableNames())
        all << QStringLiteral("missing table ") + table;
    // With nothing of the program present, tableProblems reports every table, in the order of
    // tableNames, including those a later version adds.
    QCOMPARE(schema::tableProblems(), all);
}

// A house of version 2 moves with its rows; the target gets the card
// ledger and the deletion trail empty, and says so.
void TestData::olderHouseIsCopiedWithEmptyTrails()
{
    if (TestDb::onServer())
        QSKIP("the source is a file");
    TestDb t;
    openVisit(QStringLiteral("12"), 0, 5);
    makeVersionTwo();
    // The source file is closed so transfer::copy reads it without this connection open.
    db::close();
    QTemporaryDir to;
    // Both places are folders. The target is a fresh temporary folder that the copy fills with a
    // new database.
    const transfer::Result r = transfer::copy(transfer::Place::ofDir(t.dir()), transfer::Place::ofDir(to.path()));
    // No row differs between source and target; the missing tables show only in the notes.
    QVERIFY(r.differences().isEmpty());
    QVERIFY2(r.notes.contains(QStringLiteral("tbl_cardlog is not in the source (an older version) and stays empty")),
             qPrintable(r.notes.join(u'\n')));
    QVERIFY(r.notes.contains(QStringLiteral("tbl_deletelog is not in the source (an older version) and stays empty")));
    // openFile returns an empty result when the file opened, and the checks that follow run on the
    // copy.
    QVERIFY(db::openFile(QDir(to.path()).filePath(QStringLiteral("tepa.dll"))).isEmpty());
    QCOMPARE(schema::version(), 4);
    QCOMPARE(schema::problems(), QStringList());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_cardlog")), 0);
    db::close();
    // The source was only read.
    t.reopen();
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
}

void TestData::transactionRollsBackOnFailure()
{
    TestDb t;
    try {
        Transaction tx;
        openVisit(QStringLiteral("1"), 0, 5);
        // The text 'x' in the money column fails. The exception leaves the block before commit, so
        // the Transaction rolls back and the first visit goes too.
        execSql(QStringLiteral("insert into tbl_lib(cardno,libmoney) values('2','x')"));
        tx.commit();
        QFAIL("no error");
    } catch (const DbError &) {
    }
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 0);
    // The rollback leaves no transaction open.
    QCOMPARE(Transaction::depth(), 0);
    {
        Transaction tx;
        // Without a failure, commit keeps the row.
        openVisit(QStringLiteral("1"), 0, 5);
        tx.commit();
    }
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
}

void TestData::savepointSwallowsOnlyItsOwnFailure()
{
    TestDb t;
    {
        Transaction tx;
        openVisit(QStringLiteral("1"), 0, 5);
        // ignoringFailure runs the lambda under a savepoint and returns false when it throws. Only
        // the lambda's own statements are undone, and the outer transaction goes on.
        const bool ok = ignoringFailure([] {
            execSql(QStringLiteral("insert into tbl_output(ParamID,Outputs,OutputsTime) values(1,1,'2024-01-31 10:00:00')"));
            // inikc takes only numbers, so this fails after the tbl_output insert. The savepoint
            // takes the insert back with it.
            execSql(QStringLiteral("update tbl_param set inikc='many' where id=1"));
        });
        QVERIFY(!ok);
        // A lambda that succeeds returns true and keeps its change: inikc goes from its default 0
        // to -1.
        QVERIFY(ignoringFailure([] { execSql(QStringLiteral("update tbl_param set inikc=inikc-1 where id=1")); }));
        tx.commit();
    }
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_output")), 0);  // undone with its savepoint
    // Only the second lambda's change stays, so inikc reads -1.
    QCOMPARE(TestDb::scalar(QStringLiteral("select inikc from tbl_param where id=1")).toInt(), -1);
}

// A statement that fails inside an operation fails the operation: nothing
// of it stays. PostgreSQL refuses every later statement of the transaction;
// they report the failure that ended it, not the server's "current
// transaction is aborted".
void TestData::failedStatementEndsTheOperation()
{
    TestDb t;
    QString first;
    try {
        Transaction tx;
        openVisit(QStringLiteral("1"), 0, 5);
        try {
            // The failure is caught inside the transaction, so the code below runs with the
            // transaction still alive.
            execSql(QStringLiteral("insert into tbl_lib(cardno,libmoney) values('2','x')"));
            QFAIL("no error");
        } catch (const DbError &e) {
            first = e.text();
        }
        // On the server, each later statement of the transaction must throw with the same text as
        // the first failure, and the commit must throw as well.
        if (TestDb::onServer()) {
            try {
                openVisit(QStringLiteral("3"), 0, 5);
                QFAIL("a statement after the failure ran");
            } catch (const DbError &e) {
                QCOMPARE(e.text(), first);
            }
            QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
        }
    } catch (const DbError &) {
        QFAIL("the failure escaped");
    }
    QCOMPARE(Transaction::depth(), 0);
    // On the file, the block is left without a commit, so the Transaction rolls back. Either way
    // visit "1" is gone.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 0);
    // The connection works on.
    openVisit(QStringLiteral("4"), 0, 5);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
}

// The server's counterpart of SQLite rolling a transaction back by itself:
// the connection ends in the middle of an operation. A savepoint does not
// swallow that, nothing of the operation is stored, and every later
// statement of it reports the failure.
void TestData::lostConnectionEndsTheOperation()
{
    if (!TestDb::onServer())
        QSKIP("SQLite's own rollback is tried by test_fullfile and test_faults");
    TestDb t;
    // The backend id of the test's own connection, which the next step ends.
    const QString pid = TestDb::scalar(QStringLiteral("select pg_backend_pid()")).toString();
    try {
        Transaction tx;
        openVisit(QStringLiteral("1"), 0, 5);
        // The server ends the test connection's backend while the transaction is open.
        TestDb::serverExec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
        // The lost connection must pass through ignoringFailure as a DbError. Reaching QFAIL would
        // mean the savepoint had swallowed it.
        ignoringFailure([] { openVisit(QStringLiteral("2"), 0, 5); });
        QFAIL("the savepoint swallowed the lost connection");
    } catch (const DbError &) {
    }
    QCOMPARE(Transaction::depth(), 0);
    // The lost connection is replaced with a new one before counting. The open visit was never
    // committed.
    t.reopen();
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 0);
}

void TestData::longListsReadInChunks()
{
    TestDb t;
    {
        Transaction tx;
        // One transaction keeps the 3000 inserts together.
        for (int i = 0; i < 3000; ++i)
            TestDb::exec(QStringLiteral("insert into tbl_js(jsno,jsname,remark) values(:p1,'x','')"),
                         {{":p1", QString::number(i)}});
        tx.commit();
    }
    // Reads the first column of each remaining row until next() says there are no more.
    const auto readAll = [](RowStatement &st) {
        QStringList got;
        while (st.next())
            got << st.text(0);
        return got;
    };
    // Every row, in order, across chunks of growing size; twice over.
    {
        RowStatement all(QStringLiteral("select jsno from tbl_js order by ID"));
        for (int round = 0; round < 2; ++round) {
            // exec runs the statement again from its first row, so the second round must read all
            // 3000 rows once more.
            all.exec();
            const QStringList got = readAll(all);
            QCOMPARE(got.size(), 3000);
            QCOMPARE(got.first(), QStringLiteral("0"));
            QCOMPARE(got.at(2999), QStringLiteral("2999"));
        }
    }
    // A list half read while the desk writes: the list reads the house as
    // it was when it began, the next one as it is.
    {
        // jsno values starting with 1 are 1, 10 to 19, 100 to 199 and 1000 to 1999: 1 + 10 + 100 +
        // 1000 = 1111 rows.
        RowStatement half(QStringLiteral("select jsno from tbl_js where jsno like :p order by ID"));
        half.bind(":p", QStringLiteral("1%"));
        QVERIFY(half.next());
        // The delete comes after the first row has been read, while the list is still open.
        TestDb::exec(QStringLiteral("delete from tbl_js where jsno='1999'"));
        int n = 1;
        while (half.next())
            ++n;
        // The server's list keeps the rows as they were when it began, so it reads 1111. The
        // file's list no longer sees "1999", so it reads 1110.
        QCOMPARE(n, TestDb::onServer() ? 1111 : 1110);
    }
    // A list left open while the connection goes and comes back: the next
    // list reads as usual. (A file's statements must be let go of before
    // its connection closes: SQLite keeps a connection with a statement.)
    auto open = std::make_unique<RowStatement>(QStringLiteral("select jsno from tbl_js order by ID"));
    QVERIFY(open->next());
    // On a file the statement is released before the connection closes, as the comment above
    // requires.
    if (!TestDb::onServer())
        open.reset();
    db::close();
    // Letting go of it opens nothing (at the program's end the server may
    // be gone).
    open.reset();
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("ADOCon-reader")));
    t.reopen();
    RowStatement after(QStringLiteral("select count(*) from tbl_js"));
    QVERIFY(after.next());
    // Counts the rows after the earlier delete: 3000 - 1 = 2999.
    QCOMPARE(after.integer(0), 2999);
}

void TestData::schemaCheck()
{
    TestDb t;
    // The schema knows 18 tables, and a fresh test database has no problems.
    QCOMPARE(schema::tableNames().size(), 18);
    QCOMPARE(schema::problems(), QStringList());
    execSql(QStringLiteral("drop index ix_detail_keyid"));
    execSql(QStringLiteral("drop table tbl_qx"));
    // The dropped index and the dropped table each show up in problems under their own message.
    const QStringList p = schema::problems();
    QVERIFY(p.contains(QStringLiteral("missing index ix_detail_keyid")));
    QVERIFY(p.contains(QStringLiteral("missing table tbl_qx")));
}

void TestData::initialisationBacksUpAndEmptiesMovements()
{
    TestDb t;
    // The pinned time names the backup: 2026-03-04 05:06:07 gives tepa-20260304-050607 below.
    Clock::pin(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    // Rows go into movement tables and into master tables, so the test can show which ones the
    // initialisation empties.
    const qint64 v = openVisit(QStringLiteral("12"), 0, 5);
    TestDb::exec(QStringLiteral("insert into tbl_detail(cardno,domoney,dotime,keyid) values('12',5,'2026-03-04 05:00:00',:p1)"), {{":p1", v}});
    execSql(QStringLiteral("insert into tbl_js(jsno,jsname,remark) values('8','李娜','')"));
    execSql(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate) values('100001',50,0)"));
    execSql(QStringLiteral("insert into tbl_mycount(mycount,mydate,sex) values(1,'2026-03-04',0)"));
    // A server's backup goes to the program's folder; this test's is its own.
    if (TestDb::onServer())
        procedures::setBackupFolder(t.dir());

    // Runs the initialisation procedure by its name. It backs up first and then empties the
    // movement tables.
    procedures::call(QStringLiteral("sp_qrtepa_setlibini;1"));
    // The folder is reset at once, so the rest of the test does not depend on it.
    procedures::setBackupFolder(QString());

    for (const char *table : {"tbl_lib", "tbl_detail", "tbl_detail_back", "tbl_detail_hz", "tbl_lib_js",
                              "tbl_cardlib", "tbl_mycount", "tbl_input", "tbl_output"})
        QCOMPARE(TestDb::count(QLatin1String(table)), 0);
    // The technician, card, price and tbl_qx rows are kept. tbl_param and tbl_qx hold the one row
    // each that the test database starts with.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_js")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_qx")), 1);
    QCOMPARE(Transaction::depth(), 0);

    // The backup holds what was there: beside the file, marked; from the
    // server, a dump that pg_restore puts into a new database.
    const QString bak = QDir(t.dir()).filePath(TestDb::onServer() ? QStringLiteral("tepa-20260304-050607.dump")
                                                                  : QStringLiteral("tepa-20260304-050607.bak"));
    QCOMPARE(procedures::lastBackup(), bak);
    QVERIFY(QFile::exists(bak));
    // The live database is closed, so that the checks below read the backup.
    db::close();
    if (TestDb::onServer()) {
        // The dump is restored into a new server database with the same host, port and user, and
        // the connection moves to it.
        DatabaseSettings restored = t.settings();
        restored.Name = TestDb::newServerDatabase();
        QProcess restore;
        restore.start(QStringLiteral("pg_restore"), {QStringLiteral("-h"), restored.Host, QStringLiteral("-p"),
                                                      QString::number(restored.Port), QStringLiteral("-U"),
                                                      restored.User, QStringLiteral("-d"), restored.Name, bak});
        QVERIFY(restore.waitForFinished(60000));
        QVERIFY2(restore.exitCode() == 0, restore.readAllStandardError().constData());
        db::connect(restored);
    } else {
        QFile f(bak);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A file backup must start with the 16 bytes of filemark::marker().
        QCOMPARE(f.read(16), filemark::marker());
        f.close();
        // The backup opens as a database, which becomes the connection for the counts below.
        QVERIFY(db::openFile(bak).isEmpty());
    }
    // The counts from before the initialisation show that the backup holds the rows it emptied.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_detail")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_mycount")), 1);
}

void TestData::initialisationWithoutItsBackupEmptiesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("a folder that cannot be made") << "folder";
    QTest::newRow("a backup file that cannot be written") << "file";
    QTest::newRow("a pg_dump that fails") << "pg_dump";
}

// When the backup cannot be written the initialisation says so and empties
// nothing; once the backup can be written, the same call on the same
// connection does its work.
void TestData::initialisationWithoutItsBackupEmptiesNothing()
{
    QFETCH(QString, fault);
    // The pg_dump fault only applies to a server, since a file is backed up without pg_dump.
    if (fault == QLatin1String("pg_dump") && !TestDb::onServer())
        QSKIP("a file is backed up by SQLite itself");
    TestDb t;
    Clock::pin(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    const qint64 v = openVisit(QStringLiteral("12"), 0, 5);
    TestDb::exec(QStringLiteral("insert into tbl_detail(cardno,domoney,dotime,keyid) values('12',5,'2026-03-04 05:00:00',:p1)"), {{":p1", v}});
    const QDir dir(t.dir());
    const QString folder = dir.filePath(QStringLiteral("backups"));
    // The backups folder exists, so the checks at the end can list it.
    QVERIFY(dir.mkdir(QStringLiteral("backups")));
    const QString name = TestDb::onServer() ? QStringLiteral("tepa-20260304-050607.dump")
                                            : QStringLiteral("tepa-20260304-050607.bak");
    // The previous backup path is kept, to show that a failed call leaves lastBackup unchanged.
    const QString previous = procedures::lastBackup();
    if (fault == QLatin1String("folder")) {
        // Where the folder would be made stands a file.
        QFile blocking(dir.filePath(QStringLiteral("blocked")));
        QVERIFY(blocking.open(QIODevice::WriteOnly));
        blocking.close();
        procedures::setBackupFolder(dir.filePath(QStringLiteral("blocked/backups")));
    } else if (fault == QLatin1String("file")) {
        // Where the backup is written stands a folder.
        QVERIFY(QDir(folder).mkdir(name + QStringLiteral(".part")));
        procedures::setBackupFolder(folder);
    } else {
        // The script passes --version on to the real pg_dump, so the version probe succeeds. For a
        // dump it prints an error and exits with 1.
        const QString script = dir.filePath(QStringLiteral("pg_dump"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nif [ \"$1\" = --version ]; then pg_dump --version; exit; fi\n"
                "echo 'pg_dump: error: no room' >&2; exit 1\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
        qputenv("CALDERIS_PG_DUMP", script.toUtf8());
        procedures::setBackupFolder(folder);
    }

    try {
        procedures::call(QStringLiteral("sp_qrtepa_setlibini;1"));
        QFAIL("the initialisation emptied the tables without a backup");
    } catch (const DbError &e) {
        // The message must say that nothing was emptied.
        QVERIFY2(e.text().contains(QStringLiteral("nothing was emptied")), qPrintable(e.text()));
    }
    // The override goes before the retry, so the retry runs the real pg_dump.
    qunsetenv("CALDERIS_PG_DUMP");
    QCOMPARE(Transaction::depth(), 0);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_detail")), 1);
    QCOMPARE(procedures::lastBackup(), previous);
    // No file is left in the folder. The ".part" in the file case is a folder and does not show in
    // a Files listing.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());

    // Clears the folder, including that ".part" folder, so the retry can write its backup.
    QVERIFY(QDir(folder).removeRecursively() && dir.mkdir(QStringLiteral("backups")));
    procedures::setBackupFolder(folder);
    procedures::call(QStringLiteral("sp_qrtepa_setlibini;1"));
    procedures::setBackupFolder(QString());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 0);
    // After a good backup, lastBackup points to the new file, the only file in the folder.
    QCOMPARE(procedures::lastBackup(), QDir(folder).filePath(name));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
}

// On the server other desks keep working while pg_dump reads: their
// writes to the movements wait until the initialisation has emptied them,
// so that nothing lands between the backup and the emptying.
void TestData::initialisationLocksOutOtherDesksWhileBackingUp()
{
    if (!TestDb::onServer())
        QSKIP("one desk works on a file");
    TestDb t;
    openVisit(QStringLiteral("12"), 0, 5);
    const QDir dir(t.dir());
    // A pg_dump that lets another desk try to write first.
    const QString script = dir.filePath(QStringLiteral("pg_dump"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nif [ \"$1\" != --version ]; then\n"
                           "  psql -X -c \"set lock_timeout = '500ms'\" "
                           "-c \"insert into tbl_detail(cardno, domoney) values('13', 5)\" > '%1/desk' 2>&1\n"
                           "fi\nexec pg_dump \"$@\"\n")
                .arg(t.dir())
                .toUtf8());
    f.close();
    QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    qputenv("CALDERIS_PG_DUMP", script.toUtf8());
    procedures::setBackupFolder(t.dir());

    // The procedure runs the script as its pg_dump, so the other desk's insert is tried while the
    // backup is under way.
    procedures::call(QStringLiteral("sp_qrtepa_setlibini;1"));

    QFile desk(dir.filePath(QStringLiteral("desk")));
    QVERIFY(desk.open(QIODevice::ReadOnly));
    const QByteArray said = desk.readAll();
    // The other desk's insert timed out waiting for a lock, rather than landing between backup and
    // emptying.
    QVERIFY2(said.contains("lock timeout"), said.constData());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 0);
    // tbl_detail is empty, so neither the existing line nor the other desk's line survived the
    // emptying.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_detail")), 0);
    QVERIFY(QFile::exists(procedures::lastBackup()));
}

void TestData::deleteServiceRecord()
{
    TestDb t;
    // The visit's total is 5 + 30 + 30 = 65: a line of 5 and two services of 30.
    const qint64 v = openVisit(QStringLiteral("12"), 0, 5 + 30 + 30);
    // The same plate in section 1 gets a visit of its own, total 30, with a service at the same
    // time as the second one.
    const qint64 other = openVisit(QStringLiteral("12"), 1, 30);
    // Two equal services of technician 8 on the same visit, one on another visit.
    for (const char *time : {"2026-03-04 10:00:00", "2026-03-04 11:00:00"}) {
        TestDb::exec(QStringLiteral("insert into tbl_lib_js(jsno,cardno,domoney,dotime,flagdata,KEYID) values('8','12',30,:p1,'20260304',:p2)"),
                     {{":p1", time}, {":p2", v}});
        TestDb::exec(QStringLiteral("insert into tbl_detail(jsno,cardno,dotail,domoney,dotime,keyid) values('8','12','服务费',30,:p1,:p2)"),
                     {{":p1", time}, {":p2", v}});
        TestDb::exec(QStringLiteral("insert into tbl_detail_back(jsno,cardno,dotail,domoney,dotime,keyid) values('8','12','服务费',30,:p1,:p2)"),
                     {{":p1", time}, {":p2", v}});
    }
    TestDb::exec(QStringLiteral("insert into tbl_detail(jsno,cardno,dotail,domoney,dotime,keyid) values('','12','浴资',5,'2026-03-04 09:00:00',:p2)"),
                 {{":p2", v}});
    TestDb::exec(QStringLiteral("insert into tbl_detail(jsno,cardno,dotail,domoney,dotime,keyid) values('8','12','服务费',30,'2026-03-04 11:00:00',:p2)"),
                 {{":p2", other}});
    // The larger ID is the 11:00 service, so the call deletes the second of the two equal
    // services.
    const qint64 second = TestDb::scalar(QStringLiteral("select max(ID) from tbl_lib_js")).toLongLong();

    // The procedure takes the service row's ID and the visit's id as named parameters.
    procedures::call(QStringLiteral("sp_qrtepa_deletelibJS;1"), {{"@id", second}, {"@keyid", v}});

    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib_js")), 1);
    // Only the 11:00 service goes. The 10:00 one, equal in every other column, stays.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib_js"), QStringLiteral("dotime='2026-03-04 10:00:00'")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_detail"), QStringLiteral("keyid=%1").arg(v)), 2);
    // The visit's 11:00 detail line goes. Its line of 5 and its 10:00 service line stay, which
    // makes 2.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_detail"), QStringLiteral("keyid=%1 and dotime='2026-03-04 11:00:00'").arg(v)), 0);
    // The other visit's 11:00 line stays, because it belongs to a different keyid.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_detail"), QStringLiteral("keyid=%1").arg(other)), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_detail_back")), 1);
    // The visit's total falls by the deleted service's 30: 65 - 30 = 35. The other visit keeps its
    // 30.
    QCOMPARE(TestDb::scalar(QStringLiteral("select libmoney from tbl_lib where id=:p1"), {{":p1", v}}).toDouble(), 35.0);
    QCOMPARE(TestDb::scalar(QStringLiteral("select libmoney from tbl_lib where id=:p1"), {{":p1", other}}).toDouble(), 30.0);
}

void TestData::deleteServiceRecordOfClosedVisitKeepsTotal()
{
    TestDb t;
    // A visit with flag 1 is settled. Its service and detail line carry flag 1 as well.
    const qint64 v = openVisit(QStringLiteral("7"), 0, 30, 1);
    TestDb::exec(QStringLiteral("insert into tbl_lib_js(jsno,cardno,domoney,dotime,flagdata,KEYID,flag) values('8','7',30,'2026-03-04 10:00:00','20260304',:p1,1)"),
                 {{":p1", v}});
    TestDb::exec(QStringLiteral("insert into tbl_detail(jsno,cardno,dotail,domoney,dotime,keyid,flag) values('8','7','服务费',30,'2026-03-04 10:00:00',:p1,1)"),
                 {{":p1", v}});
    const qint64 id = TestDb::scalar(QStringLiteral("select ID from tbl_lib_js")).toLongLong();
    procedures::call(QStringLiteral("sp_qrtepa_deletelibJS;1"), {{"@id", id}, {"@keyid", v}});
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib_js")), 0);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_detail")), 0);
    // Both rows are deleted, but the settled visit's total stays at 30.
    QCOMPARE(TestDb::scalar(QStringLiteral("select libmoney from tbl_lib")).toDouble(), 30.0);
}

void TestData::unknownProcedureThrows()
{
    TestDb t;
    // An unknown procedure name throws.
    QVERIFY_THROWS_EXCEPTION(DbError, procedures::call(QStringLiteral("sp_nothing;1")));
    // A known procedure called without its @keyid parameter throws too.
    QVERIFY_THROWS_EXCEPTION(DbError, procedures::call(QStringLiteral("sp_qrtepa_deletelibJS;1"), {{"@id", 1}}));
}

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestData)
#include "test_data.moc"
