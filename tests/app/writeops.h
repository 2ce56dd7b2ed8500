/*
 * Builds a fixed set of rows and a table of write operations to run against it, and renders the
 * whole database as text so that before and after states can be compared line by line. makeHouse
 * fills the tables through TestDb::exec and records each new row's ID in a House. Each entry of
 * operations() receives that House, runs one write against the ids it names, and reports through
 * done whether the write went through. The House must come from makeHouse on the same connection
 * before any operation runs, because the operations act on the recorded ids.
 */
#pragma once
// Every write operation of the program, in one table, on a small house of
// items, technicians, cards and open and settled visits; and the whole file
// as text, to compare what an operation left behind. Shared by the tests
// that make the operations fail on a full file and statement by statement.

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <functional>

#include "billing/billdetail_ops.h"
#include "billing/merge_ops.h"
#include "billing/platechange_ops.h"
#include "billing/settlement_ops.h"
#include "cards/card_ops.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/format.h"
#include "data/procedures.h"
#include "data/query.h"
#include "data/schema.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/listaction_ops.h"
#include "masterdata/items_ops.h"
#include "masterdata/password_ops.h"
#include "masterdata/service_ops.h"
#include "masterdata/technician_ops.h"
#include "reports/consumption_ops.h"
#include "reports/techstats_ops.h"
#include "tests/support/testdb.h"

namespace writeops {

// Every row of every table, as text, table by table in order of rowid (on
// the server: of the key, or of the whole row where there is none). Times
// read as their stored text on either engine.
inline QStringList dump()
{
    QStringList out;
    QStringList tables;
    // Both branches sort table names alphabetically, so two dumps list tables in the same order.
    if (TestDb::onServer()) {
        tables = schema::tableNames();
        tables.sort();
    } else {
        QSqlQuery q(db::connection());
        q.exec(QStringLiteral("select name from sqlite_master where type='table' order by name"));
        while (q.next())
            tables << q.value(0).toString();
    }
    for (const QString &t : tables) {
        QSqlQuery q(db::connection());
        // On the server the table alias t stands for the whole row, so rows are ordered without
        // naming any column. On SQLite, ordering by rowid gives insertion order, so the same data
        // always yields the same lines.
        const QString sql = TestDb::onServer() ? QStringLiteral("select t.* from %1 t order by t").arg(t)
                                               : QStringLiteral("select * from %1 order by rowid").arg(t);
        // A failing select does not stop the dump. Its error text becomes a line of its own, so
        // the dump still differs, and the loop below then reads no rows.
        if (!q.exec(sql))
            out << t + QStringLiteral(": ") + q.lastError().text();
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // NULL is written out literally so it differs from an empty string. For example,
                // values 3, NULL and "x" in table t become "t: 3|NULL|x". Dates and times go
                // through fmt so that both engines print the same text.
                row << (q.isNull(i) ? QStringLiteral("NULL")
                        : v.typeId() == QMetaType::QDateTime ? fmt::stamp(v.toDateTime())
                        : v.typeId() == QMetaType::QDate     ? fmt::day(v.toDate())
                                                             : v.toString());
            }
            out << t + QStringLiteral(": ") + row.join(u'|');
        }
    }
    return out;
}

// The house: items, technicians, a service, a receipt, cards, three open
// men's visits, an open women's visit and a visit settled yesterday.
struct House {
    // Every field is an ID filled in by makeHouse. It stays 0 until then.
    qint64 water = 0, towel = 0;  // items 1 (stock kept) and 5
    qint64 tech8 = 0, tech9 = 0;
    qint64 service = 0, receipt = 0;
    // The men's visits v12, v13 and v14 are for plates 12, 13 and 14, w20 is the women's visit for
    // plate 20, and settled is plate 15.
    qint64 v12 = 0, v13 = 0, v14 = 0, w20 = 0, settled = 0;
    // line12Tech and record12 are v12's technician-8 detail line and its tbl_lib_js record.
    // settledLine and settledRecord are the same pair for the settled visit.
    qint64 line12Tech = 0, settledLine = 0, settledRecord = 0, record12 = 0;
};

// max(ID) names the row just inserted only while IDs grow with each insert. On an empty table max
// is NULL, which toLongLong turns into 0.
inline qint64 lastId(const QString &table)
{
    return TestDb::scalar(QStringLiteral("select max(ID) from ") + table).toLongLong();
}

// In this house sex 0 is used for the men's visits and 1 for the women's, and flag 1 marks the
// settled visit. money is the visit total, which makeHouse sets equal to the sum of the visit's
// lines.
inline qint64 openVisit(const QString &plate, int sex, double money, int flag = 0)
{
    TestDb::exec(QStringLiteral("insert into tbl_lib(cardno,sex,libflag,libmoney,libtime) "
                                "values(:p1,:p2,:p3,:p4,'2024-05-01 09:00:00')"),
                 {{":p1", plate}, {":p2", sex}, {":p3", flag}, {":p4", money}});
    return lastId(QStringLiteral("tbl_lib"));
}

