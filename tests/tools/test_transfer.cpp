// calderis-admin copy and backup, run as the real executable: a house moved
// between a file and the test server both ways, refused targets, a copy
// whose figures differ, failures in the middle, and backups put back. The
// server cases skip without a test server (scripts/pgserver.sh starts one).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "billing/merge_ops.h"
#include "billing/settlement_ops.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/settings.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/lookup_ops.h"
#include "masterdata/items_ops.h"
#include "tests/support/testdb.h"
#include "tests/tools/adminrun.h"

namespace {

const char *kNoServer = "no PostgreSQL test server (CALDERIS_PG_HOST is not set; scripts/pgserver.sh starts one)";
const QString kSecret = QStringLiteral("Copy-7-secret");

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

bool writeFile(const QString &path, const QByteArray &text, bool executable = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

QString dll(const QString &dir) { return QDir(dir).filePath(QStringLiteral("tepa.dll")); }

// The role the server houses of these tests belong to; it logs in with
// kSecret, which no output may show.
QString role()
{
    static QString name;
    if (name.isEmpty())
        name = TestDb::newServerRole(kSecret);
    return name;
}

DatabaseSettings serverSettings(const QString &database)
{
    DatabaseSettings s = *TestDb::server();
    s.Name = database;
    s.User = role();
    s.Password = kSecret;
    return s;
}

// A new, empty server database owned by the role, named in DIR/tepa.ini.
DatabaseSettings newServerHouse(const QString &dir)
{
    const QString name = TestDb::newServerDatabase();
    TestDb::serverExec(QStringLiteral("alter database %1 owner to %2").arg(name, role()));
    const DatabaseSettings s = serverSettings(name);
    writeFile(QDir(dir).filePath(QStringLiteral("tepa.ini")),
              QStringLiteral("[Database]\nDriver=QPSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\nPassword=%5\n")
                  .arg(s.Host)
                  .arg(s.Port)
                  .arg(s.Name, s.User, s.Password)
                  .toUtf8());
    return s;
}

// Opens DIR's house as the shared connection, as the program does.
void open(const QString &dir)
{
    const DatabaseSettings s = DatabaseSettings::read(QDir(dir).filePath(QStringLiteral("tepa.ini")));
    const QString e = s.isServer() ? db::openServer(s) : db::openFile(dll(dir));
    if (!e.isEmpty())
        throw DbError(e);
}

// The columns of TABLE in the open database, lower case, sorted.
QStringList columnsOf(const QString &table)
{
    Query c(dialect::tableColumns());
    c.bind(QStringLiteral(":p1"), table);
    QStringList names;
    while (c.next())
        names << c.text(QStringLiteral("name")).toLower();
    names.sort();
    return names;
}

// Every row of every table of the open house, one line each: amounts to
// the fen, times as stored, NULL as NULL. Equal dumps, equal houses.
QStringList dump()
{
    static const QStringList money{"libmoney", "domoney", "cardmoney", "paramprice", "serviceprice"};
    QStringList out;
    for (const QString &t : schema::tableNames()) {
        const QStringList cols = columnsOf(t);
        Query q(QStringLiteral("select %1 from %2 order by %3")
                    .arg(cols.join(u','), t, cols.contains(QLatin1String("id")) ? QStringLiteral("id") : cols.join(u',')));
        while (q.next()) {
            QStringList fields;
            for (const QString &c : cols)
                fields << c + u'=' +
                              (q.isNull(c) ? QStringLiteral("NULL")
                                           : money.contains(c) ? q.money(c).toString() : q.text(c));
            out << t + u' ' + fields.join(u' ');
        }
    }
    return out;
}

// The next key of TABLE in the open house, as the engine would hand it out.
qint64 nextKey(const QString &table)
{
    if (dialect::onServer())
        return TestDb::scalar(QStringLiteral("select nextval(pg_get_serial_sequence('%1','id'))").arg(table)).toLongLong();
    return TestDb::scalar(QStringLiteral("select seq from sqlite_sequence where name=:p1"), {{":p1", table}}).toLongLong() + 1;
}

// A house with every table filled by the program's own operations: odd
// amounts (0.1, 0.07, 99999.99), a merged bill, a card payment, stock
// issues and a receipt, an open visit, a deleted last visit (its key is
// not to be handed out again), a stored binary artefact and a text with
// quotes, a tab, a backslash and a line break.
void fillHouse(const QString &dir)
{
    QCOMPARE(admin({QStringLiteral("demo"), dir}).code, 0);
    open(dir);
    Clock::pin(QDateTime(QDate(2026, 3, 4), QTime(9, 30, 0)));
    QCOMPARE(items::addItem("21", "一角", Money::fromFen(10), QString(), 0), items::Check::Done);
    QCOMPARE(items::addItem("22", "七分", Money::fromFen(7), QString(), 0), items::Check::Done);
    QCOMPARE(items::addItem("23", "大额", Money::fromFen(9999999), QStringLiteral("O'Neil \"备注\""), 0),
             items::Check::Done);
    QCOMPARE(EnterItems(Section::Men, "12.21.22.23"), EntryResult::Done);
    QCOMPARE(EnterItems(Section::Men, "13.1.2.6"), EntryResult::Done);
    QCOMPARE(ReportService(Section::Men, "13.60.8"), EntryResult::Done);
    QCOMPARE(MergeInto(Section::Men, Section::Men, "12", "13"), 1);
    CloseVisit(OpenVisitRef(Section::Men, "12"));
    QCOMPARE(EnterItems(Section::Women, "7.21.22"), EntryResult::Done);
    QCOMPARE(PayByCard(OpenVisitRef(Section::Women, "7"), "100001"), CardPayment::Done);
    QCOMPARE(EnterItems(Section::Men, "14.3"), EntryResult::Done);
    QVERIFY(items::addReceipt(QString::number(ItemIdOfCode("1")), "24", QDate(2026, 3, 4), QStringLiteral("进货")));
    QCOMPARE(EnterItems(Section::Men, "15"), EntryResult::Done);
    const qint64 last = OpenVisitId(Section::Men, "15");
    for (const char *t : {"tbl_detail", "tbl_detail_back"})
        TestDb::exec(QStringLiteral("delete from %1 where keyid=:p1").arg(QLatin1String(t)), {{":p1", last}});
    TestDb::exec(QStringLiteral("delete from tbl_lib where ID=:p1"), {{":p1", last}});
    TestDb::exec(QStringLiteral("update tbl_card set cardmoney=:p1 where cardno='100005'"), {{":p1", 0.0999999999999996}});
    TestDb::exec(QStringLiteral("update tbl_card set havename=:p1 where cardno='100006'"),
                 {{":p1", QStringLiteral("a\tb\\c\nd 'q' \"名\"")}});
    Clock::unpin();
    QVERIFY(TestDb::count(QStringLiteral("tbl_detail_hz")) > 0);
    QVERIFY(TestDb::count(QStringLiteral("tbl_cardlib")) > 0);
    QVERIFY(TestDb::count(QStringLiteral("tbl_output")) > 0);
    QVERIFY(TestDb::count(QStringLiteral("tbl_lib_js")) > 0);
    db::close();
}

// What a refused or failed copy must leave as it was: DIR's files and, for
// a server, every table of the database with its rows.
QStringList stateOf(const QString &dir)
{
    QStringList state = entries(dir);
    for (const QString &f : state)
        if (QFileInfo(QDir(dir).filePath(f)).isFile())
            state << f + u' ' + QString::number(qHash(whole(QDir(dir).filePath(f))));
    const DatabaseSettings s = DatabaseSettings::read(QDir(dir).filePath(QStringLiteral("tepa.ini")));
    if (s.isServer()) {
        db::connect(s, db::OpenMode::Create);
        Query tables(QStringLiteral("select table_name from information_schema.tables "
                                    "where table_schema='public' order by 1"));
        QStringList names;
        while (tables.next())
            names << tables.text(QStringLiteral("table_name"));
        for (const QString &t : names)
            state << t + u' ' + QString::number(TestDb::count(t));
        db::close();
    }
    return state;
}

// The pg_dump the backup itself takes for the test server.
QString realPgDump()
{
    const int major = TestDb::serverValues(QStringLiteral("show server_version_num")).value(0).toInt() / 10000;
    const QString own = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(major);
    return QFileInfo(own).isExecutable() ? own : QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
}

// The sum of the cards' balances in DIR's house, as "5494.93".
QString cardSum(const QString &dir)
{
    open(dir);
    Money sum;
    Query q(QStringLiteral("select cardmoney from tbl_card"));
    while (q.next())
        sum += q.money(QStringLiteral("cardmoney"));
    db::close();
    return sum.toString();
}

bool noSecretIn(const Run &r) { return !r.out.contains(kSecret) && !r.err.contains(kSecret); }

}  // namespace

class TestTransfer : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        db::close();
        Clock::unpin();
    }

    void fileToFile();
    void fileToServerToFile();
    void refusesATargetThatHoldsAHouse_data();
    void refusesATargetThatHoldsAHouse();
    void differingFiguresRollTheCopyBack_data();
    void differingFiguresRollTheCopyBack();
    void failureLeavesNothing_data();
    void failureLeavesNothing();
    void fileBackupIntoAFolder();
    void serverBackupRestores();
    void serverBackupWithAnotherPgDump_data();
    void serverBackupWithAnotherPgDump();
};

