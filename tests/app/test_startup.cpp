// Start-up: station settings from tepa.ini and the preparation and opening
// of tepa.dll, on real files in a temporary program directory; tepa.dll and
// its -wal: the file alone is current soon after the last entry, the -wal is
// emptied when the program ends, and a file that its -wal makes whole (a
// checkpoint stopped before it extended the file) opens with every row.
//
// Then what a crash, a copy or a locked-down folder leaves beside the
// program: the -wal of a killed run, a -wal beside a checkpoint that was cut
// short, a -wal from another copy of the file, a tepa.dll, -wal or program
// folder the program cannot write. Each bad file ends one of two ways: the
// program opens with every committed row (integrity_check ok, and the next
// entry is stored), or it shows "连接数据库失败,请重新配置数据库信息！" and
// leaves tepa.dll and its -wal byte for byte as they were.
//
//   test_startup --startup DIR   the program's start-up on DIR in a process of
//                                its own (as user nobody when started by root,
//                                who could write any file): prints each box
//                                on stdout; exits 1 when the start-up fails,
//                                as the program does, 0 when it opened and
//                                stored an entry, 4 when it opened but could
//                                not store one.
//   test_startup --server-startup DIR   the same as the user who runs the
//                                test, for a tepa.ini that names a server.
//
// Last, a tepa.ini whose [Database] section names a PostgreSQL database on
// the test server (CALDERIS_PG_HOST; skipped without one): a server that
// cannot be reached, a wrong password, a missing database and one without
// the program's tables each end the start with the same box, create nothing
// on the server, and the password shows nowhere.

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <limits>

#include <sqlite3.h>

#include "app/startup.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/settings.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/frmmain.h"
#include "tests/support/testdb.h"
#include "ui/msgbox.h"

namespace {

const QString kFailure = QStringLiteral("连接数据库失败,请重新配置数据库信息！");
constexpr int kPageSize = 4096;
// Sizes of table rows beside plain counts of bytes or pages.
constexpr int kOnePage = -1, kHalf = -2, kAllButLastPage = -3;
constexpr uid_t kNobody = 65534;

QByteArray head(const QString &path, int n = 16)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}

QByteArray whole(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A database made by the program's schema code in DIR/tepa.dll, closed.
void makeDatabase(const QString &dir)
{
    db::open(QDir(dir).filePath(QStringLiteral("tepa.dll")), db::OpenMode::Create);
    schema::create();
    schema::addStarterRows();
    db::close();
}

// The number of rows SQL counts in a copy of FILE alone (no -wal), read with
// the plain sqlite3 library after the signature is written back into the
// copy, as the README tells an owner to do; -1 when it cannot be read.
qint64 countInCopyOfFileAlone(const QString &file, const QString &sql)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    QByteArray bytes = whole(file);
    bytes.replace(0, 16, filemark::signature());
    writeFile(copy, bytes);
    sqlite3 *db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// Runs SQL on PATH with the plain sqlite3 library, as another program
// would; BEFORECLOSE runs while that connection is still open.
bool plainSql(const QString &path, const char *sql, const std::function<void()> &beforeClose = {})
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (beforeClose)
        beforeClose();
    sqlite3_close(db);
    return ok;
}

// Another program's SQLite database: a table of its own, rollback journal.
QByteArray foreignDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.db"));
    plainSql(path, "create table customers(id integer primary key, name text);"
                   "insert into customers(name) values('Ada'),('Grace');");
    return whole(path);
}

QString fileIn(const QString &dir, const char *suffix = "")
{
    return QDir(dir).filePath(QStringLiteral("tepa.dll") + QLatin1String(suffix));
}

// Opens a visit on each plate of SECTION through the front desk's entry.
void enter(Section section, const QStringList &plates)
{
    for (const QString &p : plates)
        QCOMPARE(EnterItems(section, p), EntryResult::Done);
}

// The program started on a new tepa.dll in DIR, with visits opened on the
// men's PLATES; still running.
void runningWith(const QString &dir, const QStringList &plates)
{
    makeDatabase(dir);
    QCOMPARE(prepareAndConnectQuietly(dir), QString());
    enter(Section::Men, plates);
}

QStringList plates(int first, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(first + i);
    return out;
}

// Long lines on visit 1: enough of them to add pages to the file.
void addBulk(int rows, QChar fill)
{
    for (int i = 0; i < rows; ++i)
        TestDb::exec(QStringLiteral("insert into tbl_detail(keyid,cardno,dotail,domoney) values(1,'1',:p1,5)"),
                     {{":p1", QString(400, fill)}});
}

// The open visits as "sex:plate", in the order they were opened.
QStringList visits()
{
    QStringList out;
    Query q(QStringLiteral("select sex, cardno from tbl_lib order by ID"));
    while (q.next())
        out << q.at(0).toString() + u':' + q.at(1).toString();
    return out;
}

QStringList expectedVisits(const QString &sex, const QStringList &plateList)
{
    QStringList out;
    for (const QString &p : plateList)
        out << sex + u':' + p;
    return out;
}

QStringList integrity()
{
    QStringList out;
    Query q(QStringLiteral("PRAGMA integrity_check"));
    while (q.next())
        out << q.at(0).toString();
    return out;
}

// What a process killed now leaves on disk: tepa.dll and its -wal (and,
// with SHM, its -shm) as they are, copied from FROM into TO.
void copyAsKilled(const QString &from, const QString &to, bool shm = false)
{
    for (const char *suffix : {"", "-wal", "-shm"}) {
        if (!shm && std::strcmp(suffix, "-shm") == 0)
            continue;
        QFile::remove(fileIn(to, suffix));
        if (QFileInfo::exists(fileIn(from, suffix)))
            writeFile(fileIn(to, suffix), whole(fileIn(from, suffix)));
    }
}

