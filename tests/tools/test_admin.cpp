// calderis-admin, run as the real executable on temporary directories.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "data/database.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/settings.h"
#include "tests/support/testdb.h"
#include "tests/tools/adminrun.h"

namespace {

// Every file under DIR, its folders included.
QStringList filesUnder(const QString &dir)
{
    QStringList files;
    // The iterator walks every subfolder but returns only file paths, hidden and system files
    // included, so a folder that holds nothing adds no entry; commandLine relies on this when it
    // makes folders and then expects an empty list.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

}  // namespace

class TestAdmin : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test function, passed or failed, so the shared connection a
    // test opened with db::openFile or db::openServer is closed before the next test opens its
    // own.
    void cleanup() { db::close(); }

    void initMakesAMarkedDatabase();
    void initRefusesAnExistingFile();
    void demoFillsEveryWindow();
    void addCards();
    void addCardsRefusesExistingNumbersWholly();
    void addCardsFollowsTheConfiguredLength();
    void backupIsMarkedAndOpens();
    void checkFindsProblems();
    void exportWritesTheListOrSaysWhyNot();
    void serverHouse();
    // Supplies one row per bad command line; QtTest runs badArguments once for each row.
    void badArguments_data();
    void badArguments();
    // Each row gives the arguments, folders to make first, the expected exit code and a text the
    // output must hold; commandLine runs once per row.
    void commandLine_data();
    void commandLine();
};

void TestAdmin::initMakesAMarkedDatabase()
{
    QTemporaryDir dir;
    // init takes the target folder and creates tepa.dll in it.
    const Run r = admin({QStringLiteral("init"), dir.path()});
    QCOMPARE(r.code, 0);
    const QString path = QDir(dir.path()).filePath(QStringLiteral("tepa.dll"));
    // The first 16 bytes of a database file made by the program must be filemark::marker().
    QCOMPARE(whole(path).left(16), filemark::marker());
    // db::openFile returns an empty string on success; the opened file becomes the shared
    // connection that TestDb, Query and execSql read from afterwards.
    QVERIFY(db::openFile(path).isEmpty());
    // init seeds tbl_qx with a single password; scalar reads the first row's value.
    QCOMPARE(TestDb::scalar(QStringLiteral("select password from tbl_qx")).toString(), QStringLiteral("531864"));
    // The seeded item is found by its code 5xz; the next checks cover its name, a price of 5.0 and
    // Ifkc 0.
    Query item(QStringLiteral("Select * from tbl_param where paramno=:p"));
    item.bind(QStringLiteral(":p"), QStringLiteral("5xz"));
    QVERIFY(item.first());
    QCOMPARE(item.text(QStringLiteral("ParamName")), QStringLiteral("浴资"));
    QCOMPARE(item.number(QStringLiteral("ParamPrice")), 5.0);
    QCOMPARE(item.integer(QStringLiteral("Ifkc")), 0);
    // A fresh init holds just that one item and no cards at all.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param")), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card")), 0);
}

void TestAdmin::initRefusesAnExistingFile()
{
    QTemporaryDir dir;
    QCOMPARE(admin({QStringLiteral("init"), dir.path()}).code, 0);
    const QString path = QDir(dir.path()).filePath(QStringLiteral("tepa.dll"));
    // The file's bytes after the first init, so that each refused run can be shown to have left it
    // untouched.
    const QByteArray before = whole(path);
    // Both init and demo must refuse a folder that already has tepa.dll, with a message containing
    // "exists"; qPrintable shows stderr if the check fails.
    for (const char *cmd : {"init", "demo"}) {
        const Run r = admin({QLatin1String(cmd), dir.path()});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("exists")), qPrintable(r.err));
    }
    QCOMPARE(whole(path), before);
}

void TestAdmin::demoFillsEveryWindow()
{
    QTemporaryDir dir;
    QCOMPARE(admin({QStringLiteral("demo"), dir.path()}).code, 0);
    QVERIFY(db::openFile(QDir(dir.path()).filePath(QStringLiteral("tepa.dll"))).isEmpty());
    // demo puts at least two items in each Ifkc group, 1 and 0.
    QVERIFY(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("Ifkc=1")) >= 2);
    QVERIFY(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("Ifkc=0")) >= 2);
    QVERIFY(TestDb::count(QStringLiteral("tbl_service")) >= 2);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_js")), 5);
    // Twenty cards numbered 100001 to 100020, all with a positive balance and cardstate 0, and no
    // rows yet in tbl_lib.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card")), 20);
    QCOMPARE(TestDb::scalar(QStringLiteral("select min(cardno) from tbl_card")).toString(), QStringLiteral("100001"));
    QCOMPARE(TestDb::scalar(QStringLiteral("select max(cardno) from tbl_card")).toString(), QStringLiteral("100020"));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card"), QStringLiteral("cardmoney>0 and cardstate=0")), 20);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 0);
}

