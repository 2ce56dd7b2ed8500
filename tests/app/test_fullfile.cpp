// Every write operation on a file that cannot grow and a disk that is full:
// the operation is refused as a whole and the file holds nothing of it, also
// when the engine rolls back the transaction by itself in the middle of the
// operation. And the cashier is told that the entry was not saved.

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>

#include "data/clock.h"
#include "data/database.h"
#include "data/query.h"
#include "data/schema.h"
#include "frontdesk/frmmain.h"
#include "tests/app/writeops.h"
#include "tests/support/testdb.h"
#include "ui/msgbox.h"

namespace {

using namespace writeops;

// ---------------------------------------------------------------------------
// A disk that is full: below the program's own file shim, every write that
// would make a file longer fails as the operating system's would.

bool g_diskFull = false;
sqlite3_vfs *g_os = nullptr;
sqlite3_vfs g_fullVfs;

struct FullFile {
    sqlite3_file base;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<FullFile *>(f)->real(); }

int fClose(sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); }
int fRead(sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int fWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
{
    if (g_diskFull) {
        sqlite3_int64 size = 0;
        real(f)->pMethods->xFileSize(real(f), &size);
        if (o + n > size)
            return SQLITE_FULL;
    }
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int fTruncate(sqlite3_file *f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
int fSync(sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int fFileSize(sqlite3_file *f, sqlite3_int64 *s) { return real(f)->pMethods->xFileSize(real(f), s); }
int fLock(sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int fUnlock(sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int fCheck(sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int fControl(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int fSector(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int fDevice(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int fShmMap(sqlite3_file *f, int pg, int sz, int ext, void volatile **pp)
{
    return real(f)->pMethods->xShmMap(real(f), pg, sz, ext, pp);
}
int fShmLock(sqlite3_file *f, int o, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), o, n, flags); }
void fShmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
int fShmUnmap(sqlite3_file *f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }

const sqlite3_io_methods kFullMethods = {
    2, fClose, fRead, fWrite, fTruncate, fSync, fFileSize, fLock, fUnlock, fCheck, fControl, fSector, fDevice,
    fShmMap, fShmLock, fShmBarrier, fShmUnmap, nullptr, nullptr,
};

int vOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    f->pMethods = nullptr;
    std::memset(real(f), 0, size_t(g_os->szOsFile));
    const int rc = g_os->xOpen(g_os, name, real(f), flags, outFlags);
    if (rc == SQLITE_OK)
        f->pMethods = &kFullMethods;
    else if (real(f)->pMethods)
        real(f)->pMethods->xClose(real(f));
    return rc;
}
int vDelete(sqlite3_vfs *, const char *n, int s) { return g_os->xDelete(g_os, n, s); }
int vAccess(sqlite3_vfs *, const char *n, int fl, int *o) { return g_os->xAccess(g_os, n, fl, o); }
int vFull(sqlite3_vfs *, const char *n, int k, char *o) { return g_os->xFullPathname(g_os, n, k, o); }
void *vDlOpen(sqlite3_vfs *, const char *n) { return g_os->xDlOpen(g_os, n); }
void vDlError(sqlite3_vfs *, int n, char *m) { g_os->xDlError(g_os, n, m); }
void (*vDlSym(sqlite3_vfs *, void *h, const char *s))(void) { return g_os->xDlSym(g_os, h, s); }
void vDlClose(sqlite3_vfs *, void *h) { g_os->xDlClose(g_os, h); }
int vRandom(sqlite3_vfs *, int n, char *o) { return g_os->xRandomness(g_os, n, o); }
int vSleep(sqlite3_vfs *, int us) { return g_os->xSleep(g_os, us); }
int vTime(sqlite3_vfs *, double *t) { return g_os->xCurrentTime(g_os, t); }
int vLastError(sqlite3_vfs *, int n, char *o) { return g_os->xGetLastError(g_os, n, o); }
int vTime64(sqlite3_vfs *, sqlite3_int64 *t) { return g_os->xCurrentTimeInt64(g_os, t); }

// Made the default before the program's shim registers, so that the shim
// works on top of it.
void installFullDisk()
{
    sqlite3_initialize();
    g_os = sqlite3_vfs_find(nullptr);
    std::memset(&g_fullVfs, 0, sizeof g_fullVfs);
    g_fullVfs.iVersion = 2;
    g_fullVfs.szOsFile = int(sizeof(FullFile)) + g_os->szOsFile;
    g_fullVfs.mxPathname = g_os->mxPathname;
    g_fullVfs.zName = "fulldisk";
    g_fullVfs.xOpen = vOpen;
    g_fullVfs.xDelete = vDelete;
    g_fullVfs.xAccess = vAccess;
    g_fullVfs.xFullPathname = vFull;
    g_fullVfs.xDlOpen = vDlOpen;
    g_fullVfs.xDlError = vDlError;
    g_fullVfs.xDlSym = vDlSym;
    g_fullVfs.xDlClose = vDlClose;
    g_fullVfs.xRandomness = vRandom;
    g_fullVfs.xSleep = vSleep;
    g_fullVfs.xCurrentTime = vTime;
    g_fullVfs.xGetLastError = vLastError;
    g_fullVfs.xCurrentTimeInt64 = vTime64;
    sqlite3_vfs_register(&g_fullVfs, 1);
}

// ---------------------------------------------------------------------------
// The file

// Inert rows that fill a table's pages: nothing of the program reads them
// as visits, lines, items, cards or technicians of the house.
QString fillerStatement(const QString &table)
{
    static const QHash<QString, QString> sql = {
        {"tbl_lib", "insert into tbl_lib(cardno,sex,libflag,libmoney,jsno) values('filler',9,99,0,:v)"},
        {"tbl_detail", "insert into tbl_detail(keyid,cardno,dotail,domoney,flag) values(0,'filler',:v,0,99)"},
        {"tbl_detail_back", "insert into tbl_detail_back(keyid,cardno,dotail,domoney) values(0,'filler',:v,0)"},
        {"tbl_detail_hz",
         "insert into tbl_detail_hz(keyid,cardno,dotail,domoney,flag,hztail) values(0,'filler',:v,0,99,0)"},
        {"tbl_lib_js",
         "insert into tbl_lib_js(KEYID,cardno,jsno,domoney,flagdata,flag) values(0,'filler','filler',0,:v,99)"},
        {"tbl_js", "insert into tbl_js(jsno,jsname,remark) values(:n,'filler',:v)"},
        {"tbl_param", "insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc) values(:n,:n,0,:v,0)"},
        {"tbl_service", "insert into tbl_service(servicename,serviceprice,remark) values(:n,0,:v)"},
        {"tbl_input", "insert into tbl_input(ParamID,Inputs,remark) values(0,0,:v)"},
        {"tbl_output", "insert into tbl_output(ParamID) values(NULL)"},
        {"tbl_card", "insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) values(:n,0,1,:v,'')"},
        {"tbl_cardlib", "insert into tbl_cardlib(cardno,card,dotail,domoney,flag) values('filler','filler',:v,0,99)"},
        {"tbl_mycount", "insert into tbl_mycount(mydate,sex,mycount) values(:d,9,0)"},
        {"tbl_qx", "insert into tbl_qx(password) values(:v)"},
        {"tbl_cardlog", "insert into tbl_cardlog(cardno,kind,amount,station) values('filler','filler',0,:v)"},
        {"tbl_deletelog", "insert into tbl_deletelog(what,domoney,dotail) values('filler',0,:v)"},
        {"tbl_desklog", "insert into tbl_desklog(kind,domoney,station) values('filler',0,:v)"},
        {"tbl_shift", "insert into tbl_shift(station,cashsum) values(:v,0)"},
    };
    return sql.value(table);
}

// Fills TABLE's pages until not even its smallest row fits.
void fillTable(const QString &table)
{
    static int n = 0;
    const QString sql = fillerStatement(table);
    QVERIFY2(!sql.isEmpty(), qPrintable(table));
    for (int size : {2000, 400, 80, 16, 1}) {
        for (int guard = 0; guard < 5000; ++guard) {
            ++n;
            try {
                Query q(sql);
                q.bind(QStringLiteral(":v"), QString(size, u'x'))
                    .bind(QStringLiteral(":n"), QStringLiteral("F%1").arg(n))
                    .bind(QStringLiteral(":d"), QDate(1990, 1, 1).addDays(n))
                    .exec();
            } catch (const DbError &e) {
                QVERIFY2(e.code() == SQLITE_FULL, qPrintable(e.text()));
                break;
            }
        }
    }
}

// The file may not grow by a single page, and the pages of TABLES (all of
// them for "*") hold no more rows.
void fillToLimit(const QStringList &tables)
{
    execSql(QStringLiteral("VACUUM"));  // no free pages left inside the file
    execSql(QStringLiteral("PRAGMA synchronous=OFF"));
    const qint64 pages = TestDb::scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    execSql(QStringLiteral("PRAGMA max_page_count=%1").arg(pages));
    for (const QString &t : tables == QStringList{QStringLiteral("*")} ? schema::tableNames() : tables)
        fillTable(t);
    execSql(QStringLiteral("PRAGMA synchronous=FULL"));
    execSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

}  // namespace

class TestFullFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothingOfARefusedOperationStays_data();
    void nothingOfARefusedOperationStays();
    void everyOperationIsInTheTable();
    void fullDiskIsToldAtTheEntry_data();
    void fullDiskIsToldAtTheEntry();
    void aRealFilesystemRunsFull();

private:
    TestDb *m_db = nullptr;
};

void TestFullFile::initTestCase() { installFullDisk(); }

void TestFullFile::init()
{
    g_diskFull = false;
    Clock::pin(QDateTime(QDate(2024, 5, 1), QTime(14, 0, 0)));
    m_db = new TestDb;
}

void TestFullFile::cleanup()
{
    g_diskFull = false;
    while (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
    delete m_db;
    m_db = nullptr;
    Clock::unpin();
}

void TestFullFile::nothingOfARefusedOperationStays_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("fill");
    QTest::addColumn<bool>("diskFull");
    const QStringList all{QStringLiteral("*")};
    QStringList names = operations().keys();
    names.sort();
    // A file that cannot grow and a full disk: refused on the first page the
    // operation needs, or at its commit.
    for (const QString &name : names)
        QTest::newRow(qPrintable(name + QStringLiteral(", full disk"))) << name << all << true;
    // Only the file at its limit, in the middle of the operation: the engine
    // rolls back the whole transaction while statements of the operation are
    // still to come, some of them under a savepoint whose failure alone
    // would be ignored.
    QTest::newRow("entry, stock-kept item, issues full")
        << "entry, stock-kept item" << QStringList{"tbl_output"} << false;
    QTest::newRow("entry, stock-kept item, copies full")
        << "entry, stock-kept item" << QStringList{"tbl_detail_back"} << false;
    QTest::newRow("report (men), records full") << "report (men)" << QStringList{"tbl_lib_js"} << false;
    QTest::newRow("report (women), records full") << "report (women)" << QStringList{"tbl_lib_js"} << false;
    QTest::newRow("card settlement, payments full") << "card settlement" << QStringList{"tbl_cardlib"} << false;
    QTest::newRow("merge, merged lines full") << "merge" << QStringList{"tbl_detail_hz"} << false;
    QTest::newRow("receipt add, receipts full") << "receipt add" << QStringList{"tbl_input"} << false;
}

void TestFullFile::nothingOfARefusedOperationStays()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, fill);
    QFETCH(bool, diskFull);
    const House house = makeHouse();
    fillToLimit(fill);
    const QStringList before = dump();

    g_diskFull = diskFull;
    const bool wasRefused = !operations().value(operation)(house);
    g_diskFull = false;
    QVERIFY(wasRefused);
    QVERIFY2(!Transaction::lost() && Transaction::depth() == 0, "the operation left a transaction open");

    // What is on disk, read afresh.
    db::close();
    db::open(m_db->file());
    const QStringList after = dump();
    for (int i = 0; i < std::min(before.size(), after.size()); ++i)
        QCOMPARE(after.at(i), before.at(i));
    QCOMPARE(after.size(), before.size());
}

void TestFullFile::everyOperationIsInTheTable()
{
    // The table above names each write operation of the program once.
    QCOMPARE(operations().size(), 29);
}

void TestFullFile::fullDiskIsToldAtTheEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString usual = QStringLiteral("提交数据失败，请检查数据的合法性！");
    QTest::newRow("full disk") << "30.5" << usual + QStringLiteral("\n\n磁盘已满或无法写入数据库，本次录入没有保存。");
    QTest::newRow("bad input, full disk all the same") << "30x" << usual;
}

void TestFullFile::fullDiskIsToldAtTheEntry()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    makeHouse();
    fillToLimit({QStringLiteral("*")});
    const qint64 visits = TestDb::count("tbl_lib");
    Msg::ScriptedAnswerer ans;
    TFrmMain w;
    w.Timer1->stop();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(w.windowHandle(), Qt::Key_F2);
    QTest::keyClicks(w.Edit4, text);
    g_diskFull = true;
    QTest::keyClick(w.Edit4, Qt::Key_Return);
    g_diskFull = false;
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).title, QStringLiteral("系统警告"));
    QCOMPARE(ans.boxes().at(0).text, message);
    QCOMPARE(ans.boxes().at(0).flags, 16);
    QCOMPARE(TestDb::count("tbl_lib"), visits);
    QCOMPARE(TestDb::count("tbl_lib", "cardno='30'"), 0);
    if (text != QStringLiteral("30.5"))
        return;

    // Space is freed: the same entry goes through on the same connection,
    // and everything entered before it is still there (the guest count and
    // the key counters move on).
    const QStringList before = dump();
    execSql(QStringLiteral("PRAGMA max_page_count=1073741823"));
    w.Edit4->clear();
    QTest::keyClicks(w.Edit4, text);
    QTest::keyClick(w.Edit4, Qt::Key_Return);
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(TestDb::count("tbl_lib", "cardno='30' and libflag=0"), 1);
    QCOMPARE(TestDb::count("tbl_lib"), visits + 1);
    const QStringList after = dump();
    for (const QString &row : before)
        QVERIFY2(after.contains(row) || row.startsWith(QStringLiteral("tbl_mycount: ")) ||
                     row.startsWith(QStringLiteral("sqlite_sequence: ")),
                 qPrintable(row));
}

