// Every write operation on a file that cannot grow and a disk that is full:
// the operation is refused as a whole and the file holds nothing of it, also
// when the engine rolls back the transaction by itself in the middle of the
// operation. And the cashier is told that the entry was not saved.

#include <QApplication>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>
#include <functional>

#include "billing/billdetail_ops.h"
#include "billing/merge_ops.h"
#include "billing/platechange_ops.h"
#include "billing/settlement_ops.h"
#include "cards/card_ops.h"
#include "data/clock.h"
#include "data/database.h"
#include "data/procedures.h"
#include "data/query.h"
#include "data/schema.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/frmmain.h"
#include "frontdesk/listaction_ops.h"
#include "masterdata/items_ops.h"
#include "masterdata/password_ops.h"
#include "masterdata/service_ops.h"
#include "masterdata/technician_ops.h"
#include "reports/consumption_ops.h"
#include "reports/techstats_ops.h"
#include "tests/support/testdb.h"
#include "ui/msgbox.h"

namespace {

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

// Every row of every table, as text, table by table in order of rowid.
QStringList dump()
{
    QStringList out;
    QStringList tables;
    {
        QSqlQuery q(db::connection());
        q.exec(QStringLiteral("select name from sqlite_master where type='table' order by name"));
        while (q.next())
            tables << q.value(0).toString();
    }
    for (const QString &t : tables) {
        QSqlQuery q(db::connection());
        if (!q.exec(QStringLiteral("select * from %1 order by rowid").arg(t)))
            out << t + QStringLiteral(": ") + q.lastError().text();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            out << t + QStringLiteral(": ") + row.join(u'|');
        }
    }
    return out;
}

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

// ---------------------------------------------------------------------------
// The house: items, technicians, a service, a receipt, cards, three open
// men's visits, an open women's visit and a visit settled yesterday.

struct House {
    qint64 water = 0, towel = 0;      // items 1 (stock kept) and 5
    qint64 tech8 = 0, tech9 = 0;
    qint64 service = 0, receipt = 0;
    qint64 v12 = 0, v13 = 0, v14 = 0, w20 = 0, settled = 0;
    qint64 line12Tech = 0, settledLine = 0, settledRecord = 0, record12 = 0;
};

qint64 lastId(const QString &table)
{
    return TestDb::scalar(QStringLiteral("select max(ID) from ") + table).toLongLong();
}

qint64 openVisit(const QString &plate, int sex, double money, int flag = 0)
{
    TestDb::exec(QStringLiteral("insert into tbl_lib(cardno,sex,libflag,libmoney,libtime) "
                                "values(:p1,:p2,:p3,:p4,'2024-05-01 09:00:00')"),
                 {{":p1", plate}, {":p2", sex}, {":p3", flag}, {":p4", money}});
    return lastId(QStringLiteral("tbl_lib"));
}

qint64 addLine(qint64 visit, const QString &plate, const QString &item, double amount, const QString &jsno = {},
               int flag = 0)
{
    for (const char *t : {"tbl_detail", "tbl_detail_back"})
        TestDb::exec(QStringLiteral("insert into %1(keyid,cardno,jsno,dotail,domoney,dotime) "
                                    "values(:p1,:p2,:p3,:p4,:p5,'2024-05-01 10:00:00')")
                         .arg(QLatin1String(t)),
                     {{":p1", visit}, {":p2", plate}, {":p3", jsno}, {":p4", item}, {":p5", amount}});
    TestDb::exec(QStringLiteral("update tbl_detail set flag=:p1 where ID=:p2"), {{":p1", flag}, {":p2", lastId("tbl_detail")}});
    return lastId(QStringLiteral("tbl_detail"));
}

qint64 addRecord(qint64 visit, const QString &plate, const QString &jsno, double amount, int flag = 0)
{
    TestDb::exec(QStringLiteral("insert into tbl_lib_js(KEYID,cardno,jsno,domoney,dotime,flagdata,flag) "
                                "values(:p1,:p2,:p3,:p4,'2024-05-01 10:00:00','20240501',:p5)"),
                 {{":p1", visit}, {":p2", plate}, {":p3", jsno}, {":p4", amount}, {":p5", flag}});
    return lastId(QStringLiteral("tbl_lib_js"));
}