void TestAdmin::addCards()
{
    QTemporaryDir dir;
    QCOMPARE(admin({QStringLiteral("init"), dir.path()}).code, 0);
    // Arguments are DIR, first card number, count and balance: 200001, 3 and 150 give cards
    // 200001, 200002 and 200003 at 150 each.
    QCOMPARE(admin({QStringLiteral("add-cards"), dir.path(), QStringLiteral("200001"), QStringLiteral("3"),
                    QStringLiteral("150")})
                 .code,
             0);
    // Starting at 7 with count 2 gives 000007 and 000008: without a configured length, numbers are
    // padded to six digits, as the expected list shows.
    QCOMPARE(admin({QStringLiteral("add-cards"), dir.path(), QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("0")})
                 .code,
             0);
    QVERIFY(db::openFile(QDir(dir.path()).filePath(QStringLiteral("tepa.dll"))).isEmpty());
    Query q(QStringLiteral("select cardno, cardmoney, cardstate from tbl_card order by cardno"));
    QStringList got;
    // Each row becomes cardno/balance/state; QString::number(150.0) prints "150" and 0.0 prints
    // "0".
    while (q.next())
        got << q.text(QStringLiteral("cardno")) + u'/' + QString::number(q.number(QStringLiteral("cardmoney"))) + u'/' +
                   q.text(QStringLiteral("cardstate"));
    // cardno is compared as text, so the padded 000007 sorts before 200001.
    QCOMPARE(got, (QStringList{"000007/0/0", "000008/0/0", "200001/150/0", "200002/150/0", "200003/150/0"}));
}

void TestAdmin::addCardsRefusesExistingNumbersWholly()
{
    QTemporaryDir dir;
    QCOMPARE(admin({QStringLiteral("demo"), dir.path()}).code, 0);
    // Start 100018 with count 5 asks for 100018 to 100022; the first three already exist in the
    // demo house.
    const Run r = admin({QStringLiteral("add-cards"), dir.path(), QStringLiteral("100018"), QStringLiteral("5"),
                         QStringLiteral("50")});
    QVERIFY(r.code != 0);
    // The error must name the clashing number 100018.
    QVERIFY2(r.err.contains(QStringLiteral("100018")), qPrintable(r.err));
    QVERIFY(db::openFile(QDir(dir.path()).filePath(QStringLiteral("tepa.dll"))).isEmpty());
    // Still 20 cards: 100021 and 100022 were not added either, so one clash refuses the whole
    // batch.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card")), 20);
}

