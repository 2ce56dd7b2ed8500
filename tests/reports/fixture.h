/*
 * Inline helpers that write front-desk rows straight into the test database, binding every value
 * as a named parameter through Query or TestDb::exec. visit() returns the tbl_lib row id, which
 * line(), service(), charge(), merge(), settle() and hang() take as the visit key. The state
 * changes settle(), hang() and merge() are plain UPDATEs on rows that already exist, so a test
 * creates the visit and its lines and services first and changes their state afterwards. item()
 * returns the tbl_param id that issue() and receipt() take.
 */
#pragma once
// Rows as the front desk writes them (entry, settlement, merge, stock),
// put straight into the test database.

#include <QDateTime>
#include <QString>

#include "data/query.h"
#include "tests/support/testdb.h"

namespace fx {

// A visit; GOTIME empty leaves it without a closing time.
inline qint64 visit(const QString &plate, int sex, const QString &libtime, int libflag = 0, double money = 0,
                    const QString &gotime = QString())
{
    // An empty GOTIME is bound as a null QVariant, so the column is stored as NULL rather than as
    // an empty string. MONEY becomes the starting libmoney. The returned lastInsertId is the visit
    // key used by the other helpers.
    Query q(QStringLiteral("insert into tbl_lib(cardno,sex,libflag,libmoney,libtime,gotime) "
                           "values(:p1,:p2,:p3,:p4,:p5,:p6)"));
    q.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), sex).bind(QStringLiteral(":p3"), libflag)
        .bind(QStringLiteral(":p4"), money).bind(QStringLiteral(":p5"), libtime)
        .bind(QStringLiteral(":p6"), gotime.isEmpty() ? QVariant() : QVariant(gotime));
    q.exec();
    return q.lastInsertId();
}

// A consumption line and its copy.
inline qint64 line(qint64 keyid, const QString &plate, const QString &item, double money, const QString &dotime,
                   int flag = 0, const QString &jsno = QString())
{
    // Writes the line to tbl_detail with its flag, then writes the same values except flag to
    // tbl_detail_back. The id returned is the tbl_detail one, not the id of the copy.
    Query q(QStringLiteral("insert into tbl_detail(keyid,cardno,jsno,dotail,domoney,dotime,flag) "
                           "values(:p1,:p2,:p3,:p4,:p5,:p6,:p7)"));
    q.bind(QStringLiteral(":p1"), keyid).bind(QStringLiteral(":p2"), plate).bind(QStringLiteral(":p3"), jsno)
        .bind(QStringLiteral(":p4"), item).bind(QStringLiteral(":p5"), money).bind(QStringLiteral(":p6"), dotime)
        .bind(QStringLiteral(":p7"), flag);
    q.exec();
    const qint64 id = q.lastInsertId();
    Query b(QStringLiteral("insert into tbl_detail_back(keyid,cardno,jsno,dotail,domoney,dotime) "
                           "values(:p1,:p2,:p3,:p4,:p5,:p6)"));
    b.bind(QStringLiteral(":p1"), keyid).bind(QStringLiteral(":p2"), plate).bind(QStringLiteral(":p3"), jsno)
        .bind(QStringLiteral(":p4"), item).bind(QStringLiteral(":p5"), money).bind(QStringLiteral(":p6"), dotime);
    b.exec();
    return id;
}

// Raises the visit's total by MONEY as the entry does, without rounding.
inline void charge(qint64 visit, double money)
{
    // The sum is done in SQL on the stored value and touches only tbl_lib, so adding a line and
    // raising the total are two separate calls.
    TestDb::exec(QStringLiteral("Update tbl_lib set libmoney=libmoney+:p1 where id=:p2"),
                 {{QStringLiteral(":p1"), money}, {QStringLiteral(":p2"), visit}});
}

// A technician's service record.
inline qint64 service(qint64 keyid, const QString &plate, const QString &jsno, double money, const QString &dotime,
                      int flag = 0)
{
    // flagdata is derived from dotime: "2024-03-01 10:00:00" gives left(10) "2024-03-01", and
    // removing '-' gives "20240301". Because left() returns a new string, dotime itself is
    // unchanged.
    Query q(QStringLiteral("insert into tbl_lib_js(KEYID,cardno,jsno,domoney,dotime,flagdata,flag) "
                           "values(:p1,:p2,:p3,:p4,:p5,:p6,:p7)"));
    q.bind(QStringLiteral(":p1"), keyid).bind(QStringLiteral(":p2"), plate).bind(QStringLiteral(":p3"), jsno)
        .bind(QStringLiteral(":p4"), money).bind(QStringLiteral(":p5"), dotime)
        .bind(QStringLiteral(":p6"), dotime.left(10).remove(u'-')).bind(QStringLiteral(":p7"), flag);
    q.exec();
    return q.lastInsertId();
}

inline void technician(const QString &jsno, const QString &name)
{
    // The remark column, which holds the technician's password in the masterdata tests, is written
    // as an empty string.
    TestDb::exec(QStringLiteral("insert into tbl_js(jsno,jsname,remark) values(:p1,:p2,'')"),
                 {{QStringLiteral(":p1"), jsno}, {QStringLiteral(":p2"), name}});
}