House makeHouse()
{
    House h;
    TestDb::exec("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc,pandiankc) "
                 "values('1','矿泉水',2,'',1,10,10)");
    h.water = lastId("tbl_param");
    TestDb::exec("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc) values('5','毛巾',5,'',0)");
    h.towel = lastId("tbl_param");
    TestDb::exec("insert into tbl_js(jsno,jsname,remark) values('8','李娜','123')");
    h.tech8 = lastId("tbl_js");
    TestDb::exec("insert into tbl_js(jsno,jsname,remark) values('9','王芳','123')");
    h.tech9 = lastId("tbl_js");
    TestDb::exec("insert into tbl_service(servicename,serviceprice,remark) values('按摩',50,'')");
    h.service = lastId("tbl_service");
    TestDb::exec(QStringLiteral("insert into tbl_input(ParamID,Inputs,InputsTime,remark) "
                                "values(:p1,3,'2024-05-01 08:00:00','')"),
                 {{":p1", h.water}});
    h.receipt = lastId("tbl_input");
    TestDb::exec("insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) "
                 "values('100001',500,0,'赵敏','13900000001')");
    TestDb::exec("insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) "
                 "values('100002',100,0,'钱进','13900000002')");

    h.v12 = openVisit("12", 0, 35);
    addLine(h.v12, "12", "浴资", 5);
    h.line12Tech = addLine(h.v12, "12", "服务费", 30, "8");
    h.record12 = addRecord(h.v12, "12", "8", 30);
    h.v13 = openVisit("13", 0, 7);
    addLine(h.v13, "13", "浴资", 5);
    addLine(h.v13, "13", "矿泉水", 2);
    h.v14 = openVisit("14", 0, 5);
    addLine(h.v14, "14", "浴资", 5);
    h.w20 = openVisit("20", 1, 25);
    addLine(h.w20, "20", "浴资", 5);
    addLine(h.w20, "20", "服务费", 20, "9");
    addRecord(h.w20, "20", "9", 20);
    h.settled = openVisit("15", 0, 45, 1);
    TestDb::exec("update tbl_lib set gotime='2024-05-01 12:00:00' where ID=:p1", {{":p1", h.settled}});
    addLine(h.settled, "15", "浴资", 5, {}, 1);
    h.settledLine = addLine(h.settled, "15", "服务费", 40, "8", 1);
    h.settledRecord = addRecord(h.settled, "15", "8", 40, 1);
    TestDb::exec("insert into tbl_mycount(mydate,sex,mycount) values('2024-05-01',0,4)");
    return h;
}

// An operation; true when it was refused (DbError or its failure result).
using Operation = std::function<bool(const House &)>;

bool refused(const std::function<void()> &f)
{
    try {
        f();
    } catch (const DbError &) {
        return true;
    }
    return false;
}