void TestAdmin::addCardsFollowsTheConfiguredLength()
{
    QTemporaryDir dir;
    // tepa.ini is written before init, setting CardNoLength=8 in the [Station] section.
    QFile ini(QDir(dir.path()).filePath(QStringLiteral("tepa.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Station]\nCardNoLength=8\n");
    ini.close();
    QCOMPARE(admin({QStringLiteral("init"), dir.path()}).code, 0);
    // Card 5 becomes 00000008-wide, that is "00000005", padded to the configured eight digits.
    QCOMPARE(admin({QStringLiteral("add-cards"), dir.path(), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("9")})
                 .code,
             0);
    // Start 99999999 with count 2 would need 100000000, nine digits, so the run fails.
    QVERIFY(admin({QStringLiteral("add-cards"), dir.path(), QStringLiteral("99999999"), QStringLiteral("2"),
                   QStringLiteral("9")})
                .code != 0);
    QVERIFY(db::openFile(QDir(dir.path()).filePath(QStringLiteral("tepa.dll"))).isEmpty());
    // group_concat returns only 00000005, showing the failed run added no card.
    QCOMPARE(TestDb::scalar(QStringLiteral("select group_concat(cardno) from tbl_card")).toString(),
             QStringLiteral("00000005"));
}

void TestAdmin::backupIsMarkedAndOpens()
{
    // The backup goes into a separate temporary folder, away from the house's own folder.
    QTemporaryDir dir, other;
    QCOMPARE(admin({QStringLiteral("demo"), dir.path()}).code, 0);
    const QString bak = other.filePath(QStringLiteral("copy.bak"));
    // backup takes DIR and the target FILE; the file made must carry the marker.
    QCOMPARE(admin({QStringLiteral("backup"), dir.path(), bak}).code, 0);
    QCOMPARE(whole(bak).left(16), filemark::marker());
    QVERIFY(admin({QStringLiteral("backup"), dir.path(), bak}).code != 0);  // never overwrites
    // Opening the backup as a database and finding the demo's 20 cards shows it holds the whole
    // house.
    QVERIFY(db::openFile(bak).isEmpty());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card")), 20);
}

void TestAdmin::checkFindsProblems()
{
    QTemporaryDir dir;
    QCOMPARE(admin({QStringLiteral("demo"), dir.path()}).code, 0);
    Run r = admin({QStringLiteral("check"), dir.path()});
    QCOMPARE(r.code, 0);
    // A sound house makes check exit 0 and print "ok" on stdout.
    QVERIFY(r.out.contains(QStringLiteral("ok")));
    // The test process opens the file, drops a table and closes the connection before check runs,
    // so the program reads the changed file.
    QVERIFY(db::openFile(QDir(dir.path()).filePath(QStringLiteral("tepa.dll"))).isEmpty());
    execSql(QStringLiteral("drop table tbl_cardlib"));
    db::close();
    r = admin({QStringLiteral("check"), dir.path()});
    QVERIFY(r.code != 0);
    // check reports problems on stdout, one per finding, and exits non-zero.
    QVERIFY2(r.out.contains(QStringLiteral("missing table tbl_cardlib")), qPrintable(r.out));
    QTemporaryDir empty;
    // A folder with no database in it also fails check.
    QVERIFY(admin({QStringLiteral("check"), empty.path()}).code != 0);
}

void TestAdmin::exportWritesTheListOrSaysWhyNot()
{
    QTemporaryDir dir, out;
    QCOMPARE(admin({QStringLiteral("demo"), dir.path()}).code, 0);
    const QString file = out.filePath(QStringLiteral("cards.csv"));
    // An older file already sits at the target path; a successful export replaces it, and the
    // later checks read the new content.
    QFile older(file);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("an older export");
    older.close();
    Run r = admin({QStringLiteral("export"), QStringLiteral("cards"), dir.path(), file});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The program reports 19 rows; with the header line and every line ended by CRLF, the file
    // then holds 20 line ends.
    QCOMPARE(r.out, QStringLiteral("exported 19 rows to %1\n").arg(file));
    const QByteArray csv = whole(file);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF\xE8\xB4\xB5\xE5\xAE\xBE\xE5\x8D\xA1\xE5\x8F\xB7,"));  // BOM, 贵宾卡号
    QCOMPARE(csv.count("\r\n"), 20);
    // A card row gives number, name, phone and balance, with the balance printed to two decimals.
    QVERIFY(csv.contains(QStringLiteral("\r\n100001,赵敏,13910000000,100.00\r\n").toUtf8()));

    // Each failure says why, exits 1 and leaves no file.
    const QString none = out.filePath(QStringLiteral("none.csv"));
    // Each case pairs an export command line with a text its stderr must contain: an unknown item
    // code, a folder that cannot be written, and a source folder that does not exist.
    const struct {
        QStringList args;
        QString said;
    } failures[] = {
        {{"export", "stockout", dir.path(), "--from", "2024-05-01", "--to", "2024-05-31", "--item", "99", none},
         QStringLiteral("99")},
        {{"export", "cards", dir.path(), out.filePath(QStringLiteral("no/folder/x.csv"))},
         QStringLiteral("cannot write")},
        {{"export", "cards", out.filePath(QStringLiteral("nothing")), none}, QStringLiteral("nothing")},
    };
    for (const auto &f : failures) {
        r = admin(f.args);
        // Exactly 1, the code for a failure during the work, not 2 as for a malformed command line
        // in commandLine.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("calderis-admin: ")) && r.err.contains(f.said), qPrintable(r.err));
    }
    // Only cards.csv is left in the output folder: none.csv was never created and no other file
    // was left behind.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"cards.csv"});
}

// A tepa.ini naming a server database: init fills it once, demo and
// add-cards write there, check reads it, backup writes a dump elsewhere,
// and the program starts on it. The password shows nowhere.
void TestAdmin::serverHouse()
{
    // TestDb::server() gives no settings when no test server is configured, and the whole test is
    // skipped.
    if (!TestDb::server())
        QSKIP("no PostgreSQL test server (CALDERIS_PG_HOST is not set; scripts/pgserver.sh starts one)");
    const QString secret = QStringLiteral("Adm-9-secret");
    // A new role logging in with the secret, given createdb; the settings copied from the test
    // server then switch to that role.
    const QString role = TestDb::newServerRole(secret);
    TestDb::serverExec(QStringLiteral("alter role %1 createdb").arg(role));
    DatabaseSettings s = *TestDb::server();
    s.User = role;
    s.Password = secret;
    QTemporaryDir dir, demo, missing;
    // Writes a tepa.ini in WHERE whose [Database] section names the QPSQL driver, the test server
    // and database NAME, with the role and its password.
    const auto writeIni = [&](const QString &where, const QString &name) {
        QFile ini(QDir(where).filePath(QStringLiteral("tepa.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Database]\nDriver=QPSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\nPassword=%5\n")
                      .arg(s.Host).arg(s.Port).arg(name, s.User, s.Password).toUtf8());
    };
    // Two new databases, handed over to the role so the program, logging in as that role, can
    // create its tables there.
    const QString house = TestDb::newServerDatabase(), demoHouse = TestDb::newServerDatabase();
    for (const QString &name : {house, demoHouse})
        TestDb::serverExec(QStringLiteral("alter database %1 owner to %2").arg(name, role));
    writeIni(dir.path(), house);
    writeIni(demo.path(), demoHouse);
    // A database name with _gone appended, which does not exist on the server.
    writeIni(missing.path(), house + QStringLiteral("_gone"));

    // Every run is kept so that the final loop can check that no output anywhere showed the
    // password.
    QList<Run> runs;
    runs << admin({QStringLiteral("init"), dir.path()});
    QCOMPARE(runs.last().code, 0);
    runs << admin({QStringLiteral("init"), dir.path()});  // once only
    // Exit code 1 and a message containing "already" when the server database is already set up.
    QCOMPARE(runs.last().code, 1);
    QVERIFY2(runs.last().err.contains(QStringLiteral("already")), qPrintable(runs.last().err));
    // A fractional balance, 50.5, read back from the server later in this test.
    runs << admin({QStringLiteral("add-cards"), dir.path(), QStringLiteral("200001"), QStringLiteral("3"),
                   QStringLiteral("50.5")});
    QCOMPARE(runs.last().code, 0);
    runs << admin({QStringLiteral("check"), dir.path()});
    QCOMPARE(runs.last().code, 0);
    runs << admin({QStringLiteral("demo"), demo.path()});
    QCOMPARE(runs.last().code, 0);
    QTemporaryDir backups;
    // Given a folder, the server backup writes exactly one file into it.
    runs << admin({QStringLiteral("backup"), dir.path(), backups.path()});
    QCOMPARE(runs.last().code, 0);
    QCOMPARE(QDir(backups.path()).entryList(QDir::Files).size(), 1);
    // init and check both fail with 1 against the database that does not exist.
    for (const char *cmd : {"init", "check"}) {
        runs << admin({QLatin1String(cmd), missing.path()});
        QCOMPARE(runs.last().code, 1);
    }
    for (const Run &r : runs)
        QVERIFY2(!r.out.contains(secret) && !r.err.contains(secret), qPrintable(r.out + r.err));
    // Nothing beyond tepa.ini appears in the house's folder; the dump went to the backups folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tepa.ini")});

    s.Name = house;
    // The test process connects as the role; openServer returns an empty string on success.
    QCOMPARE(db::openServer(s), QString());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card")), 3);
    // The three added cards carry the 50.5 balance given on the command line.
    QCOMPARE(TestDb::scalar(QStringLiteral("select cardmoney from tbl_card where cardno='200002'")).toDouble(), 50.5);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_param"), QStringLiteral("ParamNO='5xz'")), 1);
    // The index is dropped and the connection closed, so check must report it on stdout and exit
    // 1.
    execSql(QStringLiteral("drop index ix_card_no"));
    db::close();
    runs << admin({QStringLiteral("check"), dir.path()});
    QCOMPARE(runs.last().code, 1);
    QVERIFY2(runs.last().out.contains(QStringLiteral("missing index ix_card_no")), qPrintable(runs.last().out));
    s.Name = demoHouse;
    // The demo house on the server has the same 20 cards and 5 tbl_js rows as a demo file.
    QCOMPARE(db::openServer(s), QString());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_card")), 20);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_js")), 5);
}