inline qint64 addLine(qint64 visit, const QString &plate, const QString &item, double amount,
                      const QString &jsno = {}, int flag = 0)
{
    // Each line goes into both tbl_detail and tbl_detail_back with identical values.
    for (const char *t : {"tbl_detail", "tbl_detail_back"})
        TestDb::exec(QStringLiteral("insert into %1(keyid,cardno,jsno,dotail,domoney,dotime) "
                                    "values(:p1,:p2,:p3,:p4,:p5,'2024-05-01 10:00:00')")
                         .arg(QLatin1String(t)),
                     {{":p1", visit}, {":p2", plate}, {":p3", jsno}, {":p4", item}, {":p5", amount}});
    // The insert does not set flag, so it is set afterwards and only on the tbl_detail copy. The
    // insert into tbl_detail_back does not change max(ID) of tbl_detail, so this still targets the
    // new line.
    TestDb::exec(QStringLiteral("update tbl_detail set flag=:p1 where ID=:p2"),
                 {{":p1", flag}, {":p2", lastId("tbl_detail")}});
    return lastId(QStringLiteral("tbl_detail"));
}

inline qint64 addRecord(qint64 visit, const QString &plate, const QString &jsno, double amount, int flag = 0)
{
    // flagdata is the text day of dotime, '20240501'.
    TestDb::exec(QStringLiteral("insert into tbl_lib_js(KEYID,cardno,jsno,domoney,dotime,flagdata,flag) "
                                "values(:p1,:p2,:p3,:p4,'2024-05-01 10:00:00','20240501',:p5)"),
                 {{":p1", visit}, {":p2", plate}, {":p3", jsno}, {":p4", amount}, {":p5", flag}});
    return lastId(QStringLiteral("tbl_lib_js"));
}

inline House makeHouse()
{
    House h;
    // Water is stock-kept (Ifkc 1) with initial and counted stock of 10. The towel below is not
    // stock-kept.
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
    // A receipt of 3 units of water, for the receipt operations.
    TestDb::exec(QStringLiteral("insert into tbl_input(ParamID,Inputs,InputsTime,remark) "
                                "values(:p1,3,'2024-05-01 08:00:00','')"),
                 {{":p1", h.water}});
    h.receipt = lastId("tbl_input");
    TestDb::exec("insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) "
                 "values('100001',500,0,'赵敏','13900000001')");
    TestDb::exec("insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) "
                 "values('100002',100,0,'钱进','13900000002')");

    // Totals match their lines. v12 has 35 = 5 + 30, v13 has 7 = 5 + 2, v14 has 5, w20 has 25 = 5
    // + 20, and settled has 45 = 5 + 40.
    h.v12 = openVisit("12", 0, 35);
    addLine(h.v12, "12", "浴资", 5);
    // Technician 8's line, the one "bill-detail line deletion" removes.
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
    // The settled visit gets a gotime, and its lines and record all carry flag 1. The open visits
    // keep flag 0 throughout.
    h.settled = openVisit("15", 0, 45, 1);
    TestDb::exec("update tbl_lib set gotime='2024-05-01 12:00:00' where ID=:p1", {{":p1", h.settled}});
    addLine(h.settled, "15", "浴资", 5, {}, 1);
    h.settledLine = addLine(h.settled, "15", "服务费", 40, "8", 1);
    h.settledRecord = addRecord(h.settled, "15", "8", 40, 1);
    // A count of 4 for men on that day, equal to the four men's visits (plates 12 to 15).
    TestDb::exec("insert into tbl_mycount(mydate,sex,mycount) values('2024-05-01',0,4)");
    return h;
}

// An operation on the house; true when it was done, false when it was
// refused, by its result or by a DbError.
using Operation = std::function<bool(const House &)>;

// Only DbError is turned into false. Any other exception propagates to the test.
inline bool done(const std::function<bool()> &f)
{
    try {
        return f();
    } catch (const DbError &) {
        return false;
    }
}