// A file copied into a new file: the same rows, keys and key sequences, the
// copy marked and whole; the source and its folder as they were.
void TestTransfer::fileToFile()
{
    QTemporaryDir from, to;
    fillHouse(from.path());
    const QString cards = cardSum(from.path());
    const QByteArray source = whole(dll(from.path()));
    const Run r = admin({QStringLiteral("copy"), from.path(), to.path()});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("every figure is equal")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("tbl_card +sum\\(cardmoney\\) +%1 +%1\n").arg(cards))),
             qPrintable(r.out));
    QCOMPARE(whole(dll(from.path())), source);
    QCOMPARE(entries(from.path()), QStringList{"tepa.dll"});
    QCOMPARE(entries(to.path()), QStringList{"tepa.dll"});
    QCOMPARE(whole(dll(to.path())).left(16), filemark::marker());
    QCOMPARE(admin({QStringLiteral("check"), to.path()}).code, 0);

    open(from.path());
    const QStringList before = dump();
    const qint64 next = nextKey(QStringLiteral("tbl_lib"));
    db::close();
    open(to.path());
    QCOMPARE(dump(), before);
    QCOMPARE(nextKey(QStringLiteral("tbl_lib")), next);
    QVERIFY(next > TestDb::scalar(QStringLiteral("select max(ID)+1 from tbl_lib")).toLongLong());
    // The artefact arrives as the amount it stands for.
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardmoney from tbl_card where cardno='100005'")).toDouble(), 0.1);
}