void TestAdmin::badArguments_data()
{
    // DIR in an argument is replaced by the test's temporary folder before the run.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"frobnicate", "."};
    QTest::newRow("init without dir") << QStringList{"init"};
    QTest::newRow("init into a missing dir") << QStringList{"init", "/nonexistent/dir"};
    // add-cards needs a balance after the count, so four arguments are too few.
    QTest::newRow("add-cards short") << QStringList{"add-cards", "DIR", "100001", "3"};
    QTest::newRow("add-cards letters") << QStringList{"add-cards", "DIR", "10a001", "3", "50"};
    QTest::newRow("add-cards zero count") << QStringList{"add-cards", "DIR", "100001", "0", "50"};
    QTest::newRow("add-cards negative balance") << QStringList{"add-cards", "DIR", "100001", "2", "-5"};
    QTest::newRow("backup without file") << QStringList{"backup", "DIR"};
}

// Each rejected command must exit non-zero, say something on stderr and leave the house file byte
// for byte as init made it.
void TestAdmin::badArguments()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    QCOMPARE(admin({QStringLiteral("init"), dir.path()}).code, 0);
    const QByteArray before = whole(QDir(dir.path()).filePath(QStringLiteral("tepa.dll")));
    // replaceInStrings also replaces DIR where it is only part of an argument.
    args.replaceInStrings(QStringLiteral("DIR"), dir.path());
    const Run r = admin(args);
    QVERIFY(r.code != 0);
    QVERIFY(!r.err.isEmpty());
    QCOMPARE(whole(QDir(dir.path()).filePath(QStringLiteral("tepa.dll"))), before);
}