// The start-up on DIR must open the file whole with the EXPECTED visits
// (and LINES lines unless negative) and store the next entry; the -wal is
// empty or gone after the program closes.
void opensWhole(const QString &dir, const QStringList &expected, qint64 lines)
{
    Msg::ScriptedAnswerer ans;
    QVERIFY(PrepareAndConnect(dir));
    QVERIFY(ans.boxes().isEmpty());
    QCOMPARE(visits(), expected);
    if (lines >= 0)
        QCOMPARE(TestDb::count(QStringLiteral("tbl_detail")), lines);
    QCOMPARE(integrity(), QStringList{QStringLiteral("ok")});
    QCOMPARE(EnterItems(Section::Women, QStringLiteral("200")), EntryResult::Done);
    db::close();
    QVERIFY(QFileInfo(fileIn(dir, "-wal")).size() == 0);
    QCOMPARE(whole(fileIn(dir)).left(16), filemark::marker());
}

// The start-up on DIR must show the failure box and leave the file and the
// -wal as they were, and no other file behind.
void refused(const QString &dir, const QByteArray &file, const QByteArray &wal)
{
    const QStringList files = QDir(dir).entryList(QDir::Files);
    Msg::ScriptedAnswerer ans;
    QVERIFY(!PrepareAndConnect(dir));
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).text, kFailure);
    QVERIFY(!db::isOpen());
    QCOMPARE(whole(fileIn(dir)), file);
    QCOMPARE(whole(fileIn(dir, "-wal")), wal);
    QCOMPARE(QDir(dir).entryList(QDir::Files), files);
}

// ---------------------------------------------------------------------------
// The start-up in a process of its own

int runStartup(const QString &dir, bool asNobody = true)
{
    // Root writes any file whatever its mode: the check needs an ordinary user.
    if (asNobody && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        fprintf(stderr, "cannot become nobody: %s\n", strerror(errno));
        return 3;
    }
    Msg::ScriptedAnswerer ans;
    const bool opened = PrepareAndConnect(dir);
    for (const Msg::Record &box : ans.boxes())
        fprintf(stdout, "box: %s\n", box.text.toUtf8().constData());
    if (!opened)
        return 1;
    EntryResult entry = EntryResult::BadEntry;
    try {
        entry = EnterItems(Section::Men, QStringLiteral("7"));
    } catch (const DbError &e) {
        fprintf(stdout, "entry failed: %s\n", qPrintable(e.text()));
    }
    db::close();
    return entry == EntryResult::Done ? 0 : 4;
}

struct Child {
    int exitCode = -1;
    QString out;
};

Child startInChild(const QString &dir, const char *mode = "--startup")
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QLatin1String(mode), dir});
    Child c;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        c.out = QStringLiteral("the child crashed or hung: ") + QString::fromUtf8(p.readAllStandardError());
        return c;
    }
    c.exitCode = p.exitCode();
    c.out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return c;
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        db::close();
        Clock::unpin();
    }

    void settings_data();
    void settings();
    void settingsFromGbkFile();

    void missingFileFailsAndCreatesNothing();
    void failureShowsTheConnectionMessage();
    void brokenFilesStayByteForByte_data();
    void brokenFilesStayByteForByte();
    void neverMarkedFileOpensAndIsMarked();
    void leftoverTempDbIsDeleted();
    void markerStaysOnDiskWhileWriting();
    void worksOnTheProgramDirectoryFromAnyWorkingDirectory();

    // tepa.dll and its -wal
    void theFileAloneHoldsTheEntryAfterATick();
    void checkpointsOnlyAfterWritesAndOutsideTransactions();
    void closingEmptiesTheWal();
    void fileAndWal_data();
    void fileAndWal();

    // What a crash, a copy or a locked-down folder leaves beside the program
    void leftoverWalOfAKilledRun_data();
    void leftoverWalOfAKilledRun();
    void walBesideACheckpointCutShort_data();
    void walBesideACheckpointCutShort();
    void walOfAnotherCopy_data();
    void walOfAnotherCopy();
    void unwritableFileOrFolder_data();
    void unwritableFileOrFolder();

    // A PostgreSQL server named in tepa.ini
    void serverDatabase_data();
    void serverDatabase();
    void serverFailureEndsTheProgram();
};

void TestStartup::settings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("iniPrice");
    QTest::addColumn<QString>("rootParam");
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<int>("cardNoLength");
    QTest::addColumn<int>("ifManage");
    QTest::addColumn<int>("ifShowIni");
    QTest::addColumn<int>("upWarn");
    const QString svc = QStringLiteral("服务费");
    QTest::newRow("no file") << QByteArray() << 5 << "5xz" << svc << 6 << 0 << 1 << 10;
    QTest::newRow("all keys") << QByteArray("[Station]\nIniPrice=8\nRootParam=1mp\nServiceName=Tip\nCardNoLength=8\n"
                                            "IfManage=1\nIfShowIni=0\nUpWarn=3\n")
                              << 8 << "1mp" << "Tip" << 8 << 1 << 0 << 3;
    QTest::newRow("not a whole number") << QByteArray("[Station]\nIniPrice=abc\nUpWarn=2.5\nCardNoLength=\n")
                                        << 5 << "5xz" << svc << 6 << 0 << 1 << 10;
    QTest::newRow("names in any case") << QByteArray("[STATION]\r\ninipRICE = 12 \r\nifmanage=1\r\n")
                                       << 12 << "5xz" << svc << 6 << 1 << 1 << 10;
    QTest::newRow("other sections ignored")
        << QByteArray("[Other]\nIniPrice=99\n[Station]\nUpWarn=4\n[More]\nUpWarn=7\n") << 5 << "5xz" << svc << 6 << 0 << 1 << 4;
    QTest::newRow("first of two equal keys") << QByteArray("[Station]\nIniPrice=6\nIniPrice=9\n")
                                             << 6 << "5xz" << svc << 6 << 0 << 1 << 10;
}