// File to server and back: three equal dumps, the keys continuing after
// the deleted last visit on the server and in the file that comes back,
// the password nowhere in the output.
void TestTransfer::fileToServerToFile()
{
    if (!TestDb::server())
        QSKIP(kNoServer);
    QTemporaryDir file, server, back;
    fillHouse(file.path());
    newServerHouse(server.path());
    open(file.path());
    const QStringList original = dump();
    const qint64 next = nextKey(QStringLiteral("tbl_lib"));
    db::close();
    QVERIFY(original.join(u'\n').contains(QStringLiteral("domoney=99999.99")));
    QVERIFY(original.join(u'\n').contains(QStringLiteral("domoney=0.07")));
    QVERIFY(original.join(u'\n').contains(QStringLiteral("cardmoney=0.10")));

    const Run there = admin({QStringLiteral("copy"), file.path(), server.path()});
    QVERIFY2(there.code == 0, qPrintable(there.out + there.err));
    QVERIFY2(there.out.contains(QStringLiteral("every figure is equal")), qPrintable(there.out));
    const Run again = admin({QStringLiteral("copy"), server.path(), back.path()});
    QVERIFY2(again.code == 0, qPrintable(again.out + again.err));
    QVERIFY(noSecretIn(there) && noSecretIn(again));
    QCOMPARE(entries(file.path()), QStringList{"tepa.dll"});

    open(back.path());
    QCOMPARE(dump(), original);
    QCOMPARE(nextKey(QStringLiteral("tbl_lib")), next);
    db::close();
    open(server.path());
    QCOMPARE(dump(), original);
    QCOMPARE(admin({QStringLiteral("check"), server.path()}).code, 0);
    QCOMPARE(nextKey(QStringLiteral("tbl_lib")), next);
    // A new visit on the server takes the next key.
    QCOMPARE(EnterItems(Section::Men, "40"), EntryResult::Done);
    QCOMPARE(OpenVisitId(Section::Men, "40"), next + 1);
}

void TestTransfer::refusesATargetThatHoldsAHouse_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("said");
    QTest::newRow("a file made by init") << "init" << "holds a house already";
    QTest::newRow("another program's file") << "foreign" << "not a house of this program";
    QTest::newRow("a file of other bytes") << "bytes" << "not a house of this program";
    QTest::newRow("the source itself") << "source" << "the source itself";
    QTest::newRow("a server database made by init") << "server init" << "holds a house already";
    QTest::newRow("a server database with some of the tables") << "server some" << "but not all";
}