// The merge of SOURCE into TARGET: the source closes without a closing
// time, its lines close and are copied to the merged lines of TARGET.
inline void merge(qint64 source, qint64 target)
{
    // The target's libmoney is raised by the source's libmoney first. The source keeps its own
    // total, and its gotime is not touched. Its services and lines are set to flag 1 before the
    // copy, so every row copied into tbl_detail_hz carries flag 1. Each copied row gets the target
    // id in hztail and is inserted in tbl_detail ID order.
    TestDb::exec(QStringLiteral("update tbl_lib set libmoney=libmoney+(select libmoney from tbl_lib where id=:p1) "
                                "where id=:p2"),
                 {{QStringLiteral(":p1"), source}, {QStringLiteral(":p2"), target}});
    TestDb::exec(QStringLiteral("update tbl_lib set libflag=1 where id=:p1"), {{QStringLiteral(":p1"), source}});
    TestDb::exec(QStringLiteral("update tbl_lib_js set flag=1 where KEYID=:p1"), {{QStringLiteral(":p1"), source}});
    TestDb::exec(QStringLiteral("update tbl_detail set flag=1 where keyid=:p1"), {{QStringLiteral(":p1"), source}});
    TestDb::exec(QStringLiteral("insert into tbl_detail_hz(keyid,cardno,jsno,dotail,domoney,dotime,flag,hztail) "
                                "select keyid,cardno,jsno,dotail,domoney,dotime,flag,:p2 from tbl_detail "
                                "where keyid=:p1 order by ID"),
                 {{QStringLiteral(":p1"), source}, {QStringLiteral(":p2"), target}});
}

// Settlement in cash at GOTIME.
inline void settle(qint64 visit, const QString &gotime)
{
    // Sets the visit, its services and its lines to flag 1. tbl_detail_back and tbl_detail_hz are
    // left as they are.
    TestDb::exec(QStringLiteral("update tbl_lib set libflag=1,gotime=:p2 where id=:p1"),
                 {{QStringLiteral(":p1"), visit}, {QStringLiteral(":p2"), gotime}});
    TestDb::exec(QStringLiteral("update tbl_lib_js set flag=1 where KEYID=:p1"), {{QStringLiteral(":p1"), visit}});
    TestDb::exec(QStringLiteral("update tbl_detail set flag=1 where keyid=:p1"), {{QStringLiteral(":p1"), visit}});
}

// Put on account.
inline void hang(qint64 visit)
{
    // The same value, 8, goes to the visit's libflag and to the flag of its services and lines, in
    // one UPDATE per table.
    TestDb::exec(QStringLiteral("update tbl_lib set libflag=8 where id=:p1"), {{QStringLiteral(":p1"), visit}});
    TestDb::exec(QStringLiteral("update tbl_lib_js set flag=8 where KEYID=:p1"), {{QStringLiteral(":p1"), visit}});
    TestDb::exec(QStringLiteral("update tbl_detail set flag=8 where keyid=:p1"), {{QStringLiteral(":p1"), visit}});
}

inline void guests(const QString &day, int sex, int n)
{
    TestDb::exec(QStringLiteral("insert into tbl_mycount(mydate,sex,mycount) values(:p1,:p2,:p3)"),
                 {{QStringLiteral(":p1"), day}, {QStringLiteral(":p2"), sex}, {QStringLiteral(":p3"), n}});
}

inline qint64 item(const QString &code, const QString &name, int stock, int counted, int ifkc = 1)
{
    // The price is fixed at 10 and the remark is empty. STOCK goes to inikc and COUNTED to
    // pandiankc. The returned id is the ParamID that issue() and receipt() take.
    Query q(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc,pandiankc) "
                           "values(:p1,:p2,10,'',:p3,:p4,:p5)"));
    q.bind(QStringLiteral(":p1"), code).bind(QStringLiteral(":p2"), name).bind(QStringLiteral(":p3"), ifkc)
        .bind(QStringLiteral(":p4"), stock).bind(QStringLiteral(":p5"), counted);
    q.exec();
    return q.lastInsertId();
}

inline qint64 issue(qint64 itemId, int qty, const QString &time)
{
    // Unlike receipt(), this returns the new row's id, for tests that need to refer to one issue.
    Query q(QStringLiteral("insert into tbl_output(ParamID,Outputs,OutputsTime) values(:p1,:p2,:p3)"));
    q.bind(QStringLiteral(":p1"), itemId).bind(QStringLiteral(":p2"), qty).bind(QStringLiteral(":p3"), time);
    q.exec();
    return q.lastInsertId();
}

inline void receipt(qint64 itemId, int qty, const QString &time)
{
    TestDb::exec(QStringLiteral("insert into tbl_input(ParamID,Inputs,InputsTime,remark) values(:p1,:p2,:p3,'')"),
                 {{QStringLiteral(":p1"), itemId}, {QStringLiteral(":p2"), qty}, {QStringLiteral(":p3"), time}});
}

}  // namespace fx