void TestStartup::settings()
{
    QFETCH(QByteArray, ini);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tepa.ini"));
    if (!ini.isEmpty())
        writeFile(path, ini);
    const StationSettings s = StationSettings::read(path);
    QTEST(s.IniPrice, "iniPrice");
    QTEST(s.RootParam, "rootParam");
    QTEST(s.ServiceName, "serviceName");
    QTEST(s.CardNoLength, "cardNoLength");
    QTEST(s.IfManage, "ifManage");
    QTEST(s.IfShowIni, "ifShowIni");
    QTEST(s.UpWarn, "upWarn");
}

void TestStartup::settingsFromGbkFile()
{
    QTemporaryDir dir;
    QStringEncoder gbk("GBK");
    QVERIFY(gbk.isValid());
    const QByteArray bytes = gbk.encode(QStringLiteral("[Station]\r\nServiceName=按摩费\r\nRootParam=门票\r\n"));
    QVERIFY(bytes != QStringLiteral("[Station]\r\nServiceName=按摩费\r\nRootParam=门票\r\n").toUtf8());
    writeFile(dir.filePath(QStringLiteral("tepa.ini")), bytes);
    const StationSettings s = StationSettings::read(dir.filePath(QStringLiteral("tepa.ini")));
    QCOMPARE(s.ServiceName, QStringLiteral("按摩费"));
    QCOMPARE(s.RootParam, QStringLiteral("门票"));
}

void TestStartup::missingFileFailsAndCreatesNothing()
{
    QTemporaryDir dir;
    QVERIFY(!prepareAndConnectQuietly(dir.path()).isEmpty());
    QVERIFY(!db::isOpen());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestStartup::failureShowsTheConnectionMessage()
{
    QTemporaryDir dir;
    Msg::ScriptedAnswerer ans;
    QVERIFY(!PrepareAndConnect(dir.path()));
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).text, kFailure);
    QCOMPARE(ans.boxes().at(0).title, QStringLiteral("系统错误:"));
    QCOMPARE(ans.boxes().at(0).flags, 48);
}

void TestStartup::brokenFilesStayByteForByte_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("size");  // bytes kept, or random bytes written
    QTest::newRow("missing") << "missing" << 0;
    QTest::newRow("empty") << "empty" << 0;
    QTest::newRow("text") << "text" << 0;
    QTest::newRow("garbage after a valid header") << "garbage" << 0;
    QTest::newRow("another program's database") << "foreign" << 0;
    QTest::newRow("marked, without our tables") << "foreign-marked" << 0;
    QTest::newRow("page 1 whole, noise after it") << "noise-after-page-1" << 0;
    for (const char *header : {"marked", "plain"}) {
        const QString kind = QStringLiteral("truncated-%1").arg(QLatin1String(header));
        const auto row = [&](const char *what, int size) {
            QTest::addRow("truncated to %s, %s", what, header) << kind << size;
        };
        row("10 bytes", 10);
        row("50 bytes", 50);
        row("100 bytes", 100);
        row("1000 bytes", 1000);
        row("one page", kOnePage);
        row("half the file", kHalf);
        row("all but the last page", kAllButLastPage);
    }
    for (int size : {1, 100, 4096, 3 * 4096 + 17, 65536}) {
        QTest::addRow("%d random bytes", size) << "random" << size;
        QTest::addRow("the marker and %d random bytes", size) << "random-marked" << size;
    }
}

void TestStartup::brokenFilesStayByteForByte()
{
    QFETCH(QString, kind);
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tepa.dll"));
    makeDatabase(dir.path());
    QByteArray bytes = whole(path);
    QCOMPARE(bytes.left(16), filemark::marker());
    QVERIFY(bytes.size() >= 4 * kPageSize);
    const int keep = size == kOnePage ? kPageSize
                   : size == kHalf    ? bytes.size() / 2
                   : size == kAllButLastPage ? bytes.size() - kPageSize
                                            : size;
    // Seeded by the size: the same bytes on every run.
    QByteArray noise(size, Qt::Uninitialized);
    QRandomGenerator rng{quint32(size)};
    for (char &c : noise)
        c = char(rng.bounded(256));
    if (kind == QLatin1String("missing") || kind == QLatin1String("empty"))
        bytes.clear();
    else if (kind == QLatin1String("text"))
        bytes = "[Station]\nthis is not a database\n";
    else if (kind == QLatin1String("truncated-marked"))
        bytes.truncate(keep);
    else if (kind == QLatin1String("truncated-plain"))
        bytes = (filemark::signature() + bytes.mid(16)).left(keep);
    else if (kind == QLatin1String("random"))
        bytes = noise;
    else if (kind == QLatin1String("random-marked"))
        bytes = filemark::marker() + noise;
    else if (kind == QLatin1String("noise-after-page-1"))
        bytes = bytes.left(kPageSize) + QByteArray(bytes.size() - kPageSize, '\x5a');
    else if (kind == QLatin1String("foreign"))
        bytes = foreignDatabase();
    else if (kind == QLatin1String("foreign-marked"))
        bytes = filemark::marker() + foreignDatabase().mid(16);
    else  // a plain header followed by noise where the schema should be
        bytes = filemark::signature() + bytes.mid(16, 84) + QByteArray(bytes.size() - 100, '\x5a');
    if (kind == QLatin1String("missing"))
        QVERIFY(QFile::remove(path));
    else
        writeFile(path, bytes);

    Msg::ScriptedAnswerer ans;
    QVERIFY(!PrepareAndConnect(dir.path()));
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).text, kFailure);
    QVERIFY(!db::isOpen());
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    if (kind == QLatin1String("missing")) {
        QCOMPARE(left, QStringList());
        return;
    }
    QCOMPARE(QCryptographicHash::hash(whole(path), QCryptographicHash::Sha256),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    QCOMPARE(whole(path), bytes);
    QCOMPARE(left, QStringList{QStringLiteral("tepa.dll")});
}