const QHash<QString, Operation> &operations()
{
    static const QHash<QString, Operation> ops = {
        {"entry, new plate", [](const House &) {
             return refused([] { QVERIFY(EnterItems(Section::Men, "30") != EntryResult::Done); });
         }},
        {"entry, items", [](const House &) {
             return refused([] { QVERIFY(EnterItems(Section::Men, "12.5") != EntryResult::Done); });
         }},
        {"entry, stock-kept item", [](const House &) {
             return refused([] { QVERIFY(EnterItems(Section::Men, "12.1.5") != EntryResult::Done); });
         }},
        {"report (men)", [](const House &) {
             return refused([] { QVERIFY(ReportService(Section::Men, "12.60.8") != EntryResult::Done); });
         }},
        {"report (women)", [](const House &) {
             bool bad = false;
             const bool threw = refused([&] { bad = ReportService(Section::Women, "20.60.9") != EntryResult::Done; });
             return threw || bad;
         }},
        {"cash settlement", [](const House &h) {
             return refused([&] { CloseVisit(VisitRef{Section::Men, "12", h.v12}); });
         }},
        {"card settlement", [](const House &h) {
             CardPayment paid = CardPayment::Done;
             return refused([&] { paid = PayByCard(VisitRef{Section::Men, "12", h.v12}, "100001"); }) ||
                    paid != CardPayment::Done;
         }},
        {"merge", [](const House &) {
             return refused([] { MergeInto(Section::Men, Section::Men, "12", "13*14"); });
         }},
        {"plate change", [](const House &h) {
             bool changed = false;
             return refused([&] {
                        changed = ChangePlate(VisitRef{Section::Men, "12", h.v12}, "40") == PlateChange::Done;
                    }) ||
                    !changed;
         }},
        {"bill-detail line deletion", [](const House &h) {
             bool deleted = false;
             return refused([&] { deleted = DeleteVisitLine(h.line12Tech).result == Deletion::Done; }) || !deleted;
         }},
        {"put on account", [](const House &) {
             bool done = false;
             return refused([&] { done = PutOnAccount(Section::Men, "12"); }) || !done;
         }},
        {"card top-up", [](const House &) {
             bool done = false;
             return refused([&] {
                        done = cards::topUp("100001", Money::yuan(800), "赵敏敏", "13900000009") == cards::Outcome::Done;
                    }) ||
                    !done;
         }},
        {"card loss report", [](const House &) { return refused([] { cards::reportLost("100002"); }); }},
        {"item add", [](const House &) {
             items::Check c = items::Check::Done;
             return refused([&] { c = items::addItem("7", "可乐", Money::yuan(3), "", 1); }) ||
                    c != items::Check::Done;
         }},
        {"item edit", [](const House &h) {
             items::Check c = items::Check::Done;
             return refused([&] {
                        c = items::updateItem(QString::number(h.water), "1", "矿泉水(大)", Money::yuan(3), "冰", 1);
                    }) ||
                    c != items::Check::Done;
         }},
        {"item delete", [](const House &h) {
             return refused([&] { items::deleteItem(QString::number(h.towel)); });
         }},
        {"receipt add", [](const House &h) {
             bool added = false;
             return refused([&] { added = items::addReceipt(QString::number(h.water), "6", QDate(2024, 5, 2), ""); }) ||
                    !added;
         }},
        {"receipt delete", [](const House &h) {
             return refused([&] { items::deleteReceipt(QString::number(h.receipt), "3", "1"); });
         }},
        {"stock initialisation", [](const House &) { return refused([] { items::initialiseStock("1", "50"); }); }},
        {"service add", [](const House &) {
             services::Check c = services::Check::Done;
             return refused([&] { c = services::addService("足疗", Money::yuan(60), ""); }) ||
                    c != services::Check::Done;
         }},
        {"service delete", [](const House &h) {
             return refused([&] { services::deleteService(QString::number(h.service)); });
         }},
        {"technician add", [](const House &) {
             bool done = false;
             return refused([&] { done = technicians::addTechnician("10", "张伟", "123"); }) || !done;
         }},
        {"technician edit", [](const House &h) {
             bool done = false;
             return refused([&] {
                        done = technicians::updateTechnician(QString::number(h.tech8), "8", "李娜娜", QString("456"));
                    }) ||
                    !done;
         }},
        {"technician delete", [](const House &h) {
             return refused([&] { technicians::deleteTechnician(QString::number(h.tech9)); });
         }},
        {"password change", [](const House &) {
             bool done = false;
             return refused([&] { done = password::changePassword("531864", "654321"); }) || !done;
         }},
        {"system initialisation", [](const House &) {
             return refused([] { procedures::call("sp_qrtepa_setlibini;1"); });
         }},
        {"service record procedure", [](const House &h) {
             return refused([&] {
                 procedures::call("sp_qrtepa_deletelibJS;1", {{"@id", h.record12}, {"@keyid", h.v12}});
             });
         }},
        {"consumption: visit deletion", [](const House &h) {
             return refused([&] { DeleteVisit(h.settledLine, h.settled); });
         }},
        {"technician statistics: record deletion", [](const House &h) {
             return refused([&] { DeleteTechRecord(h.settledRecord, h.settled); });
         }},
    };
    return ops;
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
    const bool wasRefused = operations().value(operation)(house);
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
}

QTEST_MAIN(TestFullFile)
#include "test_fullfile.moc"