void TestAdmin::commandLine_data()
{
    // Run in an empty working directory holding FOLDERS; "." is that directory.
    QTest::addColumn<QStringList>("args");
    // Folders made in the working directory first, so an option can also be the name of an
    // existing folder.
    QTest::addColumn<QStringList>("folders");
    // 0 for success, 2 for a malformed command line.
    QTest::addColumn<int>("code");
    // On stdout when the code is 0; else on the first line of stderr, which
    // says what is wrong before the usage follows.
    QTest::addColumn<QString>("said");

    const QString usage = QStringLiteral("usage:");
    QTest::newRow("--help") << QStringList{"--help"} << QStringList{} << 0 << usage;
    QTest::newRow("-h") << QStringList{"-h"} << QStringList{} << 0 << usage;
    QTest::newRow("--version") << QStringList{"--version"} << QStringList{} << 0 << QStringLiteral("calderis-admin ");
    // With a folder named --help present, "init --help" still prints the usage and exits 0 rather
    // than creating a house in that folder.
    QTest::newRow("init --help") << QStringList{"init", "--help"} << QStringList{"--help"} << 0 << usage;
    QTest::newRow("demo . -h") << QStringList{"demo", ".", "-h"} << QStringList{} << 0 << usage;
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << QStringList{} << 2 << QStringLiteral("frobnicate");
    QTest::newRow("unknown option after init") << QStringList{"init", ".", "--force"} << QStringList{} << 2
                                               << QStringLiteral("force");
    // Likewise a folder named --frobnicate does not make check take it as DIR; it is an unknown
    // option, exit 2.
    QTest::newRow("unknown option as check's DIR") << QStringList{"check", "--frobnicate"}
                                                   << QStringList{"--frobnicate"} << 2 << QStringLiteral("frobnicate");
    QTest::newRow("unknown command") << QStringList{"frobnicate", "."} << QStringList{} << 2
                                     << QStringLiteral("frobnicate");
    QTest::newRow("demo without DIR") << QStringList{"demo"} << QStringList{} << 2 << QStringLiteral("DIR");
    QTest::newRow("backup without FILE") << QStringList{"backup", "."} << QStringList{} << 2
                                         << QStringLiteral("FILE");
    QTest::newRow("copy without TO_DIR") << QStringList{"copy", "."} << QStringList{} << 2
                                         << QStringLiteral("copy needs FROM_DIR TO_DIR");
    QTest::newRow("init with an extra argument") << QStringList{"init", ".", "more"} << QStringList{} << 2
                                                 << QStringLiteral("more");
    QTest::newRow("add-cards with an extra argument")
        << QStringList{"add-cards", ".", "100001", "3", "50", "7"} << QStringList{} << 2 << QStringLiteral("7");
    // A valid period, May 2024, reused by the rows that need one.
    const QStringList may{"--from", "2024-05-01", "--to", "2024-05-31"};
    QTest::newRow("export of an unknown report") << QStringList{"export", "sales", ".", "x.csv"} << QStringList{} << 2
                                                 << QStringLiteral("no report named sales");
    QTest::newRow("export without a period") << QStringList{"export", "consumption", ".", "x.csv"} << QStringList{}
                                             << 2 << QStringLiteral("--from DATE and --to DATE");
    QTest::newRow("export without --to") << QStringList{"export", "history", ".", "--from", "2024-05-01", "x.csv"}
                                         << QStringList{} << 2 << QStringLiteral("--to DATE");
    // 30 February 2024 does not exist, so the date is refused and named in the message.
    QTest::newRow("export with a day that is not")
        << QStringList{"export", "history", ".", "--from", "2024-02-30", "--to", "2024-03-01", "x.csv"}
        << QStringList{} << 2 << QStringLiteral("2024-02-30");
    QTest::newRow("export with a day in another form")
        << QStringList{"export", "history", ".", "--from", "2024-05-01", "--to", "31.05.2024", "x.csv"}
        << QStringList{} << 2 << QStringLiteral("31.05.2024");
    QTest::newRow("export of a period turned round")
        << QStringList{"export", "consumption", ".", "--from", "2024-05-31", "--to", "2024-05-01", "x.csv"}
        << QStringList{} << 2 << QStringLiteral("before it starts");
    QTest::newRow("export technician without --technician")
        << QStringList{"export", "technician", "."} + may + QStringList{"x.csv"} << QStringList{} << 2
        << QStringLiteral("--technician N");
    QTest::newRow("export stockout without --item") << QStringList{"export", "stockout", "."} + may + QStringList{"x.csv"}
                                                    << QStringList{} << 2 << QStringLiteral("--item CODE");
    QTest::newRow("export of cards over a period") << QStringList{"export", "cards", "."} + may + QStringList{"x.csv"}
                                                   << QStringList{} << 2 << QStringLiteral("no period");
    QTest::newRow("export with another report's option")
        << QStringList{"export", "consumption", "."} + may + QStringList{"--item", "3", "x.csv"} << QStringList{} << 2
        << QStringLiteral("takes no option --item");
    // --from as the last argument has no value after it.
    QTest::newRow("export with --from last") << QStringList{"export", "consumption", ".", "x.csv", "--from"}
                                             << QStringList{} << 2 << QStringLiteral("from");
    QTest::newRow("export without FILE") << QStringList{"export", "cards", "."} << QStringList{} << 2
                                         << QStringLiteral("REPORT DIR FILE");
    QTest::newRow("init with an option of export") << QStringList{"init", ".", "--to", "2024-05-31"} << QStringList{}
                                                   << 2 << QStringLiteral("init takes no option --to");
}

void TestAdmin::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, folders);
    QFETCH(int, code);
    QFETCH(QString, said);
    QTemporaryDir work;
    // Each listed folder is made inside the working directory before the run.
    for (const QString &f : folders)
        QVERIFY(QDir(work.path()).mkdir(f));
    // The working directory is the temporary folder, so "." in the arguments names it.
    const Run r = admin(args, work.path());
    QCOMPARE(r.code, code);
    if (code == 0) {
        QVERIFY2(r.out.contains(said), qPrintable(r.out));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    } else {
        // section(u'\n', 0, 0) takes the first line of stderr, the one that must say what is
        // wrong; the usage follows later.
        const QString first = r.err.section(u'\n', 0, 0);
        QVERIFY2(first.startsWith(QStringLiteral("calderis-admin: ")) && first.contains(said), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("usage:")), qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    }
    // No file anywhere under the working directory, inside the made folders too: help, version and
    // every refused command line write nothing.
    QCOMPARE(filesUnder(work.path()), QStringList{});
}

// Builds main without a GUI application object and runs every private slot of TestAdmin.
QTEST_GUILESS_MAIN(TestAdmin)
#include "test_admin.moc"