void TestStartup::neverMarkedFileOpensAndIsMarked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tepa.dll"));
    makeDatabase(dir.path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.write(filemark::signature());
    f.close();
    QCOMPARE(head(path), filemark::signature());

    QCOMPARE(prepareAndConnectQuietly(dir.path()), QString());
    QCOMPARE(head(path), filemark::marker());
    QCOMPARE(TestDb::scalar(QStringLiteral("select ParamName from tbl_param where paramno='5xz'")).toString(),
             QStringLiteral("浴资"));
}

void TestStartup::leftoverTempDbIsDeleted()
{
    QTemporaryDir dir;
    makeDatabase(dir.path());
    writeFile(dir.filePath(QStringLiteral("temp.db")), "left over");
    QCOMPARE(prepareAndConnectQuietly(dir.path()), QString());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("temp.db"))));
}

void TestStartup::markerStaysOnDiskWhileWriting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tepa.dll"));
    makeDatabase(dir.path());
    QCOMPARE(prepareAndConnectQuietly(dir.path()), QString());
    QCOMPARE(head(path), filemark::marker());
    {
        Transaction tx;
        // Open visits on 2000 plates (one each: a plate is open once).
        for (int i = 0; i < 2000; ++i)
            TestDb::exec(QStringLiteral("insert into tbl_lib(cardno,libmoney,libflag,sex) values(:p1,5,0,0)"),
                         {{":p1", QString::number(i)}});
        tx.commit();
    }
    // Pages move from the log into the file, page 1 among them.
    execSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QCOMPARE(head(path), filemark::marker());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 2000);
    execSql(QStringLiteral("insert into tbl_qx(password) values('x')"));
    db::close();
    QCOMPARE(head(path), filemark::marker());
    // And it opens again.
    QCOMPARE(prepareAndConnectQuietly(dir.path()), QString());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_qx")), 2);
}

void TestStartup::worksOnTheProgramDirectoryFromAnyWorkingDirectory()
{
    QTemporaryDir program, elsewhere;
    makeDatabase(program.path());
    makeDatabase(elsewhere.path());
    db::open(QDir(elsewhere.path()).filePath(QStringLiteral("tepa.dll")));
    execSql(QStringLiteral("insert into tbl_qx(password) values('elsewhere')"));
    db::close();
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    const QString error = prepareAndConnectQuietly(program.path());
    QDir::setCurrent(before);
    QCOMPARE(error, QString());
    QCOMPARE(db::path(), QDir(program.path()).filePath(QStringLiteral("tepa.dll")));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_qx")), 1);
}

void TestStartup::theFileAloneHoldsTheEntryAfterATick()
{
    Clock::pin(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)));
    TestDb db;
    Msg::ScriptedAnswerer ans;
    TFrmMain w;
    w.Timer1->stop();
    w.Timer1Timer();
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("12")), EntryResult::Done);
    const QString visits = QStringLiteral("select count(*) from tbl_lib where cardno='12'");
    w.Timer1Timer();
    QCOMPARE(countInCopyOfFileAlone(db.file(), visits), 1);
    QCOMPARE(countInCopyOfFileAlone(db.file(), QStringLiteral("select count(*) from tbl_detail_back")), 1);
    QVERIFY(ans.records.isEmpty());
}

void TestStartup::checkpointsOnlyAfterWritesAndOutsideTransactions()
{
    TestDb db;
    QVERIFY(db::checkpointIfWritten());   // the schema and the starter rows
    QVERIFY(!db::checkpointIfWritten());  // nothing written since
    TestDb::exec(QStringLiteral("insert into tbl_js(jsno,jsname) values('8','李娜')"));
    {
        Transaction tx;
        QVERIFY(!db::checkpointIfWritten());  // never inside an operation
        tx.commit();
    }
    QVERIFY(db::checkpointIfWritten());
    QVERIFY(!db::checkpointIfWritten());  // once for the same writes
    QCOMPARE(countInCopyOfFileAlone(db.file(), QStringLiteral("select count(*) from tbl_js")), 1);
}

void TestStartup::closingEmptiesTheWal()
{
    TestDb db;
    const QString wal = db.file() + QStringLiteral("-wal");
    TestDb::exec(QStringLiteral("insert into tbl_js(jsno,jsname) values('8','李娜')"));
    QVERIFY(QFileInfo(wal).size() > 0);
    db::close();
    QVERIFY(!QFileInfo::exists(wal) || QFileInfo(wal).size() == 0);
    QCOMPARE(countInCopyOfFileAlone(db.file(), QStringLiteral("select count(*) from tbl_js")), 1);
}

void TestStartup::fileAndWal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::newRow("the -wal supplies the missing pages") << "completes" << true;
    QTest::newRow("no -wal: truncated") << "no wal" << false;
    QTest::newRow("empty -wal: truncated") << "empty wal" << false;
    QTest::newRow("the -wal lacks pages the file lost") << "short" << false;
    QTest::newRow("a -wal with a damaged header: truncated") << "damaged" << false;
}

