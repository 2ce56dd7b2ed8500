// Start-up: station settings from tepa.ini and the preparation and opening
// of tepa.dll, on real files in a temporary program directory; tepa.dll and
// its -wal: the file alone is current soon after the last entry, the -wal is
// emptied when the program ends, and a file that its -wal makes whole (a
// checkpoint stopped before it extended the file) opens with every row.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include "app/startup.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/settings.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/frmmain.h"
#include "tests/support/testdb.h"
#include "ui/msgbox.h"

namespace {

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

// Another program's SQLite database: a table of its own, rollback journal.
QByteArray foreignDatabase()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("other.db")));
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.constData(), &db) == SQLITE_OK)
        sqlite3_exec(db, "create table customers(id integer primary key, name text);"
                         "insert into customers(name) values('Ada'),('Grace');",
                     nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return whole(QString::fromLocal8Bit(path));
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
    QCOMPARE(ans.boxes().at(0).text, QStringLiteral("连接数据库失败,请重新配置数据库信息！"));
    QCOMPARE(ans.boxes().at(0).title, QStringLiteral("系统错误:"));
    QCOMPARE(ans.boxes().at(0).flags, 48);
}

void TestStartup::brokenFilesStayByteForByte_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty") << "empty";
    QTest::newRow("text") << "text";
    QTest::newRow("truncated, marked") << "truncated-marked";
    QTest::newRow("truncated, plain") << "truncated-plain";
    QTest::newRow("garbage after a valid header") << "garbage";
    QTest::newRow("another program's database") << "foreign";
    QTest::newRow("marked, without our tables") << "foreign-marked";
}

void TestStartup::brokenFilesStayByteForByte()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tepa.dll"));
    makeDatabase(dir.path());
    QByteArray bytes = whole(path);
    QCOMPARE(bytes.left(16), filemark::marker());
    if (kind == QLatin1String("empty"))
        bytes.clear();
    else if (kind == QLatin1String("text"))
        bytes = "[Station]\nthis is not a database\n";
    else if (kind == QLatin1String("truncated-marked"))
        bytes.truncate(bytes.size() / 2);
    else if (kind == QLatin1String("truncated-plain"))
        bytes = filemark::signature() + bytes.mid(16, bytes.size() / 2);
    else if (kind == QLatin1String("foreign"))
        bytes = foreignDatabase();
    else if (kind == QLatin1String("foreign-marked"))
        bytes = filemark::marker() + foreignDatabase().mid(16);
    else  // a plain header followed by noise where the schema should be
        bytes = filemark::signature() + bytes.mid(16, 84) + QByteArray(bytes.size() - 100, '\x5a');
    writeFile(path, bytes);

    Msg::ScriptedAnswerer ans;
    QVERIFY(!PrepareAndConnect(dir.path()));
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).text, QStringLiteral("连接数据库失败,请重新配置数据库信息！"));
    QVERIFY(!db::isOpen());
    QCOMPARE(QCryptographicHash::hash(whole(path), QCryptographicHash::Sha256),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    QCOMPARE(whole(path), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tepa.dll")});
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
        for (int i = 0; i < 2000; ++i)
            TestDb::exec(QStringLiteral("insert into tbl_lib(cardno,libmoney,libflag,sex) values(:p1,5,0,0)"),
                         {{":p1", QString::number(i % 200)}});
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

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