// The same on a real filesystem that runs full, where the test may make one
// (as root, where mounts are allowed): SQLite meets the operating system's
// own "no space left" rather than the test's VFS.
void TestFullFile::aRealFilesystemRunsFull()
{
    if (::geteuid() != 0)
        QSKIP("making a small filesystem needs root; the VFS rows stand in for it");
    QTemporaryDir mountPoint;
    const QByteArray where = QFile::encodeName(mountPoint.path());
    if (::mount("calderis-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") != 0)
        QSKIP(qPrintable(QStringLiteral("no small filesystem here (%1); the VFS rows stand in for it")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    struct Unmount {
        QByteArray path;
        ~Unmount()
        {
            db::close();
            ::umount2(path.constData(), MNT_DETACH);
        }
    } unmount{where};
    delete m_db;
    m_db = nullptr;

    const QString file = mountPoint.filePath(QStringLiteral("tepa.dll"));
    db::open(file, db::OpenMode::Create);
    schema::create();
    schema::addStarterRows();
    makeHouse();
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("12.5")), EntryResult::Done);
    // An empty -wal, so that the next commit must make it longer.
    execSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QStringList before = dump();

    const QByteArray fillName = QFile::encodeName(mountPoint.filePath(QStringLiteral("fill")));
    const int fd = ::open(fillName.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    QCOMPARE(errno, ENOSPC);
    ::close(fd);

    bool refused = false;
    try {
        refused = EnterItems(Section::Men, QStringLiteral("30.5")) != EntryResult::Done;
    } catch (const DbError &e) {
        QVERIFY2(e.isStorageFailure(), qPrintable(e.text()));
        refused = true;
    }
    QVERIFY(refused);
    QVERIFY(Transaction::depth() == 0 && !Transaction::lost());
    QCOMPARE(dump(), before);

    // Space is freed: the same entry works on the same connection, and the
    // file read afresh holds it and everything before it.
    QVERIFY(::unlink(fillName.constData()) == 0);
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("30.5")), EntryResult::Done);
    db::close();
    db::open(file);
    const QStringList after = dump();
    for (const QString &row : before)
        QVERIFY2(after.contains(row) || row.startsWith(QStringLiteral("tbl_mycount: ")) ||
                     row.startsWith(QStringLiteral("sqlite_sequence: ")),
                 qPrintable(row));
    QCOMPARE(TestDb::count("tbl_lib", "cardno='30' and libflag=0"), 1);
}

QTEST_MAIN(TestFullFile)
#include "test_fullfile.moc"