void TestStartup::fileAndWal()
{
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    // A database whose last commits sit in the -wal; then the same database
    // checkpointed: its page 1 counts the new pages.
    QTemporaryDir made;
    const QString path = made.filePath(QStringLiteral("tepa.dll"));
    db::open(path, db::OpenMode::Create);
    schema::create();
    schema::addStarterRows();
    execSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 oldSize = QFileInfo(path).size();
    const int rows = 40;
    for (int i = 0; i < rows; ++i)
        TestDb::exec(QStringLiteral("insert into tbl_detail(keyid,cardno,dotail,domoney) values(1,'12',:p1,5)"),
                     {{":p1", QString(400, QChar(u'a' + i % 26))}});
    const QByteArray wal = whole(path + QStringLiteral("-wal"));
    execSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    db::close();
    const QByteArray full = whole(path);
    QVERIFY(full.size() > oldSize + 4 * 4096);

    // The pair a checkpoint leaves when it is stopped after page 1: the file
    // as long as before, its header counting the new pages.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tepa.dll"));
    const QString walFile = file + QStringLiteral("-wal");
    QByteArray mainBytes = full.left(oldSize);
    QByteArray walBytes = wal;
    if (kind == QLatin1String("short"))
        mainBytes = full.left(4096);  // pages the -wal never held are gone too
    else if (kind == QLatin1String("empty wal"))
        walBytes.clear();
    else if (kind == QLatin1String("damaged"))
        walBytes[16] = char(walBytes.at(16) ^ 0x55);  // its header no longer matches its checksum
    writeFile(file, mainBytes);
    if (kind != QLatin1String("no wal"))
        writeFile(walFile, walBytes);
    QCOMPARE(filemark::inspect(file) == filemark::Header::Truncated, !opens);

    // calderis-admin check sees the same as the start-up, on a copy.
    QTemporaryDir adminDir;
    writeFile(adminDir.filePath(QStringLiteral("tepa.dll")), mainBytes);
    if (kind != QLatin1String("no wal"))
        writeFile(adminDir.filePath(QStringLiteral("tepa.dll-wal")), walBytes);
    QProcess admin;
    admin.start(QStringLiteral(CALDERIS_ADMIN), {QStringLiteral("check"), adminDir.path()});
    QVERIFY(admin.waitForFinished(60000));
    QCOMPARE(admin.exitCode() == 0, opens);

    const QString error = prepareAndConnectQuietly(dir.path());
    if (!opens) {
        QVERIFY(!error.isEmpty());
        QVERIFY(!db::isOpen());
        QCOMPARE(whole(file), mainBytes);
        QCOMPARE(QFileInfo::exists(walFile), kind != QLatin1String("no wal"));
        if (kind != QLatin1String("no wal"))
            QCOMPARE(whole(walFile), walBytes);
        return;
    }
    QCOMPARE(error, QString());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_detail")), rows);
    QCOMPARE(TestDb::scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(TestDb::scalar(QStringLiteral("select ParamName from tbl_param where ParamNO='5xz'")).toString(),
             QStringLiteral("浴资"));
}

void TestStartup::leftoverWalOfAKilledRun_data()
{
    QTest::addColumn<bool>("withShm");
    QTest::addColumn<bool>("idleCheckpoint");  // the main window's tick ran half way
    QTest::newRow("-wal alone") << false << false;
    QTest::newRow("-wal and -shm") << true << false;
    QTest::newRow("-wal after an idle checkpoint") << false << true;
    QTest::newRow("-wal and -shm after an idle checkpoint") << true << true;
}

void TestStartup::leftoverWalOfAKilledRun()
{
    QFETCH(bool, withShm);
    QFETCH(bool, idleCheckpoint);
    QTemporaryDir running, left;
    runningWith(running.path(), plates(1, 10));
    if (idleCheckpoint)
        QVERIFY(db::checkpointIfWritten());
    enter(Section::Men, plates(11, 10));
    const qint64 lines = TestDb::count(QStringLiteral("tbl_detail"));
    copyAsKilled(running.path(), left.path(), withShm);
    db::close();
    QVERIFY(QFileInfo(fileIn(left.path(), "-wal")).size() > 0);
    {
        // The file alone lacks entries that only the -wal holds.
        QTemporaryDir alone;
        writeFile(fileIn(alone.path()), whole(fileIn(left.path())));
        QCOMPARE(prepareAndConnectQuietly(alone.path()), QString());
        QVERIFY(visits().size() < 20);
        db::close();
    }

    opensWhole(left.path(), expectedVisits(QStringLiteral("0"), plates(1, 20)), lines);
}

void TestStartup::walBesideACheckpointCutShort_data()
{
    // Pages the checkpoint wrote before it stopped: it copies them from the
    // -wal into the file in ascending order and extends or shortens the file
    // only after the last one.
    QTest::addColumn<int>("written");
    QTest::newRow("page 1") << 1;
    QTest::newRow("two pages") << 2;
    QTest::newRow("half the pages") << kHalf;
    QTest::newRow("all but the last page") << kAllButLastPage;
    QTest::newRow("every page, the -wal not yet emptied") << std::numeric_limits<int>::max();
}

void TestStartup::walBesideACheckpointCutShort()
{
    QFETCH(int, written);
    QTemporaryDir running, left;
    runningWith(running.path(), plates(1, 20));
    addBulk(60, u'x');
    const qint64 lines = TestDb::count(QStringLiteral("tbl_detail"));
    const QByteArray before = whole(fileIn(running.path()));
    const QByteArray wal = whole(fileIn(running.path(), "-wal"));
    execSql(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    const QByteArray after = whole(fileIn(running.path()));
    QCOMPARE(whole(fileIn(running.path(), "-wal")), wal);
    db::close();

    // The pages the checkpoint changes, in the order it writes them.
    QList<int> changed;
    for (int p = 0; p * kPageSize < std::max(before.size(), after.size()); ++p)
        if (before.mid(p * kPageSize, kPageSize) != after.mid(p * kPageSize, kPageSize))
            changed << p;
    QVERIFY2(changed.size() >= 6, qPrintable(QString::number(changed.size())));
    QVERIFY(after.size() > before.size());
    const int n = written == kHalf             ? int(changed.size()) / 2
                : written == kAllButLastPage ? int(changed.size()) - 1
                                             : std::min(written, int(changed.size()));
    QByteArray file = before;
    for (int i = 0; i < n; ++i) {
        const int p = changed.at(i);
        if (file.size() < (p + 1) * kPageSize)
            file.resize((p + 1) * kPageSize, '\0');
        file.replace(p * kPageSize, kPageSize, after.mid(p * kPageSize, kPageSize));
    }
    if (n == changed.size())
        QCOMPARE(file, after);
    else
        QVERIFY(file != before && file != after);
    writeFile(fileIn(left.path()), file);
    writeFile(fileIn(left.path(), "-wal"), wal);

    opensWhole(left.path(), expectedVisits(QStringLiteral("0"), plates(1, 20)), lines);
}

void TestStartup::walOfAnotherCopy_data()
{
    // Copies A and B of one file went their own ways; a -wal is put beside A.
    // SQLite checks a -wal only against its own header: it puts B's pages
    // over A's. Where B changed every page A changed, the result is whole
    // and it is B's database (A's own entries are gone: hence the README's
    // warning); where the two changed different tables, the pages no longer
    // fit together and the start-up refuses.
    QTest::addColumn<QString>("a");       // what A did: "nothing", "closed", "killed", "grew"
    QTest::addColumn<QString>("b");       // what B did: "visits" (and lines), "cards", "dropped" a table
    QTest::addColumn<QString>("wal");     // "B", "other database", "random"
    QTest::addColumn<QString>("outcome");  // "B", "A" (the -wal ignored), "refused"
    QTest::newRow("B's -wal beside the untouched file") << "nothing" << "visits" << "B" << "B";
    QTest::newRow("B's -wal beside A, closed") << "closed" << "visits" << "B" << "B";
    QTest::newRow("B's -wal in place of A's own") << "killed" << "visits" << "B" << "B";
    QTest::newRow("B's -wal beside A, grown well past B") << "grew" << "visits" << "B" << "B";
    QTest::newRow("B's -wal of other tables beside A, closed") << "closed" << "cards" << "B" << "refused";
    QTest::newRow("B's -wal of other tables in place of A's own") << "killed" << "cards" << "B" << "refused";
    QTest::newRow("B's -wal of other tables beside A, grown") << "grew" << "cards" << "B" << "refused";
    QTest::newRow("B's -wal that drops a table, beside the untouched file") << "nothing" << "dropped" << "B" << "refused";
    QTest::newRow("the -wal of another database") << "closed" << "visits" << "other database" << "refused";
    QTest::newRow("random bytes as -wal") << "closed" << "visits" << "random" << "A";
}

void TestStartup::walOfAnotherCopy()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, wal);
    QFETCH(QString, outcome);
    QTemporaryDir common, dirA, dirB, leftB;
    makeDatabase(common.path());
    copyAsKilled(common.path(), dirA.path());
    copyAsKilled(common.path(), dirB.path());

    // B: visits in the women's section, cards, or a table less; killed.
    QCOMPARE(prepareAndConnectQuietly(dirB.path()), QString());
    if (b == QLatin1String("visits")) {
        enter(Section::Women, plates(1, 12));
        addBulk(20, u'b');
    } else if (b == QLatin1String("dropped")) {
        execSql(QStringLiteral("drop table tbl_qx"));
    } else {
        for (int i = 0; i < 300; ++i)
            TestDb::exec(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) "
                                        "values(:p1,100,0,:p2,'13900000000')"),
                         {{":p1", QString::number(100001 + i)}, {":p2", QString(60, u'c')}});
    }
    const QStringList visitsB = visits();
    copyAsKilled(dirB.path(), leftB.path());
    db::close();
    QByteArray walBytes = whole(fileIn(leftB.path(), "-wal"));
    QVERIFY(!walBytes.isEmpty());

    // A: visits in the men's section.
    if (a != QLatin1String("nothing")) {
        QCOMPARE(prepareAndConnectQuietly(dirA.path()), QString());
        enter(Section::Men, plates(50, a == QLatin1String("grew") ? 60 : 8));
        addBulk(a == QLatin1String("grew") ? 200 : 10, u'a');
        if (a == QLatin1String("killed")) {
            QTemporaryDir killed;
            copyAsKilled(dirA.path(), killed.path());
            db::close();
            copyAsKilled(killed.path(), dirA.path());
        } else {
            db::close();
        }
    }
    QCOMPARE(prepareAndConnectQuietly(dirA.path()), QString());
    const QStringList visitsA = visits();
    db::close();
    if (wal == QLatin1String("random")) {
        QRandomGenerator rng(7);
        for (char &c : walBytes)
            c = char(rng.bounded(256));
    } else if (wal == QLatin1String("other database")) {
        // Another page size, too.
        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("other.db"));
        // The -wal as that program leaves it when it is killed.
        QVERIFY(plainSql(path, "PRAGMA page_size=1024; PRAGMA journal_mode=WAL; create table t(x);"
                               "insert into t values(zeroblob(3000)),(zeroblob(3000));",
                         [&] { walBytes = whole(path + QStringLiteral("-wal")); }));
        QVERIFY(!walBytes.isEmpty());
    }
    const QByteArray fileA = whole(fileIn(dirA.path()));
    writeFile(fileIn(dirA.path(), "-wal"), walBytes);

    if (outcome == QLatin1String("refused")) {
        refused(dirA.path(), fileA, walBytes);
        return;
    }
    opensWhole(dirA.path(), outcome == QLatin1String("A") ? visitsA : visitsB, -1);
}