// Nothing is written to a target that holds anything of a house, nor beside it.
void TestTransfer::refusesATargetThatHoldsAHouse()
{
    QFETCH(QString, target);
    QFETCH(QString, said);
    if (target.startsWith(QLatin1String("server")) && !TestDb::server())
        QSKIP(kNoServer);
    QTemporaryDir from, to;
    QCOMPARE(admin({QStringLiteral("demo"), from.path()}).code, 0);
    QString dir = to.path();
    if (target == QLatin1String("init")) {
        QCOMPARE(admin({QStringLiteral("init"), dir}).code, 0);
    } else if (target == QLatin1String("foreign")) {
        db::open(dll(dir), db::OpenMode::Create);
        execSql(QStringLiteral("create table notes(id integer primary key, body text)"));
        execSql(QStringLiteral("insert into notes(body) values('keep me')"));
        db::close();
    } else if (target == QLatin1String("bytes")) {
        QVERIFY(writeFile(dll(dir), QByteArray(8192, 'x')));
    } else if (target == QLatin1String("source")) {
        dir = from.path();
    } else {
        const DatabaseSettings s = newServerHouse(dir);
        if (target == QLatin1String("server init")) {
            QCOMPARE(admin({QStringLiteral("init"), dir}).code, 0);
        } else {
            db::connect(s, db::OpenMode::Create);
            execSql(QStringLiteral("create table tbl_qx(password text)"));
            db::close();
        }
    }
    const QStringList before = stateOf(dir);
    const Run r = admin({QStringLiteral("copy"), from.path(), dir});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(said) && r.err.contains(QStringLiteral("nothing was written")), qPrintable(r.err));
    QVERIFY(noSecretIn(r));
    QCOMPARE(stateOf(dir), before);
}

void TestTransfer::differingFiguresRollTheCopyBack_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("into a file") << false;
    QTest::newRow("into a server database") << true;
}

// A target that changes an amount on the way (a trigger of its own): the
// figures differ, the copy says which, exits 1 and keeps nothing.
void TestTransfer::differingFiguresRollTheCopyBack()
{
    QFETCH(bool, server);
    if (server && !TestDb::server())
        QSKIP(kNoServer);
    QTemporaryDir from, to;
    fillHouse(from.path());
    if (server) {
        db::connect(newServerHouse(to.path()), db::OpenMode::Create);
        schema::create();
        execSql(QStringLiteral("create function tamper() returns trigger language plpgsql as $$ begin "
                               "if new.cardno = '100003' then new.cardmoney = new.cardmoney + 0.01; end if; "
                               "return new; end $$"));
        execSql(QStringLiteral("create trigger tamper before insert on tbl_card for each row execute function tamper()"));
    } else {
        db::open(dll(to.path()), db::OpenMode::Create);
        schema::create();
        execSql(QStringLiteral("create trigger tamper after insert on tbl_card when new.cardno='100003' begin "
                               "update tbl_card set cardmoney=cardmoney+0.01 where ID=new.ID; end"));
    }
    db::close();

    const QString cards = cardSum(from.path());
    const QString tampered = (Money::parse(cards).value() + Money::fromFen(1)).toString();
    const Run r = admin({QStringLiteral("copy"), from.path(), to.path()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains(QRegularExpression(
                 QStringLiteral("tbl_card +sum\\(cardmoney\\) +%1 +%2  DIFFERS").arg(cards, tampered))),
             qPrintable(r.out));
    QVERIFY2(r.err.contains(QStringLiteral("tbl_card sum(cardmoney) (source %1, target %2)").arg(cards, tampered)) &&
                 r.err.contains(QStringLiteral("nothing was kept")),
             qPrintable(r.err));
    QCOMPARE(r.out.count(QStringLiteral("DIFFERS")), 1);
    QVERIFY(!r.out.contains(QStringLiteral("every figure is equal")));
    open(to.path());
    for (const QString &t : schema::tableNames())
        QCOMPARE(TestDb::count(t), 0);
}

void TestTransfer::failureLeavesNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("said");
    QTest::newRow("a source without one of the tables") << "no table" << false << "no table tbl_qx";
    // An older file whose guest counts were not unique per day and section
    // fails at the twelfth table, in the middle of the copy.
    QTest::newRow("two counts of one day, into a new file") << "two counts" << false << "tbl_mycount";
    QTest::newRow("two counts of one day, into a server database") << "two counts" << true << "tbl_mycount";
    // SQLite's check of a time's shape lets 30 February pass; the server
    // does not.
    QTest::newRow("a time the server refuses") << "30 February" << true << "2026-02-30 10:00:00";
}