// The table is built once, on the first call. Its lambdas keep no state and read every id from the
// House they are given, so the same entries work on each freshly made house. QHash iteration order
// is unspecified, so tests should look entries up by name.
inline const QHash<QString, Operation> &operations()
{
    static const QHash<QString, Operation> ops = {
        {"entry, new plate", [](const House &) {
             return done([] { return EnterItems(Section::Men, "30") == EntryResult::Done; });
         }},
        {"entry, items", [](const House &) {
             return done([] { return EnterItems(Section::Men, "12.5") == EntryResult::Done; });
         }},
        {"entry, stock-kept item", [](const House &) {
             return done([] { return EnterItems(Section::Men, "12.1.5") == EntryResult::Done; });
         }},
        {"report (men)", [](const House &) {
             return done([] { return ReportService(Section::Men, "12.60.8") == EntryResult::Done; });
         }},
        {"report (women)", [](const House &) {
             return done([] { return ReportService(Section::Women, "20.60.9") == EntryResult::Done; });
         }},
        {"cash settlement", [](const House &h) {
             // CloseVisit's result is not inspected. This entry, and the others that return true
             // after the call, count as done unless a DbError is thrown.
             return done([&] {
                 CloseVisit(VisitRef{Section::Men, "12", h.v12});
                 return true;
             });
         }},
        {"card settlement", [](const House &h) {
             return done([&] { return PayByCard(VisitRef{Section::Men, "12", h.v12}, "100001") == CardPayment::Done; });
         }},
        {"merge", [](const House &) {
             // MergeInto's result must be above zero for the merge to count as done.
             return done([] { return MergeInto(Section::Men, Section::Men, "12", "13*14") > 0; });
         }},
        {"plate change", [](const House &h) {
             // Moves open visit v12 to plate 40.
             return done([&] { return ChangePlate(VisitRef{Section::Men, "12", h.v12}, "40") == PlateChange::Done; });
         }},
        {"bill-detail line deletion", [](const House &h) {
             return done([&] { return DeleteVisitLine(h.line12Tech).result == Deletion::Done; });
         }},
        {"put on account", [](const House &) { return done([] { return PutOnAccount(Section::Men, "12"); }); }},
        {"card top-up", [](const House &) {
             return done([] {
                 return cards::topUp("100001", Money::yuan(800), "赵敏敏", "13900000009") == cards::Outcome::Done;
             });
         }},
        {"card loss report", [](const House &) {
             return done([] { return cards::reportLost("100002") == cards::Outcome::Done; });
         }},
        {"item add", [](const House &) {
             return done([] { return items::addItem("7", "可乐", Money::yuan(3), "", 1) == items::Check::Done; });
         }},
        {"item edit", [](const House &h) {
             return done([&] {
                 // Items are identified by their ID as text, here the water row.
                 return items::updateItem(QString::number(h.water), "1", "矿泉水(大)", Money::yuan(3), "冰", 1) ==
                        items::Check::Done;
             });
         }},
        {"item delete", [](const House &h) {
             return done([&] {
                 // Deletes the towel, the item that is not stock-kept.
                 items::deleteItem(QString::number(h.towel));
                 return true;
             });
         }},
        {"receipt add", [](const House &h) {
             // Takes a fresh day, 2024-05-02, for a new receipt of water.
             return done([&] { return items::addReceipt(QString::number(h.water), "6", QDate(2024, 5, 2), ""); });
         }},
        {"receipt delete", [](const House &h) {
             return done([&] {
                 items::deleteReceipt(QString::number(h.receipt), "3", "1");
                 return true;
             });
         }},
        {"stock initialisation", [](const House &) {
             return done([] {
                 items::initialiseStock("1", "50");
                 return true;
             });
         }},
        {"service add", [](const House &) {
             return done([] { return services::addService("足疗", Money::yuan(60), "") == services::Check::Done; });
         }},
        {"service delete", [](const House &h) {
             return done([&] {
                 services::deleteService(QString::number(h.service));
                 return true;
             });
         }},
        {"technician add", [](const House &) {
             // "10" is a technician number not yet in the house, which has only 8 and 9.
             return done([] { return technicians::addTechnician("10", "张伟", "123"); });
         }},
        {"technician edit", [](const House &h) {
             return done([&] {
                 return technicians::updateTechnician(QString::number(h.tech8), "8", "李娜娜", QString("456"));
             });
         }},
        {"technician delete", [](const House &h) {
             return done([&] {
                 technicians::deleteTechnician(QString::number(h.tech9));
                 return true;
             });
         }},
        {"password change", [](const House &) {
             return done([] { return password::changePassword("531864", "654321"); });
         }},
        {"system initialisation", [](const House &) {
             return done([] {
                 // The stored procedure runs with no arguments and its outcome is not checked
                 // beyond DbError.
                 procedures::call("sp_qrtepa_setlibini;1");
                 return true;
             });
         }},
        {"service record procedure", [](const House &h) {
             return done([&] {
                 // Passes v12's technician record and v12 itself as the procedure's @id and
                 // @keyid.
                 procedures::call("sp_qrtepa_deletelibJS;1", {{"@id", h.record12}, {"@keyid", h.v12}});
                 return true;
             });
         }},
        {"consumption: visit deletion", [](const House &h) {
             return done([&] {
                 // Both deletions below act on the settled visit, whose rows are the only ones
                 // flagged 1.
                 DeleteVisit(h.settledLine, h.settled);
                 return true;
             });
         }},
        {"technician statistics: record deletion", [](const House &h) {
             return done([&] {
                 DeleteTechRecord(h.settledRecord, h.settled);
                 return true;
             });
         }},
    };
    // Callers get a reference to the single static table.
    return ops;
}

}  // namespace writeops