void TestStartup::unwritableFileOrFolder_data()
{
    // The child runs as nobody (or as the user running the test, who owns
    // the files): the modes for others (or for the owner) decide.
    QTest::addColumn<QString>("file");  // "marked", "never marked" (rollback journal), "with -wal" (and -shm)
    QTest::addColumn<int>("fileMode");  // of tepa.dll (and the -shm)
    QTest::addColumn<int>("walMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("opens");
    QTest::newRow("everything writable") << "marked" << 0666 << 0666 << 0777 << true;
    QTest::newRow("everything writable, never marked") << "never marked" << 0666 << 0666 << 0777 << true;
    QTest::newRow("everything writable, leftover -wal") << "with -wal" << 0666 << 0666 << 0777 << true;
    QTest::newRow("read-only tepa.dll") << "marked" << 0444 << 0666 << 0777 << false;
    QTest::newRow("read-only tepa.dll, never marked") << "never marked" << 0444 << 0666 << 0777 << false;
    QTest::newRow("read-only tepa.dll, leftover -wal") << "with -wal" << 0444 << 0666 << 0777 << false;
    QTest::newRow("read-only leftover -wal") << "with -wal" << 0666 << 0444 << 0777 << false;
    QTest::newRow("read-only folder") << "marked" << 0666 << 0666 << 0555 << false;
    QTest::newRow("read-only folder, never marked") << "never marked" << 0666 << 0666 << 0555 << false;
    QTest::newRow("read-only folder, leftover -wal and -shm") << "with -wal" << 0666 << 0666 << 0555 << false;
}

void TestStartup::unwritableFileOrFolder()
{
    QFETCH(QString, file);
    QFETCH(int, fileMode);
    QFETCH(int, walMode);
    QFETCH(int, folderMode);
    QFETCH(bool, opens);
    QTemporaryDir running, dir;
    runningWith(running.path(), plates(1, 5));
    const bool withWal = file == QLatin1String("with -wal");
    if (!withWal)
        db::close();
    copyAsKilled(running.path(), dir.path(), withWal);
    db::close();
    const QString path = fileIn(dir.path());
    if (file == QLatin1String("never marked")) {
        // As the sqlite3 shell leaves a copy: SQLite's signature, rollback journal.
        QByteArray bytes = whole(path);
        bytes.replace(0, 16, filemark::signature());
        writeFile(path, bytes);
        QVERIFY(plainSql(path, "PRAGMA journal_mode=DELETE"));
        QCOMPARE(whole(path).left(16), filemark::signature());
    }
    const QByteArray fileBytes = whole(path);
    const QByteArray walBytes = whole(fileIn(dir.path(), "-wal"));
    QCOMPARE(!walBytes.isEmpty(), withWal);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    const auto setModes = [&](int forFile, int forWal, int forFolder) {
        for (const QString &n : QDir(dir.path()).entryList(QDir::Files)) {
            const int mode = n.endsWith(QLatin1String("-wal")) ? forWal : forFile;
            QCOMPARE(::chmod(QFile::encodeName(QDir(dir.path()).filePath(n)).constData(), mode_t(mode)), 0);
        }
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(forFolder)), 0);
    };
    setModes(fileMode, walMode, folderMode);
    const Child child = startInChild(dir.path());
    setModes(0644, 0644, 0700);

    if (opens) {
        QVERIFY2(child.exitCode == 0, qPrintable(child.out));
        QCOMPARE(prepareAndConnectQuietly(dir.path()), QString());
        QCOMPARE(visits(), expectedVisits(QStringLiteral("0"), plates(1, 5)) << QStringLiteral("0:7"));
        return;
    }
    QVERIFY2(child.exitCode == 1, qPrintable(QStringLiteral("exit code %1: %2").arg(child.exitCode).arg(child.out)));
    QCOMPARE(child.out.trimmed(), QStringLiteral("box: ") + kFailure);
    QCOMPARE(whole(path), fileBytes);
    QCOMPARE(whole(fileIn(dir.path(), "-wal")), walBytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
}