// A copy that fails keeps nothing: a new file is removed, a server database
// is left without tables, the source is as it was.
void TestTransfer::failureLeavesNothing()
{
    QFETCH(QString, source);
    QFETCH(bool, server);
    QFETCH(QString, said);
    if (server && !TestDb::server())
        QSKIP(kNoServer);
    QTemporaryDir from, to;
    fillHouse(from.path());
    open(from.path());
    if (source == QLatin1String("no table")) {
        execSql(QStringLiteral("drop table tbl_qx"));
    } else if (source == QLatin1String("two counts")) {
        execSql(QStringLiteral("drop table tbl_mycount"));
        execSql(QStringLiteral("create table tbl_mycount(mydate text, sex integer, mycount integer)"));
        execSql(QStringLiteral("insert into tbl_mycount values('2026-03-04',0,3),('2026-03-04',0,1)"));
    } else {
        execSql(QStringLiteral("insert into tbl_lib(cardno,sex,libflag,libmoney,libtime) "
                               "values('12',0,0,5,'2026-02-30 10:00:00')"));
    }
    db::close();
    if (server)
        newServerHouse(to.path());
    const QStringList before = stateOf(to.path());
    const QByteArray sourceBytes = whole(dll(from.path()));

    const Run r = admin({QStringLiteral("copy"), from.path(), to.path()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(noSecretIn(r));
    QCOMPARE(stateOf(to.path()), before);
    QCOMPARE(whole(dll(from.path())), sourceBytes);
    QCOMPARE(entries(from.path()), QStringList{"tepa.dll"});
}

// A file backed up into a folder: a marked file named with the time.
void TestTransfer::fileBackupIntoAFolder()
{
    QTemporaryDir dir, folder;
    fillHouse(dir.path());
    open(dir.path());
    const QStringList house = dump();
    db::close();
    const Run r = admin({QStringLiteral("backup"), dir.path(), folder.path()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList files = entries(folder.path());
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^tepa-\\d{8}-\\d{6}\\.bak$")).match(files.first()).hasMatch(),
             qPrintable(files.first()));
    const QString bak = QDir(folder.path()).filePath(files.first());
    QCOMPARE(whole(bak).left(16), filemark::marker());
    QVERIFY(db::openFile(bak).isEmpty());
    QCOMPARE(dump(), house);
}

// The server's backup goes back with pg_restore into a new, empty database
// and gives the same house, its keys continuing alike; the password
// reaches pg_dump through its environment only.
void TestTransfer::serverBackupRestores()
{
    if (!TestDb::server())
        QSKIP(kNoServer);
    QTemporaryDir file, server, folder, tools;
    fillHouse(file.path());
    newServerHouse(server.path());
    QCOMPARE(admin({QStringLiteral("copy"), file.path(), server.path()}).code, 0);

    // A pg_dump that notes what it was given and runs the real one.
    const QString real = realPgDump();
    QVERIFY(!real.isEmpty());
    const QString spy = QDir(tools.path()).filePath(QStringLiteral("pg_dump"));
    QVERIFY(writeFile(spy,
                      QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1/args'\n"
                                     "[ \"$PGPASSWORD\" = '%2' ] && echo yes >> '%1/password'\nexec '%3' \"$@\"\n")
                          .arg(tools.path(), kSecret, real)
                          .toUtf8(),
                      true));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALDERIS_PG_DUMP"), spy);
    const Run r = admin({QStringLiteral("backup"), server.path(), folder.path()}, QString(), env);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(noSecretIn(r));
    QVERIFY(r.out.contains(QStringLiteral("pg_restore -d NAME")));
    QVERIFY(!whole(QDir(tools.path()).filePath(QStringLiteral("args"))).contains(kSecret.toUtf8()));
    QCOMPARE(whole(QDir(tools.path()).filePath(QStringLiteral("password"))), QByteArray("yes\n"));
    const QStringList files = entries(folder.path());
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^tepa-\\d{8}-\\d{6}\\.dump$")).match(files.first()).hasMatch(),
             qPrintable(files.first()));
    const QString dumpFile = QDir(folder.path()).filePath(files.first());
    // Never over an existing file.
    const Run twice = admin({QStringLiteral("backup"), server.path(), dumpFile});
    QCOMPARE(twice.code, 1);
    QVERIFY(twice.err.contains(QStringLiteral("exists already")));

    const QString fresh = TestDb::newServerDatabase();
    TestDb::serverExec(QStringLiteral("alter database %1 owner to %2").arg(fresh, role()));
    QProcess restore;
    QProcessEnvironment restoreEnv = QProcessEnvironment::systemEnvironment();
    const DatabaseSettings s = serverSettings(fresh);
    restoreEnv.insert(QStringLiteral("PGHOST"), s.Host);
    restoreEnv.insert(QStringLiteral("PGPORT"), QString::number(s.Port));
    restoreEnv.insert(QStringLiteral("PGUSER"), s.User);
    restoreEnv.insert(QStringLiteral("PGPASSWORD"), s.Password);
    restore.setProcessEnvironment(restoreEnv);
    restore.start(QStandardPaths::findExecutable(QStringLiteral("pg_restore")), {QStringLiteral("-d"), fresh, dumpFile});
    QVERIFY(restore.waitForFinished(60000));
    QVERIFY2(restore.exitCode() == 0, restore.readAllStandardError().constData());

    open(server.path());
    const QStringList house = dump();
    const qint64 next = nextKey(QStringLiteral("tbl_lib"));
    db::close();
    QCOMPARE(db::openServer(s), QString());
    QCOMPARE(dump(), house);
    QCOMPARE(nextKey(QStringLiteral("tbl_lib")), next);
    QCOMPARE(schema::problems(), QStringList());
}

void TestTransfer::serverBackupWithAnotherPgDump_data()
{
    QTest::addColumn<int>("versionOffset");  // against the server's major version
    QTest::addColumn<bool>("runs");          // the script goes on to run the real pg_dump
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    QTest::newRow("an older pg_dump") << -1 << true << 1 << "cannot back up the server";
    QTest::newRow("a newer pg_dump") << 1 << true << 0 << "note:";
    QTest::newRow("a pg_dump that fails") << 0 << false << 1 << "connection refused by the spy";
}

// The version of pg_dump against the server's is said before anything is
// written: an older one is refused, a newer one is used with a note on how
// to restore. A pg_dump that fails leaves no file.
void TestTransfer::serverBackupWithAnotherPgDump()
{
    QFETCH(int, versionOffset);
    QFETCH(bool, runs);
    QFETCH(int, code);
    QFETCH(QString, said);
    if (!TestDb::server())
        QSKIP(kNoServer);
    QTemporaryDir server, folder, tools;
    newServerHouse(server.path());
    QCOMPARE(admin({QStringLiteral("init"), server.path()}).code, 0);
    const int major = TestDb::serverValues(QStringLiteral("show server_version_num")).value(0).toInt() / 10000;
    const int version = major + versionOffset;
    const QString script = QDir(tools.path()).filePath(QStringLiteral("pg_dump"));
    QVERIFY(writeFile(script,
                      QStringLiteral("#!/bin/sh\nif [ \"$1\" = --version ]; then echo 'pg_dump (PostgreSQL) %1.3'; exit 0; fi\n%2\n")
                          .arg(version)
                          .arg(runs ? QStringLiteral("exec '%1' \"$@\"").arg(realPgDump())
                                    : QStringLiteral("echo 'pg_dump: error: connection refused by the spy' >&2; exit 1"))
                          .toUtf8(),
                      true));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CALDERIS_PG_DUMP"), script);
    const Run r = admin({QStringLiteral("backup"), server.path(), folder.path()}, QString(), env);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    if (versionOffset != 0) {
        QVERIFY2(r.err.contains(QStringLiteral("PostgreSQL %1").arg(version)) &&
                     r.err.contains(QStringLiteral("PostgreSQL %1").arg(major)),
                 qPrintable(r.err));
    }
    if (versionOffset > 0)
        QVERIFY2(r.err.contains(QStringLiteral("pg_restore %1 or newer").arg(version)), qPrintable(r.err));
    QCOMPARE(entries(folder.path()).size(), code == 0 ? 1 : 0);
    QVERIFY(noSecretIn(r));
}

QTEST_GUILESS_MAIN(TestTransfer)
#include "test_transfer.moc"