// ---------------------------------------------------------------------------
// A PostgreSQL server named in tepa.ini

namespace {

// A password that must show nowhere: not in a box, not in a reason, not in
// a log line.
const QString kSecret = QStringLiteral("Qx7-never-shown-5521");

// Everything Qt and the program log while a test runs.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

void keepLogLine(QtMsgType, const QMessageLogContext &, const QString &text) { logLines() << text; }

struct LogCapture {
    QtMessageHandler previous;
    LogCapture() : previous(qInstallMessageHandler(keepLogLine)) { logLines().clear(); }
    ~LogCapture() { qInstallMessageHandler(previous); }
};

void writeDatabaseIni(const QString &dir, const DatabaseSettings &s)
{
    writeFile(QDir(dir).filePath(QStringLiteral("tepa.ini")),
              QStringLiteral("[Station]\nIniPrice=5\n[Database]\nDriver=%1\nHost=%2\nPort=%3\nName=%4\nUser=%5\n"
                             "Password=%6\n")
                  .arg(s.Driver, s.Host)
                  .arg(s.Port)
                  .arg(s.Name, s.User, s.Password)
                  .toUtf8());
}

// A new server database with the program's tables and starter rows, that
// the role ROLE may work on; returns its name.
QString makeHouseOnServer(const QString &role)
{
    DatabaseSettings s = *TestDb::server();
    s.Name = TestDb::newServerDatabase();
    db::connect(s, db::OpenMode::Create);
    schema::create();
    schema::addStarterRows();
    execSql(QStringLiteral("grant select, insert, update, delete on all tables in schema public to %1").arg(role));
    execSql(QStringLiteral("grant usage on all sequences in schema public to %1").arg(role));
    db::close();
    return s.Name;
}

// The tables of server database NAME.
QStringList serverTables(const QString &name)
{
    DatabaseSettings s = *TestDb::server();
    s.Name = name;
    db::connect(s, db::OpenMode::Create);
    QStringList tables;
    Query q(QStringLiteral("select table_name from information_schema.tables where table_schema='public' "
                           "order by table_name"));
    while (q.next())
        tables << q.text(QStringLiteral("table_name"));
    db::close();
    return tables;
}

// The server's databases but those the test fixtures of this and other
// test programs make and drop meanwhile, plus NAME if it exists.
QStringList serverDatabases(const QString &name)
{
    static const QRegularExpression fixture(QStringLiteral("^calderis_[tc]\\d+_\\d+$"));
    QStringList out;
    for (const QString &db : TestDb::serverValues(QStringLiteral("select datname from pg_database order by datname")))
        if (db == name || !fixture.match(db).hasMatch())
            out << db;
    return out;
}

}  // namespace

void TestStartup::serverDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::newRow("the desk's own role and password") << "good" << true;
    QTest::newRow("the server's superuser") << "superuser" << true;
    QTest::newRow("a socket folder without a server") << "no socket" << false;
    QTest::newRow("a port nobody listens on") << "closed port" << false;
    QTest::newRow("a wrong password") << "wrong password" << false;
    QTest::newRow("a role that does not exist") << "no role" << false;
    QTest::newRow("a missing database") << "missing database" << false;
    QTest::newRow("a database without tables") << "empty database" << false;
    QTest::newRow("another program's database") << "foreign database" << false;
    QTest::newRow("our tables but one") << "table missing" << false;
    QTest::newRow("a driver the program does not know") << "unknown driver" << false;
}

void TestStartup::serverDatabase()
{
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    if (!TestDb::server())
        QSKIP("no PostgreSQL test server (CALDERIS_PG_HOST is not set; scripts/pgserver.sh starts one)");
    const QString role = TestDb::newServerRole(kSecret);
    DatabaseSettings s = *TestDb::server();
    s.User = role;
    s.Password = kSecret;
    s.Name = makeHouseOnServer(role);
    if (kind == QLatin1String("superuser")) {
        s.User = TestDb::server()->User;
    } else if (kind == QLatin1String("no socket")) {
        QTemporaryDir empty;
        s.Host = empty.path();
    } else if (kind == QLatin1String("closed port")) {
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = 1;
    } else if (kind == QLatin1String("wrong password")) {
        s.Password = kSecret + QStringLiteral("x");
    } else if (kind == QLatin1String("no role")) {
        s.User = role + QStringLiteral("_gone");
    } else if (kind == QLatin1String("missing database")) {
        s.Name += QStringLiteral("_gone");
    } else if (kind == QLatin1String("empty database")) {
        s.Name = TestDb::newServerDatabase();
    } else if (kind == QLatin1String("foreign database")) {
        s.Name = TestDb::newServerDatabase();
        DatabaseSettings own = *TestDb::server();
        own.Name = s.Name;
        db::connect(own, db::OpenMode::Create);
        execSql(QStringLiteral("create table accounts(id integer, owner text)"));
        db::close();
    } else if (kind == QLatin1String("table missing")) {
        DatabaseSettings own = *TestDb::server();
        own.Name = s.Name;
        db::connect(own);
        execSql(QStringLiteral("drop table tbl_mycount"));
        db::close();
    } else if (kind == QLatin1String("unknown driver")) {
        s.Driver = QStringLiteral("QMYSQL");
    }
    QTemporaryDir dir;
    writeDatabaseIni(dir.path(), s);
    const QStringList databases = serverDatabases(s.Name);
    const QStringList tables = databases.contains(s.Name) ? serverTables(s.Name) : QStringList();

    LogCapture log;
    Msg::ScriptedAnswerer ans;
    const QString reason = prepareAndConnectQuietly(dir.path());
    QCOMPARE(reason.isEmpty(), opens);
    if (opens) {
        QVERIFY(db::isOpen());
        QVERIFY(dialect::onServer());
        QCOMPARE(EnterItems(Section::Men, QStringLiteral("12")), EntryResult::Done);
        QCOMPARE(TestDb::scalar(QStringLiteral("select libmoney from tbl_lib where cardno='12'")).toDouble(), 5.0);
        db::close();
    } else {
        QVERIFY(!db::isOpen());
        QVERIFY(!PrepareAndConnect(dir.path()));
        QCOMPARE(ans.boxes().size(), 1);
        QCOMPARE(ans.boxes().at(0).text, kFailure);
        QCOMPARE(ans.boxes().at(0).title, QStringLiteral("系统错误:"));
        QCOMPARE(ans.boxes().at(0).flags, 48);
        QVERIFY(!db::isOpen());
        // Nothing was made on the server: no database, no table.
        QCOMPARE(serverDatabases(s.Name), databases);
        if (databases.contains(s.Name))
            QCOMPARE(serverTables(s.Name), tables);
    }
    QVERIFY2(!reason.contains(kSecret), qPrintable(reason));
    for (const Msg::Record &r : ans.records)
        QVERIFY2(!r.text.contains(kSecret) && !r.title.contains(kSecret), qPrintable(r.text));
    for (const QString &line : logLines())
        QVERIFY2(!line.contains(kSecret), qPrintable(line));
    // The program's directory gets no tepa.dll when it works on a server.
    QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("tepa.dll"))));
}

// The program's own process: exit status 1, the box, and the password
// nowhere in what it writes.
void TestStartup::serverFailureEndsTheProgram()
{
    if (!TestDb::server())
        QSKIP("no PostgreSQL test server (CALDERIS_PG_HOST is not set; scripts/pgserver.sh starts one)");
    const QString role = TestDb::newServerRole(kSecret);
    DatabaseSettings s = *TestDb::server();
    s.User = role;
    s.Password = kSecret + QStringLiteral("x");
    s.Name = makeHouseOnServer(role);
    QTemporaryDir dir;
    writeDatabaseIni(dir.path(), s);
    Child c = startInChild(dir.path(), "--server-startup");
    QCOMPARE(c.exitCode, 1);
    QVERIFY2(c.out.contains(QStringLiteral("box: ") + kFailure), qPrintable(c.out));
    QVERIFY2(!c.out.contains(kSecret), qPrintable(c.out));

    s.Password = kSecret;
    writeDatabaseIni(dir.path(), s);
    c = startInChild(dir.path(), "--server-startup");
    QCOMPARE(c.exitCode, 0);
    QVERIFY2(!c.out.contains(kSecret), qPrintable(c.out));
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--startup") == 0) {
        QCoreApplication app(argc, argv);
        return runStartup(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--server-startup") == 0) {
        QCoreApplication app(argc, argv);
        return runStartup(QString::fromLocal8Bit(argv[2]), false);
    }
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestStartup t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_startup.moc"
